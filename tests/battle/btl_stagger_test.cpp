// Stagger, launch and blow-away handlers: motions by action and air state with the rotating
// variants, the launch speed, knock-back and blow-away timers, the mash rate, the blow-away
// mash-out count by health, the floor crash, and the ground bounce's way out.
#include <cstring>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_member.h"
#include "btl_act_fixture.h"

namespace {
// Drives the handlers one phase at a time, without the action system around them: Enter and Decide
// call the handler registered for an action id and the tests read what it left on the fighter.
class StaggerTest : public ActTest {
protected:
    static void Enter(BtlChar *c, int id) {
        c->act.current = id;
        // The work words belong to the running action, so a new one starts with zeroes. Tests that
        // need a special value there set it after Enter. `animCycle` is left alone, which is why
        // rotating motions move on from one Enter to the next.
        c->work[0] = c->work[1] = c->work[2] = c->work[3] = 0;
        BtlAct_GetHandler(id)(c, kActEnter);
    }
    static void Decide(BtlChar *c) {
        // Cleared first, so that the request read afterwards comes from this call; -1 means none
        // was made.
        c->act.request = -1;
        BtlAct_GetHandler(c->act.current)(c, kActDecide);
    }
    static void InAir(BtlChar *c) { BtlChar_SetHeldFlag(c, BtlFlag::AirMotionOn); }
    static BtlMemberGauge &Gauge(BtlChar *c) { return BtlChar_ActiveMember(c)->gauge; }
};

TEST_F(StaggerTest, StaggerC0RotatesItsFourVariants) {
    BtlChar *c = C();
    // The counter advances before it is used: from 0 it gives variant 1, motion 158 + 1 = 159, and
    // the fourth entry wraps round to 158.
    const int ground[] = {159, 160, 161, 158, 159};
    for (int want : ground) {
        Enter(c, 0x0C0);
        EXPECT_EQ(c->anim.cur, want);
    }
    // In the air the same rotation sits four motions higher.
    InAir(c);
    // Starting the rotation over makes the air motion comparable with the first ground one: 159 +
    // 4 = 163.
    c->animCycle = 0;
    Enter(c, 0x0C0);
    EXPECT_EQ(c->anim.cur, 163);
}

struct MotionCase {
    int id, ground, air;
};
// Ids whose two numbers are equal play the same motion in both states. Several others differ on
// the ground but share one motion, 177, in the air.
const MotionCase kMotions[] = {
    {0x0BD, 156, 156}, {0x0C2, 179, 177}, {0x0C3, 180, 177}, {0x0C4, 176, 177}, {0x0C5, 178, 177},
    {0x0C6, 182, 177}, {0x0C7, 224, 224}, {0x0C8, 225, 225}, {0x0C9, 184, 184}, {0x0CA, 223, 223},
    {0x0CB, 174, 175}, {0x0CD, 220, 220}, {0x0CE, 218, 218}, {0x0CF, 187, 188}, {0x0D0, 197, 197},
    {0x0D1, 380, 381}, {0x0D2, 217, 217}, {0x0D4, 189, 192}, {0x0D5, 195, 196}, {0x0D6, 195, 196},
    {0x0DF, 198, 199},
};
class ReactionMotionTest : public StaggerTest, public ::testing::WithParamInterface<MotionCase> {};
TEST_P(ReactionMotionTest, EnterPlaysTheMotionOfTheAirState) {
    const MotionCase &m = GetParam();
    BtlChar *c = C();
    // 5.0, so the fighter is moving in all rows.
    c->pose.speed = F32(0x40A00000);
    Enter(c, m.id);
    EXPECT_EQ(c->anim.cur, m.ground) << std::hex << m.id;
    // The flag must be set before the second Enter, because the motion is chosen on entry.
    InAir(c);
    Enter(c, m.id);
    EXPECT_EQ(c->anim.cur, m.air) << std::hex << m.id;
}
INSTANTIATE_TEST_SUITE_P(Ids, ReactionMotionTest, ::testing::ValuesIn(kMotions));

TEST_F(StaggerTest, VariantIndexBelowTwoIsZeroAndExitStartsTheAfterStaggerTimer) {
    BtlChar *c = C();
    c->animCycle = 5;
    // With one variant there is nothing to rotate, so the shared counter must not move. It is
    // still 5 for the next call, where (5 + 1) % 4 = 2.
    EXPECT_EQ(BtlActB_NextVariant(c, 1), 0);
    EXPECT_EQ(c->animCycle, 5);
    EXPECT_EQ(BtlActB_NextVariant(c, 4), 2);
    Enter(c, 0x0C3);
    // Leaving the stagger starts the timer, so the exit phase is called directly.
    BtlAct_HitStaggerHandler(c, kActExit);
    EXPECT_EQ(c->unkFF0, 15);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::RootYawApplied));
}

TEST_F(StaggerTest, LaunchSpeedGrowsWithTheBlow) {
    struct {
        float scale, want;
    } cases[] = {{0.0f, -7.777777f}, {1.0f, -11.11111f}, {0.5f, -9.444444f}};
    // Negative is upward. The speed goes from 7.777777 at scale 0 to 11.11111 at scale 1 in a
    // straight line, so 0.5 adds half of 3.333333 and gives 9.444444.
    BtlChar *c = C();
    for (auto &k : cases) {
        u32 b;
        memcpy(&b, &k.scale, 4);
        // F32 is built from raw bits, so the float is copied over bit by bit instead of converted.
        c->react.scale = F32(b);
        // Set again for each row, because the launch clears it and the check below must see it
        // cleared each time.
        BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
        Enter(c, 0x0CE);
        float got;
        memcpy(&got, &c->pose.fallSpeed.bits, 4);
        EXPECT_NEAR(got, k.want, 2e-6f) << k.scale;
        EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::Hovering)) << "the launch clears hover";
    }
}

TEST_F(StaggerTest, KnockBackAndBlowAwayTimers) {
    BtlChar *c = C();
    c->react.scale = F32(0x3F19999A);  // 0.6: 9 frames of slide
    Enter(c, 0x0D4);
    // `work[2]` is the action's timer. Just the knock-back 0xD4 is tied to the blow's scale here.
    // The blow-aways are checked with the same scale and give 50, 15 and 32 frames.
    EXPECT_EQ(c->work[2], 9);
    Enter(c, 0x0D5);
    EXPECT_EQ(c->work[2], 50);
    Enter(c, 0x0D6);
    EXPECT_EQ(c->work[2], 15);
    Enter(c, 0x0DF);
    EXPECT_EQ(c->work[2], 32);
    // A throw's blow-away marks the body as thrown (flag 312 each frame).
    c->act.prev = 0x0BA;
    Enter(c, 0x0D6);
    // Enter zeroes `work[0]` but leaves `act.prev` alone, so bit 0 can come only from the handler
    // seeing the throw before it.
    EXPECT_EQ(c->work[0] & 1, 1);
}

struct MashCase {
    const char *name;
    float rate;
    bool pressed, free;
    float step, next;
};
// A press adds 1, the sum is held between 1 and 4, and then the rate moves 0.1333333 toward 2
// without passing it. So 2 becomes 3 and then 2.8666666; 2.1 stops at 2; 0.5 is raised to 1 and
// then climbs to 1.1333333.
const MashCase kMash[] = {
    {"PressAddsOne", 2.0f, true, true, 3.0f, 2.8666666f},
    {"ClampedAtFour", 4.0f, true, true, 4.0f, 3.8666666f},
    {"DecaysTowardTwo", 2.1f, false, true, 2.1f, 2.0f},
    {"RisesTowardTwoFromOne", 0.5f, false, true, 1.0f, 1.1333333f},
    {"NotFreeIgnoresPresses", 2.0f, true, false, 2.0f, 2.0f},
};
class MashTest : public StaggerTest, public ::testing::WithParamInterface<MashCase> {};
TEST_P(MashTest, RateStepsAndDecays) {
    const MashCase &m = GetParam();
    BtlChar *c = C();
    // A running stun timer is what makes the fighter not free. The rate then stays at 2 despite
    // the press, and the prompt is not shown.
    if (!m.free) c->react.stunTimer = 3;
    c->input.pressed = m.pressed ? 0x100000 : 0;
    u32 b;
    memcpy(&b, &m.rate, 4);
    const f32 next = BtlActB_UpdateMashRate(c, F32(b), 0);
    float got;
    memcpy(&got, &next.bits, 4);
    EXPECT_NEAR(got, m.next, 1e-6f);
    EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag::MashPrompt) != 0, m.free) << "the mash prompt shows while free";
}
INSTANTIATE_TEST_SUITE_P(Rates, MashTest, ::testing::ValuesIn(kMash),
                         [](const auto &i) { return std::string(i.param.name); });

struct MashOutCase {
    int health, presses;
};
class MashOutTest : public StaggerTest, public ::testing::WithParamInterface<MashOutCase> {};
TEST_P(MashOutTest, BlowAwayMashOutNeedsMorePressesWithLessHealth) {
    BtlChar *c = C();
    F::Set(0, ActParam::Flags2, 0x40);
    Gauge(c).healthMax = 10000;
    Gauge(c).health = GetParam().health;
    Enter(c, 0x0D5);
    // The press is never released, so each Decide counts as one more press.
    c->input.pressed = 0x100000;
    int presses = 0;
    // The count goes up after Decide, so it includes the press that brings the recovery. The limit
    // of 40 ends the loop if the recovery never comes.
    for (; presses < 40 && c->act.request != ACT_BLOW_RECOVER; ++presses) Decide(c);
    EXPECT_EQ(presses, GetParam().presses);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::MashPrompt));
    // Flag 29 locks the mash-out.
    Enter(c, 0x0D5);
    BtlChar_SetHeldFlag(c, BtlFlag::ControlLockA);
    // 40 presses are well above the 13 that the weakest row needs, so the lock is what holds the
    // recovery back.
    for (int i = 0; i < 40; ++i) Decide(c);
    EXPECT_NE(c->act.request, ACT_BLOW_RECOVER);
}
// Full, half and quarter health. The need grows as health falls, but not evenly: the first half
// adds 6 presses, the next quarter 3.
INSTANTIATE_TEST_SUITE_P(Health, MashOutTest,
                         ::testing::Values(MashOutCase{10000, 4}, MashOutCase{5000, 10}, MashOutCase{2500, 13}));

TEST_F(StaggerTest, BlowAwayIntoTheFloorCrashesUnlessARecoveryIsQueued) {
    BtlChar *c = C();
    Gauge(c).health = Gauge(c).healthMax = 10000;
    Enter(c, 0x0DF);
    BtlChar_SetHeldFlag(c, BtlFlag::OnGround);
    // 0xBF800000 is -1.0. As y grows downward, this normal points up from a floor, and the
    // direction set next points straight down into it.
    c->pose.groundNrm = Vec4{kZero, F32(0xBF800000), kZero, kZero};
    c->pose.dir = Vec4{kZero, kOne, kZero, kZero};
    c->pose.speed = F32(0x41200000);
    Decide(c);
    EXPECT_EQ(c->act.request, ACT_DOWN_3);
    // The crash costs 500 of the 10000.
    EXPECT_EQ(Gauge(c).health, 9500);
    EXPECT_EQ(c->pose.speed.bits, kZero.bits) << "0xDF stops dead";
    // A recovery asked for (flag 33) lands instead of crashing.
    BtlChar_SetFlag(c, BtlFlag::F033);
    Decide(c);
    EXPECT_EQ(c->act.request, ACT_RECOVER_0);
    // Still 9500: landing in a recovery does not pay for a second crash.
    EXPECT_EQ(Gauge(c).health, 9500);
}

TEST_F(StaggerTest, BlowAwayOnItsTimerFalls) {
    BtlChar *c = C();
    Enter(c, 0x0D6);
    c->work[2] = 0;
    c->act.request = -1;
    // The run phase is called directly, with the request cleared by hand, because Decide would
    // enter another phase. A timer at 0 asks for the fall and moves on to -1.
    BtlAct_BlowAwayHandler(c, kActRun);
    EXPECT_EQ(c->act.request, ACT_FALL);
    EXPECT_EQ(c->work[2], -1);
}

struct BounceCase {
    const char *name;
    bool hover, free, air;
    u32 held;
    int want;
    bool turned;
};
// Hovering is looked at first, and being free then decides between its two exits. Without hover a
// fighter that is not free goes down whatever else holds. A free one picks its exit by the stick,
// and no stick also means going down.
const BounceCase kBounce[] = {
    {"HoverFree", true, true, false, 0, ACT_E6, false},
    {"HoverNotFree", true, false, false, 0, ACT_FALL, false},
    {"NotFree", false, false, false, 0, ACT_DOWN_1, false},
    {"Stick128", false, true, false, 128, ACT_GET_UP_2, false},
    {"Stick64InTheAirTurns", false, true, true, 64, ACT_GET_UP_1, true},
    {"Stick16", false, true, false, 16, ACT_RECOVER_0, false},
    {"NoStick", false, true, true, 0, ACT_DOWN_1, false},
};
class BounceTest : public StaggerTest, public ::testing::WithParamInterface<BounceCase> {};
TEST_P(BounceTest, GroundBounceWayOut) {
    const BounceCase &b = GetParam();
    BtlChar *c = C();
    if (b.air) InAir(c);
    Enter(c, 0x0CD);
    // The air state is given on entry and taken away before the decision, so the row tests how the
    // bounce began and not where the fighter is now.
    BtlChar_ClearFlag(c, BtlFlag::AirMotionOn);
    // Moves the handler past its first stage. It must follow Enter, which zeroes the work words.
    c->work[1] = 1;
    if (b.hover) BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    if (!b.free) c->react.stunTimer = 2;
    c->input.held = b.held;
    c->pose.yaw = kZero;
    Decide(c);
    EXPECT_EQ(c->act.request, b.want);
    // 0x40490FDA is about pi: that exit turns the fighter half round from its yaw of 0, and the
    // others leave the yaw at 0.
    EXPECT_EQ(c->pose.yaw.bits, b.turned ? 0x40490FDAu : 0u);
}
INSTANTIATE_TEST_SUITE_P(Ways, BounceTest, ::testing::ValuesIn(kBounce),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(StaggerTest, DownMotionAndMemberChange) {
    BtlChar *c = C();
    c->pose.move = Vec4{F32(0x40000000), kZero, kZero, kZero};  // 2.0: slow
    // The limit between the slow and the fast motion lies between 2.0 and 3.0.
    EXPECT_EQ(BtlActB_PickDownAnim(c), 213);
    c->pose.move.x = F32(0x40400000);  // 3.0
    EXPECT_EQ(BtlActB_PickDownAnim(c), 210);
    InAir(c);
    EXPECT_EQ(BtlActB_PickDownAnim(c), 211);
    BtlChar_SetHeldFlag(c, BtlFlag::Submerged);
    // The speed and the air flag are still set from above, so water outranks both.
    EXPECT_EQ(BtlActB_PickDownAnim(c), 216);

    // Member change: only once the active member is down and another is alive; the counter waits
    // 30 calls.
    EXPECT_EQ(BtlActB_TickMemberChange(c, nullptr), 0);
    BtlChar_ActiveMember(c)->gauge.health = 0;
    // Without a counter there is no wait and the change is allowed at once.
    EXPECT_EQ(BtlActB_TickMemberChange(c, nullptr), 1);
    s32 counter = 0;
    int calls = 0;
    while (!BtlActB_TickMemberChange(c, &counter) && calls < 100) ++calls;
    // Thirty calls answer 0 and the next one allows the change. The limit of 100 keeps a change
    // that never comes from hanging the test.
    EXPECT_EQ(calls, 30);
    BtlChar_SetHeldFlag(c, BtlFlag::OppInTechnique);
    EXPECT_EQ(BtlActB_TickMemberChange(c, nullptr), 0);
}
struct LandCase {
    const char *name;
    bool airEntry;
    int surface;  // 0 none, 1 floor, 2 wall
    u32 held;
    // `canFly` and `pred48` feed the fixture's parameter and button fakes, and `flag22` is the
    // stage contact.
    int canFly, flag22, pred48;
    int want;
};
// The two wall rows without a stick differ in `airEntry` alone, so the launch must remember how it
// began. A held stick turns a crash into a recovery, and on the floor a flyer gets a different
// one. The last row expects -1, no request.
const LandCase kLand[] = {
    {"Floor", false, 1, 0, 0, 0, 0, ACT_DOWN_2},
    {"FloorWantsRecovery", false, 1, 240, 0, 0, 0, ACT_RECOVER_0},
    {"FloorFlyerRecovers", false, 1, 16, 1, 0, 0, ACT_RECOVER_2},
    {"WallAfterAnAirEntry", true, 2, 0, 0, 0, 0, ACT_DOWN_2},
    {"WallFromTheGround", false, 2, 0, 0, 0, 0, ACT_E7},
    {"WallWantsRecovery", false, 2, 128, 0, 0, 0, ACT_RECOVER_4},
    {"StageContactFlag22", false, 0, 0, 0, 1, 0, ACT_E6},
    {"CounterStanceAfterFrame8", false, 0, 0, 0, 0, 1, ACT_68},
    {"StillTumbling", false, 0, 0, 0, 0, 0, -1},
};
class LandTest : public StaggerTest, public ::testing::WithParamInterface<LandCase> {};
TEST_P(LandTest, LaunchEndsOnWhatItMeets) {
    const LandCase &l = GetParam();
    BtlChar *c = C();
    if (l.airEntry) InAir(c);
    Enter(c, 0x0CE);
    // Cleared after Enter for the same reason as in the bounce test: the wall result must come
    // from the remembered entry, not from the current flag.
    BtlChar_ClearFlag(c, BtlFlag::AirMotionOn);
    c->anim.cur = 219;
    c->pose.dir = Vec4{kZero, kOne, kZero, kZero};
    if (l.surface) {
        BtlChar_SetHeldFlag(c, BtlFlag::OnGround);
        // A floor's normal points up, along -y. The wall's lies flat, along -z, and the direction
        // set below then runs into it along +z.
        c->pose.groundNrm = l.surface == 1 ? Vec4{kZero, F32(0xBF800000), kZero, kZero}
                                           : Vec4{kZero, kZero, F32(0xBF800000), kZero};
        if (l.surface == 2) c->pose.dir = Vec4{kZero, kZero, kOne, kZero};
    }
    c->input.held = l.held;
    F::Set(0, ActParam::CanFly, l.canFly);
    if (l.flag22) BtlChar_SetFlag(c, BtlFlag::StageContact2);
    // Past frame 8 in all rows, so that the counter stance row depends on the press alone.
    c->actionFrame = 9;
    F::Press(0, 48, l.pred48 != 0);
    Decide(c);
    EXPECT_EQ(c->act.request, l.want);
}
INSTANTIATE_TEST_SUITE_P(Surfaces, LandTest, ::testing::ValuesIn(kLand),
                         [](const auto &i) { return std::string(i.param.name); });
}  // namespace
