// Clip effects of the menu screens (blink, talk, sheets, scrolls) and digit clips.
#include "menu/core/menu_clip.h"

#include <cstdio>

#include "maths/rand.h"
#include "menu/core/menu_util.h"

namespace {
constexpr u32 kShow = 0x002;
constexpr u32 kNoOffset = 0x200;

bool Valid(const FlashRef *ref) { return ref && ref->index >= 0; }

void Show(Flash *flash, const FlashRef *ref, int on) { Flash_ClipSetFlags(flash, ref, kShow, on); }

void ShowTex(Flash *flash, const FlashRef *ref, int frame) {
    Flash_ClipSetTex(flash, ref, frame);
    Show(flash, ref, 1);
}

// Digit sheets: four cells a row.
void SetCell(Flash *flash, const FlashRef *ref, int cell, int w, int h) {
    const s32 x = cell % 4 * w, y = cell / 4 * h;
    const s32 rect[4] = {x, y, x + w, y + h};
    Flash_ClipSetUv(flash, ref, rect);
    Show(flash, ref, 1);
}

u32 Magnitude(int value) { return value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value); }

// 10^n, or 0 once it passes every u32 (then no digit sits there).
u64 Pow10(int n) {
    u64 r = 1;
    for (int i = 0; i < n && r <= 0xFFFFFFFFull; i++) r *= 10;
    return r;
}

// How a digit position's clip is found.
struct Names {
    const char *parent;  // fixed parent, or the parent format when parentFmt
    const char *clip;    // fixed clip name, or the clip format
    bool parentFmt;      // the position numbers the parent, not the clip
};

void FindPos(Flash *flash, const Names &n, int number, FlashRef *ref) {
    char name[64];
    if (n.parentFmt) {
        snprintf(name, sizeof(name), n.parent, number);
        Flash_FindLabel(flash, name, n.clip, ref);
    } else {
        snprintf(name, sizeof(name), n.clip, number);
        Flash_FindLabel(flash, n.parent, name, ref);
    }
}

enum class Lead { Hide, Zero, Blank };

// One pass over the positions, the highest first. lead: what a leading zero shows; allBlank:
// cell 10 everywhere; signCell: cell 10 just above the highest digit of a non-zero value.
void DrawNumber(Flash *flash, const Names &names, int first, int count, int value, int w, int h, Lead lead,
                bool allBlank, bool signCell) {
    if (count < 0) return;
    if (count == 0) count = Num_CountDigits(value);
    u64 m = Magnitude(value);
    const int digits = Num_CountDigits(value);
    bool started = false;
    for (int p = count; p >= 1; p--) {
        FlashRef ref;
        FindPos(flash, names, first + p - 1, &ref);
        if (allBlank) {
            if (Valid(&ref)) SetCell(flash, &ref, kNumBlank, w, h);
            continue;
        }
        // The digit comes off the value whether or not its clip exists.
        u64 d = m;
        if (p > 1) {
            const u64 scale = Pow10(p - 1);
            d = scale > 0xFFFFFFFFull ? 0 : m / scale;
            if (d) m -= d * scale;
        }
        const bool leading = d == 0 && !started && p != 1;
        started = started || d != 0;
        if (!Valid(&ref)) continue;
        if (leading) {
            if (signCell && value != 0 && p == digits + 1) SetCell(flash, &ref, kNumBlank, w, h);
            else if (lead == Lead::Hide) Show(flash, &ref, 0);
            else SetCell(flash, &ref, 0, w, h);
            continue;
        }
        SetCell(flash, &ref, static_cast<int>(d), w, h);
    }
}
}  // namespace

void FlashAnim_Blink(Flash *flash, const FlashRef *ref, s32 *timer, int frame) {
    if (!Valid(ref)) return;
    const s32 t = *timer;
    if ((t >= 36 && t <= 39) || (t >= 44 && t <= 47)) ShowTex(flash, ref, frame);
    else if (t >= 40 && t <= 43) ShowTex(flash, ref, frame + 1);
    else Show(flash, ref, 0);
    *timer = t + 1;
    if (t >= 135) {
        const u32 r = Rand_Range(12);
        if (r > 7 || *timer > 300) *timer = 0;
    }
}

void FlashAnim_Talk(Flash *flash, const FlashRef *ref, s32 *timer, int frame) {
    if (!Valid(ref)) return;
    LipSync_Update();
    if (!LipSync_IsOpen()) {
        ShowTex(flash, ref, frame + 1);
        return;
    }
    *timer += 1;
    if (*timer % 6 != 0) return;
    switch (Rand_Range(3)) {
    case 0: ShowTex(flash, ref, frame); break;
    case 1: ShowTex(flash, ref, frame + 1); break;
    default:
        Flash_ClipSetTex(flash, ref, frame);
        Show(flash, ref, 0);
        break;
    }
}

void FlashAnim_ShowNext(Flash *flash, const FlashRef *ref, int frame) {
    if (Valid(ref)) ShowTex(flash, ref, frame + 1);
}

void FlashAnim_ShowNext2(Flash *flash, const FlashRef *ref, int frame) {
    if (Valid(ref)) ShowTex(flash, ref, frame + 1);
}

void FlashAnim_Sheet(Flash *flash, const FlashRef *ref, s32 *timer, s32 *frame, const FlashUv *uv, int cols,
                     int rows, int period) {
    if (!Valid(ref)) return;
    // A sheet without cells or a period of 0 has nothing to step through.
    if (cols <= 0 || rows <= 0 || period <= 0) return;
    *timer += 1;
    if (*timer % period == 0) {
        *timer = 0;
        *frame += 1;
        if (*frame >= cols * rows) *frame = 0;
    }
    const s32 col = *frame % cols, row = *frame / cols;
    const s32 rect[4] = {uv->u0 + col * uv->u1, uv->v0 + row * uv->v1, uv->u1 * (col + 1), uv->v1 * (row + 1)};
    Flash_ClipSetUv(flash, ref, rect);
}

namespace {
// Adds the offset to both edges of one axis, then steps it, wrapping at the rectangle's end.
void ScrollAxis(s32 *lo, s32 *hi, f32 *pos, f32 step, s32 span) {
    const s32 shift = pos->toInt();
    *lo += shift;
    *hi += shift;
    *pos += step;
    const f32 wrap = f32::fromInt(span);
    if (step >= kZero) {
        if (*pos >= wrap) *pos -= wrap;
    } else if (*pos < kZero) {
        *pos += wrap;
    }
}
}  // namespace

void FlashAnim_Scroll(Flash *flash, const FlashRef *ref, const FlashUv *uv, f32 *x, f32 *y, f32 dx, f32 dy) {
    if (!Valid(ref)) return;
    FlashUv c = *uv;
    if (x) ScrollAxis(&c.u0, &c.u1, x, dx, uv->u1);
    if (y) ScrollAxis(&c.v0, &c.v1, y, dy, uv->v1);
    Flash_ClipSetFlags(flash, ref, kNoOffset, 1);
    Flash_ClipSetUv(flash, ref, &c.u0);
}

void Num_Draw(Flash *flash, const char *fmt, int first, int count, int value, int w, int h, int mode) {
    DrawNumber(flash, {nullptr, fmt, false}, first, count, value, w, h, mode == 0 ? Lead::Hide : Lead::Zero,
               mode == 2, false);
}

void Num_DrawChild(Flash *flash, const char *parent, const char *fmt, int first, int count, int value, int w,
                   int h, int mode, int parentFmt) {
    DrawNumber(flash, {parent, fmt, parentFmt != 0}, first, count, value, w, h,
               mode == 0 ? Lead::Hide : Lead::Zero, mode == 2, false);
}

void Num_DrawEx(Flash *flash, const NumStyle *style, const char *a, const char *b, int value) {
    Names names{nullptr, a, false};
    if (b && (style->flags & kNumParentFmt)) names = {a, b, true};
    else if (b && (style->flags & kNumChildFmt)) names = {a, b, false};
    DrawNumber(flash, names, style->first, style->count, value, style->w, style->h,
               (style->flags & kNumLeadingZeros) ? Lead::Zero : Lead::Hide, (style->flags & kNumAllBlank) != 0,
               (style->flags & kNumSignCell) != 0);
}

void Num_ToDigits(u8 *digits, int value, int count, int zeroPad) {
    const u8 blank = zeroPad ? 0 : kNumBlank;
    int n = 0;
    if (value == 0) {
        for (int i = 0; i < count - 1; i++) digits[n++] = blank;
        digits[n++] = 0;
        digits[n] = kNumEnd;
        return;
    }
    u64 m = Magnitude(value);
    bool started = false;
    for (int p = count - 1; p >= 1; p--) {
        const u64 scale = Pow10(p);
        const u64 q = scale > 0xFFFFFFFFull ? 0 : m / scale;
        if (q) {
            digits[n++] = static_cast<u8>(q);
            m -= q * scale;
            started = true;
        } else {
            digits[n++] = started ? 0 : blank;
        }
    }
    digits[n++] = static_cast<u8>(m);
    digits[n] = kNumEnd;
}

void Num_DrawDigits(Flash *flash, const FlashRef *refs, int x, int y, const FlashUv *cells, const u8 *digits) {
    for (int i = 0; digits[i] != kNumEnd; i++) {
        const FlashRef *ref = &refs[i];
        const u8 d = digits[i];
        // Only cells 0..9 exist: a digit list of a value too wide for its count hides the rest
        // instead of reading a rectangle past the cell table.
        if (d <= 9) {
            Flash_ClipSetUv(flash, ref, &cells[d].u0);
            Show(flash, ref, 1);
        } else {
            Show(flash, ref, 0);
        }
        Flash_ClipSetOffset(flash, ref, x, y);
    }
}

int Num_CountDigits(int value) {
    u32 m = Magnitude(value);
    int n = 1;
    while (m >= 10) {
        m /= 10;
        n++;
    }
    return n;
}

int Num_Pow(int base, int exp) {
    u32 r = static_cast<u32>(base);
    for (int i = 1; i < exp; i++) r *= static_cast<u32>(base);
    return static_cast<int>(r);
}
