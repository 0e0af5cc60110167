// Polygon clipping against one plane, its vertex order and interpolation, and the projection.
#include "vu0/clip.h"
#include "vu0_test_util.h"

using Vu0ClipTest = Vu0Test;

namespace {
// A vertex whose uv and colour are tagged with the position, so interpolation shows everywhere.
RefClipVtx Vtx(float x, float y, float z) {
    RefClipVtx v;
    v.pos = V4(x, y, z, 1);
    v.uv = V4(x * 2, y * 2, 0.5f, 4);
    v.col = V4(x + 100, y + 100, z + 100, 128);
    return v;
}
void ExpectVtx(const RefClipVtx &actual, const RefClipVtx &expected, const char *what) {
    EXPECT_EQ(Hex(actual.pos), Hex(expected.pos)) << what;
    EXPECT_EQ(Hex(actual.uv), Hex(expected.uv)) << what;
    EXPECT_EQ(Hex(actual.col), Hex(expected.col)) << what;
}
const Vec4 kAboveY0 = V4(0, 1, 0, 0);  // inside: y >= 0
}  // namespace

TEST_F(Vu0ClipTest, OneVertexOutsideKeepsTheWalkOrder) {
    // B lies 1 below the plane; A (y = 3) is crossed 3/4 of the way to B, C (y = 1) half way.
    const RefClipVtx A = Vtx(0, 3, 0), B = Vtx(2, -1, 0), C = Vtx(-2, 1, 0);
    RefClipVtx crossAB, crossBC;
    ClipVtx_Lerp(&crossAB, &B, &A, F(0.75f));
    ClipVtx_Lerp(&crossBC, &C, &B, F(0.5f));
    EXPECT_EQ(Hex(crossAB.pos), Hex(V4(1.5f, 0, 0, 1)));
    EXPECT_EQ(Hex(crossBC.pos), Hex(V4(0, 0, 0, 1)));

    RefClipVtx poly[4] = {A, B, C};
    ASSERT_EQ(ClipPoly_ClipPlane(poly, &kAboveY0, 3), 4);
    ExpectVtx(poly[0], A, "A");
    ExpectVtx(poly[1], crossAB, "A->B");
    ExpectVtx(poly[2], crossBC, "B->C");
    ExpectVtx(poly[3], C, "C");

    // Only A outside: crossing(A->B), B, C, crossing(C->A).
    const RefClipVtx A2 = Vtx(0, -1, 0), B2 = Vtx(2, 3, 0), C2 = Vtx(-2, 1, 0);
    RefClipVtx crossA2B2, crossC2A2;
    ClipVtx_Lerp(&crossA2B2, &B2, &A2, F(0.25f));
    ClipVtx_Lerp(&crossC2A2, &A2, &C2, F(0.5f));
    RefClipVtx poly2[4] = {A2, B2, C2};
    ASSERT_EQ(ClipPoly_ClipPlane(poly2, &kAboveY0, 3), 4);
    ExpectVtx(poly2[0], crossA2B2, "A->B");
    ExpectVtx(poly2[1], B2, "B");
    ExpectVtx(poly2[2], C2, "C");
    ExpectVtx(poly2[3], crossC2A2, "C->A");
    EXPECT_EQ(Hex(poly2[0].pos), Hex(V4(0.5f, 0, 0, 1)));
}

TEST_F(Vu0ClipTest, TwoVerticesOutsideLeaveATriangle) {
    const RefClipVtx A = Vtx(0, 2, 0), B = Vtx(2, -2, 0), C = Vtx(-2, -2, 0);
    RefClipVtx poly[4] = {A, B, C, Vtx(9, 9, 9)};
    ASSERT_EQ(ClipPoly_ClipPlane(poly, &kAboveY0, 3), 3);
    ExpectVtx(poly[0], A, "A");
    EXPECT_EQ(Hex(poly[1].pos), Hex(V4(1, 0, 0, 1)));
    EXPECT_EQ(Hex(poly[2].pos), Hex(V4(-1, 0, 0, 1)));
    ExpectVtx(poly[3], Vtx(9, 9, 9), "beyond the count: untouched");
}

TEST_F(Vu0ClipTest, VerticesOnThePlaneAreInside) {
    // Distance +0 and -0 (all terms -0) both count as inside.
    RefClipVtx poly[4] = {Vtx(0, 0, 0), Vtx(-1, -1, -1), Vtx(-2, 0, -1)};
    const RefClipVtx before[3] = {poly[0], poly[1], poly[2]};
    Vec4 minusZero = V4b(B(-1), B(-1), B(-1), kNegZero);
    Vec4 dist[3];
    ClipPlane_DistArray(dist, poly, &minusZero, 1);
    EXPECT_EQ(dist[0].x.bits, kNegZero);
    EXPECT_EQ(ClipPoly_ClipPlane(poly, &minusZero, 3), 3);
    EXPECT_EQ(ClipPoly_ClipPlane(poly, &kAboveY0, 1), 1);
    for (int i = 0; i < 3; i++) ExpectVtx(poly[i], before[i], "unchanged");
}

TEST_F(Vu0ClipTest, AllOutsideOrEmptyGiveZeroAndTouchNothing) {
    RefClipVtx poly[4] = {Vtx(0, -1, 0), Vtx(1, -2, 0), Vtx(2, -3, 0)};
    const RefClipVtx before[3] = {poly[0], poly[1], poly[2]};
    EXPECT_EQ(ClipPoly_ClipPlane(poly, &kAboveY0, 3), 0);
    for (int i = 0; i < 3; i++) ExpectVtx(poly[i], before[i], "unchanged");
    EXPECT_EQ(ClipPoly_ClipPlane(poly, &kAboveY0, 0), 0);
}

TEST_F(Vu0ClipTest, MoreVerticesThanTheBufferHoldsAreRefused) {
    // The working buffer takes 8 input vertices; a larger polygon is dropped, not overrun.
    RefClipVtx poly[10];
    for (int i = 0; i < 10; i++) poly[i] = Vtx((float)i, i % 2 ? -1.0f : 1.0f, 0);
    const RefClipVtx first = poly[0];
    EXPECT_EQ(ClipPoly_ClipPlane(poly, &kAboveY0, 9), 0);
    ExpectVtx(poly[0], first, "unchanged");
    // A zigzag of eight vertices would need twelve outputs: only convex polygons fit, so it is
    // dropped too.
    EXPECT_EQ(ClipPoly_ClipPlane(poly, &kAboveY0, 8), 0);
    ExpectVtx(poly[0], first, "unchanged");
    // A convex octagon cut in half fits.
    RefClipVtx oct[9];
    const float ring[8][2] = {{2, 0}, {1.5f, 1.5f}, {0, 2}, {-1.5f, 1.5f}, {-2, 0}, {-1.5f, -1.5f}, {0, -2}, {1.5f, -1.5f}};
    for (int i = 0; i < 8; i++) oct[i] = Vtx(ring[i][0], ring[i][1], 0);
    Vec4 plane = V4(0, 1, 0, 1);  // y >= -1
    EXPECT_EQ(ClipPoly_ClipPlane(oct, &plane, 8), 7);
}

TEST_F(Vu0ClipTest, DistancesLeaveTheLastInVf6) {
    gRefVu0.vf[6] = Q(1, 2, 3, 4);
    RefClipVtx poly[2] = {Vtx(1, 2, 3), Vtx(4, 5, 6)};
    Vec4 plane = V4(1, 10, 100, -0.5f), dist[2];
    ClipPlane_DistArray(dist, poly, &plane, 2);
    EXPECT_EQ(Hex(dist[0]), Hex(V4b(B(320.5f), 2, 3, 4)));
    EXPECT_EQ(Hex(dist[1]), Hex(V4b(B(653.5f), 2, 3, 4)));
    EXPECT_EQ(Hex(gRefVu0.vf[6]), Hex(Q(B(653.5f), 2, 3, 4)));
}

TEST_F(Vu0ClipTest, EdgeParameterAndLerpEnds) {
    const RefClipVtx a = Vtx(0, 3, 0), b = Vtx(0, -1, 0);
    EXPECT_EQ(ClipPlane_EdgeParam(&kAboveY0, &a, &b, F(3)).bits, B(0.75f));
    RefClipVtx out;
    ClipVtx_Lerp(&out, &a, &b, F(1));
    ExpectVtx(out, a, "t = 1");
    ClipVtx_Lerp(&out, &a, &b, F(0));
    ExpectVtx(out, b, "t = 0");
    out = a;
    ClipVtx_Lerp(&out, &out, &b, F(0.5f));  // out may be an input
    EXPECT_EQ(Hex(out.pos), Hex(V4(0, 1, 0, 1)));
}

TEST_F(Vu0ClipTest, SetsAndCopies) {
    Vec4 pos[2] = {V4(1, 2, 3, 4), V4(5, 6, 7, 8)}, uv[2] = {V4(9, 10, 11, 12), V4(13, 14, 15, 16)},
         col[2] = {V4(17, 18, 19, 20), V4(21, 22, 23, 24)};
    RefClipVtx v[2], w[2];
    ClipVtx_SetArray(v, pos, uv, col, 2);
    EXPECT_EQ(Hex(v[1].uv), Hex(uv[1]));
    ClipVtx_CopyArray(w, v, 2);
    ExpectVtx(w[0], v[0], "copy 0");
    ExpectVtx(w[1], v[1], "copy 1");
    ClipVtx_Copy(&w[0], &v[1]);
    ExpectVtx(w[0], v[1], "copy");
}

TEST_F(Vu0ClipTest, ProjectionGivesGsPointsAndKeepsTheStqW) {
    // Screen-like matrix: x' = 512x/z + 2048, y' = 512y/z + 2048, depth 3 + z, w = z.
    Mtx44 m = Rows(V4(512, 0, 0, 0), V4(0, 512, 0, 0), V4(2048, 2048, 1, 1), V4(0, 0, 3, 0));
    RefClipVtx poly[2] = {Vtx(1, -2, 4), Vtx(0, 0, 2)};
    poly[0].uv = V4(0.5f, 0.25f, 9, 9);
    gRefVu0.vf[13] = Q(0, 0, 0, 0x12345678);
    IVec4 scr[2];
    Vec4 stq[2];
    ClipPoly_ProjectMtx(scr, stq, &m, poly, 2);
    EXPECT_EQ(scr[0].x, (2048 + 128) * 16);
    EXPECT_EQ(scr[0].y, (2048 - 256) * 16);
    EXPECT_EQ(scr[0].z, 1);  // (3 + 4) / 4 truncated
    EXPECT_EQ(scr[0].w, 4);
    EXPECT_EQ(Hex(stq[0]), Hex(V4b(B(0.125f), B(0.0625f), B(0.25f), 0x12345678)));
    EXPECT_EQ(Hex(stq[1]), Hex(V4b(0, 0, B(0.5f), 0x12345678)));
    EXPECT_EQ(gRefVu0.vf[13].u[3], 0x12345678u);

    // The current-matrix form gives the same.
    Vu0Cur_LoadMtx(&m);
    IVec4 scr2[2];
    Vec4 stq2[2];
    ClipPoly_ProjectCur(scr2, stq2, poly, 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(memcmp(&scr2[i], &scr[i], 16), 0) << i;
        EXPECT_EQ(Hex(stq2[i]), Hex(stq[i])) << i;
    }
}
