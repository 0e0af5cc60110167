// The tag-team HUD editor: an overlay of the options screen that moves the four panels of the
// tag-team battle HUD over a still preview and stores each panel's offset from its default place
// in the settings ("tag_hud_<panel>_x", "_y", whole page units). Page coordinates are the screen
// kit's 512 x 448 page; `left` is the page x of the screen's left edge (Ps_Left).
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

struct TagHudRect {
    f32 x, y, w, h;
};
static_assert(sizeof(TagHudRect) == 16);

enum : s32 {
    TAG_HUD_ALLIES = 0,
    TAG_HUD_TARGETS = 1,
    TAG_HUD_RADAR = 2,
    TAG_HUD_SCORE = 3,
    TAG_HUD_WIDGETS = 4,
};

// The four default rectangles for a screen whose left edge is at page x `left`.
void TagHud_DefaultRects(TagHudRect *r, f32 left);
// Keeps a rectangle 6 units inside the sides and between y 70 and 422; right and bottom win.
void TagHud_ClampRect(TagHudRect *r, f32 left);
// The defaults moved by the stored offsets, each clamped.
void TagHud_ReadRects(TagHudRect *r, f32 left);
// A stored offset: rect - default rounded half away from zero.
s32 TagHud_Offset(f32 value, f32 def);

void TagHudEditor_Open();
s32 TagHudEditor_IsOpen();
// Whether the editor's part of a video recording is done; nothing sets it, so always 0.
s32 TagHudEditor_RecordDone();
// One frame of input while open (the options screen calls it instead of its own).
void TagHudEditor_Input();
// The overlay over the options frame while open.
void TagHudEditor_Draw();
// The selected panel and the rectangles being edited.
s32 TagHudEditor_Block();
const TagHudRect *TagHudEditor_Rects();

// The radar's face centred at (cx, cy), and a filled arrowhead at (x, y) pointing along (dx, dy).
void TrRadarFace(f32 cx, f32 cy);
void TrRadarArrow(f32 x, f32 y, f32 dx, f32 dy, f32 size, u32 color);

void TagHudEditor_ResetForTest();
// Replaces the kit's page quad for the arrowheads (null: the kit's own).
using TagHudQuadFn = void (*)(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32 c1,
                              u32 c2, u32 c3);
void TagHudEditor_SetQuadForTest(TagHudQuadFn fn);
