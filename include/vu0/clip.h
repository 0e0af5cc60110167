// Polygon clipping in camera space for effects: clip a convex polygon against planes one at a
// time, then project what is left into GS points and texture vectors. Vector-unit rules in the
// console's order; the routines leave vf6 (last distance) and vf13 (last texture vector) set.
#pragma once
#include "vu0/types.h"

// One polygon vertex; interpolation treats all twelve floats alike.
struct alignas(16) RefClipVtx {
    Vec4 pos;  // distance uses x, y, z; projection all four
    Vec4 uv;   // texture coordinates (x, y projected)
    Vec4 col;  // colour
};
static_assert(sizeof(RefClipVtx) == 48);

// Most vertices one clip call takes (its working buffer holds one more).
enum { kClipMaxIn = 8, kClipMaxOut = 9 };

void ClipVtx_Set(RefClipVtx *vtx, const Vec4 *pos, const Vec4 *uv, const Vec4 *col);
void ClipVtx_Copy(RefClipVtx *dst, const RefClipVtx *src);
void ClipVtx_SetArray(RefClipVtx *vtx, const Vec4 *pos, const Vec4 *uv, const Vec4 *col, int n);
void ClipVtx_CopyArray(RefClipVtx *dst, const RefClipVtx *src, int n);
// dist[i].x = plane . (pos, 1) for each vertex (lanes y, z, w: vf6 as it stands).
void ClipPlane_DistArray(Vec4 *dist, const RefClipVtx *poly, const Vec4 *plane, int n);
// Fraction of the way from a to b at which the edge meets the plane, for a's distance.
f32 ClipPlane_EdgeParam(const Vec4 *plane, const RefClipVtx *a, const RefClipVtx *b, f32 dist);
// out = a * t + b * (1 - t) over all twelve floats; out may be a or b.
void ClipVtx_Lerp(RefClipVtx *out, const RefClipVtx *a, const RefClipVtx *b, f32 t);
// Clips the polygon in place against the plane (inside: distance not negative); returns the new
// count. poly must have room for n + 1 vertices. More than kClipMaxIn vertices: returns 0.
int ClipPoly_ClipPlane(RefClipVtx *poly, const Vec4 *plane, int n);
// GS points (x, y in 12.4, z and the undivided w as integers) and texture vectors
// (uv.x * q, uv.y * q, q, vf13.w as before) for n vertices; no on-screen test.
void ClipPoly_ProjectMtx(IVec4 *scr, Vec4 *stq, const Mtx44 *m, const RefClipVtx *poly, int n);
void ClipPoly_ProjectCur(IVec4 *scr, Vec4 *stq, const RefClipVtx *poly, int n);
