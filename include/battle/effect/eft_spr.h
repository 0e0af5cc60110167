// Screen-aligned textured quads of one colour for effects that size sprites in whole units: a
// flat quad centred on a projected point and a rotated quad offset from it. Both write the
// billboard packet into the ordering table through the current battle view.
#pragma once
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_vram.h"

// Per-axis scale of the rotated quad's corner offsets (start-up data).
extern Vec4 gEftSprUvScale;

// w, h: half sizes in world units; ctx: drawing context 0 or 1; tex: its TEX0 is drawn with.
void EftSpr_DrawFlat(int r, int g, int b, int a, f32 s0, f32 t0, f32 s1, f32 t1, const EftVec *pos, u32 w, u32 h,
                     int ctx, int layer, const EftAeTex *tex);
// angle radians (one turn brought into range); ofsX, ofsY offset before rotation; size scales.
void EftSpr_DrawRot(int r, int g, int b, int a, f32 x, f32 y, f32 z, f32 s0, f32 t0, f32 s1, f32 t1, f32 angle,
                    int ofsX, int ofsY, int w, int h, int, u32 size, int ctx, int layer, const EftAeTex *tex);
// 1 when x or y is outside 1..65519 or z <= 0.
int EftSpr_IsOffScreen(int x, int y, int z);
