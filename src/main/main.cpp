// The game's own main, run on the game thread (the process entry is port/src/core/process_start.cpp).
#include "common/exit_status.h"
#include "sys/startup.h"

int main(int argc, char **argv) {
    Game_Main();
    return ExitCode(ExitStatus::Ok);
}
