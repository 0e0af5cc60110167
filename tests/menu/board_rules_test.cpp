// The board game's rules: the day's event draw, pending changes and their bounds, days and weeks,
// held items, purchases, the weekly battle's set-up and the pack's tables; and the mini-games'
// card deal, card cursor and swap animation.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/menu_records.h"
#include "battle/flow/battle_work.h"
#include "maths/rand.h"
#include "menu/challenge/sim_games.h"
#include "menu/challenge/sim_rules.h"
#include "menu/challenge/ub_main.h"
#include "menu/core/progress.h"
#include "port/core/platform_random.h"
#include "support/board_files.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

ViewProgress sProgress;
SaveData sSave;
std::vector<std::string> sClips;

// Each test gets its own generated pack, the tables read from it and a day that uses them. The run
// is shared state, reached through the pointer from Sim_State.
class BoardRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        records.Use(&sProgress, &sSave);
        // The hooks are static because only their address is handed over, and they must outlive
        // SetUp.
        static const SimShowHooks kHooks = {[](int, int) {},
                                            [](const char *n, const char *l) { sClips.push_back(std::string(n) + ":" + l); },
                                            [](int) {}, [](int) {}};
        Sim_SetShowHooksForTest(&kHooks);
        sClips.clear();
        pack = boardfile::Tables();
        // The order counts: the tables must be read before SimDay_Reset ties the day to them, and
        // SimDay_Use then makes that day the one the SimDay calls work on.
        ASSERT_EQ(SimPack_Read(boardfile::View(pack), &tables), 1);
        Sim_ResetRun();
        SimDay_Reset(&day, &tables);
        SimDay_Use(&day);
        run = Sim_State();
        // A fixed seed keeps the draws repeatable. Tests that depend on a particular draw seed
        // again themselves.
        Rand_Seed(7);
    }
    void TearDown() override {
        // The day is a member of the fixture, so the rules must let go of it before it is
        // destroyed.
        SimDay_Use(nullptr);
        Sim_SetShowHooksForTest(nullptr);
        records.Restore();
    }
    // Shows and applies every pending change as the change display would.
    void ApplyAll() {
        // The guard ends the loop if a change never stops being pending, so a broken rule fails a
        // check instead of hanging the test.
        for (int guard = 0; SimDay_NextChange() >= 0 && guard < 100; guard++) {
            SimDay_ShowChange();
            // Attack and defence move one shown step at a time. The other stats go through the
            // frame-by-frame path below.
            if (day.chg.stat <= kSimStatDefence) {
                SimDay_ApplyShownStep();
                continue;
            }
            SimDay_StartApplying();
            // No display runs here to finish a level-up, so its mask bit is cleared by hand after
            // each frame.
            for (int f = 0; SimDay_ApplyFrame() && f < 100000; f++)
                day.chg.mask &= ~kSimMaskLevelUp;  // the level-up display ends at once
        }
    }
    boardfile::Pack pack;
    SimTables tables{};
    SimDay day{};
    SimState *run = nullptr;
    MenuRecordsSwap records;
};

// The pick must use up exactly one random number for each command, even one whose event isn't
// random, so that the later draws don't shift with the player's choice.
TEST_F(BoardRulesTest, ThePickDrawsOnceWhateverTheCommand) {
    for (s32 cmd = 0; cmd < kSimCommands; cmd++) {
        Rand_Seed(100 + cmd);
        day.cur[0] = cmd;
        SimDay_PickEvent();
        // If the pick drew once, this is the second number of the seed's sequence. The lines below
        // get that same number by throwing one away.
        const u32 after = Rand_Next();
        Rand_Seed(100 + cmd);
        Rand_Next();
        EXPECT_EQ(after, Rand_Next()) << "command " << cmd;
    }
}

TEST_F(BoardRulesTest, ARandomEventFallsInItsColumnOrPassesTheDay) {
    // Column 0 holds rows 0..3 at 40 each (160 of 256); column 1 is empty.
    for (SimEventRow &r : tables.events) std::memset(r.weight, 0, sizeof r.weight);
    for (int r = 0; r < 4; r++) tables.events[r].weight[0] = 40;
    day.cur[0] = kSimCmdEvent;
    int passed = 0;
    for (u32 seed = 1; seed <= 64; seed++) {
        Rand_Seed(seed);
        // The draw is foreseen with the same seed, then the seed is set again so the pick meets
        // the same number. A draw of 95 lies in the third band of 40 (95 / 40 = 2) and gives row
        // 2; 160 or more gives no event.
        const s32 draw = static_cast<s32>(Rand_Range(256));
        Rand_Seed(seed);
        day.eventSet = 0;
        SimDay_PickEvent();
        EXPECT_EQ(day.event, draw < 160 ? kSimEventFirstRandom + draw / 40 : kSimEventNone) << draw;
        passed += day.event == kSimEventNone;
        // eventSet chooses the weight column. Column 1 is all zeros, so no draw can land on a row.
        day.eventSet = 1;
        SimDay_PickEvent();
        EXPECT_EQ(day.event, kSimEventNone);
    }
    // At least one seed must draw 160 or more, or the case of a day without an event would go
    // untested.
    EXPECT_GT(passed, 0);
}

TEST_F(BoardRulesTest, RepeatsCountUpToTwoAndAnyOtherEventResets) {
    day.cur[0] = kSimCmdTrain;
    day.cur[1] = 1;
    // The first pick isn't a repeat, so the count starts at 0. It then stays at 2 however often
    // the same training is chosen.
    const s32 expect[] = {0, 1, 2, 2, 2};
    for (s32 e : expect) {
        SimDay_PickEvent();
        EXPECT_EQ(day.event, 1);
        EXPECT_EQ(day.repeat, e);
    }
    day.cur[0] = kSimCmdRest;
    SimDay_PickEvent();
    EXPECT_EQ(day.repeat, 0);
    EXPECT_EQ(day.lastEvent, kSimEventRest);
}

// Stat 3 is kept in hundreds and rounds toward zero, so 250 is stored as 2, -250 as -2 and 99 as
// 0. The other stats are stored as given.
TEST_F(BoardRulesTest, ChangesStoreInTheirUnitsAndReplaceEachOther) {
    const struct {
        s32 stat, amount, stored;
    } cases[] = {{3, 250, 2}, {3, -250, -2}, {3, 99, 0}, {0, 7, 7}, {2, -30, -30}};
    for (const auto &c : cases) {
        day.chg = SimChange{};
        // This first amount must leave no trace, because a second change to the same stat replaces
        // it rather than adding to it.
        SimDay_AddChange(c.stat, 12345);
        SimDay_AddChange(c.stat, c.amount);
        EXPECT_EQ(day.chg.delta[c.stat], c.stored) << c.stat << " " << c.amount;
        // The change of 99 points is stored as 0 yet still counts as pending, so pending can't be
        // judged from delta alone.
        EXPECT_EQ(SimDay_NextChange(), c.stat);
    }
    EXPECT_EQ(SimDay_GetStat(3, 0), 0);
    run->stat[3] = 123;
    // Reading turns the hundreds back into points: 123 becomes 12300.
    EXPECT_EQ(SimDay_GetStat(3, 0), 12300);
}

// The from and to values are in hundreds, the changes in points. 65530 plus 1000 hundreds stops at
// 65535, 50 minus 1000 hundreds stops at 0, and 1234 points add only 12.
TEST_F(BoardRulesTest, PointsStayWithinTheirRange) {
    const struct {
        s32 from, change, to;
    } cases[] = {{65530, 100000, 65535}, {65535, 700, 65535}, {50, -100000, 0}, {1000, 1234, 1012}};
    for (const auto &c : cases) {
        run->stat[3] = c.from;
        // At the top level no gain can start a level-up, so only the points are tested.
        run->level = kSimLevelMax;
        SimDay_AddChange(3, c.change);
        ApplyAll();
        EXPECT_EQ(run->stat[3], c.to) << c.from << " " << c.change;
        EXPECT_EQ(day.chg.applying, 0);
    }
}

TEST_F(BoardRulesTest, HealthLossesStopAtTwentyAndLockTrainingAndEvents) {
    run->stat[2] = 30;
    day.cur[0] = kSimCmdEvent;
    SimDay_AddChange(2, -50);
    ApplyAll();
    // 30 - 50 would be -20, but a loss stops at 20. That value already locks commands 0 and 1, and
    // the cursor, which stood on one of them, moves to rest.
    EXPECT_EQ(run->stat[2], 20);
    EXPECT_EQ(run->off & 3, 3);
    EXPECT_EQ(day.cur[0], kSimCmdRest);
    // Rest brings them back, and health never passes 100.
    SimDay_AddChange(2, 95);
    ApplyAll();
    // 20 + 95 would be 115 and is cut to 100.
    EXPECT_EQ(run->stat[2], 100);
    EXPECT_EQ(run->off & 3, 0);
}

TEST_F(BoardRulesTest, AttackAndDefenceMoveInStepsUpToTheLevelCap) {
    // Level 0 caps at 10 in the generated tables.
    run->stat[0] = 8;
    run->stat[1] = 3;
    SimDay_AddChange(0, 5);
    SimDay_AddChange(1, -5);
    int steps = 0;
    // The loop runs until neither stat has a change left. The count of 20 only keeps a faulty step
    // from looping forever.
    while (SimDay_NextChange() >= 0 && steps < 20) {
        SimDay_ShowChange();
        EXPECT_GE(day.chg.shown, 0);
        EXPECT_LE(day.chg.shown, 4);
        SimDay_ApplyShownStep();
        steps++;
    }
    // Attack can rise by only 2, from 8 to 10, and defence can fall by only 3, from 3 to 0, so
    // five single steps are the least that can finish both.
    EXPECT_GE(steps, 5);
    EXPECT_EQ(run->stat[0], tables.level[0].max);
    EXPECT_EQ(run->stat[1], 0);
}

TEST_F(BoardRulesTest, LevelsFollowThePointsAndStopAtSix) {
    // Needs in the generated tables: level n needs 100·n hundreds.
    run->stat[3] = 250;
    // One call can pass several levels: 250 hundreds cover the needs of 100 and 200 but not 300,
    // so level 0 goes straight to 2.
    SimDay_LevelUp();
    EXPECT_EQ(run->level, 2);
    EXPECT_TRUE(day.chg.mask & kSimMaskLevelUp);
    EXPECT_EQ(day.msgLine, kSimLineLevelUp);
    run->level = 4;  // forced: at least one, even with too few points
    SimDay_LevelUp();
    EXPECT_EQ(run->level, 5);
    run->level = kSimLevelMax;
    // Even with the most points there are, the level must not pass the top one.
    run->stat[3] = kSimPointsMax;
    SimDay_LevelUp();
    EXPECT_EQ(run->level, kSimLevelMax);
    // A gain past a need starts a level-up on its own.
    run->level = 0;
    run->stat[3] = 95;
    // The change record still holds the level-up mask from the calls above, so it is cleared to
    // let this gain start its own.
    day.chg = SimChange{};
    // 1000 points are 10 hundreds, which lifts 95 to 105 and past level 1's need of 100.
    SimDay_AddChange(3, 1000);
    ApplyAll();
    EXPECT_EQ(run->level, 1);
}

// A plain start moves the turn on by one and the wait down by one, never below 0. A week skip
// moves five days but stops on the week's last day, so turn 15 goes to 19, not 20, while the wait
// still falls by the full five, from 30 to 25.
TEST_F(BoardRulesTest, DaysAdvanceAndTheWeekSkipEndsTheWeek) {
    const struct {
        s32 flags, turn, wait, turnAfter, waitAfter;
    } cases[] = {
        {0, 3, 10, 4, 9},
        {0, 3, 0, 4, 0},
        {kSimDayNoAdvance, 3, 10, 3, 10},
        {kSimDayWeekSkip, 3, 10, 8, 5},
        {kSimDayWeekSkip, 4, 3, 9, 0},
        {kSimDayWeekSkip, 15, 30, 19, 25},
        {kSimDayWeekSkip, 61, 0, 66, 0},
    };
    for (const auto &c : cases) {
        day.flags = c.flags;
        run->turn = c.turn;
        run->wait = c.wait;
        SimDay_StartDay();
        EXPECT_EQ(run->turn, c.turnAfter) << c.flags << " " << c.turn;
        EXPECT_EQ(run->wait, c.waitAfter) << c.flags << " " << c.turn;
        EXPECT_EQ(day.day, c.turnAfter % 10);
        // Both flags are used up by the day start, otherwise the next day would be held or skipped
        // as well.
        EXPECT_EQ(day.flags & (kSimDayNoAdvance | kSimDayWeekSkip), 0);
    }
    // Full rest chosen that day locks command 3 at the next start.
    run->wait = kSimFullRestWait;
    SimDay_StartDay();
    EXPECT_TRUE(run->off & (1 << kSimCmdFullRest));
}

// Each set bit in off disables the command of that number, and the cursor wraps around the four.
// With 0xB only command 2 is left, so the cursor stays on it. With 3, moving back from 2 passes 1
// and 0 and wraps to 3.
TEST_F(BoardRulesTest, TheCommandCursorStepsOverDisabledCommands) {
    const struct {
        s32 off, from, dir, to;
    } cases[] = {{0, 0, 1, 1},   {0, 0, -1, 3},  {0, 3, 1, 0},   {3, 2, 1, 3},  {3, 3, 1, 2},
                 {0xB, 2, 1, 2}, {0xB, 2, -1, 2}, {8, 2, 1, 0},  {8, 0, -1, 2}, {3, 2, -1, 3}};
    for (const auto &c : cases) {
        run->off = c.off;
        day.cur[0] = c.from;
        EXPECT_EQ(SimDay_MoveCommand(c.dir), c.to) << c.off << " " << c.from << " " << c.dir;
    }
}

TEST_F(BoardRulesTest, FullRestLocksItselfAndReturnsTheCursorToTraining) {
    // 40 health is above the limit of 20, so training stays open for the second half of the test.
    run->stat[2] = 40;
    day.cur[0] = kSimCmdFullRest;
    SimDay_ChooseCommand();
    EXPECT_EQ(day.event, kSimEventFullRest);
    EXPECT_EQ(run->wait, kSimFullRestWait);
    // Full rest is about to be locked, so the cursor must not be left on it.
    EXPECT_EQ(day.cur[0], kSimCmdTrain);
    EXPECT_EQ(day.state, kSimStateEvent);
    // The next day start locks it; 29 more starts keep it locked, the 30th frees the wait.
    SimDay_StartDay();
    EXPECT_TRUE(run->off & (1 << kSimCmdFullRest));
    EXPECT_EQ(run->wait, 29);
    day.cur[0] = kSimCmdTrain;
    SimDay_ChooseCommand();
    // Training doesn't start an event at once. It first opens the choice of kind, and the kind's
    // number in cur[1] then becomes the event's number.
    EXPECT_EQ(day.state, kSimStateTrainKinds);
    day.cur[1] = 2;
    SimDay_ChooseTraining();
    EXPECT_EQ(day.event, 2);
    EXPECT_EQ(day.state, kSimStateEvent);
}

// The turns sit on both sides of the steps: the card row rises between turns 9 and 10 and between
// 39 and 40, the rock row between 5 and 6. Kind 2 shares kind 1's rows, and kind 7 is 4 at every
// turn tried.
TEST_F(BoardRulesTest, DifficultyRowsFollowTheTurn) {
    const struct {
        s32 turn, card, rock;
    } cases[] = {{0, 0, 0}, {5, 0, 0}, {6, 0, 1}, {9, 0, 1}, {10, 1, 1}, {13, 1, 2}, {27, 2, 4}, {39, 3, 4}, {40, 4, 4}};
    for (const auto &c : cases) {
        run->turn = c.turn;
        EXPECT_EQ(SimDay_GetTrainRank(0), c.card) << c.turn;
        EXPECT_EQ(SimDay_GetTrainRank(1), c.rock) << c.turn;
        EXPECT_EQ(SimDay_GetTrainRank(2), c.rock) << c.turn;
        EXPECT_EQ(SimDay_GetTrainRank(7), 4);
    }
}

TEST_F(BoardRulesTest, ItemsFillTheRingAndAFullRingLosesItsOldest) {
    sSave.item[34] = 1;
    sSave.item[35] = 1;
    sSave.item[36] = 1;  // not an event item
    SimDay_ListItems();
    ASSERT_EQ(day.ownCount, 2);
    EXPECT_EQ(day.eventSet, 1);
    sSave.unk20C = 20;
    SimDay_ListItems();
    // Only unk20C has changed since the last call, so the step from 1 to 3 comes from it reaching
    // 20. Owning event items alone gave 1.
    EXPECT_EQ(day.eventSet, 3);

    std::vector<s32> given;
    // The slots fill in the order 0, 1, 2 and then 0 again, so k % 3 is the slot that was just
    // written.
    for (int k = 0; k < 4; k++) {
        SimDay_GiveItem();
        given.push_back(run->item[k % 3]);
    }
    EXPECT_EQ(SimDay_CountItems(), 3);
    // Slot 0 now holds the newest item, so the head moves on to slot 1, the oldest one left.
    EXPECT_EQ(run->itemHead, 1);
    EXPECT_EQ(run->item[0], given[3]);  // the fourth took the first's slot
    EXPECT_EQ(run->item[1], given[1]);
    // The plates are a bit mask with one low bit for each item held: 7 for three items, 3 for two.
    EXPECT_EQ(day.itemPlates, 7);

    // Taking goes from the ring's head.
    SimDay_TakeItem();
    EXPECT_EQ(run->item[1], kSimEmptySlot);
    EXPECT_EQ(day.itemPlates, 3);
    EXPECT_EQ(SimDay_CountItems2(), 2);
}

// With an empty list there is nothing to draw from, so giving must leave the ring, its head and
// the plates untouched.
TEST_F(BoardRulesTest, NothingOwnedGivesNothing) {
    SimDay_ListItems();
    ASSERT_EQ(day.ownCount, 0);
    SimDay_GiveItem();
    EXPECT_EQ(SimDay_CountItems(), 0);
    EXPECT_EQ(run->itemHead, 0);
    EXPECT_EQ(day.itemPlates, 0);
}

// Prices are in points and the run's stat in hundreds, so 100 hundreds just cover a price of 10000
// and 99 don't. A purchase only queues the loss as a pending change, and a refusal queues nothing
// and sets the message line.
TEST_F(BoardRulesTest, APurchaseNeedsThePriceExactly) {
    const struct {
        s32 hundreds, price, ok, line, delta;
    } cases[] = {{100, 10000, 1, -1, -100}, {99, 10000, 0, kSimLineTooPoor, 0}, {200, 20000, 1, -1, -200},
                 {199, 20000, 0, kSimLineTooPoor, 0}};
    for (const auto &c : cases) {
        run->stat[3] = c.hundreds;
        day.msgLine = -1;
        day.chg = SimChange{};
        EXPECT_EQ(SimDay_Buy(c.price), c.ok) << c.hundreds;
        EXPECT_EQ(day.msgLine, c.line);
        EXPECT_EQ(day.chg.delta[3], c.delta);
    }
}

TEST_F(BoardRulesTest, MissionPagesStopAtTwenty) {
    sSave.unk20C = 19;
    EXPECT_EQ(SimDay_UnlockMissionPage(), 20);
    // The second call starts from the limit and must neither raise the count nor wrap it.
    EXPECT_EQ(SimDay_UnlockMissionPage(), 20);
    EXPECT_EQ(sSave.unk20C, 20);
}

TEST_F(BoardRulesTest, TheWeeklyBattleCarriesStatsItemsAndTheOpponent) {
    UbMember *me = Ub_Team();
    me[0].chara = 12;
    me[0].color = 0;
    // Turn 9 is the last day of week 0, so that week's opponent is used.
    run->turn = 9;
    run->stat[0] = 7;
    run->stat[1] = 4;
    run->stat[2] = 64;
    run->item[0] = 40;
    run->item[1] = kSimEmptySlot;
    run->item[2] = 50;
    run->itemHead = 2;
    SimDay_SetupBattle();
    const BattleSetup *b = Battle_GetSetup();
    const BattleMember &p = b->sides[0].members[0];
    // The first two ids carry attack and defence as offsets from 196 and 272. The held items
    // follow from the ring's head, each one higher than its stored number: slot 2 gives 50 + 1,
    // slot 0 gives 40 + 1, and the empty slot 1 is passed over without leaving a gap.
    const u16 mine[8] = {196 + 7, 272 + 4, 51, 41, 0, 0, 0, 0};
    for (int i = 0; i < 8; i++) EXPECT_EQ(p.items.id[i], mine[i]) << i;
    EXPECT_EQ(p.chara, 12);
    EXPECT_EQ(p.health.toInt(), 64);
    // Week 0's opponent is fighter 12 in costume 0 with items 10, 999, 11 and a last item 20.
    const BattleMember &o = b->sides[1].members[0];
    EXPECT_EQ(day.enemyChara, 12);
    EXPECT_EQ(o.chara, 12);
    EXPECT_EQ(o.costume, 1);  // switched off the player's own costume
    EXPECT_EQ(o.items.id[0], 11);
    EXPECT_EQ(o.items.id[1], 12);
    // The 999 entry counts as no item, so 10 and 11 close up into the first two places as 11 and
    // 12. The last item always keeps place 7, as 20 + 1.
    EXPECT_EQ(o.items.id[2], 0);
    EXPECT_EQ(o.items.id[7], 21);
    EXPECT_EQ(b->sides[1].control, 2);

    // Huge stats stay inside the battle's item table.
    run->stat[0] = 1000;
    run->stat[1] = 1000;
    u16 ids[8];
    SimDay_PlayerItems(ids);
    EXPECT_LT(ids[0], kSimItemIds);
    EXPECT_LT(ids[1], kSimItemIds);
}

TEST_F(BoardRulesTest, APoolWithoutAnEndDrawsAmongAllSixteen) {
    // Week 1's opponent is random: pool 0 has 16 fighters (20..35), pool 1 ends after three.
    run->turn = 19;
    bool seen[16] = {};
    for (u32 seed = 1; seed < 400; seed++) {
        Rand_Seed(seed);
        SimDay_SetupBattle();
        ASSERT_GE(day.enemyChara, 20);
        ASSERT_LT(day.enemyChara, 36);
        seen[day.enemyChara - 20] = true;
    }
    // Every fighter must turn up at least once, which shows that the last entry of a full pool can
    // be drawn too.
    for (bool s : seen) EXPECT_TRUE(s);
    // Turn 39 uses the short pool, and a draw past its third fighter would fall outside 40 to 42.
    run->turn = 39;
    for (u32 seed = 1; seed < 50; seed++) {
        Rand_Seed(seed);
        SimDay_SetupBattle();
        EXPECT_GE(day.enemyChara, 40);
        EXPECT_LT(day.enemyChara, 43);
    }
}

TEST_F(BoardRulesTest, HealthAfterABattleIsAtLeastOne) {
    const struct {
        u32 bits;
        s32 health;
    } cases[] = {{0x00000000, 1}, {0x3F000000, 1}, {0x42200000, 40}, {0x42C80000, 100}};
    for (const auto &c : cases) {
        BattleResult r{};
        r.health[0] = F32(c.bits);
        EXPECT_EQ(Sim_HealthAfterBattle(&r), c.health);
    }
    BattleResult r{};
    r.health[0] = F32(0x41200000);  // 10
    run->wait = 12;
    day.cur[0] = 0;
    SimDay_AfterBattle(&r);
    EXPECT_EQ(run->stat[2], 10);
    EXPECT_EQ(run->wait, 11);
    // Bits 0 and 1 are set because 10 health is below the limit, and bit 3 because the wait is
    // still 11. Only rest is left, so the cursor goes there.
    EXPECT_EQ(run->off, 0xB);
    EXPECT_EQ(day.cur[0], kSimCmdRest);
}

// The values set first differ from those of a new run, so each check shows that the reset really
// wrote the field.
TEST_F(BoardRulesTest, TheTopScreenResetsTheRun) {
    run->turn = 30;
    run->stat[3] = 99;
    run->item[1] = 40;
    Ub_Progress()->teamSize = 3;
    Sim_ResetRun();
    EXPECT_EQ(run->turn, 0);
    EXPECT_EQ(run->stat[2], 100);
    EXPECT_EQ(run->stat[3], 0);
    EXPECT_EQ(run->item[1], kSimEmptySlot);
    EXPECT_EQ(Ub_Progress()->teamSize, 1);
    EXPECT_EQ(Sim_WeekBgm(0), 2074);
    EXPECT_EQ(Sim_WeekBgm(69), 2078);
}

TEST_F(BoardRulesTest, TrainingTakesForcedOutcomesFirst) {
    day.flags = kSimDayForceBest;
    // A forced flag settles the outcome without regard to the weights: 5 is the best and 0 the
    // worst.
    EXPECT_EQ(SimDay_TrainRoll(0), 5);
    day.flags = kSimDayForceWorst;
    EXPECT_EQ(SimDay_TrainRoll(0), 0);
    // Kind 0's repeat row 2 puts everything on outcome 3.
    day.flags = 0;
    // All the weight lies on one outcome, so every seed must give 3. Any other result would mean
    // that the wrong repeat row was read.
    day.repeat = 2;
    for (u32 seed = 1; seed < 20; seed++) {
        Rand_Seed(seed);
        EXPECT_EQ(SimDay_TrainRoll(0), 3);
    }
}

// Each case starts from a good pack and spoils one thing, so a refusal can only come from that.
// The empty pool case puts the end mark 999 in word 16, the first entry of pool 1, which leaves
// nobody to draw.
TEST_F(BoardRulesTest, DamagedTablesAreRefusedWithOneLine) {
    const struct {
        const char *what;
        void (*spoil)(boardfile::Pack &);
    } cases[] = {
        {"short rounds", [](boardfile::Pack &p) { p.bytes[kSimTblRound].resize(20); }},
        {"no opponent", [](boardfile::Pack &p) { p.bytes[kSimTblEnemy].clear(); }},
        {"opponent past the table", [](boardfile::Pack &p) { boardfile::Word(p, kSimTblRound, 6) = 50; }},
        {"face out of range", [](boardfile::Pack &p) { boardfile::Word(p, kSimTblEnemy, 0) = 165; }},
        {"item out of range", [](boardfile::Pack &p) { boardfile::Word(p, kSimTblEnemy, 4) = 350; }},
        {"pool fighter", [](boardfile::Pack &p) { boardfile::Word(p, kSimTblPool, 0) = -1; }},
        {"empty pool", [](boardfile::Pack &p) { boardfile::Word(p, kSimTblPool, 16) = 999; }},
        {"negative weight", [](boardfile::Pack &p) { boardfile::Word(p, kSimTblEvents, 3) = -1; }},
        {"training range upside down", [](boardfile::Pack &p) { boardfile::Word(p, kSimTblTrain, 18 + 6 + 6) = -90; }},
        {"level cap", [](boardfile::Pack &p) { boardfile::Word(p, kSimTblLevel, 0) = 78; }},
    };
    for (const auto &c : cases) {
        boardfile::Pack p = boardfile::Tables();
        c.spoil(p);
        SimTables t;
        testing::internal::CaptureStderr();
        EXPECT_EQ(SimPack_Read(boardfile::View(p), &t), 0) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // The message must start with this prefix and hold exactly one line break, so a damaged
        // pack is reported once and not for each bad value.
        EXPECT_EQ(err.rfind("qor: the board game's ", 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what;
    }
}

// ---- mini-games ----

TEST(BoardGamesTest, TheDealFollowsThePlatformGenerator) {
    Port_Srand(2024);
    u32 draws[10];
    // All ten draws are taken before any swap, and card i then changes places with card draws[i].
    // The expected deck follows the same sequence as the deal under test.
    for (u32 &d : draws) d = Port_Rand() % 10;
    s32 deck[10];
    for (int i = 0; i < 10; i++) deck[i] = i;
    for (int i = 0; i < 10; i++) std::swap(deck[i], deck[draws[i]]);

    Port_Srand(2024);
    SimEv28_Deal(5);
    std::vector<s32> hand(deck, deck + 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(gSimCardShown[i], hand[i]) << i;
    // gSimCardShown keeps the hand as dealt, while gSimCardOrder holds it sorted, as the order to
    // pick in. The five undealt cards stay behind it in deck order.
    std::sort(hand.begin(), hand.end());
    for (int i = 0; i < 5; i++) EXPECT_EQ(gSimCardOrder[i], hand[i]) << i;
    for (int i = 5; i < 10; i++) EXPECT_EQ(gSimCardOrder[i], deck[i]) << i;
    EXPECT_EQ(gSimCardNext, 0);
    EXPECT_EQ(gSimCardPicked, 0);
}

TEST(BoardGamesTest, CardsPickedInOrderWinAndAWrongFirstPickLoses) {
    Port_Srand(9);
    SimEv28_Deal(5);
    SimDay day{};
    // Lowest first wins.
    for (int k = 0; k < 5; k++) {
        // The cursor is put where the k-th lowest card lies, since a pick goes by position and not
        // by the card's number.
        for (int at = 0; at < 5; at++)
            if (gSimCardShown[at] == gSimCardOrder[k]) day.cur[3] = at;
        EXPECT_EQ(SimEv28_Pick(&day), 1);
    }
    EXPECT_EQ(SimEv28_AllPicked(), 1);

    Port_Srand(9);
    SimEv28_Deal(5);
    // The loop ends on the last position that doesn't hold the lowest card, so the first pick is
    // sure to be wrong.
    for (int at = 0; at < 5; at++)
        if (gSimCardShown[at] != gSimCardOrder[0]) day.cur[3] = at;
    EXPECT_EQ(SimEv28_Pick(&day), 0);
    // -1 marks the game as lost, and gSimCardWrong keeps the position of the bad card as a bit.
    EXPECT_EQ(gSimCardNext, -1);
    EXPECT_EQ(gSimCardWrong, 1 << day.cur[3]);
    EXPECT_EQ(SimEv28_AllPicked(), 0);
}

TEST(BoardGamesTest, TheCardCursorSkipsPickedCardsAndWraps) {
    Port_Srand(3);
    SimEv28_Deal(5);
    SimDay day{};
    // Cards 1 and 2 are picked, so a move on from 0 lands on 3.
    gSimCardPicked = 0b00110;
    day.cur[3] = 0;
    EXPECT_EQ(SimEv28_MoveCursor(&day, 1), 3);
    EXPECT_EQ(SimEv28_MoveCursor(&day, 0), 4);
    day.cur[3] = 4;
    EXPECT_EQ(SimEv28_MoveCursor(&day, 1), 0);
    // Only the card under the cursor is left, so there is nowhere to go and the result is -1. A
    // hand of one card gives the same.
    gSimCardPicked = 0b11110;
    day.cur[3] = 0;
    EXPECT_EQ(SimEv28_MoveCursor(&day, 1), -1);
    SimEv28_Deal(1);
    EXPECT_EQ(SimEv28_MoveCursor(&day, 1), -1);
}

TEST(BoardGamesTest, ASwapLiftsSlidesAndLowersAtItsSpeed) {
    const struct {
        s32 speed, a, b, frames;
    } cases[] = {{0, 0, 1, 19 + 13 + 19 + 1}, {0, 0, 4, 19 + 50 + 19 + 1}, {2, 1, 2, 8 + 6 + 8 + 1}};
    for (const auto &c : cases) {
        gSimSwapSpeed = c.speed;
        gSimSwapState = gSimSwapDx = gSimSwapDy = 0;
        gSimSwapTarget = c.a;
        // The count starts at 1 because the call that returns true ends the loop without being
        // counted inside it.
        int frames = 1;
        while (!SimSwap_Swap(nullptr, c.a, c.b) && frames < 1000) {
            EXPECT_GE(gSimSwapDy, -110);
            EXPECT_LE(gSimSwapDx, sSimSwapX[c.b] - sSimSwapX[c.a]);
            frames++;
        }
        EXPECT_EQ(frames, c.frames) << c.speed << " " << c.a << "-" << c.b;
        // The mark was on the figure at a, so after the swap it must have moved along to b.
        EXPECT_EQ(gSimSwapTarget, c.b);
        EXPECT_EQ(gSimSwapDx, 0);
    }
}

TEST(BoardGamesTest, TheSecondFigureIsNeverTheMarkedOne) {
    // Drawn again: the first draw (target or not) and the second, which must differ from both.
    int withTarget = 0;
    for (u32 seed = 1; seed < 300; seed++) {
        gSimSwapTarget = static_cast<s32>(seed % 5);
        Rand_Seed(seed);
        const bool targetFirst = Rand_Range(256) > 169;
        // When the marked figure comes first, no second number is drawn for it. The expected draws
        // must skip it too, or all later ones would be out of step.
        const s32 first = targetFirst ? gSimSwapTarget : static_cast<s32>(Rand_Range(5));
        s32 second;
        // The second figure is drawn again until it differs from both the first and the marked
        // one. The mark can therefore only enter the pair through the first draw.
        do second = static_cast<s32>(Rand_Range(5));
        while (second == first || second == gSimSwapTarget);
        Rand_Seed(seed);
        s32 a, b;
        SimSwap_PickPair(&a, &b);
        // The pair is returned with the lower position first, whichever of the two was drawn
        // first.
        ASSERT_LT(a, b);
        EXPECT_EQ(a, std::min(first, second));
        EXPECT_EQ(b, std::max(first, second));
        EXPECT_NE(second, gSimSwapTarget);
        withTarget += a == gSimSwapTarget || b == gSimSwapTarget;
    }
    EXPECT_GT(withTarget, 0);
    // There are 299 seeds, so the two bounds show that some pairs hold the marked figure and some
    // don't.
    EXPECT_LT(withTarget, 299);
}

}  // namespace
