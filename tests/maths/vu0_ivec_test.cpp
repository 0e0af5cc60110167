// Integer vectors: wrapping arithmetic, division and clamp rules, conversions and GS range tests.
#include <climits>

#include "vu0/ivec.h"
#include "vu0_test_util.h"

using Vu0IVecTest = Vu0Test;

namespace {
// Vectors are compared as text, so a failure prints all four lanes at once. The text takes 37
// characters and a terminator, well inside the buffer.
std::string Hex(const IVec4 &v) {
    char s[64];
    snprintf(s, sizeof s, "(%08X %08X %08X %08X)", (u32)v.x, (u32)v.y, (u32)v.z, (u32)v.w);
    return s;
}
// Variadic because the lane values arrive separated by commas, which the preprocessor would
// otherwise take as separate macro arguments.
#define EXPECT_IVEC(actual, ...) EXPECT_EQ(Hex(actual), Hex(IVec4{__VA_ARGS__}))
}  // namespace

struct GsRangeCase {
    // x and y are fixed-point with four fraction bits, so 16 is one pixel.
    IVec4 p;
    int inside;
};
class Vu0GsRangeTest : public ::testing::TestWithParam<GsRangeCase> {};

TEST_P(Vu0GsRangeTest, OpenSquareAndPositiveW) {
    // This suite does not use the Vu0Test fixture, so it prepares the unit itself. The reset has
    // to come first, as it zeroes the register file and would wipe any register set before it.
    Vu0_ResetState();
    Vu0_Init();
    const GsRangeCase c = GetParam();
    EXPECT_EQ(IVec4_InGsRange(&c.p), c.inside) << Hex(c.p);
}

// Both bounds are exclusive: 65535 is 4095.9375 and passes, while 0 and 65536 (4096.0) fail. w
// must be at least 1.
INSTANTIATE_TEST_SUITE_P(Table, Vu0GsRangeTest,
                         ::testing::Values(GsRangeCase{{16, 16, 0, 1}, 1},         // 1 pixel, 1 pixel
                                           GsRangeCase{{0, 16, 0, 1}, 0},          // x on the edge
                                           GsRangeCase{{16, 0, 0, 1}, 0},          // y on the edge
                                           GsRangeCase{{65536, 16, 0, 1}, 0},      // x = 4096.0
                                           GsRangeCase{{16, 65536, 0, 1}, 0},      // y = 4096.0
                                           GsRangeCase{{65535, 65535, 0, 1}, 1},   // 4095.9375
                                           GsRangeCase{{16, 16, 0, 0}, 0},         // w = 0
                                           GsRangeCase{{16, 16, 0, -3}, 0},        // w < 0
                                           GsRangeCase{{-16, 16, 0, 1}, 0},        // x < 0
                                           GsRangeCase{{16, 16, -5, 1}, 1},        // z is never tested
                                           GsRangeCase{{1, 1, INT_MIN, INT_MAX}, 1}));

TEST_F(Vu0IVecTest, RangeTestsCollectEveryVertex) {
    IVec4 in = {160, 160, 0, 1}, out = {0, 160, 0, 1};
    EXPECT_EQ(IVec4_InGsRange3(&in, &in, &in), 1);
    // The outside vertex appears in second, fourth and first place, so a test that kept only the
    // last vertex's outcome would fail.
    EXPECT_EQ(IVec4_InGsRange3(&in, &out, &in), 0);
    EXPECT_EQ(IVec4_InGsRange4(&in, &in, &in, &in), 1);
    EXPECT_EQ(IVec4_InGsRange4(&in, &in, &in, &out), 0);  // only the fourth is outside
    EXPECT_EQ(IVec4_InGsRange4(&out, &in, &in, &in), 0);
}

TEST_F(Vu0IVecTest, RangeTestLeavesItsRegisters) {
    IVec4 a = {16, 32, 7, 1}, b = {48, 64, 8, 2}, c = {80, 96, 9, 3}, d = {112, 128, 10, 4};
    gRefVu0.gpr[0] = Q(1, 2, 3, 4);
    // x and y are converted with a division by 16 and z and w without one, so a becomes (1, 2, 7,
    // 1) and d (7, 8, 10, 4). The bound 0x45800000 is 4096.0; it fills only the low half of gpr0,
    // so the 3 and 4 planted there travel on into vf5.
    EXPECT_EQ(IVec4_InGsRange4(&a, &b, &c, &d), 1);
    EXPECT_EQ(Hex(gRefVu0.vf[4]), Hex(Q(0, 0, 0, 0)));
    EXPECT_EQ(Hex(gRefVu0.vf[5]), Hex(Q(0x45800000, 0x45800000, 3, 4)));  // z, w from gpr0
    EXPECT_EQ(Hex(gRefVu0.gpr[0]), Hex(Q(0x45800000, 0x45800000, 3, 4)));
    EXPECT_EQ(Hex(gRefVu0.vf[7]), Hex(Q(B(1), B(2), B(7), B(1))));
    EXPECT_EQ(Hex(gRefVu0.vf[10]), Hex(Q(B(7), B(8), B(10), B(4))));
    EXPECT_EQ(gRefVu0.status & 0xC3, 0u);
    // A failing vertex leaves the sticky flags raised.
    IVec4 edge = {0, 16, 0, 1};
    // x = 0 lies exactly on the edge and yields a zero, which is recorded in the sticky Z flag.
    IVec4_InGsRange(&edge);
    EXPECT_NE(gRefVu0.status & kVu0StatusZSticky, 0u);
}

TEST_F(Vu0IVecTest, ConversionsThroughTheUnit) {
    IVec4 v = {16, -8, 1, 0};
    Vec4 out;
    IVec4_ToFloat4(&out, &v);
    EXPECT_VEC_BITS(out, V4b(kOneBits, B(-0.5f), B(0.0625f), 0));
    IVec4_ToFloat(&out, &v);
    EXPECT_VEC_BITS(out, V4(16, -8, 1, 0));
    // 16777217 is 2^24 + 1 and needs 25 bits, one more than a float holds. It is cut to 2^24
    // before the division by 4096 gives 4096.0.
    IVec4 w = {4096, -2048, 16777217, 0};
    IVec4_ToFloat12(&out, &w);
    EXPECT_VEC_BITS(out, V4b(kOneBits, B(-0.5f), 0x45800000, 0));  // 16777217 truncates to 2^24
    EXPECT_EQ(Hex(gRefVu0.vf[4]), Hex(Q(4096, (u32)-2048, 16777217, 0)));
}

TEST_F(Vu0IVecTest, ArithmeticWrapsAndVec3FormsKeepW) {
    IVec4 a = {INT_MAX, INT_MIN, 0x10000, 5}, b = {1, -1, 0x10000, 7};
    IVec4 out = {9, 9, 9, 9};
    IVec4_Add(&out, &a, &b);
    EXPECT_IVEC(out, INT_MIN, INT_MAX, 0x20000, 12);
    IVec4_Sub(&out, &a, &b);
    // INT_MIN - (-1) is INT_MIN + 1 and does not wrap. The wrapping cases are the two additions
    // above and INT_MIN * -1 below, which stays INT_MIN.
    EXPECT_IVEC(out, INT_MAX - 1, INT_MIN + 1, 0, -2);
    IVec4_Mul(&out, &a, &b);
    EXPECT_IVEC(out, INT_MAX, INT_MIN, 0, 35);  // 0x10000 squared keeps its low 32 bits
    IVec4_Scale(&out, &b, 3);
    EXPECT_IVEC(out, 3, -3, 0x30000, 21);
    // 99 is a marker: each three-lane call that follows must leave it in place, whatever it does
    // to x, y and z.
    out.w = 99;
    IVec3_Add(&out, &a, &b);
    EXPECT_EQ(out.w, 99);
    IVec3_Sub(&out, &a, &b);
    IVec3_Mul(&out, &a, &b);
    IVec3_Scale(&out, &a, 2);
    IVec3_Set(&out, 1, 2, 3);
    EXPECT_IVEC(out, 1, 2, 3, 99);
    IVec3_Copy(&out, &a);
    EXPECT_IVEC(out, INT_MAX, INT_MIN, 0x10000, 99);
}

TEST_F(Vu0IVecTest, DivisionTruncatesAndNeverTraps) {
    IVec4 a = {7, -7, INT_MIN, 0}, out;
    IVec4_Div(&out, &a, 2);
    EXPECT_IVEC(out, 3, -3, -(1 << 30), 0);
    // -INT_MIN does not fit in 32 bits. A plain C++ division would be undefined here and traps on
    // some processors, so the function must deliver INT_MIN by another route.
    IVec4_Div(&out, &a, -1);
    EXPECT_IVEC(out, -7, 7, INT_MIN, 0);
    out = {1, 2, 3, 4};
    IVec4_Div(&out, &a, 0);  // nothing written
    EXPECT_IVEC(out, 1, 2, 3, 4);
    // With a zero divisor, source and destination being the same object must also leave the values
    // as they were.
    IVec4_Div(&a, &a, 0);
    EXPECT_IVEC(a, 7, -7, INT_MIN, 0);
    IVec3_Div(&out, &a, -2);
    EXPECT_IVEC(out, -3, 3, 1 << 30, 4);
    IVec3_Div(&out, &a, 0);
    EXPECT_IVEC(out, -3, 3, 1 << 30, 4);
}

TEST_F(Vu0IVecTest, ClampWithCrossedBounds) {
    IVec4 v = {3, 7, 20, -100}, out;
    IVec4_Clamp(&out, &v, 0, 10);
    EXPECT_IVEC(out, 3, 7, 10, 0);
    // The low bound is tested first and its result is not tested again: 3 becomes 10 and stays 10.
    // Taking the maximum and then the minimum would give 5.
    IVec4_Clamp(&out, &v, 10, 5);  // lo above hi: 3 gives 10, 7 and 20 give 5
    EXPECT_IVEC(out, 10, 5, 5, 10);
    // w comes from v, not from the old `out`, whose w was 10.
    IVec3_Clamp(&out, &v, 0, 5);
    EXPECT_IVEC(out, 3, 5, 5, -100);  // w copied unclamped
}

TEST_F(Vu0IVecTest, SetsCopiesAndSwapGoThroughTheGprs) {
    IVec4 a, b;
    IVec4_SetZeroW1(&a);
    EXPECT_IVEC(a, 0, 0, 0, 1);
    IVec4_SetZero(&a);
    EXPECT_IVEC(a, 0, 0, 0, 0);
    IVec4_Set(&a, 1, 2, 3, 4);
    IVec4_Set(&b, 5, 6, 7, 8);
    // The old a passes through gpr0 and the old b through gpr1, and both stay there afterwards;
    // the copy further down uses gpr0 alone.
    IVec4_Swap(&a, &b);
    EXPECT_IVEC(a, 5, 6, 7, 8);
    EXPECT_IVEC(b, 1, 2, 3, 4);
    EXPECT_EQ(Hex(gRefVu0.gpr[0]), Hex(Q(1, 2, 3, 4)));
    EXPECT_EQ(Hex(gRefVu0.gpr[1]), Hex(Q(5, 6, 7, 8)));
    IVec4_Copy(&b, &a);
    EXPECT_IVEC(b, 5, 6, 7, 8);
    EXPECT_EQ(Hex(gRefVu0.gpr[0]), Hex(Q(5, 6, 7, 8)));
}
