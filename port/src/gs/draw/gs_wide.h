// Wide-screen layout of 2-D draws (GsWide_Place, declared with the draw layer in gs_draw.h): the
// pieces tests and the benchmark reach.
#pragma once
#include "gs/backend/gs_backend.h"
#include "port/core/types.h"

// Narrowing factor: 1 below an aspect of 1334, else 1333.3334 / aspect.
float GsWide_Factor();
// Clips each triangle of `src` (n vertices) to lo <= x <= hi, maps x to x * mul + add and writes
// the clipped polygons as fans to `out`; returns the vertices written.
u32 GsWide_PanelSlice(const Vtx *src, u32 n, float lo, float hi, float mul, float add, Vtx *out);
// 1 while the menu piece with this key is sliding (its extent moved this frame or the one before).
int GsWide_Moving(u64 key, float x0, float x1, u32 now);
// GsWide_Place with the primitive's flags given (benchmark).
struct GsPrimInfo;
struct GsDraw;
void GsWide_PlaceWith(GsDraw *d, u32 first, u32 count, const GsPrimInfo &pi);
// Tests: the motion table empty.
void GsWide_ResetForTest();
