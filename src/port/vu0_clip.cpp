// Polygon clipping against camera-space planes and the projection of the clipped polygon.
#include "vu0/clip.h"

#include "vu0/vu0.h"
#include "vu0/insn.h"

namespace {

inline f32 add(f32 a, f32 b) { return Vu_Add(a, b); }
inline f32 sub(f32 a, f32 b) { return Vu_Sub(a, b); }
inline f32 mul(f32 a, f32 b) { return Vu_Mul(a, b); }

// Register 0 of the vector unit is fixed at (0, 0, 0, 1), so this is always 1.
inline f32 one0() { return gRefVu0.vf[0].f[3]; }
// An ordinary register, not a constant: distances and edge parameters come out right only if it
// holds 1 when the clipper is called.
inline f32 one3() { return gRefVu0.vf[3].f[0]; }

// Treats a vertex as twelve floats in a row, four each for position, uv and colour. Reordering or
// adding fields breaks ClipVtx_Lerp.
inline f32 *floats(RefClipVtx *v) { return &v->pos.x; }
inline const f32 *floats(const RefClipVtx *v) { return &v->pos.x; }

f32 distance(const Vec4 *plane, const Vec4 &pos) {
    f32 px = mul(plane->x, pos.x), py = mul(plane->y, pos.y), pz = mul(plane->z, pos.z);
    f32 s = add(px, py);
    s = add(s, mul(one3(), pz));
    return add(s, mul(one3(), plane->w));
}

// Inside: not negative by the compare rule (+0 and -0 inside, a negative denormal outside).
inline bool outside(f32 d) { return RefVu0_LtBits(d.bits, 0) != 0; }

void project(IVec4 *scr, Vec4 *stq, const f32 rows[16], const RefClipVtx *poly, int n) {
    for (int i = 0; i < n; i++) {
        Vec4 p = mtx_apply(rows, poly[i].pos);
        // There is no test for w, so polygons should be clipped in front of the camera before they
        // get here.
        f32 q = Vu_Div(one0(), p.w);
        f32 x = mul(p.x, q), y = mul(p.y, q), z = mul(p.z, q);
        RefVec4 &t = gRefVu0.vf[13];
        t.f[0] = mul(poly[i].uv.x, q);
        t.f[1] = mul(poly[i].uv.y, q);
        // The third value is scaled from register 1, and the fourth is whatever register 13
        // already held.
        t.f[2] = mul(gRefVu0.vf[1].f[2], q);
        stq[i] = Vec4{t.f[0], t.f[1], t.f[2], t.f[3]};
        // x and y keep four fraction bits, so 10.5 becomes 168; z and the undivided w are whole
        // numbers.
        scr[i] = IVec4{vu0_toFixed(x.bits, 4), vu0_toFixed(y.bits, 4), vu0_toFixed(z.bits, 0),
                       vu0_toFixed(p.w.bits, 0)};
    }
}

}  // namespace

void ClipVtx_Set(RefClipVtx *vtx, const Vec4 *pos, const Vec4 *uv, const Vec4 *col) {
    // Built in a local first, so the inputs may lie inside the vertex being written.
    RefClipVtx v{*pos, *uv, *col};
    *vtx = v;
}

void ClipVtx_Copy(RefClipVtx *dst, const RefClipVtx *src) {
    RefClipVtx v = *src;
    *dst = v;
}

void ClipVtx_SetArray(RefClipVtx *vtx, const Vec4 *pos, const Vec4 *uv, const Vec4 *col, int n) {
    for (int i = 0; i < n; i++) ClipVtx_Set(&vtx[i], &pos[i], &uv[i], &col[i]);
}

void ClipVtx_CopyArray(RefClipVtx *dst, const RefClipVtx *src, int n) {
    // Copies upwards, so an overlapping dst must not start above src.
    for (int i = 0; i < n; i++) ClipVtx_Copy(&dst[i], &src[i]);
}

void ClipPlane_DistArray(Vec4 *dist, const RefClipVtx *poly, const Vec4 *plane, int n) {
    RefVec4 &r = gRefVu0.vf[6];
    for (int i = 0; i < n; i++) {
        // Only x is the distance; the other lanes repeat what register 6 held.
        r.f[0] = distance(plane, poly[i].pos);
        dist[i] = Vec4{r.f[0], r.f[1], r.f[2], r.f[3]};
    }
}

// dist must be the distance of a. The divisor is the distance of a minus that of b, as the plane's
// w cancels out: with 3 and -1, t is 3 / 4.
f32 ClipPlane_EdgeParam(const Vec4 *plane, const RefClipVtx *a, const RefClipVtx *b, f32 dist) {
    f32 dx = sub(a->pos.x, b->pos.x);
    f32 dy = sub(a->pos.y, b->pos.y);
    f32 dz = sub(a->pos.z, b->pos.z);
    f32 px = mul(plane->x, dx), py = mul(plane->y, dy), pz = mul(plane->z, dz);
    f32 e = add(add(px, py), mul(one3(), pz));
    return Vu_Div(dist, e);
}

void ClipVtx_Lerp(RefClipVtx *out, const RefClipVtx *a, const RefClipVtx *b, f32 t) {
    // t weighs a, and 1 - t weighs b.
    f32 u = sub(one0(), t);
    RefClipVtx r;
    for (int i = 0; i < 12; i++) floats(&r)[i] = add(mul(floats(a)[i], t), mul(floats(b)[i], u));
    *out = r;
}

int ClipPoly_ClipPlane(RefClipVtx *poly, const Vec4 *plane, int n) {
    if (n <= 0) return 0;
    // The console's buffers hold kClipMaxOut vertices; more input would overrun them, so such a
    // polygon is dropped instead.
    if (n > kClipMaxIn) return 0;
    Vec4 dist[kClipMaxOut];
    ClipPlane_DistArray(dist, poly, plane, n);
    bool out[kClipMaxOut];
    int outCount = 0;
    for (int i = 0; i < n; i++) {
        out[i] = outside(dist[i].x);
        outCount += out[i];
    }
    // An untouched polygon keeps its count. When it is cut, the result replaces poly, which may
    // need room for more than n vertices.
    if (outCount == 0) return n;
    if (outCount == n) return 0;

    RefClipVtx buf[kClipMaxOut];
    int k = 0;
    for (int i = 0; i < n; i++) {
        int j = (i + 1 == n) ? 0 : i + 1;
        const RefClipVtx *cur = &poly[i], *next = &poly[j];
        // One for a kept corner, one for a crossing. A triangle with one corner outside yields 2 +
        // 1 + 1 = 4, or one less per edge as the start corner decides.
        int adds = !out[i] + (out[i] != out[j]);
        // Only a non-convex polygon can cross the plane often enough to overrun the buffer (on
        // the console it overwrites the stack); such a polygon is dropped instead.
        if (k + adds > kClipMaxOut) return 0;
        if (!out[i]) buf[k++] = *cur;
        if (out[i] != out[j]) {
            // next is passed first because t is its weight: with distances 3 and -1, 0.75 of next
            // and 0.25 of cur land on distance 0.
            f32 t = ClipPlane_EdgeParam(plane, cur, next, dist[i].x);
            ClipVtx_Lerp(&buf[k++], next, cur, t);
        }
    }
    ClipVtx_CopyArray(poly, buf, k);
    return k;
}

void ClipPoly_ProjectMtx(IVec4 *scr, Vec4 *stq, const Mtx44 *m, const RefClipVtx *poly, int n) {
    // The copy keeps the matrix steady even if the outputs overlap it.
    Mtx44 local = *m;
    project(scr, stq, &local.m[0][0], poly, n);
}

void ClipPoly_ProjectCur(IVec4 *scr, Vec4 *stq, const RefClipVtx *poly, int n) {
    // Reads sixteen floats from four registers in a row, so the matrix must be loaded there
    // beforehand.
    project(scr, stq, &gRefVu0.vf[kVu0Cur].f[0], poly, n);
}
