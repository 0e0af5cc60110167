// The ki blast handlers: the plain blast's alternating hands, the charged blast's hold and
// release, the dash blasts' sectors and steering, the downward blasts' ends and the volley's ten
// shots with their cost.
#include <bit>
#include <string>

#include "battle/fighter/btl_anim.h"
#include "btl_act_fixture.h"

namespace {
// Carries the float over by its bit pattern, with no arithmetic, so the equality checks below
// compare exact values.
f32 Fl(float v) { return F32(std::bit_cast<u32>(v)); }

constexpr int kCost = 1000;

class BlastActTest : public ActTest {
protected:
    void SetUp() override {
        ActTest::SetUp();
        BtlChar_SetStageHookForTest(FakeWorld::RestartNewMotions);
        ShowObjects(30.0f);
        // The same cost goes in all sixteen columns, so the ki checks do not depend on which
        // column a blast reads. The 100000 ki set below covers even the volley's 10000.
        for (int k = 0; k < 16; ++k) F::SetAll(ActParam::KiBlastCost, k, kCost);
        BtlMemberGauge &g = BtlChar_ActiveMember(C())->gauge;
        g.ki = g.kiMax = 100000;
    }
    static BtlObj &Obj(int i = 0) { return FakeWorld::objs[i]; }
    static int Ki() { return BtlChar_ActiveMember(C())->gauge.ki; }
    // Enters `action` from `from` and runs its first frame.
    static void Enter(BtlChar *c, int action, int from = ACT_NEUTRAL) {
        // Setting both `current` and `prev` makes the fighter look settled in `from`. The update
        // then takes up the request and runs the first frame in one call.
        c->act.current = c->act.prev = from;
        c->act.request = action;
        BtlAct_Update(c);
    }
};

struct HandCase {
    const char *name;
    bool secondHandOnly;
    const char *want;
};
class Hands : public BlastActTest, public ::testing::WithParamInterface<HandCase> {};
TEST_P(Hands, ThreePressesAlternateUnlessTheCharacterKeepsItsSecondHand) {
    BtlChar *c = C();
    if (GetParam().secondHandOnly) F::Set(0, ActParam::Flags, 0x100);
    std::string played;
    for (int press = 0; press < 3; ++press) {
        // The first press comes from neutral and starts at motion 113; later ones come from the
        // blast itself, which is what lets the hand change. With flag 0x100 set, the third press
        // stays on 114 instead of going back to 113.
        Enter(c, ACT_KI_BLAST, press == 0 ? ACT_NEUTRAL : ACT_KI_BLAST);
        played += std::to_string(c->anim.cur) + " ";
    }
    EXPECT_EQ(played, GetParam().want);
    EXPECT_EQ(Ki(), 100000 - 3 * kCost);
    EXPECT_EQ(c->unkDE4, 29);  // 30 with the blast, counted down at the frame's close
}
INSTANTIATE_TEST_SUITE_P(Table, Hands,
                         ::testing::Values(HandCase{"Alternating", false, "113 114 113 "},
                                           HandCase{"SecondHandKept", true, "113 114 114 "}),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(BlastActTest, TheVolleyFiresTenShotsOfThreeFramesAndPaysForEach) {
    BtlChar *c = C();
    c->nextAttack.cut = -1;
    Enter(c, ACT_KI_VOLLEY);
    ASSERT_EQ(c->anim.cur, 113);
    // Enter has already run one frame, so the count starts at 1 and the first shot's motion is
    // entered in the text by hand.
    int frames = 1, shots = c->work[2];
    std::string played = "113 ";
    // The bound of 60 ends the loop should the volley never finish.
    for (; frames < 60 && c->act.current == ACT_KI_VOLLEY; ++frames) {
        const int before = c->anim.cur;
        BtlAct_Update(c);
        // `work` may belong to the next action by now, so the shot count is not read again. The
        // frame still counts, which makes 30 volley frames plus the one that leaves, 31.
        if (c->act.current != ACT_KI_VOLLEY) continue;
        shots = c->work[2];
        // Motions are noted only when they change. That still gives one entry per shot, because
        // consecutive shots use different hands.
        if (c->anim.cur != before) played += std::to_string(c->anim.cur) + " ";
    }
    EXPECT_EQ(shots, 10);
    EXPECT_EQ(Ki(), 100000 - 10 * kCost);
    EXPECT_EQ(played, "113 114 113 114 113 114 113 114 113 114 ");
    EXPECT_EQ(frames, 31);  // ten shots of three frames, then neutral
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
}

TEST_F(BlastActTest, AChargedBlastReleasedInTheHoldFiresWithTheChargeSoFar) {
    BtlChar *c = C();
    Enter(c, ACT_CHARGED_KI_BLAST);
    EXPECT_EQ(c->anim.cur, 123);
    EXPECT_EQ(c->blastShots, 1);
    EXPECT_EQ(Ki(), 100000);  // nothing spent before the release
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::ChargingKiBlast));
    // Puts the fighter straight into the hold motion instead of playing 123 through. The run phase
    // then advances the frame from 3 to 4, which gives a charge of 0.4.
    c->anim.cur = 124;
    Obj().anim.frame = Fl(3.0f);
    BtlAct_GetHandler(ACT_CHARGED_KI_BLAST)(c, kActRun);
    EXPECT_EQ(c->blastCharge, Fl(0.4f));  // frame 4 of 10
    F::Press(0, 91);
    // The decide phase names the firing motion in `anim.next`; it is not checked as the current
    // motion here.
    BtlAct_GetHandler(ACT_CHARGED_KI_BLAST)(c, kActDecide);
    EXPECT_EQ(c->anim.next, 125);
}

struct SectorCase {
    const char *name;
    float facing;  // relative to the camera
    bool locked;
    int motion;
    bool steers;
};
// The camera looks along yaw 0, so `facing` is the difference in radians: 1.5 is nearly a quarter
// turn and 3.0 nearly a half. Facing 3.0 shares motion 119 with facing 0 but must leave the
// steering bit clear, even when locked on.
const SectorCase kSectors[] = {
    {"AheadLockedSteers", 0.0f, true, 119, true},
    {"AheadFree", 0.0f, false, 119, false},
    {"TowardTheCameraNeverSteers", 3.0f, true, 119, false},
    {"Left", -1.5f, true, 120, false},
    {"Right", 1.5f, true, 121, false},
};
class DashSector : public BlastActTest, public ::testing::WithParamInterface<SectorCase> {};
TEST_P(DashSector, PicksTheMotionAndTheSteering) {
    const SectorCase &k = GetParam();
    BtlChar *c = C();
    if (!k.locked) BtlChar_ClearFlag(c, BtlFlag::LockOn);
    c->pose.yaw = Fl(k.facing);
    c->cam.yaw = kZero;
    BtlAct_GetHandler(ACT_DASH_KI_BLAST)(c, kActEnter);
    EXPECT_EQ(c->anim.cur, k.motion);
    EXPECT_EQ((c->work[0] & 1) != 0, k.steers);
    // The cost is taken on entry, before a run phase has been called.
    EXPECT_EQ(Ki(), 100000 - kCost);
}
INSTANTIATE_TEST_SUITE_P(Table, DashSector, ::testing::ValuesIn(kSectors),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(BlastActTest, TheSideDashBlastAimsAQuarterTurnFromItsMotion) {
    BtlChar *c = C();
    c->pose.yaw = Fl(1.5f);
    Enter(c, ACT_DASH_KI_BLAST);
    ASSERT_EQ(c->anim.cur, 121);
    // Set after Enter, which runs a frame of its own, so the run phase below works from exactly
    // this direction.
    c->pose.dir = Vec4{kOne, kZero, kZero, kZero};
    BtlAct_GetHandler(ACT_DASH_KI_BLAST)(c, kActRun);
    // Moving along +x, the right-hand motion fires along +z.
    EXPECT_EQ(c->aimDir.x, kZero);
    EXPECT_EQ(c->aimDir.z, kOne);
}

TEST_F(BlastActTest, TheDownwardBlastAimsDownWithoutALockAndEndsByItsHover) {
    BtlChar *c = C();
    c->pose.yaw = kZero;
    Enter(c, ACT_KI_BLAST_B2);
    EXPECT_EQ(c->anim.cur, 122);
    BtlChar_ClearFlag(c, BtlFlag::LockOn);
    BtlAct_GetHandler(ACT_KI_BLAST_B2)(c, kActRun);
    // Y grows downward, so equal positive y and z mean 45 degrees below the facing direction at
    // yaw 0.
    EXPECT_EQ(c->aimDir.y, F32(0x3F350481));  // 0.7071: 45 degrees down
    EXPECT_EQ(c->aimDir.z, F32(0x3F350481));
    // Close enough to the motion's end that the next run phase asks for the follow-up action. The
    // request is cleared to -1 first, so the action checked must come from this call.
    Obj().anim.frame = Fl(9.95f);
    c->act.request = -1;
    BtlAct_GetHandler(ACT_KI_BLAST_B2)(c, kActRun);
    EXPECT_EQ(c->act.request, ACT_JUMP_AIR);
    BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    // The frame is set again because the previous run may have moved it; only the hover flag
    // differs between the two endings.
    Obj().anim.frame = Fl(9.95f);
    c->act.request = -1;
    BtlAct_GetHandler(ACT_KI_BLAST_B2)(c, kActRun);
    EXPECT_EQ(c->act.request, ACT_NEUTRAL);
}
}  // namespace
