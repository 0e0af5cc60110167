// Glow: the picture weighted by its alpha is shrunk, blurred and added back. The stage glare and
// the object glow write that alpha from the Z-buffer marks through their palettes.
#pragma once
#include "gfx/gfx_post.h"
#include "port/core/types.h"

// The stage glare's state.
struct StgGlare {
    GfxPostClut tex;
    s32 enabled, followLight, reset, level, lastStep, state;
    s32 max, hold, min, step, alpha;
};
extern StgGlare gStgGlare;

// The object glow's 256 alphas by mark.
struct ObjGlowTable {
    u8 alpha[256];
};
struct ObjGlowWork {
    GfxPostClut tex[2];
    GAddr cur;     // the palette work in use
    s32 selector;
    u8 spare[8];
    ObjGlowTable table;
    u8 tail[112];
};
static_assert(sizeof(ObjGlowWork) == 2816);
// Address of the object glow work, 0 when none.
extern GAddr gObjGlow;

void GfxPost_DrawGlow(int passes, u32 color, u32 glow);

void StgGlare_Init(int cbp);
void StgGlare_Reset();
void StgGlare_LoadParams();
void StgGlare_BuildClut(u32 *clut);
void StgGlare_Update();
void StgGlare_Draw();
void StgGlare_Term();
void StgGlare_Nop();

void ObjGlow_Init();
void ObjGlow_SetAlphaTable(const u8 *table);
void ObjGlow_BuildClut();
void ObjGlow_Draw();
void ObjGlow_Term();
