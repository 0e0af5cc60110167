// Heavy blows and what follows them: the charge arithmetic, the standing smash's release, dash and
// full smash, the descriptor strikes with their speed, follow-ups, parts and dash forms, the
// counter stance, and the lying, landing and knock-out road back to the fight.
#include <bit>
#include <string>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_fx.h"
#include "btl_act_fixture.h"
#include "support/battle_fakes/char_param_builder.h"

namespace {
f32 Fl(float v) { return F32(std::bit_cast<u32>(v)); }
// The way back from the bit pattern to a float, so that the gtest comparisons work on and print
// readable numbers.
float H(f32 v) { return std::bit_cast<float>(v.bits); }

class StrikeActTest : public ActTest {
protected:
    // Shared by the whole suite, so SetUp clears it before binding; otherwise charge rates written
    // by one test would carry over into the next.
    static inline CharParamSection sec;
    void SetUp() override {
        ActTest::SetUp();
        BtlChar_SetStageHookForTest(FakeWorld::RestartNewMotions);
        ShowObjects(30.0f);
        F::Set(0, ActParam::CanFly, 1);
        sec.Clear();
        sec.BindTo(&Obj(), 4);
        Rates(1.0f, 1.0f);
    }
    static BtlObj &Obj(int i = 0) { return FakeWorld::objs[i]; }
    static void Rates(float a, float b) {
        sec.Param().chargeRateA = Fl(a);
        sec.Param().chargeRateB = Fl(b);
    }
    // The attack record is read here, so a test must change F::Attack before calling Enter and
    // c->attack after it. Both the current and the previous action are set to neutral, because
    // some actions enter differently depending on what came before.
    static void Enter(BtlChar *c, int action) {
        if (BtlAct_IsAttackId(action)) BtlAct_PrepareAttack(c, action);  // as the queueing does
        c->act.current = c->act.prev = ACT_NEUTRAL;
        c->act.request = action;
        BtlAct_Update(c);
    }
    // Runs one phase of the current action without the rest of the update. A request or a motion
    // the handler asks for therefore stays visible in act.request and anim.next instead of being
    // carried out.
    static void Phase(BtlChar *c, int phase) { BtlAct_GetHandler(c->act.current)(c, phase); }
    // Puts the fighter at a point of a motion without playing up to it. The frame is always
    // written to object 0, so this only fits fighter 0.
    static void At(BtlChar *c, int motion, float frame) {
        c->anim.cur = motion;
        Obj().anim.frame = Fl(frame);
    }
};

// ---- the charge ----

struct ChargeCase {
    const char *name;
    float rateA, rateB;
    int momentum;
    int fullOnFrame;
    float before;  // the level on the frame before
};
void PrintTo(const ChargeCase &c, std::ostream *os) { *os << c.name; }
class ChargeFill : public StrikeActTest, public ::testing::WithParamInterface<ChargeCase> {};
TEST_P(ChargeFill, TheLevelGrowsAFixedStepUntilTheRawChargeFillsAndNeverPassesOne) {
    const ChargeCase &cc = GetParam();
    Rates(cc.rateA, cc.rateB);
    BtlChar *c = C();
    c->unkD80 = cc.momentum;
    int frame = 0;
    float before = 0.0f;
    // The limit of 40 keeps a charge that never fills from hanging the test; it then fails on the
    // frame count. The level is saved before each step because the filling step overwrites it with
    // 1.
    while (frame < 40) {
        ++frame;
        const float prev = H(c->charge);
        if (BtlAct_StepCharge(c)) {
            before = prev;
            break;
        }
    }
    EXPECT_EQ(frame, cc.fullOnFrame);
    EXPECT_NEAR(before, cc.before, 0.001f);
    EXPECT_EQ(H(c->charge), 1.0f);
    EXPECT_LE(H(c->unkD7C), 1.0f);
    // One step beyond full, to show that the level stays at 1.
    BtlAct_StepCharge(c);
    EXPECT_EQ(H(c->charge), 1.0f);
}
INSTANTIATE_TEST_SUITE_P(Table, ChargeFill,
                         ::testing::Values(ChargeCase{"fastFillsTheRawChargeFirst", 2.0f, 2.0f, 0, 12, 0.489f},
                                           ChargeCase{"slowOvershootIsClamped", 0.5f, 0.5f, 0, 23, 0.978f},
                                           ChargeCase{"momentumMovesToRateB", 0.5f, 2.0f, 100000, 12, 0.489f},
                                           ChargeCase{"tooSlowIsRaisedToTheFloor", 0.01f, 0.01f, 0, 23, 0.978f}),
                         [](const auto &info) { return Name(info.param.name); });

TEST_F(StrikeActTest, ARateBelowTheFloorHoldsForFifteenSeconds) {
    Rates(0.05f, 0.05f);
    BtlChar *c = C();
    // The floor is one float step below 0.1f, and the comparison is exact, so writing 0.1f here
    // would fail.
    EXPECT_EQ(H(BtlAct_GetChargeRate(c)), 0.099999994f);
    BtlAct_SetChargeAnimDuration(c);
    EXPECT_FLOAT_EQ(H(Obj().anim.step), 10.0f / (15.0f * 30.0f));  // 10 frames over 15 s
    Rates(4.0f, 4.0f);
    BtlAct_SetChargeAnimDuration(c);  // never shorter than 0.75 s
    EXPECT_FLOAT_EQ(H(Obj().anim.step), 10.0f / (0.75f * 30.0f));
}

// ---- the standing smash ----

struct ReleaseCase {
    const char *name;
    int completions;  // unkD84
    bool powered, close;
    bool wantDash;
    int wantRequest;
    bool wantRelease;
};
void PrintTo(const ReleaseCase &c, std::ostream *os) { *os << c.name; }
class SmashRelease : public StrikeActTest, public ::testing::WithParamInterface<ReleaseCase> {};
TEST_P(SmashRelease, LettingGoPicksTheDashTheFullSmashOrTheRelease) {
    const ReleaseCase &rc = GetParam();
    BtlChar *c = C();
    Enter(c, ACT_SMASH_CHARGE_2);
    ASSERT_EQ(c->anim.cur, 86);
    // Skips from the wind-up, 86, to the hold, 87, which is where letting go is decided; 88 is the
    // release.
    At(c, 87, 3.0f);
    c->unkD84 = rc.completions;
    if (rc.powered) {
        // Being powered is set up as the flag together with the parameter bit. The rows switch the
        // two together, so they do not tell which one is missing.
        BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
        F::Set(0, ActParam::Flags3, 512);
    }
    if (rc.close) BtlChar_SetHeldFlag(c, BtlFlag::Close);
    // Letting go is an input of its own: it is pressed here, while the tests that keep the smash
    // held press nothing.
    F::Press(0, 63);
    // Cleared so that a request found after the phase can only come from that phase.
    c->act.request = -1;
    Phase(c, kActDecide);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::SmashDash) != 0, rc.wantDash);
    EXPECT_EQ(c->act.request, rc.wantRequest);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest) != 0 && c->anim.next == 88, rc.wantRelease);
}
INSTANTIATE_TEST_SUITE_P(Table, SmashRelease,
                         ::testing::Values(ReleaseCase{"onTheCompletingFrameDashes", 1, true, true, true, -1, false},
                                           ReleaseCase{"poweredAndCloseGoesFull", 2, true, true, false,
                                                       ACT_SMASH_FULL_2, false},
                                           ReleaseCase{"notCloseReleases", 2, true, false, false, -1, true},
                                           ReleaseCase{"notPoweredReleases", 5, false, true, false, -1, true},
                                           ReleaseCase{"unchargedReleases", 0, true, true, false, -1, true}),
                         [](const auto &info) { return Name(info.param.name); });

TEST_F(StrikeActTest, TheSmashDashVanishesAndStrikesFromItsSixthFrame) {
    BtlChar *c = C();
    Enter(c, ACT_SMASH_CHARGE_0);
    At(c, 81, 2.0f);
    BtlChar_SetHeldFlag(c, BtlFlag::SmashDash);
    std::string trace;
    // Both flags are cleared around each run, so an entry shows what that frame set and not what
    // an earlier one left. The count in work[2] starts at 0, which makes count 2 the third entry
    // and count 6 the seventh.
    for (int f = 0; f < 8; ++f) {
        BtlChar_ClearFlag(c, BtlFlag::AnimPlayRequest);
        Phase(c, kActRun);
        trace += std::to_string(BtlChar_TestFlag(c, BtlFlag::Invisible) ? 1 : 0) +
                 (BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest) ? "R " : " ");
        BtlChar_ClearFlag(c, BtlFlag::Invisible);
    }
    EXPECT_EQ(trace, "0 0 1 1 1 1 1R 1R ");  // invisible from work[2] 2, the release from 6
    EXPECT_EQ(c->anim.next, 82);
    EXPECT_EQ(c->unkD84, 0);  // the dash charges nothing
}

TEST_F(StrikeActTest, AHeldSmashChargesThenCountsItsFullFrames) {
    Rates(2.0f, 2.0f);
    BtlChar *c = C();
    Enter(c, ACT_SMASH_CHARGE_0);
    At(c, 81, 0.0f);
    // Calling the run phase directly keeps the fighter in the hold motion for all fourteen frames,
    // so the count of full frames is not cut short by a motion change.
    for (int f = 0; f < 14; ++f) Phase(c, kActRun);
    EXPECT_EQ(H(c->charge), 1.0f);
    EXPECT_EQ(c->unkD84, 4);  // the wind-up's first frame charges too: full from the 12th of 15
    EXPECT_TRUE(BtlChar_TestFxBit(c, 30));
}

// ---- descriptor strikes ----

struct SpeedCase {
    const char *name;
    float speed;
    bool turns;
    float wantSpeed;
};
void PrintTo(const SpeedCase &c, std::ostream *os) { *os << c.name; }
class StrikeSpeed : public StrikeActTest, public ::testing::WithParamInterface<SpeedCase> {};
TEST_P(StrikeSpeed, BelowATenThousandthTheStrikeStandsAndKeepsItsAim) {
    const SpeedCase &sc = GetParam();
    BtlChar *c = C();
    C(1)->pose.pos = Vec4{Fl(30.0f), Fl(-10.0f), kZero, kOne};  // to the side and above
    // The motion is written before Enter so that the assertion below can prove the fighter is in
    // this strike's own motion. The speed is written afterwards, over what was taken from the
    // record.
    F::Attack(0x070).motion = 300;
    Enter(c, 0x070);
    ASSERT_EQ(c->anim.cur, 300);
    c->attack.speed = Fl(sc.speed);
    c->pose.speed = kZero;
    // Zero aim makes any turn visible. The opponent is off to the side and at another height, so
    // an aiming strike has to change both yaw and pitch.
    c->pose.yaw = c->pose.pitch = kZero;
    Phase(c, kActRun);
    EXPECT_EQ(H(c->pose.speed), sc.wantSpeed);
    EXPECT_EQ(c->pose.yaw != kZero, sc.turns);
    EXPECT_EQ(c->pose.pitch != kZero, sc.turns);
}
INSTANTIATE_TEST_SUITE_P(Table, StrikeSpeed,
                         ::testing::Values(SpeedCase{"belowTheFloor", 0.00009f, false, 0.0f},
                                           SpeedCase{"atTheFloor", 0.0001f, true, 0.0001f}),
                         [](const auto &info) { return Name(info.param.name); });

// A follow-up is a record index counted from 0x070: 5 gives 0x075 and 61 gives 0x0AD, the last one
// accepted. 62, 0x50 and -1 queue nothing. A guarded hit still queues its follow-up but does not
// request it, which is why the two results are separate columns.
struct FollowCase {
    const char *name;
    bool landed, guarded;
    int follow;  // follow[0]
    int wantQueued, wantRequest;
};
void PrintTo(const FollowCase &c, std::ostream *os) { *os << c.name; }
class StrikeFollow : public StrikeActTest, public ::testing::WithParamInterface<FollowCase> {};
TEST_P(StrikeFollow, OnlyALandedUnguardedStrikeTakesItsOwnFollowUp) {
    const FollowCase &fc = GetParam();
    BtlChar *c = C();
    F::Attack(0x070).flags = 0x10;
    Enter(c, 0x070);
    c->attack.follow[0] = static_cast<s8>(fc.follow);
    c->attack.cancelAt = Fl(0.5f);
    if (fc.landed) BtlChar_SetHeldFlag(c, BtlFlag::AttackLanded);
    if (fc.guarded) BtlChar_SetHeldFlag(c, BtlFlag::AttackGuarded);
    // Moved past the cancel point, so a row that requests nothing is refused for its own reason
    // and not for being too early.
    At(c, c->anim.cur, 8.0f);
    c->act.request = -1;
    Phase(c, kActDecide);
    EXPECT_EQ(c->act.queue[0], fc.wantQueued);
    EXPECT_EQ(c->act.request, fc.wantRequest);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::FollowUpTaken) != 0, fc.wantRequest != -1);  // a chained follow-up
}
INSTANTIATE_TEST_SUITE_P(Table, StrikeFollow,
                         ::testing::Values(FollowCase{"landedTakes", true, false, 5, 0x075, 0x075},
                                           FollowCase{"lastRecord", true, false, 61, 0x0AD, 0x0AD},
                                           FollowCase{"guardedNeverTakes", true, true, 5, 0x075, -1},
                                           FollowCase{"missedQueuesNothing", false, false, 5, -1, -1},
                                           FollowCase{"pastTheTable", true, false, 62, -1, -1},
                                           FollowCase{"pastTheIdRange", true, false, 0x50, -1, -1},
                                           FollowCase{"none", true, false, -1, -1, -1}),
                         [](const auto &info) { return Name(info.param.name); });

TEST_F(StrikeActTest, ARecordOfThreePartsPlaysTwoAndEnds) {
    BtlChar *c = C();
    F::Attack(0x071).motion = 300;
    // The record asks for three parts but the strike takes two. The parts' motions lie two apart,
    // 300 and 302, so a third would show up as 304.
    F::Attack(0x071).parts = 3;
    Enter(c, 0x071);
    EXPECT_EQ(c->attack.parts, 2);
    EXPECT_EQ(c->attack.motion2, 302);
    std::string played = std::to_string(c->anim.cur);
    for (int f = 0; f < 40 && c->act.current == 0x071; ++f) {
        const int before = c->anim.cur;
        BtlAct_Update(c);
        // Only changes are noted, so the string is the order of motions and not one entry per
        // frame. The check below asks for a string that begins with "300 302", since the return to
        // neutral may add its own motion at the end.
        if (c->anim.cur != before) played += " " + std::to_string(c->anim.cur);
    }
    EXPECT_EQ(played.rfind("300 302", 0), 0u) << played;
    EXPECT_EQ(played.find("304"), std::string::npos) << played;
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
}

TEST_F(StrikeActTest, TheDashStrikeStrikesOnItsTwentyFirstDecideFrameWithoutContact) {
    BtlChar *c = C();
    Enter(c, ACT_ATTACK_DASH_0);
    ASSERT_EQ(c->anim.cur, 407);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::BodyTouchArmed));
    // These calls see counts 0 to 19 and must ask for nothing; the next one sees 20 and strikes.
    for (int n = 0; n < 20; ++n) {
        Phase(c, kActDecide);
        ASSERT_FALSE(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest)) << n;
    }
    c->pose.speed = Fl(8.0f);
    Phase(c, kActDecide);  // count 20
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest));
    EXPECT_EQ(c->anim.next, 408);
    // Without contact the strike keeps half the dash speed, 8 to 4. On contact, in the next test,
    // it stops dead.
    EXPECT_EQ(H(c->pose.speed), 4.0f);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::BodyTouchArmed));
}

TEST_F(StrikeActTest, TheDashStrikeStrikesAtOnceOnContact) {
    BtlChar *c = C();
    Enter(c, ACT_ATTACK_DASH_1);
    c->pose.speed = Fl(8.0f);
    // A guarded hit counts as contact too, so the strike comes on the first decide frame instead
    // of the twenty-first.
    BtlChar_SetHeldFlag(c, BtlFlag::AttackGuarded);
    Phase(c, kActDecide);
    EXPECT_EQ(c->anim.next, 408);
    EXPECT_EQ(H(c->pose.speed), 0.0f);
    c->act.request = ACT_NEUTRAL;
    // Armed again by hand, because the strike may already have cleared it. Only then does the
    // check after the update say something about leaving the action.
    BtlChar_SetHeldFlag(c, BtlFlag::BodyTouchArmed);
    BtlAct_Update(c);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::BodyTouchArmed));  // the exit disarms the touch strike
}

struct VolleyCase {
    const char *name;
    int touchEvery;  // a touch clears flag 79 every n frames; 0 never
    int wantFrames;  // decide frames in the loop until the strike is asked
};
void PrintTo(const VolleyCase &c, std::ostream *os) { *os << c.name; }
class VolleyDash : public StrikeActTest, public ::testing::WithParamInterface<VolleyCase> {};
TEST_P(VolleyDash, EndsAtTwentyThreeFramesOrTheFourthBurst) {
    const VolleyCase &vc = GetParam();
    BtlChar *c = C();
    Enter(c, ACT_ATTACK_VOLLEY_DASH);
    ASSERT_EQ(c->anim.cur, 45);
    // Goes straight to the loop motion, 25, past the start, 45, so that the frames counted below
    // are loop frames only.
    At(c, 25, 0.0f);
    BtlChar_SetHeldFlag(c, BtlFlag::BodyTouchArmed);
    int frames = 0;
    // Two limits compete here. Without touches the strike is asked on frame 23; with a touch every
    // fourth frame the fourth burst falls on frame 16 and comes first. The 40 only stops a dash
    // that never ends.
    while (frames < 40 && !BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest)) {
        ++frames;
        if (vc.touchEvery && frames % vc.touchEvery == 0) BtlChar_ClearFlag(c, BtlFlag::BodyTouchArmed);
        Phase(c, kActDecide);
    }
    EXPECT_EQ(frames, vc.wantFrames);
    EXPECT_EQ(c->anim.next, 26);
}
INSTANTIATE_TEST_SUITE_P(Table, VolleyDash,
                         ::testing::Values(VolleyCase{"noContact", 0, 23},
                                           VolleyCase{"fourBursts", 4, 16}),  // touches on 4, 8, 12, 16
                         [](const auto &info) { return Name(info.param.name); });

TEST_F(StrikeActTest, ACounteredBlowInTheStanceBecomesTheCounterOfItsKind) {
    BtlChar *c = C();
    F::Set(0, ActParam::Unk88, 0, 7);
    Enter(c, ACT_67);
    EXPECT_EQ(c->anim.cur, 247);
    // A decide frame with nothing countered comes first, to show that the stance by itself
    // requests nothing and that the flag is what turns it into ACT_6A.
    Phase(c, kActDecide);
    EXPECT_EQ(c->act.request, -1);
    BtlChar_SetHeldFlag(c, BtlFlag::BlowCountered);
    Phase(c, kActDecide);
    EXPECT_EQ(c->act.request, ACT_6A);
}

TEST_F(StrikeActTest, ADashSmashThatLosesItsLockReleasesOnTheNextDecideFrame) {
    BtlChar *c = C();
    Enter(c, ACT_DASH_SMASH_2);
    ASSERT_EQ(c->anim.cur, 95);
    At(c, 96, 2.0f);
    Phase(c, kActDecide);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest));  // still held and locked on
    // Input is the same in both decide frames, so losing the lock is the only difference and must
    // cause the release.
    BtlChar_ClearFlag(c, BtlFlag::LockOn);
    Phase(c, kActDecide);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest));
    EXPECT_EQ(c->anim.next, 97);
}

TEST_F(StrikeActTest, TheVanishingSmashRunsItsStepsWithoutALockedOpponent) {
    BtlChar *c = C();
    BtlChar_ClearFlag(c, BtlFlag::LockOn);
    // Set by hand because Enter would make the previous action neutral, and this smash is meant to
    // come out of a charge. The entry stores the strike's motion, 104, in work[4], and it is asked
    // for only at the last step.
    c->act.current = ACT_SMASH_VANISH_1;
    c->act.prev = ACT_SMASH_CHARGE_0;
    Phase(c, kActEnter);
    EXPECT_EQ(c->work[4], 104);
    EXPECT_EQ(c->useCountB, 1);
    std::string steps;
    for (int f = 0; f < 11; ++f) {
        BtlChar_ClearFlag(c, BtlFlag::Invisible);
        Phase(c, kActRun);
        // The step is read after the call, so the eighth vanish frame already shows 1. The flag is
        // cleared before every run, which means the handler has to set it again on each frame the
        // fighter is hidden.
        steps += std::to_string(c->work[2]) + (BtlChar_TestFlag(c, BtlFlag::Invisible) ? "i " : " ");
    }
    // Eight vanish frames (invisible from the fourth), the snap, the warp, then the strike.
    EXPECT_EQ(steps, "0 0 0 0i 0i 0i 0i 1i 2i 3i 3 ");
    EXPECT_EQ(c->anim.next, 104);
}

// ---- down, landings and the member change ----

class DownActTest : public StrikeActTest {
protected:
    void SetUp() override {
        StrikeActTest::SetUp();
        BtlChar_SetHeldFlag(C(), BtlFlag::OnGround);
    }
    // Only the health is emptied; nothing else of a knock-out happens, so each test decides which
    // state the body is in.
    static void KnockOut(BtlChar *c) { BtlChar_ActiveMember(c)->gauge.health = 0; }
};

TEST_F(DownActTest, TheKnockedOutSwitchCountsOnlyOnceTheBodyHasSettled) {
    BtlChar *c = C();
    Enter(c, ACT_LIE_DOWN);
    KnockOut(c);
    BtlChar_SetHeldFlag(c, BtlFlag::HitStop);  // keep the motion this test puts in
    // In this motion 40 runs must leave the counter at 0, more than the 31 that suffice once the
    // body lies in 213. A counter that ignored the motion would have asked for the switch here.
    c->anim.cur = 210;
    for (int f = 0; f < 40; ++f) Phase(c, kActRun);
    EXPECT_EQ(c->work[2], 0);
    EXPECT_EQ(c->act.request, -1);
    c->anim.cur = 213;
    int frames = 0;
    while (frames < 40 && c->act.request == -1) {
        ++frames;
        Phase(c, kActRun);
    }
    EXPECT_EQ(frames, 31);  // 30 counted frames, then the change
    EXPECT_EQ(c->act.request, ACT_KO_SWITCH_LOAD);
}

TEST_F(DownActTest, ATiredMemberGetsUpAloneButTakesRecoveryInputOnlyAfterMashing) {
    BtlChar *c = C();
    Enter(c, ACT_LIE_DOWN);
    BtlMember_GetActiveGauge(c)->lowHealthIdle = 1;
    // The number of presses still needed. While it is above 0, the direction held below is
    // refused.
    c->unk1000 = 3;
    c->input.held = 0x40;  // a direction: the recovery input asks for a side get-up
    c->input.pressed = 0x40;
    c->act.request = -1;
    Phase(c, kActDecide);
    EXPECT_EQ(c->act.request, -1);
    for (int press = 0; press < 3; ++press) {
        c->input.pressed = 0x100000;
        // Presses are taken off in the run phase and the recovery input is read in the decide
        // phase, so the two have to be called separately: three presses bring 3 down to 0.
        Phase(c, kActRun);
        EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::MashPrompt));
    }
    EXPECT_EQ(c->unk1000, 0);
    c->input.pressed = 0x40;
    Phase(c, kActDecide);
    EXPECT_TRUE(c->act.request == ACT_GET_UP_1 || c->act.request == ACT_GET_UP_2) << c->act.request;
    // Without any input it rises by itself once 90 frames have passed.
    c->unk1000 = 3;
    c->input.held = c->input.pressed = 0;
    c->act.request = -1;
    c->actionFrame = 90;
    Phase(c, kActDecide);
    EXPECT_EQ(c->act.request, -1);
    c->actionFrame = 91;
    Phase(c, kActDecide);
    EXPECT_EQ(c->act.request, ACT_GET_UP_0);
}

struct LandingCase {
    const char *name;
    int action;
    bool keepsHover;
};
void PrintTo(const LandingCase &c, std::ostream *os) { *os << c.name; }
class Landing : public DownActTest, public ::testing::WithParamInterface<LandingCase> {};
TEST_P(Landing, OnlyTheSoftLandingKeepsHover) {
    const LandingCase &lc = GetParam();
    BtlChar *c = C();
    BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    // Entered by hand from a fall, so all five landings start from the same previous action and
    // only the landing itself can decide about hover.
    c->act.current = lc.action;
    c->act.prev = ACT_FALL;
    Phase(c, kActEnter);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::Hovering) != 0, lc.keepsHover);
}
INSTANTIATE_TEST_SUITE_P(Table, Landing,
                         ::testing::Values(LandingCase{"soft", ACT_DOWN_0, true},
                                           LandingCase{"flat", ACT_DOWN_1, false},
                                           LandingCase{"hard", ACT_DOWN_2, false},
                                           LandingCase{"crash", ACT_DOWN_3, false},
                                           LandingCase{"crashFlat", ACT_DOWN_4, false}),
                         [](const auto &info) { return Name(info.param.name); });

TEST_F(DownActTest, AFallBelowTheStageBottomBringsTheNextMemberOnlyWhileOneLives) {
    BtlChar *c = C();
    F::stageBottom = Fl(100.0f);
    Enter(c, ACT_FALL);
    KnockOut(c);
    c->pose.groundFlags = 0x40;
    // Heights grow downward, so 150 is below a bottom of 100.
    c->pose.pos.y = Fl(150.0f);
    c->act.request = -1;
    Phase(c, kActDecide);
    EXPECT_EQ(c->act.request, ACT_KO_SWITCH_LOAD);
    // With nobody left to bring in, the same fall ends in the hard landing, ACT_DOWN_2, instead of
    // the member change.
    BtlChar_Get(0)->members[1].gauge.health = 0;  // the last member is gone too
    c->act.request = -1;
    Phase(c, kActDecide);
    EXPECT_EQ(c->act.request, ACT_DOWN_2);
}

TEST_F(DownActTest, OnlyAVariantMemberMarksItsGetUpLineAsSaid) {
    BtlChar *c = C();
    BtlMemberGauge *g = BtlMember_GetActiveGauge(c);
    g->variant = 1;
    Enter(c, ACT_GET_UP_0);
    EXPECT_EQ(g->gauge2C, 1);  // said: the next get-up keeps quiet
    g->variant = 0;
    // Cleared by hand, since the first get-up set it; otherwise the second check could not tell an
    // old mark from a new one.
    g->gauge2C = 0;
    Enter(c, ACT_GET_UP_0);
    EXPECT_EQ(g->gauge2C, 0);  // a member without a variant says nothing
}
}  // namespace

namespace {
// A blown-away fighter on the whole road back: it flies for the blow-away's time, falls until it
// stands on the ground (held from `groundAt`), lands hard, rolls flat, lies and gets up by itself
// after 90 frames down.
TEST_F(DownActTest, ABlowAwayEndsLyingAndGetsUpAfterNinetyFrames) {
    BtlChar *c = C();
    // The fixture puts the fighter on the ground, which would end the flight before it began.
    BtlChar_ClearFlag(c, BtlFlag::OnGround);
    c->act.prev = ACT_NEUTRAL;
    c->act.current = ACT_BLOW_AWAY_0;
    Phase(c, kActEnter);
    // Late enough for the flight time to run out first, so that ACT_FALL appears on the road
    // before the landing.
    constexpr int kGroundAt = 60;
    std::string road = "ACT_BLOW_AWAY_0 ";
    int action = ACT_BLOW_AWAY_0, entered = 0, lying = -1;
    for (int f = 0; f < 260; ++f) {
        if (f == kGroundAt) BtlChar_SetHeldFlag(c, BtlFlag::OnGround);
        // Read before the update so that a change of motion can be seen after it. The frame is
        // then rewound by the test, as a new motion must not begin at the old one's position.
        const int motion = c->anim.cur;
        BtlAct_Update(c);
        if (c->anim.cur != motion) Obj().anim.frame = kZero;  // a new motion starts at its first frame
        if (c->act.current != action) {
            // `entered` still holds the update on which the lie-down began, because it is
            // overwritten only on the next line. Swapping the two would make the time lying 0.
            if (action == ACT_LIE_DOWN) lying = f - entered;
            action = c->act.current, entered = f;
            road += std::string(BtlAct_GetName(action)) + " ";
            // Stops at the goal so that the neutral action after the get-up does not join the
            // road. If the fighter gets stuck, the 260 updates run out and the string shows where.
            if (action == ACT_GET_UP_0) break;
        }
    }
    EXPECT_EQ(road, "ACT_BLOW_AWAY_0 ACT_FALL ACT_DOWN_2 ACT_DOWN_1 ACT_LIE_DOWN ACT_GET_UP_0 ");
    EXPECT_EQ(lying, 91);  // frames 0..90 down, the get-up on the next
}
}  // namespace
