// The picks' shared input steps (grid, forms, custom item set, item panel, item help, colour) and
// their shared drawing of the plates and the last steps.
#include "menu/challenge/ub_pick_steps.h"

#include <cstdio>

#include "menu/challenge/ub_pick.h"
#include "menu/challenge/ub_screen.h"
#include "menu/challenge/ub_team_sel.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_win.h"
#include "menu/select/item_panel.h"
#include "port/overlay/menu_parts.h"

namespace {

// Walks one fighter pick through its steps: grid, form if the cell has any and the hook asks for
// it, custom set, then colour, with a side trip from the custom set to the item panel and its
// help. UbPick_Input sends each call to the handler of the current step, and the handlers change
// s->step themselves. The choice builds up in s->entry, while the hooks let the owning screen
// refill the row, load the portrait and decide what a confirm leads to. The fighter and items are
// written into the entry only when the colour is confirmed.
const UbScreenNeighbours &N() { return Ub_Sn(); }
void Se(int bank, int id) { N().playSe(bank, id); }

// Grid sounds (bank 2).
enum : int { kSeGridSide = 0, kSeReelDown = 1, kSeReelUp = 2, kSeForm = 41 };

// The remainder of a negative number is negative in C++, hence the second step: for -1 in 4 it
// goes -1, then 3, then 3. An empty range gives 0 instead of dividing by zero.
s32 Wrap(s32 v, s32 n) { return n <= 0 ? 0 : ((v % n) + n) % n; }

// UbPick_Chara reads the row's ids and the form flag, so both must be up to date before this is
// called.
void Refresh(UbPickState *s, const UbPickHooks *h) {
    s->image = UbPick_Chara(s);
    h->changeImage(h->ctx);
}

void GridStep(UbPickState *s, const UbPickHooks *h, u32 pressed, u32 repeat) {
    UbMember &m = s->entry;
    if (repeat & (kUbLeft | kUbRight)) {
        const int moved = (repeat & kUbLeft) ? ChrGrid_MoveLeft(h->grid, &m.col, m.row)
                                             : ChrGrid_MoveRight(h->grid, &m.col, m.row);
        // A move that went nowhere makes no sound and does not reload the portrait.
        if (!moved) return;
        Refresh(s, h);
        Se(2, kSeGridSide);
        return;
    }
    // With a single row, up and down fall through, so a confirm or back in the same call is still
    // handled.
    if ((repeat & (kUbUp | kUbDown)) && h->rows >= 2) {
        const bool down = (repeat & kUbDown) != 0;
        N().gotoLabel(h->chips, down ? "fl_reel_down" : "fl_reel_up");
        s->rowAnim = 1;
        if (down) ChrGrid_MoveDown(h->grid, &m.col, &m.row, h->rows);
        else ChrGrid_MoveUp(h->grid, &m.col, &m.row, h->rows);
        h->rowFromGrid(h->ctx);
        Refresh(s, h);
        Se(2, down ? kSeReelDown : kSeReelUp);
        return;
    }
    if (pressed & kUbConfirm) {
        const s32 cell = UbPick_Cell(s, h->count);
        if (cell < 0) return;
        const bool forms = h->grid[cell].formCount > 0;
        // The hook decides where the confirm leads: to the forms, to the custom sets, or, with
        // another value, nowhere. The column is a valid index here because UbPick_Cell has already
        // accepted it.
        const s32 r = h->gridConfirm(h->ctx, s->rowChara[m.col], forms ? 1 : 0);
        if (r == kUbPickForms) {
            // Set before Refresh, since it makes UbPick_Chara index the row by form instead of by
            // column.
            s->flags |= kUbPickForm;
            // The form may be left from another cell: form 3 on a cell with 2 forms starts again
            // at 0.
            if (m.form < 0 || m.form >= h->grid[cell].formCount) m.form = 0;
            N().gotoLabel(h->chips, "fl_form");
            s->rowAnim = 1;
            h->rowFromForms(h->ctx);
            Refresh(s, h);
            s->step = kUbStepForm;
        } else if (r == kUbPickCustom) {
            UbPick_OpenCustom(s, h);
        }
        return;
    }
    if (pressed & kUbBack) h->gridBack(h->ctx);
}

void FormStep(UbPickState *s, const UbPickHooks *h, u32 pressed, u32 repeat) {
    UbMember &m = s->entry;
    if (repeat & (kUbLeft | kUbRight)) {
        const int moved = (repeat & kUbLeft) ? ChrGrid_PrevForm(s->rowChara, &m.form)
                                             : ChrGrid_NextForm(s->rowChara, &m.form);
        if (!moved) return;
        Refresh(s, h);
        Se(2, kSeGridSide);
    } else if (pressed & kUbConfirm) {
        if (h->formConfirm(h->ctx, UbPick_Chara(s)) == kUbPickCustom) UbPick_OpenCustom(s, h);
    } else if (pressed & kUbBack) {
        // Column and row were not touched while choosing a form, so clearing the flag and
        // refilling the row returns to the same cell.
        s->flags &= ~kUbPickForm;
        N().gotoLabel(h->chips, "fl_form");
        s->rowAnim = 1;
        h->rowFromGrid(h->ctx);
        Refresh(s, h);
        s->step = kUbStepGrid;
        Se(2, kSeForm);
    }
}

void CustomStep(UbPickState *s, const UbPickHooks *h, u32 pressed, u32 repeat) {
    UbMember &m = s->entry;
    if ((repeat & (kUbUp | kUbDown)) && s->customCount >= 2) {
        // The clip name is built from entry.plate, so the old plate must be switched off before
        // the number changes and the new one lit after it.
        UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_off_start");
        // Plate 0 stands for no custom set and plate n for set n - 1, so customCount includes
        // plate 0. With a count of 4, up from plate 0 goes to plate 3.
        m.plate = Wrap(m.plate + ((repeat & kUbDown) ? 1 : -1), s->customCount);
        UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_on_start");
        // Opens the item panel, only on a fresh press and only for a plate that has a set behind
        // it.
        Se(1, kUbSeCursor);
    } else if ((pressed & kUbRight) && m.plate > 0) {
        UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_ok");
        const s32 cell = UbPick_Cell(s, h->count);
        ItemPanel_SetChara(0, s->image, cell, m.plate - 1, 0);
        ItemPanel_Show(0);
        s->flags |= kUbPickPanel;
        s->step = kUbStepItems;
        Se(1, kUbSeCursor);
    } else if (pressed & kUbConfirm) {
        N().gotoLabel(h->plates, "fl_color_in");
        UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_ok");
        UbPick_ClipGoto(s, h->plates, kUbClipColor, "fl_on_start");
        s->step = kUbStepColor;
        Se(1, kUbSeConfirm);
    } else if (pressed & kUbBack) {
        N().gotoLabel(h->plates, "fl_custom_cansel");
        UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_off_start");
        // The form flag remembers which step led here, and so both the chip to light again and the
        // step to return to.
        const bool form = (s->flags & kUbPickForm) != 0;
        UbPick_ClipGoto(s, h->chips, form ? kUbClipFormChip : kUbClipChip, "fl_on_start");
        s->step = form ? kUbStepForm : kUbStepGrid;
        Se(1, kUbSeBack);
    }
}

void ItemsStep(UbPickState *s, const UbPickHooks *h) {
    // A positive result is an item number plus one, so 3 opens the help for item 2; a negative one
    // closes the panel, and 0 stays in this step.
    const s32 r = ItemPanel_Input(0, 0);
    if (r > 0) {
        ItemHelp_Open();
        s->helpItem = r - 1;
        s->step = kUbStepHelp;
    } else if (r < 0) {
        ItemPanel_Hide(0);
        s->flags &= ~kUbPickPanel;
        UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_on_start");
        s->step = kUbStepCustom;
    }
}

void ColorStep(UbPickState *s, const UbPickHooks *h, u32 pressed, u32 repeat) {
    UbMember &m = s->entry;
    if (repeat & (kUbLeft | kUbRight)) {
        if (s->colorCount < 1) return;
        UbPick_ClipGoto(s, h->plates, kUbClipColor, "fl_off_start");
        m.color = Wrap(m.color + ((repeat & kUbRight) ? 1 : -1), s->colorCount);
        UbPick_ClipGoto(s, h->plates, kUbClipColor, "fl_on_start");
        Se(1, kUbSeCursor);
    } else if (pressed & kUbConfirm) {
        s->rowAnim = 0;
        N().gotoLabel(h->plates, "fl_color_ok");
        UbPick_ClipGoto(s, h->plates, kUbClipColor, "fl_ok");
        UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_off_start");
        // The fighter is resolved here from the form or column, and the items are copied from the
        // chosen set or zeroed for plate 0. Both must be in the entry before colorDone runs. The
        // step is not changed here, so moving on is left to that hook.
        m.chara = UbPick_Chara(s);
        if (m.plate > 0) UbPick_SetItems(UbPick_Cell(s, h->count), m.plate - 1, m.items);
        else for (u16 &i : m.items) i = 0;
        h->colorDone(h->ctx);
        Se(1, kUbSeConfirm);
    } else if (pressed & kUbBack) {
        N().gotoLabel(h->plates, "fl_color_cansel");
        UbPick_ClipGoto(s, h->plates, kUbClipColor, "fl_off_start");
        UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_on_start");
        s->step = kUbStepCustom;
        Se(1, kUbSeBack);
    }
}

}  // namespace

// Chip clips are numbered from 0 and plate clips from 1: column 5 is mc_chara_chip_005, while
// plate 0 is mc_custom_plate_1. The name comes from the entry as it is now, so callers must order
// their changes around this call.
void UbPick_ClipGoto(const UbPickState *s, Flash *clip, s32 kind, const char *label) {
    char name[32];
    switch (kind) {
    case kUbClipChip: std::snprintf(name, sizeof name, "mc_chara_chip_%03d", static_cast<int>(s->entry.col)); break;
    case kUbClipFormChip: std::snprintf(name, sizeof name, "mc_chara_chip_%03d", static_cast<int>(s->entry.form)); break;
    case kUbClipCustom: std::snprintf(name, sizeof name, "mc_custom_plate_%d", static_cast<int>(s->entry.plate + 1)); break;
    case kUbClipColor: std::snprintf(name, sizeof name, "mc_color_plate_%d", static_cast<int>(s->entry.color + 1)); break;
    default: return;
    }
    N().clipGoto(clip, name, label);
}

// The same row array holds either grid cells or forms; kUbPickForm tells which index applies. An
// index outside the row gives kUbEmptyChip.
s32 UbPick_Chara(const UbPickState *s) {
    const s32 i = (s->flags & kUbPickForm) ? s->entry.form : s->entry.col;
    return i >= 0 && i < kChrGridCols ? s->rowChara[i] : kUbEmptyChip;
}

// Returns -1 for a position off the grid, including the unfilled end of the last row. The product
// is taken in 64 bits so that a large row cannot overflow it.
s32 UbPick_Cell(const UbPickState *s, s32 count) {
    const UbMember &m = s->entry;
    if (m.col < 0 || m.col >= kChrGridCols || m.row < 0) return -1;
    const s64 cell = static_cast<s64>(m.row) * kChrGridCols + m.col;
    return cell < count ? static_cast<s32>(cell) : -1;
}

void UbPick_OpenCustom(UbPickState *s, const UbPickHooks *h) {
    UbMember &m = s->entry;
    N().gotoLabel(h->plates, "fl_custom_in");
    UbPick_ClipGoto(s, h->chips, (s->flags & kUbPickForm) ? kUbClipFormChip : kUbClipChip, "fl_ok");
    // A remembered plate or colour may not fit this fighter or screen. The plate falls back to 0,
    // and ChrTbl_WrapCostume, given s->image, adjusts the colour and supplies the count that
    // ColorStep wraps by. This happens before the custom plate is lit, as its clip is named after
    // the plate.
    if (m.plate < 0 || m.plate >= s->customCount) m.plate = 0;
    s->colorCount = ChrTbl_WrapCostume(s->image, &m.color);
    if (m.color < 0) m.color = 0;
    UbPick_ClipGoto(s, h->plates, kUbClipCustom, "fl_on_start");
    s->step = kUbStepCustom;
}

void UbPick_Input(UbPickState *s, const UbPickHooks *h, u32 pressed, u32 repeat) {
    switch (s->step) {
    case kUbStepGrid: GridStep(s, h, pressed, repeat); break;
    case kUbStepForm: FormStep(s, h, pressed, repeat); break;
    case kUbStepCustom: CustomStep(s, h, pressed, repeat); break;
    // The item panel reads its own input, so the buttons are not passed on.
    case kUbStepItems: ItemsStep(s, h); break;
    case kUbStepHelp:
        if (pressed & (kUbConfirm | kUbBack)) {
            ItemHelp_Close();
            s->step = kUbStepItems;
            Se(1, kUbSeBack);
        }
        break;
    case kUbStepColor: ColorStep(s, h, pressed, repeat); break;
    default: break;
    }
}

// customLit is a count, not an index: 1 lights only the first plate and leaves the others at 0.3.
// Of the colour plates just the chosen one is shown, and none if it lies outside colorCount.
void UbPick_DrawPlates(Flash *plates, s32 customLit, s32 color, s32 colorCount) {
    constexpr f32 kLit = F32(0x3F800000), kDim = F32(0x3E99999A);  // 1, 0.3
    Clip_Use(plates);
    char plate[32];
    for (int n = 1; n <= kUbCustomSets; n++) {
        std::snprintf(plate, sizeof plate, "mc_custom_plate_%d", n);
        Clip_Color(plate, n - 1 < customLit ? kLit : kDim);
    }
    for (int n = 1; n <= kUbColorPlates; n++) {
        std::snprintf(plate, sizeof plate, "mc_color_plate_%d", n);
        Clip_Show(plate, n - 1 == color && n - 1 < colorCount);
    }
}

// The portrait is bound only while the flashes are drawn and released straight after, so later
// drawing does not pick it up. Message window, item panel and help follow in that order, after the
// flashes.
void UbPick_DrawTail(Flash *flashes, int count, GAddr portrait, s32 voiceLine, s32 helpItem) {
    Flash_PortPortraits(portrait, 0);
    for (int i = 0; i < count; i++) Flash_Draw(&flashes[i]);
    Flash_PortPortraits(0, 0);
    MsgWin_Draw(0, 0, voiceLine);
    ItemPanel_Draw(0);
    ItemHelp_Draw(helpItem);
    Port_MenuPage(0);
}

void UbPick_RowChips(const UbPickState *s, const ChrGridCell *grid, s32 count, s32 ids[kChrGridCols]) {
    const s32 row = s->entry.row;
    for (int i = 0; i < kChrGridCols; i++) {
        const s64 cell = static_cast<s64>(row) * kChrGridCols + i;
        // Columns past the end of a partly filled last row, or in a negative row, get the filler
        // id.
        ids[i] = row >= 0 && cell < count ? grid[cell].id : kChrCellFiller;
    }
}

void UbPick_FormChips(const UbPickState *s, const ChrGridCell *grid, s32 count, s32 ids[kChrGridCols]) {
    const s32 cell = UbPick_Cell(s, count);
    const ChrGridCell *c = cell >= 0 ? &grid[cell] : nullptr;
    // Reading form[i] relies on formCount having been limited to kChrGridForms, as UbGrid_Read
    // does.
    for (int i = 0; i < kChrGridCols; i++) ids[i] = c && i < c->formCount ? c->form[i] : kUbEmptyChip;
}
