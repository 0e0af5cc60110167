// Frame begin and end, the double buffer, the display registers and the default drawing
// environment.
#include "gfx/gfx.h"

#include <cstring>
#include <initializer_list>

#include "battle/object/btl_obj.h"
#include "gfx/fade.h"
#include "menu/core/menu_util.h"
#include "menu/hub/port_mko.h"
#include "port/console/sce_gs.h"
#include "port/console/sce_kernel.h"
#include "port/hub/quit_dialog.h"
#include "port/pacing/vblank.h"
#include "sys/dbg.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/startup.h"
#include "sys/vsync.h"
#include "vu0/vu0.h"

// Sets up the GS for a 512 x 448 double-buffered picture and turns the frames over. Gfx_Init
// resets the GS, clears frame memory through a wider temporary layout and ends in Gfx_InitDrawEnv,
// which fills gGfx.db. A frame's drawing goes between Gfx_BeginFrame and Gfx_EndFrame; the latter
// waits for the drawing and the vblank, steps gGfx.frame and swaps. The parity of gGfx.frame picks
// the page to draw and the other one to show. Passes that change drawing registers return to a
// known state through the default environment, queued by Gfx_AddDefaultEnv or written into a
// caller's packet by Gfx_PutDefaultEnv.
GfxState gGfx;

namespace {
// Process lifetime: packets sent once by Gfx_Init (game-addressed, so not on the host stack).
GsQword sInitPacket[6];
sceGsDBuff sTempDBuff;

// Corners in 12.4 fixed point with Y in the high half: (0x7000, 0x7200) / 16 = (1792, 1824) and
// (0x9000, 0x8E00) / 16 = (2304, 2272), a span of 512 x 448.
constexpr u64 kClearCorner0 = 0x72007000;
constexpr u64 kClearCorner1 = 0x8E009000;
constexpr u64 kRgbaQ1 = 0x3F80000000000000ull;
constexpr u64 kXyOffset = 0x0000720000007000ull;
constexpr u64 kScissorFull = 0x01BF000001FF0000ull;
// Page 0xE0 is 224. A 512 x 448 buffer of 32-bit pixels takes 8 x 14 = 112 pages, so two of them
// fit below the Z buffer.
constexpr u64 kZbuf24 = 0x310000E0;

volatile u64 &GsReg(u32 addr) { return *Port_Ptr<volatile u64>(addr); }

// The save image's picture position settings (0 while no save image exists).
void ScreenOffset(int *x, int *y) {
    *x = gSaveData ? gSaveData->screenX : 0;
    *y = gSaveData ? gSaveData->screenY : 0;
}

void ResetGs() {
    sceGsResetPath();
    sceGsResetGraph(0, 1, 2, 1);
}

// The default drawing environment: a GIF tag and twelve A+D writes.
void PutDefaultEnv(GsQword *p) {
    // The 12 here, the table size and the loop bound must agree, and both callers step over 13
    // quadwords: this tag plus its 12 writes.
    p[0].d[0] = Gif_Tag(12, 1, 0, 1);
    p[0].d[1] = kGifAd;
    const u64 regs[12][2] = {
        {0x8000000000ull, kGsTexa},        // TA1 0x80
        {kXyOffset, kGsXyoffset_1},        // the picture at (1792, 1824)
        {kScissorFull, kGsScissor_1},
        {Gfx_DrawFrameReg(), kGsFrame_1},  // the current drawing buffer
        {0x50000, kGsTest_1},              // Z test, greater or equal
        {0, kGsFba_1},
        {kZbuf24, kGsZbuf_1},
        {0x44, kGsAlpha_1},                // (Cs - Cd) * As + Cd
        {5, kGsClamp_1},
        {1, kGsPrmodecont},
        {1, kGsColclamp},
        {0x60, kGsTex1_1},                 // bilinear both ways
    };
    for (int i = 0; i < 12; i++) {
        p[1 + i].d[0] = regs[i][0];
        p[1 + i].d[1] = regs[i][1];
    }
}
}  // namespace

u64 Gfx_DisplayReg(int circuit, int screenX, int screenY) {
    u64 dx = static_cast<u32>(636 + 4 * screenX) & 0xFFF;
    // Circuit 1 starts one line below circuit 2, so blending the two averages neighbouring lines
    // and calms interlace flicker.
    u64 dy = static_cast<u32>((circuit == 1 ? 51 : 50) + 2 * screenY) & 0x7FF;
    // Magnification field 4 means five clocks per pixel: 2559 + 1 = 2560 clocks show 512 pixels.
    // The masks above keep a negative offset inside its own field.
    return dx | dy << 12 | 4ull << 23 | 2559ull << 32 | 447ull << 44;
}

void Gfx_Init() {
    memset(&gGfx, 0, sizeof gGfx);
    ResetGs();

    GsQword *p = sInitPacket;
    p[0].d[0] = Gif_Tag(5, 1, 0, 1);
    p[0].d[1] = kGifAd;
    const u32 regs[5] = {kGsPabe, kGsScanmsk, kGsDthe, kGsClamp_1, kGsClamp_2};
    for (int i = 0; i < 5; i++) {
        p[1 + i].d[0] = 0;
        p[1 + i].d[1] = regs[i];
    }
    Dma_SendGif(Port_Addr(p), 6);

    // Clear both colour buffers and the Z buffer of a 640x448 layout.
    ResetGs();
    sceGsSetDefDBuff(&sTempDBuff, 0, 640, 448, 2, 0x31, 1);
    // The CPU has just written the environments, so its cache must reach memory before DMA reads
    // them.
    FlushCache(0);
    sceGsSyncV(0);
    sceGsPutDrawEnv(sTempDBuff.giftag0);
    sceGsSyncPath(0, 0);
    sceGsPutDrawEnv(sTempDBuff.giftag1);
    sceGsSyncPath(0, 0);

    gGfx.field = !sceGsSyncV(0);
    Gfx_InitDrawEnv();
}

void Gfx_InitDrawEnv() {
    ResetGs();
    sceGsDBuff &db = gGfx.db;
    sceGsSetDefDBuff(&db, 0, 512, 448, 3, 0x31, 1);
    for (sceGsClear *c : {&db.clear0, &db.clear1}) {
        c->xyz2a = kClearCorner0;
        c->xyz2b = kClearCorner1;
        c->rgbaq = kRgbaQ1;
    }
    for (sceGsDrawEnv1 *d : {&db.draw0, &db.draw1}) {
        d->xyoffset1 = kXyOffset;
        d->scissor1 = kScissorFull;
        d->zbuf1 = kZbuf24;
    }
    // Width field 8 stands for 8 x 64 = 512 pixels.
    db.draw0.frame1 = 0x00080000 | kGfxPageA;
    db.draw1.frame1 = 0x00080000 | kGfxPageB;
    db.disp[0].dispfb = 0x1000 | kGfxPageA;
    db.disp[1].dispfb = 0x1000 | kGfxPageB;
    FlushCache(0);
}

void Gfx_BeginFrame() {
    Dbg_BeginFrame();
    BtlObj_RebuildTable();
    Fade_UpdateAll();
}

void Gfx_EndFrame(int vblanks) {
    Fade_DrawScreen();
    PortMko_SpecDraw(vblanks);
    PortQuit_Draw(vblanks);
    FontIcon_Tick(vblanks);
    PadWatch_Update();
    PadWatch_Draw();
    Dbg_ProfColor(0, 0);
    Dbg_EndFrame();
    Vu0_CheckState();
    // Drawing has to finish before the swap, or an incomplete picture would be shown.
    sceGsSyncPath(0, 0);
    Vsync_Wait(static_cast<u32>(vblanks));
    gGfx.frame++;
    gGfx.field = !gGfx.field;
    sceGsSwapDBuff(&gGfx.db, static_cast<int>(gGfx.frame));
    // Must follow the swap, which sets the display from db.disp. When frame goes from 6 to 7,
    // draw1 renders into page B while page A, drawn during frame 6, is shown.
    Gfx_SetDisplayRegs(0, 1);
    sceGsSyncPath(0, 0);
}

void Gfx_SetDisplayRegs(int ignored, int blend) {
    int screenX, screenY;
    ScreenOffset(&screenX, &screenY);
    u64 dispfb = 0x1000 | ((gGfx.frame & 1) ? kGfxPageA : kGfxPageB);
    // Both circuits are on and the high byte is the blend weight: 0x7F mixes them about equally,
    // 0xFF leaves circuit 1 alone.
    GsReg(kGsRegPmode) = (blend & 1) ? 0x7F23 : 0xFF23;
    GsReg(kGsRegDispFb2) = dispfb;
    GsReg(kGsRegDisplay2) = Gfx_DisplayReg(2, screenX, screenY);
    GsReg(kGsRegDispFb1) = dispfb;
    GsReg(kGsRegDisplay1) = Gfx_DisplayReg(1, screenX, screenY);
    GsReg(kGsRegBgColor) = 0;
}

void Gfx_SyncField() {
    sceGsSyncV(0);
    gGfx.field = 1;
}

void Gfx_ClearScreen(u32 fbmsk, u32 rgba) {
    int page = static_cast<int>(Gfx_DrawPage());
    Dma_AddFrame(page, kGfxFbw, fbmsk);
    Dma_AddScissor(0, 511, 0, 447);
    // Z writes are masked so the rectangle leaves depth alone. On return they are on, the colour
    // mask is 0 and the scissor is full, whatever the caller had set.
    Dma_AddZbuf(kGfxPageZ, 1);
    Dma_AddFillRect(kGfxWindowX, kGfxWindowY, 512, 448, rgba);
    Dma_AddZbuf(kGfxPageZ, 0);
    Dma_AddFrame(page, kGfxFbw, 0);
}

void Gfx_AddDefaultEnv() {
    GsQword *p = Dma_BeginDirect();
    PutDefaultEnv(p);
    Dma_EndDirect(p + 13);
}

void Gfx_PutDefaultEnv(GsQword **p) {
    PutDefaultEnv(*p);
    *p += 13;
}

void Gfx_MarkPass(int) {}
int Gfx_Stub102118() { return 1; }
void Gfx_Stub102438() {}
void Gfx_Stub102440() {}
void Gfx_Stub102450() {}

void Gfx_ResetForTest() { memset(&gGfx, 0, sizeof gGfx); }
