// Fighter and item tables: every row is read only when it lies inside the table file, so a
// damaged file or an id from data reads as "no row" instead of memory past the table.
#include "menu/core/chr_tbl.h"

#include "port/core/files.h"
#include "port/online/replay_clip.h"
#include "sys/common.h"
#include "sys/save.h"

namespace {

// Looks up fighter and item rows and works out costs, levels, costumes, relations and item totals
// from them. No table pointer is kept here: each row lookup opens the file again through OpenFile
// and checks that the whole row fits. The other functions build on ChrTbl_Row and ItemTbl_Row and
// treat a null row as a neutral answer, such as cost 0 or "can't equip". Fighter ids count from 0,
// while the ids in item sets count from 1, with 0 for an empty slot.
struct TblFile {
    const u8 *base = nullptr;
    u32 size = 0;
    u32 charaAt = 0;
    u32 itemAt = 0;
};

// The table file as the common resource holds it; false without a file or with a header that
// does not fit.
bool OpenFile(TblFile &f) {
    const CommonRes *c = gCommonRes.get();
    // The header must fit before its offsets are read. The comparison is signed, so a negative
    // size is refused too.
    if (!c || !c->data[2] || c->size[2] < static_cast<s32>(sizeof(ChrTblFile))) return false;
    f.base = Port_Ptr<const u8>(c->data[2]);
    f.size = static_cast<u32>(c->size[2]);
    const auto *h = reinterpret_cast<const ChrTblFile *>(f.base);
    // Rounds the offset down to a multiple of four, for example 0x47 to 0x44.
    f.charaAt = h->charaOffset & ~3u;
    f.itemAt = h->itemOffset & ~3u;
    return true;
}

const ItemTblEntry *ItemRow(int id) {
    return id > 0 ? ItemTbl_Row(ItemTbl_Rows(), id - 1) : nullptr;
}

// fromRec picks between two saved lists, each with its own limit. No save or a slot outside the
// list counts as level 0.
int SavedLevel(int slot, int fromRec) {
    const SaveData *s = gSaveData.get();
    if (!s || slot < 0) return 0;
    if (fromRec) return slot < kSaveRecCount ? s->rec[slot].level : 0;
    return slot < kSaveCustomCount ? s->custom[slot].level : 0;
}

bool Links(const ChrTblEntry *row, int other) {
    if (!row) return false;
    for (u8 l : row->link)
        if (l != kChrTblNoLink && l == other) return true;
    return false;
}

void AddItem(const ItemTblEntry *row, int id, s32 *stats, s32 *ability, bool &aiSet) {
    // A type 2 item adds no stats or abilities; it only sets stats[4], so id 140 gives 5. With
    // several, the last one wins, and aiSet keeps the fighter's own value from replacing it.
    if (row->type == 2) {
        stats[4] = id - 135;
        aiSet = true;
        return;
    }
    for (int k = 0; k < 4; k++) stats[k] += row->stat[k];
    // Abilities are bits: two items with the same bit give it once, while stats add up.
    for (int k = 0; k < 4; k++) ability[k] |= row->ability[k];
}

void ClearStats(s32 *stats, s32 *ability) {
    for (int k = 0; k < 5; k++) stats[k] = 0;
    for (int k = 0; k < 4; k++) ability[k] = 0;
}

}  // namespace

const ChrTblEntry *ChrTbl_Row(int chara) {
    TblFile f;
    if (chara < 0 || chara >= kChrTblRows || !OpenFile(f)) return nullptr;
    // Worked out in 64 bits, so a huge offset from a damaged header can't wrap round to a small
    // end.
    const u64 end = u64{f.charaAt} + (static_cast<u64>(chara) + 1) * sizeof(ChrTblEntry);
    if (end > f.size) return nullptr;
    return reinterpret_cast<const ChrTblEntry *>(f.base + f.charaAt) + chara;
}

const ItemTblEntry *ItemTbl_Rows() {
    TblFile f;
    if (!OpenFile(f) || f.itemAt >= f.size) return nullptr;
    return reinterpret_cast<const ItemTblEntry *>(f.base + f.itemAt);
}

const ItemTblEntry *ItemTbl_Row(const ItemTblEntry *table, int index) {
    TblFile f;
    if (!table || index < 0 || !OpenFile(f)) return nullptr;
    const auto *p = reinterpret_cast<const u8 *>(table);
    // A table pointer from outside the file now held is refused before any offset is taken from
    // it.
    if (p < f.base || p >= f.base + f.size) return nullptr;
    const u64 at = static_cast<u64>(p - f.base);
    // The rows end at the file's end, or where the fighter rows start when they follow.
    u64 end = f.size;
    if (f.charaAt > at && f.charaAt < end) end = f.charaAt;
    if (at + (static_cast<u64>(index) + 1) * sizeof(ItemTblEntry) > end) return nullptr;
    return table + index;
}

int ChrTbl_GetCost(int chara) {
    const ChrTblEntry *row = ChrTbl_Row(chara);
    return row ? row->cost : 0;
}

// Returns the costume count and resets a costume at or past it to 0: with four costumes, both 4
// and 7 become 0. Without a row it returns 0 and leaves the costume alone.
int ChrTbl_WrapCostume(int chara, s32 *costume) {
    const ChrTblEntry *row = ChrTbl_Row(chara);
    if (!row) return 0;
    int count = row->costumes;
    if ((chara == 220 || chara == 64) && !Port_RankedActive() && Port_KaelenCostumesReady()) count = 6;
    if (chara == 86 && count < 3) count = 3;
    if (costume && *costume >= count) *costume = 0;
    return count;
}

int ChrTbl_GetLevel(int chara, int slot, int fromRec) {
    const ChrTblEntry *row = ChrTbl_Row(chara);
    return SavedLevel(slot, fromRec) + (row ? row->baseLevel : 0);
}

int ChrTbl_GetExp(int chara, int slot) {
    const ChrTblEntry *row = ChrTbl_Row(chara);
    // Only the level saved in the custom list picks the entry; the fighter's base level isn't
    // added.
    const int level = SavedLevel(slot, 0);
    // A saved level past the seven entries would read the link bytes and beyond: no further level.
    if (!row || level >= kChrTblExpLevels) return 0;
    return static_cast<int>(row->exp[level]);
}

int ChrTbl_GetMaxExp(int chara) {
    const ChrTblEntry *row = ChrTbl_Row(chara);
    if (!row) return 0;
    u32 last = 0;
    for (u32 e : row->exp) {
        // The first zero ends the list, so 100, 300, 700, 0 gives 700.
        if (!e) break;
        last = e;
    }
    return static_cast<int>(last);
}

int ChrTbl_IsRelated(int a, int b) {
    static constexpr int kNever[3] = {79, 109, 128};
    // Runs before the equality test, so these three aren't related even to themselves.
    for (int never : kNever)
        if (a == never || b == never) return 0;
    if (a == b) return 1;
    // A link in either fighter's row is enough.
    return Links(ChrTbl_Row(a), b) || Links(ChrTbl_Row(b), a);
}

// Keeps items in order until one doesn't fit, then clears that one and everything after it, even
// smaller items. With capacity 5 and costs 2, 2, 3, 1, the first two stay and the sum is 4.
int ItemSet_Fit(u16 *ids, const ItemTblEntry *table, int capacity, s32 *used) {
    int sum = 0, last = 0;
    for (int i = 0; i < 7; i++) {
        if (!ids[i]) continue;
        const ItemTblEntry *row = ItemTbl_Row(table, ids[i] - 1);
        const int slots = row ? row->slots : 0;
        if (sum + slots > capacity) {
            for (int k = i; k < 7; k++) ids[k] = 0;
            break;
        }
        sum += slots;
        last = i + 1;
    }
    // Position after the last kept item plus the spare capacity: in that example 2 + 5 - 4 = 3.
    // Gaps before the last item count as well.
    if (used) *used = last + capacity - sum;
    return sum;
}

void ItemSet_GetBonus(const u16 *ids, const ItemTblEntry *table, s32 *out) {
    s32 capacity = 0, stat[4] = {};
    for (int i = 0; i < kItemSetSlots; i++) {
        const ItemTblEntry *row = ids[i] ? ItemTbl_Row(table, ids[i] - 1) : nullptr;
        if (!row) continue;
        if (row->type == 1) capacity += row->slots;
        for (int k = 0; k < 4; k++) stat[k] += row->stat[k];
    }
    out[0] = capacity > 7 ? 7 : capacity;
    for (int k = 0; k < 4; k++) {
        const s32 v = stat[k] < -20 ? -20 : stat[k] > 20 ? 20 : stat[k];
        // Division drops the remainder, so 14 gives 2 and -4 gives 0. The limits are handled apart
        // because 20 / 5 would give 4, beyond the range of -3 to 3.
        out[1 + k] = v == 20 ? 3 : v == -20 ? -3 : v / 5;
    }
}

void ItemSet_GetStats(const u16 *items, s32 *stats, s32 *ability, int chara) {
    ClearStats(stats, ability);
    bool aiSet = false;
    for (int i = 0; i < kItemSetSlots; i++)
        if (const ItemTblEntry *row = ItemRow(items[i])) AddItem(row, items[i], stats, ability, aiSet);
    // The fighter's own type fills in only when no type 2 item has set one; a negative chara skips
    // it.
    if (!aiSet && chara >= 0)
        if (const ChrTblEntry *row = ChrTbl_Row(chara)) stats[4] = row->aiType;
}

void ItemSet_GetStatsList(const s32 *ids, int count, s32 *stats, s32 *ability) {
    ClearStats(stats, ability);
    bool aiSet = false;
    for (int i = 0; i < count; i++)
        if (const ItemTblEntry *row = ItemRow(ids[i])) AddItem(row, ids[i], stats, ability, aiSet);
}

// item is a row index counted from 0, not an item set id. Bit 0 or bit 2 bars every fighter;
// otherwise bit 3 admits fighters whose flag bit 0 is set and bit 4 admits the rest, including a
// chara without a row.
int ItemTbl_CanEquip(int item, int chara, const ItemTblEntry *table) {
    const ItemTblEntry *row = ItemTbl_Row(table, item);
    if (!row || (row->flags & 0x5)) return 0;
    const ChrTblEntry *fighter = ChrTbl_Row(chara);
    const bool classA = fighter && (fighter->flags & 1);
    return (row->flags >> (classA ? 3 : 4)) & 1;
}

int ItemTbl_GetClass(int item, const ItemTblEntry *table) {
    const ItemTblEntry *row = ItemTbl_Row(table, item);
    const s32 flags = row ? row->flags : 0;
    // Bit 3 clear, or no row, gives 2. With bit 3 set, bit 4 decides between 1 and 0.
    if (!(flags & 0x8)) return 2;
    return (flags >> 4) & 1;
}

int CpuLevel_FromSetting(int setting) {
    static constexpr int kLevel[5] = {0, 6, 13, 21, 29};
    return setting >= 1 && setting <= 4 ? kLevel[setting] : 0;
}

// Matches exact levels only: 13 gives 2, but 14 gives 0. -1 passes through unchanged.
int CpuLevel_ToSetting(int level) {
    switch (level) {
    case -1: return -1;
    case 6: return 1;
    case 13: return 2;
    case 21: return 3;
    case 29: return 4;
    default: return 0;
    }
}
