// The font list file "fonts.tsv": file name, display name and an optional uses number per line.
// Private to the text module.
#pragma once
#include <cstddef>
#include <vector>

enum : int {
    kFontTextBytes = 256,   // file and name fields, with their terminating zero
    kFontLineBytes = 1200,  // a line holds at most 1,199 bytes
};

// Indexes of MenuFont::uses; index 0 is always 0.
enum FontUse : int {
    FONT_MENU = 1,
    FONT_DIALOGUE = 2,
    FONT_BATTLE = 3,
    FONT_USE_SLOTS = 4,
};

struct MenuFont {
    char file[kFontTextBytes];
    char name[kFontTextBytes];
    int id;
    unsigned char uses[FONT_USE_SLOTS];
};

// A font's saved id: FNV-1a 32-bit over the file name, masked to 31 bits, 0 made 1.
int FontList_Id(const char *file);

// 1 when a relative file name of the list may be opened under the font folder.
int FontList_NameOk(const char *file, size_t len);

// Appends the accepted lines of a list's bytes; bad lines are skipped.
void FontList_Parse(const char *text, size_t size, std::vector<MenuFont> &out);
