// Rule evaluation of the computer opponent on synthetic AI data: the roulette of one group, which
// groups draw how many numbers (against a reference MT19937), the lists a frame walks, the
// act-rate test's inclusive bound, the rolls' range, and the data faults that must fail instead of
// indexing out of bounds.
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "ai_rules_fixture.h"
#include "battle/ai/btl_ai_rules.h"
#include "maths/rand.h"

namespace {
using namespace ai_test;
using AiRules = AiRulesFixture;

// The rules of a group share one roll and add their rates up until the sum exceeds it. Roll 29 is
// below the first sum of 30 and fires rule 0; roll 30 is not, so rule 1 raises the sum to 100 and
// fires.
TEST_F(AiRules, OneGroupIsARouletteOverItsRulesRates) {
    struct Case {
        int roll, fired, acc;
    };
    // Rates 30 and 70 over a range of 100: below 30 the first rule, from 30 on the second.
    const Case cases[] = {{0, 0, 30}, {29, 0, 30}, {30, 1, 100}, {99, 1, 100}};
    for (const Case &c : cases) {
        AiDataSpec spec;
        BasicRates(spec, 30, 70);
        spec.lists[0] = {Rule(7, {{kCodeBasic30, 0}}, kSeqAction), Rule(7, {{kCodeBasic70, 0}}, kSeqAction)};
        BtlAiWork *w = Bind(spec);
        w->status.flags = BtlAiBit(7);
        // The evaluator is called directly here, so the list number that it reports as firedSet is
        // set by hand.
        w->seq.ruleSet = 0;
        Rand_Seed(SeedForRoll(c.roll));
        AiThink_EvalRules(w, 0);
        EXPECT_EQ(w->plan.rolls[0].roll, c.roll);
        EXPECT_EQ(w->seq.firedRule, c.fired) << "roll " << c.roll;
        EXPECT_EQ(w->seq.firedGroup, 7);
        EXPECT_EQ(w->seq.firedSet, 0);
        // The sum stops at the rule that fired: 30 when the first did, 100 when the second was
        // needed.
        EXPECT_EQ(w->plan.rolls[0].acc, c.acc) << "roll " << c.roll;
        EXPECT_EQ(w->seq.roll, c.roll);
        EXPECT_EQ(w->seq.threshold, c.acc);
        EXPECT_EQ(w->plan.unkA9, c.roll);
        EXPECT_EQ(w->plan.cls, 0);
        EXPECT_EQ(w->plan.range, 100);
    }
}

TEST_F(AiRules, GroupsDrawTheirNumbersOnlyWhenLookedAt) {
    struct Case {
        const char *name;
        int group;
        u64 flags;
        int gateSum;  // level-scaled sum of table F row 0 (group 29's gate)
        int draws;
        int react;
    };
    // Starting a group draws 8 numbers and the gate of group 29 draws one before that: a skipped
    // group costs 1, a passed gate 1 + 8 = 9, and a closed situation bit nothing at all.
    const Case cases[] = {
        {"situation bit clear", 7, 0, 0, 0, 0},
        {"group starts", 7, BtlAiBit(7), 0, 8, 0},
        {"gate skips", 29, BtlAiBit(29), 0, 1, 0x200},
        {"gate passes", 29, BtlAiBit(29), 100, 9, 0},
    };
    for (const Case &c : cases) {
        AiDataSpec spec;
        // The same rate goes into the low and the high table, so the level has no say in the gate.
        for (AiThRates *t : {&spec.profile.lo, &spec.profile.hi}) t->tblF[0][0] = static_cast<s8>(c.gateSum);
        // Two failing rules of the group: the second neither restarts nor regates it.
        spec.lists[0] = {Rule(c.group, {{kCodeFalse, 0}}, kSeqAction), Rule(c.group, {{kCodeFalse, 0}}, kSeqAction)};
        BtlAiWork *w = Bind(spec);
        w->status.flags = c.flags;
        w->seq.ruleSet = 0;
        const u32 seed = 77;
        Rand_Seed(seed);
        AiThink_EvalRules(w, 0);
        // The count is found by drawing one more number and looking it up in the reference, so a
        // second call after the same seed would give one more.
        EXPECT_EQ(DrawsSince(seed), c.draws) << c.name;
        EXPECT_EQ(w->status.react, c.react) << c.name;
        EXPECT_EQ(w->seq.firedRule, -1) << c.name;
        // Rule numbers go on to the last rule even when the group is closed or skipped, so both
        // rules were walked.
        EXPECT_EQ(w->plan.ruleNo, 1) << c.name;
    }
}

TEST_F(AiRules, AFrameWalksListsSevenFourZeroAndTheChosenOne) {
    struct Case {
        const char *name;
        int level;
        int select;  // weight table list 0's rule selects (param - 127), -1 none
        int lastList;
        int draws;
        int next;
    };
    // A full frame walks four lists at 8 draws each, 32 in all. Without a selection the bound
    // value 5 stays in plan.next and sends the last walk back to list 7, while selection 0 leads
    // to list 1.
    const Case cases[] = {
        {"level -1: list 7 only", -1, -1, 7, 8, 5},         {"nothing selects: list 7 twice", 0, -1, 7, 32, 5},
        {"list 0 selects table 0: list 1", 0, 0, 1, 32, 0}, {"table 5 is list 7", 29, 5, 7, 32, 5},
        {"selector 6 refused: list 7", 0, 6, 7, 32, 5},     {"selector -127 refused: list 7", 0, -127, 7, 32, 5},
    };
    for (const Case &c : cases) {
        AiDataSpec spec;
        // Every list's rule notes its list in plan.sub, then fails: each group start draws 8.
        for (int l = 0; l < kAiThLists; ++l)
            spec.lists[l] = {Rule(7, {{kCodeSetSub, 100 + l}, {kCodeFalse, 0}}, kSeqAction)};
        // The parameter carries the table number plus 127, so 6 is stored as 133 and -127 as 0.
        // The selector ends list 0 when it fires, refused or not: its group's start takes that
        // list's 8 draws, and the rule behind it is not reached, or the total would be 40 instead
        // of 32.
        if (c.select != -1) spec.lists[0].insert(spec.lists[0].begin(), Rule(8, {{kCodeTrue, 0}}, 4, 127 + c.select));
        BtlAiWork *w = Bind(spec, c.level);
        w->status.flags = BtlAiBit(7) | BtlAiBit(8);
        w->plan.cooldown = 3;
        const u32 seed = 5;
        Rand_Seed(seed);
        AiThink_Think(w);
        // Each walk overwrites this note, so it names the list walked last: 107 for list 7, 101
        // for list 1.
        EXPECT_EQ(w->plan.sub, 100 + c.lastList) << c.name;
        EXPECT_EQ(w->seq.ruleSet, c.lastList) << c.name;
        EXPECT_EQ(DrawsSince(seed), c.draws) << c.name;
        EXPECT_EQ(w->plan.next, c.next) << c.name;
        EXPECT_EQ(w->plan.cooldown, 2) << c.name;
        // Only a selector that was taken counts: group 8 is class 1.
        const int counted = c.select >= 0 && c.select <= 5 ? 1 : 0;
        EXPECT_EQ(w->plan.clsCount[1], counted) << c.name;
        if (counted) {
            EXPECT_EQ(w->plan.nextCount[1][c.select], 1) << c.name;
        }
        EXPECT_EQ(w->seq.firedRule, -1) << c.name;
    }
}

TEST_F(AiRules, ConditionPositionsEndRepeatAndRunInOrder) {
    struct Case {
        const char *name;
        std::vector<AiThRule> rules;
        int fired;
    };
    // Code 254 takes the result the same position had in the group's previous rule. With true and
    // false in rule 0, repeating position 0 passes and repeating position 1 fails. A group's first
    // rule has nothing to repeat, even when another group's rule passed there. Code 200 lies past
    // the 128 entries of the map and fails without a lookup.
    const Case cases[] = {
        {"end at the first position never fires", {Rule(7, {}, kSeqAction)}, -1},
        {"end after a passing condition fires", {Rule(7, {{kCodeTrue, 0}}, kSeqAction)}, 0},
        {"eight passing conditions fire",
         {Rule(7, {{2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}}, kSeqAction)},
         0},
        {"a failing eighth condition fails",
         {Rule(7, {{2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {2, 0}, {kCodeFalse, 0}}, kSeqAction)},
         -1},
        {"repeat at a group's first rule fails", {Rule(7, {{254, 0}}, kSeqAction)}, -1},
        {"repeat takes the earlier rule's result",
         {Rule(7, {{kCodeTrue, 0}, {kCodeFalse, 0}}, kSeqAction), Rule(7, {{254, 0}}, kSeqAction)},
         1},
        {"repeat of a failed position fails",
         {Rule(7, {{kCodeTrue, 0}, {kCodeFalse, 0}}, kSeqAction), Rule(7, {{kCodeTrue, 0}, {254, 0}}, kSeqAction)},
         -1},
        {"results do not cross groups",
         {Rule(7, {{kCodeTrue, 0}, {kCodeFalse, 0}}, kSeqAction), Rule(8, {{254, 0}}, kSeqAction)},
         -1},
        {"ids past the table fail", {Rule(7, {{kCodeBadId, 0}}, kSeqAction)}, -1},
        {"negative ids fail", {Rule(7, {{kCodeNegativeId, 0}}, kSeqAction)}, -1},
        {"codes past the map fail", {Rule(7, {{200, 0}}, kSeqAction)}, -1},
        {"the first firing rule ends the list",
         {Rule(7, {{kCodeTrue, 0}}, kSeqAction), Rule(7, {{kCodeTrue, 0}}, kSeqAction)},
         0},
    };
    for (const Case &c : cases) {
        AiDataSpec spec;
        spec.lists[0] = c.rules;
        BtlAiWork *w = Bind(spec);
        w->status.flags = BtlAiBit(7) | BtlAiBit(8);
        // No seed is needed, as no condition in these rows is compared with a roll.
        AiThink_EvalRules(w, 0);
        EXPECT_EQ(w->seq.firedRule, c.fired) << c.name;
    }
}

TEST_F(AiRules, TheActRateTestPassesAtARollEqualToItsRate) {
    struct Case {
        int roll;
        bool bit;
        int pass;
    };
    // Rate 29: roll 29 passes, unlike every other rate test; the state-word bit must be set too.
    const Case cases[] = {{28, true, 1}, {29, true, 1}, {30, true, 0}, {0, false, 0}};
    for (const Case &c : cases) {
        AiDataSpec spec;
        spec.profile.lo.act[3] = 29;
        spec.profile.hi.act[3] = 29;
        BtlAiWork *w = Bind(spec);
        // Bind does not reset the scripted world, so the word is written for both values and not
        // only when the bit is wanted.
        gWorld.stateWord = c.bit ? u64{1} << 7 : 0;
        w->plan.cond = kCodeActRate;
        Rand_Seed(SeedForRoll(c.roll));
        EXPECT_EQ(AiThink_RunCond(w, kCodeActRate, 0), c.pass) << "roll " << c.roll;
        EXPECT_EQ(w->seq.roll, c.roll);
        // The last row expects its roll and threshold here as well, so the draw is made even when
        // the state-word bit is clear.
        EXPECT_EQ(w->seq.threshold, 29);
        // The runner's form is strict.
        Rand_Seed(SeedForRoll(c.roll));
        // This form also ignores the state word: roll 0 with the bit clear passes here, though the
        // condition above failed.
        EXPECT_EQ(AiThink_RollActRate(w, kCodeActRate), c.roll < 29 ? 1 : 0) << "roll " << c.roll;
    }
    // The plain percent test at roll = its argument fails.
    BtlAiWork *w = Bind(AiDataSpec{});
    Rand_Seed(SeedForRoll(29));
    EXPECT_EQ(AiThink_RunCond(w, kCodePercent, 29), 0);
}

TEST_F(AiRules, TheRollsRangeFollowsTheListsTotalsAndTheLowGauge) {
    struct Case {
        const char *name;
        int list, group, sub;
        int total;  // the totals entry the list reads
        int hp, ki;
        bool lowGaugeRule;
        int range;
    };
    // Group 18 is class 9: its totals sit at 9 (table A), 23 (B), 37 (C); table F's at 42 + sub.
    const Case cases[] = {
        {"list 1 reads table A's total", 1, 18, 0, 40, 20000, 0, false, 40},
        {"an empty total is 100", 1, 18, 0, 0, 20000, 0, false, 100},
        {"list 2: healthy, no bonus", 2, 18, 0, 30, 10001, 0, false, 30},
        {"list 2: hurt, the bonus adds", 2, 18, 0, 30, 10000, 0, false, 40},
        {"list 3 reads table C's total", 3, 18, 0, 60, 20000, 0, false, 60},
        {"list 7 reads table F's total by sub", 7, 18, 2, 70, 20000, 0, false, 70},
        {"list 7 with a sub past 3 is 100", 7, 18, 4, 70, 20000, 0, false, 100},
        {"list 0 is 100", 0, 18, 0, 40, 20000, 0, false, 100},
        {"low-gauge rule, ki 19 %: factor 0.5", 1, 18, 0, 40, 20000, 19000, true, 80},
        {"low-gauge rule, ki 20 %: factor 0.2", 1, 18, 0, 40, 20000, 20000, true, 68},
        {"low-gauge rule, ki 40 %: 100", 1, 18, 0, 40, 20000, 40000, true, 100},
    };
    for (const Case &c : cases) {
        AiDataSpec spec;
        for (AiThRates *t : {&spec.profile.lo, &spec.profile.hi}) {
            t->misc[6] = 10;  // bonus
            t->misc[14] = 2;  // factor 0.2 below 40 %
            t->misc[15] = 5;  // factor 0.5 below 20 %
        }
        // The low-gauge rows fit 100 - 40 + 40 * factor: 60 + 20 = 80 at 0.5, 60 + 8 = 68 at 0.2,
        // and the full 100 once no factor applies. Exactly 20 % already takes the 0.2 factor and
        // exactly 40 % takes none.
        const int code = c.lowGaugeRule ? 50 : kCodeFalse;
        spec.lists[c.list] = {Rule(c.group, {{code, 0}}, kSeqAction)};
        BtlAiWork *w = Bind(spec);
        // The fixture saves the map in SetUp and restores it in TearDown, so this extra code does
        // not outlive the test.
        D_002EDA70[50] = 38;
        gWorld.hp = c.hp;
        gWorld.ki = c.ki;
        w->status.flags = BtlAiBit(c.group);
        w->seq.ruleSet = c.list;
        w->plan.sub = c.sub;
        w->plan.rate[9] = 40;
        // Lists 1 to 3 step through blocks of 14 classes: list 3 gives 2 * 14 + 9 = 37. List 0
        // falls through to entry 9, where its total of 40 is present and must be ignored.
        const int at = c.list == 7 ? 42 + c.sub : c.list >= 1 && c.list <= 3 ? (c.list - 1) * 14 + 9 : 9;
        // Sub 4 gives entry 46, so its 70 really is stored; the expected 100 therefore shows the
        // limit on sub at work and not a missing total.
        if (at < 56) w->plan.total[at] = static_cast<s8>(c.total);
        AiThink_EvalRules(w, c.list);
        // The range is settled when the group starts, so a rule that then fails is enough to see
        // it.
        EXPECT_EQ(w->plan.range, c.range) << c.name;
        EXPECT_EQ(w->plan.cls, 9) << c.name;
    }
}
}  // namespace
