// The console GS library. Simplified: the emulated chip starts on the first packet, so set-up is
// empty; display environments are zeroed and never used; drawing environments go to the chip as
// GIF packets at once; an image store reads the emulated graphics memory directly.
#pragma once
#include <cstddef>

#include "port/core/types.h"

// Register pairs {value, register address}, as the GS takes them in A+D form.
struct sceGsDrawEnv1 {
    u64 frame1, frame1addr;
    u64 zbuf1, zbuf1addr;
    u64 xyoffset1, xyoffset1addr;
    u64 scissor1, scissor1addr;
    u64 prmodecont, prmodecontaddr;
    u64 colclamp, colclampaddr;
    u64 dthe, dtheaddr;
    u64 test1, test1addr;
};
struct sceGsClear {
    u64 testa, testaaddr;
    u64 prim, primaddr;
    u64 rgbaq, rgbaqaddr;
    u64 xyz2a, xyz2aaddr;
    u64 xyz2b, xyz2baddr;
    u64 testb, testbaddr;
};
struct sceGsDispEnv {
    u64 pmode, smode2, dispfb, display, bgcolor;
};
// The double-buffer record (560 bytes, layout fixed by the game's own headers).
struct alignas(16) sceGsDBuff {
    sceGsDispEnv disp[2];
    u64 giftag0[2];
    sceGsDrawEnv1 draw0;
    sceGsClear clear0;
    u64 giftag1[2];
    sceGsDrawEnv1 draw1;
    sceGsClear clear1;
};
static_assert(sizeof(sceGsDrawEnv1) == 128 && sizeof(sceGsClear) == 96 && sizeof(sceGsDispEnv) == 40);
static_assert(offsetof(sceGsDBuff, giftag0) == 80 && offsetof(sceGsDBuff, draw0) == 96 &&
              offsetof(sceGsDBuff, clear0) == 224 && offsetof(sceGsDBuff, giftag1) == 320 &&
              offsetof(sceGsDBuff, draw1) == 336 && offsetof(sceGsDBuff, clear1) == 464 &&
              sizeof(sceGsDBuff) == 560);

// Frame page (FRAME FBP) of the buffer last swapped in: the picture being shown. -1 before the
// first swap. Read by the frame end, the hold, snapshots and screenshots.
extern int gGsMainFbp;

// The game's vertical-blank handler.
typedef int (*PortVsyncHandler)(int cause);

extern "C" {
// One vertical blank (port/pacing/vblank.h); returns 0.
int sceGsSyncV(int mode);
// Installs the game's blank handler (run last in each blank) and returns the previous one.
PortVsyncHandler sceGsSyncVCallback(PortVsyncHandler handler);

// No effect: the renderer starts on the first packet.
int sceGsResetGraph(short mode, short interlace, short outMode, short fieldMode);
void sceGsResetPath();
// Waits until the renderer has consumed every packet sent so far (mode non-zero: poll only).
int sceGsSyncPath(int mode, unsigned short timeout);
// Remembers the rectangle (base block, width, height) the next image store copies.
int sceGsSetDefStoreImage(void *desc, short bp, short bw, short psm, short x, short y, short w, short h);
// Copies the remembered rectangle of graphics memory into `dst` as 3-byte RGB pixels.
int sceGsExecStoreImage(void *desc, void *dst);

// Fills `db` for a w x h double buffer: buffer 0 at page 0, buffer 1 right after it, depth
// after both; each with its drawing environment and a clearing sprite. Returns 0.
int sceGsSetDefDBuff(sceGsDBuff *db, short psm, short w, short h, short ztest, short zpsm, short clear);
// Sends the GIF packet starting at `giftag` (its NLOOP + 1 quadwords) to the GS. Returns 0.
int sceGsPutDrawEnv(void *giftag);
// Sends buffer (id & 1)'s environment (and clear) and makes it the picture shown. Returns 0.
int sceGsSwapDBuff(sceGsDBuff *db, int id);
}

// Forgets the remembered image-store rectangle.
void Port_GsStoreResetForTest();
