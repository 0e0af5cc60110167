// Jumps, vertical moves, dashes, steps and vanishes: the take-off speed set once, the landing
// window, ki running out mid-move, stalled dashes braking, the steps' motions by height, the vanish
// step's direction and speed, the attack-part measure and the approach actions' exit mark.
#include <bit>
#include <cmath>

#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_anim.h"
#include "battle/flow/battle_work.h"
#include "btl_act_fixture.h"
#include "port/core/memory.h"

namespace {
// Fl and H carry the bit pattern across unchanged, so a value written with Fl and read back with H
// can be compared with EXPECT_EQ instead of a tolerance.
f32 Fl(float v) { return F32(std::bit_cast<u32>(v)); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }

// Fighter 0 reads its movement record from sMove.
class TravelTest : public ActTest {
protected:
    // The parameter table holds this record's address, so a test may change a field after SetUp
    // and the handlers see it. Such a change has to come before the call that reads it.
    static inline BtlMoveData sMove;
    void SetUp() override {
        ActTest::SetUp();
        ShowObjects(60.0f);
        for (int i = 0; i < 2; ++i) C(i)->pose.ground = Vec4{kZero, kZero, kZero, kOne};
        // The record is static and outlives each test. Without this reset, a height or ki cost set
        // by one test would leak into the next.
        sMove = BtlMoveData{};
        FakeWorld::objs[0].tbl.params[kSlotMove] = Port_Addr(&sMove);
    }
    // Goes through the real update, so the request is taken up and the entry phase runs. That
    // update already counts as the action's first frame; loops that follow must not count it
    // twice.
    static void Enter(BtlChar *c, int action) {
        c->act.current = ACT_NEUTRAL;
        c->act.request = action;
        BtlAct_Update(c);
    }
    // Puts the fighter in `action` playing `motion` without running its entry.
    static void Place(BtlChar *c, int action, int motion) {
        // Writing act.current directly skips the entry phase, so the test picks the phase itself
        // by calling the handler. The work words are zeroed because handlers keep their state
        // there, and leftovers would look like an action in progress.
        c->act.current = action;
        for (s32 &w : c->work) w = 0;
        BtlAnim_Play(c, motion, kZero);
    }
    static BtlMemberGauge &G(int i = 0) { return *BtlMember_GetActiveGauge(C(i)); }
};

// ---- jumps ----

TEST_F(TravelTest, TheTakeOffSpeedIsSetOnceWhenTheCrouchPassesItsKickPoint) {
    BtlChar *c = C();
    // The height is set before Enter because the jump reads its record once the action is running.
    // Up is negative y throughout these tests, so a take-off shows as a negative fallSpeed.
    sMove.height[0] = Fl(5.0f);  // 50 units
    Enter(c, ACT_JUMP_START);
    ASSERT_EQ(c->anim.cur, 31);
    int kicks = 0;
    float at = -1.0f;
    for (int f = 1; f <= 12 && c->act.current == ACT_JUMP_START; ++f) {
        // Clearing the speed before each update means a negative value afterwards was written in
        // that very frame. Without it, one kick would be counted again on every later frame.
        c->pose.fallSpeed = kZero;
        // Enter has already run the first update, so pass 1 only inspects its result. The kick
        // point is 0.29999998 x 10 = 2.9999998, which makes frame 3.0 the first whole frame past
        // it.
        if (f > 1) BtlAct_Update(c);
        if (c->pose.fallSpeed < kZero) ++kicks, at = H(FakeWorld::objs[0].anim.frame);
    }
    EXPECT_EQ(kicks, 1);
    EXPECT_EQ(at, 3.0f);  // the frame that passes 0.29999998 of the crouch's 10
    EXPECT_EQ(c->act.current, ACT_JUMP_AIR);
}

// height is the distance above groundY and moveY the fall per frame, positive downwards. Their
// quotient is the number of frames left before touching the ground.
struct LandCase {
    const char *name;
    float height, moveY;
    int stage;
    bool flag7;
    float groundY;
    bool lands;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure, instead of a dump of the struct's bytes.
void PrintTo(const LandCase &c, std::ostream *os) { *os << c.name; }
class JumpLanding : public TravelTest, public ::testing::WithParamInterface<LandCase> {
protected:
    // The stage is global battle state rather than part of the fixture's fighters, so it goes back
    // to 0 here. Otherwise the stage 4 and 27 rows would affect whichever test runs next.
    void TearDown() override {
        Battle_SetStage(0);
        TravelTest::TearDown();
    }
};
TEST_P(JumpLanding, AFallTurnsIntoTheLandingOnlyWithinThreeFramesOfTheGround) {
    const LandCase &lc = GetParam();
    BtlChar *c = C();
    Battle_SetStage(lc.stage);
    BtlChar_ClearFlag(c, BtlFlag::OnGround);
    if (lc.flag7) BtlChar_SetHeldFlag(c, BtlFlag::F007);
    Place(c, ACT_JUMP_AIR, 33);
    c->pose.ground.y = Fl(lc.groundY);
    // Subtracting puts the fighter above the ground: with groundY -10 and height 100 it stands at
    // y = -110, still exactly 100 units up. The high-floor rows therefore differ from the plain
    // ones in the floor, not in the fall time.
    c->pose.pos.y = Fl(lc.groundY - lc.height);
    c->pose.move.y = Fl(lc.moveY);
    BtlAct_JumpAirHandler(c, kActRun);
    // The handler only queues the landing motion, so the test looks at anim.next; anim.cur is
    // still the air motion 33.
    EXPECT_EQ(c->anim.next == 34, lc.lands);
}
// The quotients are 100/40 = 2.5, 100/34 = 2.94 and 100/30 = 3.33, which bracket the limit of
// three. A fall speed of 0 must not count as arriving. On stage 4 a floor at -10 blocks the
// landing although only 2.5 frames remain, while -10.5 lets it through.
INSTANTIATE_TEST_SUITE_P(Table, JumpLanding,
                         ::testing::Values(LandCase{"twoAndAHalfFrames", 100, 40, 0, false, 0, true},
                                           LandCase{"justUnderThree", 100, 34, 0, false, 0, true},
                                           LandCase{"threeAndAThird", 100, 30, 0, false, 0, false},
                                           LandCase{"notFalling", 100, 0, 0, false, 0, false},
                                           LandCase{"stage4HighFloor", 100, 40, 4, false, -10, false},
                                           LandCase{"stage27HighFloorWithFlag7", 100, 40, 27, true, 0, true},
                                           LandCase{"stage4DeepFloor", 100, 40, 4, false, -10.5f, true}),
                         [](const auto &info) { return Name(info.param.name); });

struct SlowStartCase {
    const char *name;
    int action, afterStagger, plain, slow;
};
void PrintTo(const SlowStartCase &c, std::ostream *os) { *os << c.name; }
class VerticalStart : public TravelTest, public ::testing::WithParamInterface<SlowStartCase> {};
TEST_P(VerticalStart, ShortlyAfterAStaggerStartsSlowUnlessTheExtendedDataIsInstalled) {
    const SlowStartCase &vc = GetParam();
    BtlChar *c = C();
    c->unkFF0 = vc.afterStagger;
    Place(c, vc.action, 0);
    BtlAct_GetHandler(vc.action)(c, kActEnter);
    // The slow motion needs both a running counter in unkFF0 and gPortVariant off. Working the
    // expectation out from gPortVariant lets the same table hold with either setting.
    EXPECT_EQ(c->anim.cur, vc.afterStagger > 0 && !gPortVariant ? vc.slow : vc.plain);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::Hovering));
}
INSTANTIATE_TEST_SUITE_P(Table, VerticalStart,
                         ::testing::Values(SlowStartCase{"ascend", ACT_ASCEND, 0, 43, 46},
                                           SlowStartCase{"ascendAfterStagger", ACT_ASCEND, 5, 43, 46},
                                           SlowStartCase{"descend", ACT_DESCEND, 0, 44, 31},
                                           SlowStartCase{"descendAfterStagger", ACT_DESCEND, 5, 44, 31}),
                         [](const auto &info) { return Name(info.param.name); });

// ---- fast vertical moves and ki ----

struct KiCase {
    const char *name;
    int ki;
    bool powered, stops;
};
void PrintTo(const KiCase &c, std::ostream *os) { *os << c.name; }
class FastAscendKi : public TravelTest, public ::testing::WithParamInterface<KiCase> {};
TEST_P(FastAscendKi, StopsOnItsFirstLoopFrameWhenTheKiFallsShort) {
    const KiCase &kc = GetParam();
    BtlChar *c = C();
    // At 2 ki a frame, the row with 1 ki is one short and the row with 2 can pay exactly once.
    // Together they pin the comparison: having just enough is enough.
    sMove.kiCost[2] = 60;  // 2 a frame
    G().kiMax = 100000;
    G().ki = kc.ki;
    if (kc.powered) {
        BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
        G().maxPower = 30000;  // maximum power lasts while its gauge holds
    }
    Enter(c, ACT_FAST_ASCEND);
    ASSERT_EQ(c->anim.cur, 46);
    // The start motion 46 has to play out before the loop motion 47 begins. The bound of 12
    // updates keeps a stuck motion from hanging the run, and the assertion after the loop then
    // reports it.
    for (int f = 0; f < 12 && c->anim.cur == 46; ++f) BtlAct_Update(c);
    ASSERT_EQ(c->anim.cur, 47);
    BtlAct_Update(c);
    EXPECT_EQ(c->anim.cur, kc.stops ? 48 : 47);
}
INSTANTIATE_TEST_SUITE_P(Table, FastAscendKi,
                         ::testing::Values(KiCase{"oneKiLeft", 1, false, true}, KiCase{"enoughKi", 2, false, false},
                                           KiCase{"poweredUpPaysNothing", 1, true, false}),
                         [](const auto &info) { return Name(info.param.name); });

// The fighter does not move between the two calls, so only move.y changes the answer: 100/10 = 10
// frames goes on, 100/12 = 8.3 stops. The first check also proves that motion 51 was not queued
// before the second call.
TEST_F(TravelTest, AFastDescendStopsShortOfTheGround) {
    BtlChar *c = C();
    BtlChar_ClearFlag(c, BtlFlag::OnGround);
    G().kiMax = G().ki = 100000;
    Place(c, ACT_FAST_DESCEND, 50);
    c->pose.pos.y = Fl(-100.0f);
    c->pose.move.y = Fl(10.0f);  // ten frames out: keep going
    BtlAct_FastDescendHandler(c, kActDecide);
    EXPECT_NE(c->anim.next, 51);
    c->pose.move.y = Fl(12.0f);  // 8.3 frames: stop
    BtlAct_FastDescendHandler(c, kActDecide);
    EXPECT_EQ(c->anim.next, 51);
}

// ---- stalled dashes ----

struct StallCase {
    // frame is the number of the decide call, counted from 1 with no movement at all, on which the
    // brake motion must be queued.
    const char *name;
    int action, loop, brake, frame;
};
void PrintTo(const StallCase &c, std::ostream *os) { *os << c.name; }
class StalledDash : public TravelTest, public ::testing::WithParamInterface<StallCase> {};
TEST_P(StalledDash, BrakesOnItsStuckFrame) {
    const StallCase &sc = GetParam();
    BtlChar *c = C();
    G().kiMax = G().ki = 100000;
    BtlChar_ClearFlag(c, BtlFlag::OnGround);
    BtlChar_SetHeldFlag(c, BtlFlag::Close);
    Place(c, sc.action, sc.loop);
    // Taking the handler from the action table rather than naming it means each row also checks
    // that its action number leads to the right handler.
    const BtlActHandler h = BtlAct_GetHandler(sc.action);
    int braked = 0;
    for (int f = 1; f <= 30 && !braked; ++f) {
        c->pose.move = Vec4{};
        // Resetting anim.next before the call ties a brake request to this frame. braked keeps its
        // 0 if no request comes within 30 calls, so a dash that never brakes fails with a value no
        // row expects.
        c->anim.next = -1;
        h(c, kActDecide);
        if (c->anim.next == sc.brake) braked = f;
    }
    EXPECT_EQ(braked, sc.frame);
}
INSTANTIATE_TEST_SUITE_P(Table, StalledDash,
                         ::testing::Values(StallCase{"homing", ACT_HOMING_DASH, 25, 26, 16},
                                           StallCase{"sorvel", ACT_SORVEL_DASH, 25, 26, 16},
                                           StallCase{"rushTo", ACT_RUSH_TO_ATTACK, 13, 14, 8},
                                           StallCase{"circle", ACT_CIRCLE_DASH, 25, 26, 6}),
                         [](const auto &info) { return Name(info.param.name); });

// One unit of movement per call is enough to stop the stall from building up. The 30 calls run
// well past the 16th, on which a homing dash without movement brakes.
TEST_F(TravelTest, AMovingHomingDashKeepsGoing) {
    BtlChar *c = C();
    Place(c, ACT_HOMING_DASH, 25);
    for (int f = 0; f < 30; ++f) {
        c->pose.move = Vec4{kZero, kZero, kOne, kZero};
        BtlAct_HomingDashHandler(c, kActDecide);
        ASSERT_NE(c->anim.next, 26) << f;
    }
}

struct SorvelKiCase {
    const char *name;
    bool powered, brakes;
};
void PrintTo(const SorvelKiCase &c, std::ostream *os) { *os << c.name; }
class SorvelKi : public TravelTest, public ::testing::WithParamInterface<SorvelKiCase> {};
// A single decide call on a moving fighter cannot reach the stuck-frame limit, so a brake here can
// only come from the ki. With 1 ki left the dash queues motion 26 and halves its speed from 10 to
// 5. With MaxPower it keeps both its motion and its speed.
TEST_P(SorvelKi, OutOfKiBrakesAtHalfSpeedUnlessPoweredUp) {
    BtlChar *c = C();
    sMove.kiCost[1] = 60;
    G().kiMax = 100000;
    G().ki = 1;
    if (GetParam().powered) BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
    Place(c, ACT_SORVEL_DASH, 25);
    c->pose.speed = Fl(10.0f);
    c->pose.move = Vec4{kZero, kZero, Fl(10.0f), kZero};
    BtlAct_SorvelDashHandler(c, kActDecide);
    EXPECT_EQ(c->anim.next == 26, GetParam().brakes);
    EXPECT_EQ(H(c->pose.speed), GetParam().brakes ? 5.0f : 10.0f);
}
INSTANTIATE_TEST_SUITE_P(Table, SorvelKi,
                         ::testing::Values(SorvelKiCase{"outOfKi", false, true}, SorvelKiCase{"poweredUp", true, false}),
                         [](const auto &info) { return Name(info.param.name); });

// Entering from 0x070 and then from 0x047 adds one each, taking useCountA from 0 to 2; entering
// from neutral leaves it at 2. Coming from 0x070 also skips the start motion 24 and goes straight
// to the loop motion 25.
TEST_F(TravelTest, AHomingDashFromARushBlowOrASmashCountsTheChain) {
    BtlChar *c = C();
    c->useCountA = 0;
    c->act.prev = 0x070;
    Place(c, ACT_HOMING_DASH, 0);
    BtlAct_HomingDashHandler(c, kActEnter);
    EXPECT_EQ(c->anim.cur, 25);
    c->act.prev = 0x047;
    BtlAct_HomingDashHandler(c, kActEnter);
    EXPECT_EQ(c->useCountA, 2);
    c->act.prev = ACT_NEUTRAL;
    BtlAct_HomingDashHandler(c, kActEnter);
    EXPECT_EQ(c->anim.cur, 24);
    EXPECT_EQ(c->useCountA, 2);
}

// ---- steps ----

struct StepCase {
    const char *name;
    int action;
    float height;
    bool hovering;
    int motion;
};
void PrintTo(const StepCase &c, std::ostream *os) { *os << c.name; }
class StepMotion : public TravelTest, public ::testing::WithParamInterface<StepCase> {};
TEST_P(StepMotion, BelowHeightFiveStepsOnFootAndInFlightPlaysTheAirSteps) {
    const StepCase &sc = GetParam();
    BtlChar *c = C();
    BtlChar_ClearFlag(c, BtlFlag::OnGround);
    c->pose.pos.y = Fl(-sc.height);
    if (sc.hovering) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    Place(c, sc.action, 0);
    BtlAct_StepHandler(c, kActEnter);
    EXPECT_EQ(c->anim.cur, sc.motion);
    // Entering a step below height 5 also ends the flight. If Hovering stayed raised there, the
    // fighter would play a ground step while still flagged as flying.
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::Hovering) != 0, sc.height >= 5.0f && sc.hovering);
}
// The 4.9 and 5 rows sit on either side of the limit, and exactly 5 still counts as flight. Both
// fighters are hovering, so height alone decides between motions 30 and 42.
INSTANTIATE_TEST_SUITE_P(Table, StepMotion,
                         ::testing::Values(StepCase{"backOnFoot", ACT_STEP_0, 0, false, 28},
                                           StepCase{"leftOnFoot", ACT_STEP_1, 0, false, 29},
                                           StepCase{"rightOnFoot", ACT_STEP_2, 0, false, 30},
                                           StepCase{"lowHoverLands", ACT_STEP_2, 4.9f, true, 30},
                                           StepCase{"backInFlight", ACT_STEP_0, 20, true, 40},
                                           StepCase{"leftInFlight", ACT_STEP_1, 20, true, 41},
                                           StepCase{"rightInFlight", ACT_STEP_2, 5, true, 42}),
                         [](const auto &info) { return Name(info.param.name); });

struct StepSpeedCase {
    const char *name;
    float animStep;
    bool scaled;
};
void PrintTo(const StepSpeedCase &c, std::ostream *os) { *os << c.name; }
class SideStepSpeed : public TravelTest, public ::testing::WithParamInterface<StepSpeedCase> {};
TEST_P(SideStepSpeed, NearTheOpponentTheSpeedShrinksAndAMotionWithoutAStepKeepsIt) {
    BtlChar *c = C();
    C(1)->pose.pos.z = Fl(2.0f);  // close: pi/2 x 2 is below the 5 units the step would cover
    Place(c, ACT_STEP_1, 29);
    BtlObj &o = FakeWorld::objs[0];
    // Frame and prevFrame are set to the same point, so the rows differ only in the motion's step.
    // A step of 0 gives no way to work out the frames left, and the speed must then stay at 1.
    o.anim.step = Fl(GetParam().animStep);
    o.anim.frame = o.anim.prevFrame = Fl(3.0f);
    for (int f = 0; f < 3; ++f) BtlAct_StepHandler(c, kActRun);
    const float s = H(c->pose.speed);
    // Checked ahead of the range so that a NaN or infinite speed is reported as such. The three
    // run calls before it also show that repeated scaling does not bring the speed down to 0.
    EXPECT_TRUE(std::isfinite(s));
    if (GetParam().scaled) {
        EXPECT_LT(s, 1.0f);
        EXPECT_GT(s, 0.0f);
    } else {
        EXPECT_EQ(s, 1.0f);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, SideStepSpeed,
                         ::testing::Values(StepSpeedCase{"steppedMotion", 0.1f, true},
                                           StepSpeedCase{"motionWithoutAStep", 0.0f, false}),
                         [](const auto &info) { return Name(info.param.name); });

// ---- vanishes ----

TEST_F(TravelTest, ADodgeVanishStepWithFlag118MovesAtItsFixedSpeed) {
    BtlChar *c = C();
    BtlChar_SetFlag(c, BtlFlag::F118);
    Place(c, ACT_VANISH_STEP_0, 0);
    BtlAct_VanishStepHandler(c, kActEnter);
    // Place cleared the work words, so a set bit 0 can only come from the entry call. The run call
    // below continues from that state and has to follow it.
    EXPECT_EQ(c->work[0] & 1, 1);
    BtlAct_VanishStepHandler(c, kActRun);
    EXPECT_EQ(c->pose.speed.bits, F32(0x41950000).bits);  // 18.625
    // Straight back from the opponent at +z.
    EXPECT_EQ(H(c->pose.dir.z), -1.0f);
    EXPECT_EQ(c->work[2], 6);
}

struct VanishDirCase {
    const char *name;
    float oppX, oppY, oppZ;
    float dirX, dirY, dirZ;
};
void PrintTo(const VanishDirCase &c, std::ostream *os) { *os << c.name; }
class ForwardVanish : public TravelTest, public ::testing::WithParamInterface<VanishDirCase> {};
// On the same spot the vector to the opponent has no length and gives no direction, so the step
// must fall back to forward, +z. For aheadAndBelow, (0, 30, 30) divided by its length 42.43 gives
// 0.7071 on both axes.
TEST_P(ForwardVanish, HeadsAtTheOpponentEvenWhenItStandsOnTheSameSpot) {
    const VanishDirCase &vc = GetParam();
    BtlChar *c = C();
    C(1)->pose.pos = Vec4{Fl(vc.oppX), Fl(vc.oppY), Fl(vc.oppZ), kOne};
    BtlChar_SetFlag(c, BtlFlag::F116);
    Place(c, ACT_VANISH_STEP_3, 0);
    BtlAct_VanishStepHandler(c, kActEnter);
    BtlAct_VanishStepHandler(c, kActRun);
    // The unit vectors come from the vector unit's reciprocal: straight above, its rounding
    // leaves a trace of forward (under 0.001) in the root of 1 - dy x dy.
    const Vec4 &d = c->pose.dir;
    // The root magnifies a tiny error: with dy at 0.9999999, 1 - dy x dy is about 2e-7 and its
    // root about 0.00045. That is why x and z get a tolerance of 1e-3 while y is held to 1e-5.
    EXPECT_NEAR(H(d.x), vc.dirX, 1e-3f);
    EXPECT_NEAR(H(d.y), vc.dirY, 1e-5f);
    EXPECT_NEAR(H(d.z), vc.dirZ, 1e-3f);
}
INSTANTIATE_TEST_SUITE_P(Table, ForwardVanish,
                         ::testing::Values(VanishDirCase{"ahead", 0, 0, 60, 0, 0, 1},
                                           VanishDirCase{"sameSpot", 0, 0, 0, 0, 0, 1},
                                           VanishDirCase{"straightAbove", 0, -50, 0, 0, -1, 0},
                                           VanishDirCase{"aheadAndBelow", 0, 30, 30, 0, 0.70710677f, 0.70710677f}),
                         [](const auto &info) { return Name(info.param.name); });

// ---- attack parts and approach actions ----

TEST_F(TravelTest, AnAttackOfThreePartsReplaysItsSecondMotionForLaterParts) {
    BtlChar *c = C();
    BtlActAttack &a = c->nextAttack;
    a = BtlActAttack{};
    a.parts = 3;
    a.motion = 100;
    a.motion2 = 101;
    a.rate = kOne;
    const int want[3] = {100, 101, 101};
    f32 t = kZero;
    for (int f = 0; f < 3; ++f) {
        // Each call returns the time that the next part has to be given, so the parts must be
        // played in order with t handed along.
        t = BtlAct_PlayAttackPart(c, &a, f, t);
        EXPECT_EQ(c->anim.sub, want[f]) << f;
    }
    // Past the last part nothing plays and the time stays.
    c->anim.sub = -1;
    // The bits are compared so that even a rounding change in the returned time would show.
    // anim.sub was set to -1 first because a leftover 101 would look the same as a replay.
    EXPECT_EQ(BtlAct_PlayAttackPart(c, &a, 3, t).bits, t.bits);
    EXPECT_EQ(c->anim.sub, -1);
}

class ApproachExit : public TravelTest, public ::testing::WithParamInterface<int> {};
TEST_P(ApproachExit, LeavesWithHeldFlag221WhateverComesNext) {
    BtlChar *c = C();
    // The int casts give the brace list a single element type, which the range-for needs in order
    // to deduce it.
    for (int next : {int(ACT_NEUTRAL), 0x070, int(ACT_GUARD)}) {
        // The flag stays raised once set, so it is cleared for each successor. Otherwise the first
        // exit would make the other two pass.
        BtlChar_ClearFlag(c, BtlFlag::FollowUpTaken);
        Place(c, GetParam(), 0);
        c->act.request = next;
        BtlAct_GetHandler(GetParam())(c, kActExit);
        EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::FollowUpTaken)) << next;
    }
}
INSTANTIATE_TEST_SUITE_P(Table, ApproachExit,
                         ::testing::Values(ACT_VANISH_ATTACK, ACT_VANISH_ATTACK_QUICK, ACT_WARP_BEHIND_ATTACK,
                                           ACT_WARP_AHEAD_ATTACK, ACT_SLIDE_TO_ATTACK_0, ACT_SLIDE_TO_ATTACK_1,
                                           ACT_RUSH_TO_ATTACK, ACT_HOP_BACK_ATTACK));

// The first run call turns the queued 0x070 into a request and hides the fighter. After the
// request is reset to -1, a second call must leave it alone, so the attack is asked for once and
// not on every frame of the warp.
TEST_F(TravelTest, AWarpAttackTakesItsQueuedAttackOnItsFirstFrame) {
    BtlChar *c = C();
    Place(c, ACT_WARP_BEHIND_ATTACK, 0);
    BtlAct_SetQueue(c, 0, 0x070);
    BtlAct_WarpBehindAttackHandler(c, kActRun);
    EXPECT_EQ(c->act.request, 0x070);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::Invisible));
    c->act.request = -1;
    BtlAct_WarpBehindAttackHandler(c, kActRun);
    EXPECT_EQ(c->act.request, -1);
}
}  // namespace
