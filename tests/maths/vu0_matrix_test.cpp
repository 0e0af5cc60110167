// Matrix products, transforms, inverse, diagonal scale, sine/cosine and rotations.
#include <cstring>
#include <random>

#include "vu0_test_util.h"

using Vu0MatrixTest = Vu0Test;

namespace {
// Rows are basis vectors and row 3 is the translation, so vectors multiply from the left. kBA is
// kB times kA: its last row is (1, 1, 1, 1) times kA, and its x is 1 + 4 + 7 + 10 = 22.
const Mtx44 kA = Rows(V4(1, 2, 3, 0), V4(4, 5, 6, 0), V4(7, 8, 9, 0), V4(10, 11, 12, 1));
const Mtx44 kB = Rows(V4(0.5f, 0, 0, 0), V4(0, 2, 0, 0), V4(0, 0, 3, 0), V4(1, 1, 1, 1));
const Mtx44 kBA = Rows(V4(0.5f, 1, 1.5f, 0), V4(8, 10, 12, 0), V4(21, 24, 27, 0), V4(22, 26, 30, 1));
const Mtx44 kAB = Rows(V4(0.5f, 4, 9, 0), V4(2, 10, 18, 0), V4(3.5f, 16, 27, 0), V4(6, 23, 37, 1));
const u32 kHalfPi = 0x3FC90FDB, kPi = 0x40490FDB;
// The expected bit patterns for an angle of 0.5, compared exactly and not within a tolerance.
const u32 kCosHalf = 0x3F60A93F, kSinHalf = 0x3EF57748;
}  // namespace

struct SinCosCase {
    u32 angle, sin, cos;
};
class Vu0SinCosTest : public ::testing::TestWithParam<SinCosCase> {};

TEST_P(Vu0SinCosTest, PolynomialGivesTheConsoleBits) {
    Vu0_ResetState();
    Vu0_Init();
    const SinCosCase c = GetParam();
    // The results are left in vf12 as (sine, cosine, 0, 0); the rotation sequences below read them
    // from there.
    Vu0_SinCos(F32(c.angle));
    EXPECT_EQ(gRefVu0.vf[12].u[0], c.sin) << std::hex << c.angle;
    EXPECT_EQ(gRefVu0.vf[12].u[1], c.cos) << std::hex << c.angle;
    EXPECT_EQ(gRefVu0.vf[12].u[2], 0u);
    EXPECT_EQ(gRefVu0.vf[12].u[3], 0u);
}

// Both zeros must give a sine of +0, and the cosine at pi/2 must be exactly +0. These signs carry
// over into the rotation matrices.
INSTANTIATE_TEST_SUITE_P(Table, Vu0SinCosTest,
                         ::testing::Values(SinCosCase{0, 0, kOneBits}, SinCosCase{kNegZero, 0, kOneBits},
                                           SinCosCase{B(0.5f), kSinHalf, kCosHalf},
                                           SinCosCase{B(-0.5f), kSinHalf | kNegZero, kCosHalf},
                                           SinCosCase{B(1.0f), 0x3F576AA5, 0x3F0A513F},
                                           SinCosCase{kHalfPi, kOneBits, 0}, SinCosCase{kPi, 0, 0xBF800000}));

TEST_F(Vu0MatrixTest, SinCosOfANegatedAngleFlipsOnlyTheSine) {
    // The loop steps through bit patterns from 2^-11 up to 6.0, which spreads the samples evenly
    // over each power of two instead of crowding them at the large angles.
    for (u32 bits = 0x3A000000; bits < 0x40C00000; bits += 0x00123457) {
        Vu0_SinCos(F32(bits));
        RefVec4 pos = gRefVu0.vf[12];
        Vu0_SinCos(F32(bits | kNegZero));
        RefVec4 negative = gRefVu0.vf[12];
        EXPECT_EQ(negative.u[1], pos.u[1]) << std::hex << bits;
        // A zero sine stays +0 for the negated angle; any other sine only has its sign bit
        // flipped.
        u32 expectSin = (pos.u[0] & 0x7FFFFFFF) ? pos.u[0] ^ kNegZero : 0;
        EXPECT_EQ(negative.u[0], expectSin) << std::hex << bits;
    }
}

namespace {
// The console's sine/cosine as its instruction sequence, one primitive a step: the reference the
// library's lane-by-lane form must leave the register file of, bit for bit.
void SeqSinCos(f32 angle) {
    alignas(16) static const u32 kCoeffs[4] = {0x362E9C14, 0xB94FB21F, 0x3C08873E, 0xBE2AAAA4};
    u32 a = angle.bits;
    int neg = RefVu0_LtBits(a, 0);
    // f is pi/2 - |angle|, so the sine of f is the cosine of the angle. An angle of 0 gives f =
    // pi/2 and a cosine of 1.
    u32 f = RefVu0_AddBits(0x3FC90FDB, neg ? a : a ^ 0x80000000u);
    ee_mfc1(0, F32(f));
    op_qmtc2(0, vf4);
    op_lqc2(vf5, kCoeffs);
    // w keeps a copy of f, because x is about to be replaced by f squared and both are needed as
    // factors.
    op_vmr32(kMaskW, vf4, vf4);
    op_vaddbc(kBcX, kMaskX, vf12, vf0, vf4);
    op_vmul(kMaskX, vf4, vf4, vf4);
    op_vmulbc(kBcX, kMaskYZW, vf12, vf12, vf0);
    // The four coefficients are raised together: first times f, then f squared, giving cubes in
    // every lane. Each later multiply drops one lane from its mask, so w stays at f^3 while z, y
    // and x go on to f^5, f^7 and f^9.
    op_vmulbc(kBcW, kMaskXYZW, vf6, vf5, vf4);
    op_vmulbc(kBcX, kMaskXYZW, vf6, vf6, vf4);
    op_vmulbc(kBcX, kMaskXYZ, vf6, vf6, vf4);
    // The terms are added from the cube upwards. Each addition is rounded, so another order could
    // change the last bits.
    op_vaddbc(kBcW, kMaskX, vf12, vf12, vf6);
    op_vmulbc(kBcX, kMaskXY, vf6, vf6, vf4);
    op_vaddbc(kBcZ, kMaskX, vf12, vf12, vf6);
    op_vmulbc(kBcX, kMaskX, vf6, vf6, vf4);
    op_vaddbc(kBcY, kMaskX, vf12, vf12, vf6);
    op_vaddbc(kBcX, kMaskX, vf12, vf12, vf6);
    // Broadcasting the sum puts the cosine in both x and y; x serves as a working copy until the
    // sine replaces it.
    op_vaddbc(kBcX, kMaskXY, vf12, vf0, vf12);
    op_vmul(kMaskX, vf7, vf12, vf12);
    // vf0.w is 1, so this forms 1 - cos^2, and its square root is the size of the sine. The sign
    // is lost here and is put back from `neg` at the end.
    op_vsubbc(kBcX, kMaskW, vf7, vf0, vf7);
    op_vsqrt(vf7, kBcW);
    op_vaddq(kMaskX, vf7, vf0);
    if (neg) op_vsubbc(kBcX, kMaskX, vf12, vf0, vf7);
    else op_vaddbc(kBcX, kMaskX, vf12, vf0, vf7);
}
}  // namespace

// Random angles (every exponent, zeros, denormals, exponent 255) over a random register file:
// registers, Q, flags and counted calls as the sequence leaves them.
TEST_F(Vu0MatrixTest, SinCosLeavesTheSequencesRegisterFileAndCalls) {
    std::mt19937 rng(77);
    // These patterns are the edge cases: signed zeros, denormals, exponent 255 and the
    // neighbourhood of pi/2 and pi.
    const u32 kOdd[] = {0, kNegZero, 1, 0x807FFFFF, 0x00800000, 0x7F800000, 0xFF7FFFFF, kHalfPi, kPi, 0x3FC90FDC};
    for (int n = 0; n < 100000; n++) {
        u32 pick = rng() % 8;
        u32 bits = pick == 0   ? kOdd[rng() % 10]
                   : pick == 1 ? rng()
                               : (rng() & 0x80000000u) | ((100 + rng() % 30) << 23) | (rng() & 0x7FFFFF);
        // vf0 is left out because its value is a constant that the sequence relies on: 0 in x and
        // 1 in w.
        for (int r = 1; r < 32; r++)
            for (u32 &w : gRefVu0.vf[r].u) w = rng() % 4 ? rng() : kOdd[rng() % 10];
        // gpr0 is filled too, since the angle passes through it and its stale upper half ends up
        // in vf4.
        for (u32 &w : gRefVu0.gpr[0].u) w = rng();
        gRefVu0.status = rng() & 0xFFF;
        gRefVu0.q = rng();
        const RefVu0State start = gRefVu0;
        Vu0_SinCos(F32(bits));
        const RefVu0State got = gRefVu0;
        // The sequence starts from the same registers, so sticky flags and untouched lanes have to
        // agree as well.
        gRefVu0 = start;
        SeqSinCos(F32(bits));
        ASSERT_EQ(memcmp(&got, &gRefVu0, sizeof got), 0)
            << std::hex << bits << " vf12 " << Hex(got.vf[12]) << " want " << Hex(gRefVu0.vf[12]) << " status "
            << got.status << " want " << gRefVu0.status;
    }
    u64 lib[kFpuOpKinds], seq[kFpuOpKinds];
    Fpu_SetCounting(1);
    // One angle is enough for the call counts, and counting is kept out of the long loop above.
    Fpu_ResetCounts();
    Vu0_SinCos(F32(0x3F000000));
    for (int k = 0; k < kFpuOpKinds; k++) lib[k] = Fpu_CallCount(static_cast<FpuOpKind>(k));
    Fpu_ResetCounts();
    SeqSinCos(F32(0x3F000000));
    for (int k = 0; k < kFpuOpKinds; k++) seq[k] = Fpu_CallCount(static_cast<FpuOpKind>(k));
    Fpu_SetCounting(0);
    for (int k = 0; k < kFpuOpKinds; k++) EXPECT_EQ(lib[k], seq[k]) << "kind " << k;
}

TEST_F(Vu0MatrixTest, MulIsBTimesA) {
    Mtx44 d;
    Mtx_Mul(&d, &kA, &kB);
    EXPECT_MTX_BITS(d, kBA);
    d = kA;
    Mtx_Mul(&d, &d, &kB);  // dst may be a source
    EXPECT_MTX_BITS(d, kBA);
    // Here the destination is the other source. Writing a row before both inputs were read could
    // spoil the later rows, so both overlaps are tried.
    d = kB;
    Mtx_Mul(&d, &kA, &d);
    EXPECT_MTX_BITS(d, kBA);
}

TEST_F(Vu0MatrixTest, MulByIdentityKeepsNormalsAndFlushesZerosAndDenormals) {
    const Mtx44 id = IdentityMtx();
    Mtx44 b = kA;
    // A -0 is lost because its product is added to +0 terms, and -0 + +0 is +0. The two denormals,
    // one of each sign, count as zero as well.
    b.r[0].u[1] = kNegZero;
    b.r[1].u[2] = 0x00000005;  // a denormal
    b.r[2].u[0] = 0x80000003;
    Mtx44 expect = b;
    expect.r[0].u[1] = 0;
    expect.r[1].u[2] = 0;
    expect.r[2].u[0] = 0;
    Mtx44 d;
    Mtx_Mul(&d, &id, &b);
    EXPECT_MTX_BITS(d, expect);
    Mtx_Mul(&d, &b, &id);
    EXPECT_MTX_BITS(d, expect);
}

TEST_F(Vu0MatrixTest, CurrentMatrixProductsAndLocalTranslation) {
    Vu0Cur_LoadMtx(&kA);
    // The plain form puts the argument on the left (kB times kA), and the Rev form puts it on the
    // right (kA times kB).
    Vu0Cur_MulMtx(&kB);
    EXPECT_MTX_BITS(CurMtx(), kBA);

    Vu0Cur_LoadMtx(&kA);
    Vu0Cur_MulMtxRev(&kB);
    EXPECT_MTX_BITS(CurMtx(), kAB);

    Vu0Cur_LoadMtx(&kA);
    Vec4 ones = V4(1, 1, 1, 1);
    // The vector goes through the matrix before it becomes row 3: (1, 1, 1, 1) times kA is (22,
    // 26, 30, 1). The other rows stay.
    Vu0Cur_TranslateLocal(&ones);
    Mtx44 expect = kA;
    expect.row[3] = V4(22, 26, 30, 1);
    EXPECT_MTX_BITS(CurMtx(), expect);

    Mtx44 d;
    Mtx_TranslateLocal(&d, &kA, &ones);
    EXPECT_MTX_BITS(d, expect);
}

TEST_F(Vu0MatrixTest, VectorTransformsByTheCurrentMatrix) {
    Mtx44 m = kA;
    m.row[0].w = F(5);  // the w column is not (0, 0, 0, 1)
    Vu0Cur_LoadMtx(&m);
    Vec4 v = V4(1, 2, 3, 0.5f), out;
    Vu0Cur_MulVec4(&out, &v);
    // (1*1 + 2*4 + 3*7 + 0.5*10, ..., 1*5 + 0 + 0 + 0.5*1)
    EXPECT_VEC_BITS(out, V4(35, 41.5f, 48, 5.5f));
    // The three-lane form still multiplies row 3 by v.w, so x is 1 + 8 + 21 + 5 = 35 as before.
    // Only the result's w differs: it is copied from v.
    Vu0Cur_MulVec3(&out, &v);
    EXPECT_VEC_BITS(out, V4(35, 41.5f, 48, 0.5f));
    Vec4 m4;
    Mtx_MulVec4(&m4, &m, &v);
    EXPECT_VEC_BITS(m4, V4(35, 41.5f, 48, 5.5f));
    Mtx_MulVec3(&m4, &m, &v);
    EXPECT_VEC_BITS(m4, V4(35, 41.5f, 48, 0.5f));
}

TEST_F(Vu0MatrixTest, TranslateAddsToRowThreeOnly) {
    // w is 100 so that adding it by mistake would show in the last element, which must remain 1.
    Vec4 v = V4(1, -2, 0.5f, 100);
    Mtx44 d;
    Mtx_Translate(&d, &kA, &v);
    Mtx44 expect = kA;
    expect.row[3] = V4(11, 9, 12.5f, 1);  // w from src
    EXPECT_MTX_BITS(d, expect);
    Vu0Cur_LoadMtx(&kA);
    Vu0Cur_Translate(&v);
    EXPECT_MTX_BITS(CurMtx(), expect);
}

TEST_F(Vu0MatrixTest, TransposeIsExactOnAnyPattern) {
    Mtx44 src;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) src.r[r].u[c] = 0xFF800000u + r * 16 + c;  // NaN patterns
    Mtx44 d;
    Mtx_Transpose(&d, &src);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(d.r[r].u[c], src.r[c].u[r]);
    Vu0Cur_LoadMtx(&src);
    Vu0Cur_Transpose();
    EXPECT_MTX_BITS(CurMtx(), d);
    // Done in place, each element has to be read before its mirror image overwrites it.
    Mtx_Transpose(&src, &src);
    EXPECT_MTX_BITS(src, d);
}

TEST_F(Vu0MatrixTest, InverseRTOfTheWorkedExampleWithSignsOfZeros) {
    // The inverse of a rotation is its transpose, and the new translation is minus the old one
    // dotted with each source row: -(6, -5, 7) = (-6, 5, -7). The expected zeros are all +0, so a
    // plain negation that left -0 would fail.
    const Mtx44 src = Rows(V4(0, 1, 0, 0), V4(-1, 0, 0, 0), V4(0, 0, 1, 0), V4(5, 6, 7, 1));
    const Mtx44 expect = Rows(V4b(0, 0xBF800000, 0, 0), V4b(kOneBits, 0, 0, 0), V4b(0, 0, kOneBits, 0),
                              V4b(B(-6), B(5), B(-7), kOneBits));
    Mtx44 d;
    Mtx_InverseRT(&d, &src);
    EXPECT_MTX_BITS(d, expect);
    Vu0Cur_LoadMtx(&src);
    Vu0Cur_InverseRT();
    EXPECT_MTX_BITS(CurMtx(), expect);
}

TEST_F(Vu0MatrixTest, InverseRTDropsTheWColumnAndKeepsTranslationW) {
    // The 9s would appear in the result if the w column were transposed or carried along; the 3 in
    // the last row must survive.
    Mtx44 src = Rows(V4(1, 0, 0, 9), V4(0, 1, 0, 9), V4(0, 0, 1, 9), V4(1, 2, 0, 3));
    Mtx44 d;
    Mtx_InverseRT(&d, &src);
    // -(row . t) of a zero dot product is 0 - 0 = +0.
    EXPECT_MTX_BITS(d, Rows(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, 1, 0), V4b(B(-1), B(-2), 0, B(3))));
    Mtx_InverseRT(&src, &src);  // in place
    EXPECT_MTX_BITS(src, d);
}

TEST_F(Vu0MatrixTest, ScaleDiagChangesOnlyTheThreeDiagonalElements) {
    // Only elements (0,0), (1,1) and (2,2) are multiplied, so this equals a true scale only where
    // the off-diagonal elements are zero: 1, 5 and 9 become 2, 15 and 36. The NaN in w would show
    // if it were used.
    Vec4 v = V4b(B(2), B(3), B(4), 0x7FC00000);  // w is never used
    const Mtx44 expect = Rows(V4(2, 2, 3, 0), V4(4, 15, 6, 0), V4(7, 8, 36, 0), V4(10, 11, 12, 1));
    Mtx44 d;
    Mtx_ScaleDiag(&d, &kA, &v);
    EXPECT_MTX_BITS(d, expect);
    Vu0Cur_LoadMtx(&kA);
    Vu0Cur_ScaleDiag(&v);
    EXPECT_MTX_BITS(CurMtx(), expect);

    const Mtx44 twice = Rows(V4(2, 2, 3, 0), V4(4, 10, 6, 0), V4(7, 8, 18, 0), V4(10, 11, 12, 1));
    Mtx_ScaleDiagUniform(&d, &kA, F(2));
    EXPECT_MTX_BITS(d, twice);
    Vu0Cur_LoadMtx(&kA);
    Vu0Cur_ScaleDiagUniform(F(2));
    EXPECT_MTX_BITS(CurMtx(), twice);
}

struct RotCase {
    const char *name;
    // Null for the StgVu turns, which are listed only in their current-matrix form; the test then
    // skips the in-memory half.
    void (*mtx)(Mtx44 *, const Mtx44 *, f32);
    void (*cur)(f32);
    Mtx44 expect;  // of the identity turned by 0.5
};

class Vu0RotateTest : public ::testing::TestWithParam<RotCase> {};

TEST_P(Vu0RotateTest, IdentityTurnedByHalfARadian) {
    Vu0_ResetState();
    Vu0_Init();
    const RotCase &c = GetParam();
    if (c.mtx) {
        const Mtx44 id = IdentityMtx();
        Mtx44 d;
        c.mtx(&d, &id, F(0.5f));
        EXPECT_MTX_BITS(d, c.expect);
    }
    // The current matrix has to be reset to identity, as the turn is applied to whatever it holds.
    Vu0Cur_LoadIdentity();
    c.cur(F(0.5f));
    EXPECT_MTX_BITS(CurMtx(), c.expect);
}

const u32 kC5 = kCosHalf, kS5 = kSinHalf, kMS5 = kSinHalf | kNegZero;
// The stage turns about Z and X swap the signs of the two sine terms, which turns the opposite
// way. The stage turn about Y has the same matrix as the ordinary one.
INSTANTIATE_TEST_SUITE_P(
    Table, Vu0RotateTest,
    ::testing::Values(
        RotCase{"Z", Mtx_RotateZ, Vu0Cur_RotateZ,
                Rows(V4b(kC5, kS5, 0, 0), V4b(kMS5, kC5, 0, 0), V4b(0, 0, kOneBits, 0), V4b(0, 0, 0, kOneBits))},
        RotCase{"X", Mtx_RotateX, Vu0Cur_RotateX,
                Rows(V4b(kOneBits, 0, 0, 0), V4b(0, kC5, kS5, 0), V4b(0, kMS5, kC5, 0), V4b(0, 0, 0, kOneBits))},
        RotCase{"Y", Mtx_RotateY, Vu0Cur_RotateY,
                Rows(V4b(kC5, 0, kMS5, 0), V4b(0, kOneBits, 0, 0), V4b(kS5, 0, kC5, 0), V4b(0, 0, 0, kOneBits))},
        RotCase{"StgZ", nullptr, StgVu_RotateZ,
                Rows(V4b(kC5, kMS5, 0, 0), V4b(kS5, kC5, 0, 0), V4b(0, 0, kOneBits, 0), V4b(0, 0, 0, kOneBits))},
        RotCase{"StgX", nullptr, StgVu_RotateX,
                Rows(V4b(kOneBits, 0, 0, 0), V4b(0, kC5, kMS5, 0), V4b(0, kS5, kC5, 0), V4b(0, 0, 0, kOneBits))},
        RotCase{"StgY", nullptr, StgVu_RotateY,
                Rows(V4b(kC5, 0, kMS5, 0), V4b(0, kOneBits, 0, 0), V4b(kS5, 0, kC5, 0), V4b(0, 0, 0, kOneBits))}),
    [](const ::testing::TestParamInfo<RotCase> &i) { return std::string(i.param.name); });

TEST_F(Vu0MatrixTest, RotationTurnsTheTranslationRowToo) {
    Mtx44 m = IdentityMtx();
    m.row[3] = V4(1, 0, 0, 1);
    Mtx44 d;
    Mtx_RotateZ(&d, &m, F32(kHalfPi));
    // (1, 0, 0) about z by pi/2 with cos = +0, sin = 1: (c, s) = (+0, 1).
    EXPECT_VEC_BITS(d.row[3], V4b(0, kOneBits, 0, kOneBits));
}

TEST_F(Vu0MatrixTest, CompositeRotationsFollowTheirOrder) {
    Vec4 angles = V4(0.3f, -1.1f, 2.0f, 0), pos = V4(4, 5, 6, 1);
    Mtx44 viaSteps, viaZXY, viaXYZ, d;
    // The expected matrix is built by single turns, each rounded, and then compared bit for bit.
    // The combined call must therefore take the turns in the same order and not merge them into
    // one matrix first.
    Mtx_RotateZ(&viaSteps, &kA, angles.z);
    Mtx_RotateX(&viaSteps, &viaSteps, angles.x);
    Mtx_RotateY(&viaSteps, &viaSteps, angles.y);
    Mtx_RotateZXY(&viaZXY, &kA, &angles);
    EXPECT_MTX_BITS(viaZXY, viaSteps);

    Mtx_RotateX(&viaSteps, &kA, angles.x);
    Mtx_RotateY(&viaSteps, &viaSteps, angles.y);
    Mtx_RotateZ(&viaSteps, &viaSteps, angles.z);
    Mtx_RotateXYZ(&viaXYZ, &kA, &angles);
    EXPECT_MTX_BITS(viaXYZ, viaSteps);

    Vu0Cur_LoadMtx(&kA);
    Vu0Cur_RotateZXY(&angles);
    EXPECT_MTX_BITS(CurMtx(), viaZXY);
    Vu0Cur_LoadMtx(&kA);
    Vu0Cur_RotateXYZ(&angles);
    EXPECT_MTX_BITS(CurMtx(), viaXYZ);

    Mtx_RotateZXYTranslate(&d, &kA, &angles, &pos);
    Mtx44 expect;
    // The position is added after the turns, so it is not rotated itself.
    Mtx_Translate(&expect, &viaZXY, &pos);
    EXPECT_MTX_BITS(d, expect);
    Vu0Cur_LoadMtx(&kA);
    Vu0Cur_RotateZXYTranslate(&angles, &pos);
    EXPECT_MTX_BITS(CurMtx(), expect);
}

TEST_F(Vu0MatrixTest, RerunFromASavedRegisterFileRepeatsEveryBit) {
    // Rollback restores the register file and runs the same calls again: every temporary,
    // the flags and the ring must come out the same.
    Mtx44 m = kA;
    Vec4 angles = V4(0.7f, 0.2f, -0.4f, 0), v = V4(1, 2, 3, 1);
    RefVu0State start = gRefVu0;
    auto run = [&] {
        Vu0Cur_LoadMtx(&m);
        // The push is matched by the pop at the end, so one run uses the matrix stack and returns
        // to the level it began at.
        Vu0Cur_Push();
        Vu0Cur_RotateZXY(&angles);
        Vu0Cur_InverseRT();
        Mtx44 d;
        Mtx_Mul(&d, &m, &kB);
        Vu0Cur_MulMtx(&d);
        Vec4 out;
        Vu0Cur_MulVec4(&out, &v);
        Vu0Cur_Pop();
    };
    run();
    RefVu0State first = gRefVu0;
    // Everything the calls depend on has to lie in this structure or in the unchanged inputs;
    // state kept elsewhere would make the second run differ.
    gRefVu0 = start;
    run();
    EXPECT_EQ(memcmp(&first, &gRefVu0, sizeof first), 0);
}

TEST_F(Vu0MatrixTest, MulLeavesWhatItsInstructionSequenceLeaves) {
    // The product, the eight registers it loads and computes, ACC and every flag (sticky ones
    // too) must equal the multiply-add sequence's, on products that cancel to signed zeros and
    // on values the fast product declines.
    std::mt19937 rng(37);
    const u32 kPool[] = {0x3F800000, 0xBF800000, 0x40000000, 0xC0000000, 0, 0x80000000, 0x3F000000,
                         0x7F800000, 0x00400000, 0x7F7FFFFF, 0x0080000};
    auto word = [&]() -> u32 {
        // Five of sixteen draws give 1, -1, 2, -2 or 0, which makes sums cancel often. One draw
        // takes a value from the rest of the pool, and the others have biased exponents 100 to
        // 150.
        u32 pick = rng() % 16;
        if (pick < 5) return kPool[pick];
        if (pick == 5) return kPool[5 + rng() % 6];
        return (rng() & 0x80000000u) | ((100 + rng() % 51) << 23) | (rng() & 0x7FFFFF);
    };
    for (int n = 0; n < 20000; n++) {
        Mtx44 a, b, got, want;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) {
                a.r[r].u[c] = word();
                b.r[r].u[c] = word();
            }
        // Random ACC and status words show whether the fast product leaves the same final ACC and
        // keeps old sticky bits.
        for (u32 &w : gRefVu0.acc.u) w = rng();
        gRefVu0.status = rng() & 0xFFF;
        RefVu0State start = gRefVu0;
        Mtx_Mul(&got, &a, &b);
        RefVu0State fast = gRefVu0;
        gRefVu0 = start;
        for (int k = 0; k < 4; k++) op_lqc2(vf4 + k, &a.r[k]);
        for (int k = 0; k < 4; k++) op_lqc2(vf8 + k, &b.r[k]);
        // Each row of b is replaced by its own product. That works because only the last
        // instruction writes register k, after x, y, z and w have all been used. ACC is left
        // holding the sum of the first three terms.
        for (int k = vf8; k <= vf11; k++) {
            op_vmulabc(kBcX, kMaskXYZW, vf4, k);
            op_vmaddabc(kBcY, kMaskXYZW, vf5, k);
            op_vmaddabc(kBcZ, kMaskXYZW, vf6, k);
            op_vmaddbc(kBcW, kMaskXYZW, k, vf7, k);
        }
        for (int k = 0; k < 4; k++) op_sqc2(vf8 + k, &want.r[k]);
        ASSERT_EQ(memcmp(&got, &want, sizeof got), 0) << "case " << n;
        ASSERT_EQ(memcmp(&fast, &gRefVu0, sizeof fast), 0) << "case " << n;
    }
}

// The current-matrix products against their instruction sequences: every register, ACC and the
// status word (sticky bits too), on values inside and outside the fast products' range.
struct CurProductCase {
    const char *name;
    // Both functions get both inputs so that one test can drive all products; each ignores the one
    // it does not need.
    void (*run)(const Mtx44 &m, const Vec4 &v);
    void (*sequence)(const Mtx44 &m, const Vec4 &v);
};

namespace {
// Sets vf[d] to the vector vf[v] times the four rows held from register r0 on. d may equal v,
// because the destination is written only by the last step.
void SeqRow(int d, int v, int r0) {
    op_vmulabc(kBcX, kMaskXYZW, r0, v);
    op_vmaddabc(kBcY, kMaskXYZW, r0 + 1, v);
    op_vmaddabc(kBcZ, kMaskXYZW, r0 + 2, v);
    op_vmaddbc(kBcW, kMaskXYZW, d, r0 + 3, v);
}
const CurProductCase kCurProducts[] = {
    {"MulMtx", [](const Mtx44 &m, const Vec4 &) { Vu0Cur_MulMtx(&m); },
     [](const Mtx44 &m, const Vec4 &) {
         for (int k = 0; k < 4; k++) op_lqc2(vf4 + k, &m.r[k]);
         // The current rows are overwritten one at a time while all four are still needed as
         // factors, so they are first copied to vf8 to vf11.
         for (int k = 0; k < 4; k++) op_vmove(kMaskXYZW, vf8 + k, kVu0Cur + k);
         for (int k = 0; k < 4; k++) SeqRow(kVu0Cur + k, vf4 + k, vf8);
     }},
    {"MulMtxRev", [](const Mtx44 &m, const Vec4 &) { Vu0Cur_MulMtxRev(&m); },
     [](const Mtx44 &m, const Vec4 &) {
         for (int k = 0; k < 4; k++) op_lqc2(vf4 + k, &m.r[k]);
         // No copy is needed here: the factors are the loaded rows in vf4 to vf7, and each current
         // row is read only for its own product.
         for (int k = 0; k < 4; k++) SeqRow(kVu0Cur + k, kVu0Cur + k, vf4);
     }},
    {"MulVec4",
     [](const Mtx44 &, const Vec4 &v) {
         Vec4 out;
         Vu0Cur_MulVec4(&out, &v);
         // The transformed vector has to be left in vf4 as well as stored to memory.
         EXPECT_EQ(memcmp(&out, &gRefVu0.vf[vf4], 16), 0);
     },
     [](const Mtx44 &, const Vec4 &v) {
         op_lqc2(vf4, &v);
         SeqRow(vf4, vf4, kVu0Cur);
     }},
};
}  // namespace

class Vu0CurProductTest : public ::testing::TestWithParam<CurProductCase> {};

TEST_P(Vu0CurProductTest, LeavesWhatItsInstructionSequenceLeaves) {
    Vu0_ResetState();
    Vu0_Init();
    std::mt19937 rng(3737);
    const u32 kPool[] = {0x3F800000, 0xBF800000, 0x40000000, 0,         0x80000000,
                         0x7F800000, 0x00400000, 0x7F7FFFFF, 0x00800000};
    auto word = [&]() -> u32 {
        u32 pick = rng() % 20;
        if (pick < 4) return kPool[rng() % 9];
        // A tenth of the words take any exponent from 1 to 254, so products can overflow or
        // underflow; most of the others stay between 100 and 150.
        if (pick < 6) return (rng() & 0x807FFFFFu) | ((1 + rng() % 254) << 23);  // any exponent
        return (rng() & 0x80000000u) | ((100 + rng() % 51) << 23) | (rng() & 0x7FFFFF);
    };
    for (int n = 0; n < 20000; n++) {
        Mtx44 m;
        Vec4 v;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) m.r[r].u[c] = word(), gRefVu0.vf[kVu0Cur + r].u[c] = word();
        for (int c = 0; c < 4; c++) v.lane[c] = F32(word()), gRefVu0.acc.u[c] = rng();
        gRefVu0.status = rng() & 0xFFF;
        RefVu0State start = gRefVu0;
        GetParam().run(m, v);
        RefVu0State fast = gRefVu0;
        gRefVu0 = start;
        GetParam().sequence(m, v);
        ASSERT_EQ(memcmp(&fast, &gRefVu0, sizeof fast), 0) << "case " << n << Hex(m);
    }
}

INSTANTIATE_TEST_SUITE_P(Products, Vu0CurProductTest, ::testing::ValuesIn(kCurProducts),
                         [](const auto &info) { return std::string(info.param.name); });

// The rotations against their instruction sequences: the sine and cosine, the two rotation rows
// built from them, then each row's multiply-add sequence; every register, ACC and the status word
// must match, the result matrix too, on angles and matrices inside and outside the fast products'
// range.
namespace {
// There is no value for the stage turn about Y: its expected matrix in the table above is the same
// as that of Y.
enum class Axis { X, Y, Z, StgX, StgZ };

// The rows (vf8, vf9) each axis builds from vf12 = (s, c), and the registers that multiply x, y, z.
void SeqRotRows(Axis axis, int *a, int *b, int *c) {
    switch (axis) {
    case Axis::Z:
        // vf0 - vf0 clears the lanes, w included as 1 - 1, and raises the sticky Z flag, which the
        // compared status word must also show. vf12.x is the sine and vf12.y the cosine, so vf8
        // becomes (c, s, 0, 0) and vf9 (-s, c, 0, 0).
        op_vsub(kMaskZW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskX, vf8, vf0, vf12);
        op_vaddbc(kBcX, kMaskY, vf8, vf0, vf12);
        op_vsub(kMaskZW, vf9, vf0, vf0);
        op_vsubbc(kBcX, kMaskX, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskY, vf9, vf0, vf12);
        *a = vf8, *b = vf9, *c = kVu0AxisZ;
        return;
    case Axis::X:
        // The unturned axis comes from a constant register, so only two rows are built: (0, c, s,
        // 0) and (0, -s, c, 0).
        op_vsub(kMaskXW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskY, vf8, vf0, vf12);
        op_vaddbc(kBcX, kMaskZ, vf8, vf0, vf12);
        op_vsub(kMaskXW, vf9, vf0, vf0);
        op_vsubbc(kBcX, kMaskY, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskZ, vf9, vf0, vf12);
        *a = kVu0AxisX, *b = vf8, *c = vf9;
        return;
    case Axis::Y:
        op_vsub(kMaskYW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskX, vf8, vf0, vf12);
        // About Y the minus sign is in the first row: vf8 is (c, 0, -s, 0) and vf9 is (s, 0, c,
        // 0).
        op_vsubbc(kBcX, kMaskZ, vf8, vf0, vf12);
        op_vsub(kMaskYW, vf9, vf0, vf0);
        op_vaddbc(kBcX, kMaskX, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskZ, vf9, vf0, vf12);
        *a = vf8, *b = kVu0AxisY, *c = vf9;
        return;
    case Axis::StgZ:
        op_vsub(kMaskZW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskX, vf8, vf0, vf12);
        // Compared with Z, the sine is negated in the first row and positive in the second.
        op_vsubbc(kBcX, kMaskY, vf8, vf0, vf12);
        op_vsub(kMaskZW, vf9, vf0, vf0);
        op_vaddbc(kBcX, kMaskX, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskY, vf9, vf0, vf12);
        *a = vf8, *b = vf9, *c = kVu0AxisZ;
        return;
    case Axis::StgX:
        op_vsub(kMaskXW, vf8, vf0, vf0);
        op_vaddbc(kBcY, kMaskY, vf8, vf0, vf12);
        op_vsubbc(kBcX, kMaskZ, vf8, vf0, vf12);
        op_vsub(kMaskXW, vf9, vf0, vf0);
        op_vaddbc(kBcX, kMaskY, vf9, vf0, vf12);
        op_vaddbc(kBcY, kMaskZ, vf9, vf0, vf12);
        *a = kVu0AxisX, *b = vf8, *c = vf9;
        return;
    }
}

// The rows from `first` turned by the sine and cosine in vf12.
void SeqRotateRows(Axis axis, int first) {
    int a, b, c;
    SeqRotRows(axis, &a, &b, &c);
    for (int k = first; k < first + 4; k++) {
        op_vmulabc(kBcX, kMaskXYZW, a, k);
        op_vmaddabc(kBcY, kMaskXYZW, b, k);
        op_vmaddabc(kBcZ, kMaskXYZW, c, k);
        // The fourth row of a rotation is (0, 0, 0, 1), which is vf0 itself, so the row's w passes
        // through.
        op_vmaddbc(kBcW, kMaskXYZW, k, vf0, k);
    }
}

struct RotateCase {
    const char *name;
    Axis axis;
    // Decides which pointer is used: `cur` when true, `mtx` when false. The other one is null in
    // the table.
    bool current;  // the current matrix (else a matrix in memory)
    void (*mtx)(Mtx44 *, const Mtx44 *, f32);
    void (*cur)(f32);
};
const RotateCase kRotateCases[] = {
    {"MtxX", Axis::X, false, Mtx_RotateX, nullptr},       {"MtxY", Axis::Y, false, Mtx_RotateY, nullptr},
    {"MtxZ", Axis::Z, false, Mtx_RotateZ, nullptr},       {"CurX", Axis::X, true, nullptr, Vu0Cur_RotateX},
    {"CurY", Axis::Y, true, nullptr, Vu0Cur_RotateY},     {"CurZ", Axis::Z, true, nullptr, Vu0Cur_RotateZ},
    {"StageX", Axis::StgX, true, nullptr, StgVu_RotateX}, {"StageZ", Axis::StgZ, true, nullptr, StgVu_RotateZ},
};
}  // namespace

class Vu0RotateSequenceTest : public ::testing::TestWithParam<RotateCase> {};

TEST_P(Vu0RotateSequenceTest, LeavesWhatItsInstructionSequenceLeaves) {
    Vu0_ResetState();
    Vu0_Init();
    const RotateCase &rc = GetParam();
    std::mt19937 rng(4242);
    const u32 kPool[] = {0x3F800000, 0xBF800000, 0, 0x80000000, 0x7F800000, 0x00400000, 0x7F7FFFFF, 0x00800000};
    auto word = [&]() -> u32 {
        u32 pick = rng() % 20;
        if (pick < 4) return kPool[rng() % 8];
        if (pick < 6) return (rng() & 0x807FFFFFu) | ((1 + rng() % 254) << 23);  // any exponent
        return (rng() & 0x80000000u) | ((100 + rng() % 51) << 23) | (rng() & 0x7FFFFF);
    };
    for (int n = 0; n < 20000; n++) {
        Mtx44 src, got, want;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) src.r[r].u[c] = word(), gRefVu0.vf[kVu0Cur + r].u[c] = word();
        for (u32 &w : gRefVu0.acc.u) w = rng();
        gRefVu0.status = rng() & 0xFFF;
        // Three of four angles lie between 2^-17 and 2 in size; every fourth is any test word,
        // huge and special values included.
        const f32 angle =
            n % 4 ? F32((rng() & 0x80000000u) | ((110 + rng() % 18) << 23) | (rng() & 0x7FFFFF)) : F32(word());
        const RefVu0State start = gRefVu0;
        if (rc.current) rc.cur(angle);
        else rc.mtx(&got, &src, angle);
        const RefVu0State fast = gRefVu0;
        gRefVu0 = start;
        // The library's own sine and cosine are used on this side, so a mismatch points to the
        // rows or the products; the sine/cosine sequence has its own test above.
        Vu0_SinCos(angle);
        if (rc.current) {
            SeqRotateRows(rc.axis, kVu0Cur);
        } else {
            // A matrix in memory is turned in vf4 to vf7 and stored from there. `got` and `want`
            // are filled only in this form, so they are compared only here.
            for (int k = 0; k < 4; k++) op_lqc2(vf4 + k, &src.r[k]);
            SeqRotateRows(rc.axis, vf4);
            for (int k = 0; k < 4; k++) op_sqc2(vf4 + k, &want.r[k]);
            ASSERT_EQ(memcmp(&got, &want, sizeof got), 0) << "case " << n;
        }
        ASSERT_EQ(memcmp(&fast, &gRefVu0, sizeof fast), 0) << "case " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Rotations, Vu0RotateSequenceTest, ::testing::ValuesIn(kRotateCases),
                         [](const auto &info) { return std::string(info.param.name); });
