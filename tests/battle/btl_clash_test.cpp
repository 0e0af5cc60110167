// Clashes: the exchange's scoring and decision, the beam struggle's phases, the tag-team pairs,
// exchanges and beam admission, the clash handlers' counts and losses, and the self-tests.
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <cstdio>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_member.h"
#include "battle/stage/stage.h"
#include "btl_act_fixture.h"
#include "port/core/memory.h"
#include "port/core/menu_phase.h"

namespace {
// The tag layer, stage paths, struggle effect and lobby as the clash code sees them.
struct ClashWorld {
    // These are the inputs a test sets and the one result it reads back. longBeam and pathCount
    // steer the clash code through the table below, while struggleEnds counts the calls that come
    // back.
    static inline int longBeam, struggleEnds, pathCount;
    static inline StgPath paths[4];
    static inline StgPathPoint points[4][6];
    // Path records are filled in although pathCount starts at 0, so a test that wants paths has
    // only to raise the count. Until then the path lookup returns null. Every path gets six points
    // from its own row.
    static void Reset() {
        longBeam = struggleEnds = pathCount = 0;
        for (int p = 0; p < 4; ++p) {
            paths[p] = StgPath{6, Port_Addr(&points[p][0]), 1, 0};
            for (int i = 0; i < 6; ++i) points[p][i] = StgPathPoint{};
        }
    }
    static bool Valid(int a) { return a >= 0 && a < kBtlMaxChars; }
    // The lambdas are matched to the members of BtlClashNeighbours by position, and several share
    // a signature. Two swapped entries could therefore compile and answer the wrong question, so
    // keep this order in step with the struct.
    static constexpr BtlClashNeighbours kTable = {
        [] { return FakeWorld::tag; },
        [](int a) { return FakeWorld::At(FakeWorld::target, a, -1); },
        [](int a, int b) { return (a & 1) == (b & 1) ? 1 : 0; },
        [](int, int) { return 1; },
        [](int a, int b) {
            // A pair is refused when either actor is out of range or already linked. Both ends are
            // then written together, so the link can be followed from either side.
            if (!Valid(a) || !Valid(b) || FakeWorld::pair[a] >= 0 || FakeWorld::pair[b] >= 0) return 0;
            FakeWorld::pair[a] = b;
            FakeWorld::pair[b] = a;
            return 1;
        },
        [](int a) {
            if (!Valid(a)) return;
            // The partner has to be read before the own slot is cleared. Its slot is freed only if
            // it still points back at a, so a partner linked elsewhere keeps its new pair.
            const int p = FakeWorld::pair[a];
            FakeWorld::pair[a] = -1;
            if (Valid(p) && FakeWorld::pair[p] == a) FakeWorld::pair[p] = -1;
        },
        [](int a) { return FakeWorld::At(FakeWorld::pair, a, -1); },
        [] { return pathCount; },
        [](int n) -> const StgPath * { return n >= 0 && n < pathCount ? &paths[n] : nullptr; },
        [] { return 0; },
        [](int) { ++struggleEnds; },
        [] { return longBeam; },
        [](int a, int t) {
            if (Valid(a)) FakeWorld::target[a] = t;
        },
        [] {
            for (int &p : FakeWorld::pair) p = -1;
        },
    };
};

// Drives the clash code without a running game. Act puts an actor into an action, and Enter, Run
// and Decide call one phase of that action's handler by hand. The tests then read the flags,
// counts and requests left behind.
class ClashTest : public ActTest {
protected:
    // The table goes in before TagClash_Reset, so anything the reset asks of its neighbours is
    // answered by the fakes. TearDown keeps the same rule backwards: reset first, then take the
    // table away.
    void SetUp() override {
        ActTest::SetUp();
        ClashWorld::Reset();
        BtlClash_SetNeighboursForTest(&ClashWorld::kTable);
        TagClash_Reset();
    }
    void TearDown() override {
        TagClash_Reset();
        BtlClash_SetNeighboursForTest(nullptr);
        ActTest::TearDown();
    }
    static BtlChars *H() { return BtlChar_Header(); }
    // Changes the action without running its enter phase, so flags and counts stay as the test set
    // them. A request of -1 means that no change is asked for.
    static void Act(BtlChar *c, int id) {
        c->act.current = id;
        c->act.request = -1;
    }
    static bool Has(BtlChar *c, BtlFlag f) { return BtlChar_TestFlag(c, f) != 0; }
    // Work values and the frame restart at zero before the enter phase, but flags, clash counts
    // and unkE54 are left alone. The exchange round test depends on this, because its round number
    // must survive a second Enter.
    static void Enter(BtlChar *c, int id) {
        Act(c, id);
        for (s32 &w : c->work) w = 0;
        c->actionFrame = 0;
        BtlAct_GetHandler(id)(c, kActEnter);
    }
    static void Run(BtlChar *c) {
        // The frame is raised before the handler is called, so the first Run after Enter sees
        // frame 1. The frame numbers in the handler tests count from there.
        ++c->actionFrame;
        BtlAct_GetHandler(c->act.current)(c, kActRun);
    }
    static void Decide(BtlChar *c) {
        // The old request is wiped first, so a request seen afterwards comes from this decision
        // and not from an earlier one.
        c->act.request = -1;
        BtlAct_GetHandler(c->act.current)(c, kActDecide);
    }
    // Abilities are bits in 32-bit words. Ability 106, for example, is bit 10 of word 3.
    static void GiveAbility(BtlChar *c, int k) { BtlMember_GetActive(c)->ability[k / 32] |= 1 << (k % 32); }
    // A ten-actor tag field whose actors 2k and 2k+1 target each other.
    static void TagField() {
        // The fixture's own fighters are freed first, so the ten new ones take numbers 0 to 9.
        BtlChar_FreeAll();
        F::MakeFighters(10);
        FakeWorld::tag = 1;
        for (int i = 0; i < 10; ++i) {
            // Flipping the lowest bit pairs 4 with 5 and 5 with 4. The fake table takes equal
            // parity as the same side, so these targets are always opponents.
            FakeWorld::target[i] = i ^ 1;
            C(i)->objId = 20 + i;
        }
    }
    // The change service takes the oldest request and reports it loaded.
    static void LoadChange() {
        BtlChange_Update();
        BtlChange_SetTaken();
        BtlChange_SetLoaded();
    }
};

// ---- the exchange's decision bout ----

struct AnswerCase {
    // An answer is the frame of a right press, or a negative number for none or a wrong one. The
    // scores are the counts before the bout, and the wants are those after it. Speed earns nothing
    // extra: answers at frames 2 and 9 take 3:3 to 4:4.
    int answer0, answer1, score0, score1, want0, want1;
};
const AnswerCase kAnswers[] = {
    {2, 9, 3, 3, 4, 4},   {9, 2, 3, 3, 4, 4},  {-2, 8, 3, 3, 3, 4}, {8, -2, 3, 3, 4, 3},
    {-1, -2, 3, 3, 3, 3}, {12, 2, 5, 2, 6, 3}, {2, 12, 2, 5, 3, 6},
};
class ExchangeDecisionTest : public ClashTest, public ::testing::WithParamInterface<AnswerCase> {};
TEST_P(ExchangeDecisionTest, LastBoutScoresAndMarksWinnerAndLoser) {
    const AnswerCase &k = GetParam();
    BtlChar *a = C(0), *b = C(1);
    for (BtlChar *c : {a, b}) {
        // Both fighters must be in action 252, since an exchange with one of them elsewhere
        // returns 0 and ends, as a later test shows.
        Act(c, 252);
        BtlChar_SetFlag(c, BtlFlag::ClashAnswered);
    }
    a->unkE58 = k.answer0;
    b->unkE58 = k.answer1;
    a->clashCountB = k.score0;
    b->clashCountB = k.score1;
    // Six bouts are already counted, so this one is the seventh and moves the state from 10 to 11.
    // A bout starting from a count of 0 stays in state 10.
    H()->clash.c.count = 6;
    EXPECT_EQ(BtlClash_UpdatePairC(10, &H()->clash.c, 0, 1), 11);
    EXPECT_EQ(a->clashCountB, k.want0);
    EXPECT_EQ(b->clashCountB, k.want1);
    EXPECT_EQ(H()->clash.c.count, 7);
    // A tie gives F199 to both and F200 to neither. With scores 5:2 and answers 12 and 2, both
    // gain a point, 6:3, so the first gets F199 and the second F200.
    const bool tie = k.want0 == k.want1;
    EXPECT_EQ(Has(a, BtlFlag::F199), tie || k.want0 > k.want1);
    EXPECT_EQ(Has(b, BtlFlag::F199), tie || k.want1 > k.want0);
    EXPECT_EQ(Has(a, BtlFlag::F200), !tie && k.want0 < k.want1);
    EXPECT_EQ(Has(b, BtlFlag::F200), !tie && k.want1 < k.want0);
}
INSTANTIATE_TEST_SUITE_P(Rows, ExchangeDecisionTest, ::testing::ValuesIn(kAnswers));

TEST_F(ClashTest, AnswerRegressionPassesAndExitsClean) { EXPECT_EQ(ClashAnswers_RunRegression(), 0); }

struct InjectCase {
    int injectA, injectB, answerA, answerB, gainA, gainB;
};
const InjectCase kInjects[] = {
    // An injected fighter A never scores, whatever it answered.
    {1, 0, 3, 3, 0, 1},
    {1, 0, 3, -2, 0, 0},
    {1, 1, 3, 3, 0, 1},
    // Only B injected: A's missing answer goes to B.
    {0, 1, 3, 3, 1, 0},
    {0, 1, -1, 3, 0, 1},
    {0, 1, -2, -2, 0, 1},
    // No injection: every valid answer scores.
    {0, 0, 3, -1, 1, 0},
};
class ExchangeInjectTest : public ClashTest, public ::testing::WithParamInterface<InjectCase> {};
TEST_P(ExchangeInjectTest, InjectedInputScoresByTheRule) {
    const InjectCase &k = GetParam();
    BtlChar *a = C(0), *b = C(1);
    for (BtlChar *c : {a, b}) {
        Act(c, 252);
        BtlChar_SetFlag(c, BtlFlag::ClashAnswered);
        // Starting from 2 instead of 0 shows that points are added to the old score. A handler
        // that overwrote it would give a wrong gain.
        c->clashCountB = 2;
    }
    a->injectOn = k.injectA;
    b->injectOn = k.injectB;
    a->unkE58 = k.answerA;
    b->unkE58 = k.answerB;
    H()->clash.c.count = 0;
    H()->clash.c.hold = 2;
    EXPECT_EQ(BtlClash_UpdatePairC(10, &H()->clash.c, 0, 1), 10);
    EXPECT_EQ(a->clashCountB - 2, k.gainA);
    EXPECT_EQ(b->clashCountB - 2, k.gainB);
    // F197 is raised on both even when nobody scores, as in the row with answers 3 and -2 and A
    // injected.
    EXPECT_TRUE(Has(a, BtlFlag::F197) && Has(b, BtlFlag::F197));
}
INSTANTIATE_TEST_SUITE_P(Cases, ExchangeInjectTest, ::testing::ValuesIn(kInjects));

TEST_F(ClashTest, ExchangeEndsWhenOneLeavesAndTheOtherIsToldToLeave) {
    Act(C(0), 252);
    Act(C(1), 11);
    // A return of 0 ends the exchange. F198 goes to the fighter still in 252, while the one who
    // has already left gets nothing.
    EXPECT_EQ(BtlClash_UpdatePairC(10, &H()->clash.c, 0, 1), 0);
    EXPECT_TRUE(Has(C(0), BtlFlag::F198));
    EXPECT_FALSE(Has(C(1), BtlFlag::F198));
}

TEST_F(ClashTest, PathAndPointDrawsNeverRepeatWhileAnotherExists) {
    ClashWorld::pathCount = 4;
    BtlClashC &x = H()->clash.c;
    for (BtlChar *c : {C(0), C(1)}) Act(c, 252);
    // State 9 is the opening step: it draws the first path and moves to 10. No bout has been
    // played yet, so prevPick must be -1.
    EXPECT_EQ(BtlClash_UpdatePairC(9, &x, 0, 1), 10);
    EXPECT_GE(x.path, 1);
    EXPECT_EQ(x.prevPick, -1);
    int pathChanges = 0, pointMoves = 0;
    for (int bout = 0; bout < 400; ++bout) {
        // Without this reset the seventh bout would move the state to 11 and end the loop early.
        x.count = 0;
        const int path = x.path, point = x.point, pick = x.pick;
        for (BtlChar *c : {C(0), C(1)}) BtlChar_SetFlag(c, BtlFlag::ClashAnswered);
        ASSERT_EQ(BtlClash_UpdatePairC(10, &x, 0, 1), 10);
        EXPECT_EQ(x.prevPick, pick);
        EXPECT_GE(x.pick, 0);
        EXPECT_LE(x.pick, 3);
        // A new path may come with the same point number, since it is a different place. The point
        // therefore has to differ only when the path has stayed the same.
        if (x.path != path) {
            ++pathChanges;
            EXPECT_GE(x.path, 1);
            EXPECT_LT(x.path, 4);
        } else {
            ++pointMoves;
            EXPECT_NE(x.point, point) << "bout " << bout;
        }
        EXPECT_GE(x.point, 1);
        EXPECT_LT(x.point, 6);
    }
    // Both branches must have been taken during the 400 bouts, otherwise one of the two rules
    // above would have gone unchecked.
    EXPECT_GT(pathChanges, 0);
    EXPECT_GT(pointMoves, 0);
}

TEST_F(ClashTest, SinglePointPathAndTwoPathStageStayPut) {
    // Draws start at path 1, so a count of 2 leaves a single choice. That path gets two points,
    // which leaves point 1 as the single choice from 1 upwards.
    ClashWorld::pathCount = 2;
    ClashWorld::paths[1] = StgPath{2, Port_Addr(&ClashWorld::points[1][0]), 1, 0};
    BtlClashC &x = H()->clash.c;
    for (BtlChar *c : {C(0), C(1)}) Act(c, 252);
    BtlClash_UpdatePairC(9, &x, 0, 1);
    EXPECT_EQ(x.path, 1);
    EXPECT_EQ(x.point, 1);
    for (int bout = 0; bout < 20; ++bout) {
        x.count = 0;
        for (BtlChar *c : {C(0), C(1)}) BtlChar_SetFlag(c, BtlFlag::ClashAnswered);
        BtlClash_UpdatePairC(10, &x, 0, 1);
        EXPECT_EQ(x.path, 1);
        // One point only: the path keeps it on a new path draw, else point 0.
        EXPECT_TRUE(x.point == 0 || x.point == 1);
    }
}

// ---- the beam struggle ----

struct ParityCase {
    // The winner's side expected when both have equal power and the header's frame is set to this
    // number: 7 gives side 0 and 8 gives side 1.
    int frame, winnerSide;
};
class StruggleParityTest : public ClashTest, public ::testing::WithParamInterface<ParityCase> {};
TEST_P(StruggleParityTest, EvenPowerHoldsTheLeadAtZeroThenTheFrameDecides) {
    const ParityCase &k = GetParam();
    for (BtlChar *c : {C(0), C(1)}) {
        Act(c, 0x130);
        // Equal counts keep the lead at 0 for the whole of state 2, so the outcome is left to the
        // frame number.
        c->clashCountA = 12;
    }
    H()->frame = k.frame;
    BtlClash_Update();
    EXPECT_EQ(H()->clash.clashState, 2);
    // State 2 lasts 164 updates. State 3 then takes 16: the first sets the lead to 1 or -1, and
    // fifteen more reach state 4. State 5 needs one further update to name the winner and return
    // to 0.
    for (int f = 0; f < 164; ++f) {
        ASSERT_EQ(H()->clash.clashState, 2) << f;
        BtlClash_Update();
        EXPECT_EQ(H()->clash.a.lead, 0);
    }
    EXPECT_EQ(H()->clash.clashState, 3);
    BtlClash_Update();
    EXPECT_EQ(H()->clash.a.lead, k.winnerSide == 0 ? 1 : -1);
    for (int f = 0; f < 15; ++f) BtlClash_Update();
    EXPECT_EQ(H()->clash.clashState, 4);
    while (H()->clash.clashState == 4) BtlClash_Update();
    ASSERT_EQ(H()->clash.clashState, 5);
    BtlClash_Update();
    EXPECT_EQ(H()->clash.clashState, 0);
    EXPECT_EQ(H()->clash.a.winner, k.winnerSide);
    EXPECT_TRUE(Has(C(k.winnerSide), BtlFlag::F193) && Has(C(k.winnerSide), BtlFlag::StruggleEnded));
    EXPECT_TRUE(Has(C(k.winnerSide ^ 1), BtlFlag::StruggleLost));
    // The end of the struggle must reach the neighbour table once, not once per fighter.
    EXPECT_EQ(ClashWorld::struggleEnds, 1);
}
INSTANTIATE_TEST_SUITE_P(Frames, StruggleParityTest, ::testing::Values(ParityCase{7, 0}, ParityCase{8, 1}));

TEST_F(ClashTest, StrongerSideLeadsAndLongBeamClashesEngageLonger) {
    for (int longBeam : {0, 1}) {
        ClashWorld::longBeam = longBeam;
        // The block is cleared so that the second run starts from state 0 with no lead or winner
        // from the first. Actions and counts are set again for the same reason.
        H()->clash = BtlClashBlock{};
        for (BtlChar *c : {C(0), C(1)}) Act(c, 0x131);
        C(0)->clashCountA = 5;
        C(1)->clashCountA = 9;
        int engaged = 0;
        BtlClash_Update();
        while (H()->clash.clashState == 2) {
            BtlClash_Update();
            ++engaged;
        }
        EXPECT_EQ(engaged, longBeam ? 264 : 164);
        // The lead counts from the 60th engaged frame on, one a frame toward the stronger side.
        EXPECT_EQ(H()->clash.a.lead, -(engaged - 60));
        EXPECT_LT(H()->clash.a.bias, kZero);
        // The lower bound is just above -0.8, the limit at which the bias is clamped.
        EXPECT_GE(H()->clash.a.bias, F32(0xBF4CCCCC));
    }
}

TEST_F(ClashTest, StruggleLeftByOneSideEndsWithHeldFlag195) {
    for (BtlChar *c : {C(0), C(1)}) Act(c, 0x130);
    BtlClash_Update();
    // The second update runs the struggle for a frame before one side leaves, so the ending is
    // tested from inside state 2.
    BtlClash_Update();
    Act(C(1), 11);
    BtlClash_Update();
    EXPECT_EQ(H()->clash.clashState, 0);
    EXPECT_TRUE(Has(C(0), BtlFlag::StruggleEnded));
    EXPECT_FALSE(Has(C(1), BtlFlag::StruggleEnded));
}

// Results are compared by bits, so a rounding change in the last place fails. A lead of 20 gives
// 0.5, a lead of 1000 stops just under 0.8, and negative leads mirror both.
struct BiasCase {
    int lead;
    u32 bits;
};
class BiasTest : public ::testing::TestWithParam<BiasCase> {};
TEST_P(BiasTest, BiasIsTheClampedSoftRatio) {
    EXPECT_EQ(BtlClash_CalcBias(f32::fromInt(GetParam().lead)).bits, GetParam().bits) << GetParam().lead;
}
INSTANTIATE_TEST_SUITE_P(Leads, BiasTest,
                         ::testing::Values(BiasCase{0, 0x00000000}, BiasCase{20, 0x3F000000},
                                           BiasCase{-20, 0xBF000000}, BiasCase{1000, 0x3F4CCCCC},
                                           BiasCase{-1000, 0xBF4CCCCC}));

// ---- the blow clash of a duel ----

TEST_F(ClashTest, BlowClashDecidesAfterSeventySixFramesForTheHigherCount) {
    for (BtlChar *c : {C(0), C(1)}) Act(c, 250);
    C(0)->clashCountB = 3;
    C(1)->clashCountB = 5;
    BtlClash_Update();  // state 6 -> 7
    for (int f = 0; f < 76; ++f) {
        EXPECT_EQ(H()->clash.clashState, 7);
        BtlClash_Update();
    }
    EXPECT_EQ(H()->clash.clashState, 8);
    // Reaching state 8 does not yet decide anything. The flags and the winner come with the next
    // update, F191 for the higher count of 5 and F192 for the lower count of 3.
    EXPECT_FALSE(Has(C(1), BtlFlag::F191));
    BtlClash_Update();
    EXPECT_TRUE(Has(C(1), BtlFlag::F191));
    EXPECT_TRUE(Has(C(0), BtlFlag::F192));
    EXPECT_EQ(H()->clash.b.winner, 1);
    // The clash block stays in use until a fighter leaves action 250, and the update after that
    // returns it to 0.
    Act(C(0), 11);
    BtlClash_Update();
    EXPECT_EQ(H()->clash.clashState, 0);
}

// ---- tag-team clashes ----

TEST_F(ClashTest, TagRegressionPassesItsThreeChecks) {
    TagField();
    EXPECT_EQ(TagClash_RunRegression(), 0);
}

// TagField is left out on purpose, so the regression runs on the fixture's own fighters and must
// report failure instead of passing on a field that is too small.
TEST_F(ClashTest, TagRegressionNeedsTenActors) { EXPECT_EQ(TagClash_RunRegression(), 1); }

TEST_F(ClashTest, AdmittedBeamWhoseSecondActorNeverEntersIsAbandonedOnTheSixthUpdate) {
    TagField();
    Act(C(2), 274);
    Act(C(3), 274);
    // Admission takes object ids, while BeamActor gives back the actor number. The two differ
    // here, because TagField numbers the objects from 20.
    ASSERT_EQ(TagClash_BeginBeam(BtlCharApi_GetObjIdOfPlayer(2), BtlCharApi_GetObjIdOfPlayer(3)), 1);
    EXPECT_EQ(TagClash_BeamActor(0), 2);
    // A second admission is refused while this one stands.
    EXPECT_EQ(TagClash_BeginBeam(BtlCharApi_GetObjIdOfPlayer(4), BtlCharApi_GetObjIdOfPlayer(5)), 0);
    // One actor enters the struggle and the other stays in 274. Five updates leave the admission
    // standing, and the sixth frees the pair, releases the actor who entered and clears the held
    // flag of the one who did not.
    Act(C(2), 0x130);
    BtlChar_SetHeldFlag(C(3), BtlFlag::FxTechStep3);
    for (int f = 0; f < 5; ++f) {
        BtlClash_Update();
        EXPECT_EQ(TagClash_BeamActor(0), 2) << f;
    }
    BtlClash_Update();
    EXPECT_EQ(TagClash_BeamActor(0), -1);
    EXPECT_EQ(FakeWorld::pair[2], -1);
    EXPECT_EQ(FakeWorld::pair[3], -1);
    EXPECT_TRUE(Has(C(2), BtlFlag::StruggleEnded));
    EXPECT_FALSE(Has(C(3), BtlFlag::FxTechStep3));
}

TEST_F(ClashTest, ExchangeHeldTwelveHundredTicksIsAborted) {
    TagField();
    ASSERT_EQ(TagClash_BeginVanish(0, 1), 1);
    for (BtlChar *c : {C(0), C(1)}) Act(c, 251);
    BtlClashC *own = TagClash_GetRecord(0);
    // An admitted pair works on a record of its own, apart from the duel's record in the header.
    // Both actors must be given the same one.
    ASSERT_NE(own, &H()->clash.c);
    // The pair stays in 251 and never reaches the exchange. Updates 1 to 1200 keep the record, and
    // update 1201 gives it up.
    for (int f = 0; f < 1200; ++f) {
        TagClash_UpdateExchanges();
        ASSERT_EQ(TagClash_GetRecord(1), own) << f;
    }
    TagClash_UpdateExchanges();
    // Released: both fall back to the header's record.
    EXPECT_EQ(TagClash_GetRecord(0), &H()->clash.c);
    EXPECT_EQ(TagClash_GetRecord(1), &H()->clash.c);
    EXPECT_EQ(C(1)->act.request, ACT_NEUTRAL);
    EXPECT_EQ(FakeWorld::pair[0], -1);
}

TEST_F(ClashTest, VanishRefusals) {
    TagField();
    EXPECT_EQ(TagClash_BeginVanish(3, 3), 0);
    EXPECT_EQ(TagClash_BeginVanish(0, 2), 0);   // allies
    EXPECT_EQ(TagClash_BeginVanish(0, 10), 0);  // no such actor
    EXPECT_EQ(TagClash_BeginVanish(-1, 0), 0);
    EXPECT_EQ(TagClash_BeginVanish(4, 5), 1);
    // Asking again with the order reversed succeeds but does not swap the sides: 4 stays side 0
    // and 5 stays side 1.
    EXPECT_EQ(TagClash_BeginVanish(5, 4), 1);  // the same pair again
    // Actors 4 and 7 are opponents by parity, so the refusal comes from 4 being engaged and not
    // from the ally rule.
    EXPECT_EQ(TagClash_BeginVanish(4, 7), 0);  // 4 is taken
    EXPECT_EQ(TagClash_Side(4), 0);
    EXPECT_EQ(TagClash_Side(5), 1);
    EXPECT_EQ(TagClash_GetRecord(4), TagClash_GetRecord(5));
    EXPECT_NE(TagClash_GetRecord(4), &H()->clash.c);
    // An actor number outside the field falls back to the header's record instead of giving null.
    EXPECT_EQ(TagClash_GetRecord(12), &H()->clash.c);
}

TEST_F(ClashTest, TagBlowClashWithoutItsPartnerIsWon) {
    TagField();
    // The target, actor 5, is not in action 250, so actor 4 has nobody to clash with and wins on
    // the first update.
    Act(C(4), 250);
    BtlClash_Update();
    EXPECT_TRUE(Has(C(4), BtlFlag::F191));
    // An actor whose target is no actor at all wins the same way.
    FakeWorld::target[6] = 37;
    // The field ends at actor 9, so a target of 37 has to be recognised as no actor before it is
    // used to look one up.
    Act(C(6), 250);
    BtlClash_Update();
    EXPECT_TRUE(Has(C(6), BtlFlag::F191));
}

// ---- the clash handlers ----

TEST_F(ClashTest, StrugglePressesCountOnlyFromTheSixteenthFrame) {
    BtlChar *c = C();
    Enter(c, 0x130);
    F::Press(0, 80);
    // The count is read after Enter because entering sets it from the abilities. The press then
    // adds nothing for 15 frames and 3 on the sixteenth.
    const int start = c->clashCountA;
    for (int f = 1; f <= 15; ++f) Run(c);
    EXPECT_EQ(c->clashCountA, start);
    Run(c);
    EXPECT_EQ(c->clashCountA, start + 3);
    BtlAct_ClashStruggleHandler(c, kActExit);
    EXPECT_EQ(c->clashCountA, 0);
}

struct StrengthCase {
    // Up to two abilities, with 0 for an empty place. Of the helpful ones the strongest alone
    // counts: 20 with 19 gives 10, not 16. A hindering one is then taken off, as 18 with 104 gives
    // 3 - 3 = 0, and the result may be negative.
    int abilities[2];
    int want;
};
class StruggleStrengthTest : public ClashTest, public ::testing::WithParamInterface<StrengthCase> {};
TEST_P(StruggleStrengthTest, AbilitiesAddAndTakeStrength) {
    BtlChar *c = C();
    for (int a : GetParam().abilities)
        if (a) GiveAbility(c, a);
    Enter(c, 0x131);
    EXPECT_EQ(c->clashCountA, GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Abilities, StruggleStrengthTest,
                         ::testing::Values(StrengthCase{{0, 0}, 0}, StrengthCase{{20, 0}, 10}, StrengthCase{{19, 0}, 6},
                                           StrengthCase{{18, 0}, 3}, StrengthCase{{106, 0}, -10},
                                           StrengthCase{{20, 106}, 0}, StrengthCase{{20, 19}, 10},
                                           StrengthCase{{18, 104}, 0}, StrengthCase{{19, 105}, 0}));

TEST_F(ClashTest, StruggleDecisionPrefersTheThrow) {
    BtlChar *c = C();
    Enter(c, 0x132);
    BtlChar_SetFlag(c, BtlFlag::StruggleLost);
    BtlChar_SetFlag(c, BtlFlag::ConnectedAsThrow);
    // Both flags are up, and the throw wins with 303. Once its flag is cleared, StruggleLost is
    // still set and the second decision asks for the lost action.
    Decide(c);
    EXPECT_EQ(c->act.request, 303);
    BtlChar_ClearFlag(c, BtlFlag::ConnectedAsThrow);
    Decide(c);
    EXPECT_EQ(c->act.request, ACT_CLASH_LOST);
}

TEST_F(ClashTest, AutomaticBlowsFollowTheSlowestAbility) {
    struct {
        int ability, every;
    } cases[] = {{0, 4}, {104, 5}, {105, 8}, {106, 28}};
    for (auto &k : cases) {
        // Fresh fighters for each case keep the previous case's ability and blow count from
        // carrying over.
        BtlChar_FreeAll();
        F::MakeFighters(2);
        BtlChar *c = C();
        if (k.ability) GiveAbility(c, k.ability);
        Enter(c, 250);
        // With 56 frames the whole-number division gives 14 blows at every 4 frames, 11 at 5, 7 at
        // 8 and 2 at 28.
        const int frames = 56;
        for (int f = 0; f < frames; ++f) Run(c);
        EXPECT_EQ(c->clashCountB, frames / k.every) << k.ability;
    }
}

TEST_F(ClashTest, OwnPressReplacesTheAutomaticBeat) {
    BtlChar *c = C();
    // Ability 104 sets the automatic beat to every fifth frame. Ten frames with both sources added
    // would give 12 blows instead of 10.
    GiveAbility(c, 104);
    Enter(c, 250);
    F::Press(0, 79);
    for (int f = 0; f < 10; ++f) Run(c);
    // One blow a frame from the press; the beat of frames 5 and 10 does not add.
    EXPECT_EQ(c->clashCountB, 10);
}

struct LossCase {
    // Damage for one blow of the winner. With the four blows set below, action 250 costs 4 x 60 =
    // 240 and action 252 costs 4 x 792 = 3168, before the damage path's own rounding.
    int action, perBlow;
};
class ClashLossTest : public ClashTest, public ::testing::WithParamInterface<LossCase> {};
TEST_P(ClashLossTest, LoserTakesDamagePerWinnerBlowAtHalfTheMotion) {
    ShowObjects(100.0f);
    BtlChar *c = C(0);
    Enter(c, GetParam().action);
    C(1)->clashCountB = 4;
    BtlAnim_Play(c, 374, kZero);
    const int before = BtlMember_GetActive(c)->gauge.health;
    int dropped = 0;
    // The loop stops at the first loss of health, so it measures a single hit. The limit of 12
    // frames makes a handler that never deals damage fail the check below instead of hanging.
    for (int f = 0; f < 12 && !dropped; ++f) {
        Run(c);
        dropped = before - BtlMember_GetActive(c)->gauge.health;
    }
    // The same as a direct blow of 4 x perBlow (the damage path rounds on its own).
    BtlChar *ref = C(1);
    const int refBefore = BtlMember_GetActive(ref)->gauge.health;
    BtlMember_Damage(ref, 4 * GetParam().perBlow, 8);
    EXPECT_EQ(dropped, refBefore - BtlMember_GetActive(ref)->gauge.health);
    EXPECT_GT(dropped, 0);
    EXPECT_TRUE(Has(c, BtlFlag::InHitChain) && Has(c, BtlFlag::F150));
}
INSTANTIATE_TEST_SUITE_P(Kinds, ClashLossTest, ::testing::Values(LossCase{250, 60}, LossCase{252, 792}));

TEST_F(ClashTest, ExchangeRoundsCycleAndTheFifthPlays76Again) {
    BtlChar *c = C();
    const int want[] = {76, 59, 79, 64, 76, 59};
    Enter(c, 252);
    EXPECT_EQ(c->anim.cur, 76);
    EXPECT_EQ(c->unkE54, 0);
    for (int round = 1; round < 6; ++round) {
        // A previous action of 252 makes the entry count as the next round of the same exchange.
        // The round number keeps rising while the motions repeat after four, so round 4 plays 76
        // and round 5 plays 59.
        c->act.prev = 252;
        Enter(c, 252);
        EXPECT_EQ(c->unkE54, round);
        EXPECT_EQ(c->anim.cur, want[round]) << round;
    }
}

struct AnswerInput {
    // Direction p is the bit 0x08000000 shifted left by p, so direction 3 is 0x40000000. The value
    // 0x18000000 holds directions 0 and 1 together.
    u32 pressed;
    int pick, prevPick, want;  // want: 1 right (the action frame), -1 pending, -2 wrong
};
const AnswerInput kInputs[] = {
    {0x08000000, 0, -1, 1},   // the asked direction alone
    {0x10000000, 0, -1, -2},  // another one
    {0x18000000, 0, -1, -2},  // two at once
    {0x18000000, 0, 1, -1},   // the other is last round's, still held: not yet an answer
    {0x10000000, 0, 1, -1},   // only last round's, still held
    {0x30000000, 0, 1, -1},   // last round's held with a wrong one
    {0x40000000, 3, 3, 1},    // the same direction twice
    {0x00000000, 2, -1, -1},  // nothing pressed
};
class ExchangeAnswerInputTest : public ClashTest, public ::testing::WithParamInterface<AnswerInput> {};
TEST_P(ExchangeAnswerInputTest, DirectionButtonsAnswerThePrompt) {
    const AnswerInput &k = GetParam();
    BtlChar *c = C();
    Enter(c, 252);
    H()->clash.c.pick = k.pick;
    H()->clash.c.prevPick = k.prevPick;
    c->input.pressed = k.pressed;
    Run(c);
    // A right answer is stored as the frame it came on, here 1 after a single Run. The exchange
    // can then tell it from the negative values.
    EXPECT_EQ(c->unkE58, k.want == 1 ? c->actionFrame : k.want);
    EXPECT_TRUE(Has(c, BtlFlag_Nth(BtlFlag::F233, k.pick)));
}
INSTANTIATE_TEST_SUITE_P(Inputs, ExchangeAnswerInputTest, ::testing::ValuesIn(kInputs));

TEST_F(ClashTest, VanishGoesToTheExchangeSixFramesAfterItsMotion) {
    ShowObjects(100.0f);
    BtlChar *c = C();
    Enter(c, 251);
    int f = 0;
    // The limit of 40 frames turns a missing request into a failed check instead of an endless
    // loop.
    while (c->act.request != ACT_CLASH_EXCHANGE && f < 40) {
        Run(c);
        ++f;
    }
    // Ten frames of motion; the count that ends there passes five five frames later.
    EXPECT_EQ(f, 15);
}

// The whole text must be a number that fits a signed 32-bit value. "12x" gives 0 and not 12, and
// one past either limit gives 0 instead of wrapping or being clamped.
TEST_F(ClashTest, DecimalSwitchValues) {
    struct {
        const char *text;
        int want;
    } cases[] = {{"1", 1},      {"0", 0},        {"-3", -3},        {"12x", 0},  {"0x10", 0},
                 {"", 0},       {"abc", 0},      {"2147483647", 2147483647}, {"2147483648", 0},
                 {"-2147483649", 0}, {nullptr, 0}};
    for (auto &k : cases) EXPECT_EQ(PortTrace_DecimalSwitch(k.text), k.want) << (k.text ? k.text : "null");
}

// ---- member switch and changes of form ----

TEST_F(ClashTest, SwitchLeaveHoldsMotion47AndTheChangeFlagsUntilLoaded) {
    BtlChar *c = C();
    Enter(c, ACT_SWITCH_LEAVE);
    EXPECT_EQ(c->anim.sub, 47);
    c->anim.cur = 47;  // the sub motion has become the main one
    // Nothing has been loaded yet, so the handler must go on waiting. The motion, the hold and the
    // flags are checked on each frame because a single frame without them would already be wrong.
    for (int f = 0; f < 120; ++f) {
        Run(c);
        ASSERT_EQ(c->act.request, -1) << f;
        EXPECT_EQ(c->anim.cur, 47);
        EXPECT_EQ(c->holdAction, 1);
        for (BtlFlag flag : {BtlFlag::CinematicLevel2, BtlFlag::CinematicOwner, BtlFlag::NoBodyContact,
                             BtlFlag::NoMaxPowerDrain, BtlFlag::F063, BtlFlag::HoldsClock, BtlFlag::LockOnBlockA,
                             BtlFlag::F026, BtlFlag::InputBlocked, BtlFlag::F301, BtlFlag::F308})
            EXPECT_TRUE(Has(c, flag)) << BtlFlag_Num(flag);
    }
    EXPECT_TRUE(Has(c, BtlFlag::Invisible));
    EXPECT_TRUE(BtlChange_PendingFor(0));
    // The first Run after the load is reported is enough to move on to the arrival wait, and it
    // leaves the change service in state 4.
    LoadChange();
    Run(c);
    EXPECT_EQ(c->act.request, ACT_SWITCH_ARRIVE_WAIT);
    EXPECT_EQ(H()->change.state, 4);
}

TEST_F(ClashTest, ChangeDroppedByTheFullRingIsAskedAgainAndTheWaitIsBounded) {
    BtlChar *c = C();
    // Seven requests fill the ring and the eighth gets null, so the leave has no room for its own
    // request.
    for (int i = 0; i < 7; ++i) ASSERT_NE(BtlChange_Alloc(), nullptr);
    ASSERT_EQ(BtlChange_Alloc(), nullptr);
    Enter(c, ACT_SWITCH_LEAVE);
    c->anim.cur = 47;
    Run(c);
    // Emptying the ring leaves nothing pending for actor 0. The request found after the next Run
    // is therefore a repeated one.
    BtlChange_Reset();
    EXPECT_FALSE(BtlChange_PendingFor(0));
    Run(c);
    EXPECT_TRUE(BtlChange_PendingFor(0));
    // Never loaded: the leave gives up after its bound with one line and finishes.
    testing::internal::CaptureStderr();
    // Two frames have already been run above, so counting starts at 2 and f is the total number of
    // frames. The wait must end between 2401 and 2499.
    int f = 2;
    while (c->act.request == -1 && f < 4000) {
        Run(c);
        ++f;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Giving up asks for the neutral action, unlike a finished load, which leads to the arrival
    // wait.
    EXPECT_EQ(c->act.request, ACT_NEUTRAL);
    EXPECT_GT(f, 2400);
    EXPECT_LT(f, 2500);
    EXPECT_EQ(err.rfind("qor: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

struct FormCostCase {
    // The cost offered is 20000 in each row, but ACT_TRANSFORM_B spends none of it. The other two
    // go from 50000 to 30000.
    int action, waitMotion, spent;
};
class FormCostTest : public ClashTest, public ::testing::WithParamInterface<FormCostCase> {};
TEST_P(FormCostTest, CostIsSpentOnlyOnceTheNewCharacterIsLoaded) {
    const FormCostCase &k = GetParam();
    BtlChar *c = C();
    BtlMemberGauge &g = BtlMember_GetActive(c)->gauge;
    g.ki = 50000;
    c->form.cost = 20000;
    Enter(c, k.action);
    c->anim.cur = k.waitMotion;
    // The ki must stay untouched through 90 frames of waiting, so a change that never loads costs
    // nothing. Payment and the next motion, 377 after 376, come with the first Run after loading.
    for (int f = 0; f < 90; ++f) {
        Run(c);
        ASSERT_EQ(g.ki, 50000) << f;
        EXPECT_EQ(c->holdAction, 1);
    }
    LoadChange();
    Run(c);
    EXPECT_EQ(c->anim.next, k.waitMotion + 1);
    EXPECT_EQ(g.ki, 50000 - k.spent);
    EXPECT_EQ(H()->change.state, 4);
}
INSTANTIATE_TEST_SUITE_P(Sequences, FormCostTest,
                         ::testing::Values(FormCostCase{ACT_TRANSFORM_A, 376, 20000}, FormCostCase{ACT_TRANSFORM_B, 400, 0},
                                           FormCostCase{ACT_TRANSFORM_E, 376, 20000}));

TEST_F(ClashTest, SequenceDRisesSixtyFramesEvenWhenLoadedAtOnce) {
    BtlChar *c = C();
    Enter(c, ACT_TRANSFORM_D);
    c->anim.cur = 382;
    Run(c);
    LoadChange();
    // The Run before the load already counts as frame 1. An early load must not shorten the rise,
    // which still takes 60 frames.
    int frames = 1;
    while (!(c->anim.next == 375 && Has(c, BtlFlag::AnimPlayRequest)) && frames < 200) {
        Run(c);
        ++frames;
    }
    EXPECT_EQ(frames, 60);
}

struct EntryCase {
    // Height is negative upwards, so a top of -100 is 100 above the fighters. The limit bounds how
    // far from the centre the start may lie, and the wanted yaw is in radians.
    float own[3], other[3], top, limit;
    float wantX, wantZ, wantYaw;
};
// No fighters or clash state are set up here, because the placement is worked out from the
// arguments alone.
class EntryPlacementTest : public ::testing::TestWithParam<EntryCase> {};
TEST_P(EntryPlacementTest, FlyInStartsAboveTheOwnPlaceInsideTheInnerRadius) {
    const EntryCase &k = GetParam();
    // The bits are copied unchanged in both directions, so no conversion can add an error of its
    // own. The tolerances below cover the placement's arithmetic.
    auto F = [](float v) { return F32(std::bit_cast<u32>(v)); };
    const Vec4 own{F(k.own[0]), F(k.own[1]), F(k.own[2]), kOne}, other{F(k.other[0]), F(k.other[1]), F(k.other[2]), kOne};
    const Vec4 centre{kZero, kZero, kZero, kOne};
    Vec4 pos{}, rot{};
    BtlActSwitch_EntryPlacement(&own, &other, F(k.top), &centre, F(k.limit), &pos, &rot);
    auto H = [](f32 v) { return std::bit_cast<float>(v.bits); };
    // For the far pair starting at z 100, the 300 along the rise adds 229.8133, giving 329.8133. A
    // limit of 150 cuts that to 150, and a limit of -5 gives 0, not a point on the opposite side.
    EXPECT_NEAR(H(pos.x), k.wantX, 0.01f);
    EXPECT_NEAR(H(pos.z), k.wantZ, 0.01f);
    EXPECT_NEAR(H(rot.y), k.wantYaw, 0.0001f);
    // Comparing the bits demands a positive zero, so even a negative zero would fail.
    EXPECT_EQ(rot.x.bits, 0u);
}
// Coincident places rise along (0, -sin 0.3490658, cos 0.3490658): 100 up is 274.7477 along z.
INSTANTIATE_TEST_SUITE_P(Places, EntryPlacementTest,
                         ::testing::Values(EntryCase{{0, 0, 0}, {0, 0, 0}, -100, 1000, 0, 274.7477f, 0},
                                           EntryCase{{50, 0, 50}, {50, 0, 50}, -100, 1000, 50, 324.7477f, 0},
                                           // Far from the other side: capped at 300 along the rise.
                                           EntryCase{{0, 0, 100}, {0, 0, -100}, -1000, 1000, 0, 329.8133f, 0},
                                           // Clamped to the inner radius less the character's.
                                           EntryCase{{0, 0, 100}, {0, 0, -100}, -1000, 150, 0, 150, 0},
                                           EntryCase{{100, 0, 0}, {-100, 0, 0}, -1000, 150, 150, 0, 1.5707963f},
                                           EntryCase{{0, 0, 100}, {0, 0, -100}, -1000, -5, 0, 0, 0}));

}  // namespace
