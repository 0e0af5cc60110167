// The console sound library's remote start-up and sound-RAM transfer. Simplified: the audio
// engine runs in this process, so there is nothing to start and every transfer is done at once.
#pragma once
#include "port/core/types.h"

extern "C" {
int sceSdRemoteInit();  // 0
int func_00296B48();    // 0
// The sound library's transfer: command 0x80D0 copies `size` bytes from `source` (a game address)
// to the sound RAM at `spuAddr` and returns 0 (also when it refuses a transfer that would pass the
// console's 2 MiB); 0x80F0 (transfer status) returns 1; any other command 0.
int func_002967C0(int block, int command, int core, int mode, GAddr source, u32 spuAddr, u32 size);
}

enum : int { kSdTransferWrite = 0x80D0, kSdTransferStatus = 0x80F0 };
