// Trigonometry: the angle wrap, the fast polynomial sine and the accurate family's argument
// handling. Expected bits come from an exact model of the vector-unit rules (toward zero).
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "maths/mathf.h"
#include "port/fpu/fpu.h"
#include "port/fpu/mathf.h"

namespace {
struct WrapCase {
    const char *name;
    u32 angle, expected;
};
void PrintTo(const WrapCase &c, std::ostream *os) { *os << c.name; }

class WrapAngleTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapAngleTest, WrapsIntoHalfRange) {
    const WrapCase &c = GetParam();
    EXPECT_EQ(Mathf_WrapAngle(F32(c.angle), kMathfPi).bits, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapAngleTest,
    ::testing::Values(
        WrapCase{"Zero", 0x00000000, 0x00000000},
        // 0.1 + 2pi' - 2pi' with truncation loses low bits.
        WrapCase{"PointOne", 0x3DCCCCCD, 0x3DCCCCC0},
        WrapCase{"MinusPointOne", 0xBDCCCCCD, 0xBDCCCD00},
        WrapCase{"Pi", 0x40490FDA, 0x40490FD8},
        WrapCase{"MinusPi", 0xC0490FDA, 0x40490FD8},
        WrapCase{"One", 0x3F800000, 0x3F800000},
        WrapCase{"MinusThree", 0xC0400000, 0xC0400000},
        WrapCase{"Four", 0x40800000, 0xC0121FB4},
        WrapCase{"Seven", 0x40E00000, 0x3F378130},
        // At 65536 the loops do the work (about 10,430 steps), no host remainder.
        WrapCase{"Exactly65536", 0x47800000, 0xBFDA6A88},
        WrapCase{"MinusExactly65536", 0xC7800000, 0x3FDA6A88},
        // Above 65536 the host's exact remainder comes first.
        WrapCase{"HundredThousand", 0x47C35000, 0x404714C4},
        WrapCase{"Max", 0x7F7FFFFF, 0x3FEF9DD8},
        WrapCase{"MinusMax", 0xFF7FFFFF, 0xBFEF9DD8},
        // Exponent 255 from data reads as MAX (it used to spin for ever).
        WrapCase{"Infinity", 0x7F800000, 0x3FEF9DD8},
        WrapCase{"MinusInfinity", 0xFF800000, 0xBFEF9DD8},
        WrapCase{"NaN", 0x7FC00000, 0x3FEF9DD8},
        WrapCase{"MinusNaN", 0xFFFFFFFF, 0xBFEF9DD8}),
    [](const ::testing::TestParamInfo<WrapCase> &i) { return std::string(i.param.name); });

TEST(WrapAngle, DegenerateHalfRangesEnd) {
    // Zero, negative, denormal and saturated half-ranges cannot bring an angle into range; the
    // wrap must still return, with a finite pattern.
    const u32 halves[] = {0x00000000, 0x80000000, 0x00000001, 0xC0490FDA, 0x7F800000, 0x33D6BF95};
    const u32 angles[] = {0x3F800000, 0xC0400000, 0x47000000, 0xC7000000, 0x7F7FFFFF, 0xFF800000};
    for (u32 h : halves)
        for (u32 a : angles) {
            u32 r = Mathf_WrapAngle(F32(a), F32(h)).bits;
            EXPECT_NE(r & 0x7F800000u, 0x7F800000u) << std::hex << a << " half " << h;
        }
}

// The console's wrap, one vector-unit step at a time, as the fast wrap must reproduce it.
u32 WrapStepByStep(u32 angle, u32 half) {
    const u32 range = RefVu0_AddBits(half, half);
    u32 a = angle;
    if ((a & 0x7FFFFFFFu) > 0x47800000u) a = Port_fmodf(F32(a), F32(range)).bits;
    for (int n = 0; n < (1 << 17) && RefVu0_LtBits(a, range); n++) {
        const u32 next = RefVu0_AddBits(a, range);
        if (next == a) break;
        a = next;
    }
    for (int n = 0; n < (1 << 17) && RefVu0_LtBits(half, a); n++) {
        const u32 next = RefVu0_SubBits(a, range);
        if (next == a) break;
        a = next;
    }
    return a;
}

TEST(WrapAngle, MatchesTheStepByStepLoopForEveryMagnitude) {
    // Random patterns up to 65536 and each binade's edges, both signs, against the plain loop;
    // a small half-range reaches the step limit, which both must stop at alike.
    struct Half {
        u32 bits;
        int samples;
    };
    const Half halves[] = {{kMathfPi.bits, 6000}, {kMathfPiNearest.bits, 2000}, {0x42C80000u, 2000},
                           {0x3E800000u, 40}, {0x3A83126Fu, 8}};
    u32 seed = 12345;
    for (const Half &h : halves) {
        std::vector<u32> angles;
        for (u32 e = 0x3F800000u; e <= 0x47800000u; e += 0x00800000u)
            for (u32 a : {e, e + 1, e - 1, e | 0x007FFFFFu, e | 0x00400000u}) angles.push_back(a);
        for (int i = 0; i < h.samples; i++) {
            seed = seed * 1103515245u + 12345u;
            angles.push_back(seed % 0x47800001u);
        }
        for (u32 a : angles)
            for (u32 sign : {0u, 0x80000000u}) {
                const u32 x = a | sign;
                ASSERT_EQ(Mathf_WrapAngle(F32(x), F32(h.bits)).bits, WrapStepByStep(x, h.bits))
                    << std::hex << "angle " << x << " half " << h.bits;
            }
    }
}

class FastSineTest : public ::testing::Test {
protected:
    void SetUp() override { memcpy(saved, gMathfSinCoef, sizeof saved); }
    void TearDown() override { memcpy(gMathfSinCoef, saved, sizeof saved); }
    void UseTaylor() {
        gMathfSinCoef[0] = F32(0x3638EF1D);  //  1/9!
        gMathfSinCoef[1] = F32(0xB9500D01);  // -1/7!
        gMathfSinCoef[2] = F32(0x3C088889);  //  1/5!
        gMathfSinCoef[3] = F32(0xBE2AAAAB);  // -1/3!
    }
    f32 saved[4];
};

TEST_F(FastSineTest, WithoutCoefficientsGivesTheWrappedAngle) {
    for (f32 &c : gMathfSinCoef) c = F32(0);
    for (u32 a : {0x3F000000u, 0x40800000u, 0xC0800000u, 0x47C35000u})
        EXPECT_EQ(Mathf_SinFast(F32(a)).bits, Mathf_WrapAngle(F32(a), kMathfPi).bits) << std::hex << a;
}

TEST_F(FastSineTest, PolynomialTermsInOrder) {
    UseTaylor();
    struct Case {
        u32 angle, sine, cosine;
    };
    const Case cases[] = {
        {0x3F000000, 0x3EF57742, 0x3F60AE0E},  // 0.5
        {0x40000000, 0x3F68CAFC, 0xBED5C86A},  // 2.0
        {0xBF800000, 0xBF576AA4, 0x3F0A513B},  // -1.0
        {0x40800000, 0xBF41CBC8, 0xBF275530},  // 4.0, wrapped first
        {0x3DCCCCCD, 0x3DCC7568, 0x3F7EB90D},  // 0.1: the small terms fall below the kept bits
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Mathf_SinFast(F32(c.angle)).bits, c.sine) << std::hex << c.angle;
        EXPECT_EQ(Mathf_CosFast(F32(c.angle)).bits, c.cosine) << std::hex << c.angle;
    }
}

TEST(Sqrt, RootOfTheMagnitudeTruncated) {
    const u32 cases[][2] = {
        {0xC0800000, 0x40000000},  // -4 -> 2
        {0x40800000, 0x40000000},
        {0x40000000, 0x3FB504F3},
        {0x00000000, 0x00000000},
        {0x00000001, 0x00000000},  // denormal
        {0x80000000, 0x00000000},
    };
    for (const auto &c : cases) EXPECT_EQ(Mathf_Sqrt(F32(c[0])).bits, c[1]) << std::hex << c[0];
}
}  // namespace

// The accurate family: what reaches the float library.
namespace {
u32 Lib(f32 (*fn)(f32), u32 x) { return fn(F32(x)).bits; }

TEST(AccurateTrig, ArgumentsReachingTheLibrary) {
    // Sine and cosine go through the wrap: 0.1 reaches the library as 0x3DCCCCC0.
    EXPECT_EQ(Mathf_Sin(F32(0x3DCCCCCD)).bits, Lib(Port_sinf, 0x3DCCCCC0));
    EXPECT_EQ(Mathf_Sin(F32(0x40800000)).bits, Lib(Port_sinf, 0xC0121FB4));
    EXPECT_EQ(Mathf_Cos(F32(0x00000000)).bits, Lib(Port_sinf, Mathf_WrapAngle(kMathfHalfPi, kMathfPi).bits));
    f32 sc[2];
    Mathf_SinCos(sc, F32(0x3F000000));
    EXPECT_EQ(sc[0].bits, Mathf_Sin(F32(0x3F000000)).bits);
    EXPECT_EQ(sc[1].bits, Mathf_Cos(F32(0x3F000000)).bits);

    // Tangent: its own loops with the FPU add of -2pi'.
    EXPECT_EQ(Mathf_Tan(F32(0x40800000)).bits, Lib(Port_tanf, __addsf3(0x40800000, 0xC0C90FDA)));
    EXPECT_EQ(Mathf_Tan(kMathfNegPi).bits, Lib(Port_tanf, 0xC0490FDA));
    EXPECT_EQ(Mathf_Tan(F32(0x3F800000)).bits, Lib(Port_tanf, 0x3F800000));

    // Arcsine and arccosine clamp to [-1, 1].
    EXPECT_EQ(Mathf_Asin(F32(0x3FC00000)).bits, Lib(Port_asinf, 0x3F800000));  // 1.5
    EXPECT_EQ(Mathf_Acos(F32(0xC0000000)).bits, Lib(Port_acosf, 0xBF800000));  // -2.0
    EXPECT_EQ(Mathf_Asin(F32(0x3F000000)).bits, Lib(Port_asinf, 0x3F000000));
    EXPECT_EQ(Mathf_Acos(F32(0x7F800000)).bits, Lib(Port_acosf, 0x3F800000));
    EXPECT_EQ(Mathf_Atan(F32(0x40000000)).bits, Lib(Port_atanf, 0x40000000));
}

TEST(AccurateTrig, TangentLoopsEndOnValuesTheStepCannotMove) {
    // 2pi' is cut to nothing next to these, so the loops used to spin for ever; exponent 255
    // reads as MAX.
    const u32 cases[][2] = {
        {0x7F800000, 0x7F7FFFFF},
        {0xFF800000, 0xFF7FFFFF},
        {0x7F7FFFFF, 0x7F7FFFFF},
        {0xFF7FFFFF, 0xFF7FFFFF},
        {0x501502F9, 0x501502F9},  // 1e10
    };
    for (const auto &c : cases) EXPECT_EQ(Mathf_Tan(F32(c[0])).bits, Lib(Port_tanf, c[1])) << std::hex << c[0];
}
}  // namespace
