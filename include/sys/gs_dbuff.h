// The console GS library's double-buffer records and calls (the library itself belongs to the
// emulated graphics chip).
#pragma once
#include "port/types.h"

// One A+D write: 64 bits of data, then the GS register number.
struct sceGsAd {
    u64 data;
    u64 addr;
};

struct sceGsDispEnv {
    u64 pmode;
    u64 smode2;
    u64 dispfb;
    u64 display;
    u64 bgcolor;
};

struct sceGsDrawEnv1 {
    sceGsAd frame1, zbuf1, xyoffset1, scissor1, prmodecont, colclamp, dthe, test1;
};

// A sprite that clears the buffer, with the Z test set around it.
struct sceGsClear {
    sceGsAd testa, prim, rgbaq, xyz2a, xyz2b, testb;
};

struct alignas(16) sceGsGifTag {
    u64 tag;
    u64 regs;
};

// A GIF tag, a drawing environment and a clear record form one packet each.
struct alignas(16) sceGsDBuff {
    sceGsDispEnv disp[2];
    sceGsGifTag giftag0;
    sceGsDrawEnv1 draw0;
    sceGsClear clear0;
    sceGsGifTag giftag1;
    sceGsDrawEnv1 draw1;
    sceGsClear clear1;
};
static_assert(sizeof(sceGsDBuff) == 560);
static_assert(offsetof(sceGsDBuff, giftag0) == 80 && offsetof(sceGsDBuff, giftag1) == 320);

extern "C" {
// Fills both environments and clear records for a w x h double buffer.
int sceGsSetDefDBuff(sceGsDBuff *db, short psm, short w, short h, short ztest, short zpsm, short clear);
// Hands the packet starting at this GIF tag to the GIF entry at once.
int sceGsPutDrawEnv(sceGsGifTag *giftag);
// Sends environment 1 (odd id) or 0 with its clear and presents that environment's page.
int sceGsSwapDBuff(sceGsDBuff *db, int id);
}
