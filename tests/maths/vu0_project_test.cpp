// Matrix-vector product, projection, the fixed register sets, view builders and start-up.
#include <random>
#include <unistd.h>

#include "port/fpu/mathf.h"
#include "support/test_support.h"
#include "vu0_test_util.h"

using Vu0ProjectTest = Vu0Test;

namespace {
// A fill value that differs from each projected result expected below, so a slot that still holds
// it was not written.
IVec4 Sentinel() { return IVec4{0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A}; }
// Formats the words as hex, so a failed comparison shows the exact bits. The text takes 37
// characters and a terminator, well inside the 64-byte buffer.
std::string Str(const IVec4 &v) {
    char s[64];
    snprintf(s, sizeof s, "(%08X %08X %08X %08X)", (u32)v.x, (u32)v.y, (u32)v.z, (u32)v.w);
    return s;
}
IVec4 I4(s32 x, s32 y, s32 z, s32 w) { return IVec4{x, y, z, w}; }
// kBA is each row of kB times kA. Row 1 is 2 * (4, 5, 6) = (8, 10, 12), and row 3 is the sum of
// all four rows of kA, (22, 26, 30, 1). Swapping the factors would give a different matrix, so the
// expected value also pins the argument order of the set products.
const Mtx44 kA = Rows(V4(1, 2, 3, 0), V4(4, 5, 6, 0), V4(7, 8, 9, 0), V4(10, 11, 12, 1));
const Mtx44 kB = Rows(V4(0.5f, 0, 0, 0), V4(0, 2, 0, 0), V4(0, 0, 3, 0), V4(1, 1, 1, 1));
const Mtx44 kBA = Rows(V4(0.5f, 1, 1.5f, 0), V4(8, 10, 12, 0), V4(21, 24, 27, 0), V4(22, 26, 30, 1));
}  // namespace

// The input is held as raw bits so that exponent-255 and denormal patterns reach the conversion
// unchanged. frac is the number of fraction bits kept, and out is the signed result seen as
// unsigned.
struct FixedCase {
    u32 f;
    int frac;
    u32 out;
};
class Vu0FixedTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(Vu0FixedTest, TruncatesAndSaturates) {
    const FixedCase c = GetParam();
    EXPECT_EQ((u32)vu0_toFixed(c.f, c.frac), c.out) << std::hex << c.f << " frac " << std::dec << c.frac;
}

// Out-of-range values clamp by sign, and so do exponent-255 patterns: 0xFFC00001 gives 0x80000000
// instead of being treated as a NaN. 0x4EFFFFFF is 2^31 - 128, the largest float below the limit,
// and converts exactly. Fractions are cut toward zero: -1.99 gives -1, while -2.5 with 12 fraction
// bits is -2.5 * 4096 = -10240. A denormal and negative zero both give 0.
INSTANTIATE_TEST_SUITE_P(
    Table, Vu0FixedTest,
    ::testing::Values(FixedCase{B(3.0e9f), 4, 0x7FFFFFFF}, FixedCase{B(-3.0e9f), 4, 0x80000000},
                      FixedCase{B(3.0e9f), 0, 0x7FFFFFFF}, FixedCase{B(-3.0e9f), 0, 0x80000000},
                      FixedCase{0xFFC00001, 4, 0x80000000}, FixedCase{0x7F800001, 0, 0x7FFFFFFF},
                      FixedCase{0x4F000000 /* 2^31 */, 0, 0x7FFFFFFF}, FixedCase{0xCF000000, 0, 0x80000000},
                      FixedCase{0x4EFFFFFF, 0, 0x7FFFFF80}, FixedCase{B(2048.0f), 4, 32768},
                      FixedCase{B(-1.99f), 0, (u32)-1}, FixedCase{B(0.999f), 0, 0}, FixedCase{B(1.0f / 4096), 12, 1},
                      FixedCase{B(-2.5f), 12, (u32)-10240}, FixedCase{0x00000001, 12, 0},
                      FixedCase{kNegZero, 4, 0}));

TEST_F(Vu0ProjectTest, OnScreenTestHasOpenBoundsAndNeedsPositiveW) {
    // x and y are divided by w and stored with 4 fraction bits, z is divided and truncated, and w
    // is truncated undivided. For (4000, 1000, 5, 2) that is 2000 * 16 = 32000, 500 * 16 = 8000,
    // 2.5 cut to 2, and 2. The limits 0 and 4096 themselves fail; 0x457FFFFF, the float just below
    // 4096, passes and becomes 65535. Outputs are expected for failing points too.
    struct Case {
        Vec4 v;
        int onScreen;
        IVec4 out;
    } cases[] = {
        {V4(2048, 2048, 5, 1), 1, I4(32768, 32768, 5, 1)},
        {V4(0, 100, 5, 1), 0, I4(0, 1600, 5, 1)},
        {V4(4096, 100, 5, 1), 0, I4(65536, 1600, 5, 1)},
        {V4(100, 0, 5, 1), 0, I4(1600, 0, 5, 1)},
        {V4(100, 4096, 5, 1), 0, I4(1600, 65536, 5, 1)},
        {V4b(B(100), 0x457FFFFF, B(5), kOneBits), 1, I4(1600, 65535, 5, 1)},
        {V4(4000, 1000, 5, 2), 1, I4(32000, 8000, 2, 2)},  // divided by w = 2
        {V4(-200, -200, 5, -1), 0, I4(3200, 3200, -5, -1)},  // behind the camera
        {V4(100, 100, 0, 0), 0, I4(0x7FFFFFFF, 0x7FFFFFFF, 0, 0)},  // 1/0 saturates
    };
    for (const Case &c : cases) {
        IVec4 out = Sentinel();
        EXPECT_EQ(Vu0Cur_ProjectPoint(&out, &c.v), c.onScreen) << Hex(c.v);
        EXPECT_EQ(Str(out), Str(c.out)) << Hex(c.v);
        // The matrix-taking form with an identity must agree with the current-matrix form. This
        // test loads no current matrix, so the expected values rely on the current one being the
        // identity.
        IVec4 out2 = Sentinel();
        const Mtx44 id = IdentityMtx();
        EXPECT_EQ(Mtx_ProjectPoint(&out2, &id, &c.v), c.onScreen);
        EXPECT_EQ(Str(out2), Str(c.out));
    }
}

// Unlike the point projections, x and y get no fraction bits here: 300 / 0.5 is stored as 600, not
// 600 * 16 = 9600.
TEST_F(Vu0ProjectTest, ProjectIntKeepsWholeUnits) {
    Vec4 v = V4(300, -7.5f, 2, 0.5f);  // q = 2
    IVec4 out;
    Vu0Cur_ProjectInt(&out, &v);
    EXPECT_EQ(Str(out), Str(I4(600, -15, 4, 0)));  // w undivided, truncated
    const Mtx44 id = IdentityMtx();
    Mtx_ProjectInt(&out, &id, &v);
    EXPECT_EQ(Str(out), Str(I4(600, -15, 4, 0)));
}

TEST_F(Vu0ProjectTest, ProjectPointsStopsAtThePointBehindTheCamera) {
    // A camera-like matrix: screen centre at (2048, 2048), depth in w.
    Mtx44 m = Rows(V4(100, 0, 0, 0), V4(0, 100, 0, 0), V4(2048, 2048, 1, 1), V4(0, 0, 0, 0));
    // With this matrix w equals the point's z, so the signs 8, -4 and 4 decide which points are in
    // front. The middle one fails and must end the loop before the third is reached.
    Vec4 pts[3] = {V4(1, 1, 8, 1), V4(1, 1, -4, 1), V4(0, 0, 4, 1)};
    IVec4 out[3] = {Sentinel(), Sentinel(), Sentinel()};
    EXPECT_EQ(Mtx_ProjectPoints(out, &m, pts, 3), 0);
    // (100 + 2048 * 8) / 8 = 2060.5; w = 8.
    EXPECT_EQ(Str(out[0]), Str(I4(32968, 32968, 1, 8)));
    // Behind: (100 - 8192) / -4 = 2023, on the area, but w < 0 fails the test; it is still written.
    EXPECT_EQ(Str(out[1]), Str(I4(2023 * 16, 2023 * 16, 1, -4)));
    EXPECT_EQ(Str(out[2]), Str(Sentinel()));

    IVec4 cur[3] = {Sentinel(), Sentinel(), Sentinel()};
    // The current-matrix form has to stop at the same point and leave the same slot unwritten.
    Vu0Cur_LoadMtx(&m);
    EXPECT_EQ(Vu0Cur_ProjectPoints(cur, pts, 3), 0);
    EXPECT_EQ(Str(cur[1]), Str(out[1]));
    EXPECT_EQ(Str(cur[2]), Str(Sentinel()));

    // With the middle point moved in front, (200 + 2048 * 8) / 8 = 2073 is on the area, so the
    // loop runs to the end and returns 1. The third slot is now filled: 2048 * 4 / 4 = 2048, with
    // w = 4.
    pts[1] = V4(2, 2, 8, 1);
    EXPECT_EQ(Mtx_ProjectPoints(out, &m, pts, 3), 1);
    EXPECT_EQ(Str(out[2]), Str(I4(2048 * 16, 2048 * 16, 1, 4)));
}

// The count is checked only after a point has been projected, so a count of 0 still reads one
// point and writes one output. Callers must therefore supply at least one valid element of each.
TEST_F(Vu0ProjectTest, PointLoopProjectsTheFirstPointEvenForACountBelowOne) {
    Vec4 pts[2] = {V4(2048, 2048, 0, 1), V4(1, 1, 1, 1)};
    IVec4 out[2] = {Sentinel(), Sentinel()};
    EXPECT_EQ(Vu0Cur_ProjectPoints(out, pts, 0), 1);
    EXPECT_EQ(Str(out[0]), Str(I4(32768, 32768, 0, 1)));
    EXPECT_EQ(Str(out[1]), Str(Sentinel()));
}

TEST_F(Vu0ProjectTest, TextureVectors) {
    const Mtx44 id = IdentityMtx();
    Vec4 pts[2] = {V4(1000, 1000, 4, 2), V4(1000, 1000, 4, 4)};
    // The third component of uv, 9, must not show up in any result: that slot of the output
    // carries q instead.
    Vec4 uv[2] = {V4(0.5f, 0.25f, 9, 77), V4(1, 2, 9, 78)};
    Vec4 stq[2];
    IVec4 out[2];

    // Single point: q = 1/2 on u, v and the axis register's 1.0; w is uv.w.
    EXPECT_EQ(Vu0Cur_ProjectPointStq(&out[0], &stq[0], &pts[0], &uv[0]), 1);
    EXPECT_VEC_BITS(stq[0], V4(0.25f, 0.125f, 0.5f, 77));
    EXPECT_EQ(Mtx_ProjectPointStq(&out[1], &stq[1], &id, &pts[0], &uv[0]), 1);
    EXPECT_VEC_BITS(stq[1], V4(0.25f, 0.125f, 0.5f, 77));
    EXPECT_EQ(Str(out[1]), Str(I4(8000, 8000, 2, 2)));

    // Several points: built in vf7 (current) / vf14 (given matrix), whose w is kept.
    gRefVu0.vf[7].u[3] = 0x12345678;
    gRefVu0.vf[14].u[3] = 0x0BADF00D;
    Vu0Cur_LoadIdentity();
    EXPECT_EQ(Vu0Cur_ProjectPointsStq(out, stq, pts, uv, 2), 1);
    // The first point has w = 2, so q = 0.5 and (0.5, 0.25) becomes (0.25, 0.125). The second has
    // w = 4, so q = 0.25 and (1, 2) becomes (0.25, 0.5).
    EXPECT_VEC_BITS(stq[0], V4b(B(0.25f), B(0.125f), B(0.5f), 0x12345678));
    EXPECT_VEC_BITS(stq[1], V4b(B(0.25f), B(0.5f), B(0.25f), 0x12345678));
    // The register keeps the last texture vector built, which callers can observe after the loop.
    EXPECT_VEC_BITS(VfVec(7), stq[1]);
    EXPECT_EQ(Mtx_ProjectPointsStq(out, stq, &id, pts, uv, 2), 1);
    EXPECT_VEC_BITS(stq[1], V4b(B(0.25f), B(0.5f), B(0.25f), 0x0BADF00D));
    EXPECT_EQ(gRefVu0.vf[7].u[3], 0x12345678u);

    // A failing point still gets its outputs; the next is untouched.
    Vec4 behind[2] = {V4(10, 10, 1, -1), V4(1, 1, 1, 1)};
    Vec4 stq2[2] = {V4(0, 0, 0, 0), V4(9, 9, 9, 9)};
    EXPECT_EQ(Vu0Cur_ProjectPointsStq(out, stq2, behind, uv, 2), 0);
    EXPECT_VEC_BITS(stq2[0], V4b(B(-0.5f), B(-0.25f), B(-1), 0x12345678));
    EXPECT_VEC_BITS(stq2[1], V4(9, 9, 9, 9));
}

TEST_F(Vu0ProjectTest, FastProductMatchesTheInstructionSequence) {
    std::mt19937 rng(1234);
    // Biased exponents from 100 to 150 keep each product near 2^-54 to 2^48, far from overflow and
    // underflow. Zeros of either sign make up about one value in 16, since the sign of a zero
    // result must match as well.
    std::uniform_int_distribution<u32> exp(100, 150), frac(0, 0x7FFFFF), sign(0, 1), zero(0, 15);
    auto value = [&]() -> f32 {
        if (zero(rng) == 0) return F32(sign(rng) << 31);  // signed zeros now and then
        return F32((sign(rng) << 31) | (exp(rng) << 23) | frac(rng));
    };
    int accepted = 0;
    for (int n = 0; n < 20000; n++) {
        Mtx44 m;
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) m.m[r][c] = value();
        Vec4 v{value(), value(), value(), value()};
        Vec4 fast = mtx_apply(&m.m[0][0], v), seq = mtx_applySeq(&m.m[0][0], v);
        // Comparing the hex text makes this a bit-for-bit check, in which +0 and -0 count as
        // different.
        ASSERT_EQ(Hex(fast), Hex(seq)) << "case " << n;
        u32 in[4], fastOut[4];
        memcpy(in, &v, sizeof in);
        // The fast routine reports whether it took the input. Counting its answers guards against
        // a test that passes only because the sequence was compared with itself.
        accepted += Port_FastMtxApply(&m.r[0].u[0], in, fastOut);
    }
    EXPECT_GT(accepted, 10000);  // the comparison above mostly exercised the fast path
}

TEST_F(Vu0ProjectTest, SetMultiplyOfEveryFixedSet) {
    // Each fixed set is a group of registers starting at first, with its own load, store and
    // multiply. One table lets all three go through the same checks.
    struct Set {
        int first;
        void (*load)(const Mtx44 *);
        void (*store)(Mtx44 *);
        void (*setMul)(const Mtx44 *, const Mtx44 *);
    } sets[] = {{kVu0Clip, Vu0Clip_LoadMtx, Vu0Clip_StoreMtx, Vu0Clip_SetMulMtx},
                {kVu0Screen, Vu0Screen_LoadMtx, Vu0Screen_StoreMtx, Vu0Screen_SetMulMtx},
                {kVu0View, Vu0View_LoadMtx, Vu0View_StoreMtx, Vu0View_SetMulMtx}};
    const Mtx44 id = IdentityMtx();
    for (const Set &s : sets) {
        Mtx44 got, odd;
        // The 16 words are all different, from 0x7F800000 for [0][0] to 0x7F80000F for [3][3], so
        // a swapped or repeated element shows. A load or store that did arithmetic instead of
        // moving bits could change them.
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) odd.r[r].u[c] = 0x7F800000u | (r << 2) | c;  // NaN patterns
        s.load(&odd);
        // Row 3 must sit in the fourth register from first, as other code addresses these
        // registers by number.
        EXPECT_EQ(Hex(gRefVu0.vf[s.first + 3]), Hex(odd.r[3]));
        s.store(&got);
        EXPECT_MTX_BITS(got, odd);

        // An identity on either side must return the other factor exactly; the next product then
        // fixes the order, rows of the second argument times the first.
        s.setMul(&id, &kA);
        s.store(&got);
        EXPECT_MTX_BITS(got, kA);
        s.setMul(&kA, &id);
        s.store(&got);
        EXPECT_MTX_BITS(got, kA);
        s.setMul(&kA, &kB);
        s.store(&got);
        EXPECT_MTX_BITS(got, kBA);
        s.load(&kA);
        s.store(&got);
        got = kB;
        s.setMul(&kA, &got);  // arguments may alias
        s.store(&got);
        EXPECT_MTX_BITS(got, kBA);
    }
    // None of the loads or products on the fixed sets may disturb the current matrix.
    EXPECT_MTX_BITS(CurMtx(), IdentityMtx());
}

TEST_F(Vu0ProjectTest, ViewFromRotationAndTranslationKeepsTheCurrentMatrix) {
    Vu0Cur_LoadMtx(&kA);
    // A known stack index lets the test find where the builder saves the current matrix.
    gRefVu0.vi[kVu0StackVi] = 8;
    Vec4 rot = V4(0, 0, 0, 0), trans = V4(1, 2, 3, 1);
    Vu0View_SetRotTrans(&rot, &trans);
    Mtx44 view;
    Vu0View_StoreMtx(&view);
    EXPECT_MTX_BITS(view, Rows(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, 1, 0), V4(1, 2, 3, 1)));
    EXPECT_MTX_BITS(CurMtx(), kA);
    // The index is back at 8, so the push and the pop balance. The saved rows stay behind in
    // memory at 8 to 11, which is why they can still be compared with kA.
    EXPECT_EQ(gRefVu0.vi[kVu0StackVi], 8);
    for (int k = 0; k < 4; k++) EXPECT_EQ(Hex(gRefVu0.mem[8 + k]), Hex(kA.r[k]));  // pushed there

    // Moving by (1, 1, 1) through the identity rotation adds to row 3.
    Vec4 step = V4(1, 1, 1, 1);
    Vu0View_ApplyTransRot(&rot, &step);
    Vu0View_StoreMtx(&view);
    EXPECT_VEC_BITS(view.row[3], V4(2, 3, 4, 1));
    EXPECT_MTX_BITS(CurMtx(), kA);
}

TEST_F(Vu0ProjectTest, ViewBuildersAndRotateYXZTurnOppositeWaysAboutY) {
    Vec4 rot = V4(0, 0.5f, 0, 0), none = V4(0, 0, 0, 1);
    Vu0View_SetRotTrans(&rot, &none);
    Mtx44 view;
    Vu0View_StoreMtx(&view);
    Vu0Cur_LoadIdentity();
    Vu0Cur_RotateYXZ(&rot);
    Mtx44 cur = CurMtx();
    EXPECT_EQ(view.m[0][0].bits, cur.m[0][0].bits);
    // Without this check, a rotation that left both elements at zero could satisfy the sign-flip
    // comparisons below without turning anything.
    EXPECT_NE(view.m[0][2].bits & 0x7FFFFFFF, 0u);
    // Flipping just the sign bit means that the sines agree in every other bit, so the two
    // builders differ only in direction about y.
    EXPECT_EQ(view.m[0][2].bits, cur.m[0][2].bits ^ kNegZero);
    EXPECT_EQ(view.m[2][0].bits, cur.m[2][0].bits ^ kNegZero);

    // Rotating an identity view by the same angle with ApplyTransRot gives the same axes.
    const Mtx44 id = IdentityMtx();
    Vu0View_LoadMtx(&id);
    Vu0View_ApplyTransRot(&rot, &none);
    Mtx44 applied;
    Vu0View_StoreMtx(&applied);
    for (int r = 0; r < 3; r++) EXPECT_VEC_BITS(applied.row[r], view.row[r]);
}

TEST_F(Vu0ProjectTest, EulerRotationWithZeroAnglesIsTheIdentity) {
    Vec4 zero = V4(0, 0, 0, 0), v = V4(1.5f, -2, 3, 0.25f), out;
    Vu0Cur_RotEulerMulVec4(&out, &zero, &v);
    EXPECT_VEC_BITS(out, v);
    EXPECT_MTX_BITS(CurMtx(), IdentityMtx());
    Vu0Cur_RotEulerMulVec3(&out, &zero, &v);
    EXPECT_VEC_BITS(out, v);

    // A current matrix other than the identity shows two things: the standalone function does not
    // let it into the result, and it does not overwrite it.
    Vu0Cur_LoadMtx(&kA);
    Vec4_RotateEuler(&out, &zero, &v);
    EXPECT_VEC_BITS(out, v);
    EXPECT_MTX_BITS(CurMtx(), kA);  // untouched
}

TEST_F(Vu0ProjectTest, EulerRotationOfAVectorMatchesTheMatrixRotation) {
    Vec4 angles = V4(0.3f, -1.2f, 2.5f, 0), v = V4(1, 2, 3, 1), out, cur;
    Mtx44 m;
    const Mtx44 id = IdentityMtx();
    // The reference comes from the separate matrix path: build the rotation on an identity, then
    // multiply the vector by it.
    Mtx_RotateZXY(&m, &id, &angles);
    Vec4 expect;
    Mtx_MulVec4(&expect, &m, &v);
    Vec4_RotateEuler(&out, &angles, &v);
    EXPECT_VEC_BITS(out, expect);
    Vu0Cur_RotEulerMulVec4(&cur, &angles, &v);
    EXPECT_VEC_BITS(cur, expect);
    EXPECT_MTX_BITS(CurMtx(), m);  // keeps the rotation
    // The current matrix already holds this rotation from the previous call. Getting the same
    // vector again shows that the call builds its rotation afresh instead of turning further.
    Vu0Cur_RotEulerMulVec3(&cur, &angles, &v);
    // The three-component form passes the input's w through rather than computing it.
    expect.w = v.w;
    EXPECT_VEC_BITS(cur, expect);
}

// Run only as a child process with QOR_VU_NEAREST=1 (below).
TEST(Vu0SwitchChild, DISABLED_NearestRoundingTakesTheSequence) {
    // (1.5 + 2^-23)^2 = 2.25 + 1.5 units + 2^-46: toward zero 0x40100001, nearest 0x40100002.
    Mtx44 m = Rows(V4b(0x3FC00001, 0, 0, 0), V4(0, 0, 0, 0), V4(0, 0, 0, 0), V4(0, 0, 0, 0));
    Vec4 v = V4b(0x3FC00001, 0, 0, 0), out;
    Mtx_MulVec4(&out, &m, &v);
    EXPECT_EQ(out.x.bits, 0x40100002u);
}

TEST(Vu0SwitchTest, NearestRoundingSwitchBypassesTheFastProduct) {
    char self[4096];
    // readlink does not terminate the string, so one byte of the buffer is held back for the zero
    // stored below.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    // The switch is given through the child's environment, so this process keeps the default
    // rounding, which the end of the test checks. The DISABLED_ prefix keeps the child test out of
    // normal runs, so it takes both the flag and the exact filter to run it.
    TestRunResult r = Test_Run({self, "--gtest_also_run_disabled_tests",
                                "--gtest_filter=Vu0SwitchChild.DISABLED_NearestRoundingTakesTheSequence"},
                               {"QOR_VU_NEAREST=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Exit status 0 is not enough: a filter that matches nothing also succeeds. The summary must
    // say that one test really passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;

    Mtx44 m = Rows(V4b(0x3FC00001, 0, 0, 0), V4(0, 0, 0, 0), V4(0, 0, 0, 0), V4(0, 0, 0, 0));
    Vec4 v = V4b(0x3FC00001, 0, 0, 0), out;
    Mtx_MulVec4(&out, &m, &v);
    EXPECT_EQ(out.x.bits, 0x40100001u);  // default rules here
}

namespace {
// Rows with 'c', 's', '-s' (cosine and sine of the angle), '1' and '0' (either signed zero).
using RowSpec = const char *[4][4];
// Checks rows 0 to 2 only, leaving the translation row to the caller. Zeros may have either sign,
// everything else must match bit for bit, and any text other than the listed ones is taken as "1".
void ExpectRows(const Mtx44 &m, const RowSpec &spec, u32 s, u32 c, const char *what) {
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 4; k++) {
            std::string e = spec[r][k];
            u32 got = m.r[r].u[k];
            if (e == "0")
                EXPECT_EQ(got & 0x7FFFFFFF, 0u) << what << " [" << r << "][" << k << "]";
            else
                EXPECT_EQ(got, e == "c" ? c : e == "s" ? s : e == "-s" ? s ^ kNegZero : kOneBits)
                    << what << " [" << r << "][" << k << "]";
        }
}
}  // namespace

TEST_F(Vu0ProjectTest, ViewBuildersAndRotateYXZTurnEachAxisAsSpecified) {
    const f32 a = F(0.5f);
    // The expected sine and cosine come from the port's own functions, since the elements are
    // compared by their bits and not within a tolerance.
    const u32 s = Port_sinf(a).bits, c = Port_cosf(a).bits;
    struct Case {
        Vec4 rot;
        // The view and yxz tables differ only in the case about y, where the two sines trade
        // signs.
        RowSpec view, yxz;
    } cases[] = {
        {V4(0.5f, 0, 0, 0),
         {{"1", "0", "0", "0"}, {"0", "c", "-s", "0"}, {"0", "s", "c", "0"}},
         {{"1", "0", "0", "0"}, {"0", "c", "-s", "0"}, {"0", "s", "c", "0"}}},
        {V4(0, 0.5f, 0, 0),
         {{"c", "0", "s", "0"}, {"0", "1", "0", "0"}, {"-s", "0", "c", "0"}},
         {{"c", "0", "-s", "0"}, {"0", "1", "0", "0"}, {"s", "0", "c", "0"}}},
        {V4(0, 0, 0.5f, 0),
         {{"c", "-s", "0", "0"}, {"s", "c", "0", "0"}, {"0", "0", "1", "0"}},
         {{"c", "-s", "0", "0"}, {"s", "c", "0", "0"}, {"0", "0", "1", "0"}}},
    };
    const Vec4 none = V4(0, 0, 0, 1);
    const Mtx44 id = IdentityMtx();
    for (const Case &k : cases) {
        Mtx44 m;
        Vu0View_SetRotTrans(&k.rot, &none);
        Vu0View_StoreMtx(&m);
        ExpectRows(m, k.view, s, c, "SetRotTrans");
        // ApplyTransRot works on the view already there, so it starts from an identity to be
        // comparable with SetRotTrans, which builds from nothing.
        Vu0View_LoadMtx(&id);
        Vu0View_ApplyTransRot(&k.rot, &none);
        Vu0View_StoreMtx(&m);
        ExpectRows(m, k.view, s, c, "ApplyTransRot");
        Vu0Cur_LoadIdentity();
        Vu0Cur_RotateYXZ(&k.rot);
        ExpectRows(CurMtx(), k.yxz, s, c, "RotateYXZ");
    }
}

TEST_F(Vu0ProjectTest, ViewTranslationIsCarriedThroughTheRotation) {
    // About z by pi/2 (cos ~ 0, sin ~ 1): the translation (1, 0, 0) turns onto -y.
    const Vec4 rot = V4b(0, 0, 0x3FC90FDB, 0), trans = V4(1, 0, 0, 1);
    Vu0View_SetRotTrans(&rot, &trans);
    Mtx44 view;
    Vu0View_StoreMtx(&view);
    Vec4 expect;
    // The translation row is cleared before the product. trans has w = 1, so a row 3 left in place
    // would be added to the rotated vector a second time.
    Mtx44 rotOnly = view;
    rotOnly.row[3] = V4(0, 0, 0, 1);
    Mtx_MulVec4(&expect, &rotOnly, &trans);
    expect.w = trans.w;
    EXPECT_VEC_BITS(view.row[3], expect);
    // Checks the value without the matrix product: row 0 of a rotation about z is (c, -s, 0), so
    // (1, 0, 0) gives y = -s, the sine with its sign bit flipped.
    EXPECT_EQ(view.row[3].y.bits, Port_sinf(F32(0x3FC90FDB)).bits ^ kNegZero);
}

// The batch projections take their products several points at a time; each must give what
// projecting the points one by one gives: the same outputs up to and including the first point
// off screen, the same answer, the same registers. Points on screen, behind the camera, with
// special values, and batches longer than one block of products.
struct BatchCase {
    const char *name;
    // One signature serves all the forms, so those without texture vectors ignore stq and uv, and
    // those using the current matrix load m first.
    int (*batch)(IVec4 *out, Vec4 *stq, const Mtx44 &m, const Vec4 *v, const Vec4 *uv, int n);
    int (*single)(IVec4 *out, Vec4 *stq, const Mtx44 &m, const Vec4 *v, const Vec4 *uv);
};
namespace {
const BatchCase kBatchCases[] = {
    {"Mtx",
     [](IVec4 *o, Vec4 *, const Mtx44 &m, const Vec4 *v, const Vec4 *, int n) {
         return Mtx_ProjectPoints(o, &m, v, n);
     },
     [](IVec4 *o, Vec4 *, const Mtx44 &m, const Vec4 *v, const Vec4 *) { return Mtx_ProjectPoint(o, &m, v); }},
    {"Cur",
     [](IVec4 *o, Vec4 *, const Mtx44 &m, const Vec4 *v, const Vec4 *, int n) {
         Vu0Cur_LoadMtx(&m);
         return Vu0Cur_ProjectPoints(o, v, n);
     },
     [](IVec4 *o, Vec4 *, const Mtx44 &m, const Vec4 *v, const Vec4 *) {
         Vu0Cur_LoadMtx(&m);
         return Vu0Cur_ProjectPoint(o, v);
     }},
    {"MtxStq",
     [](IVec4 *o, Vec4 *stq, const Mtx44 &m, const Vec4 *v, const Vec4 *uv, int n) {
         return Mtx_ProjectPointsStq(o, stq, &m, v, uv, n);
     },
     [](IVec4 *o, Vec4 *stq, const Mtx44 &m, const Vec4 *v, const Vec4 *uv) {
         int ok = Mtx_ProjectPointStq(o, stq, &m, v, uv);
         stq->w = VfVec(14).w;  // the batch form builds in vf14 and keeps its w
         // Copies only x, y and z, 12 bytes, so that vf14 ends as the batch form leaves it and its
         // w survives for the next point. Otherwise the comparison of the whole register state
         // would fail.
         memcpy(&gRefVu0.vf[14], stq, 12);
         return ok;
     }},
};
}  // namespace

class Vu0ProjectBatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(Vu0ProjectBatchTest, EqualsPointByPoint) {
    // This fixture only carries the parameter and does not derive from Vu0Test, so the body has to
    // set up the register state itself.
    Vu0_ResetState();
    Vu0_Init();
    std::mt19937 rng(808);
    // About a quarter of the values are special: zero, exponent 255 or a denormal, or any normal
    // exponent. The rest have exponents 125 to 132, magnitudes from 0.25 to just under 64, with
    // one in four negative.
    auto coord = [&]() -> u32 {
        switch (rng() % 12) {
        case 0: return 0;
        case 1: return rng() % 2 ? 0x7F800000 : 0x00000003;  // exponent 255, denormal
        case 2: return (rng() & 0x807FFFFFu) | ((1 + rng() % 254) << 23);
        default: return (rng() % 4 == 0 ? 0x80000000u : 0) | ((125 + rng() % 8) << 23) | (rng() & 0x7FFFFF);
        }
    };
    for (int t = 0; t < 3000; t++) {
        Mtx44 m{};
        // The constants are 10, 2048 and 1, so screen x is (10x + 2048z) / z = 2048 + 10x / z.
        // With z from 1 to 2 and x below 64 in size, that stays between 1408 and 2688, inside the
        // area.
        m.r[0].u[0] = 0x41200000;  // on-screen mostly: x, y around 2048, w = z
        m.r[1].u[1] = 0x41200000;
        m.r[2].u[0] = m.r[2].u[1] = 0x45000000;
        m.r[2].u[2] = m.r[2].u[3] = 0x3F800000;
        // Every third case replaces one random matrix element, which brings special values and
        // off-screen results into the products.
        if (t % 3 == 0) m.r[rng() % 4].u[rng() % 4] = coord();
        const int n = 1 + (int)(rng() % 40);
        Vec4 v[40], uv[40];
        for (int i = 0; i < n; i++) {
            v[i] = V4b(coord(), coord(), rng() % 8 ? (0x3F800000 | (rng() & 0x7FFFFF)) : coord(), 0x3F800000);
            uv[i] = V4b(coord(), coord(), coord(), coord());
        }
        const bool inPlace = t % 4 == 1;  // outputs over the points
        // Both runs must begin with identical registers, so the state is saved here and put back
        // before the single-point run.
        RefVu0State start = gRefVu0;
        IVec4 outA[40], outB[40];
        Vec4 stqA[40], stqB[40], pts[40];
        for (int i = 0; i < 40; i++) outA[i] = outB[i] = Sentinel(), stqA[i] = stqB[i] = V4b(1, 2, 3, 4);
        // The batch works on a copy, because an in-place run overwrites its points while the
        // single-point run still needs the originals in v.
        memcpy(pts, v, sizeof v);
        int okA = GetParam().batch(inPlace ? reinterpret_cast<IVec4 *>(pts) : outA, stqA, m, pts, uv, n);
        if (inPlace) memcpy(outA, pts, sizeof pts);
        RefVu0State afterA = gRefVu0;
        gRefVu0 = start;
        int okB = 1, i = 0;
        do {
            okB = GetParam().single(&outB[i], &stqB[i], m, &v[i], &uv[i]);
        } while (okB && ++i < n);
        ASSERT_EQ(okA, okB) << "case " << t;
        // The failing point's output counts as written: a stop at i = 4 means five outputs to
        // compare.
        int written = okB ? n : i + 1;
        for (int k = 0; k < written; k++) ASSERT_EQ(Str(outA[k]), Str(outB[k])) << "case " << t << " point " << k;
        // In place, the slots after the stop held points and not the sentinel, so this check
        // applies only to separate outputs.
        if (!inPlace) {
            for (int k = written; k < n; k++)
                ASSERT_EQ(Str(outA[k]), Str(Sentinel())) << "case " << t << " point " << k;
        }
        // Covers all 40 entries, so it also catches texture vectors written past the stop, or
        // written at all by the forms that have none.
        ASSERT_EQ(memcmp(stqA, stqB, sizeof stqA), 0) << "case " << t;
        ASSERT_EQ(memcmp(&afterA, &gRefVu0, sizeof afterA), 0) << "case " << t;
    }
}

INSTANTIATE_TEST_SUITE_P(Batches, Vu0ProjectBatchTest, ::testing::ValuesIn(kBatchCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The batched product gives each point what Mtx_MulVec4 gives it alone, apart or in place, with
// special values and past one block of products, and leaves the register file alone.
TEST_F(Vu0ProjectTest, MulVec4NEqualsPointByPoint) {
    std::mt19937 rng(4242);
    // Three in ten values are special. The others have exponents 120 to 135, magnitudes from 2^-7
    // to just under 512.
    auto word = [&]() -> u32 {
        switch (rng() % 10) {
        case 0: return rng() % 2 ? 0 : kNegZero;
        case 1: return rng() % 2 ? 0x7F800000 : 0x00000003;  // exponent 255, denormal
        case 2: return (rng() & 0x807FFFFFu) | ((1 + rng() % 254) << 23);
        default: return (rng() % 3 == 0 ? 0x80000000u : 0) | ((120 + rng() % 16) << 23) | (rng() & 0x7FFFFF);
        }
    };
    for (int t = 0; t < 2000; t++) {
        Mtx44 m;
        // Every fourth matrix may hold special values; the others have ordinary positive elements
        // only.
        for (int k = 0; k < 16; k++) m.r[k / 4].u[k % 4] = t % 4 ? ((120 + rng() % 16) << 23) | (rng() & 0x7FFFFF) : word();
        const int n = 1 + (int)(rng() % 20);
        Vec4 v[20], got[20], want[20];
        for (int i = 0; i < n; i++) v[i] = V4b(word(), word(), word(), rng() % 2 ? 0x3F800000 : word());
        for (int i = 0; i < n; i++) Mtx_MulVec4(&want[i], &m, &v[i]);
        // Taken after the single products, so that only the batched call is held to leaving the
        // registers unchanged.
        const RefVu0State before = gRefVu0;
        if (t % 2) {
            memcpy(got, v, sizeof v);
            // Source and destination are the same array, so a point must not be overwritten before
            // it has been read.
            Mtx_MulVec4N(got, &m, got, n);
        } else {
            Mtx_MulVec4N(got, &m, v, n);
        }
        for (int i = 0; i < n; i++) ASSERT_EQ(memcmp(&got[i], &want[i], sizeof(Vec4)), 0) << "case " << t << " point " << i;
        ASSERT_EQ(memcmp(&before, &gRefVu0, sizeof before), 0) << "case " << t;
    }
}

// Projecting each point in one batch gives every point what projecting it alone gives (no stop
// at a point off screen), with special values, and leaves the register file alone.
TEST_F(Vu0ProjectTest, ProjectEachEqualsPointByPoint) {
    std::mt19937 rng(5151);
    auto word = [&]() -> u32 {
        switch (rng() % 10) {
        case 0: return rng() % 2 ? 0 : kNegZero;
        case 1: return rng() % 2 ? 0x7F800000 : 0x00000003;  // exponent 255, denormal
        case 2: return (rng() & 0x807FFFFFu) | ((1 + rng() % 254) << 23);
        default: return (rng() % 3 == 0 ? 0x80000000u : 0) | ((120 + rng() % 16) << 23) | (rng() & 0x7FFFFF);
        }
    };
    for (int t = 0; t < 2000; t++) {
        Mtx44 m{};
        m.r[0].u[0] = 0x41200000;  // on screen mostly, as the batch test's matrix
        m.r[1].u[1] = 0x41200000;
        m.r[2].u[0] = m.r[2].u[1] = 0x45000000;
        m.r[2].u[2] = m.r[2].u[3] = 0x3F800000;
        if (t % 3 == 0) m.r[rng() % 4].u[rng() % 4] = word();
        Vu0Cur_LoadMtx(&m);
        const int n = 1 + (int)(rng() % 16);
        Vec4 v[16];
        IVec4 got[16], want[16];
        // z can be negative here, and w equals z for the plain matrix, so many points fall behind
        // the camera. That exercises carrying on after a failing point.
        for (int i = 0; i < n; i++) v[i] = V4b(word(), word(), word(), rng() % 2 ? 0x3F800000 : word());
        for (int i = 0; i < n; i++) Vu0Cur_ProjectPoint(&want[i], &v[i]);
        // The single projections come first, so any register they change is already in the
        // snapshot and only the batch call is measured.
        const RefVu0State before = gRefVu0;
        Vu0Cur_ProjectEach(got, v, n);
        for (int i = 0; i < n; i++) ASSERT_EQ(Str(got[i]), Str(want[i])) << "case " << t << " point " << i;
        ASSERT_EQ(memcmp(&before, &gRefVu0, sizeof before), 0) << "case " << t;
    }
}
