// Object outline and alpha key: both read the battle objects' marks in the Z-buffer's top byte.
// The outline darkens the edges between differently marked areas; the alpha key tints marks
// 244..254 with fixed key colours.
#pragma once
#include "gfx/gfx_post.h"
#include "port/core/types.h"

// Addresses of the two works (a palette each, game heap), 0 when none.
extern GAddr gObjOutline;
extern GAddr gGfxAlphaKey;

void ObjOutline_Init();
void ObjOutline_BuildClut(u32 *clut);
void ObjOutline_Draw();
void ObjOutline_Term();

void GfxAlphaKey_Init();
void GfxAlphaKey_BuildClut(u32 *clut);
void GfxAlphaKey_Draw();
void GfxAlphaKey_Term();
