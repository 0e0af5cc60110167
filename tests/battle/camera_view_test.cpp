// Views, the battle camera's view choice, and shakes.
#include <cmath>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "camera_fixture.h"
#include "port/core/platform_random.h"
#include "vu0/vu0.h"

namespace {

// A view whose every byte is 0xAB, so untouched fields are visible.
static inline View sView;
void Dirty() { std::memset(&sView, 0xAB, sizeof sView); }

struct LayoutCase {
    const char *name;
    int layout;
    s32 x0, x1, y0, y1;
    float centerX;
};
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

class ViewLayout : public CameraTest, public ::testing::WithParamInterface<LayoutCase> {};

// Each pane keeps its scissor and its optical centre: a point straight ahead of the camera lands
// on the pane's centre, at every display aspect.
TEST_P(ViewLayout, ScissorAndCentre) {
    const LayoutCase c = GetParam();
    for (int milli : {1333, 1778, 2370}) {
        Port_SetAspectMilli(milli);
        Dirty();
        View_InitLayout(&sView, c.layout);
        EXPECT_EQ(sView.scissor.scissorX0, c.x0) << milli;
        EXPECT_EQ(sView.scissor.scissorX1, c.x1) << milli;
        EXPECT_EQ(sView.scissor.scissorY0, c.y0) << milli;
        EXPECT_EQ(sView.scissor.scissorY1, c.y1) << milli;
        Vec4 pos{{{kZero, kZero, kZero, kOne}}}, rot{};
        View_SetTransform(&sView.world2view, &sView.world2view2, &pos, &rot);
        View_UpdateMatrices(&sView, &pos);
        const Vec4 ahead{{{kZero, kZero, F32(0x42C80000), kOne}}};  // 100 ahead
        Vec4 s;
        Mtx_MulVec4(&s, &sView.world2screen, &ahead);
        EXPECT_NEAR(F(s.x) / F(s.w), c.centerX, 0.01) << milli;
        EXPECT_NEAR(F(s.y) / F(s.w), 2048.0, 0.01) << milli;
        // clip space (0, 0) is the screen's middle whatever the pane
        EXPECT_EQ(sView.clip2screen.m[3][0].bits, 0x45000000u);
        EXPECT_EQ(sView.clip2screen.m[3][1].bits, 0x45000000u);
        EXPECT_EQ(BtlCam_CurView(), &sView);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ViewLayout,
                         ::testing::Values(LayoutCase{"Full", 0, 0, 511, 0, 447, 2048.0f},
                                           LayoutCase{"Left", 1, 0, 254, 0, 447, 1920.0f},
                                           LayoutCase{"Right", 2, 257, 511, 0, 447, 2176.0f}),
                         [](const auto &i) { return std::string(i.param.name); });

struct AspectCase {
    const char *name;
    int milli;
    u32 aspectX, aspectY;
};
void PrintTo(const AspectCase &c, std::ostream *os) { *os << c.name; }
class ViewAspect : public CameraTest, public ::testing::WithParamInterface<AspectCase> {};

// The vertical field stays; a wider display widens the horizontal one.
TEST_P(ViewAspect, FullViewScales) {
    const AspectCase c = GetParam();
    Port_SetAspectMilli(c.milli);
    View_InitLayout(&sView, kViewFull);
    EXPECT_EQ(sView.aspectX.bits, c.aspectX);
    EXPECT_NEAR(F(sView.aspectX), 1.0 / (7.0 / 6.0 * (c.milli > 1340 ? c.milli * 3.0 / 4000.0 : 1.0)), 1e-6);
    EXPECT_EQ(sView.aspectY.bits, c.aspectY);
    EXPECT_EQ(sView.aspect.bits, 0x3F955555u);
    EXPECT_EQ(sView.zMax.bits, 0x4B25F848u);
    EXPECT_EQ(sView.screenSize.w.bits, 0x4B7FFFFFu);
}

// 1/(7/6) at 4:3; 1/(7/6 x 1.3335) at 1,778 thousandths (0.6429, formed in console singles).
INSTANTIATE_TEST_SUITE_P(Aspects, ViewAspect,
                         ::testing::Values(AspectCase{"FourThree", 1333, 0x3F5B6DB7, 0x3F800000},
                                           AspectCase{"Wide1778", 1778, 0x3F248D06, 0x3F800000}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(CameraTest, ProjectionIsRebuiltOnlyForAnAspectChangeOverTheStep) {
    struct Step {
        int milli;
        u32 builds;  // projection builds this update
    };
    // 1334 is still 4:3; 1779 moves the horizontal scale by about 0.0003; 2370 by far more.
    const Step steps[] = {{1333, 0}, {1334, 0}, {1778, 1}, {1778, 0}, {1779, 0}, {2370, 1}, {1333, 1}};
    Port_SetAspectMilli(1333);
    View_InitLayout(&sView, kViewFull);
    Vec4 pos{{{kZero, kZero, kZero, kOne}}};
    for (const Step &s : steps) {
        Port_SetAspectMilli(s.milli);
        const u32 before = View_BuildCount();
        View_UpdateMatrices(&sView, &pos);
        EXPECT_EQ(View_BuildCount() - before, s.builds) << s.milli;
    }
}

TEST_F(CameraTest, UnknownLayoutSetsOnlyTheAspect) {
    Dirty();
    View_InitLayout(&sView, 3);
    EXPECT_EQ(sView.aspect.bits, 0x3F955555u);
    EXPECT_EQ(static_cast<u32>(sView.scissor.scissorX0), 0xABABABABu);
    EXPECT_EQ(sView.view2screen.m[0][0].bits, 0xABABABABu);
}

TEST_F(CameraTest, SetProjectionNormalisesTheScales) {
    struct Case {
        float ax, ay, wantX, wantY;
    };
    const Case cases[] = {{2.0f, 1.0f, 1.0f, 0.5f}, {0.5f, 2.0f, 0.25f, 1.0f}, {0.75f, 0.5f, 0.75f, 0.5f}};
    View_InitLayout(&sView, kViewFull);
    for (const Case &c : cases) {
        View_SetProjection(&sView, &sView.screenSize, sView.screenDist, Fv(c.ax), Fv(c.ay), sView.centerX,
                           sView.centerY, sView.zMin, sView.zMax, sView.nearZ, sView.farZ, kOne);
        EXPECT_EQ(F(sView.aspectX), c.wantX) << c.ax << " " << c.ay;
        EXPECT_EQ(F(sView.aspectY), c.wantY) << c.ax << " " << c.ay;
    }
}

TEST_F(CameraTest, SetTransformWritesTheRotationsW) {
    Vec4 pos{{{F32(0x41200000), kZero, kZero, kOne}}}, rot{{{kZero, kZero, kZero, F32(0x40400000)}}};
    Mtx44 a, b;
    View_SetTransform(&a, &b, &pos, &rot);
    EXPECT_EQ(rot.w.bits, 0x3F800000u);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(F(a.m[3][0]), -10.0f);  // the camera at x 10 sees the origin 10 to its left
}

// ---- the battle camera's view choice ----

struct PriorityCase {
    const char *name;
    s32 a, b;
    int mode8;  // battle mode 8 with side 0 a computer and side 1 a human: the default view is 1
    int want;
};
void PrintTo(const PriorityCase &c, std::ostream *os) { *os << c.name; }
class PriorityView : public CameraTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(PriorityView, StrictlyHigherWinsEqualPositiveTakesTheDefault) {
    const PriorityCase c = GetParam();
    StartDuel();
    if (c.mode8) {
        gBattleWork.setup.rule.mode = 8;
        gBattleWork.setup.sides[0].control = 2;
        gBattleWork.setup.sides[1].control = 0;
    }
    BtlCam_Get()->views[0].priority = c.a;
    BtlCam_Get()->views[1].priority = c.b;
    EXPECT_EQ(BtlCam_GetPriorityView(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Priorities, PriorityView,
                         ::testing::Values(PriorityCase{"None", 0, 0, 0, -1}, PriorityCase{"Second", 0, 1, 0, 1},
                                           PriorityCase{"First", 1, 0, 0, 0}, PriorityCase{"BothDefault0", 1, 1, 0, 0},
                                           PriorityCase{"BothDefault1", 1, 1, 1, 1},
                                           PriorityCase{"BothNegative", -3, -3, 0, -1},
                                           PriorityCase{"FloorOfFirst", -20000, -5000, 0, 1},
                                           PriorityCase{"BothBelowFloor", -20000, -12000, 0, -1}),
                         [](const auto &i) { return std::string(i.param.name); });

// Start-up data may name any side for mode 8: only 0 and 1 are views.
TEST_F(CameraTest, DefaultViewFromStartUpDataStaysInRange) {
    const struct {
        s32 side;
        int want;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}, {0x7FFFFFFF, 0}};
    StartDuel();
    gBattleWork.setup.rule.mode = 8;
    gBattleWork.setup.sides[0].control = gBattleWork.setup.sides[1].control = 2;
    for (const auto &c : cases) {
        gBtlMode8ViewSide = c.side;
        EXPECT_EQ(BtlCam_GetDefaultView(), c.want) << c.side;
    }
}

TEST_F(CameraTest, SplitScreenWithoutAChoiceDrawsBothPanes) {
    StartDuel(1);
    for (int side : {0, 1}) {
        BtlCam_SelectView(side);
        BtlCam_UpdateView(side);
    }
    EXPECT_EQ(BtlCam_UpdateOverride(), 0);
    const BtlCam *c = BtlCam_Get();
    EXPECT_EQ(c->views[0].split, 1);
    EXPECT_EQ(c->views[1].split, 1);
    EXPECT_EQ(c->views[0].view.scissor.scissorX1, 254);
    EXPECT_EQ(c->views[1].view.scissor.scissorX0, 257);
    // The online viewer's side is shown full screen, then the next update puts the panes back.
    Fake_Net().online = 1;
    Fake_Net().view = 1;
    EXPECT_EQ(BtlCam_UpdateOverride(), 1);
    EXPECT_EQ(c->views[1].split, 0);
    EXPECT_EQ(c->views[1].view.scissor.scissorX0, 0);
    BtlCam_SelectView(1);
    BtlCam_UpdateView(1);
    EXPECT_EQ(c->views[1].split, 1);
    EXPECT_EQ(c->views[1].view.scissor.scissorX0, 257);
    // An online viewer side outside 0..1 shows view 0.
    Fake_Net().view = 5;
    EXPECT_EQ(BtlCam_UpdateOverride(), 1);
    EXPECT_EQ(BtlCam_CurView(), &c->views[0].view);
}

TEST_F(CameraTest, EndingTheCameraLeavesNoCurrentViewInsideIt) {
    static View sOwn;
    StartDuel();
    for (bool own : {false, true}) {
        if (own) BtlCam_Init();
        BtlCam_SelectView(0);
        BtlCam_UpdateView(0);
        ASSERT_EQ(BtlCam_CurView(), &BtlCam_Get()->views[0].view);
        if (own) View_Apply(&sOwn, 0);  // a menu's own view stays current
        BtlCam_Term();
        EXPECT_EQ(BtlCam_CurView(), own ? &sOwn : nullptr) << own;
    }
}

TEST_F(CameraTest, ViewsFollowTheirFightersCameras) {
    StartDuel();
    BtlChar_Get(1)->cam.pos = Vec4{{{F32(0x41200000), F32(0xC1A00000), F32(0x41F00000), kOne}}};
    BtlChar_Get(1)->cam.rot = Vec4{{{kZero, F32(0x3F800000), kZero, kZero}}};
    BtlCam_SelectView(1);
    BtlCam_UpdateView(1);
    const BtlCamView &v = BtlCam_Get()->views[1];
    EXPECT_EQ(std::memcmp(&v.pos, &BtlChar_Get(1)->cam.pos, sizeof v.pos), 0);
    EXPECT_EQ(v.view.pos.x.bits, 0x41200000u);
    EXPECT_EQ(BtlCam_CurView(), &v.view);
    // The camera's position maps to the view origin.
    Vec4 o;
    Mtx_MulVec4(&o, &v.view.world2view2, &v.pos);
    EXPECT_NEAR(F(o.x), 0.0f, 1e-4);
    EXPECT_NEAR(F(o.z), 0.0f, 1e-4);
}

TEST_F(CameraTest, TraceKeepsTheStartWhileTheStageChanges) {
    StartDuel();
    FakeCamWorld::traceHit = 1;
    FakeCamWorld::traceAt = Vec4{{{F32(0x40A00000), kZero, kZero, kOne}}};
    const Vec4 from{{{F32(0x41200000), kZero, kZero, kOne}}}, to{{{kZero, kZero, kZero, kOne}}};
    Vec4 out;
    f32 frac;
    EXPECT_EQ(BtlCam_TraceStage(&out, &from, &to, &frac, nullptr), 1);
    EXPECT_EQ(out.x.bits, 0x40A00000u);
    EXPECT_EQ(frac.bits, 0x3F000000u);
    gBattleWork.flags |= kBwStageLoad;
    EXPECT_EQ(BtlCam_TraceStage(&out, &from, &to, &frac, nullptr), 0);
    EXPECT_EQ(out.x.bits, 0x41200000u);
    EXPECT_EQ(frac.bits, 0x3F800000u);
}

// Joint framing moves the camera (never turns it) until both actors are in the picture; a partner
// behind the camera cannot be framed and the camera stays.
TEST_F(CameraTest, JointFramingKeepsBothActorsInThePicture) {
    struct Case {
        const char *name;
        float px, pz;  // the partner's place; the local actor stands at the origin
        bool moves;
    };
    const Case cases[] = {{"far to the right", 60.0f, 0.0f, true},
                          {"far to the left", -60.0f, 20.0f, true},
                          {"too far apart for 80 units back", 150.0f, 0.0f, false},
                          {"right behind the camera", 0.0f, -300.0f, false}};
    StartDuel();
    FakeCamWorld::height = F32(0x42200000);  // 40
    Fake_Relay().radius = F32(0x40A00000);    // 5
    FakeCamWorld::partner = 1;
    for (const Case &c : cases) {
        BtlChar_Get(0)->pose.pos = Vec4{{{kZero, kZero, kZero, kOne}}};
        BtlChar_Get(1)->pose.pos = Vec4{{{Fv(c.px), kZero, Fv(c.pz), kOne}}};
        BtlCam_SelectView(0);
        BtlCamView &v = BtlCam_Get()->views[0];
        v.pos = Vec4{{{kZero, Fv(-30.0f), Fv(-80.0f), kOne}}};
        v.rot = Vec4{{{Fv(0.1f), kZero, kZero, kZero}}};
        BtlCam_BuildView(&v, 1);
        const Vec4 pos0 = v.pos, rot0 = v.rot;
        BtlCam_TagJointFrame(0);
        EXPECT_EQ(std::memcmp(&v.rot, &rot0, 12), 0) << c.name;
        EXPECT_EQ(std::memcmp(&v.pos, &pos0, 12) != 0, c.moves) << c.name;
        if (!c.moves) continue;
        for (int i = 0; i < 2; ++i) {
            Vec4 p = BtlChar_Get(i)->pose.pos, s;
            p.y = Fv(-20.0f);  // the body's middle
            Mtx_MulVec4(&s, &v.view.world2screen, &p);
            const float x = F(s.x) / F(s.w), y = F(s.y) / F(s.w);
            EXPECT_GE(x, 1792.0f) << c.name << " " << i;
            EXPECT_LE(x, 2304.0f) << c.name << " " << i;
            EXPECT_GE(y, 1824.0f) << c.name << " " << i;
            EXPECT_LE(y, 2272.0f) << c.name << " " << i;
        }
    }
}

// ---- shakes ----

struct ShakeAddCase {
    const char *name;
    float strength, time;
    float wantStrength0, wantTime0;
};

TEST_F(CameraTest, ShakesReplaceTheFirstSlotTheyDominate) {
    const ShakeAddCase steps[] = {{"fills slot 0", 1.0f, 0.5f, 1.0f, 0.5f},
                                  {"weaker and shorter is dropped", 0.5f, 0.2f, 1.0f, 0.5f},
                                  {"stronger and longer replaces", 2.0f, 1.0f, 2.0f, 1.0f}};
    CamShake s{};
    for (const ShakeAddCase &c : steps) {
        CamShake_Add(&s, Fv(c.strength), Fv(c.time));
        EXPECT_EQ(F(s.strength[0]), c.wantStrength0) << c.name;
        EXPECT_EQ(F(s.time[0]), c.wantTime0) << c.name;
        EXPECT_EQ(F(s.strength[1]), 0.0f) << c.name;
    }
    // Equal strengths: the earlier slot's time.
    CamShake e{};
    e.strength[1] = e.strength[2] = kOne;
    e.time[1] = Fv(0.3f);
    e.time[2] = Fv(0.6f);
    EXPECT_EQ(F(CamShake_GetTime(&e)), 0.3f);
}

TEST_F(CameraTest, ShakesLastTheirTimeInTicks) {
    const struct {
        float time;
        int ticks;
    } cases[] = {{0.25f, 8}, {0.05f, 2}, {1.0f, 30}};
    for (const auto &c : cases) {
        CamShake s{};
        CamShake_Add(&s, kOne, Fv(c.time));
        int n = 0;
        while (s.strength[0] != kZero && n < 100) {
            CamShake_Tick(&s);
            ++n;
        }
        EXPECT_EQ(n, c.ticks) << c.time;
        EXPECT_EQ(s.time[0].bits, 0u) << c.time;
    }
}

// Moves the generator to a state whose draw number `at` (0..4) has low byte 255.
void SeekDraw255(int at) {
    for (int guard = 0; guard < 1 << 20; ++guard) {
        const u64 start = gPortRandNext;
        u32 d = 0;
        for (int i = 0; i <= at; ++i) d = Port_Rand();
        if ((d & 0xFF) == 255) {
            gPortRandNext = start;
            return;
        }
        gPortRandNext = start;
        Port_Rand();
    }
    FAIL() << "no draw of 255";
}

TEST_F(CameraTest, ShakeOffsetsCapAndUseFiveDraws) {
    CamShake s{};
    CamShake_Add(&s, F32(0x41200000), kOne);  // strength 10, one second: 0.5 capped at 0.1
    Vec4 pos, rot;
    Port_Srand(7);
    SeekDraw255(0);
    u64 start = gPortRandNext;
    CamShake_Calc(&s, &pos, &rot);
    EXPECT_EQ(rot.x.bits, 0x3DCCCCCCu);
    u64 after = start;
    gPortRandNext = start;
    for (int i = 0; i < 5; ++i) Port_Rand();
    after = gPortRandNext;
    gPortRandNext = start;
    CamShake_Calc(&s, &pos, &rot);
    EXPECT_EQ(gPortRandNext, after);
    SeekDraw255(2);
    CamShake_Calc(&s, &pos, &rot);
    EXPECT_NEAR(F(pos.x), 6.4f, 1e-5);
    EXPECT_EQ(pos.w.bits, 0x3F800000u);
    // Nothing running: zero offsets and the generator untouched.
    CamShake none{};
    start = gPortRandNext;
    CamShake_Calc(&none, &pos, &rot);
    EXPECT_EQ(gPortRandNext, start);
    EXPECT_EQ(pos.x.bits | pos.y.bits | pos.z.bits | rot.x.bits | rot.y.bits, 0u);
}

}  // namespace
