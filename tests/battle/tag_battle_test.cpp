// The tag-team battle's roster queries, chosen targets, counter targets and one-on-one pairs, on
// fake fighters 0..9 (object id = actor, health from the fake gauges).
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "battle/action/btl_act.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "btl_act_fixture.h"
#include "fake_sequence.h"

namespace {
class TagBattleTest : public ActTest {
protected:
    void SetUp() override {
        ActTest::SetUp();
        TagBattle_SetHooksForTest(nullptr);
    }
    void TearDown() override {
        TagBattle_ResetPairs();
        for (int a = 0; a < 10; a++) {
            TagBattle_SetTeam(a, a & 1);
            TagBattle_StoreTarget(a, a ^ 1);
            Fake_Tag().hp[a] = 0;
        }
        TagBattle_SetCountForSetup(2);
        Fake_InstallTagHooks();
        ActTest::TearDown();
    }
    // n actors on the given teams, every chosen target stale, everybody alive and idle.
    static void Field(int n, std::initializer_list<int> teams = {}) {
        F::MakeFighters(n);
        TagBattle_ResetPairs();
        int a = 0;
        for (int t : teams) TagBattle_SetTeam(a++, t);
        for (; a < 10; a++) TagBattle_SetTeam(a, a & 1);
        for (int i = 0; i < n; i++) {
            BtlChar_Get(i)->objId = i;
            Act(i, 11);
            Fake_Tag().hp[i] = 100;
            TagBattle_StoreTarget(i, -1);
        }
    }
    static void Act(int a, int id) {
        BtlChar_Get(a)->act.current = id;
        BtlChar_Get(a)->act.request = -1;
    }
};

TEST_F(TagBattleTest, OutsideTagBattlesEveryAnswerIsTheDuels) {
    F::MakeFighters(2);
    EXPECT_EQ(TagBattle_Active(), 0);
    EXPECT_EQ(TagBattle_Target(0), 1);
    EXPECT_EQ(TagBattle_Target(1), 0);
    EXPECT_EQ(TagBattle_ReservePair(0, 1), 1);
    EXPECT_EQ(TagBattle_Pair(0), -1);
    EXPECT_EQ(TagBattle_Pair(1), -1);
    EXPECT_EQ(TagBattle_DamageTarget(0), -1);
    EXPECT_EQ(TagBattle_CanInteract(0, 1), 1);
    EXPECT_EQ(TagBattle_Team(0), 0);
    EXPECT_EQ(TagBattle_Team(1), 1);
    EXPECT_EQ(TagBattle_Team(-1), 1);
    EXPECT_EQ(TagBattle_Team(10), 0);
    // A pair granted outside tag battles leaves nothing behind for a later tag battle.
    Field(4);
    EXPECT_EQ(TagBattle_Active(), 1);
    EXPECT_EQ(TagBattle_Pair(0), -1);
    EXPECT_EQ(TagBattle_CanInteract(2, 1), 1);
}

TEST_F(TagBattleTest, AStaleChosenTargetYieldsTheTeamPositionsEnemy) {
    struct Case {
        int actors;
        std::initializer_list<int> teams;
        std::vector<int> first;
    };
    const Case cases[] = {
        {6, {0, 1, 0, 1, 0, 1}, {1, 0, 3, 2, 5, 4}},
        {4, {0, 0, 0, 1}, {3, 3, 3, 0}},
        {10, {}, {1, 0, 3, 2, 5, 4, 7, 6, 9, 8}},
    };
    for (const Case &c : cases) {
        Field(c.actors, c.teams);
        for (int a = 0; a < c.actors; a++) EXPECT_EQ(TagBattle_Target(a), c.first[a]) << c.actors << " " << a;
    }
    // An ally as chosen target is stale too; an out-of-range actor keeps the duel's answer.
    Field(6);
    TagBattle_StoreTarget(0, 2);
    EXPECT_EQ(TagBattle_Target(0), 1);
    EXPECT_EQ(TagBattle_Target(6), 7);
    EXPECT_EQ(TagBattle_Target(-1), -2);
}

TEST_F(TagBattleTest, PairThenCounterThenChosenTargetDecide) {
    Field(10);
    TagBattle_SetTarget(0, 5);
    EXPECT_EQ(TagBattle_Target(0), 5);
    TagBattle_CounterTarget(0, 7);
    EXPECT_EQ(TagBattle_Target(0), 7);
    ASSERT_EQ(TagBattle_ReservePair(0, 3), 1);
    EXPECT_EQ(TagBattle_Target(0), 3);
    TagBattle_ReleasePair(0);
    EXPECT_EQ(TagBattle_Target(0), 7);
    // The counter target was also chosen: clearing it keeps the attacker targeted.
    TagBattle_ClearCounterTarget(0);
    EXPECT_EQ(TagBattle_Target(0), 7);
    // An ally never becomes a counter target.
    TagBattle_CounterTarget(0, 2);
    EXPECT_EQ(TagBattle_Target(0), 7);
    // Resetting the pairs drops counter targets but keeps the chosen ones.
    TagBattle_CounterTarget(0, 9);
    TagBattle_ResetPairs();
    EXPECT_EQ(TagBattle_Target(0), 9);
}

TEST_F(TagBattleTest, SetTargetRefusesWhatCannotBeFaced) {
    struct Case {
        const char *why;
        void (*prepare)();
        int target;
    };
    const Case cases[] = {
        {"ally", [] {}, 2},
        {"outside the roster", [] {}, 10},
        {"dead", [] { Fake_Tag().hp[5] = 0; }, 5},
        {"paired", [] { TagBattle_ReservePair(0, 1); }, 5},
        {"grabbing", [] { Act(0, 185); }, 5},
        {"countering", [] { TagBattle_CounterTarget(0, 1); }, 5},
    };
    for (const Case &c : cases) {
        Field(10);
        TagBattle_StoreTarget(0, 3);
        c.prepare();
        TagBattle_SetTarget(0, c.target);
        EXPECT_NE(TagBattle_Target(0), c.target) << c.why;
    }
    Field(10);
    TagBattle_SetTarget(0, 5);
    EXPECT_EQ(TagBattle_Target(0), 5);
    // A dead chosen target stays until something moves it.
    Fake_Tag().hp[5] = 0;
    EXPECT_EQ(TagBattle_Target(0), 5);
}

TEST_F(TagBattleTest, APairLocksOutEveryOtherActor) {
    Field(10);
    ASSERT_EQ(TagBattle_ReservePair(0, 5), 1);
    EXPECT_EQ(TagBattle_Pair(0), 5);
    EXPECT_EQ(TagBattle_Pair(5), 0);
    EXPECT_EQ(TagBattle_PairAttacker(5), 0);
    EXPECT_EQ(TagBattle_DamageTarget(0), 5);
    EXPECT_EQ(TagBattle_DamageTarget(5), -1);
    EXPECT_EQ(TagBattle_CanInteract(0, 5), 1);
    EXPECT_EQ(TagBattle_CanInteract(5, 0), 1);
    EXPECT_EQ(TagBattle_CanInteract(2, 5), 0);
    EXPECT_EQ(TagBattle_CanInteract(0, 3), 0);
    EXPECT_EQ(TagBattle_CanInteract(2, 3), 1);
    EXPECT_EQ(TagBattle_ReservePair(2, 5), 0);
    EXPECT_EQ(TagBattle_ReservePair(3, 0), 0);
    EXPECT_EQ(TagBattle_ReservePair(2, 4), 0) << "allies";
    EXPECT_EQ(TagBattle_ReservePair(2, 10), 0);
    EXPECT_EQ(TagBattle_ReservePair(0, 5), 1) << "the holder may reserve again";
    // Only a mutual pair is released, from either side.
    TagBattle_ReleasePair(3);
    EXPECT_EQ(TagBattle_Pair(0), 5);
    TagBattle_ReleasePair(5);
    EXPECT_EQ(TagBattle_Pair(0), -1);
    EXPECT_EQ(TagBattle_Pair(5), -1);
    EXPECT_EQ(TagBattle_PairAttacker(0), -1);
    EXPECT_EQ(TagBattle_CanInteract(2, 5), 1);
}

TEST_F(TagBattleTest, APairOutlivesItsLockingActionsBySixFrames) {
    Field(10);
    ASSERT_EQ(TagBattle_ReservePair(4, 7), 1);
    Act(4, 182);  // a throw holds it
    for (int f = 0; f < 50; f++) TagBattle_UpdatePairs();
    EXPECT_EQ(TagBattle_Pair(7), 4);
    Act(4, 11);
    Act(7, 252);  // so does the defender's exchange
    for (int f = 0; f < 50; f++) TagBattle_UpdatePairs();
    EXPECT_EQ(TagBattle_Pair(7), 4);
    Act(7, 11);
    for (int f = 0; f < 5; f++) {
        TagBattle_UpdatePairs();
        ASSERT_EQ(TagBattle_Pair(4), 7) << f;
    }
    TagBattle_UpdatePairs();
    EXPECT_EQ(TagBattle_Pair(4), -1);
    EXPECT_EQ(TagBattle_Pair(7), -1);
}
}  // namespace
