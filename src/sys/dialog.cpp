// The system dialog.
#include "sys/dialog.h"

#include <cstdio>
#include <cstring>

#include "gfx/tex.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/font/font.h"
#include "port/core/menu_phase.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/snd.h"

GamePtr<Dialog> gDialog;

namespace {
// Addresses of the callers' strings, not copies. Dialog_Draw reads them each frame, so the strings
// must stay alive until the labels are replaced.
GAddr sChoiceLabels[2];
GAddr sFileEnd;  // end of the dialog file's block: its own text table is read only inside it

constexpr u32 kProgressInputLock = 0x100;
// Clip alpha is scaled by these, so a clip at 0.5 prints its text with alpha 64 and its shadow
// with 32.
constexpr f32 kAlphaText = F32(0x43000000);    // 128
constexpr f32 kAlphaShadow = F32(0x42800000);  // 64

const char *const kWindowIn[2] = {"fl_window_s_in", "fl_window_l_in"};
const char *const kWindowOut[2] = {"fl_window_s_out", "fl_window_l_out"};
const char *const kWindowOpen[2] = {"fl_window_s_open", "fl_window_l_open"};

Dialog *D() { return gDialog.get(); }

// Does no bounds check; callers make sure that word i lies inside the data.
u32 Word(GAddr base, int i) {
    u32 v;
    memcpy(&v, Port_Ptr<u8>(base + 4 * i), 4);
    return v;
}

// Relocates the texture resource at file word `word`; its entry table's address, or 0 when the
// word points outside the file, the resource's table, texels or palettes leave the file, or it
// has fewer than `entries` textures.
GAddr Resource(GAddr file, u32 extent, int word, u32 entries = 1) {
    u32 ofs = Word(file, word) & ~3u;
    // The offset is compared with extent before the subtraction, which would otherwise wrap round
    // in unsigned arithmetic.
    if (ofs == 0 || ofs >= extent || extent - ofs < sizeof(TexFile)) return 0;
    GAddr res = file + ofs, out;
    // Differs from the console, which relocates whatever the word names: a damaged file would
    // have relocation write outside it.
    if (!MenuPack_TexFileOk(res, extent - ofs) || Port_Ptr<TexFile>(res)->count < entries) return 0;
    Res_RelocateOffsets(&out, res, Port_Ptr<TexFile>(res));
    // Read only after the relocation, which turns the stored offset into an address.
    return Port_Ptr<TexFile>(res)->ent;
}

// Plates count from 0 in the code but from 1 in the clip names: plate 0 is mc_menu_plate_1.
void Plate(int plate, const char *label) {
    char name[32];
    snprintf(name, sizeof name, "mc_menu_plate_%d", plate + 1);
    FlashRef ref;
    Flash_FindLabel(&D()->flash, nullptr, name, &ref);
    Flash_ClipGotoLabel(&D()->flash, &ref, label);
}

// Both plates use the same child names, so the plate's name is passed along to pick the right one.
FlashRef Child(int plate, const char *child) {
    char name[32];
    snprintf(name, sizeof name, "mc_menu_plate_%d", plate + 1);
    FlashRef ref;
    Flash_FindLabel(&D()->flash, name, child, &ref);
    return ref;
}

FlashRef Named(const char *name) {
    FlashRef ref;
    Flash_FindLabel(&D()->flash, nullptr, name, &ref);
    return ref;
}

// Text `index` of a table: word 1 + index holds its offset from the table's start.
const u16 *TableText(GAddr table, int index) {
    // Only the table from the dialog's own file has a known end, sFileEnd. Other message tables
    // are followed without a bounds check.
    bool own = table == D()->titleTbl;
    u32 slot = table + 4 * (1 + static_cast<u32>(index));
    // The slot is tested against the end first so that the subtraction cannot wrap; then all 4
    // bytes of the word must fit.
    if (own && (slot >= sFileEnd || sFileEnd - slot < 4)) return nullptr;
    GAddr text = table + (Word(table, 1 + index) & ~3u);
    if (own && text >= sFileEnd) return nullptr;
    return Port_Ptr<u16>(text);
}

// The anchor clip supplies only position and alpha, so the text moves and fades with the window.
// drop turns the number of lines into a downward shift, counted on the translated text, since that
// is what gets printed.
void PrintAnchored(const char *anchor, GAddr table, int index, int (*drop)(int lines)) {
    FlashRef ref = Named(anchor);
    int x = 0, y = 0;
    Flash_ClipGetPos(&D()->flash, &ref, &x, &y);
    f32 alpha = Flash_ClipGetAlpha(&D()->flash, &ref);
    const u16 *own = TableText(table, index);
    // Returns before Font_PushStyle, so the push and the pop stay paired.
    if (!own) return;
    const u16 *text = UiText_TranslateLine(Port_Ptr<void>(table), index, own);
    Font_PushStyle();
    Font_SetAlign(1);
    Font_SetScaleXY(kOne, kOne);
    Font_SetColorRGBA(255, 255, 255, (alpha * kAlphaText).toInt());
    Font_SetShadowMode(2);
    Font_SetShadowOffset(1, 2);
    Font_SetShadowColorRGBA(0x20, 0x20, 0x20, (alpha * kAlphaShadow).toInt());
    Font_PrintAt(x, y + (drop ? drop(Font_CountLines(text)) : 0), text);
    Font_PopStyle();
}

// Each line fewer moves the text down by 13: five lines give 13, one line gives 65, and counts
// outside 1 to 5 give no shift.
int DropSmall(int n) { return n >= 1 && n <= 5 ? 78 - 13 * n : 0; }
// Only six and seven lines are shifted; shorter texts start at the anchor itself.
int DropLarge(int n) { return n == 6 ? 26 : n == 7 ? 13 : 0; }
int DropBody(int n) {
    constexpr int kDrop[] = {40, 32, 20, 10, 4};
    return n >= 1 && n <= 5 ? kDrop[n - 1] : 0;
}

void Move(int step) {
    Dialog *d = D();
    // Dialog_PlayCursorPlate works on the current cursor, so the old plate must be switched off
    // before the cursor changes.
    Dialog_PlayCursorPlate(0, "fl_off_start");
    // Adding 2 keeps the operand of % from going negative: from 0, a step of -1 gives (0 - 1 + 2)
    // % 2 = 1. With two choices, either direction moves to the other plate.
    d->cursor = (d->cursor + step + 2) % 2;
    Dialog_PlayCursorPlate(0, "fl_on_start");
    Snd_PlaySe(1, 0);
}
}  // namespace

void Dialog_Init(GAddr file, GAddr msgTbl, int size) {
    GAddr a = Heap_Alloc(sizeof(Dialog), 16, 0, kHeapAny);
    gDialog = GamePtr<Dialog>{a};
    if (!a) return;  // no room: no box (gDialog stays 0)
    Dialog *d = D();
    memset(d, 0, sizeof(*d));
    u32 extent = Heap_BytesFrom(file);
    // The header words read below go up to word 6, which takes 7 * 4 = 28 bytes. A smaller extent
    // counts as no file at all.
    if (extent < 28) extent = 0;
    sFileEnd = file + extent;
    if (extent) {
        // The address is kept twice: Dialog_Draw clears res.tex0 to hide the window picture and
        // restores it from d->tex0.
        d->tex0 = d->res.tex0 = Resource(file, extent, 1);
        // Two textures are asked for because the address 64 bytes past the first entry is used as
        // well.
        if (GAddr t = Resource(file, extent, 4, 2)) {
            d->res.tex1 = t;
            d->res.clut1 = t + 64;
        }
        if (GAddr t = Resource(file, extent, 2, 2)) {
            d->res.tex2 = t;
            d->res.clut2 = t + 64;
        }
        if (GAddr t = Resource(file, extent, 3, 2)) {
            d->res.tex3 = t;
            d->res.clut3 = t + 64;
        }
    }
    u32 clip = extent ? Word(file, 5) & ~3u : 0;
    // With extent 0 this test fails and the flash is created empty, so the calls that follow, and
    // Dialog_Term, still have an initialised flash to work on.
    if (clip < extent) Flash_CreateSized(&d->flash, file + clip, extent - clip, Port_Addr(&d->res));
    else Flash_CreateSized(&d->flash, 0, 0, 0);
    Flash_Play(&d->flash, 1);
    u32 tbl = extent ? Word(file, 6) & ~3u : 0;
    d->titleTbl = tbl && tbl < extent ? file + tbl : 0;
    d->msgTbl = msgTbl;
    // A negative index means no text, and the draw routines skip it.
    d->msgIdx = d->titleIdx = -1;
    d->port = 0;
    d->size = size;
    sChoiceLabels[0] = sChoiceLabels[1] = 0;
}

void Dialog_Term() {
    if (!D()) return;
    // The flash lives inside the Dialog block, so it is destroyed before the block is freed.
    // Clearing gDialog then makes later calls act as if there were no box.
    Flash_Destroy(&D()->flash);
    Heap_Free(gDialog.addr);
    gDialog = GamePtr<Dialog>{};
}

// Without a box (the heap had no room for it) every call does nothing: the box reads as closed,
// asks nothing and cancels where the screen allows it, so the screen moves on.
void Dialog_SetLayout(int layout) {
    if (Dialog *d = D()) d->layout = layout;
}
void Dialog_SetMsgTable(GAddr table) {
    if (Dialog *d = D()) d->msgTbl = table;
}
void Dialog_SetMsg(int index) {
    if (Dialog *d = D()) d->msgIdx = index;
}
void Dialog_SetTitle(int index) {
    if (Dialog *d = D()) d->titleIdx = index;
}
void Dialog_SetChoices(int on) {
    if (Dialog *d = D()) d->choices = on;
}
void Dialog_SetPort(int port) {
    if (Dialog *d = D()) d->port = port & 1;
}

void Dialog_SetCursor(int choice) {
    Dialog *d = D();
    if (!d) return;
    // The xor is 1 only when the choice moves between 0 and 1. The old plate is switched off while
    // d->cursor still names it.
    if ((choice ^ d->cursor) == 1) Dialog_PlayCursorPlate(0, "fl_off_start");
    // The choice is also stored as the default, which Dialog_Start restores at each opening.
    d->defCursor = d->cursor = choice;
    Dialog_PlayCursorPlate(0, "fl_on_start");
}

void Dialog_SetChoiceLabels(const u16 *first, const u16 *second) {
    sChoiceLabels[0] = first ? Port_Addr(first) : 0;
    sChoiceLabels[1] = second ? Port_Addr(second) : 0;
    if (!D()) return;
    for (int plate = 0; plate < 2; plate++) {
        // A plate with a label of its own hides its picture caption, since Dialog_Draw prints the
        // string in its place; a null label brings the caption back.
        int show = sChoiceLabels[plate] == 0;
        FlashRef off = Child(plate, "mc_menu_text_off"), on = Child(plate, "mc_menu_text_on");
        Flash_ClipSetFlags(&D()->flash, &off, 0x2, show);
        Flash_ClipSetFlags(&D()->flash, &on, 0x2, show);
    }
}

// Command 0 opens with animation and sound, 1 closes, and 2 goes straight to the open window
// without a sound. Other values do nothing.
void Dialog_Start(int cmd) {
    Dialog *d = D();
    if (!d) return;
    int large = d->size ? 1 : 0;
    if (cmd == 0) {
        if (d->flags & kDialogOpen) return;
        // Assigned rather than or-ed: this drops the lit, confirmed, closing and closed flags of
        // the last use, so Dialog_Draw lights the cursor plate again.
        d->flags = kDialogOpen;
        d->cursor = d->defCursor;
        Flash_GotoLabel(&d->flash, kWindowIn[large], 1);
        Snd_PlaySe(1, 4);
    } else if (cmd == 1) {
        if (d->flags & kDialogClosing) return;
        // Clearing the open flag lets a later command 0 through, while the closing flag makes a
        // repeated command 1 do nothing.
        d->flags = (d->flags | kDialogClosing) & ~kDialogOpen;
        Flash_GotoLabel(&d->flash, kWindowOut[large], 1);
        Snd_PlaySe(1, 5);
    } else if (cmd == 2) {
        d->flags = kDialogOpen;
        d->cursor = d->defCursor;
        Flash_GotoLabel(&d->flash, kWindowOpen[large], 1);
    }
}

int Dialog_Input(int allowCancel) {
    Dialog *d = D();
    if (!d) return allowCancel ? kDialogCancel : kDialogNone;
    // Buttons count only while the flash timeline allows input, so presses during the opening
    // animation are ignored, as they are in a box without choices.
    if ((Progress_Flags() & kProgressInputLock) || !(d->flash.flags & kFlashInput) || !d->choices) return kDialogNone;
    const Pad &pad = gPad[d->port & 1];
    // Moving accepts key repeat, but confirming and cancelling need a fresh press. A move returns
    // at once, so it wins over a confirm in the same frame.
    if (pad.gameRepeat & kGameLeft) {
        Move(-1);
        return kDialogNone;
    }
    if (pad.gameRepeat & kGameRight) {
        Move(1);
        return kDialogNone;
    }
    if (pad.gamePressed & kGameCross) {
        int result = d->cursor == 0 ? kDialogFirst : kDialogSecond;
        // The answer is only reported; the box stays open until the caller uses Dialog_Start(1).
        d->flags |= kDialogConfirmed;
        Dialog_PlayCursorPlate(0, "fl_ok");
        Snd_PlaySe(1, 1);
        return result;
    }
    if (allowCancel && (pad.gamePressed & kGameTriangle)) {
        Dialog_PlayCursorPlate(0, "fl_off_start");
        Snd_PlaySe(1, 2);
        return kDialogCancel;
    }
    return kDialogNone;
}

void Dialog_Draw(int visible) {
    Dialog *d = D();
    if (!d) return;
    Flash_Advance(&d->flash);
    // This is the only place that sets the closed flag, so a closing box must still be drawn each
    // frame, or Dialog_IsClosed does not turn true.
    if ((d->flags & kDialogClosing) && (d->flash.flags & kFlashEnd)) d->flags |= kDialogClosed;
    // Lights the plate once per opening, in the first frame that takes input.
    if (!(d->flags & kDialogLit) && (d->flash.flags & kFlashInput)) {
        Dialog_PlayCursorPlate(0, "fl_on_start");
        d->flags |= kDialogLit;
    }
    for (int plate = 0; plate < 2; plate++) {
        char name[32];
        snprintf(name, sizeof name, "mc_menu_plate_%d", plate + 1);
        FlashRef ref = Named(name);
        Flash_ClipSetFlags(&d->flash, &ref, 0x2, d->choices != 0);
        if (!d->choices) continue;
        // The captions are stacked in 128 by 32 strips: plate 1 uses (0, 32) to (128, 64).
        const s32 rect[4] = {0, 32 * plate, 128, 32 * plate + 32};
        FlashRef off = Child(plate, "mc_menu_text_off"), on = Child(plate, "mc_menu_text_on");
        Flash_ClipSetUv(&d->flash, &off, rect);
        Flash_ClipSetUv(&d->flash, &on, rect);
    }
    if (d->layout == 1) {
        Dialog_DrawTitle();
        Dialog_DrawBody();
    } else {
        Dialog_DrawText();
    }
    // The flash was given the address of d->res in Dialog_Init, so changing the entry here affects
    // the Flash_Draw below.
    d->res.tex0 = visible ? d->tex0 : 0;
    if (sChoiceLabels[0] || sChoiceLabels[1])
        Dialog_SetChoiceLabels(Port_Ptr<u16>(sChoiceLabels[0]), Port_Ptr<u16>(sChoiceLabels[1]));
    if (gPortMenuMode) Port_MenuPage(50);
    Flash_Draw(&d->flash);
    if (gPortMenuMode) Port_MenuPage(0);
    if (!Port_GameProfileMenuActive()) {
        for (int plate = 0; plate < 2; plate++) {
            if (!sChoiceLabels[plate]) continue;
            char name[32];
            snprintf(name, sizeof name, "mc_menu_plate_%d", plate + 1);
            FlashRef ref = Named(name);
            int x = 0, y = 0;
            Flash_ClipGetPos(&d->flash, &ref, &x, &y);
            f32 alpha = Flash_ClipGetAlpha(&d->flash, &ref);
            Font_PushStyle();
            Font_SetAlign(1);
            Font_SetScaleXY(kOne, kOne);
            Font_SetColorRGBA(255, 255, 255, (alpha * kAlphaText).toInt());
            Font_SetShadowMode(2);
            Font_SetShadowOffset(1, 2);
            Font_SetShadowColor(0x60202020);
            // 64 is half the plate's width of 128, which puts the print position at the middle of
            // the plate.
            Font_PrintAt(x + 64, y + 8, Port_Ptr<u16>(sChoiceLabels[plate]));
            Font_PopStyle();
        }
    }
    Font_FlushAll();
}

void Dialog_DrawText() {
    Dialog *d = D();
    if (!d || !d->msgTbl || d->msgIdx < 0) return;
    if (d->size) PrintAnchored("mc_dummy_text_4", d->msgTbl, d->msgIdx, DropLarge);
    else PrintAnchored("mc_dummy_text_1", d->msgTbl, d->msgIdx, DropSmall);
}

void Dialog_DrawTitle() {
    Dialog *d = D();
    if (!d || !d->titleTbl || d->titleIdx < 0) return;
    PrintAnchored("mc_dummy_text_2", d->titleTbl, d->titleIdx, nullptr);
}

// Both texts of layout 1 come from the file's own table, so Dialog_SetMsgTable has no effect on
// this body; only msgIdx does.
void Dialog_DrawBody() {
    Dialog *d = D();
    if (!d || !d->titleTbl || d->msgIdx < 0) return;
    PrintAnchored("mc_dummy_text_3", d->titleTbl, d->msgIdx, DropBody);
}

// Tests the flash and not kDialogOpen, so the result is still 0 while the opening animation has
// not reached its input stage.
int Dialog_IsOpen() { return D() && (D()->flash.flags & kFlashInput) ? 1 : 0; }
int Dialog_IsClosed() { return !D() || (D()->flags & kDialogClosed) ? 1 : 0; }
GAddr Dialog_GetTitleTable() { return D() ? D()->titleTbl : 0; }

// The first argument is ignored; the plate is the one under the cursor at the time of the call.
void Dialog_PlayCursorPlate(int, const char *label) {
    if (D()) Plate(D()->cursor, label);
}

// Forgets the box without destroying its flash or freeing its block.
void Dialog_ResetForTest() {
    gDialog = GamePtr<Dialog>{};
    sChoiceLabels[0] = sChoiceLabels[1] = 0;
}
