// Matrix-vector products, the projection family, the clip/screen/view register sets, the view
// builders, Euler rotations of vectors and the unit's start-up.
#include <cstdint>
#include <cstring>

#include "maths/rand.h"
#include "port/fpu/mathf.h"
#include "sys/startup.h"
#include "port/fpu/vu_seq.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {

// The fast product gives the sequence's bits only under the default (toward zero, plain add)
// vector-unit rules. The switches are read once a process, so the answer is kept.
bool fastApplyAllowed() {
    static const bool allowed = !Fpu_SwitchOn(kVuNearest) && !Fpu_SwitchOn(kVuAddHack);
    return allowed;
}

const u32 *bitsOf(const f32 *p) { return reinterpret_cast<const u32 *>(p); }

}  // namespace

Vec4 mtx_applySeq(const f32 rows[16], Vec4 v) {
    const u32 *r = bitsOf(rows);
    Vec4 out;
    for (int i = 0; i < 4; i++) {
        u32 sum = RefVu0_MulBits(r[i], v.x.bits);
        sum = RefVu0_AddBits(sum, RefVu0_MulBits(r[4 + i], v.y.bits));
        sum = RefVu0_AddBits(sum, RefVu0_MulBits(r[8 + i], v.z.bits));
        sum = RefVu0_AddBits(sum, RefVu0_MulBits(r[12 + i], v.w.bits));
        out[i] = F32(sum);
    }
    return out;
}

Vec4 mtx_apply(const f32 rows[16], Vec4 v) {
    if (fastApplyAllowed()) {
        Vec4 out;
        if (Port_FastMtxApply(bitsOf(rows), bitsOf(v.lane), reinterpret_cast<u32 *>(out.lane))) return out;
    }
    return mtx_applySeq(rows, v);
}

void Mtx_MulVec4(Vec4 *out, const Mtx44 *m, const Vec4 *v) { *out = mtx_apply(&m->m[0][0], *v); }

void Mtx_MulVec3(Vec4 *out, const Mtx44 *m, const Vec4 *v) {
    f32 w = v->w;
    Vec4 p = mtx_apply(&m->m[0][0], *v);
    *out = Vec4{p.x, p.y, p.z, w};
}

namespace {

const f32 *curRows() { return &gRefVu0.vf[kVu0Cur].f[0]; }

// Register lane as a float.
f32 reg(int vf, Vu0Bc lane) { return gRefVu0.vf[vf].f[lane]; }

f32 neg(f32 s) { return F32(s.bits ^ 0x80000000u); }

}  // namespace

void Vec4_RotateEuler(Vec4 *out, const Vec4 *angles, const Vec4 *v) {
    static const Mtx44 kIdentity = {.m = {{kOne, kZero, kZero, kZero},
                                          {kZero, kOne, kZero, kZero},
                                          {kZero, kZero, kOne, kZero},
                                          {kZero, kZero, kZero, kOne}}};
    Vec4 in = *v;
    Mtx44 m;
    Mtx_RotateZXY(&m, &kIdentity, angles);
    *out = mtx_apply(&m.m[0][0], in);
}

void Vu0Cur_RotEulerMulVec4(Vec4 *out, const Vec4 *angles, const Vec4 *v) {
    Vec4 in = *v;
    Vu0Cur_LoadIdentity();
    Vu0Cur_RotateZXY(angles);
    *out = mtx_apply(curRows(), in);
}

void Vu0Cur_RotEulerMulVec3(Vec4 *out, const Vec4 *angles, const Vec4 *v) {
    Vec4 in = *v;
    Vu0Cur_LoadIdentity();
    Vu0Cur_RotateZXY(angles);
    Vec4 p = mtx_apply(curRows(), in);
    *out = Vec4{p.x, p.y, p.z, in.w};
}

// ---- Projection -------------------------------------------------------------------------------

namespace {

struct Projected {
    u32 x, y, z, w, q;
};

// The perspective step of a point whose product `p` is known.
Projected divide(const Vec4 &p) {
    Projected r;
    r.q = RefVu0_DivBits(gRefVu0.vf[vf0].u[3], p.w.bits);
    r.x = RefVu0_MulBits(p.x.bits, r.q);
    r.y = RefVu0_MulBits(p.y.bits, r.q);
    r.z = RefVu0_MulBits(p.z.bits, r.q);
    r.w = p.w.bits;
    return r;
}

Projected perspective(const f32 rows[16], const Vec4 &v) { return divide(mtx_apply(rows, v)); }

constexpr int kBatch = 16;

// divide() of n (at most kBatch) products at once, with each point's texture products
// (uv.x * q, uv.y * q, axis z * q) when uv is given; false when the host declined.
struct Divided {
    u32 xyzq[4 * kBatch], stq[4 * kBatch];
    Projected at(const Vec4 *p, int j) const {
        return Projected{xyzq[4 * j], xyzq[4 * j + 1], xyzq[4 * j + 2], p[j].w.bits, xyzq[4 * j + 3]};
    }
};
bool divideBatch(Divided *d, const Vec4 *p, const Vec4 *uv, int n) {
    return Port_FastVuPerspective(gRefVu0.vf[vf0].u[3], bitsOf(p[0].lane), uv ? bitsOf(uv[0].lane) : nullptr,
                                  gRefVu0.vf[kVu0AxisZ].u[2], n, d->xyzq, d->stq) != 0;
}

// Products of the points v[0..n) into p, several at a time where the fast product takes them.
// p lies apart from the points: the fast product may write part of it before it declines.
void applyBatch(const f32 rows[16], const Vec4 *v, int n, Vec4 *p) {
    if (fastApplyAllowed() &&
        Port_FastMtxApplyN(bitsOf(rows), bitsOf(v[0].lane), n, reinterpret_cast<u32 *>(p[0].lane)))
        return;
    for (int i = 0; i < n; i++) p[i] = mtx_apply(rows, v[i]);
}

// The outputs of a batch lie apart from its points, or exactly over them.
bool apart(const void *out, size_t outSize, const Vec4 *v, int n) {
    auto o = reinterpret_cast<uintptr_t>(out), a = reinterpret_cast<uintptr_t>(v);
    return o == a || o + outSize * (size_t)n <= a || a + sizeof(Vec4) * (size_t)n <= o;
}

// Positive and not zero after the vector-unit subtract (which flushes denormals to zero).
bool positive(u32 d) { return !(d >> 31) && (d & 0x7FFFFFFF); }

bool onScreen(const Projected &p) {
    constexpr u32 kScreenLimitBits = 0x45800000;
    // Under the default rules the subtracts need not run: v - 0 is positive exactly when v is a
    // positive normal (or exponent 255) pattern, and 4096 - v when v is negative or its pattern
    // lies below 4096's (the truncated difference of two different values is never 0 there, a
    // denormal counts as 0 and exponent 255 as a large magnitude). The subtracts write nothing.
    if (Fpu_VuRulesFast()) {
        const auto above0 = [](u32 v) { return !(v >> 31) && (v & 0x7F800000u); };
        const auto below = [](u32 v) { return (v >> 31) || v < kScreenLimitBits; };
        return above0(p.x) && above0(p.y) && above0(p.w) && below(p.x) && below(p.y);
    }
    return positive(RefVu0_SubBits(p.x, 0)) && positive(RefVu0_SubBits(p.y, 0)) &&
           positive(RefVu0_SubBits(p.w, 0)) && positive(RefVu0_SubBits(kScreenLimitBits, p.x)) &&
           positive(RefVu0_SubBits(kScreenLimitBits, p.y));
}

IVec4 gsPoint(const Projected &p) {
    return IVec4{vu0_toFixed(p.x, 4), vu0_toFixed(p.y, 4), vu0_toFixed(p.z, 0), vu0_toFixed(p.w, 0)};
}

void projectInt(IVec4 *out, const f32 rows[16], const Vec4 *v) {
    Projected p = perspective(rows, *v);
    *out = IVec4{vu0_toFixed(p.x, 0), vu0_toFixed(p.y, 0), vu0_toFixed(p.z, 0), vu0_toFixed(p.w, 0)};
}

int projectPoint(IVec4 *out, const f32 rows[16], const Vec4 *v) {
    Projected p = perspective(rows, *v);
    *out = gsPoint(p);
    return onScreen(p);
}

// The first point is always projected: a count below 1 acts as 1 (callers pass at least 1).
int projectPoints(IVec4 *out, const f32 rows[16], const Vec4 *v, int n) {
    int i = 0;
    if (n > 1 && apart(out, sizeof(IVec4), v, n)) {
        Vec4 p[kBatch];
        do {
            int m = n - i < kBatch ? n - i : kBatch;
            applyBatch(rows, &v[i], m, p);
            Divided d;
            const bool fast = divideBatch(&d, p, nullptr, m);
            for (int j = 0; j < m; j++, i++) {
                Projected q = fast ? d.at(p, j) : divide(p[j]);
                out[i] = gsPoint(q);
                if (!onScreen(q)) return 0;
            }
        } while (i < n);
        return 1;
    }
    do {
        if (!projectPoint(&out[i], rows, &v[i])) return 0;
    } while (++i < n);
    return 1;
}

int projectPointStq(IVec4 *out, Vec4 *stq, const f32 rows[16], const Vec4 *v, const Vec4 *uv) {
    Projected p = perspective(rows, *v);
    Vec4 t = *uv;
    u32 s = RefVu0_MulBits(t.x.bits, p.q);
    u32 tt = RefVu0_MulBits(t.y.bits, p.q);
    u32 q = RefVu0_MulBits(gRefVu0.vf[kVu0AxisZ].u[2], p.q);
    *stq = Vec4{F32(s), F32(tt), F32(q), t.w};
    *out = gsPoint(p);
    return onScreen(p);
}

// Texture vectors are built in the scratch register `scratch`, whose w is never written.
int projectPointsStq(IVec4 *out, Vec4 *stq, const f32 rows[16], const Vec4 *v, const Vec4 *uv, int n, int scratch) {
    int i = 0;
    bool batch = n > 1 && apart(out, sizeof(IVec4), v, n) && apart(stq, sizeof(Vec4), v, n);
    // The texture coordinates are read ahead only when no texture vector is written over them.
    const bool uvAhead = batch && apart(stq, sizeof(Vec4), uv, n) && apart(out, sizeof(IVec4), uv, n);
    Vec4 products[kBatch];
    Divided d;
    bool fast = false;
    do {
        Projected p;
        const int j = i % kBatch;
        if (batch) {
            if (j == 0) {
                const int m = n - i < kBatch ? n - i : kBatch;
                applyBatch(rows, &v[i], m, products);
                fast = uvAhead && divideBatch(&d, products, &uv[i], m);
            }
            p = fast ? d.at(products, j) : divide(products[j]);
        } else {
            p = perspective(rows, v[i]);
        }
        RefVec4 &r = gRefVu0.vf[scratch];
        if (fast) {
            r.u[0] = d.stq[4 * j];
            r.u[1] = d.stq[4 * j + 1];
            r.u[2] = d.stq[4 * j + 2];
        } else {
            r.u[0] = RefVu0_MulBits(uv[i].x.bits, p.q);
            r.u[1] = RefVu0_MulBits(uv[i].y.bits, p.q);
            r.u[2] = RefVu0_MulBits(gRefVu0.vf[kVu0AxisZ].u[2], p.q);
        }
        // The register's words, not the register read back whole (just written lane by lane).
        stq[i] = Vec4{F32(r.u[0]), F32(r.u[1]), F32(r.u[2]), F32(r.u[3])};
        out[i] = gsPoint(p);
        if (!onScreen(p)) return 0;
    } while (++i < n);
    return 1;
}

// A caller's matrix is copied first, so it may lie anywhere (also under the outputs).
struct LocalRows {
    Mtx44 m;
    explicit LocalRows(const Mtx44 *src) : m(*src) {}
    const f32 *rows() const { return &m.m[0][0]; }
};

}  // namespace

void Mtx_MulVec4N(Vec4 *out, const Mtx44 *m, const Vec4 *v, int n) {
    if (n <= 0) return;
    if (n > kBatch || !apart(out, sizeof(Vec4), v, n)) {
        for (int i = 0; i < n; i++) Mtx_MulVec4(&out[i], m, &v[i]);
        return;
    }
    // The fast product may write part of its output before it declines: not over the points.
    Vec4 p[kBatch];
    applyBatch(&m->m[0][0], v, n, p);
    memcpy(out, p, sizeof(Vec4) * static_cast<size_t>(n));
}

void Vu0Cur_ProjectInt(IVec4 *out, const Vec4 *v) { projectInt(out, curRows(), v); }
void Mtx_ProjectInt(IVec4 *out, const Mtx44 *m, const Vec4 *v) { projectInt(out, LocalRows(m).rows(), v); }

int Vu0Cur_ProjectPoint(IVec4 *out, const Vec4 *v) { return projectPoint(out, curRows(), v); }
int Mtx_ProjectPoint(IVec4 *out, const Mtx44 *m, const Vec4 *v) {
    LocalRows l(m);
    return projectPoint(out, l.rows(), v);
}

int Vu0Cur_ProjectPoints(IVec4 *out, const Vec4 *v, int n) { return projectPoints(out, curRows(), v, n); }

void Vu0Cur_ProjectEach(IVec4 *out, const Vec4 *v, int n) {
    if (n <= 0) return;
    if (n > kBatch) n = kBatch;
    Vec4 p[kBatch];
    applyBatch(curRows(), v, n, p);
    Divided d;
    const bool fast = divideBatch(&d, p, nullptr, n);
    for (int i = 0; i < n; i++) out[i] = gsPoint(fast ? d.at(p, i) : divide(p[i]));
}
void Mtx_ProjectEach(IVec4 *out, const Mtx44 *m, const Vec4 *v, int n) {
    if (n <= 0) return;
    if (n > kBatch) n = kBatch;
    LocalRows l(m);
    Vec4 p[kBatch];
    applyBatch(l.rows(), v, n, p);
    Divided d;
    const bool fast = divideBatch(&d, p, nullptr, n);
    for (int i = 0; i < n; i++) out[i] = gsPoint(fast ? d.at(p, i) : divide(p[i]));
}
int Mtx_ProjectPoints(IVec4 *out, const Mtx44 *m, const Vec4 *v, int n) {
    LocalRows l(m);
    return projectPoints(out, l.rows(), v, n);
}

int Vu0Cur_ProjectPointStq(IVec4 *out, Vec4 *stq, const Vec4 *v, const Vec4 *uv) {
    return projectPointStq(out, stq, curRows(), v, uv);
}
int Mtx_ProjectPointStq(IVec4 *out, Vec4 *stq, const Mtx44 *m, const Vec4 *v, const Vec4 *uv) {
    LocalRows l(m);
    return projectPointStq(out, stq, l.rows(), v, uv);
}

int Vu0Cur_ProjectPointsStq(IVec4 *out, Vec4 *stq, const Vec4 *v, const Vec4 *uv, int n) {
    return projectPointsStq(out, stq, curRows(), v, uv, n, 7);
}
int Mtx_ProjectPointsStq(IVec4 *out, Vec4 *stq, const Mtx44 *m, const Vec4 *v, const Vec4 *uv, int n) {
    LocalRows l(m);
    return projectPointsStq(out, stq, l.rows(), v, uv, n, 14);
}

// ---- Clip, screen and view register sets --------------------------------------------------

namespace {

void loadSet(int first, const Mtx44 *m) {
    for (int k = 0; k < 4; k++) memcpy(&gRefVu0.vf[first + k], &m->r[k], 16);
}

void storeSet(int first, Mtx44 *m) {
    for (int k = 0; k < 4; k++) memcpy(&m->r[k], &gRefVu0.vf[first + k], 16);
}

void setMulSet(int first, const Mtx44 *a, const Mtx44 *b) {
    Mtx44 la = *a, lb = *b;
    for (int k = 0; k < 4; k++) {
        Vec4 r = mtx_apply(&la.m[0][0], lb.row[k]);
        memcpy(&gRefVu0.vf[first + k], &r, 16);
    }
}

}  // namespace

void Vu0Clip_LoadMtx(const Mtx44 *m) { loadSet(kVu0Clip, m); }
void Vu0Clip_StoreMtx(Mtx44 *m) { storeSet(kVu0Clip, m); }
void Vu0Clip_SetMulMtx(const Mtx44 *a, const Mtx44 *b) { setMulSet(kVu0Clip, a, b); }
void Vu0Screen_LoadMtx(const Mtx44 *m) { loadSet(kVu0Screen, m); }
void Vu0Screen_StoreMtx(Mtx44 *m) { storeSet(kVu0Screen, m); }
void Vu0Screen_SetMulMtx(const Mtx44 *a, const Mtx44 *b) { setMulSet(kVu0Screen, a, b); }
void Vu0View_LoadMtx(const Mtx44 *m) { loadSet(kVu0View, m); }
void Vu0View_StoreMtx(Mtx44 *m) { storeSet(kVu0View, m); }
void Vu0View_SetMulMtx(const Mtx44 *a, const Mtx44 *b) { setMulSet(kVu0View, a, b); }

// ---- View builders and the Euler rotation of the current matrix -----------------------------

namespace {

// Algorithm-1 product of the scratch (current-matrix) registers with a coefficient vector.
Vec4 apply(f32 c0, f32 c1, f32 c2, f32 c3) { return mtx_apply(curRows(), Vec4{c0, c1, c2, c3}); }

Vec4 regVec(int vf) {
    Vec4 v;
    memcpy(&v, &gRefVu0.vf[vf], 16);
    return v;
}

void setScratch(const Vec4 &r0, const Vec4 &r1, const Vec4 &r2, const Vec4 &r3) {
    memcpy(&gRefVu0.vf[kVu0Cur + 0], &r0, 16);
    memcpy(&gRefVu0.vf[kVu0Cur + 1], &r1, 16);
    memcpy(&gRefVu0.vf[kVu0Cur + 2], &r2, 16);
    memcpy(&gRefVu0.vf[kVu0Cur + 3], &r3, 16);
}

struct SinCos {
    f32 s, c;
};
SinCos hostSinCos(f32 angle) { return SinCos{Port_sinf(angle), Port_cosf(angle)}; }

}  // namespace

void Vu0View_SetRotTrans(const Vec4 *rot, const Vec4 *trans) {
    Vec4 r = *rot, tr = *trans;
    Vu0Cur_Push();
    const Vec4 axisX = regVec(kVu0AxisX), axisY = regVec(kVu0AxisY), axisZ = regVec(kVu0AxisZ), one = regVec(0);

    SinCos a = hostSinCos(r.x);
    setScratch(axisX, axisY, axisZ, one);
    Vec4 A1 = apply(reg(vf2, kBcX), a.c, neg(a.s), reg(vf2, kBcW));
    Vec4 A2 = apply(reg(vf1, kBcX), a.s, a.c, reg(vf1, kBcW));
    Vec4 A0 = axisX, A3 = one;

    SinCos b = hostSinCos(r.z);
    setScratch(A0, A1, A2, A3);
    Vec4 B0 = apply(b.c, neg(b.s), reg(vf3, kBcZ), reg(vf3, kBcW));
    Vec4 B1 = apply(b.s, b.c, reg(vf2, kBcZ), reg(vf2, kBcW));
    Vec4 B2 = A2, B3 = one;

    SinCos c = hostSinCos(r.y);
    setScratch(B0, B1, B2, B3);
    Vec4 C0 = apply(c.c, reg(vf3, kBcY), c.s, reg(vf3, kBcW));
    Vec4 C2 = apply(neg(c.s), reg(vf1, kBcY), c.c, reg(vf1, kBcW));
    Vec4 C1 = B1, C3 = one;

    setScratch(C0, C1, C2, C3);
    Vec4 t = mtx_apply(curRows(), tr);
    Vec4 row3{t.x, t.y, t.z, tr.w};
    memcpy(&gRefVu0.vf[kVu0View + 0], &C0, 16);
    memcpy(&gRefVu0.vf[kVu0View + 1], &C1, 16);
    memcpy(&gRefVu0.vf[kVu0View + 2], &C2, 16);
    memcpy(&gRefVu0.vf[kVu0View + 3], &row3, 16);
    Vu0Cur_Pop();
}

void Vu0View_ApplyTransRot(const Vec4 *rot, const Vec4 *trans) {
    Vec4 r = *rot, tr = *trans;
    Vu0Cur_Push();
    Vec4 V0 = regVec(kVu0View), V1 = regVec(kVu0View + 1), V2 = regVec(kVu0View + 2);
    Vec4 t = mtx_apply(&gRefVu0.vf[kVu0View].f[0], tr);
    t.w = tr.w;
    setScratch(V0, V1, V2, t);

    SinCos a = hostSinCos(r.y);
    Vec4 D0 = apply(a.c, reg(vf3, kBcY), a.s, reg(vf3, kBcW));
    Vec4 D2 = apply(neg(a.s), reg(vf1, kBcY), a.c, reg(vf1, kBcW));
    Vec4 D1 = V1;

    SinCos b = hostSinCos(r.z);
    setScratch(D0, D1, D2, t);
    Vec4 E0 = apply(b.c, neg(b.s), reg(vf3, kBcZ), reg(vf3, kBcW));
    Vec4 E1 = apply(b.s, b.c, reg(vf2, kBcZ), reg(vf2, kBcW));
    Vec4 E2 = D2;

    SinCos c = hostSinCos(r.x);
    setScratch(E0, E1, E2, t);
    Vec4 F1 = apply(reg(vf2, kBcX), c.c, neg(c.s), reg(vf2, kBcW));
    Vec4 F2 = apply(reg(vf1, kBcX), c.s, c.c, reg(vf1, kBcW));
    Vec4 F0 = E0;

    memcpy(&gRefVu0.vf[kVu0View + 0], &F0, 16);
    memcpy(&gRefVu0.vf[kVu0View + 1], &F1, 16);
    memcpy(&gRefVu0.vf[kVu0View + 2], &F2, 16);
    memcpy(&gRefVu0.vf[kVu0View + 3], &t, 16);
    Vu0Cur_Pop();
}

void Vu0Cur_RotateYXZ(const Vec4 *rot) {
    Vec4 r = *rot;
    SinCos a = hostSinCos(r.y);
    Vec4 row0 = apply(a.c, reg(vf3, kBcY), neg(a.s), reg(vf3, kBcW));
    Vec4 row2 = apply(a.s, reg(vf1, kBcY), a.c, reg(vf1, kBcW));
    memcpy(&gRefVu0.vf[kVu0Cur + 0], &row0, 16);
    memcpy(&gRefVu0.vf[kVu0Cur + 2], &row2, 16);

    SinCos b = hostSinCos(r.x);
    Vec4 row1 = apply(reg(vf2, kBcX), b.c, neg(b.s), reg(vf2, kBcW));
    row2 = apply(reg(vf1, kBcX), b.s, b.c, reg(vf1, kBcW));
    memcpy(&gRefVu0.vf[kVu0Cur + 1], &row1, 16);
    memcpy(&gRefVu0.vf[kVu0Cur + 2], &row2, 16);

    SinCos c = hostSinCos(r.z);
    row0 = apply(c.c, neg(c.s), reg(vf3, kBcZ), reg(vf3, kBcW));
    row1 = apply(c.s, c.c, reg(vf2, kBcZ), reg(vf2, kBcW));
    memcpy(&gRefVu0.vf[kVu0Cur + 0], &row0, 16);
    memcpy(&gRefVu0.vf[kVu0Cur + 1], &row1, 16);
}

// ---- Start-up -------------------------------------------------------------------------------

void Vu0_Init() {
    Rand_SeedFloat(F32(0x3DFCC088));
    RefVec4 *vf = gRefVu0.vf;
    vf[0] = RefVec4{.u = {0, 0, 0, 0x3F800000}};
    vf[1] = RefVec4{.u = {0, 0, 0x3F800000, 0}};
    vf[2] = RefVec4{.u = {0, 0x3F800000, 0, 0}};
    vf[3] = RefVec4{.u = {0x3F800000, 0, 0, 0}};
    vf[kVu0Cur + 0] = vf[3];
    vf[kVu0Cur + 1] = vf[2];
    vf[kVu0Cur + 2] = vf[1];
    vf[kVu0Cur + 3] = vf[0];
    gRefVu0.vi[kVu0StackVi] = 0;
    Rand_Init();
}

void Vu0_CheckState() {}
void Vu0_Stub0() {}
void Vu0_Stub1() {}
void Vu0_Stub2() {}
void Vu0_Stub3() {}
void Vu0_Stub4() {}
void Vu0_Stub5() {}
void Vu0_Stub6() {}
void Vu0_Stub7() {}
void Vu0_Stub8() {}
