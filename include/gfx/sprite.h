// Flat 2D pictures and sprite lists drawn straight into the packet buffer, and the two
// scissor shortcuts.
#pragma once
#include "gfx/tex.h"
#include "port/core/types.h"

// One piece of a sprite list (screen rectangle relative to the list's position).
struct LoadSprite {
    s32 flags;  // kSprite*
    s32 x0, y0, x1, y1;
    s32 u0, v0, u1, v1;
    s32 tex;    // texture entry index
    s32 r, g, b, a;
};
static_assert(sizeof(LoadSprite) == 56);

enum : s32 {
    kSpriteDrawn = 1,
    kSpriteEnd = 2,
    kSpriteFlat = 4,
};

// The scissor fields at the tail of a camera view record.
struct ViewScissor {
    s32 scissorX0, scissorX1, scissorY0, scissorY1;
};

int Sprite_DrawPicture(const TexFile *res, int x, int y, int alpha);
int Sprite_DrawList(const TexFile *res, int x, int y, const LoadSprite *list);
GAddr Sprite_Unpack(GAddr src, GAddr dst, u32 dstSize, u32 *rawSize);
int Sprite_ConvY(int y);
int Sprite_Stub126B08();

void Sprite_SetScissor(int x0, int x1, int y0, int y1);
void View_ApplyScissor(const ViewScissor *view);
