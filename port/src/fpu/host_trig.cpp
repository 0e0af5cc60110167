// The vector-unit trigonometry of game code: the angle wrap (with the host's exact remainder
// for large angles), the fast polynomial sine and the vector unit's square root. Everything is
// done on bit patterns through the vector-unit rule set, in the order the game does it.
#include "maths/mathf.h"

#include <algorithm>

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

namespace {
constexpr u32 kFracMask = 0x007FFFFF;

bool SameBinade(u32 x, u32 y) { return (x & ~kFracMask) == (y & ~kFracMask) && (x & kExpMask) != 0; }

// The console's loop `while (holds(a)) a = a +/- range`, step for step. While the angle keeps its
// sign and exponent every step moves it by the same number of units in the last place, so once two
// steps in a row agree and the loop cannot stop inside the binade, the steps down to the binade's
// floor are taken at once: an angle near 65536 is ten thousand vector-unit adds a call otherwise,
// which hostile effect data turned into seconds a frame.
template <bool kAdd, class Holds>
u32 StepWhile(u32 a, u32 range, Holds holds) {
    u32 prev = 0;
    bool havePrev = false;
    for (int n = 0; n < kWrapMaxSteps && holds(a); n++) {
        u32 next = kAdd ? RefVu0_AddBits(a, range) : RefVu0_SubBits(a, range);
        // Differs from the console: each loop stops when a step no longer moves the angle or after
        // kWrapMaxSteps steps (a degenerate half-range), where the console would spin for ever.
        if (next == a) break;
        const u32 lo = a & ~kFracMask, hi = lo | kFracMask;
        if (havePrev && SameBinade(prev, a) && SameBinade(a, next) && prev - a == a - next && a > next &&
            holds(lo) && holds(hi)) {
            const u32 unit = a - next;  // units in the last place a step, the same down to the floor
            const u32 more = std::min<u32>((next & kFracMask) / unit, static_cast<u32>(kWrapMaxSteps - 1 - n));
            next -= more * unit;
            n += static_cast<int>(more);
        }
        prev = a;
        havePrev = true;
        a = next;
    }
    return a;
}
}  // namespace

f32 Mathf_WrapAngle(f32 angle, f32 half) {
    const u32 range = RefVu0_AddBits(half.bits, half.bits);
    // Differs from the console: an exponent-255 angle from data is read as MAX before the host
    // remainder (which would give a NaN), so the loops below end.
    u32 a = ReadSaturated(angle.bits);
    if ((a & kMagMask) > kWrapReduceAbove) a = Port_fmodf(F32(a), F32(range)).bits;
    a = StepWhile<true>(a, range, [range](u32 x) { return RefVu0_LtBits(x, range) != 0; });
    a = StepWhile<false>(a, range, [half](u32 x) { return RefVu0_LtBits(half.bits, x) != 0; });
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
