// Password checks over a small fighter and item table and synthetic check data: the rules of a
// current password, the old form's rules and its conversion, and the typed line's decoding.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/collection/password_check.h"
#include "menu_tables_fixture.h"
#include "support/menu_pack_file.h"
#include "sys/heap.h"

namespace {

using menupack::Bytes;

// Fighters: 5 plain (3 base slots), 6 with flags bit 0, 7 with flags bit 1.
constexpr int kPlain = 5, kClassA = 6, kClassB = 7;
// Items: (type, group, slots, flags).
struct ItemDef {
    // slots is what the item costs against the fighter's capacity, which is its base slots plus
    // the extra slots of the password.
    int id, type, group, slots, flags;
};
// The class items differ in bits 0x8 and 0x10. A fighter with flags bit 0 takes items 8 and 9,
// which carry 0x8, and is refused item 7, which has only 0x10. A fighter with flags bit 1 is
// refused item 9.
constexpr ItemDef kItems[] = {
    {1, 0, 0, 1, 0},    {2, 0, 1, 1, 0},    {3, 0, 0, 1, 0},     // 3 shares 1's type and group
    {4, 2, 0, 0, 0},                                            // AI item: slot 7 only
    {5, 3, 0, 0, 0},                                            // fills the fighter to 7 slots
    {6, 0, 9, 0, 0x4},  {12, 0, 8, 0, 0x1},                     // never equipped
    {7, 1, 5, 1, 0x10}, {8, 1, 6, 1, 0x18}, {9, 1, 7, 1, 0x8},  // class items
    {10, 0, 2, 4, 0},   {11, 0, 3, 1, 0},
};

// Old form: old fighters 10 (class mask 0x1), 36, 130 present; each maps to fighter 5.
constexpr int kOldA = 10, kOldB = 36;
// Old items: 20 level 36; 21 level 1, attack 2; 22 defence 3; 30 usable, class 1; 31 class 2;
// 32 not usable; 33 banned; 163 usable.
Bytes CheckData(bool with130 = true) {
    // Copies the bytes, because the tables are plain byte buffers and the offset is in bytes, not
    // in entries.
    auto put32 = [](Bytes &b, size_t at, s32 v) { std::memcpy(&b[at], &v, 4); };
    Bytes idMap(4 * 202, 0);
    for (int id = 0; id < 202; id++) put32(idMap, 4u * id, kPlain);
    // Four bytes per old item, starting with id 1: level, defence and attack are bytes 1 to 3. Ids
    // above 265 have no row.
    Bytes oldItems(4 * 265, 0);
    auto item = [&](int id, u8 level, u8 def, u8 atk) {
        oldItems[4u * (id - 1) + 1] = level;
        oldItems[4u * (id - 1) + 2] = def;
        oldItems[4u * (id - 1) + 3] = atk;
    };
    item(20, 36, 0, 0);
    item(21, 1, 0, 2);
    item(22, 0, 3, 0);
    Bytes convert(4 * kPassLevelGroups * kPassBalanceCols * 7, 0);
    // Filling the table with its own indices makes a wrong row or column visible in the converted
    // item ids.
    for (int i = 0; i < kPassLevelGroups * kPassBalanceCols * 7; i++) put32(convert, 4u * i, i);
    // The fourth entry of group 0, column 2, at index 2 * 7 + 3 = 17, is marked as empty, so the
    // conversion has to give 0 there and not 18.
    put32(convert, 4u * ((0 * 3 + 2) * 7 + 3), kPassNoItem);
    // Two bytes per item: the first holds 0x20 for usable, with bit 0 added for banned, and the
    // second the class bits. Item 32 is left at zero and is therefore not usable.
    Bytes info(2 * 351, 0);
    for (int id : {20, 21, 22, 30, 31, 163}) info[2u * (id - 1)] = 0x20;
    info[2u * (30 - 1) + 1] = 1;
    info[2u * (31 - 1) + 1] = 2;
    info[2u * (33 - 1)] = 0x21;
    // Four bytes per fighter, indexed by the id itself: a 16-bit class mask, then the byte that
    // marks the entry as present.
    Bytes chara(4 * 202, 0);
    auto present = [&](int id, u16 mask) {
        std::memcpy(&chara[4u * id], &mask, 2);
        chara[4u * id + 2] = 1;
    };
    present(kOldA, 0x1);
    present(kOldB, 0x1);
    // Present on purpose, so that the refusal of id 132 comes from the rule on the id and not from
    // a missing entry.
    present(132, 0x1);
    if (with130) present(130, 0x1);
    // The tables are found by their position in the pack, so this order has to be kept. The first
    // block is a blank one.
    return menupack::Pack({Bytes(4, 0), idMap, oldItems, convert, info, chara});
}

class PassChkTest : public MenuTablesTest {
protected:
    void SetUp() override {
        // The tables are installed and the check data loaded last, after the heap and the
        // checker's state have been reset.
        MenuTablesTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        PassChk_ResetForTest();
        b.Chara(kPlain).baseLevel = 3;
        b.Chara(kClassA).flags = 0x1;
        b.Chara(kClassB).flags = 0x2;
        // Gives fighter 161 a row of its own, so that its refusal is due to the id limit: 160 is
        // the last one accepted.
        b.Chara(161).baseLevel = 0;
        for (const ItemDef &d : kItems) {
            ItemTblEntry &e = b.Item(d.id);
            e.type = static_cast<u8>(d.type);
            e.group = static_cast<u8>(d.group);
            e.slots = static_cast<u8>(d.slots);
            e.flags = d.flags;
        }
        b.Item(kPassItemIds);  // the table's 350 rows
        Install(b);
        LoadChecks(CheckData());
    }
    void TearDown() override {
        PassChk_Term();
        MenuTablesTest::TearDown();
    }
    // Copies the pack into the game heap and hands its address to PassChk_Init. A test that wants
    // other data calls PassChk_Term first, because SetUp has already loaded one pack.
    void LoadChecks(const Bytes &data) {
        const GAddr a = Heap_Alloc(static_cast<int>(data.size()), 16, 0, kHeapAny);
        ASSERT_NE(a, 0u);
        std::memcpy(Port_Ptr<u8>(a), data.data(), data.size());
        PassChk_Init(a);
    }
    ChrTblFileBuilder b;
};

// extraAfter is there because PassChk_IsValid may change the record it checks: an item of type 3
// raises extraSlots.
struct ValidCase {
    const char *name;
    s32 chara;
    std::vector<s32> items;
    s32 extra;
    int valid;
    s32 extraAfter;
};

TEST_F(PassChkTest, CurrentPasswords) {
    // The plain fighter has 3 base slots. Item 10 costs 4, so it needs one extra slot, and 5 extra
    // slots are refused because 3 + 5 is over 7. With item 5, the costs 0 + 4 + 1 + 1 fit into the
    // 7 slots, and extraSlots becomes 7 - 3 = 4. An empty slot before a filled one is refused,
    // except before slot 7.
    const ValidCase cases[] = {
        {"all_empty", kPlain, {}, 4, 1, 4},
        {"gap_before_filled_slot", kPlain, {1, 2, 0, 11}, 0, 0, 0},
        {"slot_7_after_empty_slots", kPlain, {0, 0, 0, 0, 0, 0, 0, 4}, 0, 1, 0},
        {"fighter_160", 160, {}, 0, 1, 0},
        {"fighter_161", 161, {}, 0, 0, 0},
        {"negative_fighter", -1, {}, 0, 0, 0},
        {"item_twice", kPlain, {1, 1}, 0, 0, 0},
        {"same_type_and_group", kPlain, {1, 3}, 0, 0, 0},
        {"same_type_other_group", kPlain, {1, 2}, 0, 1, 0},
        {"ai_item_in_slot_0", kPlain, {4}, 0, 0, 0},
        {"plain_item_in_slot_7", kPlain, {0, 0, 0, 0, 0, 0, 0, 1}, 0, 0, 0},
        {"never_flag_4", kPlain, {6}, 0, 0, 0},
        {"never_flag_1", kPlain, {12}, 0, 0, 0},
        {"class_a_item_plain_fighter", kPlain, {7}, 0, 1, 0},
        {"class_a_item_class_a_fighter", kClassA, {7}, 4, 0, 4},
        {"both_classes_class_a_fighter", kClassA, {8}, 4, 1, 4},
        {"class_b_item_class_b_fighter", kClassB, {9}, 4, 0, 4},
        {"class_b_item_class_a_fighter", kClassA, {9}, 4, 1, 4},
        {"item_351", kPlain, {351}, 0, 0, 0},
        {"negative_item", kPlain, {-3}, 0, 0, 0},
        {"capacity_over_7", kPlain, {}, 5, 0, 5},
        {"negative_extra_slots", kPlain, {}, -1, 0, -1},
        {"cost_over_capacity", kPlain, {10}, 0, 0, 0},
        {"cost_at_capacity", kPlain, {10}, 1, 1, 1},
        {"type_3_fills_to_7", kPlain, {5, 10, 1, 2}, 0, 1, 4},
    };
    for (const ValidCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Zeroed, so the slots a case does not list are empty.
        ChrPassData d = {};
        d.charId = c.chara;
        for (size_t k = 0; k < c.items.size(); k++) d.item[k] = c.items[k];
        d.extraSlots = c.extra;
        EXPECT_EQ(PassChk_IsValid(&d), c.valid);
        // Checked for refused records too: in these cases their extraSlots comes back as it went
        // in.
        EXPECT_EQ(d.extraSlots, c.extraAfter);
    }
}

struct OldCase {
    const char *name;
    s32 chara;
    std::vector<s32> items;
    s32 unk20;
    int valid;
};

TEST_F(PassChkTest, OldPasswords) {
    // Id 200 is looked up as 130, while 130 given directly is refused. Item 30 has class 1, which
    // is in mask 0x1; item 31 has class 2, which is not. Item 163 is refused for fighter 36 alone,
    // although fighter 10 has the same mask. unk20 may be at most 2.
    const OldCase cases[] = {
        {"plain", kOldA, {}, 0, 1},
        {"id_200_as_130", 200, {}, 0, 1},
        {"id_130", 130, {}, 0, 0},
        {"id_132", 132, {}, 0, 0},
        {"id_202", 202, {}, 0, 0},
        {"negative_id", -1, {}, 0, 0},
        {"absent_fighter", 11, {}, 0, 0},
        {"unk20_2", kOldA, {}, 2, 1},
        {"unk20_3", kOldA, {}, 3, 0},
        {"item_163_fighter_36", kOldB, {163}, 0, 0},
        {"item_163_fighter_10", kOldA, {163}, 0, 1},
        {"not_usable", kOldA, {32}, 0, 0},
        {"banned", kOldA, {33}, 0, 0},
        {"class_in_mask", kOldA, {30}, 0, 1},
        {"class_not_in_mask", kOldA, {31}, 0, 0},
        {"item_352", kOldA, {352}, 0, 0},
    };
    for (const OldCase &c : cases) {
        SCOPED_TRACE(c.name);
        OldPassChar old = {};
        old.charId = c.chara;
        for (size_t k = 0; k < c.items.size(); k++) old.item[k] = c.items[k];
        old.unk20 = c.unk20;
        EXPECT_EQ(PassChk_IsOldValid(&old), c.valid);
    }
}

TEST_F(PassChkTest, OldId200NeedsTheEntryOf130) {
    // The only difference from the pack that SetUp loaded is the missing entry of 130, so the
    // refusal can be put down to it.
    PassChk_Term();
    LoadChecks(CheckData(false));
    OldPassChar old = {};
    old.charId = 200;
    EXPECT_EQ(PassChk_IsOldValid(&old), 0);
}

// Values of the synthetic conversion table are their own index: item id index + 1.
int Converted(int group, int col, int k) { return (group * 3 + col) * 7 + k + 1; }

TEST_F(PassChkTest, OldConversion) {
    // group and col name the expected row of the conversion table. The level sum selects the
    // group: 0 and 36 give group 0, and 1 gives group 1. The column is 0 when defence is higher, 1
    // when attack is higher and 2 when they are equal.
    struct Case {
        const char *name;
        std::vector<s32> items;
        int group, col;
    } cases[] = {
        {"no_items", {}, 0, 2},
        {"level_sum_36", {20}, 0, 2},
        {"attack_above_defence", {21}, 1, 1},
        {"defence_above_attack", {22}, 0, 0},
        {"items_past_265_add_nothing", {300}, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OldPassChar old = {};
        old.charId = kOldA;
        for (size_t k = 0; k < c.items.size(); k++) old.item[k] = c.items[k];
        ChrPassData d;
        // A filler other than zero, so a field that the conversion forgets to write does not pass
        // as an empty one.
        std::memset(&d, 0x55, sizeof d);
        PassChk_ConvertOld(&d, &old);
        EXPECT_EQ(d.charId, kPlain);
        EXPECT_EQ(d.extraSlots, 4);  // 7 - fighter 5's three base slots
        EXPECT_EQ(d.unk28, 0);
        // A row holds seven items, so the eighth slot has to be cleared separately.
        EXPECT_EQ(d.item[7], 0);
        for (int k = 0; k < 7; k++) {
            const bool none = c.group == 0 && c.col == 2 && k == 3;  // 999 in the table
            EXPECT_EQ(d.item[k], none ? 0 : Converted(c.group, c.col, k)) << k;
        }
    }
}

// Check data whose tables are cut short: reads past an entry refuse instead of reading on.
TEST_F(PassChkTest, ShortCheckDataRefuses) {
    PassChk_Term();
    // The map has two entries and the fighter table one, so old fighter 10 lies outside both, and
    // the conversion table ends after its first value.
    LoadChecks(menupack::Pack({Bytes(4, 0), Bytes(8, 0), Bytes(4, 0), Bytes(4, 0), Bytes(2, 0), Bytes(4, 0)}));
    OldPassChar old = {};
    old.charId = kOldA;
    EXPECT_EQ(PassChk_IsOldValid(&old), 0);
    ChrPassData d;
    // The record is not initialised, so the zeros below have to be written by the conversion
    // itself.
    PassChk_ConvertOld(&d, &old);
    for (int k = 0; k < 8; k++) EXPECT_EQ(d.item[k], 0);
    // Without check data the old form is refused.
    PassChk_Term();
    EXPECT_EQ(PassChk_IsOldValid(&old), 0);
}

TEST_F(PassChkTest, TypedLines) {
    ChrPassData in = {};
    in.charId = kPlain;
    in.item[0] = 1;
    in.item[1] = 2;
    in.extraSlots = 2;
    ASSERT_EQ(ChrPass_Encode(&in), 1);
    // Kept as a copy, so that later calls to the encoder cannot change the text.
    const std::string good = ChrPass_GetText();
    ASSERT_EQ(good.size(), 34u);
    EXPECT_EQ(DcPass_Decode(good.c_str()), 1);
    EXPECT_EQ(DcPass_Decoded()->charId, kPlain);
    EXPECT_EQ(DcPass_Decoded()->item[1], 2);
    EXPECT_EQ(DcPass_Decoded()->extraSlots, 2);

    // Encoding still succeeds, because the rules on item combinations are applied when the line is
    // decoded.
    in.item[1] = 3;  // same type and group as item 1
    ASSERT_EQ(ChrPass_Encode(&in), 1);
    const std::string bad = ChrPass_GetText();
    EXPECT_EQ(DcPass_Decode(bad.c_str()), 0);
    EXPECT_EQ(DcPass_Decoded()->item[1], 2);  // the last valid record stays

    OldPassChar old = {};
    old.charId = kOldA;
    // Item 21 has level 1 and attack 2, which selects group 1, column 1. Its first value is (1 * 3
    // + 1) * 7 + 0 + 1 = 29, so decoding an old line also converts it.
    old.item[0] = 21;
    ASSERT_EQ(OldPass_EncodeChar(&old), 1);
    const std::string oldText = OldPass_GetText();
    ASSERT_EQ(oldText.size(), 32u);
    EXPECT_EQ(DcPass_Decode(oldText.c_str()), 1);
    EXPECT_EQ(DcPass_Decoded()->item[0], Converted(1, 1, 0));

    // Lengths 0, 3, 33 and 37 match neither the 34 characters of a current password nor the 32 of
    // an old one.
    for (const char *line : {"", "ABC", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890"})
        EXPECT_EQ(DcPass_Decode(line), 0) << line;
    EXPECT_EQ(DcPass_Decode(nullptr), 0);
}
}  // namespace
