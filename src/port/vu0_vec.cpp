// Small vector routines of the vector unit 0 library. Each is the console's straight sequence
// with the vector-unit rules; the constants 0 and 1 come from vf0 and the axis register vf3 as
// the sequences read them.
#include "vu0/vec.h"

#include "port/mathf.h"
#include "vu0/vu0.h"
#include "vu0/insn.h"
#include "sys/mathf.h"

namespace {

inline f32 add(f32 a, f32 b) { return Vu_Add(a, b); }
inline f32 sub(f32 a, f32 b) { return Vu_Sub(a, b); }
inline f32 mul(f32 a, f32 b) { return Vu_Mul(a, b); }
// Toggles the sign bit alone, so +0 becomes -0, which subtracting from zero would not give.
inline f32 flip(f32 a) { return F32(a.bits ^ 0x80000000u); }

// vf0.x (0.0), vf0.w (1.0) and vf3.x (the axis register's 1.0).
inline f32 zero0() { return gRefVu0.vf[0].f[0]; }
inline f32 one0() { return gRefVu0.vf[0].f[3]; }
// Needs Vu0_InitAxisRegs. While vf3 is still zero, the z term that Vec3_Dot and Vec3_Normalize
// multiply by this value is lost.
inline f32 one3() { return gRefVu0.vf[3].f[0]; }

const f32 kZero = F32(0);
const f32 kOne = F32(0x3F800000);

// Indexes the members as an array, which relies on x, y, z and w lying next to each other in that
// order.
inline f32 *lanes(Vec4 *v) { return &v->x; }
inline const f32 *lanes(const Vec4 *v) { return &v->x; }

// r = op(a, b) over four lanes, or over x, y, z with w from `w3` for the Vec3 forms.
template <class Op>
void perLane(Vec4 *out, const Vec4 *a, const Vec4 *b, bool vec3, Op op) {
    // The result is gathered locally so that out may be a or b.
    Vec4 r;
    for (int i = 0; i < 4; i++) lanes(&r)[i] = op(lanes(a)[i], lanes(b)[i]);
    if (vec3) r.w = a->w;
    *out = r;
}

// The clamps' total order on bit patterns: -0 just below +0, negatives by magnitude.
inline s64 orderKey(f32 v) {
    // -0 maps to -1 and +0 to 0, so they compare as different. Larger negative magnitudes give
    // smaller keys, and as plain integers even NaN patterns have a place in the order.
    if (v.bits >> 31) return -1 - (s64)(v.bits & 0x7FFFFFFF);
    return (s64)v.bits;
}

// The lower bound is applied first, so the upper one wins when they cross: v = 5, lo = 6, hi = 4
// gives 6 and then 4.
inline f32 clampLane(f32 v, f32 lo, f32 hi) {
    f32 m = orderKey(v) >= orderKey(lo) ? v : lo;
    return orderKey(m) <= orderKey(hi) ? m : hi;
}

// v is passed by value so that out may share its storage. In the Vec3 form w comes in separately,
// since the w of v may be a sum the caller does not want.
void clamp(Vec4 *out, Vec4 v, const Vec4 *lo, const Vec4 *hi, bool vec3, f32 w) {
    Vec4 r;
    for (int i = 0; i < 4; i++) lanes(&r)[i] = clampLane(lanes(&v)[i], lanes(lo)[i], lanes(hi)[i]);
    if (vec3) r.w = w;
    *out = r;
}

void toFixed(IVec4 *out, const Vec4 *v, int nx, int ny, int nz, int nw) {
    IVec4 r{vu0_toFixed(v->x.bits, nx), vu0_toFixed(v->y.bits, ny), vu0_toFixed(v->z.bits, nz),
            vu0_toFixed(v->w.bits, nw)};
    *out = r;
}

}  // namespace

// ---- Sets, copies and swaps --------------------------------------------------------------------

void Vec4_SetZeroW1(Vec4 *v) {
    const RefVec4 &r = gRefVu0.vf[0];
    *v = Vec4{r.f[0], r.f[1], r.f[2], r.f[3]};
}

void Vec4_SetZero(Vec4 *v) { *v = Vec4{kZero, kZero, kZero, kZero}; }

void Vec4_Set(Vec4 *v, f32 x, f32 y, f32 z, f32 w) { *v = Vec4{x, y, z, w}; }

// Leaves w alone, as Vec3_Copy does. The Vec3 arithmetic routines differ: they write w too, from
// one of their inputs.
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

void Vec4_Add(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, false, add); }
void Vec3_Add(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, true, add); }
void Vec4_Sub(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, false, sub); }
void Vec3_Sub(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, true, sub); }
void Vec4_Mul(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, false, mul); }
void Vec3_Mul(Vec4 *out, const Vec4 *a, const Vec4 *b) { perLane(out, a, b, true, mul); }

namespace {
void scale(Vec4 *out, const Vec4 *v, f32 s, bool vec3) {
    Vec4 r;
    for (int i = 0; i < 4; i++) lanes(&r)[i] = mul(lanes(v)[i], s);
    if (vec3) r.w = v->w;
    *out = r;
}
}  // namespace

void Vec4_Scale(Vec4 *out, const Vec4 *v, f32 s) { scale(out, v, s, false); }
void Vec3_Scale(Vec4 *out, const Vec4 *v, f32 s) { scale(out, v, s, true); }
// Takes the reciprocal once and multiplies each lane by it, so a lane can differ in its last bit
// from a direct division.
void Vec4_Div(Vec4 *out, const Vec4 *v, f32 d) { scale(out, v, Vu_Div(one0(), d), false); }
void Vec3_Div(Vec4 *out, const Vec4 *v, f32 d) { scale(out, v, Vu_Div(one0(), d), true); }

namespace {
// t is the weight of a, not of b: t = 1 gives a and t = 0 gives b. For a = 10, b = 20 and t =
// 0.25, u is 0.75 and the result is 2.5 + 15 = 17.5.
void lerp(Vec4 *out, const Vec4 *a, const Vec4 *b, f32 t, bool vec3) {
    f32 u = sub(one0(), t);
    Vec4 r;
    for (int i = 0; i < 4; i++) lanes(&r)[i] = add(mul(lanes(a)[i], t), mul(lanes(b)[i], u));
    if (vec3) r.w = a->w;
    *out = r;
}
}  // namespace

void Vec4_Lerp(Vec4 *out, const Vec4 *a, const Vec4 *b, f32 t) { lerp(out, a, b, t, false); }
void Vec3_Lerp(Vec4 *out, const Vec4 *a, const Vec4 *b, f32 t) { lerp(out, a, b, t, true); }

void Vec4_Clamp(Vec4 *out, const Vec4 *v, const Vec4 *lo, const Vec4 *hi) { clamp(out, *v, lo, hi, false, v->w); }
void Vec3_Clamp(Vec4 *out, const Vec4 *v, const Vec4 *lo, const Vec4 *hi) { clamp(out, *v, lo, hi, true, v->w); }

// Clamps the w sum like the other lanes; the last argument is ignored when vec3 is false.
void Vec4_AddClamp(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *lo, const Vec4 *hi) {
    Vec4 s;
    perLane(&s, a, b, false, add);
    clamp(out, s, lo, hi, false, a->w);
}

// The sum's own w is thrown away and a's unclamped w is stored instead.
void Vec3_AddClamp(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *lo, const Vec4 *hi) {
    f32 w = a->w;
    Vec4 s;
    perLane(&s, a, b, false, add);
    clamp(out, s, lo, hi, true, w);
}

void Vec3_AddSub(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c) {
    Vec4 r;
    // Computes a + b - c from left to right. Multiplying by one0() sends c through Vu_Mul before
    // the subtraction, so dropping it is only equivalent where that multiply returns c unchanged.
    for (int i = 0; i < 3; i++) lanes(&r)[i] = sub(add(lanes(a)[i], lanes(b)[i]), mul(lanes(c)[i], one0()));
    r.w = a->w;
    *out = r;
}

void Vec3_SubAdd(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c) {
    Vec4 r;
    for (int i = 0; i < 3; i++) lanes(&r)[i] = add(sub(lanes(a)[i], lanes(b)[i]), mul(lanes(c)[i], one0()));
    r.w = a->w;
    *out = r;
}

// Computes dir * s + base and takes w from base, not from the first vector.
void Vec3_ScaleAdd(Vec4 *out, const Vec4 *dir, const Vec4 *base, f32 s) {
    Vec4 r;
    for (int i = 0; i < 3; i++) lanes(&r)[i] = add(mul(lanes(dir)[i], s), mul(lanes(base)[i], one0()));
    r.w = base->w;
    *out = r;
}

// The scaled vector comes first: dir = 2, s = 3 and base = 1 give 5, not -5.
void Vec3_ScaleSub(Vec4 *out, const Vec4 *dir, const Vec4 *base, f32 s) {
    Vec4 r;
    for (int i = 0; i < 3; i++) lanes(&r)[i] = sub(mul(lanes(dir)[i], s), mul(lanes(base)[i], one0()));
    r.w = base->w;
    *out = r;
}

void Vec3_Add4(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c, const Vec4 *d) {
    Vec4 r;
    // The sum is built strictly as ((a + b) + c) + d. Regrouping it can change the rounding.
    for (int i = 0; i < 3; i++) {
        f32 s = add(lanes(a)[i], lanes(b)[i]);
        s = add(s, mul(lanes(c)[i], one0()));
        lanes(&r)[i] = add(s, mul(lanes(d)[i], one0()));
    }
    r.w = a->w;
    *out = r;
}

// ---- Products, lengths, distances ------------------------------------------------------------

f32 Vec3_Dot(const Vec4 *a, const Vec4 *b) {
    f32 px = mul(a->x, b->x), py = mul(a->y, b->y), pz = mul(a->z, b->z);
    // x and y are added first and z last, with z passing through one more multiply by 1.0; w takes
    // no part. Lengths and distances are built on this, so they share its rounding.
    return add(add(px, py), mul(one3(), pz));
}

f32 Vec3_LengthSq(const Vec4 *v) { return Vec3_Dot(v, v); }
f32 Vec3_Length(const Vec4 *v) { return Vu_Sqrt(Vec3_LengthSq(v)); }

// The difference goes into a local vector, so neither input changes. Its w is filler that Vec3_Dot
// does not read.
f32 Vec3_DistSq(const Vec4 *a, const Vec4 *b) {
    Vec4 d{sub(a->x, b->x), sub(a->y, b->y), sub(a->z, b->z), kZero};
    return Vec3_Dot(&d, &d);
}

f32 Vec3_Dist(const Vec4 *a, const Vec4 *b) { return Vu_Sqrt(Vec3_DistSq(a, b)); }

void Vec3_Cross(Vec4 *out, const Vec4 *a, const Vec4 *b) {
    Vec4 r;
    r.x = sub(mul(a->y, b->z), mul(b->y, a->z));
    r.y = sub(mul(a->z, b->x), mul(b->z, a->x));
    r.z = sub(mul(a->x, b->y), mul(b->x, a->y));
    // w is b's w minus itself, so 0 for ordinary values, and not a copy of a's w as in Vec3_Add.
    // The x, y and z lanes are a x b: (1,0,0) and (0,1,0) give (0,0,1).
    r.w = sub(b->w, b->w);
    *out = r;
}

// Multiplies by the reciprocal length: (3,0,4) has d = 25, len = 5 and q = 0.2, giving (0.6, 0,
// 0.8), and w becomes 0. A zero vector has no branch of its own; its q is what Vu_Div returns for
// 1 / 0.
void Vec3_Normalize(Vec4 *out, const Vec4 *v) {
    f32 tx = mul(v->x, v->x), ty = mul(v->y, v->y), tz = mul(v->z, v->z);
    f32 d = add(add(tx, ty), mul(one3(), tz));
    f32 len = add(zero0(), Vu_Sqrt(d));
    f32 q = Vu_Div(one0(), len);
    f32 w = sub(one0(), one0());
    Vec4 r;
    r.x = mul(v->x, q);
    r.y = mul(v->y, q);
    r.z = mul(v->z, q);
    r.w = w;
    *out = r;
}

// ---- Conversions -------------------------------------------------------------------------------

void Vec4_ToInt(IVec4 *out, const Vec4 *v) { toFixed(out, v, 0, 0, 0, 0); }
void Vec4_ToFixed4(IVec4 *out, const Vec4 *v) { toFixed(out, v, 4, 4, 4, 4); }
void Vec4_ToFixed12(IVec4 *out, const Vec4 *v) { toFixed(out, v, 12, 12, 12, 12); }
// x and y get four fraction bits, while z and w are converted with none.
void Vec4_ToFixed4XY(IVec4 *out, const Vec4 *v) { toFixed(out, v, 4, 4, 0, 0); }

// ---- Angles and rotations --------------------------------------------------------------------

void Vec3_DirToEuler(Vec4 *out, const Vec4 *dir) {
    // The yaw is measured from +z toward +x: a direction along +z gives 0 and one along +x gives a
    // quarter turn.
    out->y = Port_atan2f(dir->x, dir->z);
    // dir is read again after the store: the sequence reloads it.
    f32 h = add(add(mul(dir->x, dir->x), mul(zero0(), zero0())), mul(one3(), mul(dir->z, dir->z)));
    h = Vu_Sqrt(h);
    out->z = kZero;
    // h is the length of the direction in the x-z plane, and the sign is flipped so that an upward
    // direction gives a negative pitch. When out is dir, dir->y already holds the yaw at this
    // point. The w of out is not written.
    out->x = flip(Port_atan2f(dir->y, h));
}

// The direction runs from b to a. It is built in a local vector, so out may be either input
// without disturbing the second read in Vec3_DirToEuler.
void Vec3_DiffToEuler(Vec4 *out, const Vec4 *a, const Vec4 *b) {
    Vec4 d{sub(a->x, b->x), sub(a->y, b->y), sub(a->z, b->z), a->w};
    Vec3_DirToEuler(out, &d);
}

// Sums v * cos, (axis x v) * sin and axis * (axis . v) * (1 - cos), which is a rotation only for
// an axis of length 1. Turning (1,0,0) a quarter turn about (0,0,1) leaves just the cross product,
// (0,1,0).
void Vec3_RotateAxis(Vec4 *out, const Vec4 *v, const Vec4 *axis, f32 angle) {
    f32 c = Mathf_Cos(angle);
    f32 s = Mathf_Sin(angle);
    Vec4 A, X, B, E;
    Vec4_Scale(&A, v, c);
    Vec3_Cross(&X, axis, v);
    Vec4_Scale(&B, &X, s);
    f32 k = mul(Vec3_Dot(axis, v), sub(kOne, c));
    Vec4_Scale(&E, axis, k);
    Vec4_Add(out, &A, &B);
    Vec4_Add(out, out, &E);
    out->w = v->w;  // v may be out: then this keeps the sum
}

void Vec3_RotateX(Vec4 *out, const Vec4 *v, f32 angle) {
    f32 c = Mathf_Cos(angle);
    f32 s = Mathf_Sin(angle);
    Vec4 A;
    Vec4_Scale(&A, v, c);
    // t, u and k are all taken from v before out is stored, so x, y and z come out right even when
    // v is out. They give y * cos - z * sin and z * cos + y * sin.
    f32 t = mul(flip(v->z), s);
    f32 u = mul(v->y, s);
    // Restores the x that the scaling shrank: x * cos + x * (1 - cos) is x again, apart from
    // rounding.
    f32 k = mul(v->x, sub(kOne, c));
    *out = Vec4{add(A.x, kZero), add(A.y, t), add(A.z, u), add(A.w, kZero)};
    *out = Vec4{add(out->x, k), add(out->y, kZero), add(out->z, kZero), add(out->w, kZero)};
    out->w = v->w;
}

void Vec3_RotateY(Vec4 *out, const Vec4 *v, f32 angle) {
    f32 c = Mathf_Cos(angle);
    f32 s = Mathf_Sin(angle);
    Vec4 A;
    Vec4_Scale(&A, v, c);
    // Gives x * cos + z * sin and z * cos - x * sin, so a quarter turn takes +z to +x. k restores
    // y in the way Vec3_RotateX restores x.
    f32 t = mul(v->z, s);
    f32 u = mul(flip(v->x), s);
    f32 k = mul(v->y, sub(kOne, c));
    *out = Vec4{add(A.x, t), add(A.y, kZero), add(A.z, u), add(A.w, kZero)};
    *out = Vec4{add(out->x, kZero), add(out->y, k), add(out->z, kZero), add(out->w, kZero)};
    out->w = v->w;
}

// ---- Random register -----------------------------------------------------------------------------

void Vu0R_Init(u32 *r, f32 seed) { *r = (seed.bits & 0x7FFFFF) | 0x3F800000; }

f32 Vu0R_Next(u32 *r) {
    u32 w = *r;
    // The new low bit is bit 22 xor bit 4, and the other 22 bits move up one place. The exponent
    // bits stay at 0x3F800000, so the float lies in [1, 2). 0x3F800010 has only bit 4 set, so the
    // next state is 0x3F800021. A state of 0x3F800000 repeats itself, as after a seed of 1.0.
    u32 bit = ((w >> 22) ^ (w >> 4)) & 1;
    *r = 0x3F800000 + ((w & 0x3FFFFF) << 1) + bit;
    return F32(*r);
}

// Advances 14 steps and returns only the last state, less 1.0, so the result lies in [0, 1).
f32 Rand_Float01_Model(u32 *r) {
    for (int i = 0; i < 14; i++) Vu0R_Next(r);
    return sub(F32(*r), one0());
}
