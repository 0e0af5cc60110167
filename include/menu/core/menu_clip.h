// Small effects that menu screens drive by code on named sub-clips of their clip instance: the
// guide's eye blink and talking mouth, texture-sheet steps, scrolling rectangles, and numbers
// shown by picking one cell of a digit sheet per digit clip. Timers and frames are words the
// calling screen owns; every operation does nothing for a reference that was not found.
#pragma once
#include "gfx/flash.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Number style of Num_DrawEx.
enum : s32 {
    kNumLeadingZeros = 0x01,  // show leading zeros
    kNumSignCell = 0x02,      // cell 10 just above the highest digit (value not 0)
    kNumChildFmt = 0x04,      // parent a, clip sprintf(b, ...)
    kNumParentFmt = 0x08,     // parent sprintf(a, ...), clip b
    kNumAllBlank = 0x10,      // cell 10 in every position
};

struct NumStyle {
    s32 flags;
    u8 unk4[8];
    s32 w, h;    // cell size in texels
    s32 first;   // number of the units clip
    s32 count;   // digit count; 0 = as many as the value has
};
static_assert(sizeof(NumStyle) == 28);

// The blank (or sign) cell of a digit sheet and the end mark of a digit list.
constexpr u8 kNumBlank = 10;
constexpr u8 kNumEnd = 255;

// Eye blink: four frames of `frame`, four of frame + 1, four of `frame`, at random intervals of
// at least 136 calls (draws Rand_Range from the timer's 135th call on).
void FlashAnim_Blink(Flash *flash, const FlashRef *ref, s32 *timer, int frame);
// Mouth: follows the lip-sync track (advances it one frame).
void FlashAnim_Talk(Flash *flash, const FlashRef *ref, s32 *timer, int frame);
// Shows the sub-clip with texture frame + 1.
void FlashAnim_ShowNext(Flash *flash, const FlashRef *ref, int frame);
void FlashAnim_ShowNext2(Flash *flash, const FlashRef *ref, int frame);
// Steps through the cols x rows cells of a sheet, one cell each `period` calls. uv: origin
// (u0, v0) and cell size (u1, v1).
void FlashAnim_Sheet(Flash *flash, const FlashRef *ref, s32 *timer, s32 *frame, const FlashUv *uv, int cols,
                     int rows, int period);
// Scrolls a copy of uv by the offsets *x and *y (either may be null), then steps them by dx, dy
// wrapping at the rectangle's u1 and v1.
void FlashAnim_Scroll(Flash *flash, const FlashRef *ref, const FlashUv *uv, f32 *x, f32 *y, f32 dx, f32 dy);

// Shows |value| on the clips sprintf(fmt, first + p - 1), p = 1 the units. count 0: as many
// digits as the value has. mode 0 hides leading zeros (the units always show), 1 shows them,
// 2 shows cell 10 everywhere. w, h: cell size of the digit sheet (four cells a row).
void Num_Draw(Flash *flash, const char *fmt, int first, int count, int value, int w, int h, int mode);
// The same under parent clips: parentFmt non-zero names the parent sprintf(parent, n) and the
// clip fmt; otherwise the parent is fixed and the clip sprintf(fmt, n).
void Num_DrawChild(Flash *flash, const char *parent, const char *fmt, int first, int count, int value, int w,
                   int h, int mode, int parentFmt);
// The same driven by a style; b may be null.
void Num_DrawEx(Flash *flash, const NumStyle *style, const char *a, const char *b, int value);
// Fills `digits` with count entries (most significant first, kNumBlank for a leading blank or 0
// with zeroPad) and kNumEnd: count + 1 bytes.
void Num_ToDigits(u8 *digits, int value, int count, int zeroPad);
// Shows a digit list on refs[0], refs[1], ...: cells[d] is digit d's rectangle; kNumBlank hides.
// Every clip gets the offset (x, y).
void Num_DrawDigits(Flash *flash, const FlashRef *refs, int x, int y, const FlashUv *cells, const u8 *digits);
// Decimal digits of |value| (at least 1).
int Num_CountDigits(int value);
// base to the power exp (base itself for exp below 2).
int Num_Pow(int base, int exp);
