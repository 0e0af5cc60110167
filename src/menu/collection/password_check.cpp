// Password checks: game rules about fighters and items over the fighter and item tables, and the
// old form's tables from the disc's check data. Every id read from a password or a table is
// checked against the table it indexes before it is used.
#include "menu/collection/password_check.h"

#include <cstring>

#include "menu/core/chr_tbl.h"
#include "menu/core/menu_pack.h"
#include "port/core/log.h"
#include "sys/heap.h"

namespace {

constexpr int kSlots = 8, kLastSlot = 7, kOldSlots = 7;
constexpr s32 kAiItemType = 2;       // AI items: slot 7 only
constexpr s32 kCapacityType = 3;     // fills the fighter to full capacity
constexpr s32 kNeverFlags = 0x1 | 0x4;
constexpr s32 kClassA = 0x10, kClassB = 0x8;  // refused for fighters with flags bit 0 / bit 1
constexpr u16 kCharaClassA = 0x1, kCharaClassB = 0x2;
constexpr u8 kOldInfoUsable = 0x20, kOldInfoBanned = 0x1;
constexpr int kOldAlias = 200, kOldAliasOf = 130, kOldNoChara = 132;
constexpr int kOldSpecialItem = 163;
constexpr int kOldSpecialRefused[] = {36, 37, 38, 83, 118, 119};
constexpr s32 kOldMaxUnk20 = 2;
constexpr s32 kGroupStep = 7, kGroupMaxSum = 35;

GamePtr<PassChk> gPassChk;  // one run of password entry
ChrPassData sDecoded;       // the last valid line

// Reads `n` bytes at byte `at` of a table of `size` bytes; false when they lie outside.
bool Read(GAddr table, u32 size, u64 at, void *out, u32 n) {
    if (!table || at + n > size) return false;
    memcpy(out, Port_Ptr<u8>(table) + at, n);
    return true;
}

const ItemTblEntry *ItemRow(s32 id) {
    if (id < 1 || id > kPassItemIds) return nullptr;
    const ItemTblEntry *rows = ItemTbl_Rows();
    return rows ? ItemTbl_Row(rows, id - 1) : nullptr;
}

const ChrTblEntry *FighterRow(s32 id) {
    if (id < 0 || id > kPassMaxFighter) return nullptr;
    return ChrTbl_Row(id);
}

// Entry k of the check data and its extent: up to the next entry's start or the data's end.
GAddr Entry(GAddr pack, u32 size, int k, u32 *extent) {
    *extent = 0;
    const GAddr at = MenuPack_EntrySized(pack, size, k);
    if (!at) return 0;
    u32 end = size;
    for (int j = 1; j <= 5; j++) {
        const GAddr other = MenuPack_EntrySized(pack, size, j);
        if (other > at && other - pack < end) end = other - pack;
    }
    *extent = end - (at - pack);
    return at;
}

bool OldChara(s32 id, u16 *mask, u16 *present) {
    const PassChk *c = gPassChk.get();
    u16 v[2];
    if (!c || id < 0 || !Read(c->oldChara, c->oldCharaSize, 4ull * id, v, sizeof v)) return false;
    *mask = v[0];
    *present = v[1];
    return true;
}

bool NewId(s32 oldId, s32 *id) {
    const PassChk *c = gPassChk.get();
    return c && oldId >= 0 && Read(c->idMap, c->idMapSize, 4ull * oldId, id, 4);
}

}  // namespace

PassChk *PassChk_Get() { return gPassChk.get(); }

void PassChk_ResetForTest() {
    gPassChk = {};
    memset(&sDecoded, 0, sizeof sDecoded);
}

void PassChk_InitSized(GAddr pack, u32 size) {
    PassChk_Term();
    const GAddr a = Heap_Alloc(sizeof(PassChk), 16, 0, kHeapAny);
    if (!a) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err, "qor: password checks: no room in the game heap\n");
        return;
    }
    memset(Port_Ptr<PassChk>(a), 0, sizeof(PassChk));
    gPassChk.addr = a;
    PassChk *c = gPassChk.get();
    c->oldItems = Entry(pack, size, 2, &c->oldItemsSize);
    c->idMap = Entry(pack, size, 1, &c->idMapSize);
    c->convert = Entry(pack, size, 3, &c->convertSize);
    c->oldChara = Entry(pack, size, 5, &c->oldCharaSize);
    c->oldInfo = Entry(pack, size, 4, &c->oldInfoSize);
}

void PassChk_Init(GAddr pack) { PassChk_InitSized(pack, pack ? Heap_BytesFrom(pack) : 0); }

void PassChk_Term() {
    if (!gPassChk) return;
    Heap_Free(gPassChk.addr);
    gPassChk = {};
}

int PassChk_IsValid(ChrPassData *data) {
    if (!data) return 0;
    const ChrTblEntry *f = FighterRow(data->charId);
    if (!f) return 0;
    // Negative extra slots never come from the game; they would let a record store a bad level.
    if (data->extraSlots < 0 || data->extraSlots > kPassCapacity) return 0;
    s32 capacity = data->extraSlots + f->baseLevel;
    if (capacity > kPassCapacity) return 0;
    s32 cost = 0;
    bool fills = false;
    for (int k = 0; k < kSlots; k++) {
        const s32 x = data->item[k];
        if (x == 0) {
            if (k < kLastSlot - 1 && data->item[k + 1] != 0) return 0;
            continue;
        }
        const ItemTblEntry *row = ItemRow(x);
        if (!row) return 0;
        for (int j = 0; j < kSlots; j++)
            if (j != k && data->item[j] == x) return 0;
        if (k < kLastSlot - 1)
            for (int j = k + 1; j < kLastSlot; j++) {
                const ItemTblEntry *other = ItemRow(data->item[j]);
                if (other && other->type == row->type && other->group == row->group) return 0;
            }
        if ((k < kLastSlot) == (row->type == kAiItemType)) return 0;
        if (row->flags & kNeverFlags) return 0;
        const bool both = (row->flags & (kClassA | kClassB)) == (kClassA | kClassB);
        if (!both && (row->flags & kClassA) && (f->flags & kCharaClassA)) return 0;
        if (!both && (row->flags & kClassB) && (f->flags & kCharaClassB)) return 0;
        if (row->type == kCapacityType) fills = true;
        cost += row->slots;
    }
    if (fills) {
        data->extraSlots = kPassCapacity - f->baseLevel;
        capacity = kPassCapacity;
    }
    return capacity >= cost;
}

int PassChk_IsOldValid(const OldPassChar *old) {
    const PassChk *c = gPassChk.get();
    if (!old || !c) return 0;
    s32 id = old->charId;
    if (id < 0 || id > kPassOldMaxFighter || id == kOldAliasOf || id == kOldNoChara) return 0;
    if (id == kOldAlias) id = kOldAliasOf;
    u16 mask = 0, present = 0;
    if (!OldChara(id, &mask, &present) || !present) return 0;
    if (old->unk20 > kOldMaxUnk20) return 0;
    // The conversion names a current fighter: one outside the fighter table is refused here.
    s32 newId = 0;
    if (!NewId(old->charId, &newId) || !FighterRow(newId)) return 0;
    for (int k = 0; k < kOldSlots; k++) {
        const s32 x = old->item[k];
        if (x == 0) continue;
        if (x < 1 || x > kPassOldMaxItem) return 0;
        u8 info[2];
        if (!Read(c->oldInfo, c->oldInfoSize, 2ull * (x - 1), info, sizeof info)) return 0;
        if (!(info[0] & kOldInfoUsable) || (info[0] & kOldInfoBanned)) return 0;
        if (x == kOldSpecialItem)
            for (int r : kOldSpecialRefused)
                if (id == r) return 0;
        if (info[1] && (info[1] > 16 || !(mask & (1u << (info[1] - 1))))) return 0;
    }
    return 1;
}

void PassChk_ConvertOld(ChrPassData *data, const OldPassChar *old) {
    if (!data) return;
    memset(data, 0, sizeof *data);
    const PassChk *c = gPassChk.get();
    if (!old || !c) return;
    s32 id = 0;
    if (NewId(old->charId, &id)) data->charId = id;
    const ChrTblEntry *f = FighterRow(data->charId);
    // A table fighter with more base slots than a set holds gets none extra, never a negative count.
    const s32 base = f ? f->baseLevel : 0;
    data->extraSlots = base < kPassCapacity ? kPassCapacity - base : 0;
    s32 level = 0, defence = 0, attack = 0;
    for (int k = 0; k < kOldSlots; k++) {
        const s32 x = old->item[k];
        u8 rec[4];
        if (x < 1 || x > kPassOldLevelItems || !Read(c->oldItems, c->oldItemsSize, 4ull * (x - 1), rec, sizeof rec))
            continue;
        level += rec[1];
        defence += rec[2];
        attack += rec[3];
    }
    const s32 group = level > kGroupMaxSum ? 0 : (level + kGroupStep - 1) / kGroupStep;
    const s32 col = attack < defence ? 0 : defence < attack ? 1 : 2;
    for (int k = 0; k < kOldSlots; k++) {
        s32 v = kPassNoItem;
        Read(c->convert, c->convertSize, 4ull * ((group * kPassBalanceCols + col) * kOldSlots + k), &v, 4);
        // A table value past the item ids would hand on an id no table has: the slot stays empty.
        data->item[k] = v == kPassNoItem || v < 0 || v >= kPassItemIds ? 0 : v + 1;
    }
}

int DcPass_Decode(const char *pass) {
    if (!pass) return 0;
    const size_t len = strnlen(pass, kChrPassChars + 1);
    ChrPassData data = {};
    if (len == kChrPassChars) {
        if (ChrPass_Decode(&data, pass) != 1 || !PassChk_IsValid(&data)) return 0;
    } else if (len == kOldPassCharChars) {
        OldPassChar old = {};
        if (OldPass_DecodeChar(&old, pass) != 1 || !PassChk_IsOldValid(&old)) return 0;
        PassChk_ConvertOld(&data, &old);
    } else {
        return 0;
    }
    sDecoded = data;
    return 1;
}

const ChrPassData *DcPass_Decoded() { return &sDecoded; }
