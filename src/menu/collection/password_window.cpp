// The password window: the codec's text, one glyph cell of the window's lettering per character.
#include "menu/collection/password_window.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "menu/core/menu_pack.h"
#include "port/core/log.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"
#include "sys/password.h"

// Rows shorter than kPassKeyCols are filled up with zero characters, which PassWin_FindKey cannot
// match because it turns away c <= 0. A key's place here is also its cell in the lettering, so
// moving a key moves the picture drawn for it.
const char gPassKeys[kPassKeyRows][kPassKeyCols] = {
    {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N'},
    {'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z'},
    {'#', '$', '%', '&', '@', '!', '?', '-', '+', '*', '(', ')'},
    {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'},
};

namespace {

constexpr s32 kGlyphW = 32, kGlyphH = 40;
// Four key rows of 40 make 160, so 'b' (column 1, row 0) is cut at x 32, y 160, while 'B' is cut
// at x 32, y 0.
constexpr s32 kLowerRows = 160;  // the lower-case lettering lies below the upper case
constexpr s32 kBlankCol = 14, kBlankRow = 5;
constexpr int kFirstLine = 17;  // characters on the window's first line

GamePtr<PassWin> gPassWin;  // from Init to Term

void RealUv(Flash *flash, const char *name, const s32 *rect) {
    FlashRef r{-1, 0};
    Flash_FindLabel(flash, nullptr, name, &r);
    Flash_ClipSetUv(flash, &r, rect);
}
void RealGoto(Flash *flash, const char *label) { Flash_GotoLabel(flash, label, 1); }

constexpr PassWinNeighbours kReal = {RealUv, RealGoto, Flash_Advance, Flash_Draw};
PassWinNeighbours sN = kReal;

}  // namespace

PassWin *PassWin_Get() { return gPassWin.get(); }

void PassWin_SetNeighboursForTest(const PassWinNeighbours *n) { sN = n ? *n : kReal; }

void PassWin_ResetForTest() {
    gPassWin = {};
    sN = kReal;
}

// Writes col and row only on a hit, so a caller can preset them with a fallback, as PassWin_Draw
// does with the blank cell. Lower case finds its capital's key: 'q' gives row 1, column 2. The
// range test comes first to keep toupper within the values it accepts.
int PassWin_FindKey(int c, s32 *col, s32 *row) {
    if (c <= 0 || c > 0x7F) return 0;
    const char key = static_cast<char>(toupper(c));
    for (int r = 0; r < kPassKeyRows; r++)
        for (int k = 0; k < kPassKeyCols; k++)
            if (gPassKeys[r][k] == key) {
                *col = k;
                *row = r;
                return 1;
            }
    return 0;
}

void PassWin_Init(GAddr pack) {
    const GAddr a = Heap_Alloc(sizeof(PassWin), 16, 0, kHeapAny);
    if (!a) {
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err, "qor: password window: no room in the game heap\n");
        return;
    }
    memset(Port_Ptr<PassWin>(a), 0, sizeof(PassWin));
    gPassWin.addr = a;
    PassWin *w = gPassWin.get();
    const GAddr two = MenuPack_TexFile(pack, 2), three = MenuPack_TexFile(pack, 3);
    // The order is the clip's texture numbering, not the pack's: slot 2 comes from section 3, and
    // slot 3 goes back to section 2 for its third picture.
    w->tex[0] = MenuPack_TexEntry(two, 0);
    w->tex[1] = MenuPack_TexEntry(two, 1);
    w->tex[2] = MenuPack_TexEntry(three, 0);
    w->tex[3] = MenuPack_TexEntry(two, 2);
    Flash_Create(&w->flash, MenuPack_Entry(pack, 1), Port_Addr(w->tex));
    Flash_Play(&w->flash, 1);
}

void PassWin_Term() {
    PassWin *w = gPassWin.get();
    if (!w) return;
    // The clip lives inside the heap block, so it has to be destroyed before the block is freed.
    Flash_Destroy(&w->flash);
    Heap_Free(gPassWin.addr);
    gPassWin = {};
}

void PassWin_OpenEx(u16 *items, int chara, int extraSlots) {
    ChrPassData data = {};
    data.charId = chara;
    for (int i = 0; i < 8; i++) data.item[i] = items ? items[i] : 0;
    data.extraSlots = extraSlots;
    data.unk28 = 0;  // decoding ignores it; a fixed value keeps a fighter's text reproducible
    // Encoding comes before the window test, so the codec's text is renewed even when Init found
    // no room. PassWin_Draw fetches that text anew each frame.
    ChrPass_Encode(&data);
    if (PassWin *w = gPassWin.get()) sN.clipGoto(&w->flash, "fl_password_in");
}

void PassWin_Open(u16 *items, int chara) { PassWin_OpenEx(items, chara, 0); }

void PassWin_Close() {
    if (PassWin *w = gPassWin.get()) sN.clipGoto(&w->flash, "fl_password_out");
}

void PassWin_Draw() {
    PassWin *w = gPassWin.get();
    if (!w) return;
    Port_MenuPage(kPassWinPage);
    const char *text = ChrPass_GetText();
    sN.advance(&w->flash);
    for (int i = 0; text && i < kPassWinMaxChars && text[i]; i++) {
        char name[32];
        // Index 16 is the last cell of line one, mc_input_pass_1_17; index 17 becomes 17 - 16 = 1,
        // mc_input_pass_2_01.
        if (i < kFirstLine)
            snprintf(name, sizeof name, "mc_input_pass_1_%02d", i + 1);
        else
            snprintf(name, sizeof name, "mc_input_pass_2_%02d", i - (kFirstLine - 1));
        s32 col = kBlankCol, row = kBlankRow;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= '0' && c <= '9') {
            col = c - '0';
            row = 3;
        } else {
            // The result can be ignored: a character without a key leaves col and row on the blank
            // cell.
            PassWin_FindKey(c, &col, &row);
        }
        // 'p' has column 1, row 1, so x is 32 and y is 40 + 160 = 200. c is unsigned because
        // islower is undefined for negative values other than EOF.
        const s32 x = kGlyphW * col, y = kGlyphH * row + (islower(c) ? kLowerRows : 0);
        const s32 rect[5] = {x, y, x + kGlyphW, y + kGlyphH, 0};
        sN.clipUv(&w->flash, name, rect);
    }
    sN.draw(&w->flash);
    Port_MenuPage(0);
}
