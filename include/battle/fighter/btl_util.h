// Small integer and console-float helpers the fighter and action code share.
#pragma once
#include "port/fpu/f32.h"
#include "vu0/types.h"

f32 BtlUtil_WrapAngle(f32 a);
void BtlUtil_WrapAngles(Vec4 *dst, const Vec4 *src);
f32 BtlUtil_LengthXZ(const Vec4 *v);
f32 BtlUtil_ApproachF(f32 cur, f32 target, f32 step);
int BtlUtil_Approach(int cur, int target, int step);
f32 BtlUtil_ClampF(f32 v, f32 lo, f32 hi);
int BtlUtil_Clamp(int v, int lo, int hi);
f32 BtlUtil_MinF(f32 a, f32 b);
f32 BtlUtil_MaxF(f32 a, f32 b);
int BtlUtil_Min(int a, int b);
int BtlUtil_Max(int a, int b);
// n rounded up to a multiple of unit (the remainder keeps n's sign, so -7 by 5 gives 0).
int BtlUtil_RoundUp(int n, int unit);
// Quarter of the circle: 0 ahead, 3 right, 1 behind, 2 left.
int BtlUtil_AngleToSector(f32 a);
