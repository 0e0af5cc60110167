// Integer vectors of the vector unit 0 library: fixed-point screen coordinates and colours.
// Arithmetic is plain 32-bit integer arithmetic that wraps; the conversions and the GS range
// tests run on the unit's registers (vf4, vf5, vf7..vf10, status, gpr0) and leave them changed.
// IVec3 forms touch x, y, z only and leave out.w as it was unless stated.
#pragma once
#include "vu0/types.h"

void IVec4_SetZeroW1(IVec4 *v);  // (0, 0, 0, 1)
void IVec4_SetZero(IVec4 *v);
void IVec4_Set(IVec4 *v, s32 x, s32 y, s32 z, s32 w);
void IVec3_Set(IVec4 *v, s32 x, s32 y, s32 z);
void IVec4_Add(IVec4 *out, const IVec4 *a, const IVec4 *b);
void IVec3_Add(IVec4 *out, const IVec4 *a, const IVec4 *b);
void IVec4_Sub(IVec4 *out, const IVec4 *a, const IVec4 *b);
void IVec3_Sub(IVec4 *out, const IVec4 *a, const IVec4 *b);
void IVec4_Mul(IVec4 *out, const IVec4 *a, const IVec4 *b);  // low 32 bits
void IVec3_Mul(IVec4 *out, const IVec4 *a, const IVec4 *b);
void IVec4_Scale(IVec4 *out, const IVec4 *a, s32 s);
void IVec3_Scale(IVec4 *out, const IVec4 *a, s32 s);
// Truncating division; s = 0 writes nothing; INT_MIN / -1 gives INT_MIN (no trap).
void IVec4_Div(IVec4 *out, const IVec4 *a, s32 s);
void IVec3_Div(IVec4 *out, const IVec4 *a, s32 s);
// hi when above hi, else lo when below lo (so with lo > hi everything above hi gives hi, the
// rest lo). IVec3_Clamp copies in.w unclamped.
void IVec4_Clamp(IVec4 *out, const IVec4 *in, s32 lo, s32 hi);
void IVec3_Clamp(IVec4 *out, const IVec4 *in, s32 lo, s32 hi);
void IVec4_Copy(IVec4 *out, const IVec4 *in);  // through gpr0
void IVec3_Copy(IVec4 *out, const IVec4 *in);
void IVec4_Swap(IVec4 *a, IVec4 *b);           // through gpr0 and gpr1
void IVec_Stub();

// Integers with 12, 4 or 0 fraction bits to floats (through vf4 -> vf5), truncating above 2^24.
void IVec4_ToFloat12(Vec4 *out, const IVec4 *in);
void IVec4_ToFloat4(Vec4 *out, const IVec4 *in);
void IVec4_ToFloat(Vec4 *out, const IVec4 *in);

// 1 when every vertex has x/16 and y/16 strictly between 0 and 4096 and w > 0 (z untested).
int IVec4_InGsRange(const IVec4 *p);
int IVec4_InGsRange3(const IVec4 *a, const IVec4 *b, const IVec4 *c);
int IVec4_InGsRange4(const IVec4 *a, const IVec4 *b, const IVec4 *c, const IVec4 *d);
