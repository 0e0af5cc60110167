// The vector-unit trigonometry of game code: the angle wrap (with the host's exact remainder
// for large angles), the fast polynomial sine and the vector unit's square root. Everything is
// done on bit patterns through the vector-unit rule set, in the order the game does it.
#include "maths/mathf.h"

#include "port/fpu/mathf.h"

namespace {
constexpr u32 kSignMask = 0x80000000;
constexpr u32 kMagMask = 0x7FFFFFFF;
constexpr u32 kExpMask = 0x7F800000;
constexpr u32 kMaxMag = 0x7F7FFFFF;
constexpr u32 kWrapReduceAbove = 0x47800000;  // 65536.0
// Enough for any angle up to 65536 with a half-range of 0.25 or more.
constexpr int kWrapMaxSteps = 1 << 17;

// Exponent 255 reads as the largest finite magnitude, as every vector-unit operation reads it.
u32 ReadSaturated(u32 x) {
    return (x & kExpMask) == kExpMask ? (x & kSignMask) | kMaxMag : x;
}
}  // namespace

f32 gMathfSinCoef[4];

f32 Mathf_WrapAngle(f32 angle, f32 half) {
    const u32 range = RefVu0_AddBits(half.bits, half.bits);
    // Differs from the console: an exponent-255 angle from data is read as MAX before the host
    // remainder (which would give a NaN), so the loops below end.
    u32 a = ReadSaturated(angle.bits);
    if ((a & kMagMask) > kWrapReduceAbove) a = Port_fmodf(F32(a), F32(range)).bits;
    // Differs from the console: each loop stops when a step no longer moves the angle or after
    // kWrapMaxSteps steps (a degenerate half-range), where the console would spin for ever.
    for (int n = 0; n < kWrapMaxSteps && RefVu0_LtBits(a, range); n++) {
        u32 next = RefVu0_AddBits(a, range);
        if (next == a) break;
        a = next;
    }
    for (int n = 0; n < kWrapMaxSteps && RefVu0_LtBits(half.bits, a); n++) {
        u32 next = RefVu0_SubBits(a, range);
        if (next == a) break;
        a = next;
    }
    return F32(a);
}

f32 Mathf_SinFast(f32 angle) {
    const vf32 a = vf32(Mathf_WrapAngle(angle, kMathfPi));
    const vf32 x2 = a * a;
    const vf32 t3 = vf32(gMathfSinCoef[3]) * a * x2;
    const vf32 t2 = vf32(gMathfSinCoef[2]) * a * x2 * x2;
    const vf32 t1 = vf32(gMathfSinCoef[1]) * a * x2 * x2 * x2;
    const vf32 t0 = vf32(gMathfSinCoef[0]) * a * x2 * x2 * x2 * x2;
    return f32(a + t3 + t2 + t1 + t0);
}

f32 Mathf_CosFast(f32 angle) { return Mathf_SinFast(F32(__addsf3(angle.bits, kMathfHalfPi.bits))); }

f32 Mathf_Sqrt(f32 x) { return Vu_Sqrt(x); }
