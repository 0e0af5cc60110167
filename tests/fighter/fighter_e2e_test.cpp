// Two fighters run headless through whole frames with the real neighbours: stub actions that only
// fall keep both on the floor through the stage clamp, and a knock-out through the damage rule
// ends the fight in the battle sequence's end judgement.
#include <gtest/gtest.h>

#include "battle/battle.h"
#include "battle/btl_capi.h"
#include "battle/btl_char.h"
#include "battle/btl_member.h"
#include "battle/btl_move.h"
#include "battle/btl_seq.h"
#include "battle/btl_stat.h"
#include "battle/stage.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
s32 gRows[256 * 4];

// The stub action of every fighter, run after the action stage: it only falls.
void StubAction(int player, int stage) {
    if (stage == 6) BtlMove_ApplyGravity(BtlChar_Get(player));
}

class FighterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BattleWork_ResetForTest();
        BtlChar_ResetForTest();
        for (int c = 0; c < 256; ++c) gRows[c * 4] = 40000, gRows[c * 4 + 3] = 1;
        BtlMember_SetCharaTableForTest(gRows);
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kOne;
        BattleSetup_Clear();
        for (int side = 0; side < 2; side++) {
            BattleSetup_SetSide(side, 0, side, 1, 0, 0, 0, nullptr);
            BattleSetup_SetMember(side, 0, 4 + side, 0, 0, 0, F32(0x42C80000), nullptr);  // 100 %
        }
        BtlChar_AllocAll(2);
        BtlChar_Header()->started = 1;
        BtlSeq_Init();
    }
    void TearDown() override {
        BtlChar_SetStageHookForTest(nullptr);
        BtlSeq_Term();
        BtlChar_FreeAll();
        BtlChar_ResetForTest();
        BtlMember_SetCharaTableForTest(nullptr);
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
        BattleWork_ResetForTest();
    }
    static void RunFrame() {
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        BtlChars_UpdateMain();
        BtlChars_PostScene();
        BtlChars_EndFrame();
    }
};

TEST_F(FighterEndToEnd, FallingFightersStayOnTheFloorAndAKnockOutEndsTheFight) {
    BtlChar_SetStageHookForTest(StubAction);
    for (int f = 0; f < 60; ++f) RunFrame();
    for (int i = 0; i < 2; ++i) {
        BtlChar *c = BtlChar_Get(i);
        // The fighter's centre stands half its height above the floor.
        EXPECT_EQ(c->pose.pos.y.bits, (BtlStage_GetBottom() + BtlCharApi_GetHeight(c->objId) * kHalf).bits) << i;
        EXPECT_TRUE(BtlChar_TestFlag(c, 22)) << i;
        EXPECT_GT(c->pose.fallSpeed, kZero) << "the stub action kept falling";
    }
    EXPECT_EQ(BtlSeq_CheckBattleEnd(), 0) << "both fighters stand";

    BtlChar *loser = BtlChar_Get(0);
    BtlChar_SetHeldFlag(loser, 3);
    EXPECT_EQ(BtlMember_Damage(loser, 40000, 0), 40000);
    EXPECT_TRUE(BtlChar_IsDead(loser));
    EXPECT_EQ(BtlSeq_CheckBattleEnd(), 1);
    EXPECT_EQ(Battle_GetResult()->winner, 2);
    EXPECT_EQ(Battle_GetResult()->reason, 1);
}
}  // namespace
