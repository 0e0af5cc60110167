// The fighter customisation screen's rules: what a set may hold, removals, the derived status,
// the amount to pay and the payment into the fighter's experience, and the slot list's moves.
#include "menu/collection/ftr_cust.h"

#include <cstdint>
#include <cstring>

#include "menu/collection/evo.h"
#include "menu/collection/save_on_leave.h"
#include "menu/core/progress.h"
#include "port/core/log.h"
#include "sys/save.h"

GamePtr<FtrCust> gFtrCust;

namespace {

constexpr f32 kBarFull = F32(0x40D51EB8);  // 6.66: the experience bar's full scale
constexpr int kPayChunkMin = 34;           // below this the rest goes in one frame
constexpr int kDecimal = 10;

SaveData *Save() { return gSaveData.get(); }

const ItemTblEntry *Table(const FtrCust *c) {
    // Without a table of its own the screen falls back to the built-in rows, so the rules below
    // have rows to look up either way.
    return c->items ? Port_Ptr<const ItemTblEntry>(c->items) : ItemTbl_Rows();
}

bool Owned(int item) {
    const SaveData *s = Save();
    return s && item >= 0 && item < kSaveItemCount && (s->item[item] & kSaveItemOwned);
}

int Slots(const FtrCust *c, int item) {
    // An unknown or negative item costs no slots, so callers may pass an empty row as -1.
    const ItemTblEntry *row = item >= 0 ? ItemTbl_Row(Table(c), item) : nullptr;
    return row ? row->slots : 0;
}

// This only starts the animation and the state; raising the level is left to the caller. It also
// replaces the amount state that a finished payment has just set.
void RaiseLimit(FtrCust *c) {
    gEvo.clipGoto(&c->flash[0], nullptr, "mc_ability_limit_up", "fl_ability_limit_up_in");
    c->flags |= kFtrLimitUp;
    c->state = kFtrStateLimitUp;
}

int Min3(int a, int b, int d) {
    const int m = a < b ? a : b;
    return m < d ? m : d;
}

// A damaged save's experience can lie anywhere: differences are taken in 64 bits and kept in
// range (no experience left below 0).
int ExpLeft(int chara, s32 exp) {
    const s64 left = static_cast<s64>(ChrTbl_GetMaxExp(chara)) - exp;
    return left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
}
int Clamp32(s64 v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int>(v); }

// The first digit needs its own case because FtrCust_Pow gives the base itself for exponent 0.
// Digits 0, 1 and 2 step by 1, 10 and 100.
int Step(const FtrCust *c) { return c->cur[5] == 0 ? 1 : FtrCust_Pow(kDecimal, c->cur[5]); }

}  // namespace

SaveCustom *FtrCust_Record(FtrCust *c) {
    SaveData *s = Save();
    // Grid cells past the save's 97 records have nothing to edit.
    if (!s || c->cell < 0 || c->cell >= kSaveCustomCount) return nullptr;
    return &s->custom[c->cell];
}

// The result points into the save, so writing through it changes the save at once. A row holds the
// item number plus 1, and 0 means empty. A set number outside 0 to 2 falls back to the first set.
u16 *FtrCust_Set(FtrCust *c) {
    SaveCustom *r = FtrCust_Record(c);
    if (!r) return nullptr;
    const int set = c->set >= 0 && c->set < 3 ? c->set : 0;
    return r->item[set];
}

int FtrCust_Pow(int base, int exp) {
    // Starting at the base means exponents 0 and 1 both return it: with base 10, exponent 3 gives
    // 1000.
    int v = base;
    for (int k = 1; k < exp; k++) v *= base;
    return v;
}

// Gives the experience at which the present level began. Levels count from 1, so level 1 reads
// exp[0]; a level outside the table gives 0.
int FtrCust_GetLevelExp(FtrCust *, int chara, int cell) {
    const SaveData *s = Save();
    const ChrTblEntry *row = ChrTbl_Row(chara);
    if (!s || !row || cell < 0 || cell >= kSaveCustomCount) return 0;
    const int level = s->custom[cell].level;
    if (level <= 0) return 0;
    return level - 1 < kChrTblExpLevels ? static_cast<int>(row->exp[level - 1]) : 0;
}

// Everything set here is derived from the set and the save record, so it has to run again after an
// item, the experience or the level has changed.
void FtrCust_RefreshStatus(FtrCust *c) {
    const ChrTblEntry *row = ChrTbl_Row(c->chara);
    c->kind = 1 - (row ? (row->flags & 1) : 0);
    c->capacity = ChrTbl_GetLevel(c->chara, c->cell, 0);
    u16 *set = FtrCust_Set(c);
    const SaveCustom *rec = FtrCust_Record(c);
    if (!set || !rec) {
        c->fits = c->rowsUsed = c->exp = c->nextExp = c->expLeft = 0;
        memset(c->bonus, 0, sizeof c->bonus);
        c->expBar = kZero;
        return;
    }
    c->fits = ItemSet_Fit(set, Table(c), c->capacity, &c->rowsUsed);
    c->exp = rec->unk30;
    c->nextExp = ChrTbl_GetExp(c->chara, c->cell);
    c->expLeft = ExpLeft(c->chara, c->exp);
    ItemSet_GetBonus(set, Table(c), c->bonus);
    const int base = FtrCust_GetLevelExp(c, c->chara, c->cell);
    // At the highest level there is no next threshold: the bar is drawn full instead.
    c->expBar = c->nextExp > base ? f32::fromInt(Clamp32(static_cast<s64>(c->exp) - base)) /
                                        f32::fromInt(c->nextExp - base) * kBarFull
                                  : kZero;
}

int FtrCust_CanEquip(FtrCust *c, int item) {
    const u16 *set = FtrCust_Set(c);
    const ItemTblEntry *table = Table(c);
    const ItemTblEntry *row = item >= 0 ? ItemTbl_Row(table, item) : nullptr;
    if (!set || !row || !Owned(item) || !ItemTbl_CanEquip(item, c->chara, table)) return 0;
    const int edited = c->cur[3];
    const int replaced = c->curItem ? Slots(c, c->curItem - 1) : 0;
    // The item being replaced gives its slots back first: with 5 of 7 used, swapping a 2-slot item
    // for a 4-slot one gives 5 - 2 + 4 = 7 and still fits.
    if (c->fits - replaced + row->slots > c->capacity) return 0;
    for (int r = 0; r < kFtrNormalRows; r++) {
        if (r == edited || !set[r]) continue;
        const ItemTblEntry *other = ItemTbl_Row(table, set[r] - 1);
        // Two normal rows may not hold items of the same type and group. The edited row is passed
        // over because its item is about to go.
        if (other && other->type == row->type && other->group == row->group) return 0;
    }
    return 1;
}

void FtrCust_RemoveItem(FtrCust *c) {
    u16 *set = FtrCust_Set(c);
    const int r = c->cur[3];
    if (!set || r < 0 || r >= kFtrSetRows) return;
    if (r == kFtrSpecialRow) {
        set[r] = 0;
        return;
    }
    // The rows below move up so that items stay packed from the top, which the cursor moves rely
    // on: 5, 6, 7 without the middle one becomes 5, 7, 0. The derived status is not refreshed
    // here.
    for (int k = r; k < kFtrNormalRows - 1; k++) set[k] = set[k + 1];
    set[kFtrNormalRows - 1] = 0;
}

void FtrCust_RemoveAllItems(FtrCust *c) {
    if (u16 *set = FtrCust_Set(c)) memset(set, 0, sizeof(u16) * kFtrSetRows);
}

int FtrCust_CanRemoveAll(FtrCust *c) {
    const u16 *set = FtrCust_Set(c);
    // fits comes from the last FtrCust_RefreshStatus, so the status has to be up to date; the
    // special row is tested on its own.
    return set && (c->fits != 0 || set[kFtrSpecialRow] != 0);
}

void FtrCust_PayStep(FtrCust *c) {
    SaveData *s = Save();
    SaveCustom *rec = FtrCust_Record(c);
    if (!s || !rec) {
        c->zp = 0;
        c->flags &= ~kFtrPaying;
        c->state = kFtrStateAmount;
        return;
    }
    // Money, experience and the amount left all move by this same number, so nothing is lost
    // between frames. With 20 left, all 20 go at once and the payment ends.
    const int amount = c->zp >= kPayChunkMin ? kFtrPayChunk : c->zp;
    s->money -= amount;
    rec->unk30 += amount;
    c->zp -= amount;
    c->exp = rec->unk30;
    if (amount != kFtrPayChunk || c->zp == 0) {
        c->zp = 0;
        c->expLeft = ExpLeft(c->chara, c->exp);
        c->flags &= ~kFtrPaying;
        c->state = kFtrStateAmount;
    }
    if (c->nextExp == 0 || c->exp < c->nextExp) {
        FtrCust_RefreshStatus(c);
    } else {
        RaiseLimit(c);
        // The level has to rise before the refresh, which reads the new capacity and next
        // threshold from it.
        rec->level++;
        FtrCust_RefreshStatus(c);
        gEvo.se(2, 47);
    }
    // The timer must fall below 0, so a reset value of 3 would sound on every fourth step.
    if (--c->seTimer < 0) {
        gEvo.se(2, 5);
        c->seTimer = kFtrPayTickFrames;
    }
}

void FtrCust_PayRest(FtrCust *c) {
    SaveData *s = Save();
    SaveCustom *rec = FtrCust_Record(c);
    if (!s || !rec) return;
    s->money -= c->zp;
    rec->unk30 += c->zp;
    c->flags &= ~kFtrPaying;
    c->zp = 0;
    c->exp = rec->unk30;
    if (c->nextExp == 0 || c->exp < c->nextExp) {
        c->state = kFtrStateAmount;
        gEvo.se(1, 1);
    } else {
        RaiseLimit(c);
        // Several levels may be passed at once.
        for (;;) {
            // With 5000 experience and thresholds at 3000, 4500 and 9000, a fighter waiting for
            // 3000 rises twice. A next threshold of 0 means the highest level and ends the loop.
            rec->level++;
            const int next = ChrTbl_GetExp(c->chara, c->cell);
            if (next == 0 || next > c->exp) break;
        }
        gEvo.se(2, 47);
    }
    FtrCust_RefreshStatus(c);
}

void FtrCust_AmountUp(FtrCust *c) {
    const SaveData *s = Save();
    const int money = s ? s->money : 0;
    if (c->zp >= money || c->zp >= c->expLeft) return;
    // The step is cut to what can be paid and used: 950 plus 100 with 1000 money and enough
    // experience open gives 1000.
    c->zp = Min3(c->zp + Step(c), money, c->expLeft);
    gEvo.se(2, 43);
}

void FtrCust_AmountDown(FtrCust *c) {
    if (c->zp == 0) return;
    c->zp -= Step(c);
    if (c->zp < 0) c->zp = 0;
    gEvo.se(2, 43);
}

void FtrCust_SlotDown(FtrCust *c) {
    const u16 *set = FtrCust_Set(c);
    int &r = c->cur[3];
    if (r == kFtrSpecialRow) r = 0;
    else if (!set || !set[r]) r = kFtrSpecialRow;
    else if (++r >= c->rowsUsed) r = kFtrSpecialRow;
    gEvo.se(1, 0);
}

void FtrCust_SlotUp(FtrCust *c) {
    const u16 *set = FtrCust_Set(c);
    int &r = c->cur[3];
    if (r < kFtrSpecialRow) {
        r = r == 0 ? kFtrSpecialRow : r - 1;
    } else {
        const int k = (c->rowsUsed < kFtrNormalRows ? c->rowsUsed : kFtrNormalRows) - 1;
        if (k >= 0 && set && set[k]) {
            r = k;
        } else {
            // Coming from the special row with the last usable row empty, the cursor lands just
            // below the last item, or on row 0 in an empty set, mirroring the way down.
            int last = -1;
            for (int i = 0; i < k; i++)
                if (set && set[i]) last = i;
            r = last + 1;
        }
    }
    gEvo.se(1, 0);
}

void FtrCust_ResetForTest() { gFtrCust = {}; }
