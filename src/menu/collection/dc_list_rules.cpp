// The saved fighter records and the character list's rules: the scrolling list, the picked
// record's status, its item page, password and deletion, and the input states.
#include <cstdio>
#include <cstring>

#include "menu/collection/dc_family.h"
#include "menu/collection/item_help.h"
#include "menu/collection/password_window.h"
#include "menu/collection/save_on_leave.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/progress.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "dc_private.h"

namespace {

// Runs the saved-fighter list as a state machine that turns pad bits into cursor moves, clip
// labels, sounds and state changes. DcChars_Load copies the save's records into the list state and
// browsing works on that copy; DcList_PickRec then copies the chosen record into status, which the
// menu, item and password states read. DcList_Input hands each state to its handler, with the
// delete dialog spread over several frames. DcList_UpdateFace acts on the flag that a pick raises.
// Deletion is the one step here that writes to the save.
constexpr f32 kBright = F32(0x3F800000), kDim = F32(0x3F000000);  // 1.0, 0.5
constexpr int kLineList = 26, kLineDeleted = 27;
constexpr int kMsgDelete = 2;
// This plate shows the row that slides out of the window during a scroll, so it takes its record
// from extra and not from top.
constexpr int kPlateScroll = 4;

enum : s32 { kStList = 0, kStMenu = 1, kStItems = 2, kStHelp = 3, kStPass = 4, kStDelete = 5, kStDeleted = 6 };
enum : s32 { kMenuItems = 0, kMenuPassword = 1, kMenuDelete = 2 };

// Plate names count from 1 while the cursors count from 0, so callers add 1: menu cursor 2 plays
// its label on menu_plate_3.
void Plate(int clip, const char *fmt, int n, const char *label) {
    char name[32];
    std::snprintf(name, sizeof name, fmt, n);
    Dc_N().clip(clip, name, label);
}
void RowPlate(const DcListState *l, const char *label) { Plate(0, "mc_menu_plate2_%d", l->chars.row + 1, label); }
void MenuPlate(const DcListState *l, const char *label) { Plate(0, "menu_plate_%d", l->menuCursor + 1, label); }
void ItemPlate(const DcListState *l, const char *label) { Plate(1, "mc_list_plate_%d", l->itemCursor + 1, label); }

void Say(DcListState *l, int line) {
    l->voiceLine = line;
    Dc_N().say(line);
}

// Null when the cursor falls outside the records, so callers test the result before use.
const FtrSaveRec *CursorRec(const DcListState *l) {
    const int i = DcChars_GetCursor(&l->chars);
    return i >= 0 && i < kDcRecs ? &l->chars.rec[i] : nullptr;
}

// Moves the window by step rows and leaves in extra the record just outside its new edge, for the
// plate that slides away. It reads top after the clamp, so extra fits the window even when a page
// move is cut short. Going down from top 4 to 5 sets extra to 4, the row that has just left.
void ScrollBy(DcListState *l, int step) {
    DcChars &c = l->chars;
    c.top += step;
    DcChars_ClampTop(&c);
    if (step < 0) {
        Dc_N().clip(0, nullptr, "fl_chara_list_down");
        c.extra = c.top + kDcListRows;
    } else {
        Dc_N().clip(0, nullptr, "fl_chara_list_up");
        c.extra = c.top - 1;
    }
}

void InputList(DcListState *l, u32 repeat, u32 pressed) {
    const DcNeighbours &n = Dc_N();
    DcChars &c = l->chars;
    const int at = DcChars_GetCursor(&c);
    if ((repeat & kGameUp) && at != 0) {
        // RowPlate reads the current row, so the off label has to go out before the cursor moves
        // and the on label after it. The menu and item plates follow the same order.
        RowPlate(l, "fl_off_start");
        if (c.row > 0) c.row--;
        else ScrollBy(l, -1);
        RowPlate(l, "fl_on_start");
        n.se(kDcSeMove);
    } else if ((repeat & kGameDown) && at != kDcRecs - 1) {
        RowPlate(l, "fl_off_start");
        if (c.row < kDcListRows - 1) c.row++;
        else ScrollBy(l, 1);
        RowPlate(l, "fl_on_start");
        n.se(kDcSeMove);
    } else if (pressed & kGameCross) {
        const FtrSaveRec *r = CursorRec(l);
        if (r && DcRec_IsFilled(r)) {
            RowPlate(l, "fl_ok");
            n.clip(0, nullptr, "fl_chara_details_in");
            n.msgWin(0);
            l->state = kStMenu;
            MenuPlate(l, "fl_off_start");
            l->menuCursor = kMenuItems;
            MenuPlate(l, "fl_on_start");
            DcList_PickRec(l);
            // Only a flag is raised here; the file work starts in DcList_UpdateFace, so input
            // handling does not wait for a load.
            l->flags |= kDcListFaceWanted;
            n.se(kDcSeOk);
        } else {
            n.se(kDcSeRefused);
        }
        RowPlate(l, "fl_ok");
    } else if (pressed & kGameTriangle) {
        l->result = 0;
        l->flags |= kDcListLeaving;
        n.clip(0, nullptr, "fl_chara_list_cancel");
        n.msgWin(0);
        n.se(kDcSeBack);
    } else if ((repeat & kGameLeft) && c.top > 0) {
        // A page move keeps the row, so the cursor shifts by as far as top really moved: from top
        // 1 the clamp stops at 0 and the cursor goes back one record.
        ScrollBy(l, -kDcListRows);
        n.se(kDcSeMove);
    } else if ((repeat & kGameRight) && c.top != kDcListTopMax) {
        ScrollBy(l, kDcListRows);
        n.se(kDcSeMove);
    }
}

void InputMenu(DcListState *l, u32 repeat, u32 pressed) {
    const DcNeighbours &n = Dc_N();
    if (pressed & kGameCross) {
        MenuPlate(l, "fl_ok");
        switch (l->menuCursor) {
        case kMenuItems:
            l->state = kStItems;
            n.clip(1, nullptr, "fl_evo_in");
            ItemPlate(l, "fl_off_start");
            l->itemCursor = DcList_FirstItem(&l->status.rec);
            ItemPlate(l, "fl_on_start");
            break;
        case kMenuPassword:
            // The password is made from the copy in status, which was filled when the menu opened.
            PassWin_OpenEx(l->status.rec.item, l->status.rec.chara, l->status.rec.level);
            l->state = kStPass;
            break;
        default:
            l->state = kStDelete;
            n.dialogAsk(kMsgDelete);
            break;
        }
        n.se(kDcSeOk);
    } else if (pressed & kGameTriangle) {
        n.clip(0, nullptr, "fl_chara_details_out");
        n.msgWin(1);
        l->state = kStList;
        n.se(kDcSeBack);
    } else if (repeat & (kGameUp | kGameDown)) {
        MenuPlate(l, "fl_off_start");
        l->menuCursor = DcList_WrapMenu(l->menuCursor + ((repeat & kGameUp) ? -1 : 1));
        MenuPlate(l, "fl_on_start");
        n.se(kDcSeMove);
    }
}

void InputItems(DcListState *l, u32 repeat, u32 pressed) {
    const DcNeighbours &n = Dc_N();
    if (pressed & kGameCross) {
        ItemPlate(l, "fl_ok");
        // The cursor may rest on the last slot while it is empty, and then there is no item to
        // explain.
        if (DcList_GetCursorItem(l) != 0) {
            ItemHelp_Open();
            l->state = kStHelp;
            n.se(kDcSeOk);
        } else {
            n.se(kDcSeRefused);
        }
    } else if (pressed & kGameTriangle) {
        l->state = kStMenu;
        n.clip(1, nullptr, "fl_evo_cansel");
        ItemPlate(l, "fl_off_start");
        l->itemCursor = 0;
        ItemPlate(l, "fl_on_start");
        n.se(kDcSeBack);
    } else if (repeat & (kGameUp | kGameDown)) {
        ItemPlate(l, "fl_off_start");
        l->itemCursor = DcList_StepItem(&l->status.rec, l->itemCursor, (repeat & kGameUp) ? -1 : 1);
        ItemPlate(l, "fl_on_start");
        n.se(kDcSeMove);
    }
}

}  // namespace

// Returns a pointer into the live save, so writing through it changes the save data. The assert
// compares sizes only: the fields of both record types must also stay in the same order. Null
// means no save is loaded or the index is out of range.
FtrSaveRec *Dc_SaveRec(int i) {
    SaveData *s = gSaveData.get();
    if (!s || i < 0 || i >= kDcRecs) return nullptr;
    static_assert(sizeof(SaveRec) == sizeof(FtrSaveRec));
    return reinterpret_cast<FtrSaveRec *>(&s->rec[i]);
}

// A fighter id in range is not enough: an id without a row in the character table counts as an
// empty record too.
int DcRec_IsFilled(const FtrSaveRec *r) {
    return r && r->chara >= 0 && r->chara < kSaveCharaCount && ChrTbl_Row(r->chara) != nullptr;
}

int DcRec_IsSlotEmpty(const FtrSaveRec *r, int slot) {
    if (!r || slot < 0 || slot >= kDcRecItems) return 1;
    // Item ids start at 1, and the unsigned 16-bit subtraction lets one comparison reject both
    // ends: id 0 wraps to 65535 and id kSaveItemCount + 1 gives kSaveItemCount, both above the
    // limit.
    return static_cast<u16>(r->item[slot] - 1) > kSaveItemCount - 1;
}

void DcRec_Status(const FtrSaveRec *r, s32 *bonus, s32 *attr) {
    // Ids past the item rows would index past the table: they count as empty slots.
    u16 ids[kDcRecItems];
    for (int i = 0; i < kDcRecItems; i++) ids[i] = DcRec_IsSlotEmpty(r, i) ? 0 : r->item[i];
    ItemSet_GetBonus(ids, ItemTbl_Rows(), bonus);
    // The record must not be null here, unlike in the slot test. attr becomes 1 only when the
    // fighter has a table row whose lowest flag bit is clear.
    const ChrTblEntry *row = ChrTbl_Row(r->chara);
    *attr = row && !(row->flags & 0x1) ? 1 : 0;
}

void DcChars_Load(DcChars *c) {
    for (int i = 0; i < kDcRecs; i++) {
        const FtrSaveRec *r = Dc_SaveRec(i);
        if (r) c->rec[i] = *r;
        else {
            std::memset(&c->rec[i], 0, sizeof c->rec[i]);
            // Zero passes the range test for a fighter id, so a cleared record still needs the
            // no-fighter mark.
            c->rec[i].chara = kDcNoChara;
        }
    }
    // No row has scrolled away yet; DcList_RowAlpha treats -1 as out of range and dims the plate.
    c->extra = -1;
}

// Returns 1 when top was already in range and 0 when it had to be corrected, the reverse of
// DcChars_ClampRow.
int DcChars_ClampTop(DcChars *c) {
    if (c->top < 0) {
        c->top = 0;
        return 0;
    }
    if (c->top > kDcListTopMax) {
        c->top = kDcListTopMax;
        return 0;
    }
    return 1;
}

int DcChars_ClampRow(DcChars *c) {
    if (c->row < 0) {
        c->row = 0;
        return 1;
    }
    if (c->row > kDcListRows - 1) {
        c->row = kDcListRows - 1;
        return 1;
    }
    return 0;
}

int DcChars_GetCursor(const DcChars *c) { return c->top + c->row; }

void DcList_PickRec(DcListState *l) {
    const FtrSaveRec *r = CursorRec(l);
    if (!r) return;
    l->status.rec = *r;
    DcRec_Status(r, l->status.bonus, &l->status.attr);
}

// The list works on a copy, so the record is cleared both there and in the save; changing just one
// would leave the screen and the save apart. Only the fighter id is replaced, which is enough for
// the record to count as empty. The unsaved flag records that the save data has changed.
void DcList_DeleteRec(DcListState *l) {
    const int i = DcChars_GetCursor(&l->chars);
    if (i < 0 || i >= kDcRecs) return;
    l->chars.rec[i].chara = kDcNoChara;
    if (FtrSaveRec *r = Dc_SaveRec(i)) r->chara = kDcNoChara;
    if (gProgress) gProgress->flags |= kProgressUnsaved;
}

int DcList_WrapMenu(int v) { return v < 0 ? 2 : v > 2 ? 0 : v; }
int DcList_WrapItemCursor(int v) { return v < 0 ? kDcListSlotLast : v > kDcListSlotLast ? 0 : v; }

int DcList_FirstItem(const FtrSaveRec *r) {
    for (int i = 0; i < kDcListSlotLast; i++)
        if (!DcRec_IsSlotEmpty(r, i)) return i;
    return kDcListSlotLast;
}

// Walks in one direction past empty slots, for one full turn at most. The last slot stops the walk
// even when empty: going up from slot 0 wraps to -1, becomes the last slot and is returned at
// once.
int DcList_StepItem(const FtrSaveRec *r, int slot, int dir) {
    int s = slot;
    for (int i = 0; i <= kDcListSlotLast; i++) {
        s = DcList_WrapItemCursor(s + dir);
        if (s == kDcListSlotLast || !DcRec_IsSlotEmpty(r, s)) return s;
    }
    return slot;
}

int DcList_GetCursorItem(const DcListState *l) {
    const int s = l->itemCursor;
    return DcRec_IsSlotEmpty(&l->status.rec, s) ? 0 : l->status.rec.item[s];
}

// Plates count from 1, so with top 5 plate 2 stands for record 6. A filled record is bright, and
// an empty one is bright only under the cursor; the scrolling plate has no cursor, so its empty
// record stays dim.
f32 DcList_RowAlpha(const DcListState *l, int plate) {
    const DcChars &c = l->chars;
    const int i = plate == kPlateScroll ? c.extra : c.top + plate - 1;
    if (i >= 0 && i < kDcRecs && DcRec_IsFilled(&c.rec[i])) return kBright;
    return plate != kPlateScroll && plate - 1 == c.row ? kBright : kDim;
}

void DcList_Input(DcListState *l, int clipReady, u32 repeat, u32 pressed) {
    if (!clipReady || (l->flags & kDcListLeaving) || Dc_Held()) return;
    const DcNeighbours &n = Dc_N();
    switch (l->state) {
    case kStList: InputList(l, repeat, pressed); break;
    case kStMenu: InputMenu(l, repeat, pressed); break;
    case kStItems: InputItems(l, repeat, pressed); break;
    case kStHelp:
        if (DcList_GetCursorItem(l) != 0 && (pressed & (kGameCross | kGameTriangle))) {
            ItemHelp_Close();
            l->state = kStItems;
            n.se((pressed & kGameCross) ? kDcSeOk : kDcSeBack);
        }
        break;
    case kStPass:
        if (pressed & (kGameCross | kGameTriangle)) {
            PassWin_Close();
            l->state = kStMenu;
            n.se(kDcSeBack);
        }
        break;
    case kStDelete:
        // The answer and the state change fall in different frames: the answer sets nextState and
        // starts the close, and the state moves on only once the dialog reports itself closed.
        if (n.dialogClosed()) {
            l->state = l->nextState;
            if (l->state == kStDeleted) {
                n.clip(0, nullptr, "fl_chara_details_out");
                Say(l, kLineDeleted);
                n.msgWin(1);
            }
            break;
        }
        if (const int c = n.dialogInput()) {
            // Answer 1 deletes at once, before the dialog has closed. Other nonzero answers return
            // to the menu, and zero means no answer yet.
            if (c == 1) {
                DcList_DeleteRec(l);
                l->nextState = kStDeleted;
            } else {
                l->nextState = kStMenu;
            }
            n.dialogClose();
        }
        break;
    case kStDeleted:
        // The message ends on cross or when its voice line is over, so the list comes back without
        // a press.
        if ((pressed & kGameCross) || n.voiceEnded()) {
            if (pressed & kGameCross) n.se(kDcSeOk);
            l->state = kStList;
            Say(l, kLineList);
        }
        break;
    default: break;
    }
}

void DcList_UpdateFace(DcListState *l, const DcFaceOps &ops) {
    constexpr f32 kFaceStep = F32(0x3D4CCCCD);  // 0.05
    if (l->flags & kDcListFaceWanted) {
        const int i = DcChars_GetCursor(&l->chars);
        if (i >= 0 && i < kDcRecs) l->status.rec = l->chars.rec[i];
        // An earlier load may still be running for another fighter, so it is cancelled and its
        // flags are dropped before the new request. If the request fails, no flag is set and alpha
        // stays at zero, which keeps the face hidden.
        ops.cancel();
        l->flags &= ~(kDcListFaceWanted | kDcListFaceLoaded | kDcListFaceLoading);
        l->faceAlpha = kZero;
        if (ops.request(l->status.rec.chara)) l->flags |= kDcListFaceLoading;
        return;
    }
    if (l->flags & kDcListFaceLoading) {
        if (!ops.step()) return;
        // The loading flag is swapped for the loaded one right away, so each finished file is
        // taken once.
        ops.take();
        l->flags = (l->flags & ~kDcListFaceLoading) | kDcListFaceLoaded;
    }
    // At 0.05 a call the face takes about 20 frames to appear.
    if ((l->flags & kDcListFaceLoaded) && l->faceAlpha < kOne) l->faceAlpha += kFaceStep;
}
