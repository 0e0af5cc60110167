// The console's file calls, used only to load program overlays. Simplified: every overlay is part
// of this program, so they open nothing and report each read as complete.
#pragma once

extern "C" {
int sceFsReset();  // 0
int sceOpen(const char *name, int mode, ...);  // 3
int sceLseek(int fd, int offset, int whence);  // 0
int sceRead(int fd, void *buf, int size);      // size, nothing read
int sceClose(int fd);                          // 0
}
