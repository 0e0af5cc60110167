// The fighter and item tables of the game's table file (the common resource's fourth word), and
// the reads the select screens, item panel and battle set-up make of them.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    kChrTblRows = 250,  // fighter ids 0..249
    kChrTblExpLevels = 7,
    kChrTblNoLink = 255,
    kItemSetSlots = 8,
};

// Table file header (offsets from the file start, low two bits cleared).
struct ChrTblFile {
    u32 unk0;
    u32 charaOffset;
    u32 itemOffset;
};
static_assert(sizeof(ChrTblFile) == 12);

// Fighter row, indexed by fighter id.
struct ChrTblEntry {
    s32 aiType;     // the fighter's own computer-opponent type
    s32 unk4;
    u16 flags;      // bit 0: item equip class
    u16 costumes;
    u16 cost;       // team cost (TP)
    u16 baseLevel;  // added to the saved level
    u32 exp[kChrTblExpLevels];  // experience per level; a 0 ends the list
    u8 link[4];     // related fighter ids; 255 none
    f32 targetY;
    f32 dist;
    u8 unk38[4];
};
static_assert(sizeof(ChrTblEntry) == 60);

// Item row: item id n is row n - 1; id 0 is no item.
struct ItemTblEntry {
    u8 type;  // 1 capacity item, 2 AI item (AI type = id - 135)
    u8 group;    // items of one type and group exclude each other in a set
    u8 picture;  // detail icon
    u8 slots;
    u8 unk4[8];
    s16 stat[4];
    s32 flags;  // bits 0, 2: never equipped; 3: class of fighters with flags bit 0; 4: the others
    s32 ability[4];
};
static_assert(sizeof(ItemTblEntry) == 40);

// The fighter row of chara, or null: no table file, id outside 0..249, or a row past the file.
const ChrTblEntry *ChrTbl_Row(int chara);
// The item table's rows in the table file (what screens keep as the item table), or null.
const ItemTblEntry *ItemTbl_Rows();
// Row `index` of an item table, or null when the index is negative or the row lies past the table
// file that holds `table` (a table outside the loaded table file has no rows).
const ItemTblEntry *ItemTbl_Row(const ItemTblEntry *table, int index);

// The row's team cost (0 without a row).
int ChrTbl_GetCost(int chara);
// The fighter's costume count; a *costume (when costume is non-null) at or past it becomes 0.
// Without a row the count is 0 and *costume stays.
int ChrTbl_WrapCostume(int chara, s32 *costume);
// The saved level of slot (of `rec` when fromRec, else of `custom`) + the row's base level.
int ChrTbl_GetLevel(int chara, int slot, int fromRec);
// The experience entry at the saved level of `custom` slot; 0 past the seven entries.
int ChrTbl_GetExp(int chara, int slot);
// The last non-zero experience entry before the first 0.
int ChrTbl_GetMaxExp(int chara);
// Whether two fighters count as one for team picks (same, or linked); 0 for 79, 109 and 128.
int ChrTbl_IsRelated(int a, int b);

// Keeps the first seven items while their slots fit capacity and clears the rest (the eighth
// stays); returns the kept slots. *used (when non-null) = 1-based position of the last kept item
// + capacity - result.
int ItemSet_Fit(u16 *ids, const ItemTblEntry *table, int capacity, s32 *used);
// out[0] the capacity bonus (slots of type-1 items, at most 7); out[1..4] the four stat steps
// (sums clamped to -20..20, then / 5 with 20 and -20 giving 3 and -3).
void ItemSet_GetBonus(const u16 *ids, const ItemTblEntry *table, s32 *out);
// Clears both outputs, then for every non-empty slot adds the item row's stat deltas into
// stats[0..3] and ORs its ability words; an AI item sets stats[4] = item - 135, else the
// character's default AI type when chara >= 0.
void ItemSet_GetStats(const u16 *items, s32 *stats, s32 *ability, int chara);
// The same over count s32 item ids, without the fighter's default AI type.
void ItemSet_GetStatsList(const s32 *ids, int count, s32 *stats, s32 *ability);
// 1 when the fighter may equip item row `item` (item id - 1).
int ItemTbl_CanEquip(int item, int chara, const ItemTblEntry *table);
// 2 for items of no class (flags bit 3 clear), else flags bit 4 (0 or 1).
int ItemTbl_GetClass(int item, const ItemTblEntry *table);

// The computer levels behind the level settings: settings 1..4 are levels 6, 13, 21, 29, any other
// setting 0; back, -1 stays -1 and a level that is no setting's gives 0.
int CpuLevel_FromSetting(int setting);
int CpuLevel_ToSetting(int level);
