// The fighter customisation screen: its record and resources, the frame loop, the input of every
// state, the two dialogs, the face loading and the switch between the slot and item lists.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/collection/evo.h"
#include "menu/collection/ftr_cust.h"
#include "menu/collection/item_help.h"
#include "menu/collection/password_window.h"
#include "menu/collection/save_on_leave.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"

namespace {

constexpr int kFaceFileBase = 1820;  // fighter n's face is file 1820 + n
constexpr int kFaceFileBytes = 92160;
constexpr int kFaceResBytes = 130 * 1024;
constexpr int kBgFile = 960, kBgFileVariant = 1756;
constexpr int kNameBoxPreset = 1, kFormBoxPreset = 3, kItemBoxPreset = 6;
constexpr f32 kListRowsF = F32(0x40C51EB8);  // 6.16
// Frames counted down after a positive answer before it takes effect. The frame that reads the
// answer already counts one, so the action falls 11 frames later.
constexpr int kDialogConfirmFrames = 12;
constexpr int kMsgPay = 0, kMsgRemoveAll = 1;
constexpr u32 kPageStatus = 1;  // pad status of a pad without shoulder pages

// Sections of the unpacked pack.
enum : int {
    kSecHelp = 2,
    kSecClip0 = 13,
    kSecClip1 = 23,
    kSecClip2 = 31,
    kSecDialog = 32,
    kSecGrid = 33,
    kSecNames = 34,
    kSecForms = 35,
    kSecChips = 36,
    kSecItemNames = 37,
    kSecPassWin = 38,
    kSecDialogText = 39,
};
// The cells start 16 bytes into the grid section. FtrCust_ReadGrid reads only the first four of
// those bytes, as the cell count.
constexpr u32 kGridCellsAt = 16;

// One line of a texture table: the table slot to fill, the pack section that holds the texture
// file, and the record inside that file. The fields are s8, so none can go past 127.
struct Pick {
    s8 slot, section, record;
};
// Slots 32 and 33 have no pick. Fill leaves them as the zeroed record has them.
constexpr Pick kTex0[] = {{0, 12, 0},  {1, 5, 0},   {2, 5, 1},   {3, 5, 2},   {4, 6, 0},   {5, 5, 3},   {6, 6, 1},
                          {7, 7, 0},   {8, 7, 1},   {9, 7, 2},   {10, 11, 2}, {11, 7, 4},  {12, 7, 3},  {13, 7, 5},
                          {14, 9, 0},  {15, 9, 1},  {16, 9, 2},  {17, 3, 0},  {18, 4, 0},  {19, 3, 2},  {20, 3, 1},
                          {21, 4, 1},  {22, 3, 3},  {23, 4, 2},  {24, 22, 1}, {25, 3, 4},  {26, 4, 3},  {27, 8, 0},
                          {28, 8, 1},  {29, 8, 2},  {30, 17, 0}, {31, 17, 2}, {34, 10, 0}, {35, 11, 0}, {36, 10, 1},
                          {37, 10, 2}, {38, 10, 3}, {39, 10, 4}, {40, 11, 1}, {41, 16, 0}};
// The gaps matter: slots 8 and 11 to 16 belong to the chips of the current row, and those from 18
// up to the chips of the row before. FtrCust_SetRowChips writes both groups while the screen runs,
// so a new pick must not land there.
constexpr Pick kTex1[] = {{0, 18, 0}, {1, 19, 1}, {2, 18, 1}, {3, 21, 0},  {4, 19, 2},
                          {5, 19, 4}, {6, 19, 3}, {7, 20, 0}, {10, 22, 0}, {17, 22, 1}};
constexpr Pick kTex2[] = {{0, 14, 1},  {1, 14, 0},  {2, 11, 0},  {3, 10, 1},  {4, 10, 2},  {5, 10, 3},  {6, 14, 2},
                          {7, 30, 0},  {8, 22, 1},  {9, 15, 0},  {10, 25, 4}, {11, 26, 0}, {12, 28, 0}, {13, 28, 0},
                          {15, 29, 0}, {16, 27, 1}, {17, 27, 0}, {18, 26, 1}, {19, 25, 0}, {20, 25, 2}, {21, 25, 1},
                          {22, 25, 3}, {23, 24, 1}, {24, 24, 0}, {25, 24, 2}};
// Chip slots of the grid columns in tex1, and where the previous chips go.
constexpr s32 kChipSlot[kChrGridCols] = {8, 11, 12, 13, 14, 15, 16};
// Previous chips sit side by side from here. The old chip of column 2, for example, moves from
// slot 12 to slot 20.
constexpr s32 kPrevChipSlot = 18;

// N is deduced from the array, so a table can grow without a count to keep in step. The
// destination must be large enough for the highest slot listed, since nothing checks it here.
template <size_t N>
void Fill(GAddr res, GAddr *table, const Pick (&picks)[N]) {
    for (const Pick &p : picks) table[p.slot] = MenuPack_TexEntry(MenuPack_TexFile(res, p.section), p.record);
}

SaveData *Save() { return gSaveData.get(); }

// A bare texture file in a heap block, relocated in place; 0 when it does not hold together.
GAddr RelocTex(GAddr file) {
    // The check is bounded by the bytes left in the heap block and has to pass before the offsets
    // are relocated, because relocation writes into the file itself.
    if (!file || !MenuPack_TexFileOk(file, Heap_BytesFrom(file))) return 0;
    GAddr out;
    Res_RelocateOffsets(&out, file, Port_Ptr<TexFile>(file));
    return file;
}
// While the hold bit is set, FtrCust_Run keeps drawing but skips the animation step, the input and
// the exit test.
bool Held() { return gProgress && (gProgress->flags & kEvoHoldBit); }
void MarkUnsaved() {
    if (gProgress) gProgress->flags |= kProgressUnsaved;
}
// A missing save or an item number out of range counts as not owned, so callers may pass the -1
// that Highlighted returns.
bool Owned(int item) {
    const SaveData *s = Save();
    return s && item >= 0 && item < kSaveItemCount && (s->item[item] & kSaveItemOwned);
}
void ClearNew(int item) {
    if (SaveData *s = Save(); s && item >= 0 && item < kSaveItemCount) s->item[item] &= ~kSaveItemNew;
}

void Se(int bank, int id) { gEvo.se(bank, id); }
// Moves the clip without naming a part of it; GotoNamed aims at one named child clip.
// FtrCust_ClipGoto builds those child names from the cursors.
void Goto(FtrCust *c, int flash, const char *label) { gEvo.clipGoto(&c->flash[flash], nullptr, nullptr, label); }
void GotoNamed(FtrCust *c, int flash, const char *name, const char *label) {
    gEvo.clipGoto(&c->flash[flash], nullptr, name, label);
}

// Cells are stored row by row. With seven columns, column 3 of row 2 is cell 17.
int CellIndex(const FtrCust *c) { return c->side.col + kChrGridCols * c->side.row; }

// Call this after the cursor has moved. It derives everything that depends on the position: cell,
// fighter, status and face.
void AfterGridMove(FtrCust *c) {
    const int cell = CellIndex(c);
    c->cell = cell;
    // The fighter comes from the chips of the visible row, not from the cells. After a change of
    // row FtrCust_SetRowChips must therefore run first, or the fighter of the old row would be
    // picked.
    c->chara = c->side.chip[c->side.col];
    FtrCust_RefreshStatus(c);
    FtrCust_RequestFace(c);
}

// Item number under the cursor of the current tab, or -1 when that tab is empty.
int Highlighted(const FtrCust *c) {
    const FtrItemList &l = c->list;
    return l.count[l.tab] > 0 ? l.ids[l.tab][l.cur[l.tab]] : -1;
}

// ---- input by state ---------------------------------------------------------------------------

void InputGrid(FtrCust *c, int *result, u32 press, u32 rep) {
    FtrCustSide &s = c->side;
    if (rep & (kGameLeft | kGameRight)) {
        // The clip name is built from the current column, so the light goes off before the move
        // and on after it. With the order changed, the wrong chip would be switched. The same off,
        // move, on pattern returns in the other states.
        FtrCust_ClipGoto(c, 1, 0, 0, "fl_off_start");
        if (rep & kGameLeft) ChrGrid_MoveLeft(c->cells, &s.col, s.row);
        else ChrGrid_MoveRight(c->cells, &s.col, s.row);
        FtrCust_ClipGoto(c, 1, 0, 0, "fl_on_start");
        Se(2, 0);
        AfterGridMove(c);
    } else if ((rep & (kGameUp | kGameDown)) && c->rows >= 2) {
        // Up plays the downward reel and down the upward one, because the row slides against the
        // direction of the cursor.
        const bool up = rep & kGameUp;
        Goto(c, 1, up ? "fl_reel_down" : "fl_reel_up");
        // Stays set while the reel runs; FtrCust_Update clears it when the grid clip raises
        // trigger bit 1.
        s.mask = 1;
        FtrCust_ClipGoto(c, 1, 0, 0, "fl_off_start");
        if (up) ChrGrid_MoveUp(c->cells, &s.col, &s.row, c->rows);
        else ChrGrid_MoveDown(c->cells, &s.col, &s.row, c->rows);
        FtrCust_ClipGoto(c, 1, 0, 0, "fl_on_start");
        // Loads the chips of the new row and keeps the old ones for the reel. It needs the updated
        // row and must come before AfterGridMove.
        FtrCust_SetRowChips(c);
        Se(2, up ? 2 : 1);
        AfterGridMove(c);
    } else if (press & kGameCross) {
        Goto(c, 0, "fl_menu_in");
        Goto(c, 1, "fl_out");
        FtrCust_ClipGoto(c, 1, 0, 0, "fl_ok");
        FtrCust_ClipGoto(c, 0, 1, 0, "fl_on_start");
        FtrCust_ClipGoto(c, 0, 2, 0, "fl_on_start");
        c->cur[3] = 0;
        c->state = kFtrStateMenu;
        Se(1, 1);
    } else if (press & kGameTriangle) {
        FtrCust_ClipGoto(c, 1, 0, 0, "fl_off_start");
        Goto(c, 0, "fl_chara_sele_cansel");
        // Leaving only starts the fade here. FtrCust_Run ends its loop once the fade is done, and
        // the result of 0 replaces the default of 1.
        ColorFade_StartOut(0, 0, 0, kEvoFadeFrames);
        *result = 0;
        Se(1, 2);
    }
}

void InputMenu(FtrCust *c, u32 press, u32 rep) {
    // cur[1] is the menu line, 0 to 2 with wrap: the slot list, the password window or the
    // payment. Left and right choose one of three sets through cur[2], whatever the line.
    if (rep & (kGameUp | kGameDown)) {
        FtrCust_ClipGoto(c, 0, 1, 0, "fl_off_start");
        c->cur[1] = EvoTop_Wrap(c->cur[1] + ((rep & kGameUp) ? -1 : 1), 0, 2);
        FtrCust_ClipGoto(c, 0, 1, 0, "fl_on_start");
        Se(1, 0);
    } else if (rep & (kGameLeft | kGameRight)) {
        c->cur[2] = EvoTop_Wrap(c->cur[2] + ((rep & kGameLeft) ? -1 : 1), 0, 2);
        // c->set keeps the choice on its own, because the amount state overwrites cur[2] and later
        // restores it from here.
        c->set = c->cur[2];
        // The slot cursor goes back to the first row, as it would otherwise point into the set
        // just left.
        c->cur[3] = 0;
        FtrCust_RefreshStatus(c);
        Se(1, 0);
    } else if (press & kGameCross) {
        if (c->cur[1] == 2 && c->nextExp == 0) {
            Se(1, 7);  // the highest level: nothing to pay for
            return;
        }
        FtrCust_ClipGoto(c, 0, 1, 0, "fl_ok");
        FtrCust_ClipGoto(c, 0, 2, 0, "fl_off_start");
        if (c->cur[1] == 0) {
            Goto(c, 0, "fl_custom_list_in");
            Goto(c, 2, "fl_costum_list_in");
            FtrCust_ClipGoto(c, 2, 3, 0, "fl_on_start");
            c->state = kFtrStateSlots;
        } else if (c->cur[1] == 1) {
            const SaveCustom *rec = FtrCust_Record(c);
            if (u16 *set = FtrCust_Set(c)) PassWin_OpenEx(set, c->chara, rec ? rec->level : 0);
            c->state = kFtrStatePassword;
        } else {
            Goto(c, 0, "fl_zp_in");
            FtrCust_ClipGoto(c, 0, 5, 0, "fl_on_loop");
            c->zp = 0;
            // 3 lies outside the range of the three sets, 0 to 2, so no set is chosen while the
            // amount is edited. Cancelling in InputAmount puts c->set back.
            c->cur[2] = 3;
            c->state = kFtrStateAmount;
        }
        Se(1, 1);
    } else if (press & kGameTriangle) {
        Goto(c, 0, "fl_menu_cansel");
        // FtrCust_Update does not advance the grid clip while this flag is set, so it has to be
        // cleared for the "fl_in" animation to run.
        c->flags &= ~kFtrGridHidden;
        Goto(c, 1, "fl_in");
        FtrCust_ClipGoto(c, 1, 0, 0, "fl_on_start");
        FtrCust_ClipGoto(c, 0, 1, 0, "fl_off_start");
        FtrCust_ClipGoto(c, 0, 2, 0, "fl_off_start");
        c->state = kFtrStateGrid;
        Se(1, 2);
    }
}

void InputSlots(FtrCust *c, u32 press, u32 rep) {
    const u16 *set = FtrCust_Set(c);
    // Taken before any move. The actions below use this row, while the move branch reads cur[3]
    // again afterwards.
    const int row = c->cur[3];
    const bool filled = set && set[row];
    if (rep & (kGameUp | kGameDown)) {
        FtrCust_ClipGoto(c, 2, 3, 0, "fl_off_start");
        if (rep & kGameUp) FtrCust_SlotUp(c);
        else FtrCust_SlotDown(c);
        // Set entries hold the item number plus one, with 0 for an empty slot, and curItem keeps
        // that form. Item 0 is thus stored as 1.
        c->curItem = set ? set[c->cur[3]] : 0;
        FtrCust_ClipGoto(c, 2, 3, 0, "fl_on_start");
    } else if (rep & (kGameLeft | kGameRight)) {
        // Adding 3 modulo 4 is a step back that never goes negative: 0 becomes 3, and 3 becomes 2.
        c->cur[8] = (c->cur[8] + ((rep & kGameLeft) ? 3 : 1)) % 4;
        Se(1, 0);
    } else if (press & kGameCross) {
        switch (c->cur[8]) {
        case 0:
            // The special row takes its items from tab 3 alone. Other rows reopen the tab last
            // used. The tab must be set before the tab button is lit below, since the button name
            // contains it.
            c->list.tab = row == kFtrSpecialRow ? 3 : c->lastTab;
            Goto(c, 2, "fl_list_in");
            FtrCust_ClipGoto(c, 2, 3, 0, "fl_ok");
            // The lists do not change places yet. FtrCust_Update calls FtrCust_ToggleList when
            // clip 2 raises its trigger, and until then FtrCust_Run passes no input on.
            c->flags |= kFtrListSwitch;
            FtrCust_ClipGoto(c, 2, 10, 1, "fl_on_start");
            c->curItem = set ? set[row] : 0;
            c->state = kFtrStateItems;
            Se(1, 1);
            break;
        case 1:
            if (!filled) return Se(1, 7);
            // Back from the stored form to a plain item number; an entry of 5 means item 4. The
            // filled test above keeps this from becoming -1.
            c->helpItem = set[row] - 1;
            ItemHelp_Open();
            // Tells InputHelp that the window was opened from the slots, so that closing it
            // returns there and Cross does not equip anything.
            c->flags |= kFtrHelpFromSlots;
            ClearNew(c->helpItem);
            c->state = kFtrStateHelp;
            Se(1, 1);
            break;
        case 2:
            if (!filled) return Se(1, 7);
            MarkUnsaved();
            FtrCust_RemoveItem(c);
            FtrCust_RefreshStatus(c);
            Se(1, 1);
            break;
        default:
            if (!FtrCust_CanRemoveAll(c)) return Se(1, 7);
            // Only starts the dialog. FtrCust_UpdateDialog removes the items after a positive
            // answer, and input stays off while the state is not 0.
            c->dialog.state = 1;
            Se(1, 1);
            break;
        }
    } else if (press & kGameTriangle) {
        Goto(c, 0, "fl_custom_list_cansel");
        Goto(c, 2, "fl_costum_list_cansel");
        FtrCust_ClipGoto(c, 0, 1, 0, "fl_on_start");
        FtrCust_ClipGoto(c, 0, 2, 0, "fl_on_start");
        FtrCust_ClipGoto(c, 2, 3, 0, "fl_off_start");
        c->state = kFtrStateMenu;
        Se(1, 2);
    }
}

void InputAmount(FtrCust *c, u32 press, u32 rep) {
    if (rep & kGameUp) {
        FtrCust_AmountUp(c);
    } else if (rep & kGameDown) {
        FtrCust_AmountDown(c);
    } else if (rep & (kGameLeft | kGameRight)) {
        FtrCust_ClipGoto(c, 0, 5, 0, "fl_off");
        // Left raises the digit index and right lowers it, so higher indices stand further left.
        // Adding kFtrDigits - 1 is a step back that wraps from 0 to the last digit.
        c->cur[5] = (c->cur[5] + ((rep & kGameLeft) ? 1 : kFtrDigits - 1)) % kFtrDigits;
        FtrCust_ClipGoto(c, 0, 5, 0, "fl_on_loop");
        Se(2, 44);
    } else if (press & kGameCross) {
        if (c->zp == 0) return Se(1, 7);
        // Opens the payment dialog, which uses states 5 to 8. Nothing is paid until it is
        // confirmed.
        c->dialog.state = 5;
        Se(2, 45);
    } else if (press & kGameTriangle) {
        Goto(c, 0, "fl_zp_cansel");
        FtrCust_ClipGoto(c, 0, 5, 0, "fl_off");
        FtrCust_ClipGoto(c, 0, 1, 0, "fl_on_start");
        FtrCust_ClipGoto(c, 0, 2, 0, "fl_on_start");
        c->cur[2] = c->set;
        c->state = kFtrStateMenu;
        Se(1, 2);
    }
}

void InputHelp(FtrCust *c, u32 press) {
    // The window has two uses. From the slots it only shows an item, and both buttons go back.
    // From the item list Cross equips the item and Triangle returns to the list.
    const bool fromSlots = c->flags & kFtrHelpFromSlots;
    if (press & kGameCross) {
        if (fromSlots) {
            c->flags &= ~kFtrHelpFromSlots;
            ItemHelp_Close();
            FtrCust_ClipGoto(c, 2, 3, 0, "fl_on_start");
            c->state = kFtrStateSlots;
            Se(1, 2);
            return;
        }
        if (!FtrCust_CanEquip(c, c->helpItem)) return Se(1, 7);
        u16 *set = FtrCust_Set(c);
        // The list cursor cannot move while the window is open, so the highlighted item is still
        // the one shown. The plus one gives the stored form, in which 0 means empty.
        set[c->cur[3]] = static_cast<u16>(Highlighted(c) + 1);
        c->curItem = set[c->cur[3]];
        MarkUnsaved();
        // Must follow the write to the set, so that the status is worked out with the new item.
        FtrCust_RefreshStatus(c);
        ItemHelp_Close();
        Goto(c, 2, "fl_list_out");
        // Asks for the switch back to the slot list, which happens when clip 2 raises its trigger.
        c->flags |= kFtrListSwitch;
        FtrCust_ClipGoto(c, 2, 10, 0, "fl_off_start");
        FtrCust_ClipGoto(c, 2, 10, 1, "fl_off_start");
        c->state = kFtrStateSlots;
        Se(1, 1);
    } else if (press & kGameTriangle) {
        ItemHelp_Close();
        if (fromSlots) {
            FtrCust_ClipGoto(c, 2, 3, 0, "fl_on_start");
            c->flags &= ~kFtrHelpFromSlots;
            c->state = kFtrStateSlots;
        } else {
            FtrCust_ClipGoto(c, 2, 10, 0, "fl_on_start");
            c->state = kFtrStateItems;
        }
        Se(1, 2);
    }
}

// Moves the cursor by one row without wrapping and scrolls the window by one when the cursor
// leaves it. With rows 0 to 5 in view, a step from 5 to 6 shows rows 1 to 6 and sets edge to 0,
// the row that went out of view.
void ListStep(FtrCust *c, int dir) {
    FtrItemList &l = c->list;
    const int t = l.tab;
    const int to = l.cur[t] + dir;
    if (to < 0 || to >= l.count[t]) return;
    FtrCust_ClipGoto(c, 2, 10, 0, "fl_off_start");
    l.cur[t] = to;
    if (to < l.top[t]) {
        Goto(c, 2, "fl_list_down");
        l.edge = l.bottom[t];
        l.top[t]--, l.bottom[t]--;
    } else if (to > l.bottom[t]) {
        Goto(c, 2, "fl_list_up");
        l.edge = l.top[t];
        l.top[t]++, l.bottom[t]++;
    }
    FtrCust_ClipGoto(c, 2, 10, 0, "fl_on_start");
    Se(1, 0);
}

// Moves by a full page and keeps the window inside the list. Take 20 items, pages of 6 and the
// cursor on 2 with rows 0 to 5 in view. Paging down gives cursor 8 with rows 6 to 11, then 14 with
// 12 to 17, and then stops at 19 with 14 to 19.
void ListPage(FtrCust *c, int dir) {
    FtrItemList &l = c->list;
    const int t = l.tab, page = kFtrListRows, count = l.count[t];
    if (count <= 0) return;
    FtrCust_ClipGoto(c, 2, 10, 0, "fl_off_start");
    if (dir < 0) {
        l.cur[t] -= page;
        if (l.cur[t] < l.top[t]) {
            l.edge = l.top[t];
            // A whole page fits above only if the new cursor is at least one page from the start.
            // Otherwise both cursor and window snap to the top, so top cannot go negative.
            if (l.cur[t] > page - 1) {
                l.top[t] -= page;
                l.bottom[t] -= page;
            } else {
                l.cur[t] = l.top[t] = 0;
                l.bottom[t] = page - 1;
            }
        }
    } else {
        l.cur[t] += page;
        if (l.cur[t] > l.bottom[t]) {
            l.edge = l.bottom[t];
            if (count - page >= l.cur[t]) {
                l.top[t] += page;
                l.bottom[t] += page;
            } else {
                l.cur[t] = count - 1;
                // A list shorter than a page keeps its top at 0. With 3 items and pages of 6, the
                // cursor ends on 2 and the window is 0 to 2.
                l.top[t] = count - page > 0 ? count - page : 0;
                l.bottom[t] = count - 1;
            }
        }
    }
    if (l.cur[t] < 0) l.cur[t] = 0;
    if (l.cur[t] > count - 1) l.cur[t] = count - 1;
    FtrCust_ClipGoto(c, 2, 10, 0, "fl_on_start");
    Se(1, 0);
}

void InputItems(FtrCust *c, u32 press, u32 rep) {
    FtrItemList &l = c->list;
    // A pad with this status pages with Square held plus up or down; other pads use L1 and R1.
    // Paging is tested before single steps, as up with Square held would otherwise match the plain
    // step too.
    const bool squarePages = gPad[0].status == static_cast<s32>(kPageStatus);
    const u32 held = gPad[0].gameHeld;
    const bool pageUp = squarePages ? (held & kGameSquare) && (rep & kGameUp) : (rep & kGameL1);
    const bool pageDown = squarePages ? (held & kGameSquare) && (rep & kGameDown) : (rep & kGameR1);
    if (pageUp) {
        ListPage(c, -1);
    } else if (pageDown) {
        ListPage(c, 1);
    } else if (rep & kGameUp) {
        ListStep(c, -1);
    } else if (rep & kGameDown) {
        ListStep(c, 1);
    } else if ((rep & (kGameLeft | kGameRight)) && l.tab != 3) {
        // Both names depend on the tab, and the row also on that tab's own cursor, so the lights
        // go off before the tab changes.
        FtrCust_ClipGoto(c, 2, 10, 0, "fl_off_start");
        FtrCust_ClipGoto(c, 2, 10, 1, "fl_off_start");
        l.tab = EvoTop_Wrap(l.tab + ((rep & kGameLeft) ? -1 : 1), 0, 2);
        FtrCust_ClipGoto(c, 2, 10, 1, "fl_on_start");
        FtrCust_ClipGoto(c, 2, 10, 0, "fl_on_start");
        // InputSlots reopens this tab next time. Tab 3 never gets here, so the remembered value
        // stays within 0 to 2.
        c->lastTab = l.tab;
        Se(1, 0);
    } else if (press & kGameCross) {
        FtrCust_ClipGoto(c, 2, 10, 0, "fl_ok");
        const int item = Highlighted(c);
        // The lists also hold items the player does not own; they can be highlighted but not
        // opened. An empty tab gives -1 and is refused in the same way.
        if (item < 0 || !Owned(item)) return Se(1, 7);
        c->helpItem = item;
        ItemHelp_Open();
        ClearNew(item);
        c->state = kFtrStateHelp;
        Se(1, 1);
    } else if (press & kGameTriangle) {
        Goto(c, 2, "fl_list_out");
        c->flags |= kFtrListSwitch;
        FtrCust_ClipGoto(c, 2, 10, 0, "fl_off_start");
        FtrCust_ClipGoto(c, 2, 10, 1, "fl_off_start");
        c->state = kFtrStateSlots;
        Se(1, 2);
    }
}

}  // namespace

// ---- small operations -------------------------------------------------------------------------

void FtrCust_ClipGoto(FtrCust *c, int flash, int kind, int sub, const char *label) {
    // The kind selects a name pattern and the number comes from the cursor as it stands at the
    // call: 0 grid chip, 1 menu line, 2 set plate, 3 slot row, 5 digit, 10 list row, or tab button
    // when sub is set. Callers must therefore call it on the proper side of a cursor change.
    char name[32];
    const FtrItemList &l = c->list;
    switch (kind) {
    case 0: snprintf(name, sizeof name, "mc_chara_chip_%03d", c->side.col); break;
    case 1: snprintf(name, sizeof name, "menu_plate_%d", c->cur[1] + 1); break;
    case 2: snprintf(name, sizeof name, "mc_select_plate"); break;
    case 3: snprintf(name, sizeof name, "mc_list_plate_%d", c->cur[3] + 1); break;
    case 5: snprintf(name, sizeof name, "mc_num_zp_%d", c->cur[5]); break;
    case 10:
        // List plates are numbered from 2 for the first visible row. With the cursor on 7 and the
        // window starting at 4, the plate is number 5.
        if (sub) snprintf(name, sizeof name, "mc_tab_btn_%d", l.tab);
        else snprintf(name, sizeof name, "mc_list_plate_%d", l.cur[l.tab] - l.top[l.tab] + 2);
        break;
    default: return;
    }
    GotoNamed(c, flash, name, label);
}

// Fills the chips of the row in s.row and keeps the outgoing ones, ids and textures alike, in the
// previous slots. Each column must be saved before it is overwritten. A second call for the same
// row would replace the outgoing chips with the current ones.
void FtrCust_SetRowChips(FtrCust *c) {
    FtrCustSide &s = c->side;
    for (int k = 0; k < kChrGridCols; k++) {
        s.prevChip[k] = s.chip[k];
        const int cell = s.row * kChrGridCols + k;
        // The last row may be incomplete; columns past the final cell get the filler id.
        s.chip[k] = cell < c->gridCount ? c->cells[cell].id : kChrCellFiller;
        c->tex1[kPrevChipSlot + k] = c->tex1[kChipSlot[k]];
        // A fighter past the chip pack shows no chip.
        const GAddr file = c->chipPack ? MenuPack_TexFile(c->chipPack, s.chip[k] + 1) : 0;
        c->tex1[kChipSlot[k]] = file ? MenuPack_TexEntry(file, 0) : 0;
    }
}

void FtrCust_ReadGrid(FtrCust *c, GAddr grid) {
    // A count, then cells; more than the grid holds, or than the section holds, are left out.
    const u32 gridBytes = grid ? MenuPack_BytesFrom(grid) : 0;
    s32 inCount = 0;
    // The count is read only if the section has room for the whole header. If not, it stays 0 and
    // the grid is empty.
    if (gridBytes >= kGridCellsAt) memcpy(&inCount, Port_Ptr<const u8>(grid), sizeof inCount);
    const s32 room = gridBytes >= kGridCellsAt ? static_cast<s32>((gridBytes - kGridCellsAt) / sizeof(ChrGridCell)) : 0;
    if (inCount > room) inCount = room;
    if (inCount > kFtrGridMaxIn) inCount = kFtrGridMaxIn;
    if (inCount < 0) inCount = 0;
    c->gridCount = 0;
    if (inCount)
        ChrGrid_Build(&c->gridCount, c->cells, inCount, Port_Ptr<const ChrGridCell>(grid + kGridCellsAt), nullptr,
                      nullptr);
    // Rounded up, so a partial row counts: with seven columns, 15 cells make 3 rows.
    c->rows = (c->gridCount + kChrGridCols - 1) / kChrGridCols;
}

// Sorts the usable items into tabs in order of item number. Ownership is not looked at here;
// InputItems tests it when an item is chosen.
void FtrCust_BuildLists(FtrCust *c) {
    FtrItemList &l = c->list;
    memset(l.count, 0, sizeof l.count);
    const ItemTblEntry *table = c->items ? Port_Ptr<const ItemTblEntry>(c->items) : nullptr;
    for (int i = 0; table && i < kFtrItems; i++) {
        const ItemTblEntry *row = ItemTbl_Row(table, i);
        if (!row) break;
        if (!(row->flags & 0x40) || (row->flags & (0x1 | 0x4)) || row->type >= 3) continue;
        // Types 0 and 1 go into tab 0 and into a tab of their own, type + 1, so an item of type 1
        // is in tabs 0 and 2. Type 2 goes into tab 3 only. -1 marks that there is no second tab.
        const int tabs[2] = {row->type < 2 ? 0 : 3, row->type < 2 ? row->type + 1 : -1};
        for (int t : tabs)
            if (t >= 0) l.ids[t][l.count[t]++] = i;
    }
    l.rows = kFtrListRows;
    l.rowsF = kListRowsF;
    for (int t = 0; t < kFtrTabs; t++) {
        l.cur[t] = l.top[t] = 0;
        // The window starts at full height even for a short list. ListStep and ListPage check the
        // count themselves.
        l.bottom[t] = kFtrListRows - 1;
    }
}

// Only marks the wish; FtrCust_UpdateFace does the work over the next frames. With a face ready
// the loader rests in state 4 and picks up the wanted flag there.
void FtrCust_RequestFace(FtrCust *c) {
    if (c->side.flags & kFtrFaceReady) c->side.flags &= ~kFtrFaceReady;
    else c->faceState = 5;  // a load is in flight: restart it
    c->side.flags |= kFtrFaceWanted;
}

// One step per frame. State 4 rests, 6 accepts the request, 1 starts the read, 2 waits for it and
// 3 unpacks. A move during a load enters through 5, then takes 6 and 1 like any other request.
void FtrCust_UpdateFace(FtrCust *c) {
    switch (c->faceState) {
    case 1:
        File_CancelRequests();
        // The fighter is read here and not when the request was made, so after several quick moves
        // the load is for the latest one. If the read cannot start, the loader returns to rest and
        // tries again only after another request.
        c->faceState = File_Request(kFaceFileBase + c->chara, c->faceFile, kFaceFileBytes) ? 2 : 4;
        break;
    case 2:
        if (File_UpdateRequests()) c->faceState = 3;
        break;
    case 3:
        Sprite_Unpack(c->faceFile, c->faceRes, kFaceResBytes, nullptr);
        c->tex0[kFtrFaceTexSlot] = MenuPack_TexEntry(RelocTex(c->faceRes), 0);
        // Set only once the texture is in its slot. FtrCust_RequestFace reads this flag to tell a
        // finished face from one still on its way.
        c->side.flags |= kFtrFaceReady;
        c->faceState = 4;
        break;
    case 4:
        if (c->side.flags & kFtrFaceWanted) {
            // Takes the old face off at once, so it is not shown beside the new fighter while the
            // file loads.
            c->tex0[kFtrFaceTexSlot] = 0;
            c->faceState = 6;
        }
        break;
    case 5: c->faceState = 6; break;
    case 6:
        // Cleared before the read starts, so that the finished load does not trigger another one
        // in state 4.
        c->side.flags &= ~kFtrFaceWanted;
        c->faceState = 1;
        break;
    default: break;
    }
}

void FtrCust_ToggleList(FtrCust *c) {
    c->flags &= ~kFtrListSwitch;
    // 0 is the slot list and 1 the item list.
    c->listSide ^= 1;
    if (c->listSide == 0) {
        FtrCust_ClipGoto(c, 2, 3, 0, "fl_on_start");
        char name[32];
        // Both lists address plates called mc_list_plate_N in the same clip. On the way back to
        // the slots, callbacks and colour are reset so that nothing set for the item rows stays on
        // the slot rows.
        for (int k = 1; k <= kFtrSetRows; k++) {
            snprintf(name, sizeof name, "mc_list_plate_%d", k);
            FlashRef r{-1, 0};
            Flash_FindLabel(&c->flash[2], nullptr, name, &r);
            Flash_ClipSetCallbackA(&c->flash[2], &r, nullptr, 0);
            Flash_ClipSetCallbackB(&c->flash[2], &r, nullptr, 0);
            gEvo.clipColor(&c->flash[2], nullptr, name, kOne);
        }
    } else {
        FtrCust_ClipGoto(c, 2, 3, 0, "fl_off_start");
        FtrCust_ClipGoto(c, 2, 10, 0, "fl_on_start");
    }
}

// ---- frame steps ------------------------------------------------------------------------------

void FtrCust_Update() {
    FtrCust *c = gFtrCust.get();
    Flash_Advance(&c->flash[0]);
    // Once hidden, the grid clip stands still until InputMenu clears the flag on the way back to
    // the grid.
    if (!(c->flags & kFtrGridHidden)) Flash_Advance(&c->flash[1]);
    Flash_Advance(&c->flash[2]);
    if (c->flash[1].trig & 1) c->side.mask = 0;
    // The trigger alone is not enough: the switch happens only if a state has asked for it.
    // FtrCust_ToggleList clears the request, so one request gives one switch.
    if ((c->flash[2].trig & 1) && (c->flags & kFtrListSwitch)) FtrCust_ToggleList(c);
    if (c->flash[1].trig & 2) c->flags |= kFtrGridHidden;
    if (c->flags & kFtrPaying) FtrCust_PayStep(c);
    // The limit-up state lasts until clip 0 reaches its end. Payment then goes on if it is still
    // running, otherwise the player is back at the amount.
    if ((c->flags & kFtrLimitUp) && (c->flash[0].flags & kFlashEnd)) {
        c->flags &= ~kFtrLimitUp;
        c->state = (c->flags & kFtrPaying) ? kFtrStatePaying : kFtrStateAmount;
    }
}

void FtrCust_Input(FtrCust *c, int *result) {
    // Clip 0 says when it accepts input, so buttons pressed outside those stretches are ignored.
    if (!(c->flash[0].flags & kFlashInput)) return;
    // Lights the first chip once, on the first frame that accepts input.
    if (!(c->flags & kFtrGridLit)) {
        FtrCust_ClipGoto(c, 1, 0, 0, "fl_on_start");
        c->flags |= kFtrGridLit;
    }
    const u32 press = gPad[0].gamePressed, rep = gPad[0].gameRepeat;
    switch (c->state) {
    case kFtrStateGrid: InputGrid(c, result, press, rep); break;
    case kFtrStateMenu: InputMenu(c, press, rep); break;
    case kFtrStateSlots: InputSlots(c, press, rep); break;
    case kFtrStatePassword:
        if (press & kGameTriangle) {
            PassWin_Close();
            FtrCust_ClipGoto(c, 0, 1, 0, "fl_on_start");
            FtrCust_ClipGoto(c, 0, 2, 0, "fl_on_start");
            c->state = kFtrStateMenu;
            Se(1, 2);
        }
        break;
    case kFtrStateAmount: InputAmount(c, press, rep); break;
    case kFtrStatePaying:
        // Cross skips ahead by paying what is left; FtrCust_PayStep would otherwise do it step by
        // step from FtrCust_Update.
        if (press & kGameCross) FtrCust_PayRest(c);
        break;
    case kFtrStateHelp: InputHelp(c, press); break;
    case kFtrStateItems: InputItems(c, press, rep); break;
    default: break;
    }
}

// Two dialogs share one sequence: states 1 to 4 ask about removing all items, 5 to 8 about paying.
// Each runs through open, ask, close and wait until closed, and state 0 means no dialog.
void FtrCust_UpdateDialog(FtrCust *c) {
    FtrCustDialog &d = c->dialog;
    if (d.state == 0) return;
    const bool pay = d.state >= 5;
    switch (d.state) {
    case 1:
    case 5:
        Dialog_SetLayout(0);
        Dialog_Start(0);
        Dialog_SetCursor(1);
        d.answer = 0;
        d.state++;
        break;
    case 2:
    case 6:
        Dialog_SetChoices(1);
        Dialog_Start(0);
        d.msg = pay ? kMsgPay : kMsgRemoveAll;
        // Input is read only until there is an answer. Zero means none yet, a negative one closes
        // the dialog without action, and a positive one starts the countdown.
        if (d.answer == 0) {
            d.answer = Dialog_Input(1);
            d.timer = kDialogConfirmFrames;
        }
        if (d.answer < 0) {
            Dialog_SetCursor(1);
            d.state++;
        } else if (d.answer > 0 && --d.timer <= 0) {
            MarkUnsaved();
            if (pay) {
                // The flag makes FtrCust_Update call FtrCust_PayStep each frame, while the state
                // lets Cross finish the payment early.
                c->state = kFtrStatePaying;
                c->flags |= kFtrPaying;
            } else {
                FtrCust_RemoveAllItems(c);
                FtrCust_RefreshStatus(c);
                // The light goes off under the old row number before the cursor returns to the
                // first row.
                FtrCust_ClipGoto(c, 2, 3, 0, "fl_off_start");
                c->cur[3] = 0;
                FtrCust_ClipGoto(c, 2, 3, 0, "fl_on_start");
            }
            d.state++;
        }
        break;
    case 3:
    case 7:
        Dialog_SetChoices(0);
        Dialog_Start(1);
        Dialog_Input(0);
        d.state++;
        break;
    case 4:
    case 8:
        Dialog_Input(0);
        // State 0 gives input back to the screen, so it is set only when the closing has finished.
        if (Dialog_IsClosed()) d.state = 0;
        break;
    default: d.state = 0; break;
    }
    if (d.state) {
        Dialog_SetMsg(d.msg);
        Dialog_Draw(1);
    }
}

// ---- lifetime ---------------------------------------------------------------------------------

int FtrCust_Init(int section) {
    const GAddr a = Heap_Alloc(sizeof(FtrCust), 16, 0, kHeapAny);
    if (!a) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                 "qor: fighter customisation: no room in the game heap\n");
        return 0;
    }
    // Much of the setup relies on zeros: empty texture slots, no flags, no dialog, and null
    // addresses that FtrCust_Term skips.
    memset(Port_Ptr<FtrCust>(a), 0, sizeof(FtrCust));
    // Set before the remaining resources are loaded, because FtrCust_Term finds the record through
    // it when the setup fails.
    gFtrCust.addr = a;
    FtrCust *c = gFtrCust.get();
    const ItemTblEntry *rows = ItemTbl_Rows();
    c->items = rows ? Port_Addr(rows) : 0;
    c->pack = MenuPack_Entry(gMenuArc7, section);
    c->res = c->pack ? Sprite_Unpack(c->pack, 0, 0, nullptr) : 0;
    c->faceFile = Heap_Alloc(kFaceFileBytes, 64, 0, kHeapAny);
    c->faceRes = Heap_Alloc(kFaceResBytes, 64, 0, kHeapAny);
    if (!c->res || !c->faceFile || !c->faceRes) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err,
                 "qor: fighter customisation: section %d of the customisation archive or room for the face is "
                 "missing\n",
                 section);
        FtrCust_Term();
        return 0;
    }
    const GAddr res = c->res;
    // This file is optional: if it does not load, the setup goes on with null addresses.
    c->chipFile = File_LoadSync(gPortVariant ? kBgFileVariant : kBgFile, 0, 0);
    c->chipRes = c->chipFile ? Sprite_Unpack(c->chipFile, 0, 0, nullptr) : 0;
    c->chipTex = RelocTex(c->chipRes);
    Fill(res, c->tex0, kTex0);
    Fill(res, c->tex1, kTex1);
    Fill(res, c->tex2, kTex2);
    ItemHelp_Init(MenuPack_Entry(res, kSecHelp));
    PassWin_Init(MenuPack_Entry(res, kSecPassWin));
    c->dialogText = MenuPack_Entry(res, kSecDialogText);
    Dialog_Init(MenuPack_Entry(res, kSecDialog), c->dialogText, 0);
    Dialog_SetLayout(0);
    c->chipPack = MenuPack_Entry(res, kSecChips);
    c->text[0] = MenuPack_Entry(res, kSecNames);
    c->text[1] = MenuPack_Entry(res, kSecForms);
    c->text[2] = MenuPack_Entry(res, kSecItemNames);
    FtrCust_ReadGrid(c, MenuPack_Entry(res, kSecGrid));
    // Restores the cursor saved in the progress data. It may not fit the grid just read, so it is
    // checked next.
    if (gProgress) memcpy(&c->side, &gProgress->unk440[0], sizeof(ProgressEntry));
    // The range tests come first, since CellIndex must not index outside the cells. An unusable
    // position falls back to the first cell, in the saved entry too.
    if (c->side.col < 0 || c->side.col >= kChrGridCols || c->side.row < 0 || c->side.row >= c->rows ||
        !ChrGrid_IsSelectable(c->cells, CellIndex(c))) {
        c->side.col = c->side.row = 0;
        if (gProgress) gProgress->unk440[0].unk0 = gProgress->unk440[0].unk4[0] = 0;
    }
    c->faceState = 4;
    // The order counts: the chips need the checked row, the fighter comes from the chips, and the
    // status needs the fighter.
    FtrCust_SetRowChips(c);
    c->cell = CellIndex(c);
    c->chara = c->side.chip[c->side.col];
    FtrCust_RefreshStatus(c);
    FtrCust_BuildLists(c);
    // The first face is loaded at once, so it is there on the first frame. That is why the loader
    // starts at rest in state 4.
    const GAddr face = File_LoadSync(kFaceFileBase + c->chara, c->faceFile, kFaceFileBytes);
    if (face) {
        Sprite_Unpack(c->faceFile, c->faceRes, kFaceResBytes, nullptr);
        c->tex0[kFtrFaceTexSlot] = MenuPack_TexEntry(RelocTex(c->faceRes), 0);
    }
    // Set even if the file did not load, so that the first move on the grid makes an ordinary
    // request and not a restart.
    c->side.flags |= kFtrFaceReady;
    const int clipSec[3] = {kSecClip0, kSecClip1, kSecClip2};
    GAddr *tables[3] = {c->tex0, c->tex1, c->tex2};
    for (int k = 0; k < 3; k++) {
        // The clips receive the address of the texture tables, which are part of the record. The
        // record must therefore outlive them, and FtrCust_Term destroys the clips before freeing
        // it.
        Flash_Create(&c->flash[k], MenuPack_Entry(res, clipSec[k]), Port_Addr(tables[k]));
        Flash_Play(&c->flash[k], 1);
    }
    TextBox_Init(&c->box[0], c->text[0], kNameBoxPreset);
    TextBox_Init(&c->box[1], c->text[1], kFormBoxPreset);
    for (int k = 2; k < kFtrBoxes; k++) {
        TextBox_Init(&c->box[k], c->text[2], kItemBoxPreset);
        TextBox_SetUnk80(&c->box[k], 1);
        if (k >= 3 && k <= 9) TextBox_SetRect(&c->box[k], 0, 512, 198, 408);
    }
    return 1;
}

// Also serves a setup that stopped halfway, and does nothing when there is no record. A second
// call is harmless because the address is cleared at the end.
void FtrCust_Term() {
    FtrCust *c = gFtrCust.get();
    if (!c) return;
    if (c->res) {
        PassWin_Term();
        Dialog_Term();
        ItemHelp_Term();
        for (Flash &f : c->flash) Flash_Destroy(&f);
        // Freed after the windows, the dialog and the clips, which were all created from sections
        // of this block.
        Heap_Free(c->res);
    }
    for (GAddr b : {c->faceFile, c->faceRes, c->chipFile, c->chipRes})
        if (b) Heap_Free(b);
    Heap_Free(gFtrCust.addr);
    gFtrCust = {};
}

int FtrCust_Run(int section) {
    if (!FtrCust_Init(section)) return kEvoScreenFailed;
    FtrCust *c = gFtrCust.get();
    c->result = 1;
    ColorFade_StartIn(0, 0, 0, kEvoFadeFrames);
    for (;;) {
        Gfx_BeginFrame();
        // Runs even while the screen is held, so a face already being read still gets finished.
        FtrCust_UpdateFace(c);
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        if (!Held()) FtrCust_Update();
        FtrCust_Draw();
        // Comes after the screen itself, so the dialog is drawn on top, and before the fade, which
        // covers both.
        FtrCust_UpdateDialog(c);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        if (Held()) continue;
        if (ColorFade_IsOutDone()) {
            // A face read in flight would land in a freed buffer: wait for it.
            if (c->faceState != 4) continue;
            break;
        }
        // The way out has been chosen: no more input is taken, though drawing goes on until the
        // fade ends.
        if (ColorFade_IsFadingOut()) continue;
        // No input during a list switch, since cursor and visible plates do not match until it is
        // done, nor while a dialog reads the pad.
        if (!(c->flags & kFtrListSwitch) && c->dialog.state == 0) FtrCust_Input(c, &c->result);
    }
    // Copied first, because FtrCust_Term frees the record that holds it.
    const int result = c->result;
    FtrCust_Term();
    Dma_ResetBuffers();
    return result;
}
