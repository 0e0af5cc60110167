// Trigonometry of game code. The accurate family wraps or clamps its argument and calls the
// float library built with the console rules; the fast family (effects and stage code) is a
// fixed polynomial and the vector unit's square root with the vector-unit rules.
// All angles in radians. The order of the operations decides the result bits.
// Two homes: the vector-unit family (Mathf_WrapAngle with the host remainder, Mathf_SinFast,
// Mathf_CosFast, Mathf_Sqrt) is port/src/fpu/host_trig.cpp; the accurate family over the float
// library (port/fpu/mathf.h) is src/maths/mathf.cpp.
#pragma once
#include "port/fpu/f32.h"

// Pi in its two roundings; each user says which one its code was written against.
constexpr f32 kMathfPi = F32(0x40490FDA);         // 3.1415925, one unit below the nearest float to pi
constexpr f32 kMathfPiNearest = F32(0x40490FDB);  // 3.1415927, the nearest float to pi
constexpr f32 kMathfHalfPi = F32(0x3FC90FDA);
constexpr f32 kMathfTwoPi = F32(0x40C90FDA);
constexpr f32 kMathfNegTwoPi = F32(0xC0C90FDA);
constexpr f32 kMathfNegPi = F32(0xC0490FDA);

// The fast sine's odd polynomial: C0 (ninth power) .. C3 (cubic). Filled by the start-up data;
// all zero until then, so the fast sine gives the wrapped angle itself.
extern f32 gMathfSinCoef[4];

// The angle brought into (-half, half] by adding or subtracting 2 * half.
f32 Mathf_WrapAngle(f32 angle, f32 half);
f32 Mathf_Sin(f32 angle);
f32 Mathf_Cos(f32 angle);
// out[0] = sine, out[1] = cosine, in that order.
void Mathf_SinCos(f32 *out, f32 angle);
f32 Mathf_Tan(f32 angle);
f32 Mathf_Asin(f32 x);
f32 Mathf_Acos(f32 x);
f32 Mathf_Atan(f32 x);
f32 Mathf_SinFast(f32 angle);
f32 Mathf_CosFast(f32 angle);
// Root of the magnitude, truncated; 0 for zeros and denormals.
f32 Mathf_Sqrt(f32 x);
