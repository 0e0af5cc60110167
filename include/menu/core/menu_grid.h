// The select screens' shared grids and lists: the fighter grid (7 columns, cells with forms), the
// stage grid (6 stages a row and one extra position) and the music lists. The screens own the
// arrays and the cursor; these functions only read and step them.
#pragma once
#include "port/core/types.h"

// Fighter cell ids with a meaning of their own in the grid.
enum : s32 {
    kChrGridCols = 7,
    kChrGridForms = 7,
    kChrCellRandom = 161,  // the cursor may rest on it; never a fighter for the random pick
    kChrCellEmpty = 162,   // fighter not available; skipped by the cursor
    kChrCellCustom = 163,  // the custom-fighters cell
    kChrCellFiller = 164,  // hidden special cell or padding; skipped by the cursor
    kChrAlwaysFirst = 165, // 165..249: fighters without an unlock bit
    kChrAlwaysLast = 249,
    kChrGridCustomCells = 14,
};
// Stage ids and the stage grid's shape.
enum : s32 {
    kStgGridCols = 6,
    kStgGridExtra = 6,  // cursor column after the row's last stage (not a stage)
    kStgRandom = 35,
    kStgLocked = 36,
    kStgEmpty = 37,
    kStgPlaceholder = 38,
};
// Music list ids.
enum : s32 {
    kBgmRandom = 24,
    kBgmRandomOptions = 25,  // stands for 24 on the options screen
    kBgmLastTrack = 226,
};

// One fighter grid cell: a plain cell (formCount 0) or a cell offering forms.
struct ChrGridCell {
    s32 id;
    s32 formCount;
    s32 form[kChrGridForms];  // the first formCount are fighter ids
};
static_assert(sizeof(ChrGridCell) == 36);

// 0 for the empty and filler cells (162, 164), else 1.
int ChrGrid_IsSelectable(const ChrGridCell *cells, int index);
// Whether the cursor may rest on a cell id: below 162, 163, or 165..249.
int ChrGrid_CanRest(s32 id);
// Step *col right (6 wraps to 0) or left (0 wraps to 6) to the next cell of the row the cursor may
// rest on: 1, or 0 with *col unchanged when the walk came back to the start column.
int ChrGrid_MoveRight(const ChrGridCell *cells, s32 *col, int row);
int ChrGrid_MoveLeft(const ChrGridCell *cells, s32 *col, int row);
// Next row down (up), wrapping; on a cell the cursor may not rest on, slide right along that row,
// and on to the following row when the whole row fails. 1 when the cursor rests on a cell; 0 with
// the cursor unchanged when no row of the grid has such a cell.
int ChrGrid_MoveDown(const ChrGridCell *cells, s32 *col, s32 *row, int rows);
int ChrGrid_MoveUp(const ChrGridCell *cells, s32 *col, s32 *row, int rows);
// Step *index forwards (backwards) through 7 form ids, wrapping, skipping 161..164. 1 when it
// moved, 0 when no other form qualifies (index unchanged). Slots past the form count hold 164.
int ChrGrid_NextForm(const s32 *forms, s32 *index);
int ChrGrid_PrevForm(const s32 *forms, s32 *index);
// When the cell under the cursor is 161..164, moves the cursor to a cell it may rest on: along
// the row first, then down as ChrGrid_MoveDown. 1 when the cursor rests on such a cell.
int ChrGrid_FixCursor(const ChrGridCell *cells, s32 *col, s32 *row, int rows);
// Builds the visible grid from the roster grid for the current progress mode (unlocks of the
// save, mode classes, padding to whole rows). With custom non-null, fills the 14 custom-fighter
// cells from the save's records and writes the filled count to customCount (when the mode shows
// them; else custom and customCount stay as they are). out holds inCount rounded up to 7 cells.
void ChrGrid_Build(s32 *outCount, ChrGridCell *out, int inCount, const ChrGridCell *in,
                   s32 *customCount, ChrGridCell *custom);
// A random fighter among the grid's cells (each fighter once, with the first cell offering it):
// its id, with that cell's index in *pickedCell; -1 (pickedCell untouched) when none qualifies.
// eligible (may be null) filters candidates by side.
int ChrGrid_Random(const ChrGridCell *grid, int count, int side, int (*eligible)(int side, int id),
                   s32 *pickedCell);

// Whether the stage at index may be chosen: not negative, and 0..35, 39..98 or a listed added
// stage.
int StgGrid_IsSelectable(const s32 *ids, int index);
// Horizontal stage moves. Right: from column 5 to the extra position 6 (stop), from 6 to 0, else
// on to the next selectable stage. Left: down to the next selectable stage; below 0 lands on 6.
// 1 when the cursor moved; 0 (column unchanged) when the row has nowhere to go.
int StgGrid_MoveRight(const s32 *ids, s32 *col, int row);
int StgGrid_MoveLeft(const s32 *ids, s32 *col, int row);
// Steps right over columns 0..5 only, wrapping: 1 at a selectable stage, 0 back at the start.
int StgGrid_MoveRightWrap(const s32 *ids, s32 *col, int row);
// Vertical stage moves as the fighter grid's, 6 columns. Not from the extra position.
int StgGrid_MoveDown(const s32 *ids, s32 *col, s32 *row, int rows);
int StgGrid_MoveUp(const s32 *ids, s32 *col, s32 *row, int rows);
// Replaces the stages the save has not unlocked by placeholders (36 locked, 37 in versus).
void StgGrid_ApplyUnlocks(int count, s32 *ids);

// On the options screen (progress mode 62) every 24 becomes 25. Returns count.
int BgmList_ApplyUnlocks(int count, s32 *ids);
// Cleans a music list in place (drops random ids, ids outside 0..226 and repeats, appends 24 when
// random is set) and returns its new length. With random set, ids must have room for count + 1.
int Krv_BgmNormalize(int count, s32 *ids, int random);
// A random track of the list from the game's generator; a trailing 24 is not drawn. 0 when empty.
int Krv_BgmRandom(int count, const s32 *ids);
