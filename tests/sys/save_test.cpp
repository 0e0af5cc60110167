// The save image: new-game values, the unlocks and their draws, items and money.
#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "maths/rand.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "sys/startup.h"


namespace {
// Counts the bits of all three words, including those above the last character, so a stray high
// bit changes the total.
int CountCharaBits(const SaveData &s) {
    return std::popcount(s.charaBits[0]) + std::popcount(s.charaBits[1]) + std::popcount(s.charaBits[2]);
}
// Character n is bit n % 64 of word n / 64: number 170 is bit 42 of the third word.
bool CharaBit(const SaveData &s, int n) { return (s.charaBits[n / 64] >> (n % 64)) & 1; }

// A zero-filled record outside the heap (the routines take any record).
SaveData sRecord;
// Holds a copy of the record, to show that a call changed no byte of it.
SaveData sSaved;

class SaveTest : public ::testing::Test {
protected:
    // With no resource block set, the defaults find no item table and give no items. The two
    // globals are kept here and put back afterwards, because the cases point them at test data.
    void SetUp() override {
        savedCommon = Common_Res();
        savedSave = gSaveData;
        Common_Res() = 0;
        memset(&sRecord, 0, sizeof sRecord);
    }
    void TearDown() override {
        Common_Res() = savedCommon;
        gSaveData = savedSave;
    }
    GAddr savedCommon;
    GamePtr<SaveData> savedSave;
};

TEST_F(SaveTest, NewRecordHasTheNewGameValues) {
    memset(&sRecord, 0xAB, sizeof sRecord);  // everything not set must come back zero
    Save_SetDefaults(&sRecord);
    const SaveData &s = sRecord;

    // Bits 161 to 191 are clear, so 132 set bits leave 29 of 0 to 160 clear. The list below names
    // 20 of these, and the total covers the rest.
    EXPECT_EQ(CountCharaBits(s), 132);
    for (int n : {7, 8, 9, 10, 24, 38, 54, 69, 70, 71, 72, 75, 76, 97, 110, 120, 145, 149, 155, 160})
        EXPECT_FALSE(CharaBit(s, n)) << n;
    for (int n : {0, 6, 11, 23, 25, 144, 146, 147, 148}) EXPECT_TRUE(CharaBit(s, n)) << n;
    for (int n = 161; n < 192; n++) EXPECT_FALSE(CharaBit(s, n)) << n;

    EXPECT_EQ(std::popcount(s.stageBits), 56);
    // Stages 17 to 22 and 31 to 32 are clear: 64 - 6 - 2 gives the 56 above.
    EXPECT_EQ(s.stageBits, ~0ull & ~(0x3Full << 17) & ~(0x3ull << 31));
    EXPECT_EQ(s.bgmBits, 0xFFFFFFFFu);

    EXPECT_EQ(s.money, 0);
    EXPECT_EQ(s.bgmVolume, 9);
    EXPECT_EQ(s.seVolume, 9);
    EXPECT_EQ(s.soundMode, 0);
    EXPECT_EQ(s.unk1694, 0);
    EXPECT_EQ(s.flags, 0x7);
    EXPECT_EQ(s.unkC, 1);
    EXPECT_EQ(s.unk20C, 5);
    EXPECT_EQ(s.unk77C, 99);
    EXPECT_EQ(s.unk0, 0);
    EXPECT_EQ(s.unk4, 0);
    const s32 rules[6] = {3, 2, 2, 0, 0, 0};
    EXPECT_EQ(memcmp(s.rule, rules, sizeof rules), 0);
    // The first three keys are not in number order: 2, 1, 0.
    const s32 keys[8] = {2, 1, 0, 3, 4, 5, 6, 7};
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(memcmp(s.key[p], keys, sizeof keys), 0);
        EXPECT_EQ(memcmp(s.keyEdit[p], keys, sizeof keys), 0);
    }
    EXPECT_EQ(s.slot[0].flags, 0x3);
    EXPECT_EQ(s.slot[0].val[0], 0x1);
    EXPECT_EQ(s.slot[0].val[1], 0);
    EXPECT_EQ(s.slot[0].val[2], 0x1);
    for (int i = 1; i < kSaveSlotCount; i++) EXPECT_EQ(s.slot[i].flags, 0) << i;
    for (const SaveRec &r : s.rec) EXPECT_EQ(r.chara, -1);
    for (u8 b : s.item) ASSERT_EQ(b, 0);  // no boot item table yet: nothing owned
    for (u8 b : s.unk302C) ASSERT_EQ(b, 0);
    for (const SaveCustom &c : s.custom) ASSERT_EQ(c.level, 0);
}

TEST_F(SaveTest, StartItemsComeFromTheBootItemTable) {
    // Synthetic boot data: the fourth word of the resource block is the item file; its item
    // offset is not a multiple of 4 and is rounded down.
    alignas(16) static u32 common[28];
    alignas(16) static u8 itemFile[16 + kSaveItemCount * sizeof(ItemInfo)];
    memset(common, 0, sizeof common);
    memset(itemFile, 0, sizeof itemFile);
    // The offset 14 is rounded down to 12, which is where the table is placed below.
    ItemFile header = {0, 0, 14};
    memcpy(itemFile, &header, sizeof header);
    ItemInfo *table = reinterpret_cast<ItemInfo *>(itemFile + 12);
    table[0].flags = kItemInfoStartOwned;
    table[5].flags = kItemInfoStartOwned | 0x1;
    table[6].flags = 0x1;  // other flags do not give the item
    // The last item, to show that the loop over the table reaches its end.
    table[349].flags = kItemInfoStartOwned;
    common[3] = Port_Addr(itemFile);
    Common_Res() = Port_Addr(common);

    Save_SetDefaults(&sRecord);
    for (int i = 0; i < kSaveItemCount; i++) {
        u8 expect = (i == 0 || i == 5 || i == 349) ? (kSaveItemOwned | kSaveItemNew) : 0;
        ASSERT_EQ(sRecord.item[i], expect) << i;
    }
}

TEST_F(SaveTest, FullUnlockTakesExactly350Draws) {
    Rand_Seed(1);
    // One draw more than the unlock takes, so that the following draw can show where the generator
    // stopped.
    std::vector<u32> draws(351);
    for (u32 &d : draws) d = Rand_Next();

    Save_SetDefaults(&sRecord);
    // The same seed again, so that item i is decided by draws[i].
    Rand_Seed(1);
    Save_UnlockAll(&sRecord);
    EXPECT_EQ(gRandIndex, 350) << "one regeneration, then 350 draws";
    EXPECT_EQ(Rand_Next(), draws[350]);

    int newItems = 0;
    for (int i = 0; i < kSaveItemCount; i++) {
        // An odd remainder marks the item as new. A draw of 1257 leaves 57 and sets the bit, 1258
        // leaves 58 and does not; the item becomes owned either way.
        u8 expect = kSaveItemOwned | ((draws[i] % 100) & 1 ? kSaveItemNew : 0);
        ASSERT_EQ(sRecord.item[i], expect) << i;
        newItems += (sRecord.item[i] & kSaveItemNew) != 0;
    }
    EXPECT_EQ(newItems, 184);
}

TEST_F(SaveTest, FullAndAdditiveUnlocks) {
    struct Case {
        s32 debug;
        s32 moneyBefore, unk20CBefore, moneyAfter, unk20CAfter;
    };
    // With debug set, both values are overwritten, even when that lowers them from 5000000 and 25.
    // Without it they are only raised, so the larger value stays.
    const Case cases[] = {
        {1, 5000000, 25, kSaveUnlockMoney, 20},
        {1, 100, 3, kSaveUnlockMoney, 20},
        {0, 5000000, 25, 5000000, 25},
        {0, 100, 3, kSaveUnlockMoney, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.debug ? "full" : "additive");
        Save_SetDefaults(&sRecord);
        sRecord.money = c.moneyBefore;
        sRecord.unk20C = c.unk20CBefore;
        // Marks data that the two unlocks treat differently: a character bit above 160, a filled
        // rec entry, a slot bit above the low 16, and an item that is new but not owned. The full
        // unlock rewrites the record, while the additive one only adds to it.
        sRecord.charaBits[2] |= 1ull << (170 - 128);
        sRecord.rec[3].chara = 12;
        sRecord.slot[4].val[1] = 0x10000;
        sRecord.item[7] = kSaveItemNew;
        Rand_Seed(3);
        // One draw makes the generator do its regeneration now, so that the index compared later
        // can move only through further draws.
        Rand_Next();
        s32 indexBefore = gRandIndex;

        Save_UnlockContent(&sRecord, c.debug);

        EXPECT_EQ(sRecord.money, c.moneyAfter);
        EXPECT_EQ(sRecord.unk20C, c.unk20CAfter);
        for (int n = 0; n < kSaveCharaCount; n++) ASSERT_TRUE(CharaBit(sRecord, n)) << n;
        EXPECT_EQ(CharaBit(sRecord, 170), !c.debug) << "bits above 160";
        EXPECT_EQ(sRecord.rec[3].chara, c.debug ? -1 : 12);
        // The additive unlock ORs the low 16 bits in, so 0x10000 becomes 0x1FFFF; the full one
        // starts from cleared slots.
        EXPECT_EQ(sRecord.slot[4].val[1], c.debug ? 0xFFFF : 0x1FFFF);
        for (const SaveSlot &s : sRecord.slot) {
            EXPECT_EQ(s.flags & 0x3, 0x3);
            EXPECT_EQ(s.val[0] & 0xFFFF, 0xFFFF);
        }
        EXPECT_EQ(sRecord.stageBits, ~0ull);
        EXPECT_EQ(sRecord.bgmBits, 0xFFFFFFFFu);
        EXPECT_EQ(sRecord.unlockFlags & 0x7F, 0x7F);
        EXPECT_EQ(sRecord.unk208 & 1, 1);
        for (u8 b : sRecord.item) ASSERT_TRUE(b & kSaveItemOwned);
        if (!c.debug) {
            EXPECT_EQ(gRandIndex, indexBefore) << "the additive unlock draws nothing";
            EXPECT_EQ(sRecord.item[7], kSaveItemOwned | kSaveItemNew);
            EXPECT_EQ(sRecord.item[8], kSaveItemOwned);
        }
    }
}

TEST_F(SaveTest, MoneyStaysInRange) {
    // The total is held between 0 and 9999999. Adding INT_MAX to 9999999 would overflow 32 bits
    // and turn negative, so the limit has to be applied without relying on a wrapped sum.
    const s32 cases[][3] = {
        {3, -5, 0},
        {9999950, 100, 9999999},
        {100, 250, 350},
        {9999999, INT_MAX, 9999999},
        {0, INT_MIN, 0},
        {9999999, INT_MIN, 0},
    };
    gSaveData.set(&sRecord);
    for (const auto &c : cases) {
        sRecord.money = c[0];
        Save_AddMoney(c[1]);
        EXPECT_EQ(sRecord.money, c[2]) << c[0] << " + " << c[1];
    }
}

TEST_F(SaveTest, AddItemMarksOwnedAndNewOnce) {
    gSaveData.set(&sRecord);
    // Bit 0x01 is owned and 0x02 is new. Both are set only when owned was clear, and other bits
    // are kept: 0x04 becomes 0x07, while 0x81 stays as it is.
    const u8 cases[][2] = {
        {0x00, 0x03},
        {0x01, 0x01},  // owned: the new bit is not set again
        {0x02, 0x03},
        {0x04, 0x07},
        {0x81, 0x81},
    };
    for (const auto &c : cases) {
        sRecord.item[10] = c[0];
        Save_AddItem(10);
        EXPECT_EQ(sRecord.item[10], c[1]) << int(c[0]);
    }
    memcpy(&sSaved, &sRecord, sizeof sSaved);
    // Values on both sides of the item range, and the two extremes, where an address computed from
    // the index would lie far outside the record.
    for (s32 bad : {s32{-1}, s32{kSaveItemCount}, s32{INT_MAX}, s32{INT_MIN}}) Save_AddItem(bad);
    EXPECT_EQ(memcmp(&sSaved, &sRecord, sizeof sSaved), 0) << "an index outside the items writes nothing";
}

TEST_F(SaveTest, ResetRules) {
    gSaveData.set(&sRecord);
    // A value that differs from each default, so that a rule the reset leaves out would show.
    for (s32 &r : sRecord.rule) r = 9;
    Save_ResetRules();
    const s32 rules[6] = {3, 2, 2, 0, 0, 0};
    EXPECT_EQ(memcmp(sRecord.rule, rules, sizeof rules), 0);
}

// Uses the real heap and not the fixture's record, because here it is Save_Init that has to set
// gSaveData, at an address that is a multiple of 32.
TEST(SaveInit, TakesAHeapBlockWithNewGameValues) {
    TestMem_MapGameRegions();
    Heap_ResetForTest();
    Save_Init();
    ASSERT_TRUE(gSaveData);
    EXPECT_EQ(gSaveData.addr % 32, 0u);
    EXPECT_EQ(CountCharaBits(*gSaveData), 132);
    EXPECT_EQ(gSaveData->bgmVolume, 9);
    EXPECT_EQ(gSaveData->money, 0);
}
}  // namespace
