// Member items: slot cleaning under offline and restricted rules, the bonus order, the ability
// masks and the variant that ability forces.
#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle_fixture.h"

namespace {

// A small item table: stat deltas, ability words and kind per item number.
struct Row {
    u16 item;
    // Deltas follow the order of the first four stats. The bonus test shows where each lands: stat
    // 0 in bonus 2, stat 1 in bonus 3, stat 2 in bonuses 1 and 4, stat 3 in bonuses 5 to 7.
    s16 d[4];
    s32 ab[4];
    // 2 marks an AI item, whose deltas and ability words are ignored.
    int kind;
};
const Row kRows[] = {
    {5, {3, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {6, {0, 4, 0, 0}, {0, 0, 0, 0}, 0},
    {7, {0, 0, 5, 0}, {0, 0, 0, 0}, 0},
    {8, {0, 0, 0, 6}, {0, 0, 0, 0}, 0},
    {9, {-2, 1, 1, -1}, {1, 2, 0, 0}, 0},
    {120, {2, 2, 2, 2}, {0x7, 0x70, 0x7FFFFFF, 0x7FFFFFFF}, 0},
    {133, {1, 1, 1, 1}, {0, 0, 0, 0}, 0},
    {125, {9, 9, 9, 9}, {0, 0, 0, 0}, 0},
    {135, {0, 0, 0, 0}, {0, 0, 0, 0}, 2},
    {140, {0, 0, 0, 0}, {0, 0, 0, 0}, 2},
    {30, {0, 0, 0, 0}, {0, 0, 0, 1 << 27}, 0},
};

// Deltas add up over the slots while ability words are ORed together. An item with no row in the
// table contributes nothing, and stats[4] carries the AI type rather than a sum.
void FakeStats(const u16 items[8], s32 stats[5], s32 ability[4], int chara) {
    for (int i = 0; i < 5; i++) stats[i] = 0;
    for (int i = 0; i < 4; i++) ability[i] = 0;
    // A separate flag is needed because item 135 yields type 0, which looks the same as no AI
    // item.
    bool ai = false;
    for (int k = 0; k < 8; k++) {
        for (const Row &r : kRows) {
            if (items[k] == 0 || r.item != items[k]) continue;
            if (r.kind == 2) {
                // Item 135 gives type 0 and item 140 type 5; with several AI items the last slot
                // wins.
                stats[4] = r.item - 135;
                ai = true;
                continue;
            }
            for (int i = 0; i < 4; i++) stats[i] += r.d[i];
            for (int i = 0; i < 4; i++) ability[i] |= r.ab[i];
        }
    }
    if (!ai && chara >= 0) stats[4] = 100 + chara;
}

// Fills the slots from the front and leaves the rest zero. The list may hold at most eight items,
// as k is not checked.
BattleMember Apply(std::initializer_list<u16> items, int chara = 3) {
    BattleMember m{};
    m.chara = chara;
    int k = 0;
    for (u16 i : items) m.items.id[k++] = i;
    BtlMember_ApplyItems(&m);
    return m;
}

TEST_F(BattleFixture, ItemSlotsAreCleanedByTheRules) {
    BtlMember_SetStatsSourceForTest(FakeStats);
    struct Case {
        int restricted;
        u16 in[8];
        u16 out[8];
    };
    // A rejected item leaves a zero in its own slot and the others keep their places. Items 5, 125
    // and 135 pass in the first row but are cleared under restriction, while 120 and 133 stay.
    const Case cases[] = {
        {0, {351, 0, 5, 400, 125, 135, 120, 65535}, {0, 0, 5, 0, 125, 135, 120, 0}},
        {1, {351, 0, 5, 120, 133, 125, 135, 134}, {0, 0, 0, 120, 133, 0, 0, 134}},
        {1, {114, 124, 113, 132, 0, 0, 0, 0}, {114, 124, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        BtlMember_SetRestrictedForTest(c.restricted);
        BattleMember m{};
        for (int k = 0; k < 8; k++) m.items.id[k] = c.in[k];
        BtlMember_ApplyItems(&m);
        for (int k = 0; k < 8; k++) EXPECT_EQ(m.items.id[k], c.out[k]) << "slot " << k << " restricted " << c.restricted;
    }
}

TEST_F(BattleFixture, ItemStatsLandInTheFightersBonusOrder) {
    BtlMember_SetStatsSourceForTest(FakeStats);
    struct Case {
        std::initializer_list<u16> items;
        s32 bonus[8];
        s32 aiType;
    };
    // In the mixed row stat 0 is 3 - 2 = 1, stat 1 is 4 + 1 = 5, stat 2 is 5 + 1 = 6 and stat 3 is
    // 6 - 1 = 5.
    const Case cases[] = {
        {{5}, {0, 0, 3, 0, 0, 0, 0, 0}, 103},
        {{6}, {0, 0, 0, 4, 0, 0, 0, 0}, 103},
        {{7}, {0, 5, 0, 0, 5, 0, 0, 0}, 103},
        {{8}, {0, 0, 0, 0, 0, 6, 6, 6}, 103},
        {{5, 6, 7, 8, 9, 140}, {0, 6, 1, 5, 6, 5, 5, 5}, 5},
        {{}, {0, 0, 0, 0, 0, 0, 0, 0}, 103},
    };
    for (const Case &c : cases) {
        const BattleMember m = Apply(c.items);
        for (int i = 0; i < 8; i++) EXPECT_EQ(m.bonus[i], c.bonus[i]) << "bonus " << i;
        EXPECT_EQ(m.aiType, c.aiType);
    }
    const BattleMember m = Apply({9});
    EXPECT_EQ(m.ability[0], 1);
    EXPECT_EQ(m.ability[1], 2);
}

TEST_F(BattleFixture, RestrictedRulesDropBonusesAndMaskAbilities) {
    BtlMember_SetStatsSourceForTest(FakeStats);
    BtlMember_SetRestrictedForTest(1);
    // Items 120 and 133 survive the cleaning and would give 3 in each stat, so the zero bonuses
    // come from the rule and not from empty slots.
    const BattleMember m = Apply({120, 133, 125, 135});
    for (s32 b : m.bonus) EXPECT_EQ(b, 0);
    EXPECT_EQ(m.ability[0], 0);
    EXPECT_EQ(m.ability[1], 0);
    // Item 120 sets bits 0 to 26 of this word, and only bits 13 to 22 remain.
    EXPECT_EQ(m.ability[2], 0x7FE000);
    EXPECT_EQ(m.ability[3], 0xC100000);
    // The AI item 135 was cleared: the character's own type stands.
    EXPECT_EQ(m.aiType, 103);
}

TEST_F(BattleFixture, AbilityBit27ForcesTheDamagedVariant) {
    BtlMember_SetStatsSourceForTest(FakeStats);
    BattleItemSet withBit{{30}}, without{{5}};
    struct Case {
        const BattleItemSet *items;
        int variant, expected;
    };
    // The bit overrides even an explicit variant 2; without it, or with no item set, the requested
    // variant stands.
    const Case cases[] = {{&withBit, 0, 1}, {&withBit, 2, 1}, {&without, 2, 2}, {nullptr, 0, 0}};
    for (const Case &c : cases) {
        BattleMember m{};
        BtlMember_Init(&m, 12, 3, c.variant, 4, kOne, c.items);
        EXPECT_EQ(m.variant, c.expected);
        EXPECT_EQ(m.chara, 12);
        EXPECT_EQ(m.costume, 3);
        BattleSetup_Clear();
        BattleSetup_SetMember(1, 2, 12, 3, c.variant, 4, kOne, c.items);
        EXPECT_EQ(BattleSide_GetMemberVariant(1, 2), c.expected);
    }
    // Ids count one below item numbers, so 29 is stored as item 30, which carries the bit.
    const s32 ids[8] = {29, -1, -1, -1, -1, -1, -1, -1};
    BattleSetup_SetMemberByItemIds(0, 0, 12, 3, 0, 4, kOne, ids);
    EXPECT_EQ(gBattleWork.setup.sides[0].members[0].items.id[0], 30);
    EXPECT_EQ(BattleSide_GetMemberVariant(0, 0), 1);
}

TEST_F(BattleFixture, ClampBonusLimits) {
    struct Case {
        int wide, in, out;
    };
    // The wide flag raises only the upper limit, from 20 to 60; the lower one stays at -20.
    const Case cases[] = {{0, 25, 20}, {0, -25, -20}, {0, 0, 0}, {1, 61, 60}, {1, 59, 59}, {1, -21, -20}};
    for (const Case &c : cases) {
        BattleMember m{};
        for (s32 &b : m.bonus) b = c.in;
        BtlMember_ClampBonus(&m, c.wide);
        for (s32 b : m.bonus) EXPECT_EQ(b, c.out);
    }
}

}  // namespace
