// What the single and team picks share: the grid source of their section, stored picks checked
// against the grid, the custom item sets of a grid cell, and the portrait loader's steps.
#pragma once
#include <cstddef>

#include "menu/challenge/ub_main.h"
#include "menu/core/menu_grid.h"
#include "port/core/types.h"

enum : s32 {
    kUbGridCells = 165,
    kUbGridHeaderBytes = 16,
    kUbCustomSets = 4,      // no items, then three saved sets
    kUbBoardCustomSets = 1, // the board-game pick offers the empty set only
    kUbBoardPickMode = 21,
};

// Reads a grid source (`size` bytes: a 16-byte header whose first word is the cell count, then
// the cells) into `out` (kUbGridCells room): the count is clamped to the cells the data holds and
// to the room, each cell's form count to 0..7. Returns the count, or 0 with one "qor:" line when
// the data holds no cell.
s32 UbGrid_Read(const void *data, size_t size, ChrGridCell *out);

// A stored pick whose cell is missing or not selectable is cleared to zero (cursor 0, 0).
// Returns 1 when it was cleared.
int UbPick_ClearStale(UbMember *member, const ChrGridCell *grid, s32 count);
// Custom sets offered in progress mode `mode`.
s32 UbPick_CustomCount(s32 mode);
// The items of saved set `set` (0..2) of the fighter at grid cell `cell`; zero when the save keeps
// no record for that cell (only the first 97 cells have one).
void UbPick_SetItems(s32 cell, s32 set, u16 *items);

// Portrait loader: 1 request, 2 wait, 3 unpack, 4 idle, 5 and 6 a change requested.
enum : s32 {
    kUbLoadRequest = 1,
    kUbLoadWait = 2,
    kUbLoadUnpack = 3,
    kUbLoadIdle = 4,
    kUbLoadChange = 5,
    kUbLoadDrop = 6,
};
enum : s32 { kUbPortraitChange = 0x1, kUbPortraitLoaded = 0x2 };
struct UbPortrait {
    s32 state;
    s32 flags;  // kUbPortrait* bits
    s32 chara;
};
struct UbPortraitNeighbours {
    void (*cancel)();
    void (*request)(s32 chara);
    int (*idle)();  // the file queue has finished
    void (*unpack)();
    void (*drop)();
};
// One step a frame.
void UbPortrait_Step(UbPortrait *p, const UbPortraitNeighbours *n);
// Asks for the portrait of p->chara.
void UbPortrait_Change(UbPortrait *p);
// The screen may end only while the loader is idle.
bool UbPortrait_Idle(const UbPortrait *p);
