// Inline tags of UTF-16 texts ("<" name ... ">"): animated pad-button icons, colour changes and a
// special character, drawn through the text engine's tag callback; and the icon set's upload
// through its begin callback.
#pragma once
#include "menu/font/font_text.h"

struct FontTagDef {
    GAddr name;  // UTF-16, room for 4 characters
    u16 len;     // characters compared
    u16 pad;
    GAddr handler;  // FontTagHandler
    s32 hasArg;     // 1: "=" and an argument follow the name, else ">"
};
static_assert(sizeof(FontTagDef) == 16);
using FontTagHandler = void (*)(const FontTagDef *def, GsQword **pkt, FontCmd *cmd, const FontCmd *saved, s32 *x,
                                s32 *y, const u16 **str, s32 vramBase, s32 draw);

struct FontIconName {
    u16 chars[4];
    s32 len;  // 1..4
};
static_assert(sizeof(FontIconName) == 12);

struct FontIconDef {
    u8 tex;      // texture record of the icon set
    u8 size;     // edge of one square animation cell in texels
    u8 advance;  // pen advance before scale
    u8 unk03;
    u16 frameCount;  // cells left to right, then top to bottom
    s8 frameTime[6];  // clock ticks per frame
};
static_assert(sizeof(FontIconDef) == 12);

struct FontIconEntry {
    GAddr name;  // FontIconName, 0 ends a list
    GAddr icon;  // FontIconDef
    f32 scale;
};
static_assert(sizeof(FontIconEntry) == 12);

constexpr int kFontTagCount = 4;
constexpr int kFontIconPadTypes = 8;
constexpr int kFontIconDefCount = 28;

// Start-up data (zeros until the start-up list fills them from the disc programs): the tag names,
// lengths and argument words, the colour tag's reset word, and the icons of pad type 0 (a list of
// entries ended by a zero name, pointing at the name and definition records).
extern u16 gFontTagNames[kFontTagCount][4];
extern u16 gFontTagLens[kFontTagCount];
extern s32 gFontTagHasArg[kFontTagCount];
extern u16 gFontColorReset[3];
extern FontIconName gFontIconNames[kFontIconDefCount];
extern FontIconDef gFontIconDefs[kFontIconDefCount];
extern FontIconEntry gFontIconList0[kFontIconDefCount + 1];

// The tag table (built by FontIcon_Init from the start-up data) and the icon lists by pad type
// (types 1..3 empty, 4..7 none).
extern FontTagDef gFontTags[kFontTagCount];
extern GAddr gFontIconTables[kFontIconPadTypes];
extern s32 gFontIconPadType;
extern s32 gFontIconFrame;

void FontIcon_Init();
void FontIcon_SetPadType(int padType);
void FontIcon_ResetAnim();
// Advances the button icons' animation (1: every second call, else every call).
void FontIcon_Tick(int vsyncs);
s32 FontIcon_Begin(s32 vramBase);
void FontIcon_Upload(s32 vramBase);
GAddr FontIcon_GetRes();
FontIconDef *FontIcon_GetDefs();
u64 FontIcon_XboxTex0(int texture);
void FontIcon_PutSprite(GsQword **pkt, const FontCmd *cmd, const FontIconDef *icon, int frame, int x, int y, f32 scale,
                        u32 color, s32 vramBase);
const FontIconEntry *FontIcon_Find(const u16 *str, int padType);
int FontIcon_GetAnimLength(const FontIconEntry *entry);
int FontIcon_GetTotalLength(const u16 *str, int padType);
int FontIcon_GetMaxSize(const u16 *str, int padType);
// Height of an inline pad tag of a text (0 without one).
int FontIcon_GetPadTagSize(const u16 *text);
int FontIcon_GetFrame(const FontIconEntry *entry, const FontIconDef *icon, int length, int start);
int FontIcon_IsOnScreen(int x0, int y0, int x1, int y1);
int FontIcon_Stub23C310();
void FontIcon_Stub23C318();
void FontIcon_Stub23C320();
void FontIcon_Stub23D1E0();

void FontTag_Handle(GsQword **pkt, FontCmd *cmd, const FontCmd *saved, s32 *x, s32 *y, const u16 **str, s32 vramBase,
                    s32 draw);
int FontTag_Match(const u16 *str, const u16 *name, int len);
int FontTag_CopyArg(const u16 **src, u16 *dst, int max, int stop);
void FontTag_ToAscii(const u16 *src, char *dst, int max);
void FontTag_PadSequence(const FontTagDef *def, GsQword **pkt, FontCmd *cmd, const FontCmd *saved, s32 *x, s32 *y,
                         const u16 **str, s32 vramBase, s32 draw);
void FontTag_Pad(const FontTagDef *def, GsQword **pkt, FontCmd *cmd, const FontCmd *saved, s32 *x, s32 *y,
                 const u16 **str, s32 vramBase, s32 draw);
void FontTag_Color(const FontTagDef *def, GsQword **pkt, FontCmd *cmd, const FontCmd *saved, s32 *x, s32 *y,
                   const u16 **str, s32 vramBase, s32 draw);
void FontTag_Ub0(const FontTagDef *def, GsQword **pkt, FontCmd *cmd, const FontCmd *saved, s32 *x, s32 *y,
                 const u16 **str, s32 vramBase, s32 draw);

void FontIcon_ResetForTest();
