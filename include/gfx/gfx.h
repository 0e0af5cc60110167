// Frame begin and end, the GS double buffer with its two drawing environments, the display
// registers and the default drawing environment that other drawing puts in front of its own.
#pragma once
#include "gfx/dma.h"
#include "port/console/sce_gs.h"
#include "port/core/types.h"

// The graphics state. Zeroed by Gfx_Init (once per run).
struct GfxState {
    sceGsDBuff db;
    s32 field;  // 1 at start-up, inverted at every frame end
    u32 frame;  // frames ended; odd: packets draw into page 0, even: into page 0x70
    u8 spare[24];
};
static_assert(sizeof(GfxState) == 592);
static_assert(offsetof(GfxState, field) == 560);

extern GfxState gGfx;

// GS memory layout (8 KiB pages) and the picture's place in GS window coordinates.
enum : u32 {
    kGfxPageA = 0x00,
    kGfxPageB = 0x70,
    kGfxPageZ = 0xE0,
    kGfxFbw = 8,
    kGfxOffsetX = 0x7000,  // screen pixel (0, 0) in 12.4 fixed point
    kGfxOffsetY = 0x7200,
    kGfxWindowX = 1792,    // the same in whole pixels
    kGfxWindowY = 1824,
};

// The privileged display registers.
enum : u32 {
    kGsRegPmode = 0x12000000,
    kGsRegDispFb1 = 0x12000070,
    kGsRegDisplay1 = 0x12000080,
    kGsRegDispFb2 = 0x12000090,
    kGsRegDisplay2 = 0x120000A0,
    kGsRegBgColor = 0x120000D0,
};

void Gfx_Init();
void Gfx_InitDrawEnv();
void Gfx_BeginFrame();
void Gfx_EndFrame(int vblanks);
void Gfx_SetDisplayRegs(int ignored, int blend);
void Gfx_SyncField();
void Gfx_ClearScreen(u32 fbmsk, u32 rgba);
void Gfx_AddDefaultEnv();
void Gfx_PutDefaultEnv(GsQword **p);
void Gfx_MarkPass(int pass);
int Gfx_Stub102118();
void Gfx_Stub102438();
void Gfx_Stub102440();
void Gfx_Stub102450();

// The frame-buffer page the current frame's packets draw into (0 or 0x70).
inline u32 Gfx_DrawPage() { return (gGfx.frame & 1) ? kGfxPageA : kGfxPageB; }
// FRAME_1 of the current drawing buffer (32-bit colour, FBW 8).
inline u64 Gfx_DrawFrameReg() { return 0x00080000u | Gfx_DrawPage(); }

// DISPLAY1/2 for a picture offset (the save image's screen position settings); circuit 1
// reads one line lower than circuit 2.
u64 Gfx_DisplayReg(int circuit, int screenX, int screenY);

void Gfx_ResetForTest();
