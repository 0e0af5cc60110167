// The battle scripts' facade: where each operation forwards, the active member standing in for
// -1, the events of a lowered health, the results, and the wait a started change begins.
#include "battle/btl_facade.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/battle.h"
#include "battle_fixture.h"
#include "port/pending.h"

namespace {
std::vector<std::string> gCalls;
void Note(const char *call) { gCalls.push_back(call); }

class BtlFacadeTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        Battle_ClearWork();
        for (int side = 0; side < 2; side++) BattleSetup_SetSide(side, 0, side, 3, 0, 0, 0, nullptr);
        gCalls.clear();
        Pending_SetRecorderForTest(Note);
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        BattleFixture::TearDown();
    }
};

using Calls = std::vector<std::string>;
bool Raised(int side, int ev) { return (gBattleWork.events.set[side].now[ev / 64] >> (ev % 64)) & 1; }
struct ForwardCase {
    const char *name;
    std::function<void()> call;
    Calls calls;
};

TEST_F(BtlFacadeTest, OperationsForwardToTheirOwners) {
    const f32 two = F32(0x40000000);
    const ForwardCase cases[] = {
        {"lower hp of side 1's active member", [] { BtlFacade_LowerHp(1, -1, kZero); }, {"BtlCtrl_LowerHp 1 2 0"}},
        {"add hp of member 0", [&] { BtlFacade_AddHp(0, 0, two); }, {"BtlCtrl_AddHp 0 0 2"}},
        {"raise ki of the active member", [&] { BtlFacade_RaiseGaugeC(0, -1, two); }, {"BtlCtrl_RaiseKi 0 1 2"}},
        {"lower blast", [&] { BtlFacade_LowerGauge14(1, 4, two); }, {"BtlCtrl_LowerBlast 1 4 2"}},
        {"technique 0/1",
         [] { BtlFacade_ForceAction01(0, 7); },
         {"BtlCtrl_ForceReaction 1 0", "BtlCtrl_UseTechnique 0 1"}},
        {"technique 2/3",
         [] { BtlFacade_ForceAction23(1, 0); },
         {"BtlCtrl_ForceReaction 0 0", "BtlCtrl_UseTechnique 1 2"}},
        {"technique 4", [] { BtlFacade_ForceAction4(1); }, {"BtlCtrl_ForceReaction 0 0", "BtlCtrl_UseTechnique 1 4"}},
        {"both 111", [] { BtlFacade_ForceBoth111(); }, {"BtlCtrl_ForceFlag11x 0 1", "BtlCtrl_ForceFlag11x 1 1"}},
        {"pulse 10D", [] { BtlFacade_PulseCtrl10D(1); }, {"BtlCtrl_ClearFlag10D 1", "BtlCtrl_SetFlag10D 1"}},
        {"charge effect off", [] { BtlFacade_ClearCtrl101(0); }, {"BtlCtrl_SetChargeFx 0 0"}},
        {"computer level", [] { BtlFacade_SetCpuParam8(9); }, {"BtlAiMgr_SetLevel 0 9", "BtlAiMgr_SetLevel 1 9"}},
        {"item notice",
         [] { BtlFacade_NotifyMemberItems(1, 3); },
         {"BtlCtrl_ReloadMemberBonus 1 3", "BtlCtrl_ReloadMemberAbilities 1 3"}},
        {"sub clock", [] { EXPECT_EQ(BtlFacade_ResetSubClock(), 1); }, {"BtlSeq_ResetSubClock"}},
        {"nothing", [] { BtlFacade_Nop(); }, {}},
    };
    Fake_Ctrl().active[0] = 1;
    Fake_Ctrl().active[1] = 2;
    for (const ForwardCase &c : cases) {
        gCalls.clear();
        c.call();
        EXPECT_EQ(gCalls, c.calls) << c.name;
    }
}

TEST_F(BtlFacadeTest, LoweringHealthToNothingRaisesTheSidesEvents) {
    struct Case {
        int side;
        f32 v;
        int ev72side, ev74side;  // -1: not raised
    };
    const Case cases[] = {{1, kZero, 0, 1}, {0, F32(0xBF800000), 1, 0}, {0, F32(0x3F800000), -1, -1}};
    for (const Case &c : cases) {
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
    for (int k = 0; k < 8; k++) items[k].id = static_cast<u16>(10 + k);
    BtlFacade_SetMemberItems(1, -1, items);
    for (int m = 0; m < 3; m++)
        for (int k = 0; k < 8; k++)
            EXPECT_EQ(BattleSide_GetMember(1, m)->items.id[k], m == 2 ? 11 + k : 0) << m << " " << k;
    EXPECT_EQ(gCalls, (Calls{"BtlCtrl_ReloadMemberBonus 1 2", "BtlCtrl_ReloadMemberAbilities 1 2"}));
}

TEST_F(BtlFacadeTest, OnlyAStartedChangeBeginsTheWait) {
    struct Case {
        int starts;
        int waitOffAfter;
    };
    const Case cases[] = {{0, 1}, {1, 0}};
    for (const Case &c : cases) {
        Battle_ClearWork();
        BtlFacade_BeginWait();
        ASSERT_EQ(BtlFacade_IsWaitOff(), 1);
        Fake_Ctrl().changeStarts = c.starts;
        EXPECT_EQ(BtlFacade_Transform(0, 5), c.starts);
        EXPECT_EQ(BtlFacade_IsWaitOff(), c.waitOffAfter) << c.starts;
    }
}
}  // namespace
