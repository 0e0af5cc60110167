// Small vector routines of the vector unit 0 library. Each is the console's straight sequence
// with the vector-unit rules; the constants 0 and 1 come from vf0 and the axis register vf3 as
// the sequences read them.
#include "vu0/vec.h"
#include "vu0/vec_batch.h"

#include <cstring>
#include <functional>

#include "maths/mathf.h"
#include "port/fpu/mathf.h"
#include "port/fpu/vu_seq.h"
#include "vu0/insn.h"
#include "vu0/vu0.h"

namespace {

// Computes vector results lane by lane on raw float bits, so that they follow the vector unit's
// arithmetic and not the host's. Whole-vector operations go through perLane and the four-lane bit
// routines, while the rest combine vf32 lanes in a fixed order. Some routines first offer the work
// to a Port_Fast helper and run the written-out sequence when it declines. Constants are read from
// the shared register state gRefVu0, so vf0 and vf3 must hold their axis values before these
// routines are called. Results are mostly built in a local and stored last, which lets the output
// be one of the inputs.
inline f32 flip(f32 a) { return F32(a.bits ^ 0x80000000u); }

// vf0.x (0.0), vf0.w (1.0) and vf3.x (the axis register's 1.0).
inline vf32 zero0() { return vf32(gRefVu0.vf[vf0].f[0]); }
inline vf32 one0() { return vf32(gRefVu0.vf[vf0].f[3]); }
inline vf32 one3() { return vf32(gRefVu0.vf[vf3].f[0]); }

// Lane i of v under the vector-unit rules.
inline vf32 at(const Vec4 *v, int i) { return vf32((*v)[i]); }
inline vf32 at(const Vec4 &v, int i) { return vf32(v[i]); }

// Callers index four words from this pointer, so the lanes must stay contiguous 32-bit values.
inline const u32 *words(const Vec4 *v) { return &v->lane[0].bits; }
inline u32 *words(Vec4 *v) { return &v->lane[0].bits; }

// r = op(a, b) over four lanes by the four-lane rules; the Vec3 forms then take w from a.
using LaneOp = void (*)(unsigned mask, const u32 *a, const u32 *b, u32 *out);
// The result is stored as one quadword built in host registers: a quadword copy over the lanes'
// own stores would wait for them, here and in the caller's next load of the vector.
void perLane(Vec4 *out, const Vec4 *a, const Vec4 *b, bool vec3, LaneOp op) {
    using Quadword = u32 __attribute__((vector_size(16)));
    u32 r[4];
    op(kMaskXYZW, words(a), words(b), r);
    // The operation has computed all four lanes even for a Vec3 form, whose w result is dropped
    // here. a->w is read before the store, so out may be a.
    const Quadword v = {r[0], r[1], r[2], vec3 ? a->w.bits : r[3]};
    memcpy(words(out), &v, sizeof v);
}

// The clamps' total order on bit patterns: -0 just below +0, negatives by magnitude.
inline s64 orderKey(f32 v) {
    // -0 maps to -1 and +0 to 0, while -1.0 (0xBF800000) maps to -1065353217. Patterns with the
    // top exponent are ordered like any other large magnitude, so there is no unordered case.
    if (v.bits >> 31) return -1 - (s64)(v.bits & 0x7FFFFFFF);
    return (s64)v.bits;
}

// The lower bound is applied first and the upper bound last, so hi wins if the bounds cross: v =
// 4, lo = 5, hi = 3 gives 5, then 3.
inline f32 clampLane(f32 v, f32 lo, f32 hi) {
    f32 m = orderKey(v) >= orderKey(lo) ? v : lo;
    return orderKey(m) <= orderKey(hi) ? m : hi;
}

// v comes by value and the result is built in r, so out may be the source or either bound. For the
// Vec3 forms the clamped w is replaced by the caller's w, which no bound touches.
void clamp(Vec4 *out, Vec4 v, const Vec4 *lo, const Vec4 *hi, bool vec3, f32 w) {
    Vec4 r;
    for (int i = 0; i < 4; i++) r[i] = clampLane(v[i], (*lo)[i], (*hi)[i]);
    if (vec3) r.w = w;
    *out = r;
}

// Each lane has its own conversion count, which lets one call mix scales, as Vec4_ToFixed4XY does.
void toFixed(IVec4 *out, const Vec4 *v, int nx, int ny, int nz, int nw) {
    IVec4 r{vu0_toFixed(v->x.bits, nx), vu0_toFixed(v->y.bits, ny), vu0_toFixed(v->z.bits, nz),
            vu0_toFixed(v->w.bits, nw)};
    *out = r;
}

}  // namespace

// ---- Sets, copies and swaps --------------------------------------------------------------------

void Vec4_SetZeroW1(Vec4 *v) {
    // Gives (0, 0, 0, 1), read from the register; Vec4_SetZero clears w as well.
    const RefVec4 &r = gRefVu0.vf[vf0];
    *v = Vec4{r.f[0], r.f[1], r.f[2], r.f[3]};
}

void Vec4_SetZero(Vec4 *v) { *v = Vec4{kZero, kZero, kZero, kZero}; }

void Vec4_Set(Vec4 *v, f32 x, f32 y, f32 z, f32 w) { *v = Vec4{x, y, z, w}; }

// w keeps its old value, so a fresh vector needs its w set separately.
void Vec3_Set(Vec4 *v, f32 x, f32 y, f32 z) {
    v->x = x;
    v->y = y;
    v->z = z;
}

void Vec4_Copy(Vec4 *dst, const Vec4 *src) { *dst = *src; }

void Vec3_Copy(Vec4 *dst, const Vec4 *src) {
    Vec4 s = *src;
    dst->x = s.x;
    dst->y = s.y;
    dst->z = s.z;
}

void Vec4_Swap(Vec4 *a, Vec4 *b) {
    Vec4 t = *a;
    *a = *b;
    *b = t;
}

// ---- Component arithmetic ----------------------------------------------------------------------

void Vec4_Add(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, false, RefVu0_Add4Bits); }
void Vec3_Add(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, true, RefVu0_Add4Bits); }
void Vec4_Sub(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, false, RefVu0_Sub4Bits); }
void Vec3_Sub(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, true, RefVu0_Sub4Bits); }
void Vec4_Mul(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, false, RefVu0_Mul4Bits); }
void Vec3_Mul(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, true, RefVu0_Mul4Bits); }

namespace {
// The factor is copied into all four lanes so that perLane can do the multiply; with vec3 set, w
// passes through from v unscaled.
void scale(Vec4 *out, const Vec4 *v, vf32 s, bool vec3) {
    const Vec4 k{f32(s), f32(s), f32(s), f32(s)};
    perLane(out, v, &k, vec3, RefVu0_Mul4Bits);
}
}  // namespace

void Vec4_Scale(Vec4 *out, const Vec4 *v, f32 s) { scale(out, v, vf32(s), false); }
void Vec3_Scale(Vec4 *out, const Vec4 *v, f32 s) { scale(out, v, vf32(s), true); }
// One reciprocal is computed and then multiplied into each lane. Rounding happens twice, so the
// last bit can differ from dividing lane by lane.
void Vec4_Div(Vec4 *out, const Vec4 *v, f32 d) { scale(out, v, one0() / vf32(d), false); }
void Vec3_Div(Vec4 *out, const Vec4 *v, f32 d) { scale(out, v, one0() / vf32(d), true); }

namespace {
// t is the weight of a, and 1 - t that of b: t = 1 gives a and t = 0 gives b. For a = 10, b = 20,
// t = 0.25 the lane is 2.5 + 15 = 17.5. The Vec3 form keeps a's w.
void lerp(Vec4 *out, const Vec4 *a, const Vec4 *b, vf32 t, bool vec3) {
    vf32 u = one0() - t;
    const Vec4 kt{f32(t), f32(t), f32(t), f32(t)}, ku{f32(u), f32(u), f32(u), f32(u)};
    Vec4 ta, ub, r;
    RefVu0_Mul4Bits(kMaskXYZW, words(a), words(&kt), words(&ta));
    RefVu0_Mul4Bits(kMaskXYZW, words(b), words(&ku), words(&ub));
    RefVu0_Add4Bits(kMaskXYZW, words(&ta), words(&ub), words(&r));
    if (vec3) r.w = a->w;
    *out = r;
}
}  // namespace

void Vec4_Lerp(Vec4 *out, const Vec4 *a, const Vec4 *b, f32 t) { lerp(out, a, b, vf32(t), false); }
void Vec3_Lerp(Vec4 *out, const Vec4 *a, const Vec4 *b, f32 t) { lerp(out, a, b, vf32(t), true); }

void Vec4_Clamp(Vec4 *out, const Vec4 *v, const Vec4 *lo, const Vec4 *hi) { clamp(out, *v, lo, hi, false, v->w); }
void Vec3_Clamp(Vec4 *out, const Vec4 *v, const Vec4 *lo, const Vec4 *hi) { clamp(out, *v, lo, hi, true, v->w); }

void Vec4_AddClamp(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *lo, const Vec4 *hi) {
    Vec4 s;
    // The sum goes to a local before clamping, so out may also be lo or hi without disturbing the
    // bounds.
    perLane(&s, a, b, false, RefVu0_Add4Bits);
    clamp(out, s, lo, hi, false, a->w);
}

void Vec3_AddClamp(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *lo, const Vec4 *hi) {
    f32 w = a->w;
    Vec4 s;
    perLane(&s, a, b, false, RefVu0_Add4Bits);
    clamp(out, s, lo, hi, true, w);
}

void Vec3_AddSub(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c) {
    Vec4 r;
    // c passes through a multiply by vf0's 1.0 before the subtraction. The factor may be dropped
    // only if vf32's multiply by 1.0 returns its input bit for bit; the same holds in the routines
    // below.
    for (int i = 0; i < 3; i++) r[i] = f32((at(a, i) + at(b, i)) - at(c, i) * one0());
    r.w = a->w;
    *out = r;
}

void Vec3_SubAdd(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c) {
    Vec4 r;
    for (int i = 0; i < 3; i++) r[i] = f32((at(a, i) - at(b, i)) + at(c, i) * one0());
    r.w = a->w;
    *out = r;
}

void Vec3_ScaleAdd(Vec4 *out, const Vec4 *dir, const Vec4 *base, f32 s) {
    Vec4 r;
    u32 o[3];
    // On success the helper has filled three lanes and w still comes from base. On false nothing
    // has been written to out, and the loop below does the same dir * s + base.
    if (Port_FastVuScaleAdd(words(dir), words(base), s.bits, gRefVu0.vf[vf0].u[3], o)) {
        r = Vec4{F32(o[0]), F32(o[1]), F32(o[2]), base->w};
        *out = r;
        return;
    }
    for (int i = 0; i < 3; i++) r[i] = f32(at(dir, i) * vf32(s) + at(base, i) * one0());
    r.w = base->w;
    *out = r;
}

void Vec3_ScaleSub(Vec4 *out, const Vec4 *dir, const Vec4 *base, f32 s) {
    Vec4 r;
    // The order is dir * s - base, not base - dir * s: dir = 2, s = 3, base = 1 gives 5.
    for (int i = 0; i < 3; i++) r[i] = f32(at(dir, i) * vf32(s) - at(base, i) * one0());
    r.w = base->w;
    *out = r;
}

void Vec3_Add4(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c, const Vec4 *d) {
    Vec4 r;
    for (int i = 0; i < 3; i++) {
        // The terms are added strictly left to right, ((a + b) + c) + d. Rounding makes float
        // addition depend on grouping, so pairing them differently can change the result.
        vf32 s = at(a, i) + at(b, i);
        s = s + at(c, i) * one0();
        r[i] = f32(s + at(d, i) * one0());
    }
    r.w = a->w;
    *out = r;
}

// ---- Products, lengths, distances ------------------------------------------------------------

f32 Vec3_Dot(const Vec4 *a, const Vec4 *b) {
    vf32 px = at(a, 0) * at(b, 0), py = at(a, 1) * at(b, 1), pz = at(a, 2) * at(b, 2);
    // x and y are summed first and z is added last, scaled by vf3.x. If the axis registers are not
    // set up, z is weighted by whatever vf3.x holds. w takes no part.
    return f32((px + py) + one3() * pz);
}

f32 Vec3_LengthSq(const Vec4 *v) { return Vec3_Dot(v, v); }
f32 Vec3_Length(const Vec4 *v) { return Vu_Sqrt(Vec3_LengthSq(v)); }

f32 Vec3_DistSq(const Vec4 *a, const Vec4 *b) {
    Vec4 d{f32(at(a, 0) - at(b, 0)), f32(at(a, 1) - at(b, 1)), f32(at(a, 2) - at(b, 2)), kZero};
    return Vec3_Dot(&d, &d);
}

void Vec3_DistSqN(f32 *out, const Vec4 *a, const Vec4 *b, int n) {
    const u32 p[3] = {(*a)[0].bits, (*a)[1].bits, (*a)[2].bits};
    u32 d[16];
    // The helper is tried for 1 to 16 points, the size of d. A larger n is not split: 17 points
    // all go through the loop. The argument 4 is the step between points in words, one Vec4. With
    // n of zero or less nothing is written.
    if (n > 0 && n <= 16 && Port_FastVuDistSq(p, gRefVu0.vf[vf3].u[0], reinterpret_cast<const u32 *>(b[0].lane), 4, n, d)) {
        for (int i = 0; i < n; i++) out[i] = F32(d[i]);
        return;
    }
    for (int i = 0; i < n; i++) out[i] = Vec3_DistSq(a, &b[i]);
}

f32 Vec3_Dist(const Vec4 *a, const Vec4 *b) { return Vu_Sqrt(Vec3_DistSq(a, b)); }

void Vec3_Cross(Vec4 *out, const Vec4 *a, const Vec4 *b) {
    Vec4 r;
    r.x = f32(at(a, 1) * at(b, 2) - at(b, 1) * at(a, 2));
    r.y = f32(at(a, 2) * at(b, 0) - at(b, 2) * at(a, 0));
    r.z = f32(at(a, 0) * at(b, 1) - at(b, 0) * at(a, 1));
    // b's w minus itself gives zero, so neither input's w is carried into the result.
    r.w = f32(at(b, 3) - at(b, 3));
    *out = r;
}

void Vec3_Normalize(Vec4 *out, const Vec4 *v) {
    u32 o[4];
    // The helper gets the constants' bits from the registers, so both paths use the same 1.0 and
    // 0.0.
    if (Port_FastVuNormalize(words(v), gRefVu0.vf[vf3].u[0], gRefVu0.vf[vf0].u[0], gRefVu0.vf[vf0].u[3], o)) {
        *out = Vec4{F32(o[0]), F32(o[1]), F32(o[2]), F32(o[3])};
        return;
    }
    vf32 tx = at(v, 0) * at(v, 0), ty = at(v, 1) * at(v, 1), tz = at(v, 2) * at(v, 2);
    // For (3, 0, 4) the sum is 25, len is 5 and q is 0.2, giving (0.6, 0, 0.8) with w = 1 - 1 = 0.
    // A zero vector has no branch of its own: len goes into the divide as 0.
    vf32 d = (tx + ty) + one3() * tz;
    vf32 len = zero0() + sqrt(d);
    vf32 q = one0() / len;
    vf32 w = one0() - one0();
    Vec4 r;
    r.x = f32(at(v, 0) * q);
    r.y = f32(at(v, 1) * q);
    r.z = f32(at(v, 2) * q);
    r.w = f32(w);
    *out = r;
}

// ---- Conversions -------------------------------------------------------------------------------

void Vec4_ToInt(IVec4 *out, const Vec4 *v) { toFixed(out, v, 0, 0, 0, 0); }
void Vec4_ToFixed4(IVec4 *out, const Vec4 *v) { toFixed(out, v, 4, 4, 4, 4); }
void Vec4_ToFixed12(IVec4 *out, const Vec4 *v) { toFixed(out, v, 12, 12, 12, 12); }
void Vec4_ToFixed4XY(IVec4 *out, const Vec4 *v) { toFixed(out, v, 4, 4, 0, 0); }

// ---- Angles and rotations --------------------------------------------------------------------

void Vec3_DirToEuler(Vec4 *out, const Vec4 *dir) {
    // Yaw is the angle of (x, z), zero along +z. Pitch is the negated angle of y above the
    // horizontal length h, so (0, 1, 1) gives a yaw of 0 and a pitch of -pi/4. out->w is not
    // written.
    out->y = Port_atan2f(dir->x, dir->z);
    // dir is read again after the store: the sequence reloads it.
    vf32 h = (at(dir, 0) * at(dir, 0) + zero0() * zero0()) + one3() * (at(dir, 2) * at(dir, 2));
    h = sqrt(h);
    out->z = kZero;
    // flip inverts only the sign bit, so a level direction with y = +0 and a nonzero h yields a
    // pitch of -0.
    out->x = flip(Port_atan2f(dir->y, f32(h)));
}

void Vec3_DiffToEuler(Vec4 *out, const Vec4 *a, const Vec4 *b) {
    // The local d lets out be a or b: Vec3_DirToEuler stores out->y before it reads dir->y for the
    // pitch.
    Vec4 d{f32(at(a, 0) - at(b, 0)), f32(at(a, 1) - at(b, 1)), f32(at(a, 2) - at(b, 2)), a->w};
    Vec3_DirToEuler(out, &d);
}

void Vec3_RotateAxis(Vec4 *out, const Vec4 *v, const Vec4 *axis, f32 angle) {
    // Sums v * cos, (axis x v) * sin and axis * (axis . v)(1 - cos). The axis is not normalized
    // here, so it must have unit length. A quarter turn of (1, 0, 0) about (0, 0, 1) gives (0, 1,
    // 0).
    f32 c = Mathf_Cos(angle);
    f32 s = Mathf_Sin(angle);
    Vec4 A, X, B, E;
    // This scales w too, so when out is v the w left at the end is v.w * cos + axis.w * k, not the
    // original.
    Vec4_Scale(&A, v, c);
    Vec3_Cross(&X, axis, v);
    Vec4_Scale(&B, &X, s);
    f32 k = f32(vf32(Vec3_Dot(axis, v)) * (vf32(kOne) - vf32(c)));
    Vec4_Scale(&E, axis, k);
    Vec4_Add(out, &A, &B);
    Vec4_Add(out, out, &E);
    out->w = v->w;  // v may be out: then this keeps the sum
}

void Vec3_RotateX(Vec4 *out, const Vec4 *v, f32 angle) {
    // The axis rotation specialised to (1, 0, 0): y becomes y * cos - z * sin and z becomes z *
    // cos + y * sin, so a quarter turn takes +y to +z. x is rebuilt as x * cos + x * (1 - cos),
    // which rounding can shift slightly.
    f32 c = Mathf_Cos(angle);
    f32 s = Mathf_Sin(angle);
    Vec4 A;
    Vec4_Scale(&A, v, c);
    // t, u and k are all taken from v before out is written, so v may be out.
    vf32 t = vf32(flip(v->z)) * vf32(s);
    vf32 u = at(v, 1) * vf32(s);
    vf32 k = at(v, 0) * (vf32(kOne) - vf32(c));
    const vf32 z = vf32(kZero);
    *out = Vec4{f32(at(A, 0) + z), f32(at(A, 1) + t), f32(at(A, 2) + u), f32(at(A, 3) + z)};
    *out = Vec4{f32(at(out, 0) + k), f32(at(out, 1) + z), f32(at(out, 2) + z), f32(at(out, 3) + z)};
    // When v is out this line changes nothing, and w stays at w * cos from the scale above.
    out->w = v->w;
}

void Vec3_RotateY(Vec4 *out, const Vec4 *v, f32 angle) {
    // Same scheme about (0, 1, 0): x becomes x * cos + z * sin and z becomes z * cos - x * sin, so
    // a quarter turn takes +z to +x.
    f32 c = Mathf_Cos(angle);
    f32 s = Mathf_Sin(angle);
    Vec4 A;
    Vec4_Scale(&A, v, c);
    vf32 t = at(v, 2) * vf32(s);
    vf32 u = vf32(flip(v->x)) * vf32(s);
    vf32 k = at(v, 1) * (vf32(kOne) - vf32(c));
    const vf32 z = vf32(kZero);
    *out = Vec4{f32(at(A, 0) + t), f32(at(A, 1) + z), f32(at(A, 2) + u), f32(at(A, 3) + z)};
    *out = Vec4{f32(at(out, 0) + z), f32(at(out, 1) + k), f32(at(out, 2) + z), f32(at(out, 3) + z)};
    out->w = v->w;
}

// ---- Random register -----------------------------------------------------------------------------

void Vu0R_Init(u32 *r, f32 seed) { *r = (seed.bits & 0x7FFFFF) | 0x3F800000; }

f32 Vu0R_Next(u32 *r) {
    u32 w = *r;
    // A 23-bit shift register with feedback from bits 22 and 4. From 0x3F800010 bit 4 is set and
    // bit 22 clear, so the next state is 0x3F800021. Masking off bit 22 before the shift keeps the
    // exponent intact and the value in [1, 2). An all-zero mantissa, as from seed 1.0, repeats 1.0
    // forever.
    u32 bit = ((w >> 22) ^ (w >> 4)) & 1;
    *r = 0x3F800000 + ((w & 0x3FFFFF) << 1) + bit;
    return F32(*r);
}

f32 Rand_Float01_Model(u32 *r) {
    // Fourteen steps are taken per draw and only the last state is used. Subtracting 1 maps [1, 2)
    // to [0, 1): a state of 1.5 returns 0.5.
    for (int i = 0; i < 14; i++) Vu0R_Next(r);
    return f32(vf32::fromBits(*r) - one0());
}
