// The float library: newlib's routines run on the console float operations (their arithmetic
// is counted there, and the console rules show in their results), and the host shims.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "port/fpu/fpu.h"
#include "port/fpu/mathf.h"

namespace {

std::string Hex(u32 x) {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%08X", x);
    return buf;
}
float Host(f32 x) { return std::bit_cast<float>(x.bits); }
f32 FromHost(float x) { return F32(std::bit_cast<u32>(x)); }

bool DefaultSwitches() {
    for (int s = 0; s < 4; s++)
        if (Fpu_SwitchOn((FpuSwitch)s)) return false;
    return true;
}

class CallCount {
public:
    CallCount() {
        Fpu_ResetCounts();
        Fpu_SetCounting(1);
    }
    ~CallCount() { Fpu_SetCounting(0); }
    u64 operator[](FpuOpKind k) const { return Fpu_CallCount(k); }
    u64 Total() const {
        u64 t = 0;
        for (int k = 0; k < kFpuOpKinds; k++) t += Fpu_CallCount((FpuOpKind)k);
        return t;
    }
};

TEST(MathfCalls, SqrtRoundingStepGoesThroughTheConsoleOperations) {
    CallCount n;
    EXPECT_EQ(Port_sqrtf(F32(0x40000000)).bits, 0x3FB504F3u);
    // The integer digit loop, then one subtract, one add and two compares decide the rounding.
    EXPECT_EQ(n[kFpuOpSub], 1u);
    EXPECT_EQ(n[kFpuOpAdd], 1u);
    EXPECT_EQ(n[kFpuOpCompare], 2u);
    EXPECT_EQ(n[kFpuOpMul] + n[kFpuOpDiv], 0u);
}

TEST(MathfCalls, EveryFunctionsArithmeticIsCounted) {
    struct Case {
        const char *name;
        f32 (*fn)(f32);
        u32 arg;
        unsigned minCalls;  // float operations this argument's path performs at least
    };
    auto atan2Of = [](f32 y) { return Port_atan2f(y, F32(0x40000000)); };
    auto powOf = [](f32 x) { return Port_powf(x, F32(0x40200000)); };
    const Case kCases[] = {
        {"sinf", Port_sinf, 0x3F800000, 10},  {"cosf", Port_cosf, 0x3F800000, 10},
        {"tanf", Port_tanf, 0x3F800000, 20},  {"atanf", Port_atanf, 0x3F000000, 15},
        {"sinf, reduced", Port_sinf, 0x42C80000, 20},  // 100: argument reduction first
        {"sinf, large", Port_sinf, 0x4B000000, 40},    // 2^23: the big reduction kernel
        {"acosf", Port_acosf, 0x3F000000, 15}, {"asinf", Port_asinf, 0x3F000000, 15},
        {"atan2f", +atan2Of, 0x3F800000, 15},  {"powf", +powOf, 0x40400000, 40},
        {"floorf", Port_floorf, 0x3FC00000, 1},
    };
    for (const Case &c : kCases) {
        CallCount n;
        f32 r = c.fn(F32(c.arg));
        EXPECT_GE(n.Total(), c.minCalls) << c.name << " gave " << Hex(r.bits);
    }
    // Bit operations only: no float arithmetic at all.
    CallCount n;
    Port_fabsf(F32(0xBF800000));
    Port_copysignf(F32(0x3F800000), F32(0x80000000));
    EXPECT_EQ(n.Total(), 0u);
}

// Where the host would produce an infinity or a NaN, newlib's own arithmetic under the console
// rules saturates instead.
TEST(Mathf, ConsoleRulesShowInSpecialResults) {
    struct Case {
        const char *what;
        f32 got;
        u32 want;
    };
    const Case kCases[] = {
        {"sqrt(-1) = (x-x)/(x-x) = 0/0", Port_sqrtf(F32(0xBF800000)), 0x7F7FFFFF},
        {"sqrt(inf) = x*x+x", Port_sqrtf(F32(0x7F800000)), 0x7F7FFFFF},
        {"sqrt(-0)", Port_sqrtf(F32(0x80000000)), 0x80000000},
        {"sqrt(4)", Port_sqrtf(F32(0x40800000)), 0x40000000},
        {"acos(2) = (x-x)/(x-x)", Port_acosf(F32(0x40000000)), 0x7F7FFFFF},
        {"asin(2)", Port_asinf(F32(0x40000000)), 0x7F7FFFFF},
        {"pow(0, -1) = 1/0", Port_powf(F32(0), F32(0xBF800000)), 0x7F7FFFFF},
        {"pow(x, 0)", Port_powf(F32(0x42C80000), F32(0)), 0x3F800000},
        {"pow(x, 2) = x*x", Port_powf(F32(0x40400000), F32(0x40000000)), 0x41100000},
        {"floor(-1.5)", Port_floorf(F32(0xBFC00000)), 0xC0000000},
        {"floor(2^30)", Port_floorf(F32(0x4E800000)), 0x4E800000},
        {"fabs(-0)", Port_fabsf(F32(0x80000000)), 0},
        {"copysign(2, -1)", Port_copysignf(F32(0x40000000), F32(0xBF800000)), 0xC0000000},
        {"scalbn(1, 10)", Port_scalbnf(F32(0x3F800000), 10), 0x44800000},
        {"sin(0)", Port_sinf(F32(0)), 0},
        {"cos(0)", Port_cosf(F32(0)), 0x3F800000},
        {"atan2(0, -1)", Port_atan2f(F32(0), F32(0xBF800000)), 0x40490FDB},
    };
    for (const Case &c : kCases) EXPECT_EQ(Hex(c.got.bits), Hex(c.want)) << c.what;
}

// Console-rule results stay within a few units of the true values, and, with the default
// toward-zero rounding, differ from the host's correctly rounded library in places.
TEST(Mathf, CloseToTheHostLibraryButNotTheSame) {
    if (!DefaultSwitches()) GTEST_SKIP() << "a QOR_ float switch is set in this environment";
    struct Fn {
        const char *name;
        f32 (*ours)(f32);
        double (*ref)(double);
        float lo, hi;
        int maxUlps;
        int minDiffer = 100;  // results that differ from the host's
    };
    const Fn kFns[] = {
        {"sinf", Port_sinf, [](double x) { return std::sin(x); }, -100.0f, 100.0f, 4},
        {"cosf", Port_cosf, [](double x) { return std::cos(x); }, -100.0f, 100.0f, 4},
        {"tanf", Port_tanf, [](double x) { return std::tan(x); }, -1.5f, 1.5f, 3},
        {"atanf", Port_atanf, [](double x) { return std::atan(x); }, -50.0f, 50.0f, 2},
        {"acosf", Port_acosf, [](double x) { return std::acos(x); }, -1.0f, 1.0f, 2},
        {"asinf", Port_asinf, [](double x) { return std::asin(x); }, -1.0f, 1.0f, 2},
        // The digit-by-digit root decides its last bit with integers: the host's result exactly.
        {"sqrtf", Port_sqrtf, [](double x) { return std::sqrt(x); }, 0.0f, 1e6f, 0, 0},
        {"powf(x, 1.7)", [](f32 x) { return Port_powf(x, FromHost(1.7f)); }, [](double x) { return std::pow(x, (double)1.7f); },
         0.01f, 100.0f, 3},
    };
    std::mt19937 rng(5);
    for (const Fn &fn : kFns) {
        std::uniform_real_distribution<float> dist(fn.lo, fn.hi);
        int differ = 0, worst = 0;
        for (int i = 0; i < 20000; i++) {
            float x = dist(rng);
            float got = Host(fn.ours(FromHost(x)));
            float want = (float)fn.ref((double)x);
            if (std::fabs(want) < 1e-6f) continue;  // relative units mean little next to zero
            int ulps = std::abs((int)std::bit_cast<u32>(got) - (int)std::bit_cast<u32>(want));
            worst = std::max(worst, ulps);
            differ += ulps != 0;
        }
        EXPECT_LE(worst, fn.maxUlps) << fn.name;
        EXPECT_GE(differ, fn.minDiffer) << fn.name << ": expected the console's truncation to show";
    }
}

TEST(Mathf, HostShims) {
    EXPECT_EQ(Port_fmodf(FromHost(5.5f), FromHost(2.0f)).bits, std::bit_cast<u32>(1.5f));
    EXPECT_EQ(Port_fmodf(FromHost(-70000.25f), FromHost(65536.0f)).bits, std::bit_cast<u32>(-4464.25f));
    EXPECT_EQ(Port_ceilf(FromHost(1.25f)).bits, std::bit_cast<u32>(2.0f));
    EXPECT_EQ(Port_ceilf(FromHost(-1.25f)).bits, std::bit_cast<u32>(-1.0f));
    EXPECT_EQ(Port_expf(F32(0)).bits, 0x3F800000u);
    EXPECT_EQ(Port_logf(F32(0x3F800000)).bits, 0u);
    EXPECT_EQ(Port_logf(F32(0)).bits, 0xFF800000u);  // host semantics: -inf
    EXPECT_EQ(Port_pow(F64(std::bit_cast<u64>(2.0)), F64(std::bit_cast<u64>(10.0))).bits, std::bit_cast<u64>(1024.0));
}

}  // namespace
