// Effect drawing into the ordering table: palette lighting, the five clip planes of the battle
// camera, the clipped polygon writers with their depth rules, the camera-facing sprite, and the
// single packets under them (textured triangle, billboard, depth quads, the screen test).
//
// Layers: 0 and 1 pick entry 0 or 1 of a depth bucket in drawing context 1; 2 and 3 the same
// entries in context 2 (TEX0_2, PRIM bit 9). Buckets below 0 use bucket 0, 4,096 and above 4,095.
// Packets come from the ordering table's pool (Ot_Alloc); without a table nothing is written.
#pragma once
#include "battle/effect/eft_hit_types.h"
#include "vu0/clip.h"

struct View;

// ---- Palettes (256 entries of r, g, b, a bytes; normals are x, y, z + 128 per entry) -------

// Each entry gains (addR, addG, addB) and an alpha of 32 plus half the light's facing (at most 96).
void EftGfx_LightClutDiffuse(u8 *dst, const u8 *nrm, const EftVec *light, int addR, int addG, int addB);
// Each entry's colour gains the reflected highlight; its alpha flips its top bit.
void EftGfx_LightClutSpecular(u8 *dst, const u8 *nrm, const EftVec *eye, const EftMtx *view, const EftVec lightMtx[4],
                              f32 intensity);
// dst = a * t + b * (1 - t) per byte, t clamped to 0..1.
void EftGfx_LerpClut(u8 *dst, const u8 *a, const u8 *b, f32 t);

// ---- Clip planes ------------------------------------------------------------------------------

// Five world-space planes (nx, ny, nz, d): two vertical limits, two horizontal, the near plane.
const EftVec *EftGfx_GetClipPlanes();
// Rebuilds them from the current battle view; nothing without one.
void EftGfx_UpdateClipPlanes();
// 1 when the three corners are surely inside all five planes by the unit's own distance steps, so
// the clip walk would cut nothing (checked in fixed point against a bound of the steps' rounding);
// 0 near a plane or for values it does not take. The polygon writers skip the walk then; the test
// switch turns that off so both ways can be compared.
int EftGfx_TriangleInside(const RefClipVtx *tri);
void EftGfx_SetFastClipForTest(int on);

// ---- Clipped polygon writers ------------------------------------------------------------------
// poly: three clip vertices, projected with the current vector-unit matrix. The two unnamed ints
// are passed through by callers and unused. front: every z becomes 0xFFFFFF (drawn over all).

void EftGfx_DrawPolyFixedZ(const RefClipVtx *poly, int layer, int, int, int front, int flip, u64 tex0, int z);
void EftGfx_DrawPolyAvgZ(const RefClipVtx *poly, int layer, int, int, int flip, u64 tex0, int zOffset);
void EftGfx_DrawPolyAvgZFront(const RefClipVtx *poly, int layer, int, int, int front, int flip, u64 tex0, int zOffset);
void EftGfx_DrawPolyScaledZ(const RefClipVtx *poly, int layer, int, int, int front, int flip, u64 tex0, f32 zScale);
// quad: four clip vertices drawn as the triangles (0, 1, 2) and (1, 2, 3), exactly as two calls of
// the writer above with flip 0 would draw them (the same packets and vector-unit registers).
void EftGfx_DrawQuadFixedZ(const RefClipVtx *quad, int layer, int front, u64 tex0, int z);
void EftGfx_DrawQuadAvgZFront(const RefClipVtx *quad, int layer, int front, u64 tex0, int zOffset);
void EftGfx_DrawQuadScaledZ(const RefClipVtx *quad, int layer, int front, u64 tex0, f32 zScale);

// Camera-facing sprite: w, h half sizes in world units, rot radians, color floats 0..255.
void EftGfx_DrawSprite(const EftVec *pos, const EftVec *color, f32 w, f32 h, f32 s0, f32 t0, f32 s1, f32 t1, f32 rot,
                       int layer, int front, u64 tex0);

// ---- Single packets ---------------------------------------------------------------------------

// Textured Gouraud triangle (p: GS points x, y in 12.4, z; stq: s, t, q). A negative layer draws
// without alpha blending into entry 0.
void EftPrim_DrawTriangle(const IVec4 *p0, const IVec4 *p1, const IVec4 *p2, const Vec4 *c0, const Vec4 *c1,
                          const Vec4 *c2, const Vec4 *stq0, const Vec4 *stq1, const Vec4 *stq2, int, int, int layer,
                          int z, u64 tex0);
void EftPrim_DrawBillboard(const EftVec *pos, const EftVec *color, int layer, int noDepth, u64 tex0, f32 w, f32 h,
                           f32 s0, f32 t0, f32 s1, f32 t1, f32 rot, f32 zScale);
// A camera-facing quad in world space, sent as two clipped triangles at its centre's depth.
void EftPrim_DrawQuadDepth(const EftVec *pos, const EftVec *color, int layer, int front, u64 tex0, f32 w, f32 h, f32 s0,
                           f32 t0, f32 s1, f32 t1, f32 rot);
void EftPrim_DrawQuadDepthScaled(const EftVec *pos, const EftVec *color, f32 w, f32 h, f32 s0, f32 t0, f32 s1, f32 t1,
                                 f32 rot, int layer, int front, u64 tex0, f32 zScale);
// 1 when x or y is outside 1..65519 or z <= 0.
int EftPrim_IsOffScreen(int x, int y, int z);

// ---- Neighbours --------------------------------------------------------------------------------

// What the writers read of the cameras, the presentation and the battle scene.
struct EftGfxNeighbours {
    View *(*view)();                     // the battle view being drawn, null when none
    f32 (*screenDist)();                 // its projection distance
    f32 (*camCull)();                    // cull scale of its zoom
    f32 (*wideFactor)();                 // horizontal widening of the presentation
    int (*boundary)();                   // 1 while stage walls are drawn
    int (*hidden)(int objId, int kind);  // effects of that class and object are not drawn
};
// null restores the real neighbours.
void EftGfx_SetNeighboursForTest(const EftGfxNeighbours *n);
const EftGfxNeighbours *EftGfx_Neighbours();
// The camera's position in the world (w 1): the view matrix's inverse translation.
Vec4 EftGfx_EyeOf(const View *view);
