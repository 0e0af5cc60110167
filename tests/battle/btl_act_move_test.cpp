// The rest state and plain movement handlers: the idle motion, neutral's decisions, the sink of a
// character that cannot fly, the wait poses, the close walk's forward and backward switch and the
// dash with its entry, brake and re-dash.
#include <bit>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "btl_act_fixture.h"
#include "port/fpu/mathf.h"

namespace {
// Fl and H move values between the host's float and the console's f32 by their bits, so no
// rounding happens in the test itself.
f32 Fl(float v) { return F32(std::bit_cast<u32>(v)); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }

// A duel whose fighters show objects: motions have a length of 10 frames, advanced one a frame.
class RestMoveTest : public ActTest {
protected:
    // The base set-up comes first because it installs the fakes and makes the fighters that are
    // then placed. Both stand at height 0 with the ground at 0, until a test moves the ground
    // away.
    void SetUp() override {
        ActTest::SetUp();
        ShowObjects(60.0f);
        for (int i = 0; i < 2; ++i) C(i)->pose.ground = Vec4{kZero, kZero, kZero, kOne};
    }
    static BtlObj &Obj(int i = 0) { return FakeWorld::objs[i]; }
    // Requests the action from neutral; the single update both takes the request and runs the
    // action's first frame, so tests count that frame as already spent.
    static void Enter(BtlChar *c, int action) {
        c->act.current = ACT_NEUTRAL;
        c->act.request = action;
        BtlAct_Update(c);
    }
    static bool Sound(int player, int id) { return BtlCharSnd_IsRequested(player, 0, id) != 0; }
};

// ---- idle motion ----

struct IdleCase {
    const char *name;
    bool hover, canFly, submerged, tired;
    int want;
};
void PrintTo(const IdleCase &c, std::ostream *os) { *os << c.name; }
class IdleMotion : public RestMoveTest, public ::testing::WithParamInterface<IdleCase> {};
// ShowObjects put the fighter on the ground, so that flag is cleared before the row sets up its
// own state.
TEST_P(IdleMotion, FollowsHoverFlightWaterAndTiredness) {
    const IdleCase &ic = GetParam();
    BtlChar *c = C();
    BtlChar_ClearFlag(c, BtlFlag::OnGround);
    if (ic.hover) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    if (ic.submerged) BtlChar_SetHeldFlag(c, BtlFlag::Submerged);
    F::Set(0, ActParam::CanFly, ic.canFly ? 1 : 0);
    // Tiredness is read from the active member's gauge, not worked out from health here.
    BtlMember_GetActiveGauge(c)->lowHealthIdle = ic.tired ? 1 : 0;
    EXPECT_EQ(BtlAct_GetIdleMotion(c), ic.want);
}
// On the ground only tiredness matters, giving 0 or 1. Hovering gives 38 or 39 if the character
// can fly or is under water. A hovering character with neither gets the sinking motion 395, even
// when tired.
INSTANTIATE_TEST_SUITE_P(Table, IdleMotion,
                         ::testing::Values(IdleCase{"ground", false, false, false, false, 0},
                                           IdleCase{"groundTired", false, true, false, true, 1},
                                           IdleCase{"hoverFlyer", true, true, false, false, 38},
                                           IdleCase{"hoverFlyerTired", true, true, false, true, 39},
                                           IdleCase{"hoverInWater", true, false, true, false, 38},
                                           IdleCase{"hoverNonFlyerSinks", true, false, false, true, 395}),
                         [](const auto &info) { return Name(info.param.name); });

// ---- neutral ----

TEST_F(RestMoveTest, ARushPressInNeutralEntersTheFirstBlowTheSameFrame) {
    BtlChar *c = C();
    c->act.current = ACT_NEUTRAL;
    BtlChar_SetHeldFlag(c, BtlFlag::LockOn);  // locked on, opponent straight ahead
    // Command 52 is the one the rush decisions read; the press is in place before the update, so
    // decision and entry fall in the same frame.
    F::Press(0, 52);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_RUSH);
    EXPECT_EQ(c->anim.cur, 55);
    // The step counter already points at the next blow once the first one, motion 55, has begun.
    EXPECT_EQ(c->unkD60, 1);
    // The rush handler keeps the chain alive, so the step survives the frame's timers.
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::RushChainAlive));
}

TEST_F(RestMoveTest, TheProvocationNeedsBothButtonsAndALaterDecisionStillWins) {
    BtlChar *c = C();
    c->act.current = ACT_NEUTRAL;
    // Only one of the two bits 0x4000 and 0x0001 is held here, and neutral must then ask for
    // nothing.
    c->input.held = 0x4000;
    BtlAct_NeutralHandler(c, kActDecide);
    EXPECT_EQ(c->act.request, -1);
    c->input.held = 0x4001;
    BtlAct_NeutralHandler(c, kActDecide);
    EXPECT_EQ(c->act.request, ACT_43);
    // A rush pressed at the same time queues after the provocation and is taken instead.
    c->act.request = -1;
    // The request was cleared just before, so what is read afterwards comes from this decision
    // alone. Both buttons are still held, which makes the provocation and the rush compete.
    F::Press(0, 52);
    BtlAct_NeutralHandler(c, kActDecide);
    EXPECT_EQ(c->act.request, ACT_RUSH);
}

TEST_F(RestMoveTest, ANonFlyerHoveringOverNothingSinksUntilItStands) {
    BtlChar *c = C();
    BtlChar_ClearFlag(c, BtlFlag::OnGround);
    BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    c->pose.ground.y = Fl(100.0f);  // far below: y points down
    Enter(c, ACT_NEUTRAL);
    ASSERT_EQ(c->anim.cur, 395);
    float last = 0.0f;
    for (int f = 0; f < 4; ++f) {
        BtlAct_Update(c);
        // The limit and the rising order are checked on each frame, since a fall speed that
        // overshot and came back would pass a check of the end value alone.
        EXPECT_LE(H(c->pose.fallSpeed), H(F32(0x3F6D0979))) << f;  // never past 0.9259258 a frame
        EXPECT_GE(H(c->pose.fallSpeed), last) << f;
        last = H(c->pose.fallSpeed);
    }
    // The cap has to be reached within these four updates, not merely approached.
    EXPECT_EQ(H(c->pose.fallSpeed), H(F32(0x3F6D0979)));
    // Standing clears hover and the idle motion follows.
    BtlChar_SetHeldFlag(c, BtlFlag::OnGround);
    // This update clears the hover flag; the idle motion is chosen from the new state one update
    // later, hence the second call before motion 0 is expected.
    BtlAct_Update(c);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::Hovering));
    BtlAct_Update(c);
    EXPECT_EQ(c->anim.cur, 0);
}

TEST_F(RestMoveTest, TiredNeutralShowsItAndCharactersThatSlumpSkipTheHeadLook) {
    BtlChar *c = C();
    BtlMember_GetActiveGauge(c)->lowHealthIdle = 1;
    Enter(c, ACT_NEUTRAL);
    EXPECT_EQ(c->anim.cur, 1);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::F150));
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::Dead));
    // The bit 0x10000 makes tired neutral raise the Dead flag. The gauge is the same as in the
    // frame before, where the flag was down, so the character's flags alone decide it.
    F::Set(0, ActParam::Flags, 0x10000);
    BtlAct_Update(c);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::Dead));
}

// ---- wait poses and the one-shot idle ----

TEST_F(RestMoveTest, AWaitPoseLocksOnAndLeavesWhenTheBattleOverFlagDrops) {
    BtlChar *c = C();
    // A speed other than zero beforehand makes the check below prove that entering the pose stops
    // the fighter.
    c->pose.speed = Fl(3.0f);
    Enter(c, ACT_WAIT_1);
    EXPECT_EQ(c->anim.cur, 1);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::LockOn));
    EXPECT_EQ(H(c->pose.speed), 0.0f);
    // While this flag is up the pose asks for nothing; once it has lapsed the same decision asks
    // for neutral.
    BtlChar_SetFlag(c, BtlFlag::OppInTechnique);
    BtlAct_WaitHandler(c, kActDecide);
    EXPECT_EQ(c->act.request, -1);
    BtlChar_SetStage(c, c->stage);  // the next frame reaches the stage that raised it
    BtlAct_WaitHandler(c, kActDecide);
    EXPECT_EQ(c->act.request, ACT_NEUTRAL);
}

TEST_F(RestMoveTest, TheOneShotIdleLastsOneSecond) {
    BtlChar *c = C();
    Enter(c, ACT_IDLE_ONCE);
    // Enter has already run the first frame, so counting starts at 1.
    int frames = 1;
    // The limit of 60 ends the loop if the action never finishes, so the test fails instead of
    // hanging.
    while (c->act.current == ACT_IDLE_ONCE && frames < 60) {
        BtlAct_Update(c);
        ++frames;
    }
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
    EXPECT_EQ(frames, 31);  // 30 frames of motion, neutral entered on the next update
}

// ---- free move and close walk ----

TEST_F(RestMoveTest, TheMoveEndsWhenTheStickIsLetGo) {
    BtlChar *c = C();
    // The command must be down before the action is entered, because the move ends in the first
    // update that finds it released.
    F::Press(0, 1);
    Enter(c, ACT_MOVE);
    EXPECT_EQ(c->anim.cur, 2);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_MOVE);
    F::Press(0, 1, false);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
}

struct WalkCase {
    const char *name;
    int from;
    float dirYaw;  // movement direction relative to the camera
    int want;
};
void PrintTo(const WalkCase &c, std::ostream *os) { *os << c.name; }
class CloseWalk : public RestMoveTest, public ::testing::WithParamInterface<WalkCase> {};
// The border is a quarter turn, about 1.571, and the sign of the angle does not matter: 1.5 and
// -1.5 walk forward in motion 8, while 1.65 and -3.0 walk backward in motion 9.
TEST_P(CloseWalk, SwitchesForwardAndBackwardAtAQuarterTurnKeepingThePhase) {
    const WalkCase &wc = GetParam();
    BtlChar *c = C();
    c->act.current = ACT_CLOSE_MOVE;
    c->anim.cur = wc.from;
    c->cam.yaw = kZero;
    // The direction is the sine along x and the cosine along z, so yaw 0 points along z; with the
    // camera's yaw at 0, the row's angle is also the angle relative to the camera.
    c->pose.dir = Vec4{Port_sinf(Fl(wc.dirYaw)), kZero, Port_cosf(Fl(wc.dirYaw)), kZero};
    BtlAct_CloseMoveHandler(c, kActRun);
    const bool switched = BtlChar_TestFlag(c, BtlFlag::AnimKeepRequest) != 0;
    // anim.next counts only when a switch was requested; otherwise the walk stays in the motion it
    // came from.
    EXPECT_EQ(switched ? c->anim.next : wc.from, wc.want);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest));  // never a fresh start of the walk
}
INSTANTIATE_TEST_SUITE_P(Table, CloseWalk,
                         ::testing::Values(WalkCase{"backToForward", 9, 1.5f, 8}, WalkCase{"forwardStays", 8, -1.5f, 8},
                                           WalkCase{"forwardToBack", 8, 1.65f, 9}, WalkCase{"backStays", 9, -3.0f, 9}),
                         [](const auto &info) { return Name(info.param.name); });

// ---- dash ----

struct DashEnterCase {
    const char *name;
    int prev;
    int wantMotion;
    bool wantStart;
};
void PrintTo(const DashEnterCase &c, std::ostream *os) { *os << c.name; }
class DashEnter : public RestMoveTest, public ::testing::WithParamInterface<DashEnterCase> {};
// The start motion 12, its camera flag and its sound belong together: an entry that goes straight
// to the loop motion 13 must leave out all three.
TEST_P(DashEnter, StartsInItsLoopStraightFromADashBlast) {
    const DashEnterCase &dc = GetParam();
    BtlChar *c = C();
    // The preceding action is set by hand, as Enter would make every row come from neutral.
    c->act.current = c->act.prev = dc.prev;
    c->act.request = ACT_DASH_MOVE;
    BtlAct_Update(c);
    EXPECT_EQ(c->anim.cur, dc.wantMotion);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::CamRateB) != 0, dc.wantStart);
    EXPECT_EQ(Sound(0, 30), dc.wantStart);
}
INSTANTIATE_TEST_SUITE_P(Table, DashEnter,
                         ::testing::Values(DashEnterCase{"fromNeutral", ACT_NEUTRAL, 12, true},
                                           DashEnterCase{"fromDashBlast", 0x0B0, 13, false},
                                           DashEnterCase{"fromChargedDashBlast", 0x0B1, 13, false},
                                           DashEnterCase{"fromDashStart", ACT_3E, 13, false}),
                         [](const auto &info) { return Name(info.param.name); });

// Each pass puts the fighter late in the turn with the dash command held, which enters the dash
// again and adds one step to the factor: 1, then 1.1, and so on up to the cap.
TEST_F(RestMoveTest, QuickRedashesRaiseTheDashFactorToOneAndAHalfAndNoFurther) {
    BtlChar *c = C();
    F::Press(0, 5);
    Enter(c, ACT_DASH_MOVE);
    std::vector<float> factors;
    for (int i = 0; i < 7; ++i) {
        BtlAnim_Play(c, 21, kZero);  // the turn, past its half
        // Frame 6 of 10 lies past the half of the turn, the point from which a new dash is
        // accepted.
        Obj().anim.frame = Fl(6.0f);
        BtlAct_Update(c);
        ASSERT_EQ(c->act.current, ACT_DASH_MOVE) << i;
        factors.push_back(H(c->pose.unkAC));
    }
    EXPECT_NEAR(factors[0], 1.1f, 1e-6f);
    // Five steps of 0.099999994 under the console's rounding end a hair below 1.5; the cap holds.
    EXPECT_NEAR(factors[4], 1.5f, 1e-6f);
    EXPECT_LE(factors[4], 1.5f);
    // The sixth step would pass 1.5, so the cap sets it exactly, and the seventh shows that it
    // stays there.
    EXPECT_EQ(factors[5], 1.5f);
    EXPECT_EQ(factors[6], 1.5f);
    // Any other action drops the factor back to 1 at the frame's timers.
    c->act.request = ACT_NEUTRAL;
    // The dash command is released so that the fighter really stays in neutral for the frame that
    // resets the factor.
    F::Press(0, 5, false);
    BtlAct_Update(c);
    EXPECT_EQ(H(c->pose.unkAC), 1.0f);
}

TEST_F(RestMoveTest, TheDashBrakesAgainstTheOpponentAndReturnsToNeutralAfterTheBrake) {
    BtlChar *c = C();
    Enter(c, ACT_DASH_MOVE);
    BtlAnim_Play(c, 14, kZero);
    // One frame short of the motion's length of 10, so the next update finishes the brake.
    Obj().anim.frame = Fl(9.0f);
    BtlAct_Update(c);  // the brake ends in this run
    // The handler notes the end of the brake in its work area first and leaves for neutral only in
    // the following update.
    EXPECT_EQ(c->work[1], 1);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
}

TEST_F(RestMoveTest, APressedStopInTheDashLoopAsksForTheBrake) {
    BtlChar *c = C();
    Enter(c, ACT_DASH_MOVE);
    BtlAnim_Play(c, 13, kZero);
    F::Press(0, 6);
    // Calling only the decide phase leaves the requested motion readable in anim.next, before an
    // update could start it.
    BtlAct_DashMoveHandler(c, kActDecide);
    EXPECT_EQ(c->anim.next, 14);
    F::Press(0, 6, false);
    // Command 4 asks for the turn, motion 21; command 6 has to be released first so that the two
    // do not compete.
    F::Press(0, 4);
    BtlAct_DashMoveHandler(c, kActDecide);
    EXPECT_EQ(c->anim.next, 21);
}

TEST_F(RestMoveTest, TheDashLoopDrivesAtItsSpeedTimesTheDashFactorAtOnce) {
    BtlChar *c = C();
    Enter(c, ACT_DASH_MOVE);
    BtlAnim_Play(c, 13, kZero);
    c->pose.unkAC = Fl(1.25f);
    F::moveSpeed = Fl(8.0f);
    BtlAct_Update(c);
    // 8 × 1.25 is exactly 10 in binary, so equality holds. It is checked after a single update,
    // which rules out a gradual build-up to the speed.
    EXPECT_EQ(H(c->pose.speed), 10.0f);
    EXPECT_TRUE(BtlChar_TestFxBit(c, 11));
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::F026));  // locked on and on the ground
}

// ---- landing effects ----

struct LandCase {
    const char *name;
    u32 flags;
    int hard;
    int wantSound;
};
void PrintTo(const LandCase &c, std::ostream *os) { *os << c.name; }
class LandFx : public RestMoveTest, public ::testing::WithParamInterface<LandCase> {};
// The landing's hardness picks sound 48 or 51, but the character flag 0x8000 overrides it with
// sound 11. Effect bit 50 is raised in every row, whichever sound is played.
TEST_P(LandFx, PicksTheLandingSound) {
    const LandCase &lc = GetParam();
    F::Set(0, ActParam::Flags, static_cast<int>(lc.flags));
    BtlAct_PlayLandFx(C(), lc.hard);
    EXPECT_TRUE(Sound(0, lc.wantSound));
    EXPECT_TRUE(BtlChar_TestFxBit(C(), 50));
}
INSTANTIATE_TEST_SUITE_P(Table, LandFx,
                         ::testing::Values(LandCase{"hard", 0, 1, 48}, LandCase{"soft", 0, 0, 51},
                                           LandCase{"ownSound", 0x8000, 1, 11}),
                         [](const auto &info) { return Name(info.param.name); });

}  // namespace
