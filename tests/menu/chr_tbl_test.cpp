// The fighter and item tables read from a generated table file: costumes, levels and experience,
// relations, item fitting, bonuses, stats and equip rules, and rows that lie outside the file.
#include <gtest/gtest.h>

#include "menu/core/chr_tbl.h"
#include "menu_tables_fixture.h"

namespace {

// Builds a table file of fighter and item rows, installs it as the loaded resource and checks what
// the table functions read back from it. Rows are set through the builder `b` before Install,
// because the functions work on the installed bytes. Item ids in a set count from 1 and 0 is an
// empty entry, while ItemTbl_Row, ItemTbl_CanEquip and ItemTbl_GetClass count rows from 0, so id 1
// is row 0.
class ChrTblTest : public MenuTablesTest {
protected:
    ChrTblFileBuilder b;
    const ItemTblEntry *Items() { return ItemTbl_Rows(); }
    ItemTblEntry &Slots(int id, int slots, int type = 1) {
        ItemTblEntry &e = b.Item(id);
        e.type = static_cast<u8>(type);
        e.slots = static_cast<u8>(slots);
        return e;
    }
};

TEST_F(ChrTblTest, BonusSumsStatsIntoStepsAndCapsCapacity) {
    // Two items per stat column add up before the step: 14, 19, 20, 37.
    ItemTblEntry &a = Slots(1, 3);
    a.stat[0] = 10, a.stat[1] = 10, a.stat[2] = 10, a.stat[3] = 30;
    ItemTblEntry &c = Slots(2, 3);
    c.stat[0] = 4, c.stat[1] = 9, c.stat[2] = 10, c.stat[3] = 7;
    Slots(3, 2);
    Slots(4, 5, 2);  // an AI item's slots give no capacity
    Install(b);
    const u16 set[8] = {1, 2, 0, 3, 4, 0, 0, 0};
    s32 out[5];
    ItemSet_GetBonus(set, Items(), out);
    EXPECT_EQ(out[0], 7);  // 3 + 3 + 2 capped
    // A step is the stat sum divided by 5 and held to 3: 14 gives 2, 19 gives 3, 20 would give 4
    // and 37 would give 7. Each step sits one place after its stat, as out[0] is the slot
    // capacity.
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 3);
    EXPECT_EQ(out[4], 3);
}

TEST_F(ChrTblTest, BonusStepsOfSingleSums) {
    struct Case {
        s16 sum;
        s32 step;
    };
    // The division drops the fraction towards zero: -4 gives 0 and -19 gives -3, where rounding
    // down would give -1 and -4. The limit holds on both sides, so -20 stops at -3 and not -4.
    static constexpr Case kCases[] = {{-7, -1}, {-20, -3}, {-19, -3}, {-300, -3}, {-4, 0}, {0, 0},
                                      {4, 0},   {5, 1},    {15, 3},   {20, 3},    {21, 3}, {32767, 3}};
    Slots(1, 0, 0).stat[2] = 0;
    Install(b);
    for (const Case &k : kCases) {
        // Changes the installed file in place, so one Install serves all the sums. The first item
        // row starts at byte 16 of the file.
        reinterpret_cast<ItemTblEntry *>(fileBuf + 16)->stat[2] = k.sum;
        const u16 set[8] = {0, 0, 0, 0, 0, 0, 0, 1};  // the eighth entry counts too
        s32 out[5];
        ItemSet_GetBonus(set, Items(), out);
        EXPECT_EQ(out[3], k.step) << "sum " << k.sum;
        EXPECT_EQ(out[0], 0);
    }
}

TEST_F(ChrTblTest, FitClearsFromTheFirstItemThatOverflows) {
    Slots(1, 3);
    Slots(2, 3);
    Slots(3, 2);
    Slots(4, 1);
    Install(b);
    // Items 1 and 2 take 3 + 3 = 6 of the 7 slots and item 3 would make 8. Everything from there
    // to the seventh entry is cleared, even item 4, whose single slot would still have fitted.
    u16 set[8] = {1, 2, 3, 4, 0, 0, 0, 4};
    s32 used = -1;
    EXPECT_EQ(ItemSet_Fit(set, Items(), 7, &used), 6);
    // In both cases here the figure is the position after the last kept item plus the slots left
    // over: 2 + (7 - 6) = 3, and for the set with a gap 2 + (7 - 3) = 6.
    EXPECT_EQ(used, 2 + 1);
    const u16 want[8] = {1, 2, 0, 0, 0, 0, 0, 4};  // the eighth entry is never touched
    for (int i = 0; i < 8; i++) EXPECT_EQ(set[i], want[i]) << i;

    u16 gap[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ItemSet_Fit(gap, Items(), 7, &used), 3);
    EXPECT_EQ(used, 2 + 4);
    u16 none[8] = {};
    // An empty set takes no slots, and the second result may be left out with a null pointer.
    EXPECT_EQ(ItemSet_Fit(none, Items(), 5, nullptr), 0);
}

TEST_F(ChrTblTest, ItemIdsPastTheTableReadNoRow) {
    Slots(1, 3).stat[0] = 5;
    Slots(2, 3).stat[0] = 5;
    Install(b);
    // Row 2 would be the first fighter row, row 400 past the file: neither is an item.
    EXPECT_NE(ItemTbl_Row(Items(), 1), nullptr);
    EXPECT_EQ(ItemTbl_Row(Items(), 2), nullptr);
    EXPECT_EQ(ItemTbl_Row(Items(), 400), nullptr);
    EXPECT_EQ(ItemTbl_Row(Items(), -1), nullptr);
    static const ItemTblEntry kElsewhere[4] = {};
    // Row 0 exists in the installed table, but the lookup accepts only that table's own start as
    // its base, so another array gives no row.
    EXPECT_EQ(ItemTbl_Row(kElsewhere, 0), nullptr);
    // With two items installed, id 3 means row 2 and id 60000 lies far outside. Both are passed
    // over, so only item 2 counts: 3 slots, and a stat of 5 that makes one step.
    u16 set[8] = {3, 60000, 2, 0, 0, 0, 0, 0};
    EXPECT_EQ(ItemSet_Fit(set, Items(), 7, nullptr), 3);
    s32 out[5], stats[5], ability[4];
    ItemSet_GetBonus(set, Items(), out);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 1);
    ItemSet_GetStats(set, stats, ability, -1);
    EXPECT_EQ(stats[0], 5);
    EXPECT_EQ(ItemTbl_CanEquip(2, 0, Items()), 0);

    // With the fighters first there is no fighter section behind the items to end them, so the
    // limit must come from the file's size.
    b.charasFirst = true;  // the item rows run to the file's end
    Install(b);
    EXPECT_NE(ItemTbl_Row(Items(), 1), nullptr);
    EXPECT_EQ(ItemTbl_Row(Items(), 2), nullptr);
}

TEST_F(ChrTblTest, StatsAddDeltasOrAbilitiesAndTakeTheAiType) {
    ItemTblEntry &a = Slots(1, 1);
    a.stat[0] = 3, a.stat[3] = -2, a.ability[0] = 0x10, a.ability[2] = 0x1;
    ItemTblEntry &c = Slots(2, 1);
    c.stat[0] = 4, c.ability[0] = 0x3;
    ItemTblEntry &ai = Slots(140, 0, 2);
    ai.stat[0] = 50, ai.ability[1] = 0x80;  // an AI item adds nothing else
    b.Chara(12).aiType = 9;
    Install(b);

    // The outputs start at 1 to show that they are overwritten: a sum added onto the old contents
    // would give 8 and not 7.
    s32 stats[5] = {1, 1, 1, 1, 1}, ability[4] = {1, 1, 1, 1};
    const u16 plain[8] = {1, 0, 2, 0, 0, 0, 0, 0};
    ItemSet_GetStats(plain, stats, ability, 12);
    // Stats add up, 3 + 4 = 7, while abilities are combined by bits, 0x10 with 0x3 giving 0x13.
    // The last place is the AI type, here fighter 12's own 9.
    const s32 want[5] = {7, 0, 0, -2, 9};
    for (int i = 0; i < 5; i++) EXPECT_EQ(stats[i], want[i]) << i;
    EXPECT_EQ(ability[0], 0x13);
    EXPECT_EQ(ability[1], 0);
    EXPECT_EQ(ability[2], 0x1);

    const u16 withAi[8] = {1, 140, 0, 0, 0, 0, 0, 0};
    ItemSet_GetStats(withAi, stats, ability, 12);
    EXPECT_EQ(stats[0], 3);
    // The AI item's type replaces the fighter's 9, and its stat of 50 stays out of the sum above.
    EXPECT_EQ(stats[4], 5);
    EXPECT_EQ(ability[1], 0);
    ItemSet_GetStats(plain, stats, ability, -1);
    EXPECT_EQ(stats[4], 0);

    const s32 list[3] = {2, 0, 1};
    ItemSet_GetStatsList(list, 3, stats, ability);
    EXPECT_EQ(stats[0], 7);
    EXPECT_EQ(stats[4], 0);  // no fighter default in a list
    // Entries of zero or below are skipped in a list, so -5 never becomes a row number.
    const s32 aiList[2] = {140, -5};
    ItemSet_GetStatsList(aiList, 2, stats, ability);
    EXPECT_EQ(stats[4], 5);
}

TEST_F(ChrTblTest, EquipRulesAndClasses) {
    struct Case {
        s32 flags;
        int equipA, equipB, cls;  // fighters with and without flags bit 0
    };
    // Bit 0x08 admits fighters with flag bit 0 and 0x10 admits the others, but 0x01 or 0x04 on the
    // item shuts out both. The class looks only at the two admitting bits: 0x08 alone is 0, both
    // together are 1 and the rest are 2, so 0x19 is still class 1 though nobody can equip it.
    static constexpr Case kCases[] = {
        {0x00, 0, 0, 2}, {0x08, 1, 0, 0}, {0x10, 0, 1, 2}, {0x18, 1, 1, 1},
        {0x19, 0, 0, 1}, {0x1C, 0, 0, 1}, {0x02, 0, 0, 2},
    };
    b.Chara(3).flags = 1;
    for (size_t i = 0; i < std::size(kCases); i++) Slots(static_cast<int>(i) + 1, 1).flags = kCases[i].flags;
    Install(b);
    for (size_t i = 0; i < std::size(kCases); i++) {
        const int row = static_cast<int>(i);
        EXPECT_EQ(ItemTbl_CanEquip(row, 3, Items()), kCases[i].equipA) << i;
        EXPECT_EQ(ItemTbl_CanEquip(row, 4, Items()), kCases[i].equipB) << i;
        EXPECT_EQ(ItemTbl_GetClass(row, Items()), kCases[i].cls) << i;
    }
    EXPECT_EQ(ItemTbl_CanEquip(99, 4, Items()), 0);
}

TEST_F(ChrTblTest, RelationsFollowLinksBothWaysButNeverTheExcludedThree) {
    b.Chara(10).link[1] = 11;
    b.Chara(20).link[3] = 21;
    b.Chara(79).link[0] = 80;
    b.Chara(30).link[0] = 109;
    Install(b);
    struct Case {
        int a, b, want;
    };
    // The excluded fighters 79, 109 and 128 are not even related to themselves, and a link from or
    // to them counts for nothing. Otherwise equal ids are related without a look at the table,
    // which is why 255 with itself gives 1 though it has no row.
    static constexpr Case kCases[] = {{79, 79, 0}, {109, 109, 0}, {128, 128, 0}, {79, 80, 0},  {30, 109, 0},
                                      {5, 5, 1},   {10, 11, 1},   {11, 10, 1},   {21, 20, 1},  {10, 12, 0},
                                      {10, 255, 0}, {255, 255, 1}, {300, 10, 0}, {-1, 10, 0}};
    for (const Case &k : kCases) EXPECT_EQ(ChrTbl_IsRelated(k.a, k.b), k.want) << k.a << " " << k.b;
}

TEST_F(ChrTblTest, CostumesWrapToTheFightersCount) {
    b.Chara(7).costumes = 4;
    b.Chara(86).costumes = 2;
    b.Chara(5).cost = 35;
    Install(b);
    // A costume past the end goes back to 0 and is not reduced by the count: 5 of 4 gives 0, where
    // a remainder would give 1.
    s32 costume = 5;
    EXPECT_EQ(ChrTbl_WrapCostume(7, &costume), 4);
    EXPECT_EQ(costume, 0);
    costume = 3;
    EXPECT_EQ(ChrTbl_WrapCostume(7, &costume), 4);
    EXPECT_EQ(costume, 3);
    costume = 2;
    EXPECT_EQ(ChrTbl_WrapCostume(86, &costume), 3);  // at least three
    EXPECT_EQ(costume, 2);
    EXPECT_EQ(ChrTbl_WrapCostume(7, nullptr), 4);
    costume = 6;
    EXPECT_EQ(ChrTbl_WrapCostume(250, &costume), 0);  // no row: the costume stands
    EXPECT_EQ(costume, 6);
    EXPECT_EQ(ChrTbl_GetCost(5), 35);
    EXPECT_EQ(ChrTbl_GetCost(-3), 0);
}

TEST_F(ChrTblTest, LevelsAndExperienceStayInsideTheRecords) {
    ChrTblEntry &c = b.Chara(40);
    c.baseLevel = 10;
    const u32 exp[7] = {100, 250, 400, 0, 900, 1, 1};
    for (int i = 0; i < 7; i++) c.exp[i] = exp[i];
    for (int i = 0; i < 7; i++) b.Chara(41).exp[i] = 10u * (i + 1);
    b.Chara(40).link[0] = 7;  // what a level of 7 would read
    Install(b);
    save.custom[2].level = 2;
    save.rec[5].level = 4;
    // The last argument picks the record: 0 reads save.custom and 1 reads save.rec. The stored
    // level is added to the fighter's base level, 10 + 2 and 10 + 4.
    EXPECT_EQ(ChrTbl_GetLevel(40, 2, 0), 12);
    EXPECT_EQ(ChrTbl_GetLevel(40, 5, 1), 14);
    EXPECT_EQ(ChrTbl_GetLevel(40, 200, 0), 10);  // no such slot: level 0
    EXPECT_EQ(ChrTbl_GetLevel(40, 14, 1), 10);
    EXPECT_EQ(ChrTbl_GetExp(40, 2), 400);
    struct Case {
        u16 level;
        int want;
    };
    // Only levels 0 to 6 have an entry among the seven. Level 7 must give 0 and not the 7 planted
    // in the link behind them.
    static constexpr Case kCases[] = {{0, 100}, {6, 1}, {7, 0}, {8, 0}, {65535, 0}};
    for (const Case &k : kCases) {
        save.custom[9].level = k.level;
        EXPECT_EQ(ChrTbl_GetExp(40, 9), k.want) << k.level;
    }
    // The search stops at the first zero, so fighter 40 gives 400 and never reaches the 900.
    // Fighter 41 has no zero and gives its seventh value, 70.
    EXPECT_EQ(ChrTbl_GetMaxExp(40), 400);
    EXPECT_EQ(ChrTbl_GetMaxExp(41), 70);
    EXPECT_EQ(ChrTbl_GetMaxExp(42), 0);
}

TEST_F(ChrTblTest, FighterRowsOnlyInsideTheFileAndTheRoster) {
    b.Chara(0).cost = 1;
    b.Chara(249).cost = 9;
    Install(b);
    EXPECT_EQ(ChrTbl_GetCost(249), 9);
    EXPECT_EQ(ChrTbl_Row(250), nullptr);
    EXPECT_EQ(ChrTbl_Row(-1), nullptr);
    // A file cut inside the last row: the rows before it stay.
    Install(b, static_cast<long>(b.Bytes().size()) - 1);
    EXPECT_EQ(ChrTbl_Row(249), nullptr);
    EXPECT_EQ(ChrTbl_GetCost(0), 1);
    // A header that does not fit, or no file: nothing at all.
    Install(b, 11);
    EXPECT_EQ(ChrTbl_Row(0), nullptr);
    EXPECT_EQ(ItemTbl_Rows(), nullptr);
    common.data[2] = 0;
    EXPECT_EQ(ChrTbl_Row(0), nullptr);
    gCommonRes.addr = 0;
    EXPECT_EQ(ChrTbl_Row(0), nullptr);
}

TEST(CpuLevel, SettingsAndLevelsMapBothWays) {
    static constexpr int kSettings[][2] = {{-1, 0}, {0, 0}, {1, 6}, {2, 13}, {3, 21}, {4, 29}, {5, 0}};
    for (const auto &s : kSettings) EXPECT_EQ(CpuLevel_FromSetting(s[0]), s[1]) << s[0];
    // Only the exact levels map back: 7 is not rounded to setting 1 but gives 0. A level of -1
    // stays -1, whereas a setting of -1 gives level 0.
    static constexpr int kLevels[][2] = {{-1, -1}, {0, 0}, {6, 1}, {7, 0}, {13, 2}, {21, 3}, {29, 4}, {30, 0}};
    for (const auto &l : kLevels) EXPECT_EQ(CpuLevel_ToSetting(l[0]), l[1]) << l[0];
}

}  // namespace
