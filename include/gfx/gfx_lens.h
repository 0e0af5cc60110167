// Lens flares: up to eight world positions drawn as camera-facing flare sprites with a captured
// copy of the picture around them. Nothing in the game starts one; the pool is kept and drawn.
#pragma once
#include "gfx/tex.h"
#include "port/core/types.h"
#include "vu0/types.h"

struct GfxLens {
    Vec4 pos;
    s32 life, lifeMax;  // frames left (0: free), at the start
    u32 rgba;
    f32 size;
    s32 blend;          // 1 add, 2 subtract, else blend
    s32 hold;           // non-zero stops the countdown
    u8 spare[8];
};
static_assert(sizeof(GfxLens) == 48);

struct GfxLensPool {
    GfxLens lens[8];
    GAddr texFile;  // the flare texture file (nothing sets it)
};
extern GfxLensPool gGfxLens;

void GfxLens_Init();
void GfxLens_Clear();
void GfxLens_Stub107758();
int GfxLens_Start(const Vec4 *pos, int life, u32 rgba, int blend, f32 size);
void GfxLens_Stop(int slot);
void GfxLens_SetHold(int slot, int hold);
void GfxLens_SetPos(int slot, const Vec4 *pos);
void GfxLens_DrawFull();
void GfxLens_Draw(int split, int side);
GsQword *GfxLens_PutCapture(GsQword *packet, int split, int side);
// `world2view2`: the current camera view's; null draws nothing.
void GfxLens_DrawAll(const Mtx44 *world2view2, int split, int side);
// points: seven projected points (12.4 x, y; integer z).
void GfxLens_DrawOne(const IVec4 *points, int split, int side, u32 rgba, int blend);
