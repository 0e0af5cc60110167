// The console sound library's remote start-up and sound-RAM transfer. Simplified: the audio
// engine runs in this process, so there is nothing to start and every transfer is done at once.
#pragma once
#include "port/types.h"

extern "C" {
int sceSdRemoteInit();  // 0
int func_00296B48();    // 0
// The sound-RAM transfer: command 0x80D0 copies `size` bytes of `source` to sound RAM at
// `soundAddress` (nothing when it would pass 2 MiB) and returns 0; 0x80F0 (status or wait)
// returns 1, the transfer being complete; any other command returns 0.
int func_002967C0(int block, int command, int core, int mode, const void *source, u32 soundAddress, int size);
}

enum : int { kSdTransferWrite = 0x80D0, kSdTransferStatus = 0x80F0 };

// Which fighter (0..9; anything else: none) owns an effect handle, for per-fighter gain.
// Negative handles are ignored.
void Port_SeBind(int handle, int actor);
