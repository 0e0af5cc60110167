// The battle scripts' facade: where each operation forwards, the active member standing in for
// -1, the events of a lowered health, the results, and the wait a started change begins.
#include "battle/flow/btl_facade.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "btl_char_fixture.h"
#include "port/core/pending.h"

namespace {
// Note is a plain function handed over as the recorder, so the list it fills has to be global.
std::vector<std::string> gCalls;
void Note(const char *call) { gCalls.push_back(call); }

// Two fighters of three members each; operations the fighters own show in their records.
class BtlFacadeTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        Battle_ClearWork();
        SetUpDuel(3);
        BtlChar_AllocAll(2);
        gCalls.clear();
        Pending_SetRecorderForTest(Note);
    }
    // The recorder is taken out before the base teardown so that later tests cannot add to gCalls.
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        BtlCharTest::TearDown();
    }
};
BtlMemberGauge &G(int side, int m) { return BtlChar_Get(side)->members[m].gauge; }
bool Held(int side, BtlFlag flag) { return BtlChar_TestFlag(BtlChar_Get(side), flag); }

using Calls = std::vector<std::string>;
// Events are packed 64 to a word: event 72 is bit 8 of word 1, event 74 is bit 10 of it.
bool Raised(int side, int ev) { return (gBattleWork.events.set[side].now[ev / 64] >> (ev % 64)) & 1; }
// The call is followed by two checks: calls must equal the recorded notes exactly and in order, so
// an empty list also demands that nothing was noted, and done reads the fighters' own state.
struct ForwardCase {
    const char *name;
    std::function<void()> call;
    Calls calls;                  // notes of the neighbours still to come
    std::function<bool()> done;  // what the fighters show afterwards
};

TEST_F(BtlFacadeTest, OperationsForwardToTheirOwners) {
    const f32 two = F32(0x40000000);
    // For the techniques the side passed in is the one acting: its own flag (289, 290 or 292) goes
    // up while ForceReaction0 lands on the other side.
    const ForwardCase cases[] = {
        {"lower hp of side 1's active member",
         [] { BtlFacade_LowerHp(1, -1, kZero); },
         {},
         [] { return G(1, 2).health == 0 && G(1, 0).health == 100000; }},
        // 2 % of 100,000 with the stored 0.01 (0.0099999998) truncates to 1,999.
        {"add hp of member 0", [&] { BtlFacade_AddHp(0, 0, two); }, {}, [] { return G(0, 0).health == 51999; }},
        {"raise ki of the active member",
         [&] { BtlFacade_RaiseGaugeC(0, -1, two); },
         {},
         [] { return G(0, 1).ki == 40000 && G(0, 0).ki == 0; }},
        {"lower blast", [&] { BtlFacade_LowerGauge14(1, 2, two); }, {}, [] { return G(1, 2).blast == 200000; }},
        {"technique 0/1",
         [] { BtlFacade_ForceAction01(0, 7); },
         {},
         [] { return Held(1, BtlFlag::ForceReaction0) && Held(0, BtlFlag::F289); }},
        {"technique 2/3",
         [] { BtlFacade_ForceAction23(1, 0); },
         {},
         [] { return Held(0, BtlFlag::ForceReaction0) && Held(1, BtlFlag::F290); }},
        {"technique 4",
         [] { BtlFacade_ForceAction4(1); },
         {},
         [] { return Held(0, BtlFlag::ForceReaction0) && Held(1, BtlFlag::F292); }},
        {"both 111",
         [] { BtlFacade_ForceBoth111(); },
         {},
         [] { return Held(0, BtlFlag::ForceReactionB) && Held(1, BtlFlag::ForceReactionB); }},
        {"pulse 10D",
         [] { BtlFacade_PulseCtrl10D(1); },
         {},
         [] { return Held(1, BtlFlag::F269) && !Held(0, BtlFlag::F269); }},
        {"charge effect off", [] { BtlFacade_ClearCtrl101(0); }, {}, [] { return !Held(0, BtlFlag::ChargeFx); }},
        {"computer level",
         [] { BtlFacade_SetCpuParam8(9); },
         {"BtlAiMgr_SetLevel 0 9", "BtlAiMgr_SetLevel 1 9"},
         [] { return true; }},
        {"item notice",
         [] { BtlFacade_NotifyMemberItems(1, 3); },
         {},
         [] { return Held(1, BtlFlag::RefreshBonus3) && Held(1, BtlFlag::RefreshAbility3); }},
        {"sub clock", [] { EXPECT_EQ(BtlFacade_ResetSubClock(), 1); }, {"BtlSeq_ResetSubClock"}, [] { return true; }},
        {"nothing", [] { BtlFacade_Nop(); }, {}, [] { return true; }},
    };
    // The active members are 1 and 2, not 0, so a -1 taken for member 0 would show in the first
    // and third rows.
    Fake_Ctrl().active[0] = 1;
    Fake_Ctrl().active[1] = 2;
    for (const ForwardCase &c : cases) {
        // Each row starts from reset fighters, then gets values its operation can visibly change:
        // 50000 health leaves room for the 1999 added, a blast of 300000 can drop to 200000, and
        // the charge flag is there to be cleared.
        BtlChar_ResetAll();
        G(0, 0).health = 50000;
        G(1, 2).blastMax = G(1, 2).blast = 300000;
        BtlChar_SetHeldFlag(BtlChar_Get(0), BtlFlag::ChargeFx);
        gCalls.clear();
        c.call();
        EXPECT_EQ(gCalls, c.calls) << c.name;
        EXPECT_TRUE(c.done()) << c.name;
    }
}

TEST_F(BtlFacadeTest, LoweringHealthToNothingRaisesTheSidesEvents) {
    struct Case {
        int side;
        f32 v;
        int ev72side, ev74side;  // -1: not raised
    };
    // The floats are 0.0, -1.0 and 1.0. At zero or below, event 72 goes to the opposing side and
    // event 74 to the side that lost the health; at 1.0 neither is raised.
    const Case cases[] = {{1, kZero, 0, 1}, {0, F32(0xBF800000), 1, 0}, {0, F32(0x3F800000), -1, -1}};
    for (const Case &c : cases) {
        // Wipes the events of the previous row, which could otherwise still read as raised.
        Battle_ClearWork();
        BtlFacade_LowerHp(c.side, -1, c.v);
        for (int s = 0; s < 2; s++) {
            EXPECT_EQ(Raised(s, 72), s == c.ev72side) << c.side;
            EXPECT_EQ(Raised(s, 74), s == c.ev74side) << c.side;
        }
    }
}

TEST_F(BtlFacadeTest, ResultKinds) {
    struct Case {
        int kind, winner, reason;
    };
    // Kinds 0 and 1 give reason 1, kinds 2 and 3 reason 4, with winner 2 for the even kind and 1
    // for the odd. Kinds 4 and -1 are outside the range and leave the preset 8 and 0x20 in place.
    const Case cases[] = {{0, 2, 1}, {1, 1, 1}, {2, 2, 4}, {3, 1, 4}, {4, 8, 0x20}, {-1, 8, 0x20}};
    for (const Case &c : cases) {
        Battle_ClearWork();
        BattleResult_Set(8, 0x20);  // what was there before
        BtlFacade_SetResult(c.kind);
        EXPECT_EQ(gBattleWork.result.winner, c.winner) << c.kind;
        EXPECT_EQ(gBattleWork.result.reason, c.reason) << c.kind;
    }
}

TEST_F(BtlFacadeTest, MemberItemsGoToTheActiveMemberOnly) {
    Fake_Ctrl().active[1] = 2;
    BtlFacadeItem items[8] = {};
    // Ids are stored one higher than given: 10 in slot 0 is expected back as 11, 17 in slot 7 as
    // 18.
    for (int k = 0; k < 8; k++) items[k].id = static_cast<u16>(10 + k);
    BtlFacade_SetMemberItems(1, -1, items);
    for (int m = 0; m < 3; m++)
        for (int k = 0; k < 8; k++)
            EXPECT_EQ(BattleSide_GetMember(1, m)->items.id[k], m == 2 ? 11 + k : 0) << m << " " << k;
    EXPECT_TRUE(Held(1, BtlFlag::RefreshBonus2) && Held(1, BtlFlag::RefreshAbility2));
    EXPECT_FALSE(Held(1, BtlFlag::RefreshBonus1) || Held(1, BtlFlag::RefreshBonus3));
}

TEST_F(BtlFacadeTest, OnlyAStartedChangeBeginsTheWait) {
    struct Case {
        int starts;
        int waitOffAfter;
    };
    const Case cases[] = {{0, 1}, {1, 0}};
    for (const Case &c : cases) {
        Battle_ClearWork();
        // BeginWait by itself leaves the wait off, which the assertion pins down. In these rows it
        // takes a Transform whose change starts to turn it on, and IsWaitOff then answers 0.
        BtlFacade_BeginWait();
        ASSERT_EQ(BtlFacade_IsWaitOff(), 1);
        Fake_Ctrl().changeStarts = c.starts;
        EXPECT_EQ(BtlFacade_Transform(0, 5), c.starts);
        EXPECT_EQ(BtlFacade_IsWaitOff(), c.waitOffAfter) << c.starts;
    }
}
}  // namespace
