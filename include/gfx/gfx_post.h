// Post effects' shared GS memory map and screen-sized passes: the colour-table pass over the
// Z-buffer marks, the alpha-to-mark copy, the depth shuffle and plain full-screen rectangles.
// Everything appends to the current packet buffer; nothing draws at once.
#pragma once
#include "gfx/tex.h"
#include "port/core/types.h"
#include "vu0/types.h"

// A post effect's 256-colour palette with its upload packet (built by GfxClut_InitPacket).
using GfxPostClut = GfxClutWork;

// GS memory of the post effects: pages for frames, blocks for textures and palettes.
enum : u32 {
    kPostZBlock = 0x1C00,
    kPostW1Page = 0x150, kPostW1Block = 0x2A00,
    kPostW2Page = 0x170, kPostW2Block = 0x2E00,
    kPostW3Page = 0x1F6, kPostW3Block = 0x3EC0,
    kPostW4Page = 0x1F8, kPostW4Block = 0x3F00,
    kPostClutDepthTint = 0x3E64,
    kPostClutDepthFog = 0x3E80,
    kPostClutGlare = 0x3E88,
    kPostClutOutline = 0x3E8C,
    kPostClutObjGlow = 0x3E90,
    kPostClutAlphaKey = 0x3E94,
    kPostClutPanBlur = 0x3E98,
};

// ALPHA register values of the post effects.
constexpr u64 kAlphaBlend = 0x44;                    // (Cs - Cd) x As + Cd
constexpr u64 kAlphaAddAs = 0x48;                    // Cs x As + Cd
constexpr u64 kAlphaReplace = 0x8000000064ull;       // Cs
constexpr u64 kAlphaAdd = 0x8000000068ull;           // Cs + Cd
constexpr u64 kAlphaSub = 0x8000000062ull;           // Cd - Cs
constexpr u64 kAlphaSubAd = 0x52;                    // Cd - Cs x Ad
constexpr u64 kAlphaBlendAd = 0x54;                  // (Cs - Cd) x Ad + Cd
constexpr u64 kAlphaAddAd = 0x58;                    // Cs x Ad + Cd
constexpr u64 kZbufOff = 0x1310000E0ull;             // Z buffer page 0xE0, writes masked
constexpr u64 kZbufOn = 0x310000E0ull;
constexpr u64 kRgbaqGrey = 0x3F80000080808080ull;

// Palette position of colour index i (CSM1 order: bits 3 and 4 exchanged).
constexpr int GfxPost_ClutPos(int i) { return (i & 0xE7) | ((i & 0x08) << 1) | ((i & 0x10) >> 1); }
// Stores colour `rgba` (R low byte) for index i of a palette.
void GfxPost_ClutSet(u32 *clut, int i, u32 rgba);
// The palette's colours (256 words in its upload packet).
u32 *GfxPost_Clut(GfxPostClut *work);
// Appends the palette's upload (its ref tag) and a texture flush.
void GfxPost_UploadClut(GfxPostClut *work);

// TEX0 of the Z-buffer marks (or any 512-wide page's top bytes) read through palette cbp.
constexpr u64 GfxPost_T8H(u32 tbp, u32 cbp) {
    return tbp | 0x25B20000ull | static_cast<u64>(cbp) << 37 | 0x2000000E40000000ull;
}

struct GfxPostQuad {
    s32 r, g, b, a;
    s32 x0, y0, x1, y1;
    s32 u0, v0, u1, v1;
    s32 w, h, dx, dy;
};
static_assert(sizeof(GfxPostQuad) == 64);

void GfxPostQuad_Set(GfxPostQuad *quad, int baseX, int baseY, int u0, int v0, int u1, int v1, int dx, int dy, int w,
                     int h, int halfTexel);
void GfxPostQuad_SetColor(GfxPostQuad *quad, int r, int g, int b, int a);

void GfxPost_DrawDepthClut(int mode, u32 tbp, u32 cbp, u64 alpha);
void GfxPost_DrawDepthClutAt(int bilinear, u32 tbp, u32 cbp, u64 alpha, int dx, int dy);
void GfxPost_CopyAlphaToDepth();
void GfxPost_ShiftHighWord(u32 fbp, u32 tbp, int h);
void GfxPost_DrawTex16(u32 tbp, u64 alpha);
void GfxPost_DrawTex16Texa(u32 tbp, u64 alpha, u32 ta0);
void GfxPost_DrawTintRect(u64 alpha, const Vec4 *color);
void GfxPost_FillBlend(u64 alpha, u64 rgbaq);
void GfxPost_ClearWork(u32 fbp, u32 fbmsk);
void GfxPost_DrawTexRect(u64 tex0, int x, int y, int w, int h, int fullHeight);

void GfxPost_AddFrame16(u32 fbp, u32 fbmsk);
void GfxPost_AddXyOffset(u32 x, u32 y);
void GfxPost_AddScreenFrame();

void GfxPost_InitNop();
void GfxPost_TermNop();
void GfxPost_Nop106C70();
int GfxPost_Stub106C78();

// The neighbours the post effects read (battle flow, cameras, stage data); tests put fakes in.
struct GfxPostNeighbours {
    int (*splitScreen)();
    u64 (*battleFlags)();
    int (*camExists)();
    int (*world2view2)(int which, Mtx44 *out);
    int (*viewScissor)(s32 out[4]);
    int (*curSplit)();
    int (*demoCam)();
    GAddr (*stageList40)(int i);
    GAddr (*stageList48)();
    GAddr (*stageList90)();
    void (*lightVecA)(Vec4 *out);
    int (*waterLevel)(f32 *level);
};
const GfxPostNeighbours &GfxPost_Neighbours();
// Null: the real neighbours again.
void GfxPost_SetNeighboursForTest(const GfxPostNeighbours *n);

// The camera's y: the translation y of the inverse of view `which`'s world2view2; 0 without one.
int GfxPost_CameraY(int which, f32 *y);
