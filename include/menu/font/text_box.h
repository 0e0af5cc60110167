// Text boxes: how a caption is printed over an animation clip (offset, alignment, colours, clip,
// size limits). Each frame the screen attaches a line to a clip; when the clip player draws the
// clip it calls TextBox_DrawClip, which prints the text at the clip's position and colour.
#pragma once
#include "gfx/flash.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// What the clip callback prints (filled by attach).
struct TextBoxDraw {
    s32 align;
    GAddr str;  // UTF-16
    s32 x, y;
    f32 scaleX, scaleY;
    u8 color[4];   // RGBA
    u8 shadow[4];  // RGBA
    s32 clip[4];
    s32 noFlush;  // 1: leave the text queued for the screen's own flush
    s32 spacingX, spacingY;
};
static_assert(sizeof(TextBoxDraw) == 60);

enum : s32 {
    kTextBoxRect = 0x01,
    kTextBoxColor = 0x02,
    kTextBoxShadow = 0x04,
    kTextBoxMaxW = 0x08,
    kTextBoxMaxH = 0x10,
    kTextBoxLineOfs = 0x20,
    kTextBoxSpacing = 0x40,
};

struct TextBox {
    s32 flags;  // kTextBox... settings present
    GAddr text; // text block of the lines
    s32 unk8;
    s32 unkC;   // x offset
    s32 unk10;  // y offset
    s32 unk14[7];  // extra y for texts of 1..5 lines, then maximum width and height
    u8 color[4];
    u8 color2[4];  // shadow
    s32 rect[4];   // clip x0, y0, x1, y1
    s32 unk48[2];  // spacing
    TextBoxDraw draw;
};
static_assert(sizeof(TextBox) == 140);
static_assert(offsetof(TextBox, draw) == 0x50 && offsetof(TextBox, draw.noFlush) == 0x80);

// The clip player's draw properties: position and colour transform.
using TextBoxClipProp = FlashProp;

void TextBox_Init(TextBox *box, GAddr text, int preset);
void TextBox_SetUnk50(TextBox *box, int align);
void TextBox_SetUnk80(TextBox *box, int noFlush);
void TextBox_SetUnkC(TextBox *box, int x, int y);
void TextBox_SetColor(TextBox *box, u32 rgba);   // 0xRRGGBBAA
void TextBox_SetColor2(TextBox *box, u32 rgba);
void TextBox_SetRect(TextBox *box, int x0, int x1, int y0, int y1);  // note the order
void TextBox_SetMaxWidth(TextBox *box, int w);
void TextBox_SetMaxHeight(TextBox *box, int h);
void TextBox_SetMaxSize(TextBox *box, int w, int h);
void TextBox_SetLineOffsets(TextBox *box, int y1, int y2, int y3, int y4, int y5);
void TextBox_SetSpacing(TextBox *box, int x, int y);
void TextBox_AttachLine(Flash *flash, const FlashRef *ref, int x, int y, int line, TextBox *box);
void TextBox_AttachString(Flash *flash, const FlashRef *ref, int x, int y, const u16 *str, TextBox *box);
// The clip draw callback; arg is the game address of a TextBoxDraw, prop may be null.
void TextBox_DrawClip(u32 arg, TextBoxClipProp *prop);
