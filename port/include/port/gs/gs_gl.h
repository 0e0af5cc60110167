// The OpenGL back end's functions outside the back-end table: the overlay's picture textures
// and the swap interval. All run on the thread that holds the GL context.
#pragma once
#include "port/core/types.h"

// An RGBA8 texture of w x h from `rgba`, linear filtering, clamped edges; 0 without a context.
u32 GsGl_StripTexture(const u8 *rgba, int w, int h);
void GsGl_StripTextureFree(u32 name);
// Swap interval 1 (on) or 0, when a GL context exists.
void GsGl_Vsync(int on);
