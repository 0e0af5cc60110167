// Password entry's rules: the on-screen keyboard and its moves, the typed line, decoding into a
// fighter of the grid, storing into a saved record, and the input states.
#include <cstdio>
#include <cstring>

#include "menu/collection/dc_family.h"
#include "menu/collection/password_check.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/collection/save_on_leave.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "dc_private.h"

// Codes below 7 are keys that type nothing: quit, page, enter, delete, the wide zero, cursor moves.
const char gDcPassKeys[kDcKeyPages][kDcKeyRows][kDcKeyCols] = {
    {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N'},
     {'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 5, 6},
     {'#', '$', '%', '&', '@', '!', '?', '-', '+', '*', '(', ')', 5, 6},
     {4, 4, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 3, 3},
     {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
    {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n'},
     {'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', 5, 6},
     {'#', '$', '%', '&', '@', '!', '?', '-', '+', '*', '(', ')', 5, 6},
     {4, 4, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 3, 3},
     {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2}},
};

namespace {

// Points at string literals only, so it needs no freeing. DcPass_DecodeLine sets it before each
// check, and the test line reports it.
const char *sOutcome = "";
constexpr char kBlank = ' ';
constexpr int kKeyRowButtons = 4, kKeyRowDigits = 3;
// Any column within a wide key would select it; these are cells inside the enter key (columns
// 10-13) and the page key (columns 4-9) of the bottom row.
constexpr int kEnterCol = 12, kPageCol = 6;
// The blank glyph's cell, column 14 and row 5, lies just past the last keyboard cell at column 13
// and row 4, so it cannot collide with a key.
constexpr int kGlyphDigitRow = 3, kGlyphBlankCol = 14, kGlyphBlankRow = 5;
constexpr int kLineFailed = 19, kLineChooseRec = 20, kLineStored = 21;
constexpr int kMsgOverwrite = 0, kMsgBack = 1;

// Typing leads to failed and back, or to shown and then choose. Choosing an empty record goes
// straight to stored; a filled one passes through overwrite, and triangle through back. Stored is
// the last state and leaves the screen.
enum : u32 { kStTyping = 0, kStFailed = 1, kStShown = 2, kStChoose = 3, kStBack = 4, kStOverwrite = 5, kStStored = 6 };

bool IsCode(int k) { return k >= 0 && k < kDcKeyCodes; }

// Reads the table with bounds checks, giving -1 outside it. The wide zero is reported as '0', so
// its two cells and the plain '0' beside them count as one key for typing and for moves.
int KeyAt(int page, int row, int col) {
    if (page < 0 || page >= kDcKeyPages || row < 0 || row >= kDcKeyRows || col < 0 || col >= kDcKeyCols) return -1;
    const int k = static_cast<unsigned char>(gDcPassKeys[page][row][col]);
    return k == kDcKeyZero ? '0' : k;
}

void LightRow(int plate, const char *label) {
    char name[32];
    std::snprintf(name, sizeof name, "mc_menu_plate2_%d", plate);
    Dc_N().clip(1, name, label);
}

// Works on a wrapped copy, so the caller's position stays as it is. Row 1, column 12 becomes
// mc_input_code_3_13.
void KeyClip(const DcKeyPos *pos, const char *label) {
    DcKeyPos p = *pos;
    DcPass_WrapPos(&p);
    s32 c[2];
    DcPass_GetClipPos(&p, c);
    char name[32];
    std::snprintf(name, sizeof name, "mc_input_code_%d_%02d", static_cast<int>(c[0]), static_cast<int>(c[1]));
    Dc_N().clip(0, name, label);
}

void Say(DcPassState *p, int line) {
    p->voiceLine = line;
    Dc_N().say(line);
}

void Quit(DcPassState *p) {
    p->result = 0;
    p->flags |= kDcPassLeaving;
    Dc_N().clip(0, nullptr, "fl_input_out");
}

void TextPrev(DcPassText *t) {
    if (t->cursor > 0) t->cursor--;
}
// The cursor may reach the 34th position, index 33, but not pass it: 32 still steps to 33, and 33
// stays.
void TextNext(DcPassText *t) {
    if (t->cursor <= kDcPassOldChars) t->cursor++;
}

// Scrolls the list by `step` records (clamped); the fourth plate shows the record coming in.
void Scroll(DcPassState *p, int step) {
    DcPassList &l = p->list;
    l.top += step;
    if (l.top < 0) l.top = 0;
    if (l.top > kDcListTopMax) l.top = kDcListTopMax;
    if (step < 0) {
        Dc_N().clip(1, nullptr, "fl_chara_list_down");
        // extra is the record just outside the new window on the side it moved away from. Going
        // from top 5 to 4 gives 4 + kDcListRows, which was the last visible record before the
        // step; going from 4 to 5 gives 4, the old top.
        l.extra = l.top + kDcListRows;
    } else {
        Dc_N().clip(1, nullptr, "fl_chara_list_up");
        l.extra = l.top - 1;
    }
}

// Handles one action per frame, in the order the tests stand: text cursor, key movement, page,
// jump to enter, key press, delete. The shoulder buttons move the text cursor just while
// pad.status is 0.
void InputTyping(DcPassState *p, const DcPassPad &pad) {
    const DcNeighbours &n = Dc_N();
    DcPassText &t = p->text;
    if (pad.status == 1 && (pad.held & kGameSquare)) return;
    if (pad.status == 0) {
        if (pad.repeat & (kGameL1 | kGameL2)) {
            if (t.cursor > 0) {
                TextPrev(&t);
                n.se(kDcSeMove);
            }
            return;
        }
        if (pad.repeat & (kGameR1 | kGameR2)) {
            // The same limit as in TextNext, repeated here so that the sound plays only when the
            // cursor really moves.
            if (t.cursor <= kDcPassOldChars) {
                TextNext(&t);
                n.se(kDcSeMove);
            }
            return;
        }
    }
    const u32 dirs = pad.repeat & (kGameLeft | kGameRight | kGameUp | kGameDown);
    if (dirs) {
        // The old key must be unlit before the position changes, as the clip name is built from
        // it.
        KeyClip(&p->keyPos, "fl_off_start");
        if (dirs & kGameLeft) DcPass_MoveKey(&p->keyPos, 0, -1);
        else if (dirs & kGameRight) DcPass_MoveKey(&p->keyPos, 0, 1);
        else if (dirs & kGameUp) DcPass_MoveKey(&p->keyPos, -1, 0);
        else DcPass_MoveKey(&p->keyPos, 1, 0);
        KeyClip(&p->keyPos, "fl_on_start");
        n.se(kDcSeMove);
        return;
    }
    if (pad.pressed & kGameCircle) {
        // The cell stays the same and the clip names do not depend on the page, so the lit key
        // needs no change.
        p->keyPos.page++;
        DcPass_WrapPos(&p->keyPos);
        n.se(kDcSeOk);
        return;
    }
    // Start only moves to the enter key; cross is still needed to submit the line.
    if (pad.pressed & kGameStart) {
        KeyClip(&p->keyPos, "fl_off_start");
        DcPass_GotoButton(kDcKeyEnter, &p->keyPos);
        KeyClip(&p->keyPos, "fl_on_start");
        n.se(kDcSeOk);
        return;
    }
    if (pad.pressed & kGameCross) {
        KeyClip(&p->keyPos, "fl_ok");
        int k = DcPass_GetKey(&p->keyPos);
        // The deletion itself happens inside this condition, which is why the delete case below is
        // empty. On an already empty line the key acts as quit.
        if (k == kDcKeyDelete && DcPassText_Delete(&t)) k = kDcKeyQuit;
        switch (k) {
        case kDcKeyPage:
            p->keyPos.page++;
            DcPass_WrapPos(&p->keyPos);
            break;
        case kDcKeyEnter: {
            // On success this also fills p->status and refreshes the record list, which the
            // following states use.
            const int ok = DcPass_DecodeLine(p);
            if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(DcPassEntered, t.text, sOutcome);
            if (ok) {
                p->state = kStShown;
                n.clip(0, nullptr, "fl_new_character");
            } else {
                Say(p, kLineFailed);
                p->state = kStFailed;
                n.clip(0, nullptr, "fl_failure_in");
                n.msgWin(1);
            }
            break;
        }
        case kDcKeyDelete: break;
        case kDcKeyQuit: Quit(p); break;
        case kDcKeyPrev: TextPrev(&t); break;
        case kDcKeyNext: TextNext(&t); break;
        default: {
            // Taken before the character is put in, because typing at index 32 also leaves the
            // cursor on 33. Only typing at the last position of a full line jumps to the enter
            // key.
            const bool last = t.cursor == kDcPassLast;
            DcPassText_Put(&p->keyPos, &t);
            if (last && DcPassText_IsFull(&t)) {
                KeyClip(&p->keyPos, "fl_off_start");
                DcPass_GotoButton(kDcKeyEnter, &p->keyPos);
                KeyClip(&p->keyPos, "fl_on_start");
            }
            break;
        }
        }
        n.se(kDcSeOk);
        return;
    }
    if (pad.pressed & kGameTriangle) {
        if (DcPassText_Delete(&t)) Quit(p);
        n.se(kDcSeBack);
    }
}

// Moves the lit row within the visible window and scrolls the list when the row would leave it.
// Left and right shift by a whole window and keep the lit row.
void InputChoose(DcPassState *p, const DcPassPad &pad) {
    const DcNeighbours &n = Dc_N();
    DcPassList &l = p->list;
    // Absolute record number; the first and last records stop the move instead of wrapping.
    const int at = l.top + l.cursor;
    const bool up = (pad.repeat & kGameUp) && at != 0, down = (pad.repeat & kGameDown) && at != kDcRecs - 1;
    if (up || down) {
        LightRow(l.cursor + 1, "fl_off_start");
        l.cursor += up ? -1 : 1;
        // The row stays at the edge of the window while the list moves by one record beneath it.
        if (l.cursor < 0) {
            l.cursor = 0;
            Scroll(p, -1);
        } else if (l.cursor >= kDcListRows) {
            l.cursor = kDcListRows - 1;
            Scroll(p, 1);
        }
        LightRow(l.cursor + 1, "fl_on_start");
        n.se(kDcSeMove);
    } else if (pad.pressed & kGameTriangle) {
        p->state = kStBack;
        n.dialogAsk(kMsgBack);
        n.voiceStop();
    } else if ((pad.repeat & kGameLeft) && l.top > 0) {
        Scroll(p, -kDcListRows);
        n.se(kDcSeMove);
    } else if ((pad.repeat & kGameRight) && l.top != kDcListTopMax) {
        Scroll(p, kDcListRows);
        n.se(kDcSeMove);
    }
    // The state is tested again because triangle in the same frame may have opened the back
    // dialog, and cross must not store a record then.
    if (p->state == kStChoose && (pad.pressed & kGameCross)) {
        LightRow(l.cursor + 1, "fl_ok");
        const int i = l.top + l.cursor;
        // An empty record is written at once; a filled one needs the player's answer first.
        if (i >= 0 && i < kDcRecs && l.chara[i] == kDcNoChara) {
            DcPass_StoreRec(p);
            p->state = kStStored;
            Say(p, kLineStored);
            n.se(kDcSeOk);
        } else {
            p->state = kStOverwrite;
            n.dialogAsk(kMsgOverwrite);
        }
    }
}

}  // namespace

int DcPass_GetKey(const DcKeyPos *pos) { return KeyAt(pos->page, pos->row, pos->col); }

// Any value past an edge goes to the opposite end, with no modulo. That suits moves that step at
// most one cell outside the table.
void DcPass_WrapPos(DcKeyPos *pos) {
    if (pos->page < 0) pos->page = kDcKeyPages - 1;
    if (pos->page >= kDcKeyPages) pos->page = 0;
    if (pos->row < 0) pos->row = kDcKeyRows - 1;
    if (pos->row >= kDcKeyRows) pos->row = 0;
    if (pos->col < 0) pos->col = kDcKeyCols - 1;
    if (pos->col >= kDcKeyCols) pos->col = 0;
}

int DcPass_Wrap3(int v) { return v < 0 ? 2 : v > 2 ? 0 : v; }

// Any button other than enter goes to the page key. The page itself is left alone.
void DcPass_GotoButton(int button, DcKeyPos *pos) {
    pos->row = kKeyRowButtons;
    pos->col = button == kDcKeyEnter ? kEnterCol : kPageCol;
}

// Steps until the key value changes, so a wide or tall key is a single stop. Right from column 5
// of the bottom row passes the rest of the page key and stops on enter at column 10. Right from
// column 13 reads -1 at 14 and wraps to column 0.
void DcPass_MoveKey(DcKeyPos *pos, int drow, int dcol) {
    DcPass_WrapPos(pos);
    const int from = DcPass_GetKey(pos);
    // A cell outside the table reads -1, which no key is: the edge ends the move.
    for (int i = 0; i < kDcKeyCols + kDcKeyRows; i++) {
        pos->row += drow;
        pos->col += dcol;
        if (DcPass_GetKey(pos) != from) break;
    }
    DcPass_WrapPos(pos);
}

// Turns a cell into the two numbers of its clip name, giving all cells of a wide key the same
// clip. The page plays no part.
void DcPass_GetClipPos(const DcKeyPos *pos, s32 *out) {
    const int r = pos->row, c = pos->col;
    switch (r) {
    case 0:
    case 2:
        out[0] = r + 1;
        out[1] = c + 1;
        break;
    case 1:
        // The cursor keys in columns 12 and 13 span rows 1 and 2, so row 1 borrows the clips of
        // row 2 for them.
        out[0] = c < 12 ? 2 : 3;
        out[1] = c + 1;
        break;
    case kKeyRowDigits:
        out[0] = 4;
        // Columns 0-2 are all zero and share clip 1. Column 3, the digit 1, gives 2, column 11,
        // the digit 9, gives 10, and both delete cells give 11.
        out[1] = c <= 2 ? 1 : c <= 11 ? c - 1 : 11;
        break;
    default: {
        const int k = KeyAt(0, kKeyRowButtons, c);
        out[0] = 5;
        // The key codes number the clips here: quit gives 1, page 2 and enter 3.
        out[1] = (k < 0 ? 0 : k) + 1;
        break;
    }
    }
}

// Gives the glyph cell for a character and returns 1 for lower-case letters, whose cells equal the
// capitals': 'A' and 'a' both give column 0, row 0. Unknown characters keep the blank cell. Digits
// use their own value as the column, so '7' gives column 7, not its keyboard column 9.
int DcPass_FindKey(int c, s32 *out) {
    out[0] = kGlyphBlankCol;
    out[1] = kGlyphBlankRow;
    if (c >= '0' && c <= '9') {
        out[0] = c - '0';
        out[1] = kGlyphDigitRow;
        return 0;
    }
    // Without this a low code would match a control cell in the table and come back as a glyph.
    if (IsCode(c) || c == kBlank) return 0;
    for (int page = 0; page < kDcKeyPages; page++)
        for (int row = 0; row < kDcKeyRows; row++)
            for (int col = 0; col < kDcKeyCols; col++)
                if (static_cast<unsigned char>(gDcPassKeys[page][row][col]) == c) {
                    out[0] = col;
                    out[1] = row;
                    return c >= 'a' && c <= 'z';
                }
    return 0;
}

// Positions are filled with blanks, not zeros, because a blank is what the delete, full and pack
// steps read as empty.
void DcPassText_Clear(DcPassText *t) {
    std::memset(t->text, kBlank, kDcPassChars);
    t->text[kDcPassChars] = 0;
    std::memset(t->pass, 0, sizeof t->pass);
    t->cursor = 0;
    t->len = 0;
    t->unk54 = -100;
    t->unk58 = 1;
}

// Overwrites rather than inserts. On the last position the cursor stays put, so further typing
// replaces that character.
void DcPassText_Put(const DcKeyPos *pos, DcPassText *t) {
    const int k = DcPass_GetKey(pos);
    if (k < 0 || IsCode(k) || t->cursor < 0 || t->cursor > kDcPassLast) return;
    t->text[t->cursor] = static_cast<char>(k);
    if (t->cursor != kDcPassLast) t->cursor++;
}

// Returns 1 only when the first position is already blank with the cursor on it, which callers
// take as a wish to quit.
int DcPassText_Delete(DcPassText *t) {
    if (t->cursor < 0 || t->cursor > kDcPassLast) t->cursor = 0;
    if (t->cursor == 0) {
        if (t->text[0] == kBlank) return 1;
        t->text[0] = kBlank;
        return 0;
    }
    // On a blank the character before it goes, otherwise the one under the cursor, and the cursor
    // steps back either way. After typing AB the cursor is at 2, so B at index 1 is cleared and
    // the cursor becomes 1.
    if (t->text[t->cursor] == kBlank) t->text[t->cursor - 1] = kBlank;
    else t->text[t->cursor] = kBlank;
    t->cursor--;
    return 0;
}

// Counts all 34 positions, so a complete 32-character password is not full.
int DcPassText_IsFull(const DcPassText *t) {
    for (int i = 0; i < kDcPassChars; i++)
        if (t->text[i] == kBlank) return 0;
    return 1;
}

// Returns 0 on success and 1 on failure, the reverse of the decode functions. On failure len stays
// 0.
int DcPassText_Pack(DcPassText *t) {
    // The packing steps decide the lengths: 32 characters then two blanks (the old form), else all
    // 34 positions as they stand.
    std::memcpy(t->pass, t->text, kDcPassChars);
    t->pass[kDcPassChars] = 0;
    t->len = 0;
    for (int i = 0; i < kDcPassOldChars; i++)
        if (t->pass[i] == kBlank) return 1;
    // A blank at index 32 is accepted only if 33 is blank too, and the line is then cut to 32
    // characters. With 32 filled, index 33 is kept whatever it holds and the length is 34.
    if (t->pass[kDcPassOldChars] == kBlank) {
        if (t->pass[kDcPassLast] != kBlank) return 1;
        t->pass[kDcPassOldChars] = 0;
    }
    // A zero byte inside the positions (never typed: a damaged record) would cut the line short.
    const s32 len = static_cast<s32>(std::strlen(t->pass));
    if (len != kDcPassChars && len != kDcPassOldChars) return 1;
    t->len = len;
    return 0;
}

// Looks for the id at the start of each grid cell. The count is not relied on alone: the search
// ends where a cell's four bytes would run past the data, and the 64-bit offset cannot overflow on
// a large count.
int DcPass_InGrid(GAddr grid, s32 count, s32 id) {
    if (!grid || count <= 0) return 0;
    const u32 bytes = MenuPack_BytesFrom(grid);
    for (s32 i = 0; i < count; i++) {
        const u64 at = kDcGridCellsAt + static_cast<u64>(i) * kDcGridCellBytes;
        if (at + 4 > bytes) break;
        s32 cell;
        std::memcpy(&cell, Port_Ptr<const u8>(grid) + at, 4);
        if (cell == id) return 1;
    }
    return 0;
}

const char *DcPass_LastOutcome() { return sOutcome; }

// The reason is set ahead of each check, so an early return leaves the right one behind. p->status
// changes only after all checks pass, so a rejected line keeps the earlier fighter.
int DcPass_DecodeLine(DcPassState *p) {
    sOutcome = "not a whole line";
    if (DcPassText_Pack(&p->text) != 0) return 0;
    if (p->text.len != kDcPassChars && p->text.len != kDcPassOldChars) return 0;
    sOutcome = "not a valid password";
    if (!DcPass_Decode(p->text.pass)) return 0;
    const ChrPassData *d = DcPass_Decoded();
    sOutcome = "a fighter outside the grid";
    if (!DcPass_InGrid(p->grid, p->gridCount, d->charId)) return 0;
    sOutcome = "valid";
    FtrStatus &s = p->status;
    s.chara = d->charId;
    FtrSaveRec &r = s.rec;
    // Cleared first, since only the character, items and level are filled from the password.
    std::memset(&r, 0, sizeof r);
    r.chara = d->charId;
    for (int i = 0; i < kDcRecItems; i++) r.item[i] = static_cast<u16>(d->item[i]);
    r.level = static_cast<u16>(d->extraSlots);
    // Works from the finished record, so it has to follow the fields above.
    DcRec_Status(&r, s.val, &s.attr);
    p->flags |= kDcPassFaceWanted;
    DcPassList_Refresh(&p->list);
    return 1;
}

// Absent and unfilled records both become kDcNoChara, the value InputChoose takes as free to write
// without asking.
void DcPassList_Refresh(DcPassList *l) {
    for (int i = 0; i < kDcRecs; i++) {
        const FtrSaveRec *r = Dc_SaveRec(i);
        l->chara[i] = r && DcRec_IsFilled(r) ? r->chara : kDcNoChara;
    }
}

// Updates the list's copy along with the record, so the new fighter shows without a refresh. The
// unsaved flag is what makes the data-center menu start a save when the player leaves it.
void DcPass_StoreRec(DcPassState *p) {
    const int i = p->list.top + p->list.cursor;
    if (i < 0 || i >= kDcRecs) return;
    p->list.chara[i] = p->status.chara;
    if (FtrSaveRec *r = Dc_SaveRec(i)) *r = p->status.rec;
    if (gProgress) gProgress->flags |= kProgressUnsaved;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(DcStored, static_cast<int>(p->status.chara), i);
}

// The two triggers switch p->movie: trig0 sets it to 1 and trig1 back to 0, with trig0 winning.
// Typing needs 0 and leaving the shown state needs 1, so a press during the change between the
// clips does nothing.
void DcPass_Input(DcPassState *p, int clipReady, const DcPassPad &pad, int trig0, int trig1) {
    if (!clipReady || (p->flags & kDcPassLeaving) || Dc_Held()) return;
    const DcNeighbours &n = Dc_N();
    if (trig0) {
        p->movie = 1;
        n.clip(1, nullptr, "fl_new_character");
    } else if (trig1) {
        p->movie = 0;
        n.clip(0, nullptr, "fl_input_in");
    }
    const bool cross = (pad.pressed & kGameCross) != 0;
    switch (p->state) {
    case kStTyping:
        if (!p->movie) InputTyping(p, pad);
        break;
    case kStFailed:
        // The message closes by itself when the voice ends. Only a cross press has to stop the
        // voice.
        if (cross || n.voiceEnded()) {
            p->state = kStTyping;
            n.clip(0, nullptr, "fl_failure_out");
            n.msgWin(0);
            if (cross) {
                n.se(kDcSeOk);
                n.voiceStop();
            }
        }
        break;
    case kStShown:
        if (cross && p->movie == 1) {
            p->state = kStChoose;
            n.clip(1, nullptr, "fl_chara_list_in");
            Say(p, kLineChooseRec);
            n.msgWin(1);
            n.se(kDcSeOk);
        }
        break;
    case kStChoose: InputChoose(p, pad); break;
    case kStBack:
        // Both dialog states work in two steps: the answer goes into nextState and starts the
        // closing, and the state changes once the dialog reports closed. An input of 0 means no
        // answer yet, 1 confirms, and anything else returns to choosing.
        if (n.dialogClosed()) {
            p->state = p->nextState;
            if (p->state == kStTyping) {
                n.clip(1, nullptr, "fl_chara_list_out");
                n.clip(1, nullptr, "fl_input_in");
                n.msgWin(0);
            }
            break;
        }
        if (const int c = n.dialogInput()) {
            p->nextState = c == 1 ? kStTyping : kStChoose;
            n.dialogClose();
        }
        break;
    case kStOverwrite:
        if (n.dialogClosed()) {
            p->state = p->nextState;
            // The record was already written when the player confirmed; the spoken line waits
            // until the dialog is gone.
            if (p->state == kStStored) Say(p, kLineStored);
            break;
        }
        if (const int c = n.dialogInput()) {
            if (c == 1) {
                DcPass_StoreRec(p);
                p->nextState = kStStored;
            } else {
                p->nextState = kStChoose;
            }
            n.dialogClose();
        }
        break;
    case kStStored:
        // Nothing follows this state: either a press or the end of the voice closes the list and
        // marks the screen as leaving.
        if ((cross || n.voiceEnded()) && !(p->flags & kDcPassLeaving)) {
            n.msgWin(0);
            n.clip(1, nullptr, "fl_chara_list_out");
            if (cross) n.se(kDcSeOk);
            p->result = 0;
            p->flags |= kDcPassLeaving;
        }
        break;
    default: break;
    }
}
