// The password window: shows the character password of one customised fighter in glyph cells of
// the window's lettering texture. Opened from the character list and the fighter customisation.
#pragma once
#include "gfx/flash.h"
#include "port/core/types.h"

enum : s32 {
    kPassKeyRows = 4,
    kPassKeyCols = 14,
    kPassWinTexSlots = 4,
    kPassWinMaxChars = 35,
    kPassWinPage = 40,  // menu screen of the window's drawing
};

// The keyboard's glyph table: a character's cell is (its column, its row).
extern const char gPassKeys[kPassKeyRows][kPassKeyCols];

struct PassWin {
    Flash flash;
    GAddr tex[kPassWinTexSlots];
};

// From the window resource: entry 1 the clip, entries 2 and 3 texture files.
void PassWin_Init(GAddr pack);
void PassWin_Term();
// Encodes fighter `chara` with eight item ids and the extra slots, and slides the window in.
void PassWin_OpenEx(u16 *items, int chara, int extraSlots);
// The same without extra slots (0).
void PassWin_Open(u16 *items, int chara);
void PassWin_Close();
// Draws the window with the codec's last text; every frame, open or not.
void PassWin_Draw();
// The glyph cell of `c` (lower case as upper case); a character not in the table leaves the
// outputs unchanged. 1 when found.
int PassWin_FindKey(int c, s32 *col, s32 *row);
PassWin *PassWin_Get();

struct PassWinNeighbours {
    void (*clipUv)(Flash *flash, const char *name, const s32 *rect);
    void (*clipGoto)(Flash *flash, const char *label);
    void (*advance)(Flash *flash);
    void (*draw)(Flash *flash);
};
void PassWin_SetNeighboursForTest(const PassWinNeighbours *n);
void PassWin_ResetForTest();
