// The text engine: callers set a style and cursor, queue text commands, and a flush turns the queue
// into GS sprites (one per glyph, plus shadow copies) in one DIRECT block of the frame's packets.
// Strings of queued commands are referenced, not copied: they must stay valid until the flush.
#pragma once
#include "gfx/dma.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct FontCmd;
// Begin callback: gets the GS block address of the callback area, returns how many blocks it used.
using FontBeginFn = s32 (*)(s32 vramBase);
// Tag callback, run before each character of a UTF-16 string: may write sprites at *pkt, change
// cmd's colour, move *x and consume a tag by moving *str.
using FontTagFn = void (*)(GsQword **pkt, FontCmd *cmd, const FontCmd *saved, s32 *x, s32 *y, const u16 **str,
                           s32 vramBase, s32 draw);

struct FontStyle {
    f32 scaleX, scaleY, scale;
    u32 color, color2;  // r + g x 256 + b x 65536 + a x 16777216
    s32 spacingX, spacingY;
    s32 align;  // 0 left, 1 centred, 2 right
    s32 flags;  // bit 0: single line
    s32 shadowMode;  // 0 none, 1 drop, 2 eight-way outline, 3 four-way stretched outline
    u32 shadowColor;
    u16 shadowDx, shadowDy;
    u16 clipX0, clipY0, clipX1, clipY1;  // x1, y1 exclusive
    s32 userFlags;
    GAddr begin, tag;  // FontBeginFn, FontTagFn
    GAddr tagArg;
};
static_assert(sizeof(FontStyle) == 72);

struct FontCursor {
    s32 homeX, homeY, x, y;
};

enum : s32 { kFontStr16 = 0, kFontStr8 = 1, kFontChar16 = 2, kFontChar8 = 3, kFontNum = 4 };

struct FontCmd {
    s32 kind;
    s32 arg;  // string address, character code or value
    s16 x, y, homeX, digits;
    f32 scaleX, scaleY;
    u16 spacingX, spacingY;
    u32 color, color2;
    u32 shadowMode, shadowColor;
    u16 shadowDx, shadowDy;
    u16 clipX0, clipY0, clipX1, clipY1;
    s32 userFlags;
    u32 align;
    s32 flags;
    GAddr begin, tag;
    s32 vramBase;  // -1 until the flush hands the command its callback area
    GAddr tagArg;
};
static_assert(sizeof(FontCmd) == 84);

struct FontSlot {
    GAddr data;  // FontData, 0 = empty
    u32 tbp;
    s32 cbp;
    s32 unk0C;
    s32 lineHeight;
};
static_assert(sizeof(FontSlot) == 20);

// Font resource as read from the boot package; offsets from its start until it is installed.
struct FontData {
    u8 unk00[12];
    u32 tex;     // FontTex
    s32 unk10;
    u32 glyphs;  // FontGlyph[glyphCount], sorted by code
    s32 glyphCount;
    s32 unk1C;
    s32 lineHeight;
};
static_assert(sizeof(FontData) == 36);

// The common 64-byte texture record (gfx/tex.h's TexEntry, with byte offsets from the FontData).
struct FontTex {
    s32 pixels;
    s32 clut;
    u8 unk08[24];
    s32 tbp;
    s32 cbp;
    u8 unk28[8];
    u64 tex0;
    GAddr pixelsPtr;
    GAddr clutPtr;
};
static_assert(sizeof(FontTex) == 64);

struct FontGlyph {
    u16 code;
    u16 u;  // bits 0-9 x, 10-14 width, 15 palette bit 0
    u16 v;  // bits 0-9 y, 10-14 height, 15 palette bit 1
};
static_assert(sizeof(FontGlyph) == 6);

constexpr int kFontSlots = 7;
constexpr int kFontStackDepth = 5;
constexpr int kFontPartRecords = 4096;
constexpr s32 kFontCallbackVram = 14392;  // GS block after the seven sheets
constexpr int kFontSpriteWords = 6;

// Set-up and state.
void Font_Init(int mode);
void Font_InitEx(int mode, int maxCmds);
void Font_Term();
// Installs a font in slot 0..6 (relocating it once). Font_SetFontSized reads at most `size`
// bytes from data; Font_SetFont takes the extent of data's game-heap block. A font whose records
// leave that extent is refused with a "qor: font:" line and the slot is left empty. 1 installed.
int Font_SetFont(int slot, GAddr data);
int Font_SetFontSized(int slot, GAddr data, u32 size);
void Font_SetEnabled(int enabled);
int Font_IsEnabled();
int Font_IsReady();
int Font_GetLineHeight();
int Font_GetGlyphHeight();
int Font_GetCmdCount();
void Font_SetCmdCount(int count);
int Font_GetMaxCmds();
FontCmd *Font_GetCmd(int index);
const FontSlot *Font_GetSlot(int slot);

// Style.
void Font_SetStyle(const FontStyle *style);
void Font_GetStyle(FontStyle *out);
void Font_PushStyle();
void Font_PopStyle();
void Font_SetColor(u32 color);
u32 Font_GetColor();
void Font_SetScale(f32 scale);
f32 Font_GetScale();
void Font_SetScaleXY(f32 x, f32 y);
void Font_GetScaleXY(f32 *x, f32 *y);
void Font_SetSpacing(int x, int y);
void Font_GetSpacing(int *x, int *y);
void Font_SetClip(int x0, int y0, int x1, int y1);
void Font_GetClip(int *x0, int *y0, int *x1, int *y1);
void Font_SetAlign(int align);
int Font_GetAlign();
void Font_SetFlags(int flags);
int Font_GetFlags();
void Font_SetShadowMode(int mode);
int Font_GetShadowMode();
void Font_SetShadowColor(u32 colour);
u32 Font_GetShadowColor();
void Font_SetShadowOffset(int x, int y);
void Font_GetShadowOffset(int *x, int *y);
void Font_SetColorRGBA(int r, int g, int b, int a);
void Font_SetColor2RGBA(int r, int g, int b, int a);
void Font_SetShadowColorRGBA(int r, int g, int b, int a);
void Font_SetBeginCallback(FontBeginFn fn);
void Font_SetTagCallback(FontTagFn fn, GAddr arg);
void Font_ChangeUserFlags(int keepMask, int set);
int Font_GetUserFlags();

// Cursor.
void Font_SetHome(int x, int y);
void Font_GetHome(int *x, int *y);
void Font_SetCursor(int x, int y);
void Font_GetCursor(int *x, int *y);
void Font_Home();
void Font_SetCursorState(const FontCursor *cursor);
void Font_PushCursor();
void Font_PopCursor();
void Font_NewLine();

// Queueing. A full queue drops the command (null from the raw forms).
FontCmd *Font_AllocCmd();
FontCmd *Font_NewCmd(s32 arg, int digits, int x, int y, int homeX, int kind);
void Font_AdvanceCursor(const FontCmd *cmd);
void Font_Print(const u16 *str);
void Font_PrintAt(int x, int y, const u16 *text);
void Font_PrintAscii(const char *str);
void Font_PrintAsciiAt(int x, int y, const char *str);
void Font_PutChar(int ch);
void Font_PutCharAt(int x, int y, int ch);
void Font_PutAsciiChar(int ch);
void Font_PutAsciiCharAt(int x, int y, int ch);
void Font_PrintNum(int value, int digits);
void Font_PrintNumAt(int x, int y, int value, int digits);
FontCmd *Font_AddCmd(s32 arg, int digits, int kind);
FontCmd *Font_AddCmdAt(int x, int y, s32 arg, int digits, int kind);

// Drawing.
void Font_Flush(int from);
void Font_FlushAll();

// Measuring (current style unless a command is given).
int Font_GetWidth(const u16 *str);
int Font_GetWidthAscii(const char *str);
int Font_MeasureWidthEx(const void *str, int kind, f32 scale);
f32 Font_FitScale(const u16 *text, int width);
int Font_GetHeight(const u16 *text);
int Font_GetHeightAscii(const char *str);
int Font_CountLines(const u16 *text);
int Font_CountLinesAscii(const char *str);
int Font_CountLinesEx(const void *str, int kind);
int Font_CountDigits(int value);
int Font_MeasureLine(const FontCmd *cmd, const void *str);
int Font_AlignLine(const FontCmd *cmd, int x, const void *str);
int Font_MeasureChar(const FontCmd *cmd, int *width, int ch);

// Glyph look-up and characters.
const FontGlyph *Font_FindGlyph(int ch, int *slotOut);
const FontGlyph *Font_SearchGlyph(int slot, int ch);
// A slot's glyph table as installed: its count (0 for an empty slot) and *glyphs.
int Font_GetGlyphTable(int slot, const FontGlyph **glyphs);
int Font_ReadChar(int kind, const void *p);
int Font_CharSize(int kind);
int Font_IsNewline(int ch);
int Font_Pow10(int digits);

// Packet helpers (the icon tags use them).
void Font_BeginPacket(GsQword **out);
void Font_EndPacket(GsQword **out);
void Font_PutScissor(GsQword **pkt, const FontCmd *cmd);
void Font_OpenSpriteTag(GsQword **pkt, GsQword **tag);
void Font_CloseSpriteTag(GsQword **pkt, GsQword *tag);
// Writes one sprite (six words) unless it leaves the GS coordinate range; 1 when written.
int Font_PutSprite(GsQword **out, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1, u32 rgba,
                   u64 tex0);
// The same with the sprite's Z word (the icon tags draw at another depth).
int Font_PutSpriteZ(GsQword ** out, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1, u32 rgba, u64 tex0,
                    u32 z);
u64 Font_MakeTex0(int slot, int clut);
void Font_UploadTexture(int slot);
int Font_IsInGsRange(int x0, int y0, int x1, int y1);
int Font_IsInClip(const u16 *clip, int x0, int y0, int x1, int y1);
// Draws one character at the pen outside a string (the icon tags' special character); returns
// its advance.
int Font_DrawCharNow(GsQword **pkt, FontCmd *cmd, int x, int y, int ch);

void Font_ResetForTest();
// Called with every queued command (tests follow what is printed).
void Font_SetQueueHookForTest(void (*hook)(const FontCmd *cmd));
