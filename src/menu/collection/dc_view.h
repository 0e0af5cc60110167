// Drawing shared by the character list and password entry.
#pragma once
#include "gfx/flash.h"
#include "menu/collection/dc_family.h"
#include "menu/font/text_box.h"

// Gives the four row plates the list's scissor (x 175..511, y 106..y1) around their drawing.
void DcView_SetScissorRows(Flash *f, int y1);
// Arrow icons (hidden at the ends) and the scroll bar knob of the current clip.
void DcView_Arrows(int top);
struct DcRowsView {
    s32 top, row, extra;
    const s32 *chara;  // fourteen fighter ids, -1 empty
    TextBox *name[4];
    TextBox *form[4];
};
// Row plates 1..3 and the scrolling plate 4 of the current clip.
void DcView_Rows(Flash *f, const DcRowsView &v);
// The slot and stat plates and the attribute picture of the current clip.
void DcView_Status(const s32 *bonus, s32 attr);
// The guide's eye and mouth (the mouth rests when quiet or the voice has ended).
void DcView_Guide(Flash *f, s32 *blink, s32 *talk, bool quiet);
// The background strip; `step` moves it one frame on.
void DcView_Cloud(Flash *f, f32 *x, bool step);
