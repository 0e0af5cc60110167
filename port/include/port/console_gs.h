// The console graphics library's set-up, path sync and image store. The blank calls
// (sceGsSyncV, sceGsSyncVCallback) are in port/vblank.h.
#pragma once
#include "port/types.h"

extern "C" {
// No effect: the renderer starts on the first packet.
int sceGsResetGraph(short mode, short interlace, short outMode, short fieldMode);
void sceGsResetPath();
// Waits until the renderer has consumed every packet sent so far (mode non-zero: poll only).
int sceGsSyncPath(int mode, unsigned short timeout);
// Remembers the rectangle (base block, width, height) the next image store copies.
int sceGsSetDefStoreImage(void *desc, short bp, short bw, short psm, short x, short y, short w, short h);
// Copies the remembered rectangle of graphics memory into `dst` as 3-byte RGB pixels.
int sceGsExecStoreImage(void *desc, void *dst);
}

void Port_GsStoreResetForTest();
