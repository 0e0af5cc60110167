// The board game's result rules: the battle's score joins the run's points on "go on", a defeat
// loses them, the final week clears the mode once, and the ranking's faces stay in the table.
#include <bit>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/menu_records.h"
#include "menu/challenge/sim_result.h"
#include "menu/challenge/sim_rules.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_score.h"
#include "menu/core/progress.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

ViewProgress sProgress;
SaveData sSave;

// Each test starts from a won battle with 50 health left and a fresh run. All price rows are
// alike, so the scores don't depend on which row is picked.
class BoardResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        records.Use(&sProgress, &sSave);
        // Every row pays 100 a line and 50 a bonus.
        table.assign(kUbPriceRows, UbScorePrice{{100, 100, 100, 100}, 50, 0});
        ASSERT_EQ(UbPrices_Read(table.data(), table.size() * sizeof(UbScorePrice), "test", &prices), 1);
        battle = BattleResult{};
        battle.winner = 1;
        // F32 is built from raw bits, so the float is passed as its bit pattern.
        battle.health[0] = F32(std::bit_cast<u32>(50.0f));
        // The run is shared state, so it is reset before each test and then edited through the
        // pointer from Sim_State.
        Sim_ResetRun();
        run = Sim_State();
        Ub_Team()[0].chara = 33;
    }
    void TearDown() override {
        records.Restore();
    }
    std::vector<UbScorePrice> table;
    UbPrices prices{};
    BattleResult battle{};
    SimState *run = nullptr;
    MenuRecordsSwap records;
};

TEST_F(BoardResultTest, GoingOnKeepsTheOldPointsPlusTheBattlesScore) {
    run->turn = 9;
    run->stat[kSimStatPoints] = 500;
    run->level = 2;
    UbScore s;
    const SimResultRun r = SimResult_Begin(&battle, &prices, &s);
    EXPECT_EQ(r.outcome, kUbScoreWon);
    EXPECT_EQ(r.cleared, 0);
    EXPECT_EQ(s.total, 500);
    // The lines are summed before SimResult_CountAll, while they still hold what is to be paid
    // out.
    s32 lines = 0;
    for (const UbScoreLine &l : s.line) lines += l.remain;
    for (s32 i = 0; i < s.bonusCount; i++) lines += s.bonus[i].remain;
    // A score of zero would let the sum below pass without anything having been added.
    ASSERT_GT(lines, 0);
    SimResult_CountAll(&s);
    EXPECT_EQ(SimResult_GoOn(&s), 0);
    EXPECT_EQ(run->stat[kSimStatPoints], 500 + lines);
    EXPECT_EQ(run->level, 2);
    // Points already at the top stay there.
    run->stat[kSimStatPoints] = kSimPointsMax;
    // The run already holds the maximum here, so the battle's score would push it over unless the
    // sum is capped.
    SimResult_Begin(&battle, &prices, &s);
    SimResult_CountAll(&s);
    SimResult_GoOn(&s);
    EXPECT_EQ(run->stat[kSimStatPoints], kSimPointsMax);
}

TEST_F(BoardResultTest, ADefeatLosesThePoints) {
    battle.winner = 2;
    // Turn 29 isn't the final turn, so this defeat is a plain loss with no clear attached.
    run->turn = 29;
    run->stat[kSimStatPoints] = 800;
    UbScore s;
    const SimResultRun r = SimResult_Begin(&battle, &prices, &s);
    EXPECT_EQ(r.outcome, kUbScoreLost);
    SimResult_CountAll(&s);
    SimResult_GameOver(&s);
    EXPECT_EQ(s.total, 0);
    EXPECT_EQ(UbSave_Get()->rank[0].score, 0);
}

TEST_F(BoardResultTest, TheFinalWeekClearsOnceEvenAfterADefeat) {
    const s32 reward = UbScore_GetRewardItem(kSimRewardItemSlot);
    ASSERT_EQ(reward, 126);
    const struct {
        // The order matters: the lost first visit already grants the reward, and the save keeps
        // it, so the won second visit must report gotItem 0 while still counting as cleared.
        s32 winner, gotItem;
    } visits[] = {{2, 1}, {1, 0}};
    for (const auto &v : visits) {
        battle.winner = v.winner;
        run->turn = kSimLastTurn;
        UbScore s;
        const SimResultRun r = SimResult_Begin(&battle, &prices, &s);
        EXPECT_EQ(r.cleared, 1);
        EXPECT_EQ(r.gotItem, v.gotItem);
        EXPECT_EQ(UbSave_Get()->simCleared, 1);
        EXPECT_EQ(sSave.item[reward] & 1, 1);
    }
}

TEST_F(BoardResultTest, AFinishedRunEntersTheRanking) {
    run->turn = kSimLastTurn;
    run->stat[kSimStatPoints] = 4000;
    UbScore s;
    const SimResultRun r = SimResult_Begin(&battle, &prices, &s);
    SimResult_CountAll(&s);
    SimResult_Record(&s, r.cleared);
    const UbSaveRank &top = UbSave_Get()->rank[0];
    EXPECT_EQ(top.score, s.saved);
    // The battle's score is added before the run is ranked, so the entry must beat the 4000 points
    // set above.
    EXPECT_GT(top.score, 4000);
    EXPECT_EQ(top.chara, 33);
    EXPECT_EQ(top.cleared, 1);
    const struct {
        s32 chara, face;
    } faces[] = {{-1, 0}, {0, 1}, {164, 165}, {165, 0}, {1 << 30, 0}};
    for (const auto &f : faces) EXPECT_EQ(Sim_RankFace(f.chara), f.face) << f.chara;
}

}  // namespace
