// The console's I/O-processor interface (remote calls, module loading, the I/O processor's heap
// and DMA to it). Simplified: every service runs in this process, so each call completes at once;
// the heap is the low arena.
#pragma once
#include "port/core/types.h"

// The console's remote-call client record; only its server link is used here.
struct sceSifClientData {
    u32 rpcd[4];  // packet address, process id, thread id, mode
    u32 command;
    GAddr buff, cbuff, endFunction, endParam;
    GAddr server;  // non-zero once bound
};
static_assert(sizeof(sceSifClientData) == 40);

// One DMA request to the I/O processor's memory.
struct SifDmaData {
    GAddr data;
    GAddr addr;
    s32 size;
    s32 mode;
};
static_assert(sizeof(SifDmaData) == 16);

extern "C" {
int sceSifInitRpc(unsigned int mode);
int sceSifRebootIop(const char *image);  // 1
int sceSifSyncIop();                     // 1
int sceSifLoadModule(const char *path, int argSize, const char *args);

void *sceSifInitIopHeap();
// A zeroed block from the low arena.
void *sceSifAllocIopHeap(unsigned int size);
// Returns an arena block; anything else is left alone. Returns null.
void *sceSifFreeIopHeap(void *block);
int sceSifQueryTotalFreeMemSize();
int sceSifQueryMaxFreeMemSize();

// Binds the client at once (its server link points at itself); -1 for a null client.
int sceSifBindRpc(sceSifClientData *client, unsigned int rpcNumber, unsigned int mode);
// Carries out `count` requests at once (the audio engine owns the target memory). Returns a
// transfer id.
int sceSifSetDma(SifDmaData *requests, int count);
int sceSifDmaStat(unsigned int id);  // -1: the transfer has finished
// A remote call, served at once: here the sound-effect driver's functions (0, 2 reset; 3 bind
// banks; 4 unbind; 5 mono; 6 pause; 7 volume; 10 stop banks; 13 the effect command list). The
// first word of a receive buffer of 4 bytes or more is set to 0. Returns 0.
int sceSifCallRpc(sceSifClientData *client, unsigned int rpcNumber, unsigned int mode, void *send, int sendSize,
                  void *receive, int receiveSize, void (*endFunction)(void *), void *endParam);
}

