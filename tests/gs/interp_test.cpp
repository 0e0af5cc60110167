// In-between pictures: the camera kit (products, inverses, camera centre, clip positions, pose extraction,
// pose matrices and blends), and the step count and cost budget.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "port/console/sce_gs.h"
#include "port/gs/gs_entry.h"
#include "port/pacing/vblank.h"
#include "support/test_support.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// Quaternion of a turn by `deg` degrees about a unit axis.
void AxisQuat(double ax, double ay, double az, double deg, double *q) {
    double h = deg * kPi / 360.0;
    q[0] = ax * std::sin(h), q[1] = ay * std::sin(h), q[2] = az * std::sin(h), q[3] = std::cos(h);
}

GsCameraPose Pose(double ax, double ay, double az, double deg, double fy, double ex, double ey, double ez) {
    GsCameraPose p{};
    double n = std::sqrt(ax * ax + ay * ay + az * az);
    AxisQuat(ax / n, ay / n, az / n, deg, p.q);
    p.eye[0] = ex, p.eye[1] = ey, p.eye[2] = ez;
    p.fx = 320.0, p.fy = fy, p.cx = 2048.0, p.cy = 2048.0, p.zs = 16000.0, p.zo = -250.0, p.scale = 0.75;
    return p;
}

void ExpectMatrixNear(const double *a, const double *b, double tol, const std::string &what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol * (1.0 + std::fabs(b[i]))) << what << " element " << i;
}

struct PoseCase {
    const char *name;
    GsCameraPose pose;
};

class CameraPoseTest : public ::testing::TestWithParam<PoseCase> {};

// A pose survives its matrix and extraction (the quaternion up to sign), and its eye is the matrix's
// camera centre.
TEST_P(CameraPoseTest, MatrixThenExtractGivesThePoseBack) {
    const GsCameraPose &want = GetParam().pose;
    double m[16];
    GsCamera_Matrix(want, m);
    GsCameraPose got{};
    ASSERT_EQ(GsCamera_Extract(m, &got), 1);
    EXPECT_NEAR(std::fabs(GsCamera_Dot(got.q, want.q)), 1.0, 1e-9);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got.eye[c], want.eye[c], 1e-6) << c;
    EXPECT_NEAR(got.fx, want.fx, 1e-7);
    EXPECT_NEAR(got.fy, want.fy, 1e-7);
    EXPECT_NEAR(got.cx, want.cx, 1e-7);
    EXPECT_NEAR(got.cy, want.cy, 1e-7);
    EXPECT_NEAR(got.zs, want.zs, 1e-6);
    EXPECT_NEAR(got.zo, want.zo, 1e-6);
    EXPECT_NEAR(got.scale, want.scale, 1e-12);
    double centre[3];
    ASSERT_EQ(interp_camera_centre(m, centre), 1);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], want.eye[c], 1e-6) << c;
    // Blending a pose with itself changes nothing, at any t.
    for (double t : {0.0, 0.3, 1.0}) {
        double b[16];
        ASSERT_EQ(GsCamera_Blend(m, m, t, b), 1);
        ExpectMatrixNear(b, m, 1e-9, "self blend");
    }
}

INSTANTIATE_TEST_SUITE_P(Poses, CameraPoseTest,
                         ::testing::Values(PoseCase{"Straight", Pose(0, 1, 0, 0, 320.0, 0, 0, -500)},
                                           PoseCase{"Turned", Pose(1, 2, -0.5, 37, 224.0, 12.5, -80, 930)},
                                           PoseCase{"TurnedMirrored", Pose(1, 2, -0.5, 37, -224.0, 12.5, -80, 930)},
                                           PoseCase{"HalfTurnMirrored", Pose(0, 1, 0.2, 179, -300.0, -1000, 40, 7)},
                                           PoseCase{"UpsideDown", Pose(1, 0, 0, 180, 300.0, 3, 4, 5)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CameraBlend, MirroredAndUnmirroredDoNotBlend) {
    double a[16], b[16], o[16];
    GsCamera_Matrix(Pose(1, 2, -0.5, 37, -224.0, 12.5, -80, 930), a);
    GsCamera_Matrix(Pose(1, 2, -0.5, 40, 224.0, 12.5, -80, 930), b);
    EXPECT_EQ(GsCamera_Blend(a, b, 0.5, o), 0);
    EXPECT_EQ(GsCamera_Blend(b, a, 0.5, o), 0);
}

// Turns of -20 and -160 degrees about x are extracted with quaternions of opposite sign; the blend takes the
// short way through -90 degrees, not the long way through +90.
TEST(CameraBlend, OppositeSignQuaternionsTakeTheShortWay) {
    GsCameraPose pa = Pose(1, 0, 0, -20, 224.0, 0, 10, -400), pb = Pose(1, 0, 0, -160, 224.0, 0, 30, -200);
    double a[16], b[16], o[16], want[16];
    GsCamera_Matrix(pa, a);
    GsCamera_Matrix(pb, b);
    GsCameraPose ea{}, eb{};
    ASSERT_EQ(GsCamera_Extract(a, &ea), 1);
    ASSERT_EQ(GsCamera_Extract(b, &eb), 1);
    ASSERT_LT(GsCamera_Dot(ea.q, eb.q), 0.0);
    ASSERT_EQ(GsCamera_Blend(a, b, 0.5, o), 1);
    GsCamera_Matrix(Pose(1, 0, 0, -90, 224.0, 0, 20, -300), want);
    ExpectMatrixNear(o, want, 1e-9, "midway");
    // The ends are the two cameras.
    ASSERT_EQ(GsCamera_Blend(a, b, 0.0, o), 1);
    ExpectMatrixNear(o, a, 1e-9, "t 0");
    ASSERT_EQ(GsCamera_Blend(a, b, 1.0, o), 1);
    ExpectMatrixNear(o, b, 1e-9, "t 1");
}

// Nearly equal turns blend linearly and normalised: the result is still a camera of unit quaternion.
TEST(CameraBlend, CloseTurnsBlendLinearly) {
    double a[16], b[16], o[16], want[16];
    GsCamera_Matrix(Pose(0, 1, 0, 10.0, 224.0, 0, 0, -300), a);
    GsCamera_Matrix(Pose(0, 1, 0, 11.0, 224.0, 0, 0, -300), b);
    ASSERT_EQ(GsCamera_Blend(a, b, 0.5, o), 1);
    GsCamera_Matrix(Pose(0, 1, 0, 10.5, 224.0, 0, 0, -300), want);
    ExpectMatrixNear(o, want, 1e-6, "close");
    GsCameraPose p{};
    ASSERT_EQ(GsCamera_Extract(o, &p), 1);
    EXPECT_NEAR(GsCamera_Dot(p.q, p.q), 1.0, 1e-12);
}

struct BadMatrix {
    const char *name;
    std::vector<double> m;
};

std::vector<double> Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
std::vector<double> With(std::vector<double> m, int i, double v) {
    m[i] = v;
    return m;
}

// Degenerate matrices report 0 from every operation rather than infinities; NaN and infinite entries count as
// singular even though a NaN pivot never compares as small.
TEST(CameraKit, SingularMatricesGiveZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const BadMatrix cases[] = {
        {"zero", std::vector<double>(16, 0.0)},
        {"rank three", With(Identity(), 10, 0.0)},
        {"equal columns", {1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"nan", With(Identity(), 5, nan)},
        {"nan off diagonal", With(Identity(), 7, nan)},
        {"infinite", With(Identity(), 0, inf)},
    };
    for (const BadMatrix &c : cases) {
        double o[16] = {}, centre[3] = {7, 7, 7};
        EXPECT_EQ(interp_inverse_d(c.m.data(), o), 0) << c.name;
        float mf[16], of[16];
        for (int i = 0; i < 16; ++i) mf[i] = static_cast<float>(c.m[i]);
        EXPECT_EQ(interp_inverse(mf, of), 0) << c.name;
        EXPECT_EQ(interp_camera_centre(c.m.data(), centre), 0) << c.name;
        EXPECT_EQ(centre[0], 7.0) << c.name;
    }
    // Single precision counts 1e-13 as singular, double precision does not.
    std::vector<double> tiny = With(Identity(), 0, 1e-13);
    float tf[16], of[16];
    for (int i = 0; i < 16; ++i) tf[i] = static_cast<float>(tiny[i]);
    double od[16];
    EXPECT_EQ(interp_inverse(tf, of), 0);
    EXPECT_EQ(interp_inverse_d(tiny.data(), od), 1);
    // The identity inverts but has no camera position; a zero W row has no pose.
    double centre[3];
    EXPECT_EQ(interp_camera_centre(Identity().data(), centre), 0);
    GsCameraPose p{};
    std::vector<double> noW = With(With(With(Identity(), 3, 0.0), 7, 0.0), 11, 0.0);
    EXPECT_EQ(GsCamera_Extract(noW.data(), &p), 0);
    // A depth row that leans off the view direction is no camera.
    double m[16];
    GsCamera_Matrix(Pose(0, 1, 0, 30, 224.0, 1, 2, 3), m);
    m[2] += 50.0;
    EXPECT_EQ(GsCamera_Extract(m, &p), 0);
    double ok[16];
    GsCamera_Matrix(Pose(0, 1, 0, 30, 224.0, 1, 2, 3), ok);
    double o[16];
    EXPECT_EQ(GsCamera_Blend(m, ok, 0.5, o), 0);
}

// Inverses need row swaps (a zero leading element) and hold up in both precisions.
TEST(CameraKit, InverseTimesMatrixIsIdentity) {
    const std::vector<std::vector<double>> cases = {
        {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0},
        {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 10, -20, 30, 1},
        {0.5, -1, 2, 0.25, 3, 0.1, -2, 1, 0, 4, 1, -1, 7, 0, 0.5, 2},
    };
    for (const auto &m : cases) {
        double inv[16], prod[16];
        ASSERT_EQ(interp_inverse_d(m.data(), inv), 1);
        interp_mul_d(m.data(), inv, prod);
        ExpectMatrixNear(prod, Identity().data(), 1e-12, "double");
        float mf[16], invf[16], prodf[16];
        for (int i = 0; i < 16; ++i) mf[i] = static_cast<float>(m[i]);
        ASSERT_EQ(interp_inverse(mf, invf), 1);
        interp_mul(invf, mf, prodf);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(prodf[i], Identity()[i], 1e-5) << i;
    }
}

// Column-major products: a translation after a scale moves the scaled point, not the other way round.
TEST(CameraKit, ProductsAreColumnMajor) {
    const double scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    const double move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    double o[16];
    interp_mul_d(move, scale, o);  // scale first, then move
    EXPECT_EQ(o[12], 5.0);
    EXPECT_EQ(o[0], 2.0);
    interp_mul_d(scale, move, o);  // move first, then scale
    EXPECT_EQ(o[12], 10.0);
    EXPECT_EQ(o[14], 14.0);
    // The output may alias an input.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = move[i];
    interp_mul_d(a, scale, a);
    EXPECT_EQ(a[12], 5.0);
    EXPECT_EQ(a[5], 2.0);
}

// A block's point goes through the bone about its pivot, then the screen matrix; the bone's w is ignored.
TEST(CameraKit, ClipPositionThroughBlock) {
    Vu0Uniform u{};
    for (int i = 0; i < 4; ++i) u.boneA[5 * i] = 1.0f, u.screen[5 * i] = 1.0f;
    u.boneA[0] = 0.0f, u.boneA[1] = 1.0f, u.boneA[4] = -1.0f, u.boneA[5] = 0.0f;  // quarter turn about z
    u.boneA[12] = 100.0f, u.boneA[15] = 9.0f;
    u.pivotA[0] = 1.0f, u.pivotA[1] = 2.0f, u.pivotA[2] = 3.0f, u.pivotA[3] = 55.0f;
    u.screen[0] = 2.0f, u.screen[14] = 0.5f, u.screen[11] = 1.0f, u.screen[15] = 0.0f;
    const float v[3] = {4.0f, 2.0f, 3.0f};
    float s[4];
    interp_clip_pos(u, v, s);
    // v - pivot = (3, 0, 0); turned (0, 3, 0); moved (100, 3, 0); screen: x doubled, z + 0.5, w = z.
    EXPECT_FLOAT_EQ(s[0], 200.0f);
    EXPECT_FLOAT_EQ(s[1], 3.0f);
    EXPECT_FLOAT_EQ(s[2], 0.5f);
    EXPECT_FLOAT_EQ(s[3], 0.0f);
}
}  // namespace

// ---- Records, views and history over a hand-made frame list ----
namespace {
// A frame's lists, put in place of the draw layer's for the duration of a test.
struct FrameLists {
    std::vector<GsDraw> draws;
    std::vector<GsVuVtx> verts;
    std::vector<u32> idx;
    std::vector<Vu0Uniform> uni;

    // A VU draw of `count` indices from `first` into block u with the given scissor.
    void Draw(int vu, int u, u32 first, u32 count, int sx = 0, int object = 1) {
        GsDraw d{};
        d.vu = vu, d.uniform = u, d.first = first, d.count = count, d.object = object, d.target = 0;
        d.scissor[0] = sx, d.scissor[2] = 640, d.scissor[3] = 448;
        draws.push_back(d);
    }
    void Install() {
        gsList.draws = draws.data(), gsList.drawCount = static_cast<u32>(draws.size());
        gsList.vuVerts = verts.data(), gsList.vuVertCount = static_cast<u32>(verts.size());
        gsList.vuIdx = idx.data(), gsList.vuIdxCount = static_cast<u32>(idx.size());
        gsList.vuUni = uni.data(), gsList.vuUniCount = static_cast<u32>(uni.size());
    }
};

FrameLists Frame(u32 blocks, float wobble = 0.0f) {
    FrameLists f;
    for (u32 i = 0; i < 16; ++i) {
        GsVuVtx v{};
        for (int k = 0; k < 12; ++k) v.v[k] = static_cast<float>(i * 12 + k) + wobble;
        f.verts.push_back(v);
    }
    for (u32 i = 0; i < 16; ++i) f.idx.push_back(i);
    f.uni.resize(blocks);
    return f;
}

class InterpRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {gsList.draws, gsList.drawCount,  gsList.vuVerts, gsList.vuVertCount, gsList.vuIdx, gsList.vuIdxCount,
                  gsList.vuUni, gsList.vuUniCount, gsTargetCount,  gGsMainFbp,         gsInterp};
        savedTarget_ = gsTargets[0];
        GsInterp_ResetForTest();
        gsTargetCount = 1;
        gsTargets[0].fbp = 0;
        gGsMainFbp = 0;
        gsInterp = 3;
        ASSERT_EQ(interp_alloc(), 1);
    }
    void TearDown() override {
        GsInterp_ResetForTest();
        gsList.draws = saved_.draws, gsList.drawCount = saved_.drawCount, gsList.vuVerts = saved_.verts;
        gsList.vuVertCount = saved_.vertCount, gsList.vuIdx = saved_.idx, gsList.vuIdxCount = saved_.idxCount;
        gsList.vuUni = saved_.uni, gsList.vuUniCount = saved_.uniCount, gsTargetCount = saved_.targetCount;
        gGsMainFbp = saved_.mainFbp, gsInterp = saved_.interp;
        gsTargets[0] = savedTarget_;
    }
    struct Saved {
        GsDraw *draws;
        u32 drawCount;
        GsVuVtx *verts;
        u32 vertCount;
        u32 *idx;
        u32 idxCount;
        Vu0Uniform *uni;
        u32 uniCount;
        int targetCount, mainFbp, interp;
    } saved_{};
    GsTarget savedTarget_{};
};

TEST_F(InterpRecordTest, SignaturesFoldDrawsAndRepeatNextFrame) {
    struct Case {
        const char *name;
        int vuA, vuB;  // two draws into block 0 (vuB 0: one draw)
        u32 firstB;
    };
    const Case cases[] = {{"one model draw", 1, 0, 0}, {"two model draws", 1, 1, 4}, {"scenery", 2, 2, 8}};
    for (const Case &c : cases) {
        auto build = [&](float wobble) {
            FrameLists f = Frame(1, wobble);
            f.Draw(c.vuA, 0, 0, 4);
            if (c.vuB) f.Draw(c.vuB, 0, c.firstB, 4);
            return f;
        };
        FrameLists one = build(0.0f), again = build(0.0f), moved = build(0.5f);
        one.Install();
        interp_signatures();
        u32 sig = GsInterp_Sig(0);
        EXPECT_NE(sig, 0u) << c.name;
        EXPECT_EQ(GsInterp_Rep(0)[0], 0.0f) << c.name;  // first vertex of the first draw
        EXPECT_EQ(GsInterp_Kind(0), static_cast<u16>(c.vuA << 6)) << c.name;
        if (c.vuB) {
            FrameLists single = Frame(1);
            single.Draw(c.vuA, 0, 0, 4);
            single.Install();
            interp_signatures();
            EXPECT_NE(GsInterp_Sig(0), sig) << c.name << ": the second draw is folded in";
        }
        again.Install();
        interp_signatures();
        EXPECT_EQ(GsInterp_Sig(0), sig) << c.name;
        moved.Install();
        interp_signatures();
        EXPECT_NE(GsInterp_Sig(0), sig) << c.name << ": other vertices, other signature";
    }
}

TEST_F(InterpRecordTest, ShadowBlocksShareOneSignature) {
    FrameLists f = Frame(3);
    f.Draw(3, 0, 0, 4);
    f.Draw(3, 1, 4, 3);
    f.Draw(1, 2, 4, 3);
    f.Draw(3, 2, 8, 4);  // a shadow draw last decides the block
    f.Install();
    interp_signatures();
    for (u32 b = 0; b < 3; ++b) EXPECT_EQ(GsInterp_Sig(b), kInterpShadowSig) << b;
}

// Out-of-range uniform indices and vertex indices are skipped rather than read.
TEST_F(InterpRecordTest, BadIndicesAreSkipped) {
    FrameLists f = Frame(2);
    f.idx[1] = 9999;
    f.Draw(1, 5, 0, 4);   // no such block
    f.Draw(1, -1, 0, 4);  // none
    f.Draw(1, 0, 14, 4);  // runs past the index list
    f.Draw(1, 1, 1, 4);   // first index names no vertex: no representative point
    f.Install();
    interp_signatures();
    EXPECT_NE(GsInterp_Sig(0), 0u);
    EXPECT_NE(GsInterp_Sig(1), 0u);
}

TEST_F(InterpRecordTest, ViewKeys) {
    GsDraw a{}, b{};
    a.target = b.target = 0;
    a.scissor[2] = b.scissor[2] = 640;
    a.scissor[3] = b.scissor[3] = 448;
    EXPECT_EQ(interp_view_key(a), interp_view_key(b));
    EXPECT_EQ(interp_target_role(a), 0u);
    b.scissor[0] = 320;
    EXPECT_NE(interp_view_key(a), interp_view_key(b));
    b = a;
    gsTargetCount = 2;
    gsTargets[1].fbp = 70;
    b.target = 1;
    EXPECT_NE(interp_view_key(a), interp_view_key(b)) << "another target";
    EXPECT_EQ(interp_target_role(b), 71u);
    b.target = -1;
    EXPECT_EQ(interp_target_role(b), 1024u);
    GsDraw zero{};
    zero.target = -1;
    EXPECT_EQ(interp_view_key(zero), 1u) << "never 0";
    gsTargetCount = 1;
}

TEST_F(InterpRecordTest, NinthViewTakesNoPart) {
    FrameLists f = Frame(10);
    for (int b = 0; b < 10; ++b) f.Draw(1, b, 0, 4, b < 9 ? b * 10 : 0);  // block 9 shares view 0
    f.Install();
    interp_signatures();
    interp_remember();
    interp_signatures();
    interp_build(0.5, 1);
    EXPECT_EQ(GsInterp_ViewCount(), kInterpViewMax);
    for (int b = 0; b < 8; ++b) EXPECT_NE(GsInterp_Sig(b), 0u) << b;
    EXPECT_EQ(GsInterp_Sig(8), 0u);
    EXPECT_NE(GsInterp_Sig(9), 0u);
    EXPECT_EQ(interp_view_select(GsInterp_View(3).id), 1);
    EXPECT_EQ(interp_view_select(12345), 1);
}

TEST_F(InterpRecordTest, HistoryRememberAndForget) {
    FrameLists f = Frame(2);
    f.Draw(1, 0, 0, 4);
    f.Draw(2, 1, 4, 4);
    f.Install();
    interp_signatures();
    EXPECT_EQ(interp_build(1.0, 1), 0) << "no history yet";
    interp_remember();
    EXPECT_EQ(GsInterp_PrevCount(), 2u);
    EXPECT_EQ(GsInterp_PrevSig(1), GsInterp_Sig(1));
    interp_forget();
    EXPECT_EQ(GsInterp_PrevCount(), 0u);
    EXPECT_EQ(GsInterp_PrevSig(1), 0u);
}

TEST_F(InterpRecordTest, AllocationFailureTurnsSmoothMotionOff) {
    GsInterp_ResetForTest();
    GsInterp_FailAllocForTest(1);
    gsInterp = 2;
    EXPECT_EQ(interp_alloc(), 0);
    EXPECT_EQ(gsInterp, 0);
    EXPECT_EQ(interp_steps(), 1);
    interp_signatures();  // nothing to fill, nothing read
    interp_remember();
    EXPECT_EQ(interp_build(0.5, 1), 0);
    GsInterp_FailAllocForTest(0);
    gsInterp = 2;
    EXPECT_EQ(interp_alloc(), 1);
}

// A rim-light pass keeps its base pass's blended matrices when both carried the same ones.
TEST_F(InterpRecordTest, RimPassFollowsBasePass) {
    FrameLists f = Frame(2);
    f.uni[0].misc[3] = 1.0f, f.uni[1].misc[3] = 6.0f;
    f.uni[0].boneA[0] = f.uni[1].boneA[0] = 3.0f;
    f.Draw(1, 0, 0, 4);
    f.Draw(1, 1, 0, 4);
    f.Install();
    interp_signatures();
    EXPECT_EQ(GsInterp_Kind(0), 65);
    EXPECT_EQ(GsInterp_Kind(1), 70);
    interp_remember();
    interp_build(0.5, 1);
    EXPECT_EQ(GsInterp_Blend()[1].boneA[0], 3.0f);
}
}  // namespace

// ---- Steps and cost ----
namespace {
class InterpStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        interp_ = gsInterp;
        GsInterp_ResetForTest();
    }
    void TearDown() override {
        GsInterp_ResetForTest();
        gsInterp = interp_;
    }
    int interp_ = 0;
};

TEST_F(InterpStepsTest, PicturesPerGameFrame) {
    struct Case {
        int mode;
        u32 blanks;
        int steps;
    };
    const Case cases[] = {
        {0, 2, 1},       {1, 2, 2}, {1, 1, 1}, {2, 2, 4},
        {2, 1, 2},       {3, 2, 8}, {3, 1, 4}, {3, 0, 4},  // two frame ends in one blank count as one blank
        {3, 7, 8},                                         // a long stall counts as two
        {4, 1, INT_MAX},
    };
    for (const Case &c : cases) {
        gsInterp = c.mode;
        EXPECT_EQ(interp_frame_steps(c.blanks, 0), c.steps) << "mode " << c.mode << " blanks " << c.blanks;
        EXPECT_EQ(GsInterp_TickNs(), (c.blanks == 0 ? 1 : c.blanks > 2 ? 2 : c.blanks) * Port_BlankNs());
    }
}

TEST_F(InterpStepsTest, CostCapHalvesAndDoublesBack) {
    gsInterp = 3;
    for (int i = 0; i < 300; ++i) interp_cost(90000000);  // the first presentations are not counted
    interp_cost(2500000);
    EXPECT_EQ(GsInterp_Cap(), 8);
    EXPECT_EQ(interp_frame_steps(2, 0), 8);
    // Smoothed towards 3 ms: the cap drops to 4 once 8 x cost exceeds 23.36 ms, not before.
    int dropped = 0;
    for (int i = 0; i < 200 && GsInterp_Cap() == 8; ++i, ++dropped) interp_cost(3000000);
    EXPECT_EQ(GsInterp_Cap(), 4);
    EXPECT_GT(dropped, 1);
    EXPECT_EQ(interp_frame_steps(2, 0), 4);
    // Back at 2.5 ms the cap stays 4 (2 x 4 x 2.5 ms > 16.68 ms) ...
    for (int i = 0; i < 200; ++i) interp_cost(2500000);
    EXPECT_EQ(GsInterp_Cap(), 4);
    // ... and doubles once 2 x 4 x cost is at most 16.68 ms.
    for (int i = 0; i < 200 && GsInterp_Cap() == 4; ++i) interp_cost(2000000);
    EXPECT_EQ(GsInterp_Cap(), 8);
    // An absurd duration counts as 100 ms, and the cap halves down to 1.
    for (int i = 0; i < 50; ++i) interp_cost(~0ull);
    EXPECT_EQ(GsInterp_Cap(), 1);
    EXPECT_EQ(interp_frame_steps(2, 0), 1);
}

TEST_F(InterpStepsTest, UnlimitedModeHasNoCap) {
    gsInterp = 4;
    for (int i = 0; i < 400; ++i) interp_cost(50000000);
    EXPECT_EQ(GsInterp_Cap(), 8);
}
}  // namespace

// ---- Pairing, camera agreement and cuts ----
namespace {
// Screen x = clip x / 2 (w is 2 everywhere): a simple camera whose shift by `px` pixels is a change of row 0.
void FlatScreen(float *m, float px) {
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = m[5] = m[10] = 1.0f;
    m[15] = 2.0f;
    m[12] = 2.0f * px;
}

class InterpPairTest : public InterpRecordTest {
protected:
    // Two frames: `build(frame)` fills the lists of frame 0 (previous) or 1 (current).
    template <typename Build>
    int TwoFrames(Build build, double t = 0.5) {
        was_ = Frame(0);
        now_ = Frame(0);
        build(was_, 0);
        build(now_, 1);
        was_.Install();
        interp_signatures();
        interp_remember();
        now_.Install();
        interp_signatures();
        return interp_build(t, 1);
    }
    FrameLists was_, now_;
};

// Two still scenery blocks drawing `points` vertices between them, seen by a camera shifted `shift` px.
void Scenery(FrameLists &f, int frame, float shift, u32 points) {
    for (int b = 0; b < 2; ++b) {
        Vu0Uniform u{};
        FlatScreen(u.screen, frame == 0 ? shift : 0.0f);
        f.uni.push_back(u);
        f.Draw(2, b, b == 0 ? 0 : points / 2, b == 0 ? points / 2 : points - points / 2, 0, 10 + b);
    }
}

TEST_F(InterpPairTest, EqualFramesPairEverythingWithoutMotion) {
    TwoFrames([](FrameLists &f, int) {
        Scenery(f, 0, 0.0f, 10);
        for (int b = 0; b < 3; ++b) {
            Vu0Uniform u{};
            FlatScreen(u.screen, 0.0f);
            u.boneA[0] = u.boneA[5] = u.boneA[10] = u.boneA[15] = 1.0f;
            u.boneA[12] = static_cast<float>(b);
            f.uni.push_back(u);
            f.Draw(1, 2 + b, 0, 4);  // the same vertices, one object: told apart by bone distance
        }
    });
    for (u32 b = 0; b < 5; ++b) EXPECT_EQ(GsInterp_Pair(b), static_cast<s16>(b)) << b;
    const InterpViewState &v = GsInterp_View(0);
    EXPECT_EQ(v.agreed, 1);
    EXPECT_EQ(v.cut, 0);
    EXPECT_EQ(v.camMove, 0.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(v.D[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST_F(InterpPairTest, CameraMoveCuts) {
    struct Case {
        float shift;
        u32 points;
        int cut;
    };
    const Case cases[] = {{251.0f, 10, 1}, {249.0f, 10, 0}, {100.0f, 10, 0}, {-400.0f, 10, 1}};
    for (const Case &c : cases) {
        GsInterp_ResetForTest();
        ASSERT_EQ(interp_alloc(), 1);
        TwoFrames([&](FrameLists &f, int frame) { Scenery(f, frame, c.shift, c.points); });
        const InterpViewState &v = GsInterp_View(0);
        EXPECT_EQ(v.agreed, 1) << c.shift;
        EXPECT_FLOAT_EQ(v.camMove, std::fabs(c.shift)) << c.shift;
        EXPECT_EQ(v.cut, c.cut) << c.shift;
    }
}

// Fighter parts (program 0, layer 0) moving on a still screen: big ones (over 160 px) outnumbering the rest
// cut a frame with few scenery points; a part jumping over 350 px loses its partner.
TEST_F(InterpPairTest, FighterPartsJumpAndCut) {
    struct Case {
        std::vector<float> movesPx;
        int cut;
        std::vector<int> unpaired;
    };
    const Case cases[] = {
        {{200, 200, 200, 200, 50, 50}, 1, {}},
        {{200, 200, 50, 50, 50, 50}, 0, {}},
        {{0, 400, 0}, 0, {1}},
        {{0, 340, 0}, 0, {}},
    };
    for (const Case &c : cases) {
        GsInterp_ResetForTest();
        ASSERT_EQ(interp_alloc(), 1);
        TwoFrames([&](FrameLists &f, int frame) {
            for (size_t b = 0; b < c.movesPx.size(); ++b) {
                Vu0Uniform u{};
                FlatScreen(u.screen, 0.0f);
                u.boneA[15] = 1.0f;
                u.boneA[12] = frame == 0 ? 2.0f * c.movesPx[b] : 0.0f;  // clip x, halved on screen
                f.uni.push_back(u);
                f.Draw(1, static_cast<int>(b), 0, 4, 0, 100 + static_cast<int>(b));
            }
        });
        const InterpViewState &v = GsInterp_View(0);
        EXPECT_EQ(v.cut, c.cut) << c.movesPx.size() << " parts";
        for (size_t b = 0; b < c.movesPx.size(); ++b) {
            bool gone = std::find(c.unpaired.begin(), c.unpaired.end(), static_cast<int>(b)) != c.unpaired.end();
            EXPECT_EQ(GsInterp_Pair(static_cast<u32>(b)), gone ? -1 : static_cast<s16>(b)) << b;
        }
        EXPECT_EQ(v.jumped, c.unpaired.size());
    }
}

// The camera passes from one side of a wall to the other between the frames.
TEST_F(InterpPairTest, CameraThroughAWallCuts) {
    struct Case {
        double fromZ, toZ;
        int cut;
    };
    const Case cases[] = {{-0.5, 0.5, 1}, {-1.5, -0.5, 0}};
    for (const Case &c : cases) {
        GsInterp_ResetForTest();
        ASSERT_EQ(interp_alloc(), 1);
        u32 throughBefore = gInterpThrough;
        TwoFrames([&](FrameLists &f, int frame) {
            f.verts.clear();
            f.idx.clear();
            const float tri[3][3] = {{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}};
            for (const auto &p : tri) {
                GsVuVtx v{};
                v.v[0] = p[0], v.v[1] = p[1], v.v[2] = p[2];
                f.idx.push_back(static_cast<u32>(f.verts.size()));
                f.verts.push_back(v);
            }
            double m[16];
            GsCamera_Matrix(Pose(0, 1, 0, 0, 100.0, 0, 0, frame == 0 ? c.fromZ : c.toZ), m);
            for (int b = 0; b < 2; ++b) {
                Vu0Uniform u{};
                for (int i = 0; i < 16; ++i) u.screen[i] = static_cast<float>(m[i]);
                f.uni.push_back(u);
                f.Draw(2, b, 0, 3, 0, 20 + b);
            }
        });
        const InterpViewState &v = GsInterp_View(0);
        EXPECT_EQ(v.agreed, 1) << c.fromZ;
        EXPECT_EQ(v.haveCam, 1) << c.fromZ;
        EXPECT_EQ(v.cut, c.cut) << c.fromZ;
        EXPECT_EQ(gInterpThrough - throughBefore, static_cast<u32>(c.cut)) << c.fromZ;
    }
}
}  // namespace

// ---- Block blending ----
namespace {
TEST(InterpBone, AxesKeepTheirLengths) {
    struct Case {
        const char *name;
        int around;
        float moveLen;  // length of the blended translation column at t 0.5
    };
    const Case cases[] = {{"plain", 0, std::sqrt(50.0f)}, {"around", 1, 10.0f}};
    const float was[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    const float now[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1};  // a quarter turn about z
    for (const Case &c : cases) {
        float o[16];
        interp_bone(was, now, 0.5f, c.around, o);
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(std::hypot(o[4 * col], o[4 * col + 1], o[4 * col + 2]), 1.0f, 1e-6f) << c.name << col;
        EXPECT_NEAR(std::hypot(o[12], o[13], o[14]), c.moveLen, 1e-5f) << c.name;
        EXPECT_NEAR(o[0], o[1], 1e-6f) << c.name << ": the axis turned half way";
        interp_bone(was, now, 0.0f, c.around, o);
        for (int k = 0; k < 16; ++k) EXPECT_EQ(o[k], was[k]) << c.name << k;
    }
}

class InterpBlendTest : public InterpPairTest {};

TEST_F(InterpBlendTest, UnchangedPairsAreCopiedForAnyT) {
    for (double t : {0.0, 0.3, 0.5, 1.0}) {
        GsInterp_ResetForTest();
        ASSERT_EQ(interp_alloc(), 1);
        EXPECT_NE(TwoFrames(
                      [](FrameLists &f, int) {
                          Scenery(f, 0, 0.0f, 10);
                          Vu0Uniform u{};
                          FlatScreen(u.screen, 0.0f);
                          u.boneA[0] = 0.3f, u.boneA[12] = 7.0f, u.light[0] = 0.25f;
                          f.uni.push_back(u);
                          f.Draw(1, 2, 0, 4);
                      },
                      t),
                  0)
            << t;
        for (u32 b = 0; b < 3; ++b)
            EXPECT_EQ(std::memcmp(&GsInterp_Blend()[b], &gsList.vuUni[b], sizeof(Vu0Uniform)), 0) << t;
    }
}

// With agreement, a block new in this frame but drawn by the scene camera is placed by the in-between camera:
// the previous camera at t 0, the current at 1.
TEST_F(InterpBlendTest, CameraPlacedBlocksFollowTheInBetweenCamera) {
    double was[16], now[16];
    GsCameraPose pw = Pose(0, 1, 0, 2, 224.0, 0, 0, -500), pn = Pose(0, 1, 0, 4, 224.0, 5, 0, -500);
    pw.zs = pn.zs = 2.0;  // a depth row close to the W row would leave little of the screen in single precision
    GsCamera_Matrix(pw, was);
    GsCamera_Matrix(pn, now);
    for (double t : {0.0, 1.0}) {
        GsInterp_ResetForTest();
        ASSERT_EQ(interp_alloc(), 1);
        int ok = TwoFrames(
            [&](FrameLists &f, int frame) {
                for (int b = 0; b < (frame == 0 ? 2 : 3); ++b) {
                    Vu0Uniform u{};
                    for (int i = 0; i < 16; ++i) u.screen[i] = static_cast<float>(frame == 0 ? was[i] : now[i]);
                    f.uni.push_back(u);
                    f.Draw(2, b, 0, b == 2 ? 6 : 4, 0, 30 + b);
                }
            },
            t);
        EXPECT_NE(ok, 0) << t;
        ASSERT_EQ(GsInterp_View(0).agreed, 1);
        EXPECT_EQ(GsInterp_View(0).haveDt, 1);
        EXPECT_EQ(GsInterp_Pair(2), -1);
        const double *want = t == 0.0 ? was : now;
        for (u32 b = 0; b < 3; ++b)
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(GsInterp_Blend()[b].screen[i], want[i], 1e-3 * (1 + std::fabs(want[i]))) << t << " " << b;
    }
}

// Without agreement a picture is shown only when the paired blocks are at least twice the jumps.
TEST_F(InterpBlendTest, PairedAgainstJumpsWithoutAgreement) {
    struct Case {
        std::vector<float> movesPx;
        int shown;
    };
    const Case cases[] = {{{1, 1, 1, 400, 400}, 0}, {{1, 1, 1, 1, 400, 400}, 1}};
    for (const Case &c : cases) {
        GsInterp_ResetForTest();
        ASSERT_EQ(interp_alloc(), 1);
        int ok = TwoFrames([&](FrameLists &f, int frame) {
            for (size_t b = 0; b < c.movesPx.size(); ++b) {
                Vu0Uniform u{};
                FlatScreen(u.screen, 0.0f);
                u.boneA[15] = 1.0f;
                u.boneA[12] = frame == 0 ? 2.0f * c.movesPx[b] : 0.0f;
                f.uni.push_back(u);
                f.Draw(1, static_cast<int>(b), 0, 4, 0, 100 + static_cast<int>(b));
            }
        });
        EXPECT_EQ(GsInterp_View(0).agreed, 0);
        EXPECT_EQ(GsInterp_View(0).jumped, 2u);
        EXPECT_EQ(ok != 0, c.shown != 0) << c.movesPx.size();
    }
}
}  // namespace

namespace {
// A part whose vertices changed (another signature) still pairs by its bones: exactly equal bones first, else
// the nearest free block of the same kind, view and object within 5 % of its size; others are never taken.
TEST_F(InterpPairTest, PairingByBones) {
    struct Case {
        const char *name;
        std::vector<std::pair<float, int>> was;  // bone move and object of each previous block
        float now;                               // the current block's bone move (object 1)
        int pair;
    };
    const Case cases[] = {
        {"equal bones", {{5.0f, 1}, {0.0f, 1}}, 0.0f, 1},
        {"nearest within 5 %", {{3.0f, 1}, {0.4f, 1}, {0.2f, 2}}, 0.0f, 1},
        {"too far", {{3.0f, 1}}, 0.0f, -1},
        {"other object only", {{0.0f, 2}}, 0.0f, -1},
    };
    for (const Case &c : cases) {
        GsInterp_ResetForTest();
        ASSERT_EQ(interp_alloc(), 1);
        TwoFrames([&](FrameLists &f, int frame) {
            auto add = [&](float move, int object, u32 first) {
                Vu0Uniform u{};
                FlatScreen(u.screen, 0.0f);
                for (int i = 0; i < 4; ++i) u.boneA[5 * i] = u.boneB[5 * i] = 1.0f;
                u.boneA[12] = 10.0f + move;
                f.Draw(1, static_cast<int>(f.uni.size()), first, 4, 0, object);
                f.uni.push_back(u);
            };
            if (frame == 0)
                for (const auto &[move, object] : c.was) add(move, object, 0);
            else add(c.now, 1, 8);  // other vertices: no partner by signature
        });
        EXPECT_EQ(GsInterp_Pair(0), c.pair) << c.name;
    }
}
}  // namespace

// ---- Diagnostic switches ----
namespace {
class InterpDiagTest : public InterpPairTest {
protected:
    void TearDown() override {
        Test_ClearSwitches();
        InterpPairTest::TearDown();
    }
};

// Each switch leaves its class of blocks as the current frame drew them (or puts parts of them back).
TEST_F(InterpDiagTest, SwitchesLeaveBlocksCurrent) {
    struct Case {
        std::vector<std::pair<const char *, const char *>> env;
        std::vector<int> current;  // per block: 1 the current block whole, 0 blended
        int screenOnly;            // block 2's bones are current, its screen blended
    };
    // Block 0 a shadow, 1 a model part of layer 2, 2 one of layer 0; all paired, all with moved bones.
    const Case cases[] = {
        {{}, {0, 0, 0}, 0},
        {{{"QOR_INTERP_SKIP", "1"}}, {1, 0, 0}, 0},
        {{{"QOR_INTERP_SKIP", "2"}}, {0, 1, 0}, 0},
        {{{"QOR_INTERP_SKIP", "3"}}, {0, 0, 1}, 0},
        {{{"QOR_INTERP_SKIP", "5"}}, {0, 0, 1}, 0},
        {{{"QOR_INTERP_SKIP", "6"}}, {0, 0, 0}, 0},
        {{{"QOR_INTERP_SKIP", "7"}}, {0, 0, 0}, 0},
        {{{"QOR_INTERP_ONE", "1-2"}}, {0, 1, 1}, 0},
        {{{"QOR_INTERP_ONE", "2"}}, {0, 0, 0}, 0},
        {{{"QOR_INTERP_ONE", "2-2"}, {"QOR_INTERP_PART", "1"}}, {0, 0, 0}, 1},
    };
    for (const Case &c : cases) {
        Test_ClearSwitches();
        std::string name;
        for (const auto &[k, v] : c.env) setenv(k, v, 1), name += std::string(k) + "=" + v + " ";
        GsInterp_ResetForTest();
        ASSERT_EQ(interp_alloc(), 1);
        TwoFrames([](FrameLists &f, int frame) {
            const int vu[3] = {3, 1, 1};
            const float layer[3] = {0, 2, 0};
            for (int b = 0; b < 3; ++b) {
                Vu0Uniform u{};
                FlatScreen(u.screen, frame == 0 ? 3.0f : 0.0f);
                u.boneA[0] = u.boneA[5] = u.boneA[10] = u.boneA[15] = 1.0f;
                u.boneA[12] = frame == 0 ? 0.0f : 4.0f;
                u.misc[3] = layer[b];
                f.uni.push_back(u);
                f.Draw(vu[b], b, 0, 4, 0, 40 + b);
            }
        });
        for (u32 b = 0; b < 3; ++b) {
            ASSERT_EQ(GsInterp_Pair(b), static_cast<s16>(b)) << name << b;
            const Vu0Uniform &o = GsInterp_Blend()[b], &cur = gsList.vuUni[b];
            int same = std::memcmp(&o, &cur, sizeof o) == 0;
            EXPECT_EQ(same, c.current[b]) << name << "block " << b;
        }
        const Vu0Uniform &o = GsInterp_Blend()[2], &cur = gsList.vuUni[2];
        if (!c.current[2]) {
            EXPECT_EQ(std::memcmp(o.boneA, cur.boneA, sizeof o.boneA) == 0, c.screenOnly != 0) << name;
            EXPECT_NE(std::memcmp(o.screen, cur.screen, sizeof o.screen), 0) << name;
        }
    }
}

// The cut log prints the counts behind each decision; the frames file gets two lines per first build (a cut
// view has no scene screens).
TEST_F(InterpDiagTest, CutLogAndFramesFile) {
    std::string path = ::testing::TempDir() + "interp_frames.txt";
    setenv("QOR_INTERP_CUTLOG", "1", 1);
    setenv("QOR_INTERP_FRAMES", path.c_str(), 1);
    testing::internal::CaptureStderr();
    TwoFrames([](FrameLists &f, int frame) { Scenery(f, frame, 251.0f, 10); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("agreed 1, still in view 10, far 0, camera move 251; fighter parts 0, big 0; blocks 2"),
              std::string::npos)
        << err;
    FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_NE(std::string(line).find(" blocks 2 paired 2 jumped 0 previous 2 camera 100"), std::string::npos) << line;
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line), "  follow 0\n");
    std::fclose(f);
}
}  // namespace

namespace {
// A part that jumps is printed on the chosen game frame, with where the camera alone had it.
TEST_F(InterpDiagTest, JumpsArePrinted) {
    setenv("QOR_INTERP_JUMPS", std::to_string(gGsFrame).c_str(), 1);
    testing::internal::CaptureStderr();
    TwoFrames([](FrameLists &f, int frame) {
        for (int b = 0; b < 3; ++b) {
            Vu0Uniform u{};
            FlatScreen(u.screen, 0.0f);
            u.boneA[15] = 1.0f;
            u.boneA[12] = frame == 0 && b == 1 ? 800.0f : 0.0f;
            f.uni.push_back(u);
            f.Draw(1, b, 0, 4, 0, 100 + b);
        }
    });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GsInterp_Pair(1), -1);
    EXPECT_NE(err.find("jump block 1 layer 0 now 0,0 w 2.0; was 400,0 w 2.0"), std::string::npos) << err;
}
}  // namespace
