// Small vector routines of the vector unit 0 library: copies, component arithmetic, dot and
// cross products, lengths, normalisation, interpolation, clamps, fixed-point conversions,
// direction angles, rotations about an axis, and the unit's random register.
//
// Every routine follows the vector-unit float rules (RefVu0_*Bits) in the order the console
// sequence performs them, including the multiplies by the 1.0 of an axis register and the
// additions of 0: those change signs of zeros and flush denormals, so they are not optional.
// The register file is only read (vf0 = (0, 0, 0, 1), vf3.x = 1.0).
//
// Vec4 forms act on all four lanes; Vec3 forms compute x, y, z and take w from the vector the
// comment names. Inputs are read before the output is written, so out may be an input.
#pragma once
#include "vu0/types.h"

// ---- Sets, copies and swaps (bit copies) -----------------------------------------------------

void Vec4_SetZeroW1(Vec4 *v);  // v = vf0
void Vec4_SetZero(Vec4 *v);    // all zero bits
void Vec4_Set(Vec4 *v, f32 x, f32 y, f32 z, f32 w);
void Vec3_Set(Vec4 *v, f32 x, f32 y, f32 z);  // v.w kept
void Vec4_Copy(Vec4 *dst, const Vec4 *src);
void Vec3_Copy(Vec4 *dst, const Vec4 *src);  // dst.w kept
void Vec4_Swap(Vec4 *a, Vec4 *b);

// ---- Component arithmetic ----------------------------------------------------------------------

void Vec4_Add(Vec4 *out, const Vec4 *a, const Vec4 *b);
void Vec3_Add(Vec4 *out, const Vec4 *a, const Vec4 *b);  // w = a.w
void Vec4_Sub(Vec4 *out, const Vec4 *a, const Vec4 *b);
void Vec3_Sub(Vec4 *out, const Vec4 *a, const Vec4 *b);  // w = a.w
void Vec4_Mul(Vec4 *out, const Vec4 *a, const Vec4 *b);
void Vec3_Mul(Vec4 *out, const Vec4 *a, const Vec4 *b);  // w = a.w
void Vec4_Scale(Vec4 *out, const Vec4 *v, f32 s);
void Vec3_Scale(Vec4 *out, const Vec4 *v, f32 s);  // w = v.w
// v * (1 / d), the reciprocal taken once.
void Vec4_Div(Vec4 *out, const Vec4 *v, f32 d);
void Vec3_Div(Vec4 *out, const Vec4 *v, f32 d);  // w = v.w
// (a * t) + (b * (1 - t)): the weight t goes to the first vector.
void Vec4_Lerp(Vec4 *out, const Vec4 *a, const Vec4 *b, f32 t);
void Vec3_Lerp(Vec4 *out, const Vec4 *a, const Vec4 *b, f32 t);  // w = a.w
// Clamp by the bit-pattern order (-0 just below +0); no arithmetic. lo above hi gives hi.
void Vec4_Clamp(Vec4 *out, const Vec4 *v, const Vec4 *lo, const Vec4 *hi);
void Vec3_Clamp(Vec4 *out, const Vec4 *v, const Vec4 *lo, const Vec4 *hi);  // w = v.w
// All sums first, then the clamps.
void Vec4_AddClamp(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *lo, const Vec4 *hi);
void Vec3_AddClamp(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *lo, const Vec4 *hi);  // w = a.w
void Vec3_AddSub(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c);   // (a + b) - c*1, w = a.w
void Vec3_SubAdd(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c);   // (a - b) + c*1, w = a.w
void Vec3_ScaleAdd(Vec4 *out, const Vec4 *dir, const Vec4 *base, f32 s);   // dir*s + base*1, w = base.w
void Vec3_ScaleSub(Vec4 *out, const Vec4 *dir, const Vec4 *base, f32 s);   // dir*s - base*1, w = base.w
void Vec3_Add4(Vec4 *out, const Vec4 *a, const Vec4 *b, const Vec4 *c, const Vec4 *d);  // w = a.w

// ---- Products, lengths, distances ------------------------------------------------------------

f32 Vec3_Dot(const Vec4 *a, const Vec4 *b);
f32 Vec3_LengthSq(const Vec4 *v);
f32 Vec3_Length(const Vec4 *v);
f32 Vec3_DistSq(const Vec4 *a, const Vec4 *b);
f32 Vec3_Dist(const Vec4 *a, const Vec4 *b);
// out = a x b; out.w = b.w - b.w (+0 for every finite b.w).
void Vec3_Cross(Vec4 *out, const Vec4 *a, const Vec4 *b);
// out = v.xyz / length, out.w = +0; a zero vector gives zeros.
void Vec3_Normalize(Vec4 *out, const Vec4 *v);

// ---- Conversions to integers (truncating, saturating) ----------------------------------------

void Vec4_ToInt(IVec4 *out, const Vec4 *v);
void Vec4_ToFixed4(IVec4 *out, const Vec4 *v);
void Vec4_ToFixed12(IVec4 *out, const Vec4 *v);
// The GS point: x, y in 12.4 fixed point, z and w as integers.
void Vec4_ToFixed4XY(IVec4 *out, const Vec4 *v);

// ---- Angles and rotations --------------------------------------------------------------------

// out.y = turn about y (0 along +z, positive towards +x), out.x = pitch (positive when dir
// points down), out.z = 0; out.w not written. out and dir must be different vectors.
void Vec3_DirToEuler(Vec4 *out, const Vec4 *dir);
void Vec3_DiffToEuler(Vec4 *out, const Vec4 *a, const Vec4 *b);  // direction a - b
// Rotation of v about a unit axis; out.w ends as the four-lane sum the sequence leaves.
void Vec3_RotateAxis(Vec4 *out, const Vec4 *v, const Vec4 *axis, f32 angle);
void Vec3_RotateX(Vec4 *out, const Vec4 *v, f32 angle);
void Vec3_RotateY(Vec4 *out, const Vec4 *v, f32 angle);

// ---- The unit's random register --------------------------------------------------------------
// One word 0x3F800000 | r: a float in [1, 2) whose fraction is a 23-bit shift register fed back
// from its bits 22 and 4. A word of 0x3F800000 stays there.

void Vu0R_Init(u32 *r, f32 seed);  // r = (seed bits & 0x7FFFFF) | 0x3F800000
f32 Vu0R_Next(u32 *r);             // one step; the new word as a float in [1, 2)
// Fourteen steps, then word - 1.0: a float in [0, 1) (the draw of Rand_Float01 on r).
f32 Rand_Float01_Model(u32 *r);
