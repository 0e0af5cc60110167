// The online screens' drawing kit: a 512 x 448 page fitted into the screen at 4:3, colours as
// 32-bit words (red in the low byte, alpha in the high byte, 128 opaque), sprites from the kit's
// art set, gradient rectangles, quads, discs, kit text and the button-prompt row.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Art ids of the kit's art set used outside the online screens.
enum : s32 {
    MKO_KIT_WINDOW = 11,
    MKO_TAG_HUD_PREVIEW = 20,
    MKO_TAG_HUD_FACES = 21,
    MKO_DUEL_BANNER = 62,      // the duel menu's battle-type banner
    MKO_DUEL_BANNER_TAG = 63,  // the same with the local tag-team type under the cursor
};

// Fits the page into the screen from the display aspect.
void Ps_PageSet();
// The page x of the screen's left edge: 0 on a 4:3 screen, negative on a wider one.
f32 Ps_Left();
void Ps_SetShift(s32 mode);
void Ps_Align(s32 mode);

u32 Ps_Rgba(s32 r, s32 g, s32 b, s32 a);
// Each colour channel halved (the console scale, 0x80 full brightness).
u32 Ps_Tint(u32 colour);
// Linear blend of two colours by t (0 a, 1 b).
u32 Ps_Mix(u32 a, u32 b, f32 t);
// A filtered sprite of picture or text line `id` in screen coordinates, texture coordinates 0 to 1.
void Ps_SpriteScreen(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 colour,
                     s32 alpha);
void Ps_Sprite(s32 art, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 tint, s32 alpha);
void Ps_Panel(s32 art, f32 x0, f32 y0, f32 x1, f32 y1, s32 alpha);
void Ps_Rect(f32 x0, f32 y0, f32 x1, f32 y1, u32 top, u32 bottom);
// A strip of four points in 512 x 448 frame coordinates, clipped to the frame.
void Ps_ScreenQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32 c1, u32 c2,
                   u32 c3);
// The same in page units.
void Ps_Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32 c1, u32 c2, u32 c3);
void Ps_Disc(f32 cx, f32 cy, f32 radius, u32 centre, u32 rim);
void Ps_Text(f32 x, f32 y, const char *text, f32 scale, f32 width, s32 style);

// Button prompts: kind 0 cross, 1 square, 2 triangle; at most six.
void Ps_PromptsClear();
void Ps_Prompt(s32 kind, const char *label);
void Ps_PromptsDraw();
// The same row ending at page x `right`.
void Ps_PromptsDrawAt(f32 right);

// Kit text: `top` to `bottom` fill, `line` outline, and with outerWidth > 0 a wider `outer` one.
// width > 0 squeezes the text to fit (never below 0.6 of its size).
void Ps_TextExOuter(f32 x, f32 y, const char *text, f32 scale, f32 width, u32 top, u32 bottom, u32 line, u32 outer,
                    f32 outerWidth);
// A button icon of kind (0 cross, 1 square, 2 triangle) `size` high at (x, y).
void Ps_Button(s32 kind, f32 x, f32 y, f32 size);
// Moves a list cursor with the first pad's directional buttons, wrapping, with the cursor sound;
// 1 when it moved.
s32 Ps_Move(s32 *cursor, s32 count);
// 1 when the battle will return to the tag-team menu.
s32 PortTag_DedicatedMenu();
