// Stage depth tint (the marks through a three-key curve) and depth fog (the upper depth bits
// darken what lies behind a fixed depth).
#pragma once
#include "battle/stage/stage.h"
#include "gfx/gfx_post.h"
#include "port/core/types.h"

struct StgDepthTint {
    GfxPostClut tex;
    f32 r, g, b, a;
    StgCurve curve;
    s32 enabled, clearLast, additive;
};
extern StgDepthTint gStgDepthTint[2];
extern GfxPostClut gGfxDepthFog;

void StgDepthTint_Init(int cbp);
void StgDepthTint_LoadParams();
void StgDepthTint_Rebuild();
void StgDepthTint_BuildClut(u32 *clut, const StgDepthTint *setting);
void StgDepthTint_Draw();
void StgDepthTint_Term();

void GfxDepthFog_Init(int cbp);
void GfxDepthFog_BuildClut(u32 *clut);
void GfxDepthFog_Draw();
void GfxDepthFog_Stub109928();
void GfxDepthFog_Stub109930();
