// The challenge score engine: the lines and bonuses taken from a battle result, the price rows
// they earn, ranks, counting and conversion, and the save's ranking table and bests.
#include <bit>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "support/menu_records.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_score.h"
#include "menu/core/progress.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

// The fixed type is built from raw bits, so the float's bit pattern goes in unconverted and a case
// such as 0.999f arrives exactly as written.
f32 Percent(float v) { return F32(std::bit_cast<u32>(v)); }

// Row r pays 1000·(k + 1) + r for line k and 5000 + r per bonus: the row shows in the points.
std::vector<UbScorePrice> Prices(int rows = kUbPriceRows) {
    std::vector<UbScorePrice> t(rows);
    for (int r = 0; r < rows; r++) {
        for (int k = 0; k < kUbScoreLines; k++) t[r].line[k] = 1000 * (k + 1) + r;
        t[r].bonus = 5000 + r;
    }
    return t;
}

// Shared by all the tests here: the fixture swaps these records in, and the code under test then
// reads and writes them.
ViewProgress sProgress;
SaveData sSave;

class ChallengeScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        records.Use(&sProgress, &sSave);
        table = Prices();
        // A failed ASSERT in SetUp keeps the test body from running, so no test prices a score
        // from a refused table.
        ASSERT_EQ(UbPrices_Read(table.data(), table.size() * sizeof(UbScorePrice), "test", &prices), 1);
        result = BattleResult{};
        // Winner 1 makes the plain result a won battle and 2 a lost one; tests change only the
        // fields they are about.
        result.winner = 1;
        result.health[0] = Percent(50.0f);
    }
    void TearDown() override {
        records.Restore();
    }
    UbScore Fill(s32 kind = kUbKindMission, s32 *pagesOut = nullptr) {
        UbScore s;
        // Starting at -1 tells a page count of 0 that was really written from one that was never
        // set.
        s32 pages = -1;
        answer = UbScore_FillFrom(&result, kind, &s, &pages);
        if (pagesOut) *pagesOut = pages;
        return s;
    }
    // The prices keep pointing at these rows after the read instead of copying them, so the vector
    // must outlive them and must not be resized.
    std::vector<UbScorePrice> table;
    UbPrices prices{};
    BattleResult result{};
    s32 answer = -1;
    MenuRecordsSwap records;
};

// Fractions are dropped, except that anything above zero but below one counts as 1: 37.9 gives 37,
// while 0.4 gives 1 and only 0 gives 0. The value is then the price row.
TEST_F(ChallengeScoreTest, HealthCountsAnyRemainderAsOnePercent) {
    const struct {
        float health;
        s32 value;
    } cases[] = {{0.0f, 0}, {0.4f, 1}, {0.999f, 1}, {1.0f, 1}, {37.9f, 37}, {100.0f, 100}};
    for (const auto &c : cases) {
        result.health[0] = Percent(c.health);
        UbScore s = Fill();
        EXPECT_EQ(s.line[0].value, c.value) << c.health;
        UbScore_CalcPoints(&prices, &s);
        EXPECT_EQ(s.line[0].points, 1000 + c.value) << c.health;
    }
}

TEST_F(ChallengeScoreTest, ComboDamageTakesItsStepRow) {
    // A damage takes the first row whose step is not below it: 999 still fits row 0, 1000 goes to
    // row 1. Past the last step, 99989, the last row stays in use.
    const struct {
        s32 damage, row;
    } cases[] = {{0, 0},      {999, 0},     {1000, 1},    {1999, 1},     {98999, 98},
                 {99000, 99}, {99989, 99},  {99990, 99},  {500000, 99}};
    for (const auto &c : cases) {
        result.maxComboDamage[0] = c.damage;
        UbScore s = Fill();
        UbScore_CalcPoints(&prices, &s);
        EXPECT_EQ(s.line[2].points, 3000 + c.row) << c.damage;
        // Pricing also fills what is left to count, which the counting later moves into the total.
        EXPECT_EQ(s.line[2].remain, s.line[2].points);
    }
    EXPECT_EQ(gUbScoreTimeSteps[0], 999);
    EXPECT_EQ(gUbScoreTimeSteps[98], 98999);
    EXPECT_EQ(gUbScoreTimeSteps[99], 99989);
}

TEST_F(ChallengeScoreTest, CapsAndOutcomes) {
    // Hits stop at 100 and hours at 99. The frames become a fourth line for survival only; a
    // mission leaves that line at 0.
    result.maxComboHits[0] = 250;
    result.clock.hours = 140;
    result.frames = 7;
    UbScore s = Fill(kUbKindSurvival);
    EXPECT_EQ(answer, kUbScoreWon);
    EXPECT_EQ(s.line[1].value, 100);
    EXPECT_EQ(s.clock.hours, 99);
    EXPECT_EQ(s.lineCount, 4);
    EXPECT_EQ(s.line[3].value, 7);
    s = Fill(kUbKindMission);
    EXPECT_EQ(s.lineCount, 3);
    EXPECT_EQ(s.line[3].value, 0);

    result.winner = 2;
    Fill();
    EXPECT_EQ(answer, kUbScoreLost);
    // The winner is still 2 here, so this shows that quitting is checked before the winner, and
    // that an aborted score has no pages and no values.
    result.quit = 1;
    s32 pages = -1;
    s = Fill(kUbKindMission, &pages);
    EXPECT_EQ(answer, kUbScoreAborted);
    EXPECT_EQ(pages, 0);
    EXPECT_EQ(s.line[0].value, 0);
}

TEST_F(ChallengeScoreTest, EventBitsBecomeBonusesInOrderAndPagesOfThree) {
    result.eventSummary = 0x3;
    s32 pages = -1;
    UbScore s = Fill(kUbKindMission, &pages);
    ASSERT_EQ(s.bonusCount, 2);
    EXPECT_EQ(s.bonus[0].value, 0);
    EXPECT_EQ(s.bonus[1].value, 1);
    EXPECT_EQ(pages, 1);
    UbScore_CalcPoints(&prices, &s);
    EXPECT_EQ(s.bonus[0].points, 5000);
    EXPECT_EQ(s.bonus[1].points, 5001);

    result.eventSummary = (1ull << 47) | 0x7full << 3;  // seven bonuses, the last id 47
    s = Fill(kUbKindMission, &pages);
    ASSERT_EQ(s.bonusCount, 8);
    // Bonuses follow rising bit numbers, so bit 47 comes after bits 3 to 9 as the eighth entry.
    EXPECT_EQ(s.bonus[7].value, 47);
    result.eventSummary = 0x7f;
    s = Fill(kUbKindMission, &pages);
    EXPECT_EQ(pages, 3);
    const std::vector<std::vector<s32>> shown = {{0, 1, 2}, {3, 4, 5}, {6, 4, 5}};  // page 3 keeps old entries
    // The pages must be set in this order: seven bonuses leave one for page 3, and the 4 and 5
    // beside it are what page 2 wrote.
    for (s32 page = 1; page <= 3; page++) {
        UbScore_SetPage(&s, page);
        EXPECT_EQ(std::vector<s32>(s.shown, s.shown + 3), shown[page - 1]) << page;
    }
    UbScore_SetPage(&s, 4);  // no such page: nothing changes
    EXPECT_EQ(s.shown[0], 6);
}

TEST_F(ChallengeScoreTest, RanksFollowTheKindsThresholds) {
    // The sums sit on both sides of a limit: 1599 and 1600 for missions, 2099 and 2100 for
    // survival. A mission sum of 10000 gets rank 0, not a number above 4.
    const struct {
        s32 kind, sum, rank;
    } cases[] = {{kUbKindMission, 1599, 1}, {kUbKindMission, 1600, 2},  {kUbKindMission, 9999, 4},
                 {kUbKindMission, 10000, 0}, {kUbKindSurvival, 1599, 1}, {kUbKindSurvival, 2099, 1},
                 {kUbKindSurvival, 2100, 2}, {kUbKindSurvival, 9999, 4}, {kUbKindBonus, 2100, 2},
                 {kUbKindBoard, 2800, 4}};
    for (const auto &c : cases) {
        UbScore s{};
        s.lineCount = 3;
        // The sum is split between a line and a bonus, so it comes out right only if both are
        // added: 1599 is 1499 plus 100.
        s.line[0].remain = c.sum - 100;
        s.bonusCount = 1;
        s.bonus[0].remain = 100;
        s.line[3].remain = 50000;  // not a line of this score
        EXPECT_EQ(UbScore_CalcRank(c.kind, &s), c.sum);
        EXPECT_EQ(s.rank, c.rank) << c.kind << " " << c.sum;
    }
}

TEST_F(ChallengeScoreTest, CountingConversionAndTransfer) {
    UbScore s{};
    s.line[0].remain = 20;
    // The second argument picks lines (0) or bonuses (1), the last is the most to move. Of 20
    // points 15 move and 5 remain, so the answer is 0; the next call moves the 5 and answers 1.
    EXPECT_EQ(UbScore_CountLine(&s, 0, 0, 15), 0);
    EXPECT_EQ(s.total, 15);
    EXPECT_EQ(UbScore_CountLine(&s, 0, 0, 15), 1);
    EXPECT_EQ(s.total, 20);
    EXPECT_EQ(UbScore_CountLine(&s, 0, 0, 15), 1);
    EXPECT_EQ(UbScore_CountLine(&s, 0, 9, 15), 1);  // no such line
    EXPECT_EQ(s.total, 20);

    // The board game (top-menu entry 0) caps the total; other modes do not.
    Ub_Progress()->ubCursor = 0;
    UbScore b{};
    b.total = 65530;
    b.bonus[0].remain = 100;
    UbScore_CountLine(&b, 1, 0, 9999);
    EXPECT_EQ(b.total, 65535);
    Ub_Progress()->ubCursor = 1;
    b.total = 65530;
    // The first count used up these points, so they are put back to run the same sum without the
    // cap.
    b.bonus[0].remain = 100;
    UbScore_CountLine(&b, 1, 0, 9999);
    EXPECT_EQ(b.total, 65630);

    UbScore c{};
    c.total = 64;
    EXPECT_EQ(UbScore_ConvertStep(&c, 64), 1);
    EXPECT_EQ(c.convert, 6);
    EXPECT_EQ(c.total, 0);
    // 129 goes in steps of 64, 64 and 1. A full step adds 6, a tenth rounded down, and the last 1
    // adds nothing; the first 6 stays because the converted amount accumulates.
    c.total = 129;
    EXPECT_EQ(UbScore_ConvertStep(&c, 64), 0);
    EXPECT_EQ(UbScore_ConvertStep(&c, 64), 0);
    EXPECT_EQ(UbScore_ConvertStep(&c, 64), 1);
    EXPECT_EQ(c.convert, 6 + 6 + 6 + 0);
    c = UbScore{};
    // Less than a full step is left, so it is used up without adding anything, even though a tenth
    // of 10 would be 1.
    c.total = 10;
    EXPECT_EQ(UbScore_ConvertStep(&c, 64), 1);
    EXPECT_EQ(c.convert, 0);

    s32 from = 100, to = 5;
    // The first call moves 64, leaving 36 and 69; the second moves the remaining 36 and answers 1.
    // An empty source also answers 1 and changes nothing.
    EXPECT_EQ(UbScore_Transfer(&from, &to, 64, kOne), 0);
    EXPECT_EQ(UbScore_Transfer(&from, &to, 64, kOne), 1);
    EXPECT_EQ(to, 105);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(UbScore_Transfer(&from, &to, 64, kOne), 1);
}

TEST_F(ChallengeScoreTest, RankingTableKeepsOrderAndDropsTheLast) {
    UbSave *save = UbSave_Get();
    ASSERT_NE(save, nullptr);
    // Each entry's character equals its starting place, so the checks below show who moved where.
    for (int i = 0; i < kUbRankingPlaces; i++) save->rank[i] = UbSaveRank{i, 1000 - 100 * i, 0, {}};  // 1000..100
    // A newcomer must beat the tenth total; equalling it is not enough to enter a full table.
    UbScore_AddRankingTo(save, 100, 50, 1);  // equal to the tenth
    EXPECT_EQ(save->rank[9].chara, 9);
    UbScore_AddRankingTo(save, 99, 50, 1);
    EXPECT_EQ(save->rank[9].chara, 9);
    UbScore_AddRankingTo(save, 700, 60, 5);  // equal to the fourth: goes after it
    EXPECT_EQ(save->rank[3].chara, 3);
    EXPECT_EQ(save->rank[4].chara, 60);
    // The 5 passed in is stored as 1: the flag keeps only whether it was nonzero.
    EXPECT_EQ(save->rank[4].cleared, 1);
    EXPECT_EQ(save->rank[5].chara, 4);
    EXPECT_EQ(save->rank[9].chara, 8);  // the old tenth dropped out
    UbScore_AddRankingTo(save, 5000, 70, 0);
    EXPECT_EQ(save->rank[0].chara, 70);
    EXPECT_EQ(save->rank[1].chara, 0);
}

TEST_F(ChallengeScoreTest, BestsTakeOnlyHigherTotalsAndIgnoreIndicesOutside) {
    UbScore s{};
    s.rank = 3;
    s.clock.hours = 1;
    s.clock.minutes = 2;
    s.clock.seconds = 3;
    s.line[3].value = 12;
    UbSave *save = UbSave_Get();
    EXPECT_EQ(UbScore_SaveMissionBest(4, 500, &s), 1);
    EXPECT_EQ(save->mission[4].total, 500);
    EXPECT_EQ(save->mission[4].rank, 3);
    EXPECT_EQ(save->mission[4].seconds, 3);
    EXPECT_EQ(save->mission[4].cleared, 0);
    // A different rank with the same total would show up in the save if an equal score replaced
    // the best.
    s.rank = 4;
    EXPECT_EQ(UbScore_SaveMissionBest(4, 500, &s), 0);  // equal keeps the best
    EXPECT_EQ(save->mission[4].rank, 3);
    EXPECT_EQ(UbScore_SaveBestB(2, 300, &s), 1);
    EXPECT_EQ(save->bestB[2].value, 12);
    EXPECT_EQ(UbScore_SaveBestC(53, 300, &s), 1);
    EXPECT_EQ(save->bestC[53].total, 300);

    // Comparing the whole save also catches a write that lands in a neighbouring table. The 900
    // would beat the totals stored above, so only the index can cause the refusal.
    SaveData before = sSave;
    for (s32 bad : {-1, 100, 1 << 30}) EXPECT_EQ(UbScore_SaveMissionBest(bad, 900, &s), 0);
    for (s32 bad : {-1, 5}) EXPECT_EQ(UbScore_SaveBestB(bad, 900, &s), 0);
    for (s32 bad : {-1, 54}) EXPECT_EQ(UbScore_SaveBestC(bad, 900, &s), 0);
    EXPECT_EQ(std::memcmp(&before, &sSave, sizeof sSave), 0);
}

TEST_F(ChallengeScoreTest, ShortPriceTablesAreRefusedAndRowsClampToTheTable) {
    UbPrices p{};
    // One hundred rows are too few because values run from 0 to 100 and need row 100 as well.
    EXPECT_EQ(UbPrices_Read(table.data(), 100 * sizeof(UbScorePrice), "test", &p), 0);
    EXPECT_EQ(UbPrices_Read(nullptr, 0, "test", &p), 0);
    EXPECT_EQ(p.count, 0);
    // Measured values beyond the last row take it.
    result.health[0] = Percent(250.0f);
    result.frames = 1000;
    // Survival is needed here, since only a kind with the fourth line prices the frames.
    UbScore s = Fill(kUbKindSurvival);
    UbScore_CalcPoints(&prices, &s);
    EXPECT_EQ(s.line[0].points, 1000 + 100);
    EXPECT_EQ(s.line[3].points, 4000 + 100);
    // Prices are disc data: negative ones pay nothing, huge ones five digits, so sums never wrap.
    table[100].line[0] = -50;
    table[100].line[3] = 0x7FFFFFF0;
    // The same score is priced again without another read, and the edited rows take effect at
    // once.
    UbScore_CalcPoints(&prices, &s);
    EXPECT_EQ(s.line[0].points, 0);
    EXPECT_EQ(s.line[3].points, 99999);
}

TEST_F(ChallengeScoreTest, RewardItemsAndMoneyCap) {
    EXPECT_EQ(UbScore_GetRewardItem(1), 87);
    EXPECT_EQ(UbScore_GetRewardItem(5), 128);
    sSave.money = 12345678;
    UbScore_CapMoney();
    EXPECT_EQ(sSave.money, 9999999);
}

}  // namespace
