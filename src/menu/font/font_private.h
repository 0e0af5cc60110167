// Text engine internals shared by its set-up/queue half (font_text.cpp) and its drawing half
// (font_draw.cpp).
#pragma once
#include "menu/font/font_text.h"

// Process lifetime from Font_InitEx to Font_Term (the heap blocks); the queue empties each flush.
struct FontEngine {
    s32 ready, enabled;
    FontStyle style;
    FontCursor cursor;
    GAddr slots, cmds, cursorStack, styleStack;  // game heap
    s32 maxCmds, cmdCount;
    s32 cursorDepth, styleDepth;
    s32 lineHeight;
    s32 dropLogged;  // the full queue was reported
    s8 parts[kFontPartRecords];  // menu part current when each queue index was filled
    // Each slot's texture record and glyph table as checked when it was installed: later writes
    // into the font's bytes (a font or icon set sharing them) cannot move what is read or sent.
    FontTex tex[kFontSlots];
    GAddr glyphs[kFontSlots];
    s32 glyphCount[kFontSlots];
};
extern FontEngine gFont;

inline FontSlot *FontSlots() { return gFont.slots ? Port_Ptr<FontSlot>(gFont.slots) : nullptr; }
inline FontCmd *FontCmds() { return Port_Ptr<FontCmd>(gFont.cmds); }

// Characters of a number command: how many, and the i-th ('-' first for a negative value).
int Font_NumberLen(const FontCmd *cmd);
int Font_NumberChar(const FontCmd *cmd, int i);
// Advance of one glyph with a command's scale and spacing (0 without a glyph).
int Font_GlyphAdvance(const FontCmd *cmd, int ch);
