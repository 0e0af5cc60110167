// Super techniques, rushes, throws and skills: start and leave bookkeeping, the beam loops that
// end on their own, sacrifice and charge, rush and throw damage, the grab outcomes, the slam's
// time limits, the drag-down landing, and the skill effects and timers.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/object/btl_obj.h"
#include "btl_act_fixture.h"
#include "support/battle_fakes/char_param_builder.h"

namespace {
// Drives the action handlers of supers, throws and skills phase by phase on two fighters and
// checks the work words, gauges, flags and damage queue they leave. Enter prepares an action and
// runs its enter phase; Frame then plays one run and decide phase, and tests that need a later
// motion cue or start it in between. Technique data comes from two static sections, one bound to
// each object, which SetUp clears, so a test writes its fields before the handler reads them. Fl
// and H convert between a float and the raw bits held in an f32.
f32 Fl(float v) { return F32(std::bit_cast<u32>(v)); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }

class SuperTest : public ActTest {
protected:
    static inline CharParamSection mine, theirs;
    void SetUp() override {
        ActTest::SetUp();
        ShowObjects(100.0f);
        mine.Clear();
        theirs.Clear();
        mine.BindTo(&FakeWorld::objs[0], 4);
        theirs.BindTo(&FakeWorld::objs[1], 5);
    }
    static BtlSuperData &Sup() { return mine.Super(); }
    static BtlSkillData &Skill() { return mine.Skill(); }
    static BtlMemberGauge &Gauge(BtlChar *c = C()) { return BtlChar_ActiveMember(c)->gauge; }
    // Runs only the enter phase, with no exit of the action before. The work words are zeroed
    // ahead of it because handlers store state in them on entry, such as the form-change bit in
    // work[0] and the release delay in work[3].
    static void Enter(BtlChar *c, int id) {
        BtlChar_SetStage(c, 4);
        c->act.current = id;
        c->act.request = -1;
        for (s32 &w : c->work) w = 0;
        c->actionFrame = 0;
        BtlAct_GetHandler(id)(c, kActEnter);
    }
    // One frame of the running action: old pulse flags expire, a motion requested last frame
    // starts, the run phase plays and the decide phase follows.
    static void Frame(BtlChar *c) {
        BtlChar_SetStage(c, 4);
        c->act.request = -1;
        // The flush stands ahead of the run phase, so a motion asked for in one frame is current
        // in the next, and a request made by this frame's handlers is still visible to the test
        // after the call.
        if (BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest)) {
            BtlAnim_FlushRequest(c);
            BtlChar_ClearFlag(c, BtlFlag::AnimPlayRequest);
        }
        c->actionFrame += 1;
        BtlAct_GetHandler(c->act.current)(c, kActRun);
        BtlAct_GetHandler(c->act.current)(c, kActDecide);
    }
    // The motion starts with the next frame.
    static void Cue(BtlChar *c, int anim) { BtlAnim_Request(c, anim, kZero); }
    static void PlayMotion(BtlChar *c, int anim) { BtlAnim_Play(c, anim, kZero); }
    static s32 &Used(int slot) { return *BtlAct_UseWord(C(), C()->active, slot); }
    // The set is packed 32 abilities to a word: 74 is bit 10 of word 2.
    static void GiveAbility(BtlChar *c, int k) { BtlChar_ActiveMember(c)->ability[k / 32] |= 1 << (k % 32); }
};

// ---- start and leave ----

TEST_F(SuperTest, AnUltimateWithoutItsStartDoesNoBookkeepingAndTheStartDoes) {
    BtlChar *c = C();
    c->charge = Fl(0.5f);
    // Entering the beam directly leaves use count, charge and sound alone, as these belong to
    // ACT_ULTIMATE_START; doing them in both would count one ultimate twice.
    Enter(c, ACT_SUPER_BEAM_2);
    EXPECT_EQ(Used(4), 0);
    EXPECT_FLOAT_EQ(H(c->charge), 0.5f);
    EXPECT_FALSE(BtlCharSnd_IsRequested(c->player, 0, 43));

    Enter(c, ACT_ULTIMATE_START);
    EXPECT_EQ(Used(4), 1);
    EXPECT_FLOAT_EQ(H(c->charge), 0.0f);
    EXPECT_TRUE(BtlCharSnd_IsRequested(c->player, 0, 43));
    // A class-2 start plays the sound and counts its own slot.
    Enter(c, ACT_SUPER_BEAM_0);
    EXPECT_EQ(Used(2), 1);
}

struct LeaveCase {
    const char *name;
    int next;
    int wantDelay;
    bool keepsFlags;
};
class SuperLeaveTest : public SuperTest, public ::testing::WithParamInterface<LeaveCase> {};
TEST_P(SuperLeaveTest, LeavingSetsTheCooldownUnlessATechniqueFollows) {
    const LeaveCase &k = GetParam();
    BtlChar *c = C();
    Sup().cooldown[0] = Fl(2.0f);
    Enter(c, ACT_SUPER_BEAM_0);
    for (int i = 0; i < 4; ++i) BtlChar_SetHeldFlag(c, BtlFlag_Nth(BtlFlag::FxTechStep0, i));
    // The exit phase reads the pending request to see what follows. A rush sequence or finish
    // still belongs to the technique, so the cooldown of 2.0 seconds, 60 frames, is set on the way
    // to neutral or a fall.
    c->act.request = k.next;
    BtlAct_GetHandler(ACT_SUPER_BEAM_0)(c, kActExit);
    EXPECT_EQ(c->techDelay, k.wantDelay);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(BtlChar_TestFlag(c, BtlFlag_Nth(BtlFlag::FxTechStep0, i)) != 0, k.keepsFlags) << i;
}
const LeaveCase kLeaves[] = {
    {"into the rush sequence", ACT_SUPER_RUSH_SEQUENCE_0, 0, true},
    {"into the rush finish", ACT_SUPER_RUSH_FINISH_0, 0, true},
    {"into neutral", ACT_NEUTRAL, 60, false},
    {"into a fall", ACT_FALL, 60, false},
};
INSTANTIATE_TEST_SUITE_P(Next, SuperLeaveTest, ::testing::ValuesIn(kLeaves),
                         [](const auto &i) { return Name(i.param.name); });

// ---- beams ----

// Runs the charge loop of a class-2 beam until it fires; the loop frame that asked for the fire.
int RunChargeLoop(BtlChar *c, int limit) {
    // For class 2 the motion block starts at 34 * 2 + 193 = 261, so 262 is the charge loop and b +
    // 2 = 263 the shot.
    const int b = 34 * 2 + 193;
    for (int n = 1; n <= limit; ++n) {
        BtlChar_SetStage(c, 4);
        c->act.request = -1;
        c->actionFrame += 1;
        BtlAct_GetHandler(c->act.current)(c, kActRun);
        if (BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest) && c->anim.next == b + 2) return n;
        // Other motion requests are dropped, not flushed, so the loop motion stays current while
        // the frames are counted.
        BtlChar_ClearFlag(c, BtlFlag::AnimPlayRequest);
    }
    return -1;
}

TEST_F(SuperTest, AChargeLoopWhoseEffectNeverEndsFiresOnItsHundredAndFiftyFirstFrame) {
    BtlChar *c = C();
    Enter(c, ACT_SUPER_BEAM_0);
    PlayMotion(c, 262);
    EXPECT_EQ(RunChargeLoop(c, 400), 151);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::FxTechStep0));
}

TEST_F(SuperTest, AFormChangeThatNeverLoadsHoldsTheChargeLoopOnlyForAWhile) {
    BtlChar *c = C();
    Enter(c, ACT_SUPER_BEAM_0);
    PlayMotion(c, 262);
    // Frame 1 is where the beam asks for its form; starting past it lets the bit set by hand stand
    // for a request already made.
    c->actionFrame = 5;
    c->work[0] |= 1;  // a change was requested and its model never comes
    const int fired = RunChargeLoop(c, 1000);
    EXPECT_EQ(fired, 151 + kBtlFormWaitFrames - 1);
    EXPECT_EQ(c->work[0] & 1, 0) << "the fire goes on without the change";
}

TEST_F(SuperTest, ASacrificeBeamLeavesOneHealthAndCountsTheFiredTechnique) {
    BtlChar *c = C();
    Sup().flags[0] = 0x2000;
    Gauge().variant = 1;  // already changed: no form change follows
    Gauge().health = 54321;
    Enter(c, ACT_SUPER_BEAM_0);
    EXPECT_EQ(c->work[0] & 1, 0);
    // The shot motion is only cued, so Frame starts it and the handler sees it as current in the
    // same call; that is where the health drops from 54321 to 1 and the class's fired count goes
    // up.
    Cue(c, 263);
    Frame(c);
    EXPECT_EQ(Gauge().health, 1);
    EXPECT_EQ(*BtlSuper_FiredWord(c, c->active, 2), 1);
    EXPECT_EQ(*BtlSuper_FiredWord(c, c->active, 3), 0);
}

TEST_F(SuperTest, AFormChangeTheFullRingDropsDoesNotHoldTheBeam) {
    BtlChar *c = C();
    Sup().flags[0] = 0x2000;
    Gauge().variant = 0;  // a sacrifice that changes form
    // Fills the request ring until it refuses, so the request the beam makes in frame 1 is
    // dropped. Had the bit in work[0] stayed set, the loop would wait for a model that is not
    // coming and fire later than frame 151.
    while (BtlChange_RequestChara(1, 5, 0, 0, 5, 5, 5)) {
    }
    Enter(c, ACT_SUPER_BEAM_0);
    ASSERT_EQ(c->work[0] & 1, 1);
    Frame(c);  // frame 1 asks for the form
    EXPECT_EQ(c->work[0] & 1, 0);
    PlayMotion(c, 262);
    EXPECT_EQ(RunChargeLoop(c, 400), 151);
}

// ---- rush dash ----

struct DashStopCase {
    const char *name;
    bool moving, lockOn;
    float shotTime;
    int wantFrame;
};
class DashStopTest : public SuperTest, public ::testing::WithParamInterface<DashStopCase> {};
TEST_P(DashStopTest, TheDashLoopGoesIntoItsRecovery) {
    const DashStopCase &k = GetParam();
    BtlChar *c = C();
    Sup().shotTime[0] = Fl(k.shotTime);
    Enter(c, ACT_SUPER_RUSH_DASH_0);
    c->anim.cur = 264;  // the dash loop
    if (!k.lockOn) BtlChar_ClearFlag(c, BtlFlag::LockOn);
    int stopped = -1;
    for (int n = 1; n <= 100 && stopped < 0; ++n) {
        BtlChar_ClearFlag(c, BtlFlag::AnimPlayRequest);
        c->pose.move = k.moving ? Vec4{Fl(5.0f), kZero, kZero, kZero} : Vec4{};
        c->act.request = -1;
        BtlAct_GetHandler(c->act.current)(c, kActDecide);
        if (BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest) && c->anim.next == 267) stopped = n;
    }
    EXPECT_EQ(stopped, k.wantFrame);
}
// A shot time of 10.0 seconds is 300 frames, beyond the 100 the test plays, so it can't be what
// stops the first and third case. At 1.0 second the dash lasts 30 frames and stops on the 31st.
const DashStopCase kDashStops[] = {
    {"still for 16 frames", false, true, 10.0f, 16},
    {"outlives its shot time", true, true, 1.0f, 31},
    {"loses the lock on", true, false, 10.0f, 1},
};
INSTANTIATE_TEST_SUITE_P(Cases, DashStopTest, ::testing::ValuesIn(kDashStops),
                         [](const auto &i) { return Name(i.param.name); });

// ---- charge technique ----

class SuperChargeTest : public SuperTest {
protected:
    static void StartLoop(BtlChar *c) {
        Enter(c, ACT_SUPER_CHARGE_0);
        PlayMotion(c, 262);
    }
    static bool Fired(BtlChar *c) {
        // A shot requested in this frame becomes current only in the next, so both places are
        // looked at to catch the first frame.
        return c->anim.cur == 263 || (BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest) && c->anim.next == 263);
    }
};

TEST_F(SuperChargeTest, ChargeNeverPassesOneEvenWithTheChargeAbility) {
    BtlChar *c = C();
    Sup().chargeLimit[0] = Fl(1.0f);  // 30 frames
    GiveAbility(c, 74);
    StartLoop(c);
    float most = 0;
    for (int n = 0; n < 40 && !Fired(c); ++n) {
        Frame(c);
        most = std::max(most, H(c->charge));
        EXPECT_LE(H(c->charge), 1.0f);
    }
    EXPECT_FLOAT_EQ(most, 1.0f);
    EXPECT_GT(c->chargeFull, 0);
}

TEST_F(SuperChargeTest, AReleaseDelayKeepsTimerAndChargeUntilItRunsOut) {
    BtlChar *c = C();
    mine.BindTo(&FakeWorld::objs[0], 207);  // the one technique with a release delay
    Sup().id[0] = 334;
    // 4.0 seconds are 120 frames, so in the 41 frames played here a full charge can't be what
    // fires the technique.
    Sup().chargeLimit[0] = Fl(4.0f);
    StartLoop(c);
    EXPECT_EQ(c->work[3], 30);
    for (int n = 0; n < 10; ++n) Frame(c);
    c->work[0] |= 1;  // released early
    const s32 timer = c->work[2];
    const float charge = H(c->charge);
    // The delay of 30 frames runs down in full with timer and charge frozen, and the shot comes on
    // the frame after, the 31st since the release.
    for (int n = 0; n < 30; ++n) {
        Frame(c);
        ASSERT_FALSE(Fired(c)) << n;
        EXPECT_EQ(c->work[2], timer);
        EXPECT_FLOAT_EQ(H(c->charge), charge);
    }
    Frame(c);
    EXPECT_TRUE(Fired(c));
}

TEST_F(SuperChargeTest, WithoutADelayTheReleaseFiresAtOnceAndAZeroLimitIsAFullCharge) {
    BtlChar *c = C();
    Sup().chargeLimit[0] = Fl(4.0f);
    StartLoop(c);
    EXPECT_EQ(c->work[3], -1);
    Frame(c);
    c->work[0] |= 1;
    Frame(c);
    EXPECT_TRUE(Fired(c));

    // With a zero limit, dividing the timer by it would give infinity or NaN; the wanted answer is
    // a full charge and a shot in the first frame.
    Sup().chargeLimit[0] = Fl(0.0f);
    StartLoop(c);
    Frame(c);
    EXPECT_FLOAT_EQ(H(c->charge), 1.0f);
    EXPECT_FALSE(std::isnan(H(c->charge)));
    EXPECT_TRUE(Fired(c));
}

// ---- rush and throw damage ----

struct DamageCase {
    const char *name;
    int cls, damage, hits;
    int wantTotal, wantPerHit;
    u32 wantFlags;
};
class RushDamageTest : public SuperTest, public ::testing::WithParamInterface<DamageCase> {};
TEST_P(RushDamageTest, TheQueueHoldsTheRoundedTotalAndShare) {
    const DamageCase &k = GetParam();
    BtlChar *c = C();
    Sup().damage[k.cls - 2] = k.damage;
    c->rushHits = k.hits;
    BtlSuper_SetupRushDamage(c, k.cls, 0);
    EXPECT_EQ(c->queue.total, k.wantTotal);
    EXPECT_EQ(c->queue.queue00, k.wantTotal);
    EXPECT_EQ(c->queue.hits, k.hits);
    EXPECT_EQ(c->queue.perHit, k.wantPerHit);
    EXPECT_EQ(static_cast<u32>(c->queue.flags), k.wantFlags);
    EXPECT_EQ(c->queue.drainFrom, -1);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::RushConnected));
}
// The wanted numbers fit these steps: the total is rounded up to ten, and the share is the total
// over hits + 5, rounded up too, so 1240 / 15 = 82 becomes 90. The 5 keeps zero hits from dividing
// by zero, 3000 / 5 = 600, and 200000 / 5 = 40000 is cut to 15000. The class moves one flag bit,
// 0x800000 shifted left by class - 2.
const DamageCase kRushDamage[] = {
    {"base 1234, 10 hits", 2, 1234, 10, 1240, 90, 0x800180},
    {"second super", 3, 1000, 5, 1000, 100, 0x1000180},
    {"ultimate", 4, 3000, 0, 3000, 600, 0x2000180},
    {"share above the cap", 2, 200000, 0, 200000, 15000, 0x800180},
};
INSTANTIATE_TEST_SUITE_P(Cases, RushDamageTest, ::testing::ValuesIn(kRushDamage),
                         [](const auto &i) { return Name(i.param.name); });

TEST_F(SuperTest, RushDrainSpansTheMeasuredEventsUnlessTheOpponentResists) {
    BtlChar *c = C();
    Sup().damage[0] = 1000;
    Sup().drain[0] = 900;
    c->rushFrames = 100;
    c->rushFrameA = 20;
    c->rushFrameB = 90;  // past rushFrames - 30: the span ends at 70
    BtlSuper_SetupRushDamage(c, 2, 0);
    EXPECT_EQ(c->queue.drainHealth, 900);
    EXPECT_EQ(c->queue.drainFrom, 20);
    EXPECT_EQ(c->drainTo, 70);
    // The span from 20 to 70 is 50 frames and 25 is half of it; the added 1 covers what the
    // division cuts off, so 25 steps of 37 take at least the 900.
    EXPECT_EQ(c->queue.drainHealthStep, 900 / 25 + 1);

    theirs.Param().unk0 = 0x80;
    BtlSuper_SetupRushDamage(c, 2, 0);
    EXPECT_EQ(c->queue.drainHealth, 0);
    EXPECT_EQ(c->queue.drainFrom, -1);
    EXPECT_EQ(c->drainTo, -1);
}

TEST_F(SuperTest, AThrowWhoseDamageProductStaysBelowAHundredDealsNothing) {
    BtlChar *c = C();
    c->act.current = ACT_THROW_0;  // the throw's attack record
    mine.Atk(85).damage = 0;
    BtlActThrow_SetupDamage(c, 1);
    EXPECT_EQ(c->queue.hits, 1);
    EXPECT_EQ(static_cast<u32>(c->queue.flags), 0x10000200u);
    mine.Atk(85).damage = 800;
    BtlActThrow_SetupDamage(c, 0);
    EXPECT_EQ(static_cast<u32>(c->queue.flags), 0x10000000u);
    EXPECT_GT(c->queue.total, 0);
}

TEST_F(SuperTest, TheStepCountIsCappedAtTheFiveStepMotions) {
    BtlChar *c = C();
    Sup().steps[0] = 9;
    // The data claims nine steps, but motions exist for steps 0 to 4. The steps past them are
    // tried first, while sub still holds -1, so a motion set by one of them would show.
    c->anim.sub = -1;
    for (int step = 5; step < 9; ++step) {
        BtlSuper_MeasureRushStep(c, 2, step);
        EXPECT_EQ(c->anim.sub, -1) << "step " << step << " has no motion";
    }
    BtlSuper_MeasureRushStep(c, 2, 4);
    EXPECT_EQ(c->anim.sub, 261 + 23 + 4);
}

// ---- grabs, slams and drag-downs ----

struct GrabCase {
    const char *name;
    int id;
    u32 paramFlags;
    int want;
};
class GrabOutcomeTest : public SuperTest, public ::testing::WithParamInterface<GrabCase> {};
TEST_P(GrabOutcomeTest, AConnectedGrabPicksItsThrow) {
    const GrabCase &k = GetParam();
    BtlChar *c = C();
    F::Set(0, ActParam::Flags, static_cast<int>(k.paramFlags));
    Enter(c, k.id);
    // Raised after Enter and read by a direct decide call, because Enter and Frame set the stage,
    // which expires a pulse flag such as this one.
    BtlChar_SetFlag(c, BtlFlag::AttackLanded);
    c->act.request = -1;
    BtlAct_GetHandler(k.id)(c, kActDecide);
    EXPECT_EQ(c->act.request, k.want);
}
const GrabCase kGrabs[] = {
    {"B4 slams with 0x200", ACT_GRAB_DASH_0, 0x200, ACT_SLAM_THROW},
    {"B4 throws without", ACT_GRAB_DASH_0, 0, ACT_THROW_0},
    {"B5 slams with 0x200", ACT_GRAB_DASH_1, 0x200, ACT_SLAM_THROW},
    {"B6 with 0x200", ACT_GRAB_DASH_2, 0x200, ACT_THROW_1},
    {"B6 without", ACT_GRAB_DASH_2, 0, ACT_THROW_1},
};
INSTANTIATE_TEST_SUITE_P(Cases, GrabOutcomeTest, ::testing::ValuesIn(kGrabs),
                         [](const auto &i) { return Name(i.param.name); });

struct SlamCase {
    const char *name;
    u32 paramFlags;
    int frames, hasWater;
    float waterY;
    bool ends;
};
class SlamDiveTest : public SuperTest, public ::testing::WithParamInterface<SlamCase> {};
TEST_P(SlamDiveTest, TheDiveEndsByTimeOrWaterButNeverEarly) {
    const SlamCase &k = GetParam();
    BtlChar *c = C();
    F::Set(0, ActParam::Flags, static_cast<int>(k.paramFlags));
    F::height = Fl(10.0f);
    c->pose.pos.y = kZero;
    EXPECT_EQ(BtlActThrow_SlamRunsOut(c, k.frames, k.hasWater, Fl(k.waterY)) != 0, k.ends);
}
// Two conditions end the dive: frame 90 is enough alone, while water needs flag 0x400, a stage
// that has it, a surface within reach and more than 10 frames, so frame 10 goes on and 11 ends.
const SlamCase kSlams[] = {
    {"water diver at frame 5", 0x400, 5, 1, 10, false},
    {"water diver at frame 10", 0x400, 10, 1, 10, false},
    {"water diver at frame 11", 0x400, 11, 1, 10, true},
    {"water far below", 0x400, 11, 1, 500, false},
    {"no diver", 0, 11, 1, 10, false},
    {"dry stage", 0x400, 11, 0, 10, false},
    {"ninety frames", 0, 90, 0, 0, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, SlamDiveTest, ::testing::ValuesIn(kSlams),
                         [](const auto &i) { return Name(i.param.name); });

TEST_F(SuperTest, ADraggedFighterLandsDeadInAFallAndAliveInE6) {
    BtlChar *c = C();
    for (bool dead : {true, false}) {
        Gauge().health = dead ? 0 : 5000;
        Enter(c, ACT_DRAGGED_DOWN);
        BtlChar_SetFlag(c, BtlFlag::F182);
        c->act.request = -1;
        BtlAct_DraggedDown(c, kActDecide);
        EXPECT_EQ(c->act.request, dead ? ACT_FALL : ACT_E6) << dead;
    }
}

// ---- skills ----

class SkillEffectTest : public SuperTest {
protected:
    static void SetSkill(int slot, int id, u32 flags) {
        Skill().id[slot] = static_cast<s16>(id);
        Skill().flags[slot] = flags;
    }
};

struct StackCase {
    const char *name;
    u32 flags;
    int uses, want;
};
class SkillStackingTest : public SkillEffectTest, public ::testing::WithParamInterface<StackCase> {};
TEST_P(SkillStackingTest, StacksGrowOnlyWhenStackableAndStopAtThree) {
    const StackCase &k = GetParam();
    BtlChar *c = C();
    SetSkill(0, 12, k.flags);
    for (int i = 0; i < k.uses; ++i) BtlSkill_Apply(c, 0);
    EXPECT_EQ(c->dodges, k.want);
    EXPECT_EQ(c->skillSlot, 0);
    // The use count goes up on each call even when the stack is full: five uses leave 3 dodges but
    // count 5.
    EXPECT_EQ(*BtlAct_UseWord(c, c->active, 0), k.uses);
}
const StackCase kStacks[] = {
    {"plain twice", 0, 2, 1},
    {"stackable twice", 0x100, 2, 2},
    {"stackable five times", 0x100, 5, 3},
};
INSTANTIATE_TEST_SUITE_P(Cases, SkillStackingTest, ::testing::ValuesIn(kStacks),
                         [](const auto &i) { return Name(i.param.name); });

TEST_F(SkillEffectTest, APoweredStateWithoutDurationKeepsTheOldKiRate) {
    BtlChar *c = C();
    SetSkill(0, 24, 0);
    // 77 merely marks the old rate. The new rate is the ki maximum over the duration in frames, so
    // a zero duration would divide by zero and the rate is left alone.
    c->skillKiRate = 77;
    BtlSkill_Apply(c, 0);
    EXPECT_EQ(c->skillKiRate, 77);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::PoweredState));
    Skill().time[0] = Fl(2.0f);  // 60 frames
    BtlSkill_Apply(c, 0);
    EXPECT_EQ(c->skillKiRate, Gauge().kiMax / 60);
}

TEST_F(SkillEffectTest, ALateSkillChangesNoGaugeBeforeItsMotionEnds) {
    BtlChar *c = C();
    SetSkill(0, 3, 0x80);
    Skill().ki[0] = 5000;
    Gauge().ki = 1000;
    Enter(c, ACT_SKILL_BASIC_0);
    int frames = 0;
    while (c->act.request != ACT_NEUTRAL && frames < 20) {
        // Checked before each frame, so the frame that asks for neutral is the one that may pay:
        // 1000 + 5000 = 6000.
        EXPECT_EQ(Gauge().ki, 1000) << frames;
        Frame(c);
        ++frames;
    }
    EXPECT_EQ(c->act.request, ACT_NEUTRAL);
    EXPECT_EQ(Gauge().ki, 6000);
}

TEST_F(SkillEffectTest, TheFirstSkillActionOfEachPairUsesSlotZero) {
    BtlChar *c = C();
    // The two skills feed different counters, 12 dodges and 55 dodgesB, so the counter that rises
    // tells which slot the action used.
    SetSkill(0, 12, 0);
    SetSkill(1, 55, 0);
    for (int id : {ACT_SKILL_BASIC_0, ACT_SKILL_TELEPORT_0, ACT_SKILL_INSTANT_0}) {
        c->dodges = c->dodgesB = 0;
        Enter(c, id);
        EXPECT_EQ(c->dodges, 1) << std::hex << id;
        EXPECT_EQ(c->dodgesB, 0) << std::hex << id;
    }
    Enter(c, ACT_SKILL_INSTANT_1);
    EXPECT_EQ(c->dodgesB, 1);
}

TEST_F(SkillEffectTest, TheTeleportWithoutLockOnVanishesInPlace) {
    BtlChar *c = C();
    SetSkill(0, 40, 0);
    BtlChar_ClearFlag(c, BtlFlag::LockOn);
    c->pose.pos = Vec4{Fl(7.0f), kZero, Fl(3.0f), kOne};
    Enter(c, ACT_SKILL_TELEPORT_0);
    BtlChar_SetHeldFlag(c, BtlFlag::AnimEnded);  // the vanish point
    int hidden = 0;
    for (int n = 0; n < 10 && c->act.request != ACT_NEUTRAL; ++n) {
        Frame(c);
        hidden += BtlChar_TestFlag(c, BtlFlag::Invisible) ? 1 : 0;
    }
    EXPECT_EQ(c->act.request, ACT_NEUTRAL);
    EXPECT_EQ(c->work[2], 10);
    EXPECT_EQ(hidden, 8);
    EXPECT_FLOAT_EQ(H(c->pose.pos.x), 7.0f);
    EXPECT_FLOAT_EQ(H(c->pose.pos.z), 3.0f);
}

TEST_F(SkillEffectTest, ATimedValueOutlivesItsTimerByOneFrame) {
    BtlChar *c = C();
    c->skillTimerE = 1;
    c->skillValE = 9;
    BtlSkill_UpdateTimers(c);
    EXPECT_EQ(c->skillTimerE, 0);
    // The first update takes the timer from 1 to 0 and leaves the value in force for that frame;
    // the update that finds the timer already at 0 clears it.
    EXPECT_EQ(c->skillValE, 9);
    BtlSkill_UpdateTimers(c);
    EXPECT_EQ(c->skillTimerE, 0);
    EXPECT_EQ(c->skillValE, 0);
}

}  // namespace
