// The names of added stages and songs drawn over the select screens: the lettering cache (one
// texture per name, style and font, twelve kept) and the drawing. Presenting thread only.
#pragma once
#include <imgui.h>

#include "port/core/types.h"

enum UiNameStyle : int { kNameStage = 0, kNameSong = 1, kNameSongLit = 2 };
constexpr int kFontNames = 12, kFontNameText = 64;

struct UiFontName {
    u64 tex;         // 0 when rendering failed (remembered as such)
    int style;       // UiNameStyle
    int w, h;        // lettering units
    int choice;      // 0 the name font, else the replacement font used
    int resolution;  // 4 with a replacement font, else 1
    char text[kFontNameText];
    bool used;
};

// The lettering of `text` in `style`, rendered once while it stays among the last twelve; null
// when there is none (no font ready, empty text, rendering or texture failed).
const UiFontName *Ui_FontName(int style, const char *text);
// Draws a lettering texture at (x, y) scaled by kx, ky; a name wider than 512 units is shrunk to
// 512 and centred vertically in its line; `centre` centres it in 512 units.
void Ui_FontDraw(ImDrawList *dl, const UiFontName *name, float x, float y, float kx, float ky, bool centre);
// The plain name filling a box, outlined, for when there is no lettering.
void Ui_NameText(ImDrawList *dl, const char *text, float x, float y, float w, float h, bool centre);

// Whether the select screens ask for the stage name and the song name now.
void Ui_AddedNamesShow(bool *stage, bool *song);
// Draws them over the presented rectangle (x, y, width, height).
void Ui_AddedNames(ImDrawList *dl, ImVec4 present, bool stage, bool song);

// What the lettering is made with; tests put in their own.
struct UiLettering {
    int (*menuFont)();  // the menu font choice, 0 "Original"
    int (*fontCount)();
    int (*fontAvailable)(int choice, int use);
    int (*nameFontReady)();
    u8 *(*renderStage)(const char *text, int scale, int *w, int *h);
    u8 *(*renderSong)(const char *text, int selected, int scale, int *w, int *h);
    u8 *(*compose)(int style, const char *text, int *w, int *h);
    int (*stageCount)();
    const char *(*stageName)(int index);
    int (*songCount)();
    const char *(*songName)(int index);
};
// Null restores the real ones.
void Ui_SetLetteringForTest(const UiLettering *l);
// Frees every cached lettering texture and forgets the records.
void Ui_FontNamesResetForTest();
const UiFontName *Ui_FontNameRecordForTest(int i);
