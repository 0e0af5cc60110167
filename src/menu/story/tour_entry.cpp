// Tournament entry select rules: fixed and random cursors by tournament kind, the random-fighter
// cell, custom item sets, and the human entrants it writes for the bracket.
#include <cstring>

#include "maths/rand.h"
#include "menu/core/progress.h"
#include "menu/story/tour.h"
#include "sys/save.h"

namespace {

constexpr int kCols = 7;
constexpr s32 kMaxFighter = 160;
constexpr int kFixedKind = 1;
// Random cells are drawn a bounded number of times (a grid without fighters would never end),
// then the grid is scanned in order.
constexpr int kDrawLimit = 256;

// Takes the place of the stored entry while there is no progress data, so callers get a writable
// entry either way.
ESelEntry sStandIn;

bool FighterCell(const ChrGridCell &c) { return c.id >= 0 && c.id <= kMaxFighter; }
int Forms(const ChrGridCell &c) { return c.formCount < 0 ? 0 : c.formCount > kChrGridForms ? kChrGridForms : c.formCount; }

}  // namespace

ESelEntry *Tour_LastEntry() {
    if (ViewProgress *p = gProgress.get()) return reinterpret_cast<ESelEntry *>(&p->unk440[0]);
    return &sStandIn;
}

int EntrySel_DirectionsAllowed(int kind) { return kind != kFixedKind; }

// Returns a cell index, or -1 when the grid is null, empty or without fighters. The random draws
// give each fighter cell the same chance; the scan catches an unlucky run and takes the first
// fighter cell.
int EntrySel_DrawCell(const ChrGridCell *grid, int count) {
    if (!grid || count <= 0) return -1;
    for (int i = 0; i < kDrawLimit; i++) {
        const int t = static_cast<int>(Rand_Range(static_cast<u32>(count)));
        if (FighterCell(grid[t])) return t;
    }
    for (int t = 0; t < count; t++)
        if (FighterCell(grid[t])) return t;
    return -1;
}

void EntrySel_CheckLastEntry(ESelEntry *e, const ChrGridCell *grid, int count) {
    // Worked out in 64 bits so that a damaged row cannot overflow. Column 3 in row 2 is cell 3 + 7
    // * 2 = 17. An entry off the grid or on an unselectable cell is zeroed whole, form and costume
    // included.
    const s64 cell = static_cast<s64>(e->col) + s64{kCols} * e->row;
    const bool inside = e->col >= 0 && e->col < kCols && e->row >= 0 && cell < count;
    if (!inside || !ChrGrid_IsSelectable(grid, static_cast<int>(cell))) std::memset(e, 0, sizeof *e);
}

void EntrySel_RandomStart(ESelEntry *e, const ChrGridCell *grid, int count, int (*costumes)(int chara)) {
    std::memset(e, 0, sizeof *e);
    const int n = EntrySel_DrawCell(grid, count);
    if (n < 0) return;
    e->col = n % kCols;
    e->row = n / kCols;
    e->custom = static_cast<s32>(Rand_Range(kESelCustomSets));
    const int forms = Forms(grid[n]);
    if (forms > 0) e->form = static_cast<s32>(Rand_Range(static_cast<u32>(forms)));
    const int c = costumes ? costumes(grid[n].id) : 0;
    e->costume = c > 0 ? static_cast<s32>(Rand_Range(static_cast<u32>(c))) : 0;
}

void EntrySel_CustomItems(const SaveData *save, int slot, int custom, u16 out[8]) {
    // Cleared first, so custom 0, the choice of no set, and a bad index both give an empty list.
    // Sets 1 to 3 are stored as 0 to 2.
    std::memset(out, 0, 8 * sizeof(u16));
    if (!save || custom < 1 || custom > 3 || slot < 0 || slot >= kSaveCustomCount) return;
    std::memcpy(out, save->custom[slot].item[custom - 1], 8 * sizeof(u16));
}

// After the form step rowChara holds the forms of one fighter and is indexed by e->form; straight
// from the grid the same array holds a row of fighters and is indexed by the column.
void EntrySel_DecideFighter(ESelEntry *e, const ChrGridCell *grid, int count, const s32 rowChara[7], int formStep,
                            const SaveData *save) {
    const int col = e->col >= 0 && e->col < kCols ? e->col : 0;
    int slot = col + kCols * e->row;
    const bool onRandom = slot >= 0 && slot < count && grid[slot].id == kESelRandomCell;
    if (formStep) {
        e->chara = rowChara[e->form >= 0 && e->form < kChrGridForms ? e->form : 0];
    } else if (onRandom) {
        const int t = EntrySel_DrawCell(grid, count);
        if (t >= 0) {
            const int forms = Forms(grid[t]);
            e->chara = forms > 0 ? grid[t].form[Rand_Range(static_cast<u32>(forms))] : grid[t].id;
            // The item sets belong to the drawn fighter's cell, not to the random cell under the
            // cursor.
            slot = t;
        } else {
            e->chara = 0;
        }
    } else {
        e->chara = rowChara[col];
    }
    EntrySel_CustomItems(save, slot, e->custom, e->items);
}

void EntrySel_WriteEntrants(TourSession *s, const ESelEntry *entries, int entryNum) {
    if (entryNum > kTourMaxHumans) entryNum = kTourMaxHumans;
    for (int i = 0; i < entryNum; i++) {
        BrkEntrant &t = s->entrant[i];
        t.chara = entries[i].chara;
        t.costume = entries[i].costume;
        t.player = i;
        // Flags are added to what is already there, so the entrants must have been cleared before;
        // EntrySel_Init does that.
        t.flags |= kEntHuman;
        if (entries[i].custom != 0) {
            t.flags |= kEntCustom;
            std::memcpy(t.item, entries[i].items, sizeof t.item);
        }
    }
}
