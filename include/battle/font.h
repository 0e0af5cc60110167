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
// 1 + the carriage returns and line feeds of a text.
int Font_CountLines(const u16 *text);
