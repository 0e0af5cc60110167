// The tournament entry select screen: each human entrant in turn picks a fighter on the grid, a
// form, a custom item set and a colour; the guide closes and the entrants go to the bracket.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "maths/rand.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/clip_draw.h"
#include "menu/core/costume_caption.h"
#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/select/char_sel.h"
#include "menu/select/item_panel.h"
#include "menu/story/tour_screen.h"
#include "port/audio/ma_music.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

GamePtr<ESelScreen> gEntrySel;

namespace {

constexpr int kTourArchive = 4;
constexpr int kMenuPage = 19;
constexpr int kBgFile = 969;  // + kind
// Resource entries of the entry select's section (this port's layout).
enum : int {
    kResPanelClip = 1,
    kResGridClip = 2,
    kResPlatesClip = 3,
    // One guide clip per kind fills entries 4 to 8, which is why the next entry starts at 9.
    kResGuideClip = 4,  // + kind
    kResTexA = 9,
    kResTexB = 10,
    kResTexC = 11,
    kResTexD = 12,
    kResItemPanel = 13,
    kResMsgWin = 14,
    kResItemHelp = 15,
    kResMsgText = 16,
    kResSubtitles = 17,
    kResChips = 18,
    kResNames = 19,
    kResForms = 20,
    kResTables = 21,
};
// Texture slots: texA ends with the portrait; texB holds the row's chips, the previous row's and
// the decided entrants'.
constexpr int kPortraitSlot = kESelTexA - 1;
// Seven chips make a row: slots 0 to 6 hold the current row, 7 to 13 the previous one, and the
// decided entrants start at 14. A change of the grid width has to move these too.
constexpr int kRowSlot = 0, kPrevRowSlot = 7, kMemberSlot = 14;
constexpr s32 kOpening[kTourKinds] = {34, 122, 77, 159, 202};
constexpr s32 kLeaveFrames = 15;
constexpr s32 kRandomColors = 2;
constexpr int kColorPlates = 8;
// Tracks 256 to 295 lie in another range of music ids: track 256 becomes 204072, while track 10
// becomes 2080.
constexpr s32 kMusicHighFrom = 256, kMusicHighTo = 295, kMusicHighBase = 203816, kMusicBase = 2070;
constexpr f32 kAlphaStep = F32(0x3DCCCCCD);  // 0.1 a frame
constexpr f32 kAlphaOne = F32(0x3F800000), kAlphaZero = F32(0x00000000), kDim = F32(0x3E99999A);  // 0.3
// These choose how ClipGoto builds the part name; they are not indexes into e->flash.
enum : int { kClipChip = 0, kClipFormChip = 1, kClipCustom = 2, kClipColor = 5, kClipEntryText = 7 };
// A change of portrait runs 4, 6, 1, 2, 3 and back to 4, one state a frame at the fastest. State 5
// is the way in when an earlier change is still under way.
enum : int { kLoadRequest = 1, kLoadWait = 2, kLoadUnpack = 3, kLoadIdle = 4, kLoadRestart = 5, kLoadChange = 6 };
// Sounds: bank 2 grid, bank 1 plates.
enum : int { kSeSide = 0, kSeRowDown = 1, kSeRowUp = 2, kSeFormStep = 41 };
enum : int { kSePlate = 0, kSeConfirm = 1, kSeCancel = 2 };

ESelScreen *E() { return gEntrySel.get(); }
SaveData *Save() { return gSaveData.get(); }
// The ids from kChrCellRandom to kChrCellFiller stand for no fighter, so no portrait or name is
// looked up for them.
bool Fighter(s32 id) { return id >= 0 && id < kChrTblRows && !(id >= kChrCellRandom && id <= kChrCellFiller); }

// ---- real neighbours ----
bool sRequested;
void RLine(s32 line) {
    if (ESelScreen *e = E()) Voice_PlayWithSubtitle(e->subtitles, kTourVoiceBase, line);
}
int REnded() { return Voice_GetStat(0) == kTourVoiceEnded; }
void RSe(int bank, int n) { Snd_PlaySe(bank, n); }
void RClip(Flash *f, const char *part, const char *label) {
    if (part) Clip_Goto(f, part, label);
    else Clip_GotoLabel(f, label);
}
int RRequest(s32 chara) {
    ESelScreen *e = E();
    const int id = kESelPortraitFile + chara;
    const int size = Fighter(chara) ? File_GetSize(id) : -1;
    // The size is checked against the fixed imageFile buffer before anything is read; a missing or
    // too large file counts as no portrait.
    sRequested = size > 0 && size <= kESelPortraitFileBytes && File_Request(id, e->imageFile, kESelPortraitFileBytes);
    return sRequested ? 1 : 0;
}
int RIdle() { return !sRequested || File_UpdateRequests(); }
void RUnpack() {
    ESelScreen *e = E();
    const GAddr pic = sRequested ? CharSel_UnpackPicture(e->imageFile, kESelPortraitFileBytes, e->imageRes,
                                                         kESelPortraitBytes)
                                 : 0;
    e->texA[kPortraitSlot] = pic ? MenuPack_TexEntry(pic, 0) : 0;
}
int RItems() { return ItemPanel_Input(0, 0); }
const ESelNeighbours kReal = {RLine, REnded, RSe, RClip, RRequest, RIdle, RUnpack, RItems};
// The steps reach voice, sound, clips, portrait loading and item panel input through this table,
// so tests can run them with their own functions.
ESelNeighbours sN = kReal;

void Say(ESelScreen *e, s32 line) {
    // EntrySel_Draw gives voiceLine to the message window, so the text and the speech stay on the
    // same line.
    e->voiceLine = line;
    sN.playLine(line);
}

// Once the last of kTourMaxHumans entrants has decided, cur is one past the array; the fallback to
// entry 0 keeps the access inside it.
ESelEntry &Cur(ESelScreen *e) {
    const s32 c = e->state.cur >= 0 && e->state.cur < kTourMaxHumans ? e->state.cur : 0;
    return e->state.entry[c];
}
// Gives the cell under the cursor, or -1 when the cursor is outside the grid or in the empty end
// of the last row, so callers have to test the result before indexing.
s32 Cell(ESelScreen *e) {
    const ESelEntry &m = Cur(e);
    if (m.col < 0 || m.col >= kChrGridCols || m.row < 0) return -1;
    const s64 cell = static_cast<s64>(m.row) * kChrGridCols + m.col;
    return cell < e->gridCount ? static_cast<s32>(cell) : -1;
}
bool OnRandom(ESelScreen *e) {
    const s32 c = Cell(e);
    return c >= 0 && e->grid[c].id == kESelRandomCell;
}

// Plays `label` on a part named after the cursor (the plate kinds of the game's clip goto).
void ClipGoto(int clip, int kind, const char *label) {
    ESelScreen *e = E();
    const ESelEntry &m = Cur(e);
    char name[32];
    switch (kind) {
    case kClipChip: std::snprintf(name, sizeof name, "mc_chara_chip_%03d", static_cast<int>(m.col)); break;
    case kClipFormChip: std::snprintf(name, sizeof name, "mc_chara_chip_%03d", static_cast<int>(m.form)); break;
    case kClipCustom: std::snprintf(name, sizeof name, "mc_custom_plate_%d", static_cast<int>(m.custom + 1)); break;
    case kClipColor: std::snprintf(name, sizeof name, "mc_color_plate_%d", static_cast<int>(m.costume + 1)); break;
    case kClipEntryText: std::snprintf(name, sizeof name, "mc_entry_text_%d", static_cast<int>(e->state.cur)); break;
    default: return;
    }
    sN.clip(&e->flash[clip], name, label);
}
void Label(int clip, const char *label) { sN.clip(&E()->flash[clip], nullptr, label); }

GAddr ChipPicture(const ESelScreen *e, s32 id) {
    if (!e->chips || id < 0 || id >= kChrTblRows) return 0;
    // The picture of id n is entry n + 1 of the chip pack.
    const GAddr file = MenuPack_TexFile(e->chips, id + 1);
    return file ? MenuPack_TexEntry(file, 0) : 0;
}
// Each old chip moves to the previous-row slots before the new one overwrites it, so the reel
// animation has both rows to show. Ids and pictures are bound together, which keeps rowChara equal
// to what is drawn.
void BindRow(ESelScreen *e, const s32 *ids) {
    for (int i = 0; i < kChrGridCols; i++) {
        e->state.prevRowChara[i] = e->state.rowChara[i];
        e->texB[kPrevRowSlot + i] = e->texB[kRowSlot + i];
        e->state.rowChara[i] = ids[i];
        e->texB[kRowSlot + i] = ChipPicture(e, ids[i]);
    }
}
// The chips are worked out again from cur each time, so stepping back to an earlier entrant also
// removes that entrant's chip.
void SetMemberTex() {
    ESelScreen *e = E();
    for (int i = 0; i < kTourMaxHumans; i++)
        e->texB[kMemberSlot + i] = i < e->state.cur ? ChipPicture(e, e->state.entry[i].chara) : 0;
}
// The index counts in rowChara, so the new row must be bound before this call; otherwise the
// portrait of a fighter in the old row would be loaded.
void Image(ESelScreen *e, s32 index) {
    e->state.image = index >= 0 && index < kChrGridCols ? e->state.rowChara[index] : kChrCellFiller;
    EntrySel_ChangeImage();
}

// After confirming a fighter or a form: custom sets and the fighter's colours.
void CustomStep(ESelScreen *e) {
    ESelEntry &m = Cur(e);
    e->customCount = kESelCustomSets;
    if (m.custom < 0 || m.custom >= e->customCount) m.custom = 0;
    // The colours depend on the fighter shown, which after the form step is the chosen form. The
    // costume goes in by address because one kept from another fighter may not exist for this one.
    e->colorCount = ChrTbl_WrapCostume(e->state.image, &m.costume);
    if (m.costume < 0) m.costume = 0;
    e->state.step = kESelCustom;
    sN.se(1, kSeConfirm);
}

void StartLeaving(ESelScreen *e, s32 *result) {
    *result = 0;
    // EntrySel_Run returns this 0 for backing out; OpenCursors has set 1 for the way forward.
    e->result = 0;
    ColorFade_StartOut(0, 0, 0, kTourFadeFrames);
    e->fading = 1;
}

// Handles one action per frame, with sideways moves first, then row moves, confirm and cancel.
// Moves read repeat, so holding the pad scrolls; confirm and cancel read pressed and need a new
// push.
void GridStep(ESelScreen *e, s32 *result, u32 repeat, u32 pressed) {
    ESelState &s = e->state;
    ESelEntry &m = Cur(e);
    if (repeat & (kTourPadLeft | kTourPadRight)) {
        ClipGoto(1, kClipChip, "fl_off_start");
        if (repeat & kTourPadLeft) ChrGrid_MoveLeft(e->grid, &m.col, m.row);
        else ChrGrid_MoveRight(e->grid, &m.col, m.row);
        ClipGoto(1, kClipChip, "fl_on_start");
        Image(e, m.col);
        sN.se(2, kSeSide);
    } else if ((repeat & (kTourPadUp | kTourPadDown)) && e->rows >= 2) {
        const bool up = (repeat & kTourPadUp) != 0;
        Label(1, up ? "fl_reel_down" : "fl_reel_up");
        s.rowAnim = 1;
        ClipGoto(1, kClipChip, "fl_off_start");
        if (up) ChrGrid_MoveUp(e->grid, &m.col, &m.row, e->rows);
        else ChrGrid_MoveDown(e->grid, &m.col, &m.row, e->rows);
        ClipGoto(1, kClipChip, "fl_on_start");
        EntrySel_SwapRowTex();
        Image(e, m.col);
        sN.se(2, up ? kSeRowUp : kSeRowDown);
    } else if (pressed & kTourPadConfirm) {
        const s32 cell = Cell(e);
        // A confirm on a cell that cannot be selected is dropped without a sound.
        if (cell < 0 || !ChrGrid_IsSelectable(e->grid, cell)) return;
        const ChrGridCell &c = e->grid[cell];
        // No fighter is known yet on the random cell, so there is no form step and no costume
        // count to look up. Two colours are offered instead, and CustomStep is bypassed.
        if (c.id == kESelRandomCell) {
            Label(2, "fl_custom_in");
            ClipGoto(1, kClipChip, "fl_ok");
            ClipGoto(2, kClipCustom, "fl_on_start");
            e->customCount = kESelCustomSets;
            if (m.custom < 0 || m.custom >= e->customCount) m.custom = 0;
            e->colorCount = kRandomColors;
            if (m.costume < 0 || m.costume >= e->colorCount) m.costume = 0;
            s.step = kESelCustom;
            sN.se(1, kSeConfirm);
        } else if (c.formCount <= 0) {
            Label(2, "fl_custom_in");
            ClipGoto(1, kClipChip, "fl_ok");
            ClipGoto(2, kClipCustom, "fl_on_start");
            CustomStep(e);
        } else {
            // The flag tells the later steps that rowChara holds forms: it decides where a cancel
            // leads and how EntrySel_DecideFighter reads the row.
            s.flags |= kESelFormStep;
            // A form kept from a fighter with more forms is put back to the first one.
            if (m.form < 0 || m.form >= c.formCount) m.form = 0;
            Label(1, "fl_form");
            s.rowAnim = 1;
            ClipGoto(1, kClipChip, "fl_off_start");
            ClipGoto(1, kClipFormChip, "fl_on_start");
            EntrySel_SetRowTex();
            Image(e, m.form);
            s.step = kESelForm;
            sN.se(2, kSeFormStep);
        }
    } else if (pressed & kTourPadCancel) {
        if (s.cur > 0) {
            ClipGoto(1, kClipChip, "fl_off_start");
            ClipGoto(0, kClipEntryText, "fl_stop");
            // The parts of the entrant being left are switched off before cur goes down, since
            // ClipGoto builds names from it. The earlier entrant's cursor, set and costume are
            // still in the entry array and are taken up again.
            s.cur--;
            SetMemberTex();
            ClipGoto(1, kClipChip, "fl_on_start");
            ClipGoto(0, kClipEntryText, "fl_loop");
            EntrySel_SwapRowTex();
            Image(e, Cur(e).col);
        } else {
            StartLeaving(e, result);
        }
        sN.se(1, kSeCancel);
    }
}

void FormStep(ESelScreen *e, u32 repeat, u32 pressed) {
    ESelState &s = e->state;
    ESelEntry &m = Cur(e);
    if (repeat & (kTourPadLeft | kTourPadRight)) {
        ClipGoto(1, kClipFormChip, "fl_off_start");
        // During this step rowChara holds the fighter's forms, with filler after the last one.
        if (repeat & kTourPadLeft) ChrGrid_PrevForm(s.rowChara, &m.form);
        else ChrGrid_NextForm(s.rowChara, &m.form);
        ClipGoto(1, kClipFormChip, "fl_on_start");
        Image(e, m.form);
        sN.se(2, kSeSide);
    } else if (pressed & kTourPadConfirm) {
        Label(2, "fl_custom_in");
        ClipGoto(1, kClipFormChip, "fl_ok");
        ClipGoto(2, kClipCustom, "fl_on_start");
        CustomStep(e);
    } else if (pressed & kTourPadCancel) {
        s.flags &= ~kESelFormStep;
        Label(1, "fl_form");
        s.rowAnim = 1;
        ClipGoto(1, kClipFormChip, "fl_off_start");
        ClipGoto(1, kClipChip, "fl_on_start");
        // Puts the fighters back into the row before Image looks one up by column. The chosen form
        // stays in m.form, so a second visit to the form step starts there.
        EntrySel_SwapRowTex();
        Image(e, m.col);
        s.step = kESelGrid;
        sN.se(2, kSeFormStep);
    }
}

// The order matters here. m stays with the finished entrant after cur goes up, but ClipGoto
// follows cur, so that entrant's parts are handled first. The form flag is read before it is
// cleared, and the fighter is settled while the row still holds the forms.
void Decide(ESelScreen *e) {
    ESelState &s = e->state;
    ESelEntry &m = Cur(e);
    s.rowAnim = 0;
    sN.se(1, kSeConfirm);
    Label(2, "fl_color_ok");
    ClipGoto(2, kClipColor, "fl_ok");
    ClipGoto(0, kClipEntryText, "fl_stop");
    ClipGoto(2, kClipCustom, "fl_off_start");
    const bool form = (s.flags & kESelFormStep) != 0;
    EntrySel_DecideFighter(&m, e->grid, e->gridCount, s.rowChara, form ? 1 : 0, Save());
    ClipGoto(1, form ? kClipFormChip : kClipChip, "fl_off_start");
    s.flags &= ~kESelFormStep;
    s.cur++;
    ClipGoto(0, kClipEntryText, "fl_loop");
    SetMemberTex();
    if (s.cur >= e->entryNum) {
        Label(1, "fl_out");
        // Any value but 0 shuts off EntrySel_Input and hands control to the closing talk in
        // EntrySel_UpdateEnd.
        e->endStep = 1;
        return;
    }
    ClipGoto(1, kClipChip, "fl_on_start");
    EntrySel_SwapRowTex();
    Image(e, Cur(e).col);
    s.step = kESelGrid;
}

void PlateStep(ESelScreen *e, u32 repeat, u32 pressed) {
    ESelState &s = e->state;
    ESelEntry &m = Cur(e);
    switch (s.step) {
    case kESelCustom:
        if ((repeat & (kTourPadUp | kTourPadDown)) && e->customCount >= 2) {
            ClipGoto(2, kClipCustom, "fl_off_start");
            const s32 n = e->customCount;
            // Adding n before the second % keeps the result from going negative: with n = 4, up
            // from 0 gives -1 % 4 = -1, then -1 + 4 = 3.
            m.custom = ((m.custom + ((repeat & kTourPadDown) ? 1 : -1)) % n + n) % n;
            ClipGoto(2, kClipCustom, "fl_on_start");
            sN.se(1, kSePlate);
        } else if ((pressed & kTourPadRight) && m.custom >= 1 && !OnRandom(e)) {
            // Set 0 has no items and the random cell has no fighter whose sets could be shown, so
            // neither opens the panel. The panel counts sets from 0, hence custom - 1 below.
            ClipGoto(2, kClipCustom, "fl_ok");
            ItemPanel_SetChara(0, s.image, Cell(e), m.custom - 1, 0);
            ItemPanel_Show(0);
            // The guide and the message window make room for the item panel; closing the panel
            // brings both back.
            Label(3, "fl_guide_out");
            MsgWin_Close();
            s.step = kESelItems;
        } else if (pressed & kTourPadConfirm) {
            Label(2, "fl_color_in");
            ClipGoto(2, kClipCustom, "fl_ok");
            ClipGoto(2, kClipColor, "fl_on_start");
            s.step = kESelColor;
            sN.se(1, kSeConfirm);
        } else if (pressed & kTourPadCancel) {
            Label(2, "fl_custom_cansel");
            ClipGoto(2, kClipCustom, "fl_off_start");
            const bool form = (s.flags & kESelFormStep) != 0;
            ClipGoto(1, form ? kClipFormChip : kClipChip, "fl_on_start");
            s.step = form ? kESelForm : kESelGrid;
            sN.se(1, kSeCancel);
        }
        return;
    case kESelItems: {
        // A positive answer is an item's index plus one and opens its help, a negative one closes
        // the panel, and 0 means nothing happened.
        const s32 n = sN.itemPanelInput();
        if (n > 0) {
            ItemHelp_Open();
            e->helpItem = n - 1;
            s.step = kESelHelp;
        } else if (n < 0) {
            ItemPanel_Hide(0);
            ClipGoto(2, kClipCustom, "fl_on_start");
            Label(3, "fl_guide_in");
            MsgWin_Open();
            s.step = kESelCustom;
        }
        return;
    }
    case kESelHelp:
        if (pressed & (kTourPadConfirm | kTourPadCancel)) {
            ItemHelp_Close();
            s.step = kESelItems;
            sN.se(1, kSeCancel);
        }
        return;
    case kESelColor:
        if ((repeat & (kTourPadLeft | kTourPadRight)) && e->colorCount >= 1) {
            ClipGoto(2, kClipColor, "fl_off_start");
            const s32 n = e->colorCount;
            // Wraps like the custom sets: right from the last of two colours gives (1 + 1) % 2 =
            // 0.
            m.costume = ((m.costume + ((repeat & kTourPadRight) ? 1 : -1)) % n + n) % n;
            ClipGoto(2, kClipColor, "fl_on_start");
            sN.se(1, kSePlate);
        } else if (pressed & kTourPadConfirm) {
            Decide(e);
        } else if (pressed & kTourPadCancel) {
            Label(2, "fl_color_cansel");
            ClipGoto(2, kClipColor, "fl_off_start");
            ClipGoto(2, kClipCustom, "fl_on_start");
            s.step = kESelCustom;
            sN.se(1, kSeCancel);
        }
        return;
    default:
        s.step = kESelGrid;
        return;
    }
}

// Fits ChrTbl_WrapCostume to the callback that EntrySel_RandomStart expects; with no costume to
// wrap, just the count is used.
int CostumeCount(int chara) { return ChrTbl_WrapCostume(chara, nullptr); }

// Callers rely on the zeroed memory: flags, steps and entries that are not set explicitly start at
// 0, and EntrySel_Term skips handles that are still 0.
GAddr Block(u32 size, int align) {
    const GAddr a = Heap_Alloc(size, align, 0, kHeapAny);
    if (a) std::memset(Port_Ptr<u8>(a), 0, size);
    return a;
}

// The state the screen opens with over a built grid: the cursors, the row and the portrait.
void OpenCursors(ESelScreen *e) {
    const TourSession *t = Tour_Session();
    e->kind = t->tour >= 0 && t->tour < kTourKinds ? t->tour : 0;
    e->entryNum = t->entryNum >= 1 && t->entryNum <= kTourMaxHumans ? t->entryNum : 1;
    // A part-filled last row counts as a row: 50 cells in rows of 7 give 7 + 1 = 8.
    e->rows = e->gridCount / kChrGridCols + (e->gridCount % kChrGridCols ? 1 : 0);
    e->voiceLine = -1;
    e->result = 1;
    e->loadState = kLoadIdle;
    ESelEntry *last = Tour_LastEntry();
    // The first entrant starts from the stored entry. The checked copy is written back, so a
    // cursor that does not fit this grid is cleared in the stored entry as well.
    e->state.entry[0] = *last;
    EntrySel_CheckLastEntry(&e->state.entry[0], e->grid, e->gridCount);
    *last = e->state.entry[0];
    // Kind 4 draws a random cursor for each entrant and so replaces the stored one; in the other
    // kinds the later entrants start from zeroed entries.
    if (e->kind == 4)
        for (int i = 0; i < e->entryNum; i++)
            EntrySel_RandomStart(&e->state.entry[i], e->grid, e->gridCount, CostumeCount);
    EntrySel_SwapRowTex();
    e->state.image = e->state.rowChara[Cur(e).col >= 0 && Cur(e).col < kChrGridCols ? Cur(e).col : 0];
    // Each figure gets its own random start between 0 and 31, so that the two of kind 4 need not
    // blink together.
    for (s32 &b : e->blink) b = static_cast<s32>(Rand_Range(32));
}

// The number is a section or, when the background failed, a file id. The screen has been released
// when this returns, so callers must not touch it again.
void Fault(int section) {
    Tour_DataFault("entry select", section);
    EntrySel_Term();
}

}  // namespace

ESelScreen *EntrySel_Get() { return E(); }
void EntrySel_SetNeighboursForTest(const ESelNeighbours *n) { sN = n ? *n : kReal; }

// Returns 1 with the screen ready to run, or 0 with whatever had been loaded released again.
int EntrySel_Init(int section) {
    const GAddr a = Block(sizeof(ESelScreen), 32);
    if (!a) return 0;
    // Set before the loading starts, because Label, RUnpack and EntrySel_Term all reach the screen
    // through this pointer.
    gEntrySel = GamePtr<ESelScreen>{a};
    ESelScreen *e = E();
    const TourSession *t = Tour_Session();
    const int kind = t->tour >= 0 && t->tour < kTourKinds ? t->tour : 0;
    e->pack = MenuPack_Entry(MenuArc_Handle(kTourArchive), section);
    e->res = e->pack ? Sprite_Unpack(e->pack, 0, 0, nullptr) : 0;
    e->msgText = MenuPack_Entry(e->res, kResMsgText);
    const GAddr tables = MenuPack_Entry(e->res, kResTables);
    BracketTables tbl = {};
    if (!e->msgText || !tables ||
        !Bracket_ReadTables(Port_Ptr<const u8>(tables), MenuPack_BytesFrom(tables), &tbl)) {
        Fault(section);
        return 0;
    }
    const int bgId = kBgFile + kind;
    const int bgSize = File_GetSize(bgId);
    e->bgFile = bgSize > 0 ? File_LoadSync(bgId, 0, 0) : 0;
    if (!e->bgFile || !TourBg_Init(e->bgFile, kind, nullptr)) {
        Fault(bgId);
        return 0;
    }
    const GAddr texA = MenuPack_TexFile(e->res, kResTexA), texB = MenuPack_TexFile(e->res, kResTexB),
                texC = MenuPack_TexFile(e->res, kResTexC), texD = MenuPack_TexFile(e->res, kResTexD);
    // Stops before the portrait slot, which RUnpack fills.
    for (int k = 0; k < kPortraitSlot; k++) e->texA[k] = MenuPack_TexEntry(texA, k);
    // The slots before this belong to the row and member chips, so texture 0 of the file lands
    // right behind the last member slot.
    for (int k = kMemberSlot + kTourMaxHumans; k < kESelTexB; k++)
        e->texB[k] = MenuPack_TexEntry(texB, k - kMemberSlot - kTourMaxHumans);
    for (int k = 0; k < kESelTexC; k++) e->texC[k] = MenuPack_TexEntry(texC, k);
    for (int k = 0; k < kESelTexD; k++) e->texD[k] = MenuPack_TexEntry(texD, k);
    const int clipEntry[4] = {kResPanelClip, kResGridClip, kResPlatesClip, kResGuideClip + kind};
    GAddr *clipTex[4] = {e->texA, e->texB, e->texC, e->texD};
    bool clips = true;
    for (int k = 0; k < 4; k++) {
        const GAddr clip = MenuPack_Entry(e->res, clipEntry[k]);
        if (clip) Flash_Create(&e->flash[k], clip, Port_Addr(clipTex[k]));
        // The result is tested after the loop and the grid build, so a failure leaves some clips
        // made and others not; EntrySel_Term destroys those that have a root.
        clips = clips && clip && e->flash[k].root;
    }
    ChrGrid_Build(&e->gridCount, e->grid, tbl.gridCount, tbl.grid, nullptr, nullptr);
    if (!clips || e->gridCount <= 0) {
        Fault(section);
        return 0;
    }
    for (Flash &f : e->flash) Flash_Play(&f, 1);
    Label(3, "fl_guide_in");
    ItemPanel_Init(MenuPack_Entry(e->res, kResItemPanel), 0);
    ItemHelp_Init(MenuPack_Entry(e->res, kResItemHelp));
    MsgWin_Init(MenuPack_Entry(e->res, kResMsgWin), e->msgText, 0);
    MsgWin_Open();
    // Tells EntrySel_Term that the item panel, item help and message window were set up; a failure
    // further up leaves it 0.
    e->windows = 1;
    e->chips = MenuPack_Entry(e->res, kResChips);
    e->nameText = MenuPack_Entry(e->res, kResNames);
    e->formText = MenuPack_Entry(e->res, kResForms);
    e->subtitles = MenuPack_Entry(e->res, kResSubtitles);
    e->imageFile = Block(kESelPortraitFileBytes, 64);
    e->imageRes = Block(kESelPortraitBytes, 32);
    OpenCursors(e);
    // The first portrait is read at once.
    const int id = kESelPortraitFile + e->state.image;
    const int size = Fighter(e->state.image) ? File_GetSize(id) : -1;
    // Read without the queue, so the portrait is in place before the fade-in starts. This bypasses
    // RRequest, so sRequested has to be set here for RUnpack to use the file.
    sRequested = size > 0 && size <= kESelPortraitFileBytes && File_LoadSync(id, e->imageFile, kESelPortraitFileBytes);
    sN.unpackPortrait();
    e->state.flags |= kESelImageShown;
    // EntrySel_WriteEntrants adds flags to these entrants, so those of an earlier tournament have
    // to be removed first.
    std::memset(Tour_Session()->entrant, 0, sizeof Tour_Session()->entrant);
    TextBox_Init(&e->box[0], e->nameText, 1);
    TextBox_Init(&e->box[1], e->formText, 3);
    return 1;
}

// Can run on a half-built screen, or with none at all. Windows and clips go before the packs that
// hold their data, and the pointer is cleared last, so a second call does nothing.
void EntrySel_Term() {
    ESelScreen *e = E();
    if (!e) return;
    if (e->windows) {
        ItemHelp_Term();
        MsgWin_Term();
        ItemPanel_Term(0);
    }
    if (TourBg_Get()) TourBg_Term();
    for (Flash &f : e->flash)
        if (f.root) Flash_Destroy(&f);
    for (GAddr b : {e->imageRes, e->imageFile, e->bgFile, e->res})
        if (b) Heap_Free(b);
    Heap_Free(Port_Addr(e));
    gEntrySel = GamePtr<ESelScreen>();
}

// Sets up the grid and cursor state without loading files, and marks the opening as done so that
// input is taken from the first step.
void EntrySel_UseForTest(const ChrGridCell *grid, int count) {
    const GAddr a = Block(sizeof(ESelScreen), 32);
    gEntrySel = GamePtr<ESelScreen>{a};
    ESelScreen *e = E();
    e->gridCount = count < 0 ? 0 : count > kESelGridRoom ? kESelGridRoom : count;
    std::memcpy(e->grid, grid, sizeof(ChrGridCell) * static_cast<size_t>(e->gridCount));
    OpenCursors(e);
    e->state.flags |= kESelImageShown;
    e->flags |= kESelFirstInput | kESelReady;
    e->flash[0].flags = kFlashInput;
}

// Binds the fighters of the cursor's row. Places past the end of the grid get filler: with 50
// cells, row 7 holds cell 49 and six fillers.
void EntrySel_SwapRowTex() {
    ESelScreen *e = E();
    s32 ids[kChrGridCols];
    const s32 row = Cur(e).row;
    for (int i = 0; i < kChrGridCols; i++) {
        const s64 cell = static_cast<s64>(row) * kChrGridCols + i;
        ids[i] = row >= 0 && cell < e->gridCount ? e->grid[cell].id : kChrCellFiller;
    }
    BindRow(e, ids);
}

// Binds the forms of the cell under the cursor into the same slots that normally hold the row's
// fighters, which is why leaving the form step has to call EntrySel_SwapRowTex.
void EntrySel_SetRowTex() {
    ESelScreen *e = E();
    s32 ids[kChrGridCols];
    const s32 cell = Cell(e);
    const ChrGridCell *c = cell >= 0 ? &e->grid[cell] : nullptr;
    for (int i = 0; i < kChrGridCols; i++) ids[i] = c && i < c->formCount ? c->form[i] : kChrCellFiller;
    BindRow(e, ids);
}

// Marks the portrait as out of date. If one is shown, the loader is idle and picks up
// kESelChangeImage itself; if not, a change for an older choice is still under way and is sent
// back to the start.
void EntrySel_ChangeImage() {
    ESelState &s = E()->state;
    if (s.flags & kESelImageShown) s.flags &= ~kESelImageShown;
    else E()->loadState = kLoadRestart;
    s.flags |= kESelChangeImage;
}

void EntrySel_UpdateImage() {
    ESelScreen *e = E();
    ESelState &s = e->state;
    switch (e->loadState) {
    case kLoadRequest:
        // A load for an earlier choice may still be filling imageFile, so it is cancelled before
        // the buffer is used again.
        File_CancelRequests();
        sN.requestPortrait(s.image);
        e->loadState = kLoadWait;
        break;
    case kLoadWait:
        if (sN.queueIdle()) e->loadState = kLoadUnpack;
        break;
    case kLoadUnpack:
        sN.unpackPortrait();
        s.flags |= kESelImageShown;
        e->loadState = kLoadIdle;
        break;
    case kLoadIdle:
        if (s.flags & kESelChangeImage) {
            // Takes the old picture out of the slot before the next unpack writes over its memory.
            e->texA[kPortraitSlot] = 0;
            e->loadState = kLoadChange;
        }
        break;
    case kLoadRestart: e->loadState = kLoadChange; break;
    case kLoadChange:
        s.flags &= ~kESelChangeImage;
        e->loadState = kLoadRequest;
        break;
    default: e->loadState = kLoadIdle; break;
    }
    if (s.flags & kESelImageShown) {
        // A new portrait fades in over about ten frames; while none is shown the alpha is held at
        // 0, so the next fade starts from the beginning.
        e->imageAlpha = e->imageAlpha + kAlphaStep;
        if (e->imageAlpha > kAlphaOne) e->imageAlpha = kAlphaOne;
    } else {
        e->imageAlpha = kAlphaZero;
    }
}

void EntrySel_Update() {
    ESelScreen *e = E();
    for (Flash &f : e->flash) Flash_Advance(&f);
    ItemPanel_Update(0);
    // rowAnim keeps the mask over the grid while the reel turns, and the grid clip ends it by
    // raising its trigger bit.
    if (e->state.rowAnim && (e->flash[1].trig & 0x1)) e->state.rowAnim = 0;
}

void EntrySel_UpdateEnd() {
    ESelScreen *e = E();
    switch (e->endStep) {
    case 1: {
        s32 line = 0;
        e->talker = 0;
        switch (e->kind) {
        case 0: line = 35; break;
        // Picks 123 or 124, as kind 2 picks 78 or 79. For kind 4 the speaker is drawn first and
        // the line follows from it: figure 0 says 204 and figure 1 says 203.
        case 1: line = 123 + static_cast<s32>(Rand_Range(2)); break;
        case 2: line = 78 + static_cast<s32>(Rand_Range(2)); break;
        case 3: line = 160; break;
        default:
            e->talker = static_cast<s32>(Rand_Range(2));
            line = e->talker == 0 ? 204 : 203;
            break;
        }
        Say(e, line);
        e->endStep = 2;
        return;
    }
    case 2:
        // A line that ends by itself moves on silently, while a confirm cuts the wait short and is
        // answered with a sound.
        if (sN.lineEnded()) {
            e->endStep = 3;
        } else if (gPad[0].gamePressed & kTourPadConfirm) {
            sN.se(1, kSeConfirm);
            e->endStep = 3;
        }
        return;
    case 3:
        e->flags |= kESelDecided;
        e->timer = kLeaveFrames;
        e->endStep = 0;
        return;
    default: return;
    }
}

void EntrySel_Input(s32 *result, u32 repeat, u32 pressed) {
    ESelScreen *e = E();
    // No input is taken until the panel clip raises kFlashInput; the first call after that also
    // lights up the cursor and the entrant's text, once.
    if (!(e->flash[0].flags & kFlashInput)) return;
    if (!(e->flags & kESelFirstInput)) {
        ClipGoto(1, kClipChip, "fl_on_start");
        ClipGoto(0, kClipEntryText, "fl_loop");
        e->flags |= kESelFirstInput;
    }
    // Kind 1: every entrant keeps the cursor the screen starts with.
    if (!EntrySel_DirectionsAllowed(e->kind)) repeat &= ~(kTourPadLeft | kTourPadRight | kTourPadUp | kTourPadDown);
    // The mask above reaches all the steps, so in kind 1 the directions cannot change the form,
    // set or colour either. Just repeat is masked; pressed stays as it was.
    if (e->state.step == kESelGrid) GridStep(e, result, repeat, pressed);
    else if (e->state.step == kESelForm) FormStep(e, repeat, pressed);
    else PlateStep(e, repeat, pressed);
}

// Returns 1 once the screen may close, which takes a fade-out that is no longer running and a
// portrait loader back at idle.
int EntrySel_Step(u32 repeat, u32 pressed) {
    ESelScreen *e = E();
    // The opening line waits for the end of the fade-in and for the panel clip, and kESelReady
    // keeps it from being played again.
    if (!(e->flags & kESelReady) && ColorFade_IsInDone() && (e->flash[0].flags & kFlashInput)) {
        e->flags |= kESelReady;
        e->talker = 0;
        Say(e, kOpening[e->kind]);
    }
    if (ColorFade_IsFadingOut()) {
        e->fading = 1;
        Voice_FadeOutStep(0);
        Bgm_FadeOutStep();
        return 0;
    }
    // The screen leaves only once no portrait load is pending.
    if (e->fading || (gColorFade.flags & kColorFadeOutDone)) return e->loadState == kLoadIdle ? 1 : 0;
    if (e->flags & kESelLeaving) {
        if (e->timer > 0) {
            e->timer--;
            return 0;
        }
        ColorFade_StartOut(0, 0, 0, kTourFadeFrames);
        e->fading = 1;
        TourSession *t = Tour_Session();
        // The entrants are written on the way forward only; backing out through StartLeaving
        // leaves them cleared.
        EntrySel_WriteEntrants(t, e->state.entry, e->entryNum);
        if (Port_EnvOn(Sw::RenderTest))
            for (int i = 0; i < e->entryNum; i++)
                TEST_LINE(TourEntrant, i, static_cast<int>(t->entrant[i].chara), static_cast<int>(t->entrant[i].costume));
        return 0;
    }
    if (e->endStep == 0) EntrySel_Input(&e->result, repeat, pressed);
    return 0;
}

void EntrySel_Draw() {
    ESelScreen *e = E();
    const ESelState &s = e->state;
    TourBg_Draw();
    Port_MenuPage(kMenuPage);
    Flash *panel = &e->flash[0], *grid = &e->flash[1], *plates = &e->flash[2], *guide = &e->flash[3];
    // Chooses the clip that the following calls by part name refer to, so each block below has to
    // start with its own.
    Clip_Use(panel);
    const FlashRef portrait = Clip_Ref(nullptr, "mc_single_chara_l");
    Flash_ClipSetAlpha(panel, &portrait, e->imageAlpha);
    const FlashRef name = Clip_Ref(nullptr, "mc_name_text_l"), form = Clip_Ref(nullptr, "mc_form_text_l");
    if (e->nameText && Fighter(s.image)) TextBox_AttachLine(panel, &name, 0, 0, s.image, &e->box[0]);
    if (e->formText && Fighter(s.image)) TextBox_AttachLine(panel, &form, 0, 0, s.image, &e->box[1]);
    for (int i = 0; i < kTourMaxHumans; i++) {
        char text[40];
        std::snprintf(text, sizeof text, "mc_entry_text_%d", i);
        Clip_Show(text, s.cur <= i && i < e->entryNum);
        std::snprintf(text, sizeof text, "mc_entry_decision_text_%d", i);
        Clip_Show(text, i < s.cur);
    }
    // After the last decision cur equals entryNum, so the plate stays on the last entrant. The
    // texts lie two across in tiles of 64 by 32: n = 3 takes the tile from 64, 32 to 128, 64.
    const s32 n = s.cur < e->entryNum ? s.cur : e->entryNum - 1;
    Clip_Uv("mc_plate_text", 64 * (n % 2), 32 * (n / 2), 64 * (n % 2) + 64, 32 * (n / 2) + 32);
    Clip_Use(plates);
    const bool random = e->state.cur < e->entryNum && OnRandom(e);
    const ESelEntry &m = e->state.entry[s.cur < kTourMaxHumans ? s.cur : kTourMaxHumans - 1];
    for (int j = 1; j <= kESelCustomSets; j++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_custom_plate_%d", j);
        const FlashRef r = Clip_Ref(nullptr, plate);
        Flash_ClipSetColor(plates, &r, j <= e->customCount ? kAlphaOne : kDim);
        // The arrow points to the item panel, which cannot be opened on the random cell, so it is
        // hidden there.
        if (j >= 2) Clip_Show(Clip_Ref(plate, "mc_yajirusi"), !random);
    }
    for (int j = 0; j < kColorPlates; j++) {
        char plate[32];
        std::snprintf(plate, sizeof plate, "mc_color_plate_%d", j + 1);
        // Just the chosen colour's plate is shown. Costume 5 is the sixth plate and takes its text
        // from the tile at 64, 64.
        const bool on = j == m.costume && j < e->colorCount;
        Clip_Show(plate, on);
        if (!on) continue;
        const s32 u = 64 * (j % 2), v = 32 * (j / 2);
        Clip_Uv(Clip_Ref(plate, "mc_color_text_off"), u, v, u + 64, v + 32);
        Clip_Uv(Clip_Ref(plate, "mc_color_text_on"), u, v, u + 64, v + 32);
    }
    KrvCostume_FixArrows(plates);
    Clip_Use(grid);
    // The arrows show only when a row move can happen: at least two rows, fighters rather than
    // forms in the grid, and a kind that allows directions.
    const bool arrows = e->rows >= 2 && !(s.flags & kESelFormStep) && EntrySel_DirectionsAllowed(e->kind);
    Clip_Show("mc_yajirusi_up", arrows);
    Clip_Show("mc_yajirusi_down", arrows);
    Clip_Show("mc_chara_mask", s.rowAnim != 0);
    // The guide figures: kind 4 has two, the silent one keeps a still mouth.
    Clip_Use(guide);
    const int figures = e->kind == 4 ? 2 : 1;
    for (int g = 0; g < figures; g++) {
        char parent[24], eye[32], mouth[32];
        std::snprintf(parent, sizeof parent, "mc_guide_%02d", g + 1);
        std::snprintf(eye, sizeof eye, "%s_eye", parent);
        std::snprintf(mouth, sizeof mouth, "%s_mouth", parent);
        const FlashRef er = Clip_Ref(parent, eye), mr = Clip_Ref(parent, mouth);
        if (e->kind != 0 && e->kind != 3) FlashAnim_Blink(guide, &er, &e->blink[g], 0);
        if (e->talker == g && Voice_GetStat(0) == 3) FlashAnim_Talk(guide, &mr, &e->talk[g], 0);
        else FlashAnim_ShowNext2(guide, &mr, 0);
    }
    // The portrait is set for the clips alone and is cleared again after the guide, before the
    // item windows are drawn.
    Flash_PortPortraits(e->texA[kPortraitSlot], 0);
    for (int k = 0; k < 3; k++) Flash_Draw(&e->flash[k]);
    MsgWin_Draw(0, 0, e->voiceLine);
    // Drawn after the message window, so the guide figures stand in front of it.
    Flash_Draw(guide);
    Flash_PortPortraits(0, 0);
    ItemPanel_Draw(0);
    ItemHelp_Draw(e->helpItem);
    Port_MenuPage(0);
}

// Holds the screen from loading to release and returns when it has closed: 0 for a failed load or
// backing out, 1 when the entrants were chosen.
int EntrySel_Run(int section) {
    if (!EntrySel_Init(section)) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TourScreen, "entry select");
    const int track = PortSongs_SelectorTrack(nullptr, 0);
    Bgm_Play(track >= kMusicHighFrom && track <= kMusicHighTo ? track + kMusicHighBase : track + kMusicBase);
    ColorFade_StartIn(0, 0, 0, kTourFadeFrames);
    for (;;) {
        Gfx_BeginFrame();
        // Runs even while the menus are held, so a portrait that is loading still arrives.
        EntrySel_UpdateImage();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        // While held, the frame is drawn as usual, but the clips, the closing talk and the input
        // stand still.
        const bool held = (Progress_Flags() & kTourMenusHeld) != 0;
        if (!held) {
            EntrySel_Update();
            EntrySel_UpdateEnd();
        }
        EntrySel_Draw();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        if (held) continue;
        if (EntrySel_Step(gPad[0].gameRepeat, gPad[0].gamePressed)) break;
    }
    // Read before EntrySel_Term, which frees the screen that holds it.
    const int r = E()->result;
    EntrySel_Term();
    Dma_ResetBuffers();
    return r;
}
