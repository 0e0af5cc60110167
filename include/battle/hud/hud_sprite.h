// The HUD's sprite layer: sprite records placed and shaped by small operations, each drawn as one
// four-vertex GS triangle strip straight into the frame's packet buffer through the current VU0
// matrix, texture uploads from the HUD file's resources at most once a frame, and the drawing
// environment and destination-alpha mask packets that cut the gauge bars.
#pragma once
#include "gfx/tex.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct HudRect {
    s16 x0, x1, y0, y1;
};
static_assert(sizeof(HudRect) == 8);

struct HudSprite {
    u32 flags;   // bit 0 hidden, bit 1 mirrored (texture read right to left)
    s16 tex;     // texture entry; -1 draws an untextured quad
    s16 texSub;  // the palette comes from entry tex + texSub
    HudRect pos;
    HudRect uv;
    u8 r, g, b, a;  // 128 = 1.0
};
static_assert(sizeof(HudSprite) == 28);

// A texture resource of the HUD file is a texture file; its entries keep the per-frame upload mark
// in their first spare word.
using HudRes = TexFile;
using HudTex = TexEntry;

enum : u32 {
    kHudSprHidden = 1,
    kHudSprMirror = 2,
    kHudTbp = 0x2A00,      // ordinary HUD textures
    kHudCbp = 0x2C80,
    kHudFaceTbp = 0x2C00,  // face portraits
    kHudFaceCbp = 0x2CD0,
};

// Entry `i` of a resource, or null when the resource has no such entry.
HudTex *HudRes_Entry(const HudRes *res, int i);
// Width and height of an entry's texture from its TEX0 exponents (0 for a missing entry).
int HudRes_TexWidth(const HudRes *res, int i);
int HudRes_TexHeight(const HudRes *res, int i);

void HudSprite_InitTex(HudSprite *s, const HudRes *res, int tex, int sub);
void HudSprite_InitPlain(HudSprite *s, int r, int g, int b, int a);
void HudSprite_Show(HudSprite *s, int show);
void HudSprite_SetMirror(HudSprite *s, int mirror);
void HudSprite_SetTex(HudSprite *s, int tex, int sub);
void HudSprite_SetRect(HudSprite *s, int x0, int x1, int y0, int y1);
void HudSprite_SetUv(HudSprite *s, int u0, int u1, int v0, int v1);
void HudSprite_SetColor(HudSprite *s, int r, int g, int b, int a);
void HudSprite_Move(HudSprite *s, int dx, int dy);
void HudSprite_MoveUv(HudSprite *s, int du, int dv);
void HudSprite_FlipU(HudSprite *s);
void HudSprite_FlipV(HudSprite *s);
void HudSprite_Scale(HudSprite *s, f32 sx, f32 sy);
void HudSprite_Center(HudSprite *s);

// Drawing: context 2 when `ctx` is nonzero, else context 1. A hidden sprite, or one whose entry or
// palette entry the resource lacks, draws nothing.
void HudSprite_DrawAt(const HudSprite *s, const HudRes *res, int ctx, int tbp, int cbp);
void HudSprite_Draw(const HudSprite *s, const HudRes *res, int ctx);
// Colours with red in the top byte; vertices take left, right, left, right.
void HudSprite_DrawGradient(const HudSprite *s, const HudRes *res, int ctx, u32 left, u32 right);
void HudSprite_DrawAlphaClear(const HudSprite *s);
void HudSprite_DrawAlphaSet(const HudSprite *s);
void HudRes_UploadTex(const HudRes *res, int tex, int sub, int tbp, int cbp);
// Clears every entry's upload mark of a resource (null: nothing).
void HudRes_ClearMarks(const HudRes *res);
void HudRes_ClearMark(const HudRes *res, int tex);

void HudGfx_SetEnv();
void HudGfx_ClearAlpha();
void HudGfx_CallBegin(void (*writer)());
void HudGfx_CallEnd(void (*writer)());

// Destination-alpha masks: context 2 marks, context 1 fills where unmarked.
void HudTeam_GsBeginMask();
void HudTeam_GsEndMask();
void HudGauge_GsBeginMask();
void HudGauge_GsEndMask();
// The notices' packets: additive words (context 2 adds where alpha is set), the same keeping
// context 1 to alpha, and the band mask (context 1 marks alpha, context 2 draws where marked).
void HudNotice_GsBeginAdd();
void HudNotice_GsEndAdd();
void HudNotice_GsBeginAddAlpha();
void HudNotice_GsEndAddAlpha();
void HudNotice_GsBeginMask();
void HudNotice_GsEndMask();
void HudGauge_GsBeginMask2();
void HudGauge_GsEndMask2();
