// Console SDK calls of the sound processor, the disc and the system. On this platform they
// succeed at once; the few that allocate use the low arena.
#pragma once
#include "port/types.h"

// The console's remote-call client record; only its server link is used here.
struct sceSifClientData {
    u32 rpcd[4];  // packet address, process id, thread id, mode
    u32 command;
    GAddr buff, cbuff, endFunction, endParam;
    GAddr server;  // non-zero once bound
};
static_assert(sizeof(sceSifClientData) == 40);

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

int sceSdRemoteInit();
void *sceSifInitIopHeap();
// A zeroed block from the low arena.
void *sceSifAllocIopHeap(unsigned int size);
void *sceSifFreeIopHeap(void *block);
int sceSifQueryTotalFreeMemSize();
int sceSifQueryMaxFreeMemSize();
// Binds the client at once (its server link points at itself).
int sceSifBindRpc(sceSifClientData *client, unsigned int rpcNumber, unsigned int mode);
int sceSifDmaStat(unsigned int id);  // -1: the transfer has finished
void *func_002B4AF0();
int func_00296B48();
// Has no host body (reports itself and exits 3).
int sceCdSearchFile(void *file, const char *name);
}

// Console functions that the game's tables name but that have no host meaning: each reports
// itself through Port_NotImplemented. In the order of the game's table.
struct PortMissingFunc {
    const char *name;
    void (*fn)();
};
enum { kPortMissingFuncs = 103 };
extern const PortMissingFunc gPortMissingFuncs[kPortMissingFuncs];

// Reports a console call that has no body yet ("qor: not implemented yet: %s") and exits 3.
[[noreturn]] void Port_NotImplemented(const char *name);
