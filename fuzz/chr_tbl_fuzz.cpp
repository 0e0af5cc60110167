// The fighter and item table file as the menus read it from the common resource: the first 16
// bytes are an item set (eight u16 ids, also the saved levels of slots 0..7), the rest is the
// file, placed at the very end of a mapped window (an unmapped page after it). Every read is
// made for every fighter id and a range of item rows. Properties: every row handed out lies in
// the file; fitting never passes the capacity nor touches the eighth item; bonuses, classes and
// relations stay in their ranges.
#include <cstring>

#include "fuzz_support.h"
#include "menu/core/chr_tbl.h"
#include "sys/common.h"
#include "sys/save.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
CommonRes sCommon;
SaveData sSave;
GAddr sAt;
u32 sSize;

bool Inside(const void *p, u32 n) {
    const GAddr a = Port_Addr(p);
    return a >= sAt && a - sAt + u64{n} <= sSize;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kWindow, kWindowSize);
    gCommonRes.set(&sCommon);
    gSaveData.set(&sSave);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 16 || size - 16 > kWindowSize - kFuzzWindowGuard) return 0;
    u16 set[8];
    std::memcpy(set, data, sizeof set);
    // Tables are word aligned in the game's buffers: the file is cut to whole words.
    sSize = static_cast<u32>(size - 16) & ~3u;
    sAt = FuzzWindow_Place(kWindow, kWindowSize, data + 16, sSize);
    sCommon.data[2] = sSize ? sAt : 0;
    sCommon.size[2] = static_cast<s32>(sSize);
    for (int s = 0; s < 8; s++) sSave.custom[s].level = sSave.rec[s].level = set[s];

    for (int id = -2; id < 260; id++) {
        const ChrTblEntry *row = ChrTbl_Row(id);
        if (!row) continue;
        FUZZ_CHECK(id >= 0 && id < kChrTblRows, "a fighter row only for ids 0..249 (%d)", id);
        FUZZ_CHECK(Inside(row, sizeof *row), "fighter row %d inside the file", id);
        const s32 before = set[id & 7];
        s32 costume = before;
        const int count = ChrTbl_WrapCostume(id, &costume);
        FUZZ_CHECK(costume == (before >= count ? 0 : before), "a costume past the count becomes 0");
        (void)ChrTbl_GetMaxExp(id);
        (void)ChrTbl_GetCost(id);
        for (int slot = -1; slot < 9; slot++) {
            (void)ChrTbl_GetExp(id, slot);
            (void)ChrTbl_GetLevel(id, slot, slot & 1);
        }
        const int other = set[id & 7] & 0xFF;
        FUZZ_CHECK(ChrTbl_IsRelated(id, other) == ChrTbl_IsRelated(other, id), "relations are symmetric");
    }

    const ItemTblEntry *items = ItemTbl_Rows();
    const int rows = static_cast<int>(sSize / sizeof(ItemTblEntry)) + 2;
    for (int i = -1; i < rows; i++) {
        if (const ItemTblEntry *row = ItemTbl_Row(items, i))
            FUZZ_CHECK(Inside(row, sizeof *row), "item row %d inside the file", i);
        const int equip = ItemTbl_CanEquip(i, set[0] & 0xFF, items);
        const int cls = ItemTbl_GetClass(i, items);
        FUZZ_CHECK(equip == 0 || equip == 1, "equip answers 0 or 1");
        FUZZ_CHECK(cls >= 0 && cls <= 2, "class 0..2");
    }

    s32 out[5], stats[5], ability[4];
    ItemSet_GetBonus(set, items, out);
    FUZZ_CHECK(out[0] >= 0 && out[0] <= 7, "capacity bonus 0..7");
    for (int k = 1; k < 5; k++) FUZZ_CHECK(out[k] >= -3 && out[k] <= 3, "stat step -3..3");
    ItemSet_GetStats(set, stats, ability, set[1] & 0xFF);
    s32 list[8];
    for (int i = 0; i < 8; i++) list[i] = static_cast<s16>(set[i]);
    ItemSet_GetStatsList(list, 8, stats, ability);
    for (int capacity = 0; capacity < 8; capacity++) {
        u16 fit[8];
        std::memcpy(fit, set, sizeof fit);
        s32 used = -1;
        const int sum = ItemSet_Fit(fit, items, capacity, &used);
        FUZZ_CHECK(sum >= 0 && sum <= capacity, "kept slots within the capacity");
        FUZZ_CHECK(fit[7] == set[7], "the eighth item is never touched");
        for (int i = 0; i < 7; i++) FUZZ_CHECK(fit[i] == set[i] || fit[i] == 0, "items are only cleared");
        FUZZ_CHECK(used >= 0 && used <= 7 + capacity, "used in range");
    }
    return 0;
}
