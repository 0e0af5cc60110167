// Integer and console-float helpers of the fighter and action code. The comparisons fix the
// tie-breaks the actions were tuned with, so each follows its own order exactly.
#include "battle/fighter/btl_util.h"

#include "maths/mathf.h"
#include "port/fpu/mathf.h"

namespace {
// Supplies the angle, stepping, clamping and rounding helpers; BtlStat_GetMod, for one, limits its
// sum with BtlUtil_Clamp. Angles are in radians, and this full turn is the amount
// BtlUtil_WrapAngle shifts by.
constexpr f32 kTwoPi = F32(0x40C90FDA);
}  // namespace

f32 BtlUtil_WrapAngle(f32 a) {
    // Only one turn is added or removed, so the input must lie within a turn of the range: 4.0
    // becomes about -2.28, but 12.0 would stay above pi.
    if (a < -kMathfPi) a = a + kTwoPi;
    if (a > kMathfPi) a = a - kTwoPi;
    return a;
}

void BtlUtil_WrapAngles(Vec4 *dst, const Vec4 *src) {
    dst->x = BtlUtil_WrapAngle(src->x);
    dst->y = BtlUtil_WrapAngle(src->y);
    dst->z = BtlUtil_WrapAngle(src->z);
    dst->w = src->w;
}

f32 BtlUtil_LengthXZ(const Vec4 *v) { return Port_sqrtf(v->x * v->x + v->z * v->z); }

f32 BtlUtil_ApproachF(f32 cur, f32 target, f32 step) {
    f32 s = step < kZero ? -step : step;
    if (cur + s < target) return cur + s;
    // Reached when a step up would meet or pass the target, or when cur is already above it. From
    // 5 towards 6 by 3, the larger of 2 and 6 lands exactly on 6.
    return BtlUtil_MaxF(cur - s, target);
}

int BtlUtil_Approach(int cur, int target, int step) {
    int s = step < 0 ? -step : step;
    if (cur + s < target) return cur + s;
    return BtlUtil_Max(cur - s, target);
}

f32 BtlUtil_ClampF(f32 v, f32 lo, f32 hi) {
    if (v < lo) v = lo;
    if (hi < v) v = hi;
    return v;
}

int BtlUtil_Clamp(int v, int lo, int hi) {
    if (v < lo) v = lo;
    if (hi < v) v = hi;
    return v;
}

f32 BtlUtil_MinF(f32 a, f32 b) { return b < a ? b : a; }
f32 BtlUtil_MaxF(f32 a, f32 b) { return a < b ? b : a; }
int BtlUtil_Min(int a, int b) { return b < a ? b : a; }
int BtlUtil_Max(int a, int b) { return a < b ? b : a; }

int BtlUtil_RoundUp(int n, int unit) {
    if (unit == 0) return n;  // no multiple to round to
    // For 13 and unit 5 the remainder is 3, giving 15.
    int r = n % unit;
    return r == 0 ? n : n + unit - r;
}

// Expects a wrapped angle. Sector 0 is centred on zero, 3 on the positive side, 2 on the negative,
// and 1 joins both ends around pi. A boundary belongs to the range above it, so exactly pi / 4
// gives 3.
int BtlUtil_AngleToSector(f32 a) {
    constexpr f32 kQuarterPi = F32(0x3F490FDA);       // pi / 4
    constexpr f32 kThreeQuarterPi = F32(0x4016CBE3);  // 3 pi / 4
    if (a < -kThreeQuarterPi) return 1;
    if (a < -kQuarterPi) return 2;
    if (a < kQuarterPi) return 0;
    if (a < kThreeQuarterPi) return 3;
    return 1;
}
