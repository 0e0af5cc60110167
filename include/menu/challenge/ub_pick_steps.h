// The input steps the single and team picks share: the grid, the forms of a cell, the custom item
// set (with the item panel and its help) and the costume colour. Each screen keeps one UbPickState
// for the member being built and hands in what differs through UbPickHooks.
#pragma once
#include "gfx/flash.h"
#include "menu/challenge/ub_main.h"
#include "menu/core/menu_grid.h"
#include "port/core/types.h"

// Input steps.
enum : s32 {
    kUbStepGrid = 0,
    kUbStepForm = 1,
    kUbStepCustom = 2,
    kUbStepItems = 3,
    kUbStepHelp = 4,
    kUbStepColor = 5,
    kUbStepSlots = 6,  // the team pick's slot row
};
// State flags (the portrait loader's kUbPortrait* bits are the low two).
enum : s32 {
    kUbPickForm = 0x40,      // choosing among the forms of the cell
    kUbPickNoFace = 0x400,   // no portrait for this slot
    kUbPickPanel = 0x800,    // the item panel is open
};
// Sub-clip kinds of UbPick_ClipGoto.
enum : s32 { kUbClipChip = 0, kUbClipFormChip = 1, kUbClipCustom = 2, kUbClipColor = 5 };
enum : s32 { kUbColorPlates = 8, kUbEmptyChip = 164 };

struct UbPickState {
    UbMember entry;  // the member being built
    s32 rowChara[kChrGridCols];
    s32 prevRowChara[kChrGridCols];
    s32 flags;
    s32 image;  // fighter whose portrait and names show
    s32 step;
    s32 rowAnim;  // a reel or form animation runs
    s32 helpItem;
    s32 customCount;
    s32 colorCount;
};

struct UbPickHooks {
    void *ctx;
    Flash *chips;   // clip of the grid's chips
    Flash *plates;  // clip of the custom and colour plates
    const ChrGridCell *grid;
    s32 count;  // grid cells
    s32 rows;
    // Refill rowChara (and the chip textures) from the grid row, or from the cell's forms.
    void (*rowFromGrid)(void *ctx);
    void (*rowFromForms)(void *ctx);
    void (*changeImage)(void *ctx);
    // Confirm on the grid (kUbPick* of ub_team_sel.h: refused, forms, custom) and on a form; they
    // play the confirm or refusal sound.
    s32 (*gridConfirm)(void *ctx, s32 chara, s32 hasForms);
    s32 (*formConfirm)(void *ctx, s32 chara);
    // Back on the grid; the colour confirmed (the member is whole).
    void (*gridBack)(void *ctx);
    void (*colorDone)(void *ctx);
};

// Plays `label` on the sub-clip of `kind` for the state's member (kinds 3 and 6 do nothing).
void UbPick_ClipGoto(const UbPickState *s, Flash *clip, s32 kind, const char *label);
// The fighter under the cursor (the form's while choosing a form).
s32 UbPick_Chara(const UbPickState *s);
// The grid cell of the member's cursor, or -1 off the grid.
s32 UbPick_Cell(const UbPickState *s, s32 count);
// One input step (pressed / repeat: pad 0's game masks).
void UbPick_Input(UbPickState *s, const UbPickHooks *h, u32 pressed, u32 repeat);
// The custom step opens (clip "fl_custom_in", the chosen chip "fl_ok"); the confirm hook played its sound.
void UbPick_OpenCustom(UbPickState *s, const UbPickHooks *h);

// The chips of the member's grid row (filler past the grid), or of its cell's forms (the empty
// chip past them): the ids a screen binds to its row of chip textures.
void UbPick_RowChips(const UbPickState *s, const ChrGridCell *grid, s32 count, s32 ids[kChrGridCols]);
void UbPick_FormChips(const UbPickState *s, const ChrGridCell *grid, s32 count, s32 ids[kChrGridCols]);

// The pick screens' plates: the custom set plates lit below `customLit` (dimmed from it), the
// colour plate of `color` shown when it is one of `colorCount`.
void UbPick_DrawPlates(Flash *plates, s32 customLit, s32 color, s32 colorCount);
// The pick screens' last drawing steps: every clip with the portrait texture, the voice window,
// the item panel and the item help; then leaves the menu page.
void UbPick_DrawTail(Flash *flashes, int count, GAddr portrait, s32 voiceLine, s32 helpItem);
