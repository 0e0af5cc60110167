// The setup program's process entry (launcher/setup.h has the rest, so tests can run it).
#include "launcher/setup.h"

int main(int argc, char **argv) { return Setup_Main(argc, argv); }
