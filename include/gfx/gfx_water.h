// Underwater distortion: the finished picture copied at half height and drawn back as a grid
// whose texture coordinates two circular waves push about, tinted by the water colour.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct GfxWaterView {
    f32 phase1, phase2;  // radians
    f32 speed1, speed2;
    u32 color;           // RGBA, R low byte
};
struct GfxWaterWork {
    GfxWaterView view[2];
};
static_assert(sizeof(GfxWaterWork) == 40);

// Address of the work, 0 when none.
extern GAddr gGfxWater;

// One grid vertex: texture position and screen position (12.4).
struct GfxWaterVertex {
    s32 u, v, x, y;
    s32 tx, ty;  // the texel before the waves
};
// The 6 rows by `cols` columns of a view's grid with the given phases.
void GfxWater_Grid(GfxWaterVertex *out, int split, int view, f32 phase1, f32 phase2);

void GfxWater_Init();
void GfxWater_Reset();
void GfxWater_SetColor(int view, int r, int g, int b, int a);
void GfxWater_LoadStageColor();
void GfxWater_Draw();
void GfxWater_DrawView(int split, int view);
void GfxWater_Term();
