// The rush handlers: the rush step and its skips, the chain that keeps it, blow 5's follow-ups,
// the automatic and rapid rushes, the finishers' charge, release and follow-ups, blow 0x063 and
// the guard cancel against an opponent in 0x0C9.
#include <bit>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "btl_act_fixture.h"
#include "support/btl_obj_files.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
// The same bit-for-bit conversions as in the movement tests: Fl makes a console float and H reads
// one back.
f32 Fl(float v) { return F32(std::bit_cast<u32>(v)); }
float H(f32 v) { return std::bit_cast<float>(v.bits); }

class RushActTest : public ActTest {
protected:
    // The fighters stand 30 apart and fighter 0 may fly, so a finished rush rests in the hover
    // motion 38 and not in the sinking one.
    void SetUp() override {
        ActTest::SetUp();
        BtlChar_SetStageHookForTest(FakeWorld::RestartNewMotions);
        ShowObjects(30.0f);
        F::Set(0, ActParam::CanFly, 1);  // a rush rises to the opponent and rests hovering
    }
    static BtlObj &Obj(int i = 0) { return FakeWorld::objs[i]; }
    // Enters `action` from neutral and runs its first frame.
    static void Enter(BtlChar *c, int action) {
        // Both the current and the previous action become neutral, so a handler that looks at what
        // came before sees a fresh entry. No neutral frame is run, though, so whatever the last
        // frame kept alive is still there.
        c->act.current = c->act.prev = ACT_NEUTRAL;
        c->act.request = action;
        BtlAct_Update(c);
    }
    // Puts the motion at `frame` of its 10 and runs the handler's decide phase.
    static void DecideAt(BtlChar *c, int motion, float frame) {
        // The motion is set directly, without a play request, so that any request seen later comes
        // from the handler. The frame is written to fighter 0's object, so c must be fighter 0.
        c->anim.cur = motion;
        Obj().anim.frame = Fl(frame);
        c->act.request = -1;
        BtlAct_GetHandler(c->act.current)(c, kActDecide);
    }
};

// ---- the rush step ----

struct StepCase {
    const char *name;
    int step;
    bool powered, guardBroken;
    int wantMotion, wantStep;
};
void PrintTo(const StepCase &c, std::ostream *os) { *os << c.name; }
class RushStep : public RushActTest, public ::testing::WithParamInterface<StepCase> {};
TEST_P(RushStep, PicksTheBlowAndAdvancesTheStep) {
    const StepCase &sc = GetParam();
    BtlChar *c = C();
    // The counter holds the blow to play next, from 0 to 9.
    c->unkD60 = sc.step;
    // Both the held flag and the character's bit 16 are set for a powered row.
    if (sc.powered) {
        BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
        F::Set(0, ActParam::Flags3, 16);
    }
    if (sc.guardBroken) BtlChar_SetHeldFlag(c, BtlFlag::GuardBrokenByOwnBlow);
    Enter(c, ACT_RUSH);
    EXPECT_EQ(c->anim.cur, sc.wantMotion);
    EXPECT_EQ(c->unkD60, sc.wantStep);
    // The entry uses the guard-break flag up; left standing, it would make later entries jump as
    // well.
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::GuardBrokenByOwnBlow));
}
// Plainly, step n plays motion 55 + n and stores n + 1, wrapping after 9: step 9 plays 64 and
// stores 0. Powered, steps 4 and 9 are passed over, so 4 plays 60 and stores 6. A broken guard
// lifts step 2 to the sixth blow but leaves step 7 alone, as it is already beyond that.
INSTANTIATE_TEST_SUITE_P(Table, RushStep,
                         ::testing::Values(StepCase{"first", 0, false, false, 55, 1},
                                           StepCase{"fifth", 4, false, false, 59, 5},
                                           StepCase{"tenthWraps", 9, false, false, 64, 0},
                                           StepCase{"poweredSkipsFifth", 4, true, false, 60, 6},
                                           StepCase{"poweredSkipsTenth", 9, true, false, 55, 1},
                                           StepCase{"poweredOtherwisePlain", 2, true, false, 57, 3},
                                           StepCase{"guardBreakJumpsToSixth", 2, false, true, 60, 6},
                                           StepCase{"guardBreakLateKeepsStep", 7, false, true, 62, 8}),
                         [](const auto &info) { return Name(info.param.name); });

TEST_F(RushActTest, TheStepLivesOnlyWhileTheRushRaisesItsChainFlag) {
    BtlChar *c = C();
    Enter(c, ACT_RUSH);
    // A second frame of the same rush must leave the step at 1; this separates the dash's effect
    // below from mere passing of time.
    BtlAct_Update(c);
    EXPECT_EQ(c->unkD60, 1);
    // Anything else for one frame (here a dash) drops the step back to the first blow.
    c->act.request = ACT_DASH_MOVE;
    BtlAct_Update(c);
    EXPECT_EQ(c->unkD60, 0);
}

TEST_F(RushActTest, APoweredRushNeverPlaysTheFifthOrTheTenthBlow) {
    BtlChar *c = C();
    BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
    BtlMember_GetActiveGauge(c)->maxPower = 30000;  // powered for the whole string
    F::Set(0, ActParam::Flags3, 16);
    std::string played;
    for (int i = 0; i < 12; ++i) {
        // Every entry comes straight from the rush's own last frame, so the chain is unbroken and
        // the step carries over from blow to blow.
        Enter(c, ACT_RUSH);
        played += std::to_string(c->anim.cur) + " ";
    }
    // Eight blows make one round, with 59 and 64 missing, and the ninth entry begins again at 55.
    EXPECT_EQ(played, "55 56 57 58 60 61 62 63 55 56 57 58 ");
}

TEST_F(RushActTest, AHeldRushButtonPlaysTheStringAndStartsOverAfterTheFifthBlow) {
    BtlChar *c = C();
    c->act.current = ACT_NEUTRAL;
    F::Press(0, 52);
    std::string trace;
    int action = c->act.current, motion = c->anim.cur;
    // The trace notes a frame only when the action or motion changes. Each blow lasts 10 frames,
    // which puts the entries at 1, 11, 21, 31 and 41. At 51 the missed fifth blow ends in neutral;
    // that one frame without the rush breaks the chain, so frame 52 starts over with motion 55
    // instead of going on to 60.
    for (int f = 1; f <= 55; ++f) {
        BtlAct_Update(c);
        if (c->act.current != action || c->anim.cur != motion) {
            action = c->act.current, motion = c->anim.cur;
            trace += std::to_string(f) + ":" + BtlAct_GetName(action) + "/" + std::to_string(motion) + " ";
        }
    }
    EXPECT_EQ(trace,
              "1:ACT_RUSH/55 11:ACT_RUSH/56 21:ACT_RUSH/57 31:ACT_RUSH/58 41:ACT_RUSH/59 51:ACT_NEUTRAL/38 "
              "52:ACT_RUSH/55 ");
}

// ---- decisions ----

TEST_F(RushActTest, TheNextBlowIsTakenOnlyOnceTheMotionHasEnded) {
    BtlChar *c = C();
    Enter(c, ACT_RUSH);
    F::Press(0, 52);
    DecideAt(c, 55, 5.0f);
    // The press is stored in the queue at once, but it becomes a request only when the blow's
    // motion is over.
    EXPECT_EQ(c->act.queue[0], ACT_RUSH);
    EXPECT_EQ(c->act.request, -1);
    BtlChar_SetHeldFlag(c, BtlFlag::AnimEnded);
    DecideAt(c, 55, 10.0f);
    EXPECT_EQ(c->act.request, ACT_RUSH);
    // Resting in pose 0 takes it at once.
    BtlChar_ClearFlag(c, BtlFlag::AnimEnded);
    // The ended flag is down again here, so motion 0 alone is the reason the queued blow is taken
    // at frame 1.
    DecideAt(c, 0, 1.0f);
    EXPECT_EQ(c->act.request, ACT_RUSH);
}

// wantCancel is the share of the motion after which a queued follow-up may be taken; 0 means the
// handler never set one.
struct Blow5Case {
    const char *name;
    bool landed, high;
    float frame;
    int wantQueued, wantRequest;
    float wantCancel;
};
void PrintTo(const Blow5Case &c, std::ostream *os) { *os << c.name; }
class Blow5 : public RushActTest, public ::testing::WithParamInterface<Blow5Case> {};
// A landed fifth blow first queues its follow-up and later takes it. The fighter's height decides
// which one: 0x07B normally, 0x07C near the top of the stage.
TEST_P(Blow5, QueuesTheGroundOrAirFollowUpAfterALandedHit) {
    const Blow5Case &bc = GetParam();
    BtlChar *c = C();
    Enter(c, ACT_RUSH);
    if (bc.landed) BtlChar_SetHeldFlag(c, BtlFlag::AttackLanded);
    if (bc.high) c->pose.pos.y = Fl(-900.0f);  // near the stage's top (y points down)
    DecideAt(c, 59, bc.frame);
    EXPECT_EQ(c->act.queue[0], bc.wantQueued);
    EXPECT_EQ(c->act.request, bc.wantRequest);
    // The work area holds integers, so the cancel point is stored there as the bits of a float.
    EXPECT_EQ(std::bit_cast<float>(c->work[6]), bc.wantCancel);
}
// With motions of 10 frames the shares are easy to read: frame 3 is too early to queue, frame 5
// gives 0.5 and queues without taking, and frame 7 gives 0.7, past the point of 0.6.
INSTANTIATE_TEST_SUITE_P(
    Table, Blow5,
    ::testing::Values(Blow5Case{"missedNothing", false, false, 8.0f, -1, -1, 0.0f},
                      Blow5Case{"tooEarly", true, false, 3.0f, -1, -1, 0.0f},
                      Blow5Case{"groundQueuedNotYetTaken", true, false, 5.0f, 0x07B, -1, 0.59999996f},
                      Blow5Case{"groundTakenPastCancel", true, false, 7.0f, 0x07B, 0x07B, 0.59999996f},
                      Blow5Case{"airFollowUp", true, true, 7.0f, 0x07C, 0x07C, 0.59999996f}),
    [](const auto &info) { return Name(info.param.name); });

TEST_F(RushActTest, AGuardedBlowAgainstAStaggeredOpponentCancelsPastThePoint) {
    BtlChar *c = C();
    BtlChar *o = C(1);
    // ACT_HIT_STAGGER_10 is id 0x0C9, the opponent state this cancel looks for.
    o->act.current = o->act.prev = ACT_HIT_STAGGER_10;
    F::Press(0, 52);
    Obj().anim.frame = Fl(7.0f);
    // At frame 7 of 10 the motion is past this point of about 0.6, so only the missing guard flag
    // holds the cancel back.
    BtlAct_CancelOnOppC9(c, F32(0x3F199999));
    EXPECT_EQ(c->act.request, -1);  // not guarded
    BtlChar_SetHeldFlag(c, BtlFlag::AttackGuarded);
    BtlAct_CancelOnOppC9(c, F32(0x3F4CCCCC));
    EXPECT_EQ(c->act.queue[0], ACT_RUSH);
    EXPECT_EQ(c->act.request, -1);  // not yet past 0.8
    BtlAct_CancelOnOppC9(c, F32(0x3F199999));
    EXPECT_EQ(c->act.request, ACT_RUSH);
    // The guard flag and the progress stay as they were; with the opponent back in neutral the
    // same call must ask for nothing.
    o->act.current = o->act.prev = ACT_NEUTRAL;
    c->act.request = -1;
    BtlAct_CancelOnOppC9(c, F32(0x3F199999));
    EXPECT_EQ(c->act.request, -1);
}

// ---- automatic and rapid rush ----

TEST_F(RushActTest, TheAutomaticRushSkipsTheFifthBlowAtTripleSpeed) {
    BtlChar *c = C();
    Enter(c, ACT_RUSH_AUTO);
    ASSERT_EQ(c->anim.cur, 55);
    std::string played = "55 ";
    // The limit of 80 updates ends the loop even if the automatic rush never returns to neutral.
    for (int f = 0; f < 80 && c->act.current == ACT_RUSH_AUTO; ++f) {
        const int before = c->anim.cur;
        BtlAct_Update(c);
        if (c->anim.cur != before) {
            played += std::to_string(c->anim.cur) + " ";
            Obj().anim.frame = kZero;  // the fake object keeps its frame across motions
        }
    }
    // The string passes from 58 to 60, leaving out the fifth blow, but unlike a powered rush it
    // does play the tenth, motion 64.
    EXPECT_EQ(played, "55 56 57 58 60 61 62 63 64 0 ");  // the last is neutral's rest pose
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
}

TEST_F(RushActTest, TheRapidRushCountsItsBlowsAndClampsTheCount) {
    BtlChar *c = C();
    // A leftover count shows that entry from another action starts over: the first rapid blow is
    // motion 60 and the count becomes 1, not 4.
    c->unkD64 = 3;
    Enter(c, ACT_RUSH_RAPID);  // from another action: the count starts over
    EXPECT_EQ(c->anim.cur, 60);
    EXPECT_EQ(c->unkD64, 1);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::Hovering));
    // The count is far out of range and the previous action is the rapid rush itself, so it is
    // kept but clamped: the last of the motions 60 to 64 plays and the count stops at 5.
    c->unkD64 = 9;
    c->act.prev = c->act.current = ACT_RUSH_RAPID;
    c->act.request = ACT_RUSH_RAPID;
    BtlAct_Update(c);
    EXPECT_EQ(c->anim.cur, 64);
    EXPECT_EQ(c->unkD64, 5);
}

TEST_F(RushActTest, TheRapidRushTakesItsFollowUpOnlyAfterALandedBlow) {
    BtlChar *c = C();
    Enter(c, ACT_RUSH_RAPID);
    BtlChar_SetHeldFlag(c, BtlFlag::AnimEnded);
    DecideAt(c, 60, 10.0f);
    // The follow-up is queued even without a hit, yet an ended motion alone does not release it;
    // the landed flag is needed as well.
    EXPECT_EQ(c->act.queue[0], 0x09D);
    EXPECT_EQ(c->act.request, -1);
    BtlChar_SetHeldFlag(c, BtlFlag::AttackLanded);
    F::Press(0, 52);  // holding on queues the rapid rush over it
    // Both are now allowed, the follow-up 0x09D and the rapid rush; the one queued later wins.
    DecideAt(c, 60, 10.0f);
    EXPECT_EQ(c->act.request, ACT_RUSH_RAPID);
}

// ---- finishers ----

TEST_F(RushActTest, AFinisherChargesInItsHoldAndStrikesOnRelease) {
    BtlChar *c = C();
    Enter(c, 0x05F);
    EXPECT_EQ(c->anim.cur, 68);
    // Finisher 0x05F uses three motions in a row: 68 leads in, 69 holds the charge and 70 strikes.
    // The test jumps straight to the hold.
    c->anim.cur = 69;
    Obj().anim.frame = Fl(4.0f);
    BtlAct_RushFinishHandler(c, kActRun);
    // The expected value uses the object's frame as it stands after the run phase.
    EXPECT_FLOAT_EQ(H(c->charge), H(Obj().anim.frame) / 10.0f);  // the hold's progress
    EXPECT_GE(H(c->charge), 0.4f);
    BtlAct_RushFinishHandler(c, kActDecide);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest));
    // Command 67 is what the hold waits for before it strikes; in the decision above, without it,
    // no motion was requested.
    F::Press(0, 67);
    BtlAct_RushFinishHandler(c, kActDecide);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::AnimPlayRequest));
    EXPECT_EQ(c->anim.next, 70);
}

struct FollowCase {
    const char *name;
    int action;
    float charge;
    int want;  // queued follow-up, -1 none
};
void PrintTo(const FollowCase &c, std::ostream *os) { *os << c.name; }
class FinishFollow : public RushActTest, public ::testing::WithParamInterface<FollowCase> {};
// The follow-up depends on the finisher and on the charge; it is only queued here, together with a
// cancel point of about 0.4.
TEST_P(FinishFollow, ALandedStrikeQueuesTheFirstAvailableFollowUp) {
    const FollowCase &fc = GetParam();
    BtlChar *c = C();
    Enter(c, fc.action);
    c->charge = Fl(fc.charge);
    BtlChar_SetHeldFlag(c, BtlFlag::AttackLanded);
    // The first choice needs a skill the fighter lacks, so 0x05F has to go on to its second,
    // 0x070.
    F::Attack(0x080).needSkill = 5;  // 0x05F's first choice is not available
    // The strike is two motions after the one the finisher enters with, as 68 and 70 show for
    // 0x05F. Frame 2 of 10 is 0.2, still short of the cancel point.
    DecideAt(c, BtlAnim_GetId(c) + 2, 2.0f);
    EXPECT_EQ(c->act.queue[0], fc.want);
    EXPECT_EQ(std::bit_cast<float>(c->work[6]), fc.want == -1 ? 0.0f : 0.39999998f);
    EXPECT_EQ(c->act.request, -1);  // not yet past the cancel point
}
// Finisher 0x061 queues 0x073 only at full charge; at 0.5 it queues nothing and leaves the cancel
// point at 0.
INSTANTIATE_TEST_SUITE_P(Table, FinishFollow,
                         ::testing::Values(FollowCase{"secondChoice", 0x05F, 1.0f, 0x070},
                                           FollowCase{"launcher", 0x060, 1.0f, 0x07E},
                                           FollowCase{"fullCharge", 0x061, 1.0f, 0x073},
                                           FollowCase{"partCharge", 0x061, 0.5f, -1},
                                           FollowCase{"variant", 0x064, 1.0f, 0x099}),
                         [](const auto &info) { return Name(info.param.name); });

// Entering 0x064 raises the switch and 0x065 lowers it again, while the ordinary finisher 0x060
// does not raise it.
TEST_F(RushActTest, TheVariantFinishersToggleTheSwitchOnEntry) {
    BtlChar *c = C();
    Enter(c, 0x064);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::RushFinishVariant));
    Enter(c, 0x065);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::RushFinishVariant));
    Enter(c, 0x060);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::RushFinishVariant));
}

TEST_F(RushActTest, TheBurstFinisherStoresItsLimbAndEndsItsEffectOnExit) {
    BtlChar *c = C();
    // A value other than the fallback shows that entry overwrites the stored limb and does not
    // keep an old one.
    c->burstNode = 7;
    Enter(c, 0x066);
    EXPECT_EQ(c->anim.cur, 409);
    EXPECT_EQ(c->anim.sub, 411);
    EXPECT_EQ(c->burstNode, 21);  // no hit event on the sub-motion
    c->act.request = ACT_NEUTRAL;
    // Leaving for neutral is what raises effect bit 42, so the end of the effect hangs on the
    // action's exit and not on its motion running out.
    BtlAct_Update(c);
    EXPECT_TRUE(BtlChar_TestFxBit(c, 42));
}

TEST_F(RushActTest, TheSingleBlowTakesAQueuedAttackLate) {
    BtlChar *c = C();
    Enter(c, ACT_63);
    EXPECT_EQ(c->anim.cur, 147);
    F::Press(0, 52);
    // At 0.8 of the motion the queued rush still waits, and at 0.95 it is taken, so the cancel
    // point lies between the two, without the ended flag being set.
    DecideAt(c, 147, 8.0f);
    EXPECT_EQ(c->act.request, -1);
    DecideAt(c, 147, 9.5f);
    EXPECT_EQ(c->act.request, ACT_RUSH);
}

}  // namespace

// ---- the striking limb of the burst finisher ----

namespace {
// Fighter 0 shows a created battle object whose motion 411 carries one hit event.
class ObjActTest : public ActTest {
protected:
    // The object system is started before the object is created, and fighter 0 then gets the new
    // object's id. The neighbour table is swapped so that the fighter's queries reach this object,
    // whose motion data the tests can fill.
    void SetUp() override {
        ActTest::SetUp();
        Vu0_Init();
        BtlObj_Init(1);
        BtlChar_SetNeighboursForTest(&FakeWorld::kFighter0ShowsItsObject);
        C()->objId = BtlObj_Create(0, 0, 1);
    }
    // Undone in the opposite order: the plain fake table is put back before the object system
    // ends, so no query can reach an object that is gone.
    void TearDown() override {
        BtlChar_SetNeighboursForTest(&FakeWorld::kTable);
        BtlObj_Term();
        ActTest::TearDown();
    }
    // Fighter 0's object gets motion n: `length` frames with hit events (kind 1) at `frames`.
    static void AddMotion(int n, u16 length, std::initializer_list<std::pair<u16, u32>> events) {
        ObjMotion m;
        m.length = length;
        // The event holds its kind, its frame, a zero and the node bits.
        for (const auto &[frame, nodes] : events) m.events.push_back({1, frame, 0, nodes});
        const ObjBytes packed = ObjPacked(m.Bytes());
        // The motion table stores console addresses, so the packed bytes are copied into the
        // console heap and only that address is entered in the table.
        const GAddr at = Heap_Alloc(static_cast<int>(packed.size() + 16), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr(at), packed.data(), packed.size());
        BtlObj_Get(C()->objId)->tbl.anims[n] = at;
    }
};

struct LimbCase {
    const char *name;
    // Bit n stands for node n; several bits may be set in one event.
    u32 nodeMask;  // the hit event's argument: node bits
    int want;
};
void PrintTo(const LimbCase &c, std::ostream *os) { *os << c.name; }
class BurstLimb : public ObjActTest, public ::testing::WithParamInterface<LimbCase> {};
TEST_P(BurstLimb, IsTheFirstEventNodeOnAKnownSideFromTheLowestBit) {
    const LimbCase &lc = GetParam();
    AddMotion(411, 30, {{5, lc.nodeMask}, {9, 1u << 4}});  // only the first event counts
    BtlChar *c = C();
    EXPECT_EQ(BtlAct_StartSub19B(c), lc.want);
    EXPECT_EQ(c->anim.sub, 411);
}
// Bit 4 gives limb 45, bits 2 and 6 give 31. Bits are tried from the lowest up and those without a
// side are passed over: with 0 and 6 set, 6 decides; with 4 and 6 set, 4 does. If no bit has a
// side, or none is set, the fallback is 21.
INSTANTIATE_TEST_SUITE_P(Table, BurstLimb,
                         ::testing::Values(LimbCase{"sideZero", 1u << 4, 45}, LimbCase{"sideOne", 1u << 2, 31},
                                           LimbCase{"centreSkipped", (1u << 0) | (1u << 6), 31},
                                           LimbCase{"lowestBitFirst", (1u << 4) | (1u << 6), 45},
                                           LimbCase{"noKnownSide", (1u << 0) | (1u << 13), 21},
                                           LimbCase{"noNodes", 0, 21}),
                         [](const auto &info) { return Name(info.param.name); });

struct DashCancelCase {
    const char *name;
    u16 length, hitFrame;
    float want;
};
void PrintTo(const DashCancelCase &c, std::ostream *os) { *os << c.name; }
class LauncherDash : public ObjActTest, public ::testing::WithParamInterface<DashCancelCase> {};
// The cancel point is (hit frame + 20) / length, kept between about 0.2 and 0.8. So 30/60 gives
// 0.5 and 20/80 gives 0.25, while 20/200 = 0.1 is raised to 0.2 and 60/60 = 1 is lowered to 0.8.
TEST_P(LauncherDash, CancelsTwentyFramesAfterTheHitWithinItsBounds) {
    const DashCancelCase &dc = GetParam();
    AddMotion(67, dc.length, {{dc.hitFrame, 1}});
    BtlChar *c = C();
    BtlChar *o = C(1);
    // The dash is tested with a launched opponent, a landed strike and command 42 held, all set
    // before the decision is run.
    o->act.current = o->act.prev = ACT_LAUNCHED;
    c->act.current = 0x05E;
    // The motion is started after AddMotion has put it in the object's table, so its length and
    // hit event are the row's own.
    BtlAnim_Play(c, 67, kZero);
    BtlChar_SetHeldFlag(c, BtlFlag::AttackLanded);
    F::Press(0, 42);
    BtlAct_RushFinishHandler(c, kActDecide);
    EXPECT_EQ(c->act.queue[0], ACT_RUSH_DASH);
    EXPECT_TRUE(BtlColl_TestActionBit(c, 0x034));
    EXPECT_EQ(std::bit_cast<float>(c->work[6]), dc.want);
    EXPECT_EQ(c->act.request, -1);  // the strike has only begun
}
INSTANTIATE_TEST_SUITE_P(Table, LauncherDash,
                         ::testing::Values(DashCancelCase{"midway", 60, 10, 0.5f},
                                           DashCancelCase{"early", 80, 0, 0.25f},
                                           DashCancelCase{"longMotionClampsLow", 200, 0, 0.19999999f},
                                           DashCancelCase{"lateClampsHigh", 60, 40, 0.79999995f}),
                         [](const auto &info) { return Name(info.param.name); });
}  // namespace
