// The calls a menu screen's drawing repeats on the named sub-clips of one clip instance: pick the
// instance, find a clip, show or hide it, cut its picture from the texture sheet. A clip that was
// not found is left alone by every call (the clip setters ignore an index of -1).
#pragma once
#include "gfx/flash.h"
#include "port/core/types.h"

// The instance the other calls work on until the next Clip_Use (null: none, every call a no-op).
void Clip_Use(Flash *flash);
Flash *Clip_Flash();
// The clip `name` under `parent` (null: the top level); index -1 when there is none.
FlashRef Clip_Ref(const char *parent, const char *name);
// Shows or hides a clip; the name form looks the clip up at the top level.
void Clip_Show(const FlashRef &ref, bool on);
void Clip_Show(const char *name, bool on);
// Cuts the clip's picture from the texel rectangle (x0, y0)-(x1, y1) of its sheet.
void Clip_Uv(const FlashRef &ref, s32 x0, s32 y0, s32 x1, s32 y1);
void Clip_Uv(const char *name, s32 x0, s32 y0, s32 x1, s32 y1);
// Sets the top-level clip's alpha or its colour level.
void Clip_Alpha(const char *name, f32 a);
void Clip_Color(const char *name, f32 c);

// The menus' real clip neighbours: send the top-level clip `clip` of `flash`, or the whole
// instance, to `label`.
void Clip_Goto(Flash *flash, const char *clip, const char *label);
void Clip_GotoLabel(Flash *flash, const char *label);
