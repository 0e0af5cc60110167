// Fighter grid, stage grid and music lists shared by the select screens and the options screen.
#include "menu/core/menu_grid.h"

#include "maths/rand.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/roster_roll.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/save.h"

namespace {

// Mode classes of the fighter grid.
enum : unsigned {
    kHideCustom = 1u << 1,   // 163 and the custom list are hidden
    kHideRandom = 1u << 2,   // 161 is hidden
    kFlattenForms = 1u << 3, // form cells become plain cells of their first form
};

// Without a progress record the mode reads as 0, which matches none of the mode tests below, so
// the grids build unrestricted and the music list stays as it is.
int Mode() { return gProgress ? gProgress->mode : 0; }

// The order of the tests matters: mode 21 also lies in the 13 to 30 range, so it must be caught
// first or it would lose kFlattenForms.
unsigned ModeClass() {
    const int m = Mode();
    if (m == 21 || (m >= 48 && m <= 50)) return kHideCustom | kHideRandom | kFlattenForms;
    if (m >= 13 && m <= 30) return kHideCustom | kHideRandom;
    if (m >= 33 && m <= 35) return kHideCustom;
    if (m == 40 && gProgress->unk624 == 2) return kHideRandom;
    return 0;
}

bool IsSpecial(s32 id) { return id >= kChrCellRandom && id <= kChrCellFiller; }

// The always-open range passes even without a save. Other ids look up one bit in 64-bit words: id
// 70 is bit 6 of word 1.
bool Available(s32 id) {
    if (id >= kChrAlwaysFirst && id <= kChrAlwaysLast) return true;
    const SaveData *s = gSaveData.get();
    // The unlock bits cover 192 fighters; ids past them have none.
    if (!s || id < 0 || id >= 192) return false;
    return (s->charaBits[id >> 6] >> (id & 63)) & 1;
}

// Clamps the stored count so that loops over form[] stay inside the array.
int FormCount(const ChrGridCell &c) {
    return c.formCount < 0 ? 0 : c.formCount > kChrGridForms ? kChrGridForms : c.formCount;
}

// Filling form[] with the filler id matters to StepForm, which skips special ids and so finds no
// form to step to in a plain cell.
void SetPlain(ChrGridCell &c, s32 id) {
    c.id = id;
    c.formCount = 0;
    for (s32 &f : c.form) f = kChrCellFiller;
}

using RestTest = bool (*)(const void *cells, int index);

// RestTest takes an untyped array, so this test must be paired with ChrGridCell data and StageRest
// with plain stage ids.
bool FighterRest(const void *cells, int index) {
    return ChrGrid_CanRest(static_cast<const ChrGridCell *>(cells)[index].id);
}

bool StageRest(const void *ids, int index) {
    return StgGrid_IsSelectable(static_cast<const s32 *>(ids), index);
}

// Steps right from *col (wrapping after cols - 1) to a cell of the row that passes; false with
// *col unchanged when it came back to the start.
bool SlideRight(const void *cells, RestTest ok, int cols, s32 *col, int row) {
    // At most cols - 1 steps are taken, so the start cell itself is not tested; MoveVertical tests
    // it beforehand.
    int c = *col;
    for (int step = 1; step < cols; step++) {
        c = c >= cols - 1 ? 0 : c + 1;
        if (ok(cells, row * cols + c)) {
            *col = c;
            return true;
        }
    }
    return false;
}

// Vertical move: each row at most once (the start row last), so a grid without a cell to rest
// on ends the move instead of spinning for ever.
int MoveVertical(const void *cells, RestTest ok, int cols, s32 *col, s32 *row, int rows, int dir) {
    if (rows < 1 || *col < 0 || *col >= cols) return 0;
    int r = *row;
    for (int n = 0; n < rows; n++) {
        r = dir > 0 ? (r >= rows - 1 ? 0 : r + 1) : (r <= 0 ? rows - 1 : r - 1);
        // Works on a copy, so a row that fails leaves the caller's column alone and the next row
        // starts from the original one. As the start row comes last, a result of 1 can also mean
        // that the cursor stayed where it was.
        s32 c = *col;
        if (ok(cells, r * cols + c) || SlideRight(cells, ok, cols, &c, r)) {
            *row = r;
            *col = c;
            return 1;
        }
    }
    return 0;
}

// Walks the whole fixed array rather than a form count, relying on unused slots holding the filler
// id. With forms in slots 0 and 1, a step forward from 1 passes the fillers and wraps to 0; a lone
// form gives 0 and keeps the index.
int StepForm(const s32 *forms, s32 *index, int dir) {
    int i = *index;
    if (i < 0 || i >= kChrGridForms) return 0;
    for (int step = 1; step < kChrGridForms; step++) {
        i = dir > 0 ? (i >= kChrGridForms - 1 ? 0 : i + 1) : (i <= 0 ? kChrGridForms - 1 : i - 1);
        if (!IsSpecial(forms[i])) {
            *index = i;
            return 1;
        }
    }
    return 0;
}

// One visible cell from one roster cell.
void BuildCell(const ChrGridCell &in, ChrGridCell &out, unsigned cls) {
    // Locked forms are dropped and the rest close up: forms {a, b, c} with b locked become id a,
    // formCount 2 and form {a, c}. Flattening therefore shows the first available form, and a
    // single survivor becomes a plain cell with formCount 0.
    const int n = FormCount(in);
    if (n > 0) {
        s32 kept[kChrGridForms];
        int k = 0;
        for (int i = 0; i < n; i++)
            if (Available(in.form[i])) kept[k++] = in.form[i];
        if (k == 0) return SetPlain(out, kChrCellEmpty);
        SetPlain(out, kept[0]);
        if (k == 1 || (cls & kFlattenForms)) return;
        out.formCount = k;
        for (int i = 0; i < k; i++) out.form[i] = kept[i];
        return;
    }
    // The random and custom markers are settled before the unlock test, which would treat them as
    // fighter ids.
    if (in.id == kChrCellRandom) return SetPlain(out, (cls & kHideRandom) ? kChrCellFiller : in.id);
    if (in.id == kChrCellCustom) return SetPlain(out, (cls & kHideCustom) ? kChrCellFiller : in.id);
    SetPlain(out, Available(in.id) ? in.id : kChrCellEmpty);
}

bool UseGameGenerator() {
    return Port_NetSession() || Port_TagNetwork() || Port_GetEnv(Sw::Seed) != nullptr;
}

}  // namespace

// Every id below the empty marker passes, negative ones included, so this does not validate an id.
int ChrGrid_CanRest(s32 id) {
    return id < kChrCellEmpty || id == kChrCellCustom || (id >= kChrAlwaysFirst && id <= kChrAlwaysLast);
}

int ChrGrid_IsSelectable(const ChrGridCell *cells, int index) {
    const s32 id = cells[index].id;
    return id != kChrCellEmpty && id != kChrCellFiller;
}

int ChrGrid_MoveRight(const ChrGridCell *cells, s32 *col, int row) {
    return SlideRight(cells, FighterRest, kChrGridCols, col, row);
}

int ChrGrid_MoveLeft(const ChrGridCell *cells, s32 *col, int row) {
    int c = *col;
    for (int step = 1; step < kChrGridCols; step++) {
        c = c <= 0 ? kChrGridCols - 1 : c - 1;
        if (ChrGrid_CanRest(cells[row * kChrGridCols + c].id)) {
            *col = c;
            return 1;
        }
    }
    return 0;
}

int ChrGrid_MoveDown(const ChrGridCell *cells, s32 *col, s32 *row, int rows) {
    return MoveVertical(cells, FighterRest, kChrGridCols, col, row, rows, 1);
}

int ChrGrid_MoveUp(const ChrGridCell *cells, s32 *col, s32 *row, int rows) {
    return MoveVertical(cells, FighterRest, kChrGridCols, col, row, rows, -1);
}

int ChrGrid_NextForm(const s32 *forms, s32 *index) { return StepForm(forms, index, 1); }
int ChrGrid_PrevForm(const s32 *forms, s32 *index) { return StepForm(forms, index, -1); }

// Reads the cell before any check, so the cursor must already be inside the grid. The random cell
// counts as special here, so a cursor on it moves away although the cell is selectable.
int ChrGrid_FixCursor(const ChrGridCell *cells, s32 *col, s32 *row, int rows) {
    if (!IsSpecial(cells[*row * kChrGridCols + *col].id)) return 1;
    if (ChrGrid_MoveRight(cells, col, *row)) return 1;
    return ChrGrid_MoveDown(cells, col, row, rows);
}

// out needs room for inCount rounded up to a whole row. It must not overlap in, because the custom
// pass reads the original ids after out is written.
void ChrGrid_Build(s32 *outCount, ChrGridCell *out, int inCount, const ChrGridCell *in,
                   s32 *customCount, ChrGridCell *custom) {
    const unsigned cls = ModeClass();
    int n = inCount > 0 ? inCount : 0;
    for (int i = 0; i < n; i++) BuildCell(in[i], out[i], cls);
    if (n > 0)
        while (n % kChrGridCols) SetPlain(out[n++], kChrCellFiller);
    *outCount = n;
    // This exit leaves both custom and *customCount unwritten, so a caller that reads them
    // afterwards must have set them itself.
    if (!custom || (cls & kHideCustom)) return;
    const SaveData *save = gSaveData.get();
    int filled = 0;
    for (int slot = 0; slot < kChrGridCustomCells; slot++) {
        SetPlain(custom[slot], kChrCellEmpty);
        const s32 chara = save ? save->rec[slot].chara : -1;
        if (chara < 0) continue;
        for (int i = 0; i < inCount; i++) {
            if (in[i].id != chara) continue;
            // out[i] supplies the form list, but its id may have become the empty marker or
            // another form. Writing the saved id back keeps the slot on that fighter: a locked
            // plain fighter 5 still gives id 5 here.
            custom[slot] = out[i];
            custom[slot].id = chara;
            custom[slot].form[0] = chara;
            filled++;
            break;
        }
    }
    if (customCount) *customCount = filled;
}

// Each fighter enters the draw once, tied to the first cell that lists it. Cells {5}, {forms 7,
// 8}, {5} give ids 5, 7, 8 and cells 0, 1, 1, so roll 2 returns 8 and cell 1. With nobody eligible
// it returns -1 and leaves *pickedCell unwritten.
int ChrGrid_Random(const ChrGridCell *grid, int count, int side, int (*eligible)(int side, int id),
                   s32 *pickedCell) {
    bool listed[256] = {};
    s32 ids[256], cells[256];
    int n = 0;
    for (int i = 0; i < count; i++) {
        const ChrGridCell &c = grid[i];
        if (c.id < 0 || IsSpecial(c.id)) continue;
        const int forms = FormCount(c);
        for (int k = 0; k < (forms ? forms : 1); k++) {
            const s32 id = forms ? c.form[k] : c.id;
            // The bound protects listed[], and the duplicate test also keeps n within the 256
            // entries of ids and cells.
            if (id < 0 || id >= 256 || IsSpecial(id) || listed[id]) continue;
            if (eligible && !eligible(side, id)) continue;
            listed[id] = true;
            ids[n] = id;
            cells[n++] = i;
        }
    }
    if (n == 0) return -1;
    int r = UseGameGenerator() ? static_cast<int>(Rand_Range(static_cast<u32>(n))) : Port_RosterRoll(n);
    if (r < 0 || r >= n) r = 0;
    *pickedCell = cells[r];
    return ids[r];
}

int StgGrid_IsSelectable(const s32 *ids, int index) {
    const s32 id = ids[index];
    if (id < 0) return 0;
    if (id <= kStgRandom || (id >= 39 && id <= 98)) return 1;
    // The clamp keeps the scan inside the extra stage table whatever the count says.
    const int extra = gPortExtraStageCount < kPortStageMax ? gPortExtraStageCount : kPortStageMax;
    for (int i = 0; i < extra; i++)
        if (gPortExtraStages[i] == id) return 1;
    return 0;
}

int StgGrid_MoveRight(const s32 *ids, s32 *col, int row) {
    const s32 start = *col;
    int c = start;
    // From the extra column an unselectable row takes kStgGridCols tests plus one more pass to
    // return there, hence <=. The extra column is entered without a selectable test.
    for (int step = 0; step <= kStgGridCols; step++) {
        if (c == kStgGridCols - 1) {
            c = kStgGridExtra;
            break;
        }
        c = c >= kStgGridExtra ? 0 : c + 1;
        if (StgGrid_IsSelectable(ids, row * kStgGridCols + c)) break;
    }
    *col = c;
    return c != start;
}

// Stepping below column 0 lands on the extra column, so the loop ends even when no stage in the
// row is selectable.
int StgGrid_MoveLeft(const s32 *ids, s32 *col, int row) {
    const s32 start = *col;
    int c = start > kStgGridExtra ? kStgGridExtra : start;
    for (;;) {
        if (--c < 0) {
            c = kStgGridExtra;
            break;
        }
        if (StgGrid_IsSelectable(ids, row * kStgGridCols + c)) break;
    }
    *col = c;
    return c != start;
}

// Unlike StgGrid_MoveRight, this skips the extra column and tests the start cell last, so it
// returns 1 without moving when that is the only selectable one.
int StgGrid_MoveRightWrap(const s32 *ids, s32 *col, int row) {
    const s32 start = *col;
    for (int step = 0; step < kStgGridCols; step++) {
        *col = *col >= kStgGridCols - 1 ? 0 : *col + 1;
        if (StgGrid_IsSelectable(ids, row * kStgGridCols + *col)) return 1;
    }
    *col = start;
    return 0;
}

// MoveVertical refuses columns of kStgGridCols or more, so such a cursor gets 0 and stays put.
int StgGrid_MoveDown(const s32 *ids, s32 *col, s32 *row, int rows) {
    return MoveVertical(ids, StageRest, kStgGridCols, col, row, rows, 1);
}

int StgGrid_MoveUp(const s32 *ids, s32 *col, s32 *row, int rows) {
    return MoveVertical(ids, StageRest, kStgGridCols, col, row, rows, -1);
}

void StgGrid_ApplyUnlocks(int count, s32 *ids) {
    const SaveData *save = gSaveData.get();
    const u64 bits = save ? save->stageBits : 0;
    const bool versus = Mode() == 40;
    for (int i = 0; i < count; i++) {
        const s32 id = ids[i];
        if (id == kStgRandom || (id >= 39 && id <= 98)) continue;
        const bool unlocked = (bits >> (id & 63)) & 1;
        // In mode 40, stages 4 and 27 are withheld either way: empty when unlocked, locked
        // otherwise. In other modes an unlocked one keeps its id.
        if ((id == 4 || id == 27) && versus) ids[i] = unlocked ? kStgEmpty : kStgLocked;
        else if (!unlocked) ids[i] = kStgLocked;
    }
}

// Only swaps the random marker in mode 62; the count comes back unchanged.
int BgmList_ApplyUnlocks(int count, s32 *ids) {
    if (Mode() != 62) return count;
    for (int i = 0; i < count; i++)
        if (ids[i] == kBgmRandom) ids[i] = kBgmRandomOptions;
    return count;
}

// Compacts in place, which works because n never passes i. For valid tracks a and b, {a, random,
// a, b} becomes {a, b, random} when random is set. The array needs room for count + 1 entries,
// since the marker is appended even if nothing was dropped.
int Krv_BgmNormalize(int count, s32 *ids, int random) {
    bool kept[kBgmLastTrack + 1] = {};
    int n = 0;
    for (int i = 0; i < count; i++) {
        const s32 id = ids[i];
        if (id < 0 || id > kBgmLastTrack || id == kBgmRandom || id == kBgmRandomOptions || kept[id]) continue;
        kept[id] = true;
        ids[n++] = id;
    }
    if (random) ids[n++] = kBgmRandom;
    return n;
}

int Krv_BgmRandom(int count, const s32 *ids) {
    if (count <= 0) return 0;
    // Looks for the random marker in the last place only, where Krv_BgmNormalize puts it, and
    // leaves it out of the draw. A list holding nothing else gives 0.
    const int n = ids[count - 1] == kBgmRandom ? count - 1 : count;
    if (n == 0) return 0;
    return ids[Rand_Range(static_cast<u32>(n))];
}
