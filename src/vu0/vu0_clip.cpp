// Polygon clipping against camera-space planes and the projection of the clipped polygon.
#include "vu0/clip.h"

#include <cstdint>
#include <cstring>

#include "vu0/vu0.h"
#include "port/fpu/vu_seq.h"
#include "vu0/insn.h"

namespace {

inline vf32 one0() { return vf32(gRefVu0.vf[vf0].f[3]); }
inline vf32 one3() { return vf32(gRefVu0.vf[vf3].f[0]); }

// Lane i of v under the vector-unit rules.
inline vf32 at(const Vec4 &v, int i) { return vf32(v[i]); }

f32 distance(const Vec4 *plane, const Vec4 &pos) {
    vf32 px = at(*plane, 0) * at(pos, 0), py = at(*plane, 1) * at(pos, 1), pz = at(*plane, 2) * at(pos, 2);
    vf32 s = px + py;
    s = s + one3() * pz;
    return f32(s + one3() * at(*plane, 3));
}

// Inside: not negative by the compare rule (+0 and -0 inside, a negative denormal outside).
inline bool outside(f32 d) { return RefVu0_LtBits(d.bits, 0) != 0; }

// The outputs lie apart from the polygon, so every vertex may be read before any is written.
bool apart(const void *out, size_t size, const RefClipVtx *poly, int n) {
    auto o = reinterpret_cast<uintptr_t>(out), a = reinterpret_cast<uintptr_t>(poly);
    return o + size * (size_t)n <= a || a + sizeof(RefClipVtx) * (size_t)n <= o;
}

// project() of every vertex at once: the products in one batch, then the perspective step of
// all of them on the host; false (nothing written) when either declined.
bool projectFast(IVec4 *scr, Vec4 *stq, const f32 rows[16], const RefClipVtx *poly, int n) {
    // The switches are read once a process.
    static const bool switchedOff = !Fpu_SwitchOn(kVuNearest) && !Fpu_SwitchOn(kVuAddHack);
    if (n <= 0 || n > kClipMaxOut || !switchedOff) return false;
    if (!apart(scr, sizeof(IVec4), poly, n) || !apart(stq, sizeof(Vec4), poly, n)) return false;
    u32 pos[4 * kClipMaxOut], uv[4 * kClipMaxOut], p[4 * kClipMaxOut], xyzq[4 * kClipMaxOut], t[4 * kClipMaxOut];
    for (int i = 0; i < n; i++) {
        memcpy(&pos[4 * i], &poly[i].pos, 16);
        memcpy(&uv[4 * i], &poly[i].uv, 16);
    }
    u32 m[16];
    memcpy(m, rows, sizeof m);
    if (!Port_FastMtxApplyN(m, pos, n, p)) return false;
    if (!Port_FastVuPerspective(gRefVu0.vf[vf0].u[3], p, uv, gRefVu0.vf[vf1].u[2], n, xyzq, t)) return false;
    RefVec4 &r = gRefVu0.vf[vf13];
    for (int i = 0; i < n; i++) {
        stq[i] = Vec4{F32(t[4 * i]), F32(t[4 * i + 1]), F32(t[4 * i + 2]), r.f[3]};
        scr[i] = IVec4{vu0_toFixed(xyzq[4 * i], 4), vu0_toFixed(xyzq[4 * i + 1], 4), vu0_toFixed(xyzq[4 * i + 2], 0),
                       vu0_toFixed(p[4 * i + 3], 0)};
    }
    memcpy(r.u, &t[4 * (n - 1)], 3 * sizeof(u32));
    return true;
}

// The screen point and Q of vertices projected lately through the same rows and vf0.w: a mesh's
// or strip's neighbouring triangles share corners. Both are a function of the rows, the position
// and vf0.w (the product and perspective step write no register), so a remembered vertex takes
// only its texture products and vf13. Used under the default rules without call counting.
constexpr int kProjMemoBits = 7;
struct ProjMemo {
    u32 pos[4], gen;
    IVec4 scr;
    u32 q;
};
ProjMemo sProjMemo[1 << kProjMemoBits];
u32 sProjRows[16], sProjOne, sProjGen;

// True when the memo may serve these rows (a change of rows or vf0.w starts a new generation).
bool projMemoFor(const f32 rows[16]) {
    if (!Fpu_VuRulesFast()) return false;
    const u32 one = gRefVu0.vf[vf0].u[3];
    if (sProjGen == 0 || one != sProjOne || memcmp(sProjRows, rows, sizeof sProjRows) != 0) {
        memcpy(sProjRows, rows, sizeof sProjRows);
        sProjOne = one;
        if (++sProjGen == 0) {
            for (ProjMemo &m : sProjMemo) m.gen = 0;
            sProjGen = 1;
        }
    }
    return true;
}

ProjMemo &projSlot(const u32 pos[4]) {
    const u32 h = (pos[0] * 0x9E3779B1u) ^ (pos[1] * 0x85EBCA77u) ^ (pos[2] * 0xC2B2AE3Du) ^ pos[3];
    return sProjMemo[(h * 0x27D4EB2Fu) >> (32 - kProjMemoBits)];
}

void project(IVec4 *scr, Vec4 *stq, const f32 rows[16], const RefClipVtx *poly, int n) {
    if (projectFast(scr, stq, rows, poly, n)) return;
    const bool memo = projMemoFor(rows);
    for (int i = 0; i < n; i++) {
        u32 pos[4];
        memcpy(pos, poly[i].pos.lane, sizeof pos);
        ProjMemo *m = memo ? &projSlot(pos) : nullptr;
        IVec4 point;
        vf32 q = vf32::fromBits(0);
        if (m && m->gen == sProjGen && memcmp(m->pos, pos, sizeof pos) == 0) {
            point = m->scr;
            q = vf32::fromBits(m->q);
        } else {
            Vec4 p = mtx_apply(rows, poly[i].pos);
            q = one0() / at(p, 3);
            vf32 x = at(p, 0) * q, y = at(p, 1) * q, z = at(p, 2) * q;
            point = IVec4{vu0_toFixed(x.bits, 4), vu0_toFixed(y.bits, 4), vu0_toFixed(z.bits, 0),
                          vu0_toFixed(p.w.bits, 0)};
            if (m) {
                memcpy(m->pos, pos, sizeof pos);
                m->gen = sProjGen;
                m->scr = point;
                m->q = q.bits;
            }
        }
        RefVec4 &t = gRefVu0.vf[vf13];
        t.f[0] = f32(at(poly[i].uv, 0) * q);
        t.f[1] = f32(at(poly[i].uv, 1) * q);
        t.f[2] = f32(vf32(gRefVu0.vf[vf1].f[2]) * q);
        stq[i] = Vec4{t.f[0], t.f[1], t.f[2], t.f[3]};
        scr[i] = point;
    }
}

// The distances of n (at most kClipMaxOut) vertices in one host pass; false when it declined.
bool planeDistFast(u32 *d, const RefClipVtx *poly, const Vec4 *plane, int n) {
    u32 xyz[3 * kClipMaxOut];
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) xyz[3 * i + k] = poly[i].pos[k].bits;
    const u32 p[4] = {(*plane)[0].bits, (*plane)[1].bits, (*plane)[2].bits, (*plane)[3].bits};
    return Port_FastVuPlaneDist(p, gRefVu0.vf[vf3].u[0], xyz, 3, n, d) != 0;
}

}  // namespace

void ClipVtx_Set(RefClipVtx *vtx, const Vec4 *pos, const Vec4 *uv, const Vec4 *col) {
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
    for (int i = 0; i < n; i++) ClipVtx_Copy(&dst[i], &src[i]);
}

void ClipPlane_DistArray(Vec4 *dist, const RefClipVtx *poly, const Vec4 *plane, int n) {
    RefVec4 &r = gRefVu0.vf[vf6];
    u32 d[kClipMaxOut];
    // Every vertex at once when the host can give the same bits; vf6.x keeps the last one.
    if (n > 0 && n <= kClipMaxOut && planeDistFast(d, poly, plane, n)) {
        for (int i = 0; i < n; i++) dist[i] = Vec4{F32(d[i]), r.f[1], r.f[2], r.f[3]};
        r.f[0] = F32(d[n - 1]);
        return;
    }
    for (int i = 0; i < n; i++) {
        r.f[0] = distance(plane, poly[i].pos);
        dist[i] = Vec4{r.f[0], r.f[1], r.f[2], r.f[3]};
    }
}

f32 ClipPlane_EdgeParam(const Vec4 *plane, const RefClipVtx *a, const RefClipVtx *b, f32 dist) {
    vf32 dx = at(a->pos, 0) - at(b->pos, 0);
    vf32 dy = at(a->pos, 1) - at(b->pos, 1);
    vf32 dz = at(a->pos, 2) - at(b->pos, 2);
    vf32 px = at(*plane, 0) * dx, py = at(*plane, 1) * dy, pz = at(*plane, 2) * dz;
    vf32 e = (px + py) + one3() * pz;
    return f32(vf32(dist) / e);
}

void ClipVtx_Lerp(RefClipVtx *out, const RefClipVtx *a, const RefClipVtx *b, f32 t) {
    vf32 T = vf32(t), u = one0() - T;
    auto mix = [&](const Vec4 &p, const Vec4 &q) {
        Vec4 m;
        for (int i = 0; i < 4; i++) m[i] = f32(at(p, i) * T + at(q, i) * u);
        return m;
    };
    RefClipVtx r{mix(a->pos, b->pos), mix(a->uv, b->uv), mix(a->col, b->col)};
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
    if (outCount == 0) return n;
    if (outCount == n) return 0;

    RefClipVtx buf[kClipMaxOut];
    int k = 0;
    for (int i = 0; i < n; i++) {
        int j = (i + 1 == n) ? 0 : i + 1;
        const RefClipVtx *cur = &poly[i], *next = &poly[j];
        int adds = !out[i] + (out[i] != out[j]);
        // Only a non-convex polygon can cross the plane often enough to overrun the buffer (on
        // the console it overwrites the stack); such a polygon is dropped instead.
        if (k + adds > kClipMaxOut) return 0;
        if (!out[i]) buf[k++] = *cur;
        if (out[i] != out[j]) {
            f32 t = ClipPlane_EdgeParam(plane, cur, next, dist[i].x);
            ClipVtx_Lerp(&buf[k++], next, cur, t);
        }
    }
    ClipVtx_CopyArray(poly, buf, k);
    return k;
}

void ClipPoly_ProjectMtx(IVec4 *scr, Vec4 *stq, const Mtx44 *m, const RefClipVtx *poly, int n) {
    Mtx44 local = *m;
    project(scr, stq, &local.m[0][0], poly, n);
}

void ClipPoly_ProjectCur(IVec4 *scr, Vec4 *stq, const RefClipVtx *poly, int n) {
    project(scr, stq, &gRefVu0.vf[kVu0Cur].f[0], poly, n);
}
