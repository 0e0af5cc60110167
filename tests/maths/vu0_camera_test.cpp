// Camera, normal-light, view-to-screen and drop-shadow matrices, and the z-axis Euler angles.
#include "port/fpu/mathf.h"
#include "vu0/camera.h"
#include "vu0_test_util.h"

using Vu0CameraTest = Vu0Test;

namespace {
const u32 kZ = 0, kN = kNegZero;
}

TEST_F(Vu0CameraTest, ViewScreenMatchesTheConsoleRows) {
    Mtx44 m;
    Mtx_MakeViewScreen(&m, F(512), F(1), F(0.5f), F(2048), F(2048), F(0), F(65535), F(1), F(1000));
    EXPECT_MTX_BITS(m, Rows(V4(512, 0, 0, 0), V4(0, 256, 0, 0), V4b(B(2048), B(2048), 0xC2833381, kOneBits),
                            V4b(kZ, kZ, 0x4780204C, kZ)));
}

TEST_F(Vu0CameraTest, ViewScreenWithAnEmptyDepthRangeHasZeroDepthScale) {
    Mtx44 m;
    Mtx_MakeViewScreen(&m, F(512), F(1), F(1), F(0), F(0), F(100), F(100), F(1), F(1000));
    EXPECT_EQ(m.m[3][2].bits, kZ);  // l = 0 x ... = +0
}

TEST_F(Vu0CameraTest, DropShadowFromAPoint) {
    Mtx44 m;
    Vec4 lp = V4(3, 10, -2, 123);
    Mtx_MakeDropShadow(&m, &lp, F(0), F(1), F(0.25f), 1);
    EXPECT_MTX_BITS(m, Rows(V4b(B(-8.5f), kZ, kN, kZ), V4(3, 1.5f, -2, 1), V4(0.75f, 2.5f, -9, 0.25f),
                            V4(-3, -10, 2, -9.5f)));
}

TEST_F(Vu0CameraTest, DropShadowAlongADirectionLandsOnThePlane) {
    // Light straight down onto y = 1: every point maps to (x, 1, z, 1).
    Mtx44 m;
    Vec4 lp = V4(0, -1, 0, 0);
    Mtx_MakeDropShadow(&m, &lp, F(0), F(1), F(0), 0);
    EXPECT_MTX_BITS(m, Rows(V4b(kOneBits, kN, kZ, kZ), V4b(kZ, kZ, kZ, kZ), V4b(kZ, kN, kOneBits, kZ),
                            V4b(kN, kOneBits, kN, kOneBits)));
    // lp.w is never read.
    Mtx44 other;
    lp.w = F(-7);
    Mtx_MakeDropShadow(&other, &lp, F(0), F(1), F(0), 0);
    EXPECT_MTX_BITS(other, m);
}

TEST_F(Vu0CameraTest, DropShadowInModeZeroWritesPositiveZeroInTheLastColumn) {
    Mtx44 m;
    for (auto &row : m.row) row = V4(9, 9, 9, 9);
    Vec4 lp = V4(0.5f, -2, 0.25f, 1);
    Mtx_MakeDropShadow(&m, &lp, F(-0.5f), F(1), F(2), 0);
    for (int i = 0; i < 3; i++) EXPECT_EQ(m.m[i][3].bits, kZ) << i;
    // A direction parallel to the plane (dot = +0) saturates F at -MAX instead of failing.
    lp = V4(1, 0, 0, 0);
    Mtx_MakeDropShadow(&m, &lp, F(0), F(1), F(0), 0);
    EXPECT_EQ(m.m[3][0].bits, 0x7F7FFFFFu);  // -MAX x -1
    EXPECT_EQ(m.m[3][3].bits, kZ);           // -MAX x -0
}

TEST_F(Vu0CameraTest, CameraAlongZIsTheIdentity) {
    Mtx44 m;
    Vec4 pos = V4(0, 0, 0, 0), zdir = V4(0, 0, 1, 0), ydir = V4(0, 1, 0, 0);
    Mtx_MakeCamera(&m, &pos, &zdir, &ydir);
    EXPECT_MTX_BITS(m, IdentityMtx());
    pos = V4(1, 2, 3, 1);
    Mtx_MakeCamera(&m, &pos, &zdir, &ydir);
    EXPECT_MTX_BITS(m, Rows(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, 1, 0), V4(-1, -2, -3, 1)));
}

TEST_F(Vu0CameraTest, CameraRecomputesTheYAxisFromZAndX) {
    // ydir only fixes the plane of x: a ydir tilted within the y-z plane gives the same camera
    // (both cross products have length 1, so no rounding differs).
    Mtx44 straight, tilted;
    Vec4 pos = V4(4, 5, 6, 1), zdir = V4(0, 0, 1, 0), ydir = V4(0, 1, 0, 0), ytilt = V4(0, 1, 1, 0);
    Mtx_MakeCamera(&straight, &pos, &zdir, &ydir);
    Mtx_MakeCamera(&tilted, &pos, &zdir, &ytilt);
    EXPECT_MTX_BITS(tilted, straight);
}

TEST_F(Vu0CameraTest, NormalLightKeepsTheReversedZerosNegative) {
    Mtx44 m;
    Vec4 l0 = V4(1, 0, 0, 0), l1 = V4(0, 1, 0, 0), l2 = V4(0, 0, 1, 0);
    Mtx_MakeNormalLight(&m, &l0, &l1, &l2);
    EXPECT_MTX_BITS(m, Rows(V4b(B(-1), kN, kN, kZ), V4b(kN, B(-1), kN, kZ), V4b(kN, kN, B(-1), kZ),
                            V4b(kZ, kZ, kZ, kOneBits)));
}

TEST_F(Vu0CameraTest, NormalLightNormalisesEachDirection) {
    Mtx44 m;
    Vec4 l0 = V4(0, -4, 0, 5), l1 = V4(3, 0, 4, 0), l2 = V4(0, 0, 0, 0);
    Mtx_MakeNormalLight(&m, &l0, &l1, &l2);
    // Columns are the reversed unit vectors; a zero direction stays (signed) zero.
    EXPECT_EQ(m.m[1][0].bits, kOneBits);
    EXPECT_EQ(m.m[0][1].bits, 0xBF199999u);  // -3 x (1/5 truncated)
    EXPECT_EQ(m.m[2][1].bits, 0xBF4CCCCCu);
    for (int r = 0; r < 3; r++) EXPECT_EQ(m.m[r][2].bits & 0x7FFFFFFF, 0u) << r;
    EXPECT_VEC_BITS(m.row[3], V4b(kZ, kZ, kZ, kOneBits));
}

TEST_F(Vu0CameraTest, AxisZToEulerOfTheIdentity) {
    Mtx44 id = IdentityMtx();
    Vec4 angles = V4(7, 7, 7, 7);
    Mtx_AxisZToEuler(&angles, &id);
    f32 a = Port_atan2f(F(0), F(1));
    EXPECT_VEC_BITS(angles, V4b(a.bits ^ kNegZero, a.bits, kZ, B(7)));
}

TEST_F(Vu0CameraTest, AxisZToEulerAnglesOfATiltedAxis) {
    Mtx44 m = Rows(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(1, -1, 1, 0), V4(9, 9, 9, 1));
    Vec4 angles;
    Mtx_AxisZToEuler(&angles, &m);
    EXPECT_EQ(angles.y.bits, Port_atan2f(F(1), F(1)).bits);  // turned towards +x
    EXPECT_EQ(angles.x.bits, Port_atan2f(F(-1), F32(0x3FB504F3)).bits ^ kNegZero);  // pointing down: positive
    EXPECT_GT(angles.x.bits, 0u);
    EXPECT_LT(angles.x.bits, kNegZero);
}

TEST_F(Vu0CameraTest, CurrentMatrixFormAddsTheTranslationToTheAxis) {
    // Identity rotation, translation (0, 5, 0): the direction is (0, 5, 1), not (0, 0, 1).
    Mtx44 cur = Rows(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 0, 1, 0), V4(0, 5, 0, 1));
    Mtx44 withRow2 = Rows(V4(1, 0, 0, 0), V4(0, 1, 0, 0), V4(0, 5, 1, 0), V4(0, 0, 0, 1));
    Vu0Cur_LoadMtx(&cur);
    Vec4 fromCur = V4(7, 7, 7, 7), expected = fromCur, memoryForm = fromCur;
    Vu0Cur_AxisZToEuler(&fromCur);
    Mtx_AxisZToEuler(&expected, &withRow2);
    EXPECT_VEC_BITS(fromCur, expected);
    Mtx_AxisZToEuler(&memoryForm, &cur);  // the memory form drops the translation
    Mtx44 id = IdentityMtx();
    Mtx_AxisZToEuler(&expected, &id);
    EXPECT_VEC_BITS(memoryForm, expected);
    EXPECT_EQ(fromCur.w.bits, B(7));  // w is not written
}
