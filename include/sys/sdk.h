// Console SDK calls the game's entry uses. On this platform they succeed at once.
#pragma once
#include "port/types.h"

extern "C" {
int sceSifInitRpc(unsigned int mode);
int sceCdInit(int mode);
int sceCdMmode(int media);
int sceSifRebootIop(const char *image);
int sceSifSyncIop();
int sceFsReset();
int sceSifLoadModule(const char *path, int argSize, const char *args);
int GetThreadId();
int ChangeThreadPriority(int thread, int priority);
int sceOpen(const char *name, int mode, ...);
int sceLseek(int fd, int offset, int whence);
int sceRead(int fd, void *buf, int size);
int sceClose(int fd);
int FlushCache(int mode);
}

// Reports a console call that has no body yet ("qor: not implemented yet: %s") and exits 3.
[[noreturn]] void Port_NotImplemented(const char *name);
