// The menu text engine and its button icons (their files live beside the battle's).
#pragma once
#include "port/f32.h"
#include "port/types.h"

// Start-up list steps: the text engine (mode ignored) and the icon set.
void Font_Init(int mode);
void FontIcon_Init();
// Advances the button icons' animation (1: every second call, else every call).
void FontIcon_Tick(int vsyncs);

// Text style stack and printing (UTF-16 texts); the dialog and the missing-controller notice use them.
void Font_PushStyle();
void Font_PopStyle();
void Font_SetAlign(int align);  // 1 centred
void Font_SetScaleXY(f32 x, f32 y);
void Font_SetColorRGBA(int r, int g, int b, int a);
void Font_SetShadowMode(int mode);
void Font_SetShadowOffset(int x, int y);
void Font_SetShadowColor(u32 colour);  // alpha in the top byte
void Font_SetShadowColorRGBA(int r, int g, int b, int a);
void Font_SetClip(int x0, int y0, int x1, int y1);
void Font_PrintAt(int x, int y, const u16 *text);
int Font_GetHeight(const u16 *text);
void Font_FlushAll();
// The text engine's style: what Font_PushStyle saves and the setters change.
struct FontStyle {
    f32 scaleX, scaleY, scale;
    u32 color, color2;  // r + g x 256 + b x 65536 + a x 16777216
    s32 spacingX, spacingY;
    s32 align, flags;
    s32 shadowMode;
    u32 shadowColor;
    s32 shadowDx, shadowDy;
    s32 clip[4];
    s32 userFlags;
    GAddr begin, tag;  // callbacks
};
static_assert(sizeof(FontStyle) == 80);
void Font_GetStyle(FontStyle *out);
void Font_SetStyle(const FontStyle *style);
void Font_SetFlags(int flags);
void Font_SetScale(f32 scale);
void Font_GetScaleXY(f32 *x, f32 *y);
void Font_SetColor2RGBA(int r, int g, int b, int a);
// Height in pixels of one glyph row of the font.
int Font_GetGlyphHeight();
// The largest scale from 1.0 down in 0.01 steps at which the text is narrower than `width`.
f32 Font_FitScale(const u16 *text, int width);
// Text commands queued so far, and sending those queued from `from` on.
int Font_GetCmdCount();
void Font_Flush(int from);
// Height of an inline pad tag of a text (0 without one).
int FontIcon_GetPadTagSize(const u16 *text);
// 1 + the carriage returns and line feeds of a text.
int Font_CountLines(const u16 *text);
