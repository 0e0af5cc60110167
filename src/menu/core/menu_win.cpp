// Menu windows: item-get, message and icon windows over their menu packs.
#include "menu/core/menu_win.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "menu/core/menu_clip.h"
#include "menu/core/menu_pack.h"
#include "menu/font/font_text.h"
#include "port/core/log.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/snd.h"

// Each window lives from its Init to its Term.
GamePtr<GetWin> gGetWin;
GamePtr<MsgWin> gMsgWin;
GamePtr<IconWin> gIconWin;

namespace {
constexpr u32 kShow = 0x002;
constexpr int kItemRecordSize = 40;
constexpr u16 kFullWidthLess = 0xFF1C;
constexpr f32 kNoTextX = F32(0xBF800000);  // -1.0: no standard-resolution string drawn yet
constexpr f32 kDefaultTextX = F32(0x42200000);  // 40.0

// The message text's x as last drawn in standard resolution (process lifetime).
f32 sMsgWinTextX = kNoTextX;
// The escaped copy of the string the message window shows: the box reads it when the clip draws.
u16 sMsgWinString[512];

// Returns null when the heap has no room and leaves the global as it was. Each Init has called its
// Term by then, so the global holds 0 and the window's other calls do nothing.
template <class T>
T *NewWindow(GamePtr<T> *global, const char *what) {
    const GAddr a = Heap_Alloc(sizeof(T), 32, 0, kHeapAny);
    if (!a) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err, "qor: %s window: no room in the game heap\n", what);
        return nullptr;
    }
    // Zeroed before the address is published: Init fills only part of the record, and the slots it
    // skips must read as "no texture".
    memset(Port_Ptr<u8>(a), 0, sizeof(T));
    global->addr = a;
    return global->get();
}

// The clip lives inside the record, so it is destroyed before the block is freed. Zeroing the
// address makes a second Term do nothing, which lets each Init call Term without asking whether a
// window exists.
template <class T>
void FreeWindow(GamePtr<T> *global) {
    if (!*global) return;
    Flash_Destroy(&(*global)->flash);
    Heap_Free(global->addr);
    global->addr = 0;
}

// The clip player looks an image's texture up in the window's table, which has no count: a clip
// with more images than the table would take the record's other words for textures, so such a
// clip is refused like a damaged one.
void CreateClip(Flash *flash, GAddr file, GAddr *tex, int texCount) {
    Flash_Create(flash, file, Port_Addr(tex));
    // With no clip data there is nothing to count, and the window stays up without a picture.
    if (!flash->data) return;
    const int images = Flash_GetRecordCount(Port_Ptr<u8>(flash->data), 3);
    if (images <= texCount) return;
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
             "qor: clip: %d images for a window of %d textures: refused\n", images, texCount);
    Flash_Destroy(flash);
    // The window itself survives a refused clip, so its record must hold no pointers to the
    // destroyed one: the draw calls and FreeWindow still pass it on.
    memset(flash, 0, sizeof *flash);
}

FlashRef Find(Flash *flash, const char *name) {
    FlashRef ref;
    Flash_FindLabel(flash, nullptr, name, &ref);
    return ref;
}

void ShowClip(Flash *flash, const char *name, bool on) {
    const FlashRef ref = Find(flash, name);
    Flash_ClipSetFlags(flash, &ref, kShow, on ? 1 : 0);
}

// Binds a line of the box's text block; a line the block does not hold binds nothing.
void BindLine(Flash *flash, const char *clip, int x, int line, TextBox *box) {
    // Labels are looked up by name at each call, so no reference is kept across a change of clip.
    const FlashRef ref = Find(flash, clip);
    if (line >= 0 && !TextBlock_Line(box->text, line)) line = -1;
    TextBox_AttachLine(flash, &ref, x, 0, line, box);
}

// INT32_MIN has no positive counterpart in 32 bits and negating it would overflow, so it becomes
// INT32_MAX.
s32 Abs(int v) { return v == INT32_MIN ? INT32_MAX : v < 0 ? -v : v; }
// Line numbers past every table stay past it instead of wrapping round.
s32 LineAt(s32 v, s32 first) { return v > INT32_MAX - first ? INT32_MAX : v + first; }

// Gives the index of the first end above the value: 10 is past 3 and 7 but below 14, so it answers
// 2. A value of 48 or more matches no band and comes back unchanged; BindLine then binds nothing
// if the text block has no such line.
int Band(s32 v) {
    static constexpr s32 kBandEnds[8] = {3, 7, 14, 19, 35, 40, 44, 48};
    for (int i = 0; i < 8; i++)
        if (v < kBandEnds[i]) return i;
    return v;
}

// The item's kind byte decides the layout: 3, 4 or 5. An index outside the pack's item table
// reads no record and takes the general layout (the console read before or past the table).
s32 ItemKind(const GetWin *w, int value) {
    if (!w->items || value < 0) return 5;
    // Widened before multiplying, so a large index cannot wrap round to an offset inside the
    // table. Item 3 has its kind byte at offset 120.
    const u64 at = static_cast<u64>(value) * kItemRecordSize;
    // Only the first byte of the record is read, so only that byte has to lie inside the heap
    // block.
    if (at + 1 > Heap_BytesFrom(w->items)) return 5;
    const u8 type = Port_Ptr<u8>(w->items)[at];
    return type == 0 ? 3 : type == 1 ? 4 : 5;
}

// Picks the top of a strip 64 high in the title texture; GetWin_Draw adds the height. Kind 2 needs
// no case because GetWin_Setup has turned it into 3, 4 or 5.
void TitleRow(s32 kind, s32 *y0) {
    switch (kind) {
    case 1: case 8: *y0 = 64; break;
    case 3: case 4: case 5: case 9: *y0 = 128; break;
    case 6: *y0 = 192; break;
    default: *y0 = 0; break;
    }
}

// Fills the icon's corners as left, top, right, bottom. Cells are 64 by 64 except for kind 8,
// whose icon takes 128 by 128 and is drawn through a clip of its own. Kinds without a case share
// the cell at the origin.
void IconCell(s32 kind, s32 rect[4]) {
    struct Cell { s32 x0, y0, x1, y1; };
    Cell c;
    switch (kind) {
    case 0: c = {64, 0, 128, 64}; break;
    case 1: c = {128, 0, 192, 64}; break;
    case 3: c = {192, 0, 256, 64}; break;
    case 4: c = {0, 64, 64, 128}; break;
    case 5: c = {64, 64, 128, 128}; break;
    case 6: c = {128, 64, 192, 128}; break;
    case 8: c = {0, 0, 128, 128}; break;
    case 9: c = {192, 64, 256, 128}; break;
    default: c = {0, 0, 64, 64}; break;
    }
    rect[0] = c.x0, rect[1] = c.y0, rect[2] = c.x1, rect[3] = c.y1;
}

// The string as plain text: "<" would open an inline tag, so it becomes the full-width form.
GAddr EscapedCopy(const u16 *str) {
    // At most 511 units are copied, which leaves room for the terminator; a longer string is cut
    // there. The buffer is shared, so the next call overwrites the text an earlier address points
    // to.
    size_t n = 0;
    for (; str[n] && n + 1 < sizeof(sMsgWinString) / sizeof(sMsgWinString[0]); n++)
        sMsgWinString[n] = str[n] == '<' ? kFullWidthLess : str[n];
    sMsgWinString[n] = 0;
    return Port_Addr(sMsgWinString);
}
}  // namespace

// Item-get window ------------------------------------------------------------------------------

void GetWin_Init(GAddr pack, int lang) {
    GetWin_Term();
    GetWin *w = NewWindow(&gGetWin, "item");
    if (!w) return;
    GAddr file[4];
    // Entries 1 to 4 of the pack are the texture files a to d used below.
    for (int i = 0; i < 4; i++) file[i] = MenuPack_TexFile(pack, 1 + i);
    const GAddr a = file[0], b = file[1], c = file[2], d = file[3];
    // The position in this table is the image number the clip asks for, so the order must follow
    // the clip and not the files. Slots 3 and 4 have no texture.
    const GAddr tex[13] = {MenuPack_TexEntry(a, 0), MenuPack_TexEntry(a, 3), MenuPack_TexEntry(a, 2), 0, 0,
                           MenuPack_TexEntry(b, 1), MenuPack_TexEntry(b, 0), MenuPack_TexEntry(d, 0),
                           MenuPack_TexEntry(b, 2), MenuPack_TexEntry(c, 1), MenuPack_TexEntry(c, 2),
                           MenuPack_TexEntry(c, 0), MenuPack_TexEntry(a, 1)};
    memcpy(w->tex, tex, sizeof tex);
    // Boxes 3 and 4 read the same text block. Kind 8 shows two of its lines at once, and each
    // needs a box of its own.
    const GAddr text[5] = {MenuPack_Entry(pack, 8), MenuPack_Entry(pack, 7), MenuPack_Entry(pack, 9),
                           MenuPack_Entry(pack, 11), MenuPack_Entry(pack, 11)};
    memcpy(w->text, text, sizeof text);
    w->items = MenuPack_Entry(pack, 10);
    for (int i = 0; i < 5; i++) TextBox_Init(&w->box[i], w->text[i], 0);
    TextBox_SetColor(&w->box[1], 0xFFFF0080u);
    for (TextBox &box : w->box) {
        TextBox_SetUnk50(&box, 1);
        TextBox_SetUnk80(&box, 1);
        TextBox_SetUnkC(&box, 256, 0);
    }
    // The count must match the length of the texture table, since CreateClip uses it to refuse a
    // clip with more images.
    CreateClip(&w->flash, MenuPack_Entry(pack, lang == 1 ? 5 : 6), w->tex, 13);
    Flash_Play(&w->flash, 1);
}

void GetWin_Term() { FreeWindow(&gGetWin); }

// Turns a kind and a value into what GetWin_Draw needs: the two lines, the box each is read from,
// and the sound. It must run before Open or Next, which play that sound.
void GetWin_Setup(int kind, int value) {
    if (!gGetWin) return;
    GetWin *w = gGetWin.get();
    const s32 v = Abs(value);
    // A negative first line means there is none. Everything but the sound is reset here, so
    // nothing of the previous item stays on.
    w->line1 = -1;
    w->line2 = v;
    w->tall = 0;
    w->box1 = 0;
    w->box2 = 0;
    w->kind = kind;
    switch (kind) {
    case 0:
        w->line1 = v;
        w->box2 = 1;
        w->se = 7;
        break;
    case 1:
        w->box2 = 3;
        w->line2 = LineAt(v, 56);
        w->se = 7;
        break;
    case 2:
        w->box2 = 2;
        w->se = 6;
        w->kind = ItemKind(w, value);
        break;
    // For this kind line2 is no text line but the amount that GetWin_Draw writes in digits.
    case 6: w->se = 6; break;
    case 7:
        w->box2 = 3;
        w->se = 7;
        break;
    case 8:
        w->box1 = 3;
        w->line1 = Band(v);
        w->box2 = 4;
        w->line2 = LineAt(v, 8);
        w->tall = 1;
        w->se = 8;
        break;
    case 9:
        w->box2 = 4;
        w->line2 = LineAt(v, 91);
        w->se = 8;
        break;
    default: break;  // 3, 4, 5 and the rest: box 0, line |value|, sound unchanged
    }
}

void GetWin_Open() {
    if (!gGetWin) return;
    Flash_GotoLabel(&gGetWin->flash, "fl_get_in", 1);
    Snd_PlaySe(2, gGetWin->se);
}

// Differs from Open only in the label it jumps to, for an item shown while the window is already
// up. Setup has to be called again first, or the old text and sound are repeated.
void GetWin_Next() {
    if (!gGetWin) return;
    Flash_GotoLabel(&gGetWin->flash, "fl_next_get", 1);
    Snd_PlaySe(2, gGetWin->se);
}

void GetWin_Close() {
    if (gGetWin) Flash_GotoLabel(&gGetWin->flash, "fl_get_out", 1);
}

// Answers 0 without a window, so a caller waiting for the animation to end is not held up by a
// failed Init.
int GetWin_IsAnimating() { return gGetWin ? static_cast<int>(gGetWin->flash.trig & 1) : 0; }

void GetWin_Draw() {
    if (!gGetWin) return;
    GetWin *w = gGetWin.get();
    Flash *flash = &w->flash;
    const s32 kind = w->kind;
    // The clip is advanced first and then adjusted, so the changes below apply to the frame about
    // to be drawn.
    Flash_Advance(flash);

    s32 row = 0;
    TitleRow(kind, &row);
    const FlashRef title = Find(flash, "title_get");
    const s32 titleRect[4] = {0, row, 512, row + 64};
    Flash_ClipSetUv(flash, &title, titleRect);
    // The second title sheet is the next entry of file A; a file without it keeps the first.
    Flash_ClipSetTex(flash, &title, kind >= 7 && kind <= 9 && w->tex[12] ? 1 : 0);

    s32 icon[4];
    IconCell(kind, icon);
    // Of the two icon clips only one is shown, and the texture cell is set on that one: the large
    // clip for kind 8, the small one otherwise.
    const FlashRef iconRef = Find(flash, kind == 8 ? "mc_icon_get_2_loop" : "mc_icon_get_1_loop");
    Flash_ClipSetUv(flash, &iconRef, icon);
    ShowClip(flash, "mc_icon_get_2_loop", kind == 8);
    ShowClip(flash, "mc_icon_get_1_loop", kind != 8);

    // The seven digit clips belong to the amount of kind 6 and are hidden for every other kind.
    for (int i = 0; i < 7; i++) {
        char name[32];
        snprintf(name, sizeof name, "mc_pay_num_%d", i);
        ShowClip(flash, name, kind == 6);
    }
    if (kind == 6) Num_Draw(flash, "mc_pay_num_%d", 0, 7, w->line2, 32, 32, 0);
    ShowClip(flash, "mc_battle_text_base", kind == 8);

    // Only kinds 0 and 8 set a first line; the others hide both its base and its text.
    if (w->line1 < 0) {
        ShowClip(flash, "mc_text_base_1", false);
        ShowClip(flash, "mc_dammy_text_1", false);
    } else {
        BindLine(flash, "mc_dammy_text_1", 0, w->line1, &w->box[w->box1]);
    }

    Flash_Draw(flash);

    TextBox *box2 = &w->box[w->box2];
    if (w->line2 < 0) {
        ShowClip(flash, "mc_text_base_2", kind == 6);
        ShowClip(flash, "mc_dammy_text_2", false);
    } else {
        if (kind == 8) {
            if (w->tall) TextBox_SetLineOffsets(box2, 12, 0, 0, 0, 0);
            ShowClip(flash, "mc_text_base_2", false);
            BindLine(flash, "mc_dammy_text_2", 0, w->line2, box2);
        } else if (kind != 6) {
            BindLine(flash, "mc_dammy_text_2", 0, w->line2, box2);
        }
        TextBox_SetLineOffsets(box2, 0, 0, 0, 0, 0);
    }
    Font_FlushAll();
}

// Message window -------------------------------------------------------------------------------

void MsgWin_Init(GAddr pack, GAddr text, int side) {
    MsgWin_Term();
    MsgWin *w = NewWindow(&gMsgWin, "message");
    if (!w) return;
    const GAddr file = MenuPack_TexFile(pack, 1);
    // Only two of the four texture slots are filled; the other two keep the 0 from NewWindow.
    w->tex[0] = MenuPack_TexEntry(file, 0);
    w->tex[1] = MenuPack_TexEntry(file, 1);
    CreateClip(&w->flash, MenuPack_Entry(pack, 2), w->tex, 4);
    Flash_Play(&w->flash, 1);
    TextBox_Init(&w->box, text, 5);
    w->text = text;
    w->side = side;
}

void MsgWin_Term() { FreeWindow(&gMsgWin); }

void MsgWin_Open() {
    if (gMsgWin) Flash_GotoLabel(&gMsgWin->flash, gMsgWin->side ? "fl_r_in" : "fl_l_in", 1);
}

void MsgWin_Close() {
    if (gMsgWin) Flash_GotoLabel(&gMsgWin->flash, gMsgWin->side ? "fl_r_out" : "fl_l_out", 1);
}

// The address is held twice and both copies must change together: MsgWin_Draw tests the window's
// to see whether there is text, and BindLine reads the box's.
void MsgWin_SetText(GAddr text) {
    if (!gMsgWin) return;
    gMsgWin->text = text;
    gMsgWin->box.text = text;
}

// Open, Close and Draw each read the side when called. Changing it while the window is open makes
// Close play the leaving animation of the other side.
void MsgWin_SetSide(int side) {
    if (gMsgWin) gMsgWin->side = side;
}

void MsgWin_SetBoxParam(int x, int y) {
    if (gMsgWin) TextBox_SetSpacing(&gMsgWin->box, x, y);
}

// The first two parameters are ignored. The footer part is asked for before the clip advances but
// drawn last, after the text is flushed; a negative part means there is none.
void MsgWin_Draw(int, int, int line) {
    if (!gMsgWin) return;
    MsgWin *w = gMsgWin.get();
    const int part = Port_MenuFooter(w->side);
    Flash_Advance(&w->flash);
    if (w->text) BindLine(&w->flash, "mc_message_text", Port_MenuMessageX(w->side), line, &w->box);
    Flash_Draw(&w->flash);
    Font_FlushAll();
    if (part >= 0) Port_MenuPart(part);
}

void MsgWin_PortDrawStringEx(const u16 *str, int hdText) {
    if (!gMsgWin) return;
    MsgWin *w = gMsgWin.get();
    const int part = Port_MenuFooter(w->side);
    Flash_Advance(&w->flash);
    // Shown strings come from peers and translations: they are drawn as plain text.
    w->text = str ? EscapedCopy(str) : 0;
    const FlashRef ref = Find(&w->flash, "mc_message_text");
    if (str) {
        // The callback is set after the string is attached, so the choice made here holds when
        // Flash_Draw runs. With hdText it is null and the clip does not draw the string in
        // standard resolution.
        TextBox_AttachString(&w->flash, &ref, 0, 0, Port_Ptr<u16>(w->text), &w->box);
        if (hdText) Flash_ClipSetCallbackC(&w->flash, &ref, nullptr, 0);
        else Flash_ClipSetCallbackC(&w->flash, &ref, MsgWin_PortDrawClip, Port_Addr(&w->box.draw));
    } else {
        // Without a string the callback is taken off, or the clip would go on drawing the text of
        // an earlier call.
        Flash_ClipSetCallbackC(&w->flash, &ref, nullptr, 0);
    }
    Flash_Draw(&w->flash);
    Font_FlushAll();
    if (part >= 0) Port_MenuPart(part);
}

void MsgWin_PortDrawString(const u16 *str) { MsgWin_PortDrawStringEx(str, 0); }
void MsgWin_PortDrawStringHd(const u16 *str) { MsgWin_PortDrawStringEx(str, 1); }

// Runs from inside Flash_Draw and notes where the clip has placed the text before drawing it.
// MsgWin_PortLineRoom measures from that x, so its answer follows the last string drawn this way.
void MsgWin_PortDrawClip(u32 draw, FlashProp *prop) {
    if (prop) sMsgWinTextX = prop->x;
    TextBox_DrawClip(draw, prop);
}

// Gives the width left between the text's start and the right edge. With right at 600, a recorded
// x of 50 and a box offset of 10 there is room for 540; before a string has been drawn the default
// of 40 gives 560.
s32 MsgWin_PortLineRoom(s32 right) {
    const f32 r = f32::fromInt(right);
    if (sMsgWinTextX >= kZero) {
        const s32 boxX = gMsgWin ? gMsgWin->box.unkC : 0;
        return (r - (sMsgWinTextX + f32::fromInt(boxX))).toInt();
    }
    return (r - kDefaultTextX).toInt();
}

void MsgWin_PortSameTop() {
    if (gMsgWin) TextBox_SetLineOffsets(&gMsgWin->box, 20, 20, 10, 0, 0);
}

// Icon window ----------------------------------------------------------------------------------

void IconWin_Init(GAddr pack, GAddr icons) {
    IconWin_Term();
    IconWin *w = NewWindow(&gIconWin, "icon");
    if (!w) return;
    const GAddr file = MenuPack_TexFile(pack, 1);
    // Slots 2 and 4 come from the icon file and the rest from the pack. The icon file's address is
    // kept for IconWin_SetIcon, so that file must stay loaded as long as the window.
    w->tex[0] = MenuPack_TexEntry(file, 1);
    w->tex[1] = MenuPack_TexEntry(file, 0);
    w->tex[2] = MenuPack_TexEntry(icons, 0);
    w->tex[3] = MenuPack_TexEntry(file, 2);
    w->tex[4] = MenuPack_TexEntry(icons, 1);
    w->icons = icons;
    CreateClip(&w->flash, MenuPack_Entry(pack, 2), w->tex, 5);
    Flash_Play(&w->flash, 1);
}

void IconWin_Term() { FreeWindow(&gIconWin); }

void IconWin_Draw() {
    if (!gIconWin) return;
    Flash_Advance(&gIconWin->flash);
    Flash_Draw(&gIconWin->flash);
}

void IconWin_Open() {
    if (gIconWin) Flash_GotoLabel(&gIconWin->flash, "fl_in", 1);
}

void IconWin_Close() {
    if (gIconWin) Flash_GotoLabel(&gIconWin->flash, "fl_out", 1);
}

void IconWin_SetIcon(int icon) {
    // An icon the file does not hold shows no word image rather than a record past its table.
    if (gIconWin && gIconWin->icons) gIconWin->tex[4] = MenuPack_TexEntry(gIconWin->icons, icon + 1);
}

// Empties both slots taken from the icon file. IconWin_SetIcon brings back only slot 4; slot 2
// returns with the next Init.
void IconWin_PortHideWords() {
    if (!gIconWin) return;
    gIconWin->tex[4] = 0;
    gIconWin->tex[2] = 0;
}

// Forgets the windows without freeing them, unlike the Term functions, so it suits only a heap
// that is itself being reset.
void MenuWin_ResetForTest() {
    gGetWin.addr = gMsgWin.addr = gIconWin.addr = 0;
    sMsgWinTextX = kNoTextX;
    sMsgWinString[0] = 0;
}
