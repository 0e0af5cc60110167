// Content processing of new textures: the steps the texture cache runs on decoded pixels before
// the upload. Built so far: the two-tone toon shading of model textures.
#pragma once
#include "port/types.h"

// Toon shading of tw x th RGBA8 texels (R in bits 0-7) at `shading` percent (1 to 100): rows are
// widened to max(tw, 256) and remapped to two tones with cool shadows. Returns a new malloc'd
// buffer of *outW x th texels, or null when it cannot be allocated.
u32 *GsNewTex_Toon(const u32 *px, u32 tw, u32 th, int shading, u32 *outW);

// Narrowest toon-shaded texture and the band factor of a row without contrast.
constexpr u32 kToonMinWidth = 256;
constexpr float kToonFlatK = 0.6238426f;
