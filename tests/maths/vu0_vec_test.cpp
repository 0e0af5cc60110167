// Small vector routines and the unit's random register.
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0_test_util.h"

using Vu0VecTest = Vu0Test;

namespace {
// These are the bit patterns of +0 and -0. They go through V4b because the two zeros compare equal
// as floats, while EXPECT_VEC_BITS has to tell them apart.
const u32 kZ = 0, kN = kNegZero;
// Small exact values, so the sums and products below have no rounding. The w lanes differ (4 and
// 32), which shows whose w a Vec3 form keeps.
const Vec4 kA = V4(1, 2, 3, 4), kB = V4(0.5f, -8, 16, 32);
}  // namespace

TEST_F(Vu0VecTest, ComponentArithmeticAndTheWOfVec3Forms) {
    Vec4 out;
    Vec4_Add(&out, &kA, &kB);
    EXPECT_VEC_BITS(out, V4(1.5f, -6, 19, 36));
    Vec3_Add(&out, &kA, &kB);
    EXPECT_VEC_BITS(out, V4(1.5f, -6, 19, 4));  // a.w even though b.w differs
    Vec4_Sub(&out, &kA, &kB);
    EXPECT_VEC_BITS(out, V4(0.5f, 10, -13, -28));
    Vec3_Sub(&out, &kA, &kB);
    EXPECT_EQ(out.w.bits, B(4));
    Vec4_Mul(&out, &kA, &kB);
    EXPECT_VEC_BITS(out, V4(0.5f, -16, 48, 128));
    Vec3_Mul(&out, &kA, &kB);
    EXPECT_EQ(out.w.bits, B(4));
    Vec4_Scale(&out, &kA, F(-2));
    EXPECT_VEC_BITS(out, V4(-2, -4, -6, -8));
    Vec3_Scale(&out, &kA, F(-2));
    EXPECT_VEC_BITS(out, V4(-2, -4, -6, 4));
    // The z lane shows the method: 3 times the truncated third 0x3EAAAAAA is 0x3F7FFFFF, one step
    // below 1, where dividing each lane would give exactly 1.
    Vec4_Div(&out, &kA, F(3));  // times 1/3 truncated, taken once
    EXPECT_VEC_BITS(out, V4b(0x3EAAAAAA, 0x3F2AAAAA, 0x3F7FFFFF, 0x3FAAAAAA));
    Vec3_Div(&out, &kB, F(0.5f));
    EXPECT_VEC_BITS(out, V4(1, -16, 32, 32));
    out = kA;
    Vec4_Add(&out, &out, &out);  // out may be an input
    EXPECT_VEC_BITS(out, V4(2, 4, 6, 8));
}

// The result is a*t + b*(1-t), so t = 1 would give a. With t = 0.25, x is 4*0.25 = 1 and z is
// 4*0.75 = 3. The Vec3 form copies a.w, here 1, instead of blending it to 4.
TEST_F(Vu0VecTest, LerpGivesTheWeightToTheFirstVector) {
    Vec4 a = V4(4, 8, 0, 1), b = V4(0, 0, 4, 5), out;
    Vec4_Lerp(&out, &a, &b, F(0.25f));
    EXPECT_VEC_BITS(out, V4(1, 2, 3, 4));
    Vec3_Lerp(&out, &a, &b, F(0.25f));
    EXPECT_VEC_BITS(out, V4(1, 2, 3, 1));
}

// Comparing by bit pattern matters for the zeros: -0 is below a lower bound of +0 and is replaced
// by it, where a float comparison would call the two equal.
TEST_F(Vu0VecTest, ClampsOrderByBitPattern) {
    Vec4 v = V4b(kN, B(-3), B(0.5f), B(7)), lo = V4(0, -2, 0, 0), hi = V4(1, 1, 1, 5), out;
    Vec4_Clamp(&out, &v, &lo, &hi);
    EXPECT_VEC_BITS(out, V4b(kZ, B(-2), B(0.5f), B(5)));  // -0 orders below +0
    Vec3_Clamp(&out, &v, &lo, &hi);
    EXPECT_EQ(out.w.bits, B(7));
    Vec4 lo1 = V4(1, 1, 1, 1), hi0 = V4(0, 0, 0, 0);
    Vec4_Clamp(&out, &v, &lo1, &hi0);  // lo above hi: every lane hi
    EXPECT_VEC_BITS(out, hi0);
    Vec4 a = V4(0.75f, -1, 2, 3), b = V4(0.5f, -1.5f, -3, 3);
    // The clamp applies to the sum, not to the inputs: x is 1.25 cut to 1, y is -2.5 raised to -2,
    // z is -1 raised to 0 and w is 6 cut to 5.
    Vec4_AddClamp(&out, &a, &b, &lo, &hi);
    EXPECT_VEC_BITS(out, V4(1, -2, 0, 5));
    Vec3_AddClamp(&out, &a, &b, &lo, &hi);
    EXPECT_VEC_BITS(out, V4(1, -2, 0, 3));
}

// The x lanes give the formulas: a+b-c is 4.5, a-b+c is -2.5, 2a+b is 6 and 2a-b is -2. The four w
// inputs are distinct, so the w of a result names its source: a for the plain sums, b for the
// scaled ones.
TEST_F(Vu0VecTest, CombinedSumsKeepTheNamedW) {
    Vec4 a = V4(1, 2, 3, 10), b = V4(4, 5, 6, 20), c = V4(0.5f, 0.5f, 0.5f, 30), d = V4(8, 8, 8, 40), out;
    Vec3_AddSub(&out, &a, &b, &c);
    EXPECT_VEC_BITS(out, V4(4.5f, 6.5f, 8.5f, 10));
    Vec3_SubAdd(&out, &a, &b, &c);
    EXPECT_VEC_BITS(out, V4(-2.5f, -2.5f, -2.5f, 10));
    Vec3_ScaleAdd(&out, &a, &b, F(2));
    EXPECT_VEC_BITS(out, V4(6, 9, 12, 20));  // base.w
    Vec3_ScaleSub(&out, &a, &b, F(2));
    EXPECT_VEC_BITS(out, V4(-2, -1, 0, 20));
    Vec3_Add4(&out, &a, &b, &c, &d);
    EXPECT_VEC_BITS(out, V4(13.5f, 15.5f, 17.5f, 10));
}

// The w lanes hold 99 and 7 to prove they take no part: a still has squared length 9 + 16 = 25,
// and c lies at the root of 9 + 16 + 144 = 169, which is 13, from the origin.
TEST_F(Vu0VecTest, DotLengthsAndDistances) {
    Vec4 a = V4(3, 0, 4, 99), b = V4(0, -4, 1, 0);
    EXPECT_EQ(Vec3_Dot(&a, &b).bits, B(4));
    EXPECT_EQ(Vec3_LengthSq(&a).bits, B(25));
    EXPECT_EQ(Vec3_Length(&a).bits, B(5));
    EXPECT_EQ(Vec3_DistSq(&a, &b).bits, B(9 + 16 + 9));
    Vec4 c = V4(3, 4, 12, 0), zero = V4(0, 0, 0, 7);
    EXPECT_EQ(Vec3_Dist(&c, &zero).bits, B(13));
}

TEST_F(Vu0VecTest, CrossAlwaysHasAPositiveZeroW) {
    Vec4 a = V4(1, 0, 0, 3), b = V4(0, 1, 0, 5), out;
    Vec3_Cross(&out, &a, &b);
    EXPECT_VEC_BITS(out, V4(0, 0, 1, 0));
    Vec4 c = V4(2, 3, 4, -1), d = V4(5, 6, 7, -9);
    // Writing over c works only if its lanes are read before the first one is stored: y = 4*5 -
    // 2*7 = 6 still needs the old x and z.
    Vec3_Cross(&c, &c, &d);  // out may be an input
    EXPECT_VEC_BITS(c, V4(-3, 6, -3, 0));
}

// The vector is scaled by a truncated reciprocal of its length, so 3/5 lands just below the
// nearest float to 0.6. A zero length yields four +0 lanes instead of a division result, and a -0
// lane keeps its sign.
TEST_F(Vu0VecTest, NormalizeTruncatesAndZeroStaysZero) {
    Vec4 v = V4(3, 0, 4, 7), out;
    Vec3_Normalize(&out, &v);
    EXPECT_VEC_BITS(out, V4b(0x3F199999, kZ, 0x3F4CCCCC, kZ));  // 3 and 4 times 1/5 truncated
    v = V4(0, 0, 0, 1);
    Vec3_Normalize(&out, &v);
    EXPECT_VEC_BITS(out, V4b(kZ, kZ, kZ, kZ));
    v = V4b(kN, B(-2), kZ, kZ);
    Vec3_Normalize(&v, &v);
    EXPECT_VEC_BITS(v, V4b(kN, B(-1), kZ, kZ));
}

TEST_F(Vu0VecTest, SetsCopiesAndSwap) {
    Vec4 v = V4(9, 9, 9, 9), w;
    Vec4_SetZeroW1(&v);
    EXPECT_VEC_BITS(v, V4(0, 0, 0, 1));
    Vec4_SetZero(&v);
    EXPECT_VEC_BITS(v, V4(0, 0, 0, 0));
    Vec4_Set(&v, F(1), F(2), F(3), F(4));
    // Vec3_Set and Vec3_Copy leave the destination's own w alone (4 here, 8 below), unlike the
    // Vec3 arithmetic forms, which write a w taken from an input.
    Vec3_Set(&v, F(5), F(6), F(7));
    EXPECT_VEC_BITS(v, V4(5, 6, 7, 4));
    w = V4(0, 0, 0, 8);
    Vec3_Copy(&w, &v);
    EXPECT_VEC_BITS(w, V4(5, 6, 7, 8));
    Vec4_Copy(&w, &kA);
    Vec4_Swap(&v, &w);
    EXPECT_VEC_BITS(v, kA);
    EXPECT_VEC_BITS(w, V4(5, 6, 7, 4));
}

// Truncation is toward zero, so -2.5 becomes -2 and not -3. Values outside the s32 range, such as
// 3e9, stop at the nearest limit.
TEST_F(Vu0VecTest, ConversionsTruncateAndSaturate) {
    Vec4 v = V4(1.9f, -2.5f, 3e9f, -3e9f);
    IVec4 out;
    Vec4_ToInt(&out, &v);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, -2);
    EXPECT_EQ(out.z, INT32_MAX);
    EXPECT_EQ(out.w, INT32_MIN);
    // Fixed4 scales by 16 before truncating: 1.9 * 16 = 30.4 gives 30.
    Vec4_ToFixed4(&out, &v);
    EXPECT_EQ(out.x, 30);
    EXPECT_EQ(out.y, -40);
    Vec4_ToFixed12(&out, &v);
    EXPECT_EQ(out.x, 7782);  // 1.9 x 4096 = 7782.4
    Vec4 p = V4(2048.5f, 100.25f, 7.9f, -1.5f);
    // Only x and y are scaled by 16 (2048.5 gives 32776); z and w become plain truncated integers.
    Vec4_ToFixed4XY(&out, &p);
    EXPECT_EQ(out.x, 32776);
    EXPECT_EQ(out.y, 1604);
    EXPECT_EQ(out.z, 7);
    EXPECT_EQ(out.w, -1);
}

TEST_F(Vu0VecTest, DirectionAngles) {
    Vec4 dir = V4(0, 0, 1, 0), out = V4(5, 5, 5, 5);
    Vec3_DirToEuler(&out, &dir);
    EXPECT_VEC_BITS(out, V4b(kN, kZ, kZ, B(5)));  // pitch -0, w not written
    dir = V4(1, 0, 0, 0);
    Vec3_DirToEuler(&out, &dir);
    // Yaw is atan2(x, z), so +z is zero yaw and +x is a quarter turn.
    EXPECT_EQ(out.y.bits, Port_atan2f(F(1), F(0)).bits);
    EXPECT_NEAR(HostFloat(out.y), 1.5707963f, 1e-6f);
    dir = V4(0, -1, 1, 0);  // pointing down: positive pitch
    Vec3_DirToEuler(&out, &dir);
    EXPECT_EQ(out.x.bits, Port_atan2f(F(-1), F(1)).bits ^ kN);
    // a - b is (0, -1, 1), the direction just used, so the angles must match to the bit. Starting
    // viaDiff as a copy of out makes the unwritten w agree as well.
    Vec4 a = V4(1, 1, 3, 0), b = V4(1, 2, 2, 0), viaDiff = out;
    Vec3_DiffToEuler(&viaDiff, &a, &b);
    EXPECT_VEC_BITS(viaDiff, out);
}

TEST_F(Vu0VecTest, RotationsAboutAnAxis) {
    const f32 halfPi = F32(0x3FC90FDB);
    // The cosine of the nearest float to half pi is tiny but need not be 0, so the w check below
    // uses its actual bits.
    const f32 c = Mathf_Cos(halfPi);
    Vec4 v = V4(1, 0, 0, 9);
    Vec3_RotateY(&v, &v, halfPi);
    EXPECT_NEAR(HostFloat(v.x), 0.0f, 1e-6f);
    EXPECT_EQ(v.z.bits, B(-1));
    EXPECT_EQ(v.w.bits, RefVu0_MulBits(B(9), c.bits));  // the four-lane sum, not 9
    Vec4 y = V4(0, 1, 0, 2);
    Vec3_RotateX(&y, &y, halfPi);
    EXPECT_NEAR(HostFloat(y.y), 0.0f, 1e-6f);
    EXPECT_EQ(y.z.bits, kOneBits);
    EXPECT_EQ(y.x.bits, kZ);  // the added +0 turns any -0 into +0
    // About a unit axis: x turned a quarter about z gives y.
    Vec4 axis = V4(0, 0, 1, 0), x = V4(1, 0, 0, 0);
    Vec3_RotateAxis(&x, &x, &axis, halfPi);
    EXPECT_NEAR(HostFloat(x.x), 0.0f, 1e-6f);
    EXPECT_EQ(x.y.bits, kOneBits);
    // With a separate output, w is v's.
    Vec4 in = V4(1, 0, 0, 3), out;
    Vec3_RotateAxis(&out, &in, &axis, halfPi);
    EXPECT_EQ(out.w.bits, B(3));
}

// A step shifts the low 23 bits left by one and feeds a new bit into bit 0. Bit 22 is one source
// of it, which is why a lone bit 22 wraps round to bit 0. Init keeps only the 23 mantissa bits of
// the seed and puts them under the exponent of 1.0.
TEST_F(Vu0VecTest, RandomRegisterStep) {
    u32 r = 0x3F800001;
    EXPECT_EQ(Vu0R_Next(&r).bits, 0x3F800002u);
    r = 0x3F800000 | (1u << 22);
    EXPECT_EQ(Vu0R_Next(&r).bits, 0x3F800001u);
    r = 0x3F800000;
    EXPECT_EQ(Vu0R_Next(&r).bits, 0x3F800000u);  // zero register stays
    Vu0R_Init(&r, F32(0x3DFCC088));
    EXPECT_EQ(r, 0x3FFCC088u);
}

// Bits 4 and 22 feed the new low bit. From 1, four steps give 0x10, the fifth gives 0x21, the
// ninth 0x210 and the fourteenth 0x4210. The register then reads as 1 + 0x4210/2^23, and taking 1
// away leaves 0x3B042000.
TEST_F(Vu0VecTest, Float01IsFourteenStepsMinusOne) {
    u32 r = 0x3F800001;
    EXPECT_EQ(Rand_Float01_Model(&r).bits, 0x3B042000u);
    EXPECT_EQ(r, 0x3F804210u);
    // The same draw as the game's generator on its own register.
    for (u32 start : {0x3F800001u, 0x3FFCC088u, 0x3FABCDEFu}) {
        // Three routes start from one value: the model, fourteen single steps, and the game's
        // generator on its global register. Both the value drawn and the register left behind must
        // agree, since the next draw depends on the latter.
        u32 model = start, steps = start;
        for (int i = 0; i < 14; i++) Vu0R_Next(&steps);
        gPortVu0R = start;
        f32 game = Rand_Float01();
        EXPECT_EQ(Rand_Float01_Model(&model).bits, game.bits) << std::hex << start;
        EXPECT_EQ(model, gPortVu0R);
        EXPECT_EQ(model, steps);
    }
}
