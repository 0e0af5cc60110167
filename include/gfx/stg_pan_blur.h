// Stage pan blur: a sideways blur that follows the battle camera's swing, laid over the picture
// by an alpha the Z-buffer marks select.
#pragma once
#include "gfx/gfx_post.h"
#include "port/core/types.h"

struct StgPanBlurLayer {
    Vec4 ofs;    // x offset in work pixels
    Vec4 color;  // grey 128 and an alpha
    f32 size;    // margin in work pixels (stays 0)
};

struct StgPanBlurView {
    Mtx44 cur, prev;  // this and last frame's camera matrix
    f32 maxAlpha, strength, side;
    s32 index;
    s32 x, y, w, h;
    StgPanBlurLayer layer[2];
};

struct StgPanBlurWork {
    GfxPostClut tex;
    StgPanBlurView view[2];
    s32 split;
};
static_assert(sizeof(StgPanBlurWork) <= 1792);

// Address of the work, 0 when none.
extern GAddr gStgPanBlur;

void StgPanBlur_Init(int cbp);
void StgPanBlur_BuildClut(u32 *clut);
int StgPanBlur_UpdateView(StgPanBlurView *view);
void StgPanBlur_Draw();
void StgPanBlur_CopyScreen();
void StgPanBlur_DrawView(const StgPanBlurView *view, int split);
void StgPanBlur_RestoreEnv();
void StgPanBlur_Term();
