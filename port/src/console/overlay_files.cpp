// Console file calls used only to load program overlays. Every overlay is part of this
// program, so they open nothing and report each read as complete.
#include "port/console/sce_file.h"

extern "C" {
int sceOpen(const char *, int, ...) { return 3; }
int sceLseek(int, int, int) { return 0; }
int sceRead(int, void *, int size) { return size; }
int sceClose(int) { return 0; }
}
