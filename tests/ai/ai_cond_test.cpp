// Condition handlers of the computer opponent: the reaction test's level bands, notes and draws,
// the blast step, and the move and skill tests' choice of a slot and when they draw for it.
#include <cstring>

#include <gtest/gtest.h>

#include "ai_rules_fixture.h"
#include "battle/ai/btl_ai_rules.h"
#include "maths/rand.h"

namespace {
using namespace ai_test;
using AiCond = AiRulesFixture;

// Checks what each condition handler draws, returns and writes into the work record. A case binds
// a small AiDataSpec, maps a condition code to its handler id in D_002EDA70 and scripts the
// fighters through gWorld. The generator is seeded after that, so DrawsSince counts from the
// handler's own start. The handler runs directly through AiThink_RunCond or as a rule's one
// condition through AiThink_EvalRules, and Reference replays the seed for the expected choice. The
// blast step needs neither code nor seed.
constexpr int kCodeReact = 20, kCodeMove = 92 + 3, kCodeSkill = 101 + 4;

// Static, as gWorld passes them on as game addresses from Port_Addr. They outlast a case, so each
// one clears its table before filling it.
alignas(16) u8 sMoves[kAiMoveTableBytes];
alignas(16) u8 sSkills[2][kAiSkillTableBytes];

void Put16(u8 *t, int off, int v) {
    const s16 x = static_cast<s16>(v);
    std::memcpy(t + off, &x, 2);
}
void Put32(u8 *t, int off, u32 v) { std::memcpy(t + off, &v, 4); }

// The roll must lie below the chance: with guard at 20 in band 0, 19 passes and 20 fails. The draw
// is spent even where no roll can pass, as at level -1. A blast is noted whether or not it passes:
// blast C on state 57 fails and still leaves 0x100000.
TEST_F(AiCond, TheReactionTestDrawsFirstAndNotesByArgument) {
    struct Case {
        const char *name;
        int arg, level, state, prompt, roll;
        int pass, react, draws;
    };
    // Band chances: guard 20..95, evade 10..50, blast A 0..15; negative levels have none.
    const Case cases[] = {
        {"guard, band 0, below", 1, 0, 0, 0, 19, 1, 0, 1},
        {"guard, band 0, at", 1, 0, 0, 0, 20, 0, 0, 1},
        {"guard, level -1", 1, -1, 0, 0, 0, 0, 0, 1},
        {"guard, level 40 counts as 29", 1, 40, 0, 0, 94, 1, 0, 1},
        {"evade, band 4", 2, 29, 0, 0, 49, 1, 0x80000, 1},
        {"blast A on state 60", 3, 29, 60, 0, 14, 1, 0x100000, 1},
        {"blast C on state 57", 3, 29, 57, 0, 5, 0, 0x100000, 1},
        {"blast on another state", 3, 29, 58, 0, 0, 0, 0x100010, 1},
        {"arg 0 without prompt is the guard test", 0, 6, 0, 0, 39, 1, 0x10000, 1},
        {"arg above 3", 4, 29, 0, 0, 0, 0, 0, 1},
    };
    for (const Case &c : cases) {
        AiDataSpec spec;
        spec.stateClass[c.state] = 9;
        BtlAiWork *w = Bind(spec, c.level);
        D_002EDA70[kCodeReact] = 20;
        gWorld.state[1] = c.state;
        gWorld.prompt = c.prompt;
        const u32 seed = SeedForRoll(c.roll);
        Rand_Seed(seed);
        EXPECT_EQ(AiThink_RunCond(w, kCodeReact, c.arg), c.pass) << c.name;
        EXPECT_EQ(w->status.react, c.react) << c.name;
        EXPECT_EQ(DrawsSince(seed), c.draws) << c.name;
        if (c.react) {
            EXPECT_EQ(w->status.oppAction, c.state) << c.name;
            EXPECT_EQ(w->status.oppClass, 9) << c.name;
        }
    }
}

// With a prompt, argument 0 needs target class 3 or 23, flag bit 24 clear and a second number of
// at least 25, so 24 fails and 25 passes. Both draws are spent even when the class or the flag
// already rules out a pass.
TEST_F(AiCond, ThePromptedGuardRollsASecondNumberAgainstTheTargetsClass) {
    struct Case {
        const char *name;
        int targetClass;
        u64 flags;
    };
    const Case cases[] = {
        {"guard class 3", 3, 0},
        {"guard class 23", 23, 0},
        {"not a guard class", 8, 0},
        {"line of sight blocked", 3, BtlAiBit(24)},
    };
    for (const Case &c : cases) {
        for (u32 seed = 1; seed <= 8; ++seed) {
            AiDataSpec spec;
            spec.stateClass[100] = static_cast<s8>(c.targetClass);
            BtlAiWork *w = Bind(spec);
            D_002EDA70[kCodeReact] = 20;
            gWorld.state[1] = 100;
            gWorld.prompt = 4;
            w->status.flags = c.flags;
            Rand_Seed(seed);
            const int second = static_cast<int>(Reference(seed, 2)[1] % 100);
            const bool guard = c.targetClass == 3 || c.targetClass == 23;
            const int pass = guard && !c.flags && second >= 25;
            EXPECT_EQ(AiThink_RunCond(w, kCodeReact, 0), pass) << c.name << " seed " << seed;
            // The reaction stays noted unless the roll took it back.
            EXPECT_EQ(w->status.react, pass ? 0 : 0x10000) << c.name;
            EXPECT_EQ(DrawsSince(seed), 2) << c.name;
        }
    }
}

// State 60 is step 1 and 63 step 4, in line with state - 59. Flag 0x100 turns that 4 into 5 but
// gives state 59 no step. State 200 counts as step 1 through its class 15, while 64, left at class
// 0, gives 0.
TEST_F(AiCond, TheBlastStepFollowsTheOwnState) {
    struct Case {
        int state, flags, step;
    };
    const Case cases[] = {{60, 0, 1}, {63, 0, 4}, {63, 0x100, 5}, {59, 0x100, 0}, {64, 0, 0}, {200, 0, 1}};
    for (const Case &c : cases) {
        AiDataSpec spec;
        spec.stateClass[200] = 15;
        BtlAiWork *w = Bind(spec);
        gWorld.state[0] = c.state;
        w->seq.flags = c.flags;
        EXPECT_EQ(AiThink_GetBlastStep(w), c.step) << "state " << c.state;
    }
}

// A slot is usable when its kind matches the code, the cooldown is 0 and blast covers its stock at
// 100000 a unit, so 99999 is too little for stock 1. A ninth draw is made when both slots remain
// and not otherwise.
TEST_F(AiCond, TheMoveTestPicksAmongUsableSlotsAfterItsRoll) {
    struct Case {
        const char *name;
        int kind0, kind1, stock0, stock1, cooldown, blast;
        int pass;
        int slot;  // -1 none; 2 for "either, by the draw after the roll"
        int draws;
    };
    const Case cases[] = {
        {"both slots", 3, 3, 0, 0, 0, 0, 1, 2, 9},
        {"slot 1 only", 2, 3, 0, 0, 0, 0, 1, 1, 8},
        {"slot 0 lacks stock", 3, 3, 1, 0, 0, 99999, 1, 1, 8},
        {"stock reached", 3, 3, 1, 0, 0, 100000, 1, 2, 9},
        {"cooling down", 3, 3, 0, 0, 5, 0, 0, -1, 8},
        {"no slot of the kind", 2, 4, 0, 0, 0, 0, 0, -1, 8},
    };
    for (const Case &c : cases) {
        for (u32 seed = 11; seed < 19; ++seed) {
            AiDataSpec spec;
            // Equal ends give 100 at any level, and a roll modulo 100 stays below that, so a
            // failing case fails for want of a slot.
            for (AiThRates *t : {&spec.profile.lo, &spec.profile.hi}) t->tblA[0][1] = 100;  // always passes
            spec.lists[1] = {Rule(7, {{kCodeMove, 0}}, kSeqAction)};
            BtlAiWork *w = Bind(spec);
            D_002EDA70[kCodeMove] = 88;
            // The weight column is searched for plan.cond - 40, so code 95 is stored as 55, in the
            // column whose rate was set to 100.
            D_002EDCE0[0][1] = kCodeMove - 40;
            std::memset(sMoves, 0, sizeof sMoves);
            sMoves[kAiMoveKind] = static_cast<u8>(c.kind0);
            sMoves[kAiMoveKind + 1] = static_cast<u8>(c.kind1);
            sMoves[kAiMoveStock] = static_cast<u8>(c.stock0);
            sMoves[kAiMoveStock + 1] = static_cast<u8>(c.stock1);
            gWorld.moves = Port_Addr(sMoves);
            gWorld.blast = c.blast;
            w->status.flags = BtlAiBit(7);
            w->plan.next = 0;
            w->plan.cooldown = c.cooldown;
            w->seq.ruleSet = 1;
            Rand_Seed(seed);
            AiThink_EvalRules(w, 1);
            EXPECT_EQ(w->seq.firedRule, c.pass ? 0 : -1) << c.name;
            // Index 8 is the ninth draw: even gives slot 0, odd gives slot 1.
            const int expected = c.slot == 2 ? static_cast<int>(Reference(seed, 9)[8] % 2) : c.slot;
            EXPECT_EQ(w->plan.slot, expected) << c.name;
            EXPECT_EQ(DrawsSince(seed), c.draws) << c.name;
        }
    }
}

// Slot 2 needs a powered fighter: the first case passes it over although it costs 0. A cost equal
// to ki can be paid, as 9000 against 9000 shows.
TEST_F(AiCond, TheSkillTestPrefersTheHighestSlotItCanPay) {
    struct Case {
        const char *name;
        int powered, ki;
        int costs[3];
        int hp, flag13;
        int pass, slot, draws;  // slot 3: slot 2 on a draw below 50, else by a second draw
    };
    const Case cases[] = {
        {"one slot affordable", 0, 5000, {4000, 9000, 0}, 20000, 0, 1, 0, 8},
        {"nothing affordable", 0, 1000, {4000, 9000, 0}, 20000, 0, 0, -1, 8},
        {"two plain slots draw one", 0, 9000, {4000, 9000, 0}, 20000, 0, 1, 4, 9},
        {"powered: slot 2 first", 1, 9000, {4000, 9000, 9000}, 20000, 0, 1, 3, 9},
        {"a desperate slot needs low health", 0, 9000, {4000, 9000, 0}, 10001, 1, 0, -1, 8},
        {"and takes it at 10000", 0, 9000, {4000, 9000, 0}, 10000, 1, 1, 4, 9},
    };
    for (const Case &c : cases) {
        for (u32 seed = 20; seed < 28; ++seed) {
            AiDataSpec spec;
            for (AiThRates *t : {&spec.profile.lo, &spec.profile.hi}) t->tblA[0][1] = 100;
            spec.lists[1] = {Rule(7, {{kCodeSkill, 0}}, kSeqAction)};
            BtlAiWork *w = Bind(spec);
            D_002EDA70[kCodeSkill] = 98;
            D_002EDCE0[0][1] = kCodeSkill - 40;
            std::memset(sSkills, 0, sizeof sSkills);
            for (int s = 0; s < 3; ++s) {
                sSkills[0][kAiSkillKind + s] = 4;  // the code's kind
                Put32(sSkills[0], kAiSkillCost + 4 * s, static_cast<u32>(c.costs[s]));
                Put32(sSkills[0], kAiSkillFlags + 4 * s, c.flag13 ? 1u << 13 : 0u);
                Put16(sSkills[0], kAiSkillPower + 2 * s, 10);
            }
            gWorld.skills[0] = Port_Addr(sSkills[0]);
            gWorld.powered = c.powered;
            gWorld.ki = c.ki;
            gWorld.hp = c.hp;
            w->status.flags = BtlAiBit(7);
            w->plan.next = 0;
            w->seq.ruleSet = 1;
            Rand_Seed(seed);
            AiThink_EvalRules(w, 1);
            EXPECT_EQ(w->seq.firedRule, c.pass ? 0 : -1) << c.name;
            const std::vector<u32> ref = Reference(seed, 10);
            int slot = c.slot;
            int draws = c.draws;
            // Candidates run from the highest slot down, so remainder 0 gives slot 1 and remainder
            // 1 gives slot 0, the reverse of the move test.
            if (c.slot == 4) slot = static_cast<int>(ref[8] % 2) == 0 ? 1 : 0;  // candidates 1, 0
            if (c.slot == 3) {
                // A ninth draw below 50 takes slot 2 outright. Otherwise a tenth chooses among all
                // three, so slot 2 can still come up, on remainder 0.
                if (ref[8] % 100 < 50) {
                    slot = 2;
                } else {
                    slot = 2 - static_cast<int>(ref[9] % 3);  // candidates 2, 1, 0
                    draws = 10;
                }
            }
            EXPECT_EQ(w->plan.slot, slot) << c.name;
            EXPECT_EQ(DrawsSince(seed), draws) << c.name;
        }
    }
}
}  // namespace
