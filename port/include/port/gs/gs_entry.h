// The emulated graphics chip's entry points for game packets.
#pragma once
#include "port/core/types.h"

// GIF packets at `addr` (a DMA tag chain there when `chain` is set), `qwc` quadwords, path 3.
void Port_GsGifChannel(u32 addr, u32 qwc, int chain);
// The VIF1 DMA tag chain starting at `tagAddr` (tags transferred when `tte` is set).
void Port_GsVif1Chain(u32 tagAddr, int tte);
// Exact screen position of a seam vertex (float bit patterns) keyed by its 12.4 position and
// 28-bit fixed-point depth. Called from the game thread while the renderer may read.
void Port_SeamExact(u32 x, u32 y, u32 z, u32 fxBits, u32 fyBits);

// Non-zero while a render job is pending (waits for it when `poll` is 0 on another thread).
int Gs_SyncPath(int poll);
// The renderer's count of frames received.
extern u32 gGsFrame;
