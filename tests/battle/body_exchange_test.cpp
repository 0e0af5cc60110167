// Body exchange between two fighters: what queues, what cancels or waits, the swapped values, the
// hidden models while it finishes, and a model that never loads.
#include "battle/object/body_exchange.h"

#include "battle/fighter/btl_change.h"
#include "btl_char_fixture.h"

namespace {
// The change ring, actions and models as the exchange asks them, answered per actor.
struct Ring {
    // Answers that a test sets beforehand, indexed by actor number; the row below counts the calls
    // the exchange makes back.
    int action[10], pending[10], accept[10], isBody[10], loaded[10];
    int requests[10], ready[10], done[10], released[10], reloads[10];
};
Ring sRing;
// Out-of-range actors get the answer 0 instead of reading past the ten entries. The callbacks that
// skip this guard index directly and rely on being passed a valid actor.
bool Ok(int a) { return a >= 0 && a < 10; }
const BodyExchangeNeighbours kRing = {
    [](BtlMgrChr *c) { return sRing.action[c->player]; },
    [](BtlMgrChr *c, int a) {
        // Only action 11 is counted, so `released` stays put when the exchange asks for a
        // different action.
        if (a == 11) sRing.released[c->player]++;
    },
    [](int p) { return Ok(p) ? sRing.pending[p] : 0; },
    [](int p, int, int, int) {
        // Counted even when the answer is a refusal, so a retry shows up as a further request.
        sRing.requests[p]++;
        return sRing.accept[p];
    },
    [](int p) { return Ok(p) ? sRing.isBody[p] : 0; },
    [](int p) { return Ok(p) ? sRing.loaded[p] : 0; },
    [](int p) { sRing.ready[p]++; },
    [](int p) { sRing.done[p]++; },
    [](BtlMgrChr *) {},
    [](BtlMgrChr *c) { sRing.reloads[c->player]++; },
    [](BtlMgrChr *) {},
};

class BodyExchange : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        SetUpDuel(2);
        BtlChar_AllocAll(2);
        // The ring is static and outlives each test, so answers and counters start from zero here.
        // `accept` must be set to 1 afterwards, since a zero would refuse each model request and
        // hold the fighters in state 2.
        sRing = Ring{};
        for (int a = 0; a < 10; a++) sRing.accept[a] = 1;
        BodyExchange_SetNeighboursForTest(&kRing);
        KrvBodyChange_Reset();
        // Distinct gauges: fighter 0 is character 4, fighter 1 character 5.
        for (int a = 0; a < 2; a++) {
            BtlMemberGauge &g = BtlChar_ActiveMember(BtlChar_Get(a))->gauge;
            // Gives 30000 of 40000 to fighter 0 and 31000 of 60000 to fighter 1, so a swapped
            // value can be told from a kept one.
            g.health = 30000 + 1000 * a;
            g.healthMax = 40000 + 20000 * a;
            g.ki = 100 + a;
            g.kiMax = g.blastMax = 1000;
            g.blast = 7 + a;
            BtlChar_ActiveMember(BtlChar_Get(a))->costume = a;
        }
    }
    void TearDown() override {
        BodyExchange_SetNeighboursForTest(nullptr);
        KrvBodyChange_Reset();
        BtlCharTest::TearDown();
    }
    static int State(int a) { return KrvBodyChange_Get(a)->state; }
    static BtlMemberGauge &G(int a) { return BtlChar_ActiveMember(BtlChar_Get(a))->gauge; }
    // Both models load and the loader reports each.
    static void LoadBoth() {
        // Both fighters must already be in state 3. The update has to come between setting the
        // answers and reporting the load, because a fighter still in state 3 gets 0 from
        // KrvBodyChange_OnModelLoaded.
        for (int a = 0; a < 2; a++) sRing.isBody[a] = sRing.loaded[a] = 1;
        KrvBodyChange_Update();  // 3 -> 4
        for (int a = 0; a < 2; a++) EXPECT_EQ(KrvBodyChange_OnModelLoaded(BtlChar_Get(a)), 1);
    }
};

TEST_F(BodyExchange, OnlyTwoFreeDifferentActorsQueue) {
    struct Case {
        int a, b;
        bool queued;
    };
    // Actor 10 and actor -1 lie outside the ring; actor 2 lies inside it, but only two fighters
    // were allocated. The pair 1, 0 is the one that queues, and it makes both actors active.
    for (Case c : {Case{0, 0, false}, Case{0, 10, false}, Case{10, 0, false}, Case{-1, 0, false}, Case{0, 2, false},
                   Case{1, 0, true}}) {
        KrvBodyChange_Reset();
        KrvBodyChange_Queue(c.a, c.b);
        EXPECT_EQ(KrvBodyChange_Active(0) == 1, c.queued) << c.a << " " << c.b;
        EXPECT_EQ(KrvBodyChange_Active(1) == 1, c.queued) << c.a << " " << c.b;
    }
    // One already in an exchange takes no second one.
    KrvBodyChange_Queue(0, 1);
    // The link is mutual: each side holds the other's index, whichever of them was named first.
    EXPECT_EQ(KrvBodyChange_Get(1)->peer, 0);
    EXPECT_EQ(KrvBodyChange_Get(0)->peer, 1);
}

TEST_F(BodyExchange, AMemberSwitchOrKnockOutBeforeTheStartCancels) {
    struct Case {
        const char *name;
        void (*change)();
    };
    const Case cases[] = {
        {"member switch", [] { BtlChar_Get(1)->active = 1; }},
        {"knocked out", [] { G(0).health = 0; }},
    };
    for (const Case &c : cases) {
        KrvBodyChange_Reset();
        KrvBodyChange_Queue(0, 1);
        // The change falls between queueing and the first update, while both are in state 1. It
        // touches one fighter, yet both must drop back to 0.
        c.change();
        KrvBodyChange_Update();
        EXPECT_EQ(State(0), 0) << c.name;
        EXPECT_EQ(State(1), 0) << c.name;
        // Undoes both changes, so that the next case is cancelled by its own change alone.
        BtlChar_Get(1)->active = 0;
        G(0).health = 30000;
    }
}

TEST_F(BodyExchange, AnActionOrAPendingChangeHoldsTheStart) {
    KrvBodyChange_Queue(0, 1);
    // Action 302 holds the start and action 10 does not. Trouble on one side is enough to keep the
    // pair in state 1: first fighter 1's action, then fighter 0's pending change.
    sRing.action[1] = 302;
    KrvBodyChange_Update();
    EXPECT_EQ(State(0), 1);
    sRing.action[1] = 10;
    sRing.pending[0] = 1;
    KrvBodyChange_Update();
    EXPECT_EQ(State(0), 1);
    sRing.pending[0] = 0;
    KrvBodyChange_Update();
    EXPECT_EQ(State(0), 2);
    EXPECT_EQ(State(1), 2);
    // Starting raises the whole set of flags in the same update that moves the pair to state 2.
    for (BtlFlag f : {BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068, BtlFlag::F069, BtlFlag::F070,
                      BtlFlag::InputBlocked, BtlFlag::NoMaxPowerDrain, BtlFlag::HoldsClock})
        EXPECT_TRUE(BtlChar_TestFlag(BtlChar_Get(1), f)) << BtlFlag_Num(f);
}

TEST_F(BodyExchange, EachKeepsItsOwnKiAndBlastAndTakesTheOthersBody) {
    KrvBodyChange_Queue(0, 1);
    KrvBodyChange_Update();  // started
    // Between states 2 and 3 the sides advance separately: fighter 0 is accepted and moves on
    // while fighter 1 stays in 2 and asks again at the next update.
    sRing.accept[1] = 0;     // a full ring: fighter 1 retries
    KrvBodyChange_Update();
    EXPECT_EQ(State(0), 3);
    EXPECT_EQ(State(1), 2);
    sRing.accept[1] = 1;
    KrvBodyChange_Update();
    EXPECT_EQ(State(1), 3);
    LoadBoth();
    // Loaded and finishing: both models hidden until the pair completes.
    EXPECT_EQ(KrvBodyChange_HideModel(BtlChar_Get(0)->objId), 1);
    EXPECT_EQ(KrvBodyChange_HideModel(BtlChar_Get(1)->objId), 1);
    // Reporting the loads swaps nothing visible yet; this further update completes the pair,
    // returns it to state 0 and shows the models again.
    KrvBodyChange_Update();
    EXPECT_EQ(State(0), 0);
    EXPECT_EQ(KrvBodyChange_HideModel(BtlChar_Get(0)->objId), 0);
    EXPECT_EQ(BtlChar_ActiveMember(BtlChar_Get(0))->chara, 5);
    EXPECT_EQ(BtlChar_ActiveMember(BtlChar_Get(1))->chara, 4);
    EXPECT_EQ(BtlChar_ActiveMember(BtlChar_Get(0))->costume, 1);
    // Health and maximum are the other's, clamped to the new maximum; ki and blast stay.
    EXPECT_EQ(G(0).health, 31000);
    EXPECT_EQ(G(0).healthMax, 60000);
    EXPECT_EQ(G(1).health, 30000);
    EXPECT_EQ(G(1).healthMax, 40000);
    EXPECT_EQ(G(0).ki, 100);
    EXPECT_EQ(G(1).ki, 101);
    EXPECT_EQ(G(0).blast, 7);
    EXPECT_EQ(G(1).blast, 8);
    for (int a = 0; a < 2; a++) {
        // Exactly one of each per fighter: completing the pair must not repeat the release, the
        // done report or the reload for the second side.
        EXPECT_EQ(sRing.released[a], 1);
        EXPECT_EQ(sRing.done[a], 1);
        EXPECT_EQ(sRing.reloads[a], 1);
        EXPECT_FALSE(BtlChar_TestFlag(BtlChar_Get(a), BtlFlag::NoBodyContact));
        EXPECT_TRUE(BtlChar_TestFlag(BtlChar_Get(a), BtlFlag::PlaceSaved));
    }
}

TEST_F(BodyExchange, HealthAboveTheNewMaximumIsClamped) {
    // Fighter 0 receives 65000 with a maximum of 60000 and ends at 60000. Fighter 1 receives 5000
    // of 40000, which also turns its low health mark on.
    G(1).health = 65000;  // above its own maximum of 60000
    G(0).health = 5000;
    KrvBodyChange_Queue(0, 1);
    // The first update starts the exchange and the second gets both requests accepted, which
    // brings the pair to the state 3 that LoadBoth needs.
    KrvBodyChange_Update();
    KrvBodyChange_Update();
    LoadBoth();
    KrvBodyChange_Update();
    EXPECT_EQ(G(0).health, 60000);
    EXPECT_EQ(G(0).lowHealth, 0);
    EXPECT_EQ(G(1).health, 5000);
    EXPECT_EQ(G(1).lowHealth, 1);
}

TEST_F(BodyExchange, TheFasterSideWaitsHiddenForTheSlower) {
    KrvBodyChange_Queue(0, 1);
    KrvBodyChange_Update();
    KrvBodyChange_Update();
    sRing.isBody[0] = sRing.loaded[0] = 1;  // only fighter 0's model arrives
    KrvBodyChange_Update();
    EXPECT_EQ(KrvBodyChange_OnModelLoaded(BtlChar_Get(0)), 1);
    EXPECT_EQ(KrvBodyChange_OnModelLoaded(BtlChar_Get(1)), 0);
    KrvBodyChange_Update();
    // State 6 is where a loaded side waits for its peer. The character is still 4, because the
    // swap is held back until both models have arrived.
    EXPECT_EQ(State(0), 6);
    EXPECT_EQ(State(1), 3);
    EXPECT_EQ(KrvBodyChange_HideModel(BtlChar_Get(1)->objId), 1);
    EXPECT_EQ(BtlChar_ActiveMember(BtlChar_Get(0))->chara, 4);
}

TEST_F(BodyExchange, AModelThatNeverLoadsReleasesBothWithNothingSwapped) {
    KrvBodyChange_Queue(0, 1);
    testing::internal::CaptureStderr();
    // `loaded` and `isBody` stay 0 from SetUp, so only the frame limit can end this exchange. The
    // captured text is compared whole, so the message has to appear once and not on each later
    // update.
    for (int f = 0; f < kBodyExchangeFrameLimit + 2; f++) KrvBodyChange_Update();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "qor: body exchange of actors 0 and 1 given up: model not loaded\n");
    for (int a = 0; a < 2; a++) {
        EXPECT_EQ(State(a), 0);
        EXPECT_EQ(KrvBodyChange_HideModel(BtlChar_Get(a)->objId), 0);
        EXPECT_FALSE(BtlChar_TestFlag(BtlChar_Get(a), BtlFlag::NoBodyContact)) << a;
        // Giving up sends the same single release per fighter as a completed exchange, but leaves
        // characters and health as they were.
        EXPECT_EQ(sRing.released[a], 1);
        EXPECT_EQ(BtlChar_ActiveMember(BtlChar_Get(a))->chara, 4 + a);
    }
    EXPECT_EQ(G(0).health, 30000);
}
}  // namespace
