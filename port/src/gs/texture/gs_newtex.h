// Content processing of new textures: the steps the texture cache runs on decoded pixels before
// the upload: the controller picture swap, high-definition menu art, re-rendered text, whether a
// texture-pack image taken for the texture stays the result, and the toon shading of models.
#pragma once
#include "port/core/types.h"

// Toon shading of tw x th RGBA8 texels (R in bits 0-7) at `shading` percent (1 to 100): rows are
// widened to max(tw, 256) and remapped to two tones with cool shadows. Returns a new malloc'd
// buffer of *outW x th texels, or null when it cannot be allocated.
u32 *GsNewTex_Toon(const u32 *px, u32 tw, u32 th, int shading, u32 *outW);

// Narrowest toon-shaded texture and the band factor of a row without contrast.
constexpr u32 kToonMinWidth = 256;
constexpr float kToonFlatK = 0.6238426f;

// What the cache knows of a new texture (its lookup flags) and whether a pack image was taken.
struct NewTexIn {
    u32 tw, th, thLog2, tbp0, cbp;
    int indexed;
    int localizedMenu, sharedText, controllerArt, want;
    int packTaken;
    int toon;  // toon shading percent when the model draw asks for it, else 0
};
// The result: kind 0 decoded (or swapped, or toon-shaded), 1 the taken pack image (px is then
// null), 2 label text, 3 shared-sheet text; dropPack: the pack image still awaited is given up.
struct NewTexOut {
    u32 *px;
    u32 w, h;
    int kind, battleText, dropPack;
};
// Runs the steps on the decoded buffer `px` (malloc'd, taken: it becomes the result or is freed).
NewTexOut GsNewTex_Process(u32 *px, const NewTexIn &in);

// 64-bit FNV-1a over the texels as 32-bit words, taken after the last word's XOR and before its
// multiplication (the controller pictures' key).
u64 GsNewTex_ControllerHash(const u32 *px, size_t count);
// Tests: the keys of the two controller pictures (0, 0: the built-in ones).
void GsNewTex_SetControllerKeysForTest(u64 controller, u64 buttons);
