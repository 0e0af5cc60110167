// The display aspect and what the renderer and menus derive from it: the wide-screen factor,
// the narrowing of menu text, and whether menus stay 4:3. The aspect comes from the switches
// or the "aspect_milli" setting, read once; "QOR_ASPECT_AT" replaces it from a renderer frame on.
#pragma once
#include "port/fpu/f32.h"

// Display aspect in thousandths (1333..4000).
int Port_AspectMilli();
void Port_SetAspectMilli(int milli);  // not saved
int Port_IsWide();
f32 Port_WideFactor();
int Port_Menus43();
void Port_Menus43Set(int on);
int Port_MenusWide();
void Port_MenusWideSet(int on);
f32 Port_MenuTextNarrow();
int Port_PageAspectMilli();

// Forgets the cached aspect, menu switches and timed override.
void Port_AspectResetForTest();
