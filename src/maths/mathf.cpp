// The accurate trigonometry of game code: argument wrap or clamp, then the float library
// compiled with the console rules.
#include "maths/mathf.h"

#include "port/fpu/mathf.h"

namespace {
f32 ClampUnit(f32 x) {
    // Both tests first, as the game does them.
    bool below = __ltsf2(x.bits, kMinusOne.bits) < 0;
    bool above = __gtsf2(x.bits, kOne.bits) > 0;
    return below ? kMinusOne : above ? kOne : x;
}
}  // namespace

f32 Mathf_Sin(f32 angle) { return Port_sinf(Mathf_WrapAngle(angle, kMathfPi)); }

f32 Mathf_Cos(f32 angle) {
    return Port_sinf(Mathf_WrapAngle(angle + kMathfHalfPi, kMathfPi));
}

void Mathf_SinCos(f32 *out, f32 angle) {
    out[0] = Mathf_Sin(angle);
    out[1] = Mathf_Cos(angle);
}

f32 Mathf_Tan(f32 angle) {
    // Differs from the console: a step that no longer moves the angle (|angle| too large for
    // 2 pi to register, or a saturated value) ends the loop instead of spinning for ever.
    while (angle < kMathfNegPi) {
        f32 next = angle + kMathfTwoPi;
        if (next.bits == angle.bits) break;
        angle = next;
    }
    while (angle > kMathfPi) {
        f32 next = angle + kMathfNegTwoPi;  // an add of the negated constant, not a subtract
        if (next.bits == angle.bits) break;
        angle = next;
    }
    return Port_tanf(angle);
}

f32 Mathf_Asin(f32 x) { return Port_asinf(ClampUnit(x)); }
f32 Mathf_Acos(f32 x) { return Port_acosf(ClampUnit(x)); }
f32 Mathf_Atan(f32 x) { return Port_atanf(x); }
