// Relay pursuit in tag battles: who starts a pursuit for a launched victim, how long a pursuit
// lasts, when it strikes, and how a joint relay's chain ends.
#include <gtest/gtest.h>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/tag/tag_battle.h"
#include "battle_fixture.h"
#include "sys/heap.h"

namespace {
constexpr int kLaunched = 184;  // an airborne reaction

// Each test starts with four allocated actors in an active tag battle, all at 100 hp. It sets
// targets and distances in the fakes, runs TagRelay_Update, and reads the outcome from the relay's
// own state.
class TagRelay : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BtlChar_ResetForTest();
        Battle_ClearWork();
        for (int side = 0; side < 2; side++) BattleSetup_SetSide(side, 0, side, 1, 0, 0, 0, nullptr);
        // The count is set to four before four actors are allocated, and the relay is reset only
        // once they exist.
        TagBattle_SetCountForSetup(4);
        BtlChar_AllocAll(4);
        TagRelay_Reset();
        Fake_Tag().active = 1;
        FakeRelay &f = Fake_Relay();
        f.joint = f.local = 1;
        Fake_Sequence().fighting = 1;
        for (int a = 0; a < 4; a++) Fake_Tag().hp[a] = 100;
    }
    void TearDown() override {
        BtlChar_FreeAll();
        BattleFixture::TearDown();
    }
    static TagRelayState &R() { return *TagRelay_State(); }
    // Control value 2 makes the actor a computer; an actor left alone plays as a human.
    static void Cpu(int actor) { BattleSide_Get(actor)->control = 2; }
};

TEST_F(TagRelay, OfTwoHumansTheLowerNumberedStarts) {
    FakeRelay &f = Fake_Relay();
    // Both partners press against victim 1 in the same step, so only the tie rule separates them.
    // The loser keeps -1, which means no action asked for.
    for (int a : {0, 2}) {
        f.target[a] = 1;
        f.eligible[a][1] = 1;
        R().press[a] = 1;
    }
    TagRelay_Update();
    EXPECT_EQ(R().action[0], 25);
    EXPECT_EQ(R().action[2], -1);
}

TEST_F(TagRelay, OfTwoComputersTheNearerStarts) {
    struct Case {
        int d1, d3;  // squared distances of actors 1 and 3 to the victim
        int starts;
    };
    // Distances 100 and 50 pick actor 3, 50 and 100 pick actor 1, and equal distances of 70 fall
    // to the lower number, 1.
    const Case cases[] = {{100, 50, 3}, {50, 100, 1}, {70, 70, 1}};
    for (const Case &c : cases) {
        TagRelay_Reset();
        FakeRelay &f = Fake_Relay();
        for (int a : {1, 3}) {
            Cpu(a);
            f.target[a] = 0;
            f.eligible[a][0] = 1;
        }
        f.dist[1][0] = f32::fromInt(c.d1);
        f.dist[3][0] = f32::fromInt(c.d3);
        // No computer presses anything here: the chain hit at tick 5 is what sets the pursuit off,
        // and the starter remembers it in seen.
        R().chain[0].age = 3;
        R().chain[0].hitTick = 5;
        TagRelay_Update();
        EXPECT_EQ(R().action[c.starts], 25) << c.d1 << " " << c.d3;
        // 4 minus the starter gives the other one of actors 1 and 3.
        EXPECT_EQ(R().action[4 - c.starts], -1) << c.d1 << " " << c.d3;
        EXPECT_EQ(R().seen[c.starts], 5);
        // The same chain hit never starts a second pursuit.
        TagRelay_Update();
        EXPECT_EQ(R().action[c.starts], -1);
    }
}

TEST_F(TagRelay, APursuitNeedsItsActionBelowTravel43) {
    struct Case {
        int travel, act;
        int after;  // travel left after the step
    };
    // Travel 44 steps to 43 and goes on without action 25. From 43 the step goes below the limit,
    // so without the action it drops to 0. With action 25, 10 becomes 9 and 1 runs out normally.
    const Case cases[] = {{44, 0, 43}, {43, 0, 0}, {10, 25, 9}, {1, 25, 0}, {50, 0, 49}};
    for (const Case &c : cases) {
        TagRelay_Reset();
        Fake_Relay();
        BtlChar_Get(0)->act.current = c.act;
        BtlChar_Get(1)->act.current = kLaunched;
        R().travel[0] = c.travel;
        R().target[0] = 1;
        TagRelay_Update();
        EXPECT_EQ(R().travel[0], c.after) << c.travel << " " << c.act;
    }
    // Within reach of the victim a pursuer in action 25 strikes.
    TagRelay_Reset();
    FakeRelay &f = Fake_Relay();
    BtlChar_Get(0)->act.current = 25;
    BtlChar_Get(1)->act.current = kLaunched;
    f.radius = F32(0x40A00000);      // 5: reach 20
    // Distances are squared, so the reach of 20 is compared as 400, and the comparison is strict:
    // 398 strikes, exactly 400 does not.
    f.dist[0][1] = F32(0x43C70000);  // 398 < 400
    R().travel[0] = 10;
    R().target[0] = 1;
    TagRelay_Update();
    EXPECT_EQ(R().action[0], 110);
    f.dist[0][1] = F32(0x43C80000);  // 400: out of reach
    TagRelay_Update();
    // The action is set anew by each update, so the earlier 110 does not stay.
    EXPECT_EQ(R().action[0], -1);
}

TEST_F(TagRelay, AJointChainEndsWhenTheAssistNeverComes) {
    struct Case {
        int active, wait;
        int state, ticks;
    };
    // With the assist neither active nor waiting, the chain ends with its ticks cleared. While it
    // waits, state 3 holds and 100 ticks become 99. Once it is active, the chain enters state 4
    // with 60 ticks.
    const Case cases[] = {{0, 0, 0, 0}, {0, 5, 3, 99}, {1, 0, 4, 60}};
    for (const Case &c : cases) {
        TagRelay_Reset();
        R().chain[1] = TagRelayChain{0, -1, 0, 100, 0, 3, 7};
        TagAssistSlot *s = TagAssist_Slot(0);
        *s = TagAssistSlot{};
        s->active = c.active;
        s->wait = c.wait;
        TagRelay_Update();
        EXPECT_EQ(R().chain[1].state, c.state) << c.active << " " << c.wait;
        EXPECT_EQ(R().chain[1].ticks, c.ticks) << c.active << " " << c.wait;
    }
}

TEST_F(TagRelay, PausedOnlyClearsTheActions) {
    R().action[2] = 25;
    R().travel[0] = 20;
    R().target[0] = 1;
    // An unpaused step would at least count the travel of 20 down, so the unchanged value shows
    // that the pursuit was not stepped.
    gBattleWork.flags = kBwPaused;
    const int tick = R().tick;
    TagRelay_Update();
    EXPECT_EQ(R().action[2], -1);
    EXPECT_EQ(R().travel[0], 20);
    EXPECT_EQ(R().tick, tick);
}
}  // namespace

// A stale chain from a snapshot can hold its counters at the ends of their range: a step ends or
// holds them, never wraps.
TEST_F(TagRelay, ChainCountersAtTheEndsOfTheirRangeNeitherWrapNorLinger) {
    struct Case {
        const char *name;
        s32 ticks, age;
        int state;  // after one update
    } cases[] = {
        {"lowest ticks", INT32_MIN, 0, 0},
        {"highest age", 100, INT32_MAX, 3},
    };
    // Taking one from the lowest ticks, or adding one to the highest age, would overflow a signed
    // value. The first chain must end in state 0, the second must stay in state 3 with its age
    // held.
    for (const Case &c : cases) {
        TagRelay_Reset();
        R().chain[1] = TagRelayChain{0, -1, 0, c.ticks, c.age, 3, 7};
        TagAssistSlot *s = TagAssist_Slot(0);
        *s = TagAssistSlot{};
        // A waiting assist would otherwise keep the chain in state 3, so an end here can come only
        // from its ticks.
        s->wait = 5;
        TagRelay_Update();
        EXPECT_EQ(R().chain[1].state, c.state) << c.name;
        if (c.state) {
            EXPECT_EQ(R().chain[1].age, INT32_MAX) << c.name;
        }
    }
}
