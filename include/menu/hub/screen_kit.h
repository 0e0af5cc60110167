// The screen drawing kit of the added menu screens: a 512 x 448 page of 4:3 shape fitted into the
// GS output (512 x 448 screen units stretched over the display) so that it keeps its shape at any
// display aspect, and immediate drawing: every call writes one small GS packet straight into the
// frame's packet buffer (Dma_BeginDirect/Dma_EndDirect). Colours are packed words with red in the
// low byte (red | green << 8 | blue << 16 | alpha << 24); in the GS blend alpha 0x80 is opaque and
// a textured sprite multiplies its picture by tint / 128 (0x808080 leaves it as it is). Pictures
// are named by id: the menu art below, rendered text lines (256..383) and the other port pictures;
// the renderer finds them through TEX0's pixel format 5 with the id in CBP.
//
// Kept between frames: the page fit, the shift, the text alignment and the prompt list. Every
// drawing call needs an open frame (the packet buffer must take a direct block).
#pragma once
#include "gfx/dma.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Menu art ids and their pixel sizes (Ps_PicW, Ps_PicH).
enum : s32 {
    MKO_BG = 0,
    MKO_CREST = 1,
    MKO_HOSTS_MIC_WAVE = 2,
    MKO_HOSTS_BINOCULARS = 3,
    MKO_HOSTS_ARMS_CROSSED = 4,
    MKO_HOSTS_PUZZLED = 5,
    MKO_HOSTS_CHEER = 6,
    MKO_HOSTS_THUMBS_UP = 7,
    MKO_KIT_SEL = 8,
    MKO_KIT_BAR = 9,
    MKO_KIT_DIALOG = 10,
    MKO_KIT_WINDOW = 11,
    MKO_KIT_GOLD = 12,
    MKO_KIT_STEEL = 13,
    MKO_BTN_CROSS = 14,
    MKO_BTN_SQUARE = 15,
    MKO_BTN_TRIANGLE = 16,
    MKO_BTN_LEFTRIGHT = 17,
    MKO_BTN_CIRCLE = 18,
    MKO_BTN_START = 19,
    MKO_TAG_HUD_PREVIEW = 20,
    MKO_TAG_HUD_FACES = 21,
    MKO_KIT_BAR_COMPACT = 22,
    MKO_KIT_SEL_COMPACT = 23,
    MKO_RADAR = 24,
    MKO_TAG_ART = 25,
    MKO_TAG_ICON = 26,
    MKO_TAG_LOGO = 27,
    MKO_TAG_BUTTONS_EN = 28,
    MKO_TAG_BUTTONS_ES = 29,
    MKO_TAG_BUTTONS_PT = 30,
    MKO_TAG_LOGO_OFF = 31,
    MKO_DISCORD = 32,
    MKO_BTN_XBOX_A = 33,
    MKO_BTN_XBOX_B = 34,
    MKO_BTN_XBOX_X = 35,
    MKO_BTN_XBOX_Y = 36,
    MKO_BTN_XBOX_MENU = 37,
    MKO_BTN_XBOX_LB = 38,
    MKO_BTN_XBOX_LT = 39,
    MKO_BTN_XBOX_LS = 40,
    MKO_BTN_XBOX_RB = 41,
    MKO_BTN_XBOX_RT = 42,
    MKO_BTN_XBOX_RS = 43,
    MKO_QUELM_CLIPS = 44,
    MKO_QUELM_CRT = 45,
    MKO_QUELM_STUDIO = 46,
    MKO_QUELM_BADGES = 47,
    MKO_ART_COUNT = 48,
};
// Other port pictures the added screens draw through the same sprite call.
enum : s32 {
    MKO_DUEL_BANNER = 62,       // the duel menu's battle-type banner
    MKO_DUEL_BANNER_TAG = 63,   // the same with the local tag-team type under the cursor
    MKO_TAG_MENU_MOVIE = 64,    // the tag-team menu's background movie (16:9)
    MKO_TEXT_LINE_FIRST = 256,  // rendered text lines 256..383
};

// ---- page geometry ----
// Refits the page to the current page aspect; callers call it at the start of each frame they draw.
void Ps_PageSet();
// Horizontal shift in page units added to every page x (slide-in animations); reset it to 0 after.
void Ps_SetShift(f32 x);
// Text alignment of the kit's text calls: 0 left, 1 centre, 2 right.
void Ps_Align(s32 mode);
// Page to screen coordinates.
f32 Ps_X(f32 x);
f32 Ps_Y(f32 y);
// The page x of the screen's left edge: 0 on a 4:3 screen, negative on a wider one.
f32 Ps_Left();
// A texture coordinate 0..1 as the sprite packet's fixed-point value (clamped to 0..16383).
u32 Ps_Uv(f32 t);

// ---- primitives ----
// Four screen-unit vertices with one colour each as a triangle strip (a rectangle is given
// top-left, top-right, bottom-left, bottom-right).
void Ps_ScreenQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32 c1, u32 c2, u32 c3);
// The same in page units.
void Ps_Quad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c0, u32 c1, u32 c2, u32 c3);
// A vertical gradient from `top` to `bottom`.
void Ps_Rect(f32 x0, f32 y0, f32 x1, f32 y1, u32 top, u32 bottom);
// A filled disc shaded from the centre colour to the edge colour (32 segments).
void Ps_Disc(f32 cx, f32 cy, f32 r, u32 mid, u32 edge);
// One textured rectangle in screen units showing (u0,v0)-(u1,v1) of picture `id`; mips 0 keeps
// the picture's first level. Empty or inverted rectangles and alpha <= 0 draw nothing; alpha is
// capped at 128.
void Ps_SpriteScreenFiltered(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 tint,
                             s32 alpha, s32 mips);
void Ps_SpriteScreen(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 tint, s32 alpha);
// The same in page units.
void Ps_Sprite(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1, u32 tint, s32 alpha);
// An art picture's pixel size (0 for ids without one).
f32 Ps_PicW(s32 id);
f32 Ps_PicH(s32 id);
// Art placed by height: standing on `feet`, centred on (cx, cy), as a bar with a left cap, a
// stretched middle and a right cap, or as a nine-slice panel.
void Ps_Stand(s32 id, f32 cx, f32 feet, f32 height, s32 alpha);
void Ps_Icon(s32 id, f32 cx, f32 cy, f32 height, s32 alpha);
void Ps_Pill(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, s32 alpha);
void Ps_Panel(s32 id, f32 x0, f32 y0, f32 x1, f32 y1, s32 alpha);

// ---- colours ----
u32 Ps_Rgba(s32 r, s32 g, s32 b, s32 a);
// Each colour channel halved to the GS brightness scale (0x80 full); the alpha byte becomes 0.
u32 Ps_Tint(u32 c);
// Per channel a + (b - a) x t, truncated (clamped to 0..255); the alpha byte becomes 0.
u32 Ps_Mix(u32 a, u32 b, f32 t);

// ---- text (large outlined gradient text, headings, message lines) ----
// Large text whose top edge is at y: a gradient fill from `top` to `bottom` (3 bands), an outline
// in `line` and, when outerWidth > 0, a wider outline in `outer`; every layer takes the alpha byte
// of `top`. width > 0 squeezes the text to fit, never below 0.6 of its size.
void Ps_TextExOuterXY(f32 x, f32 y, const char *str, f32 scaleX, f32 scaleY, f32 width, u32 top, u32 bottom, u32 line,
                      u32 outer, f32 outerWidth);
void Ps_TextExOuter(f32 x, f32 y, const char *str, f32 scale, f32 width, u32 top, u32 bottom, u32 line, u32 outer,
                    f32 outerWidth);
void Ps_TextEx(f32 x, f32 y, const char *str, f32 scale, f32 width, u32 top, u32 bottom, u32 line);
// In the colours of a style: 1 yellow to orange, 3 pale cyan to blue, 4 greys, 5 greens, any
// other white to lavender.
void Ps_Text(f32 x, f32 y, const char *str, f32 scale, f32 width, s32 style);
// The same with the online-text translation held off (names and other texts that must not change).
void Ps_TextRaw(f32 x, f32 y, const char *str, f32 scale, f32 width, s32 style);
// The drawn width of a large text at a scale, unsqueezed.
f32 Ps_TextWidth(const char *str, f32 scale);
// The y to give a large text so that its line is centred on `middle`.
f32 Ps_TextTop(f32 middle, f32 scale);
// A pre-coloured heading picture, fitted like large text.
void Ps_Heading(f32 x, f32 y, const char *str, f32 scale, f32 width, s32 alpha);
// A message line (translated, or taken literally); always left-aligned.
void Ps_Msg(f32 x, f32 y, const char *str, f32 scale, s32 alpha);
void Ps_MsgLiteral(f32 x, f32 y, const char *str, f32 scale, s32 alpha);
f32 Ps_MsgWidth(const char *str, f32 scale);
f32 Ps_MsgWidthLiteral(const char *str, f32 scale);
// One layer of rendered text line `id` with its baseline at `base`, `cap` tall, squeezed by `fit`:
// bands 0 the outline in `line`, bands > 0 the fill in that many steps from `top` to `bottom`.
void Ps_Line(s32 id, f32 x, f32 base, f32 cap, f32 fit, u32 top, u32 bottom, u32 line, s32 bands, s32 alpha);

// ---- buttons and the footer's prompt row ----
// Button kinds: 0 cross, 1 square, 2 triangle, 3 left/right, 4 circle, 7 start.
s32 Ps_ButtonPic(s32 kind);
f32 Ps_ButtonW(s32 kind, f32 size);
void Ps_Button(s32 kind, f32 cx, f32 cy, f32 size);
// The prompt list, filled anew each frame: at most six prompts; labels are copied.
void Ps_PromptsClear();
void Ps_Prompt(s32 kind, const char *label);
// Draws the list on the footer line ending at page x `right` (Ps_PromptsDraw: 470).
void Ps_PromptsDrawAt(f32 right);
void Ps_PromptsDraw();

// ---- strings and list cursors ----
// Copies at most max - 1 bytes and a terminator (cut on a character boundary); src is first
// replaced by its menu translation unless it is dst or the shared translation buffer.
void Ps_Copy(char *dst, const char *src, s32 max);
// Appends with the same translation step (not for the translation buffer or dst's own end).
void Ps_Cat(char *dst, const char *src, s32 max);
s32 Ps_Len(const char *s);
// Moves a list cursor with the first pad's repeated down and up, wrapping, with the cursor sound;
// 1 when it moved.
s32 Ps_Move(s32 *cur, s32 count);
// +1 right, -1 left, 0 neither, from the first pad's repeat mask.
s32 Ps_Side();
// hi when v < lo, lo when v > hi, else v.
s32 Ps_Wrap(s32 v, s32 lo, s32 hi);

// ---- tests ----
// What the kit calls outside itself. Tests replace the table (null: the real one), e.g. with a
// recording packet buffer and a fake text service.
struct PsNeighbours {
    GsQword *(*beginDirect)();
    GsQword *(*endDirect)(GsQword *end);
    int (*pageAspectMilli)();
    int (*menusWide)();
    f32 (*menuTextNarrow)();
    int (*menuPhase)();   // non-zero while the menu phase runs
    int (*menuScreen)();  // the menu page last entered (52: the online hub)
    int (*textId)(const char *text, int kind);
    int (*textIdLiteral)(const char *text, int kind);
    int (*textMeasure)(const char *text, int kind);
    int (*textMeasureLiteral)(const char *text, int kind);
    int (*textInfo)(int id, int what);
    int (*onlineRaw)(int on);
    int (*trLine)(const char *english, char *out, int size);
    int (*xboxGlyphs)(int player);
    int (*playSe)(int mask, int id);
    // textInfo's items 0 to 4 of a line at once into items[0..4], 1 when it is a line; null: the
    // kit asks textInfo item by item.
    int (*textItems)(int id, int *items);
};
void Ps_SetNeighboursForTest(const PsNeighbours *n);
// Forgets the fit, shift, alignment, prompts and the translation buffer.
void Ps_ResetForTest();
// The fit as the kit holds it: page x, y, width and height in screen units.
void Ps_FitForTest(f32 out[4]);
