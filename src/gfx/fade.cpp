// Timed fade slots and the menu colour fade.
#include "gfx/fade.h"

#include <cstring>

#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "menu/core/menu_util.h"
#include "sys/startup.h"

// Blends flat colours over the picture in two independent ways. Each gFade slot moves between its
// two gFadeColors entries while its ramp runs: Fade_Start copies the colours and picks the
// direction, Fade_UpdateAll computes the current colour and steps the ramp, and the draw calls
// pack that stored colour into GS packets. gFadeColors must therefore be filled before Fade_Start.
// Separately, gColorFade is a single fade counted in updates, whose alpha moves by a fixed step.
// Drawing advances neither kind, so the update calls alone set the pace.
Fade gFade[kFadeSlots];
ColorFade gColorFade;
Vec4 gFadeColors[kFadeSlots][2];

namespace {
// 1.0f in the upper 32 bits, where RGBAQ holds Q; the four colour bytes take the lower 32.
constexpr u64 kRgbaQ1 = 0x3F80000000000000ull;

bool ValidSlot(int idx) { return idx >= 0 && idx < kFadeSlots; }

// Keeps only the low eight bits, so 256 wraps to 0 instead of stopping at 255.
u64 ColorByte(f32 v) { return v.toUint() & 0xFF; }
}  // namespace

// Timed fade slots ------------------------------------------------------------------------------

void FadeSlot_Reset(Fade *fade) {
    fade->flags = 0;
    Ramp_Stop(&fade->ramp);
}

// Linear blend: with from.w = 128 and delta.w = -128, a ramp value of 0.5 gives w = 64.
void FadeSlot_CalcColor(Fade *fade) {
    f32 t = fade->ramp.value;
    fade->color.x = fade->delta.x * t + fade->from.x;
    fade->color.y = fade->delta.y * t + fade->from.y;
    fade->color.z = fade->delta.z * t + fade->from.z;
    fade->color.w = fade->delta.w * t + fade->from.w;
}

// Colours with the ramp's value of the previous step, then steps. A finished slot that ends
// clear goes idle on its own; one that ends covered stays drawn until it is reset.
void FadeSlot_Update(Fade *fade) {
    if (fade->flags == 0 || (fade->flags & kFadePaused)) return;
    FadeSlot_CalcColor(fade);
    // The done flag is set after the colour was computed, so the end colour first appears in the
    // update after the ramp finishes. Only then can w be tested for a clear ending.
    if (fade->flags & kFadeDone) {
        if (fade->color.w.toUint() == 0) fade->flags = 0;
        return;
    }
    if (Ramp_Step(&fade->ramp)) fade->flags |= kFadeDone;
}

void FadeSlot_Draw(const Fade *fade) {
    if (FadeSlot_IsActive(fade)) Fade_DrawRect(fade);
}

void FadeSlot_SetPause(Fade *fade, int pause) {
    // An idle slot must keep flags at 0: the pause bit alone would make it count as active and be
    // drawn.
    if (fade->flags == 0) return;
    if (pause)
        fade->flags |= kFadePaused;
    else
        fade->flags &= ~kFadePaused;
}

int FadeSlot_IsActive(const Fade *fade) { return fade->flags != 0; }
int FadeSlot_IsPaused(const Fade *fade) { return (fade->flags & kFadePaused) != 0; }
// An idle slot counts as done, because a fade that ended clear has dropped its done bit along with
// the rest.
int FadeSlot_IsDone(const Fade *fade) { return fade->flags == 0 || (fade->flags & kFadeDone) != 0; }

void Fade_Init() {
    memset(&gFade[0], 0, sizeof gFade[0]);
    for (Fade &f : gFade) FadeSlot_Reset(&f);
}

void Fade_ResetAll() {
    for (Fade &f : gFade) FadeSlot_Reset(&f);
}

void Fade_Reset(int idx) {
    if (ValidSlot(idx)) FadeSlot_Reset(&gFade[idx]);
}

void Fade_Term() {}

void Fade_Start(int idx, int dir, f32 seconds) {
    if (!ValidSlot(idx)) return;
    Fade &f = gFade[idx];
    // Assigning flags, rather than adding to them, also drops a pause or done bit left from the
    // slot's previous fade.
    if (dir == 0) {
        f.flags = kFadeDir0;
        f.from = gFadeColors[idx][0];
        f.to = gFadeColors[idx][1];
    } else if (dir == 1) {
        f.flags = kFadeDir1;
        f.from = gFadeColors[idx][1];
        f.to = gFadeColors[idx][0];
    }
    f.delta.x = f.to.x - f.from.x;
    f.delta.y = f.to.y - f.from.y;
    f.delta.z = f.to.z - f.from.z;
    f.delta.w = f.to.w - f.from.w;
    Ramp_Start(&f.ramp, seconds, kZero, kOne);
    // Gives the slot a colour for this fade at once, so a draw before the next Fade_UpdateAll does
    // not show the old one.
    FadeSlot_Update(&f);
}

void Fade_Pause(int idx, int pause) {
    if (ValidSlot(idx)) FadeSlot_SetPause(&gFade[idx], pause);
}

void Fade_PauseAll(int pause) {
    for (Fade &f : gFade) FadeSlot_SetPause(&f, pause);
}

int Fade_IsPaused(int idx) { return ValidSlot(idx) ? FadeSlot_IsPaused(&gFade[idx]) : 0; }
int Fade_IsActive(int idx) { return ValidSlot(idx) ? FadeSlot_IsActive(&gFade[idx]) : 0; }
// A bad index answers done, so a caller waiting for the end does not wait forever.
int Fade_IsDone(int idx) { return ValidSlot(idx) ? FadeSlot_IsDone(&gFade[idx]) : 1; }

void Fade_UpdateAll() {
    for (Fade &f : gFade) FadeSlot_Update(&f);
}

void Fade_DrawScreen() {
    if (FadeSlot_IsActive(&gFade[0])) Fade_DrawRect(&gFade[0]);
    if (FadeSlot_IsActive(&gFade[1])) Fade_DrawRect(&gFade[1]);
}

// Slot 2 is left out of Fade_DrawScreen and drawn here; the result tells the caller whether
// anything was sent.
int Fade_DrawSlot2() {
    if (!FadeSlot_IsActive(&gFade[2])) return 0;
    Fade_DrawRect(&gFade[2]);
    return 1;
}

void Fade_DrawRect(const Fade *fade) {
    GsQword *p = Dma_BeginDirect();
    Gfx_PutDefaultEnv(&p);
    u64 rgba = ColorByte(fade->color.x) | ColorByte(fade->color.y) << 8 | ColorByte(fade->color.z) << 16 |
               ColorByte(fade->color.w) << 24;
    // Four register writes follow in p[1] to p[4]. The second tag, in p[5], covers 16 loops of two
    // XYZ2 values, one quadword each, so the packet is 6 + 16 = 22 quadwords.
    p[0].d[0] = Gif_Tag(4, 0, 0, 1);
    p[0].d[1] = kGifAd;
    p[1].d[0] = 0x30000;
    p[1].d[1] = kGsTest_1;
    p[2].d[0] = 0x1310000E0ull;
    p[2].d[1] = kGsZbuf_1;
    p[3].d[0] = 0x46;
    p[3].d[1] = kGsPrim;
    p[4].d[0] = rgba | kRgbaQ1;
    p[4].d[1] = kGsRgbaq;
    p[5].d[0] = Gif_Tag(16, 1, 1, 2);
    p[5].d[1] = kGsXyz2 | kGsXyz2 << 4;
    p += 6;
    for (u32 i = 0; i < 16; i++) {
        // Each pass covers one upright strip, 512 units or 32 pixels wide in the GS's 1/16 pixel
        // steps. Strip 1 runs from offset + 512 to offset + 1024, meeting strip 0 without a gap.
        p->d[0] = (kGfxOffsetX + 512 * i) | static_cast<u64>(kGfxOffsetY) << 16;
        p->d[1] = (kGfxOffsetX + 0x200 + 512 * i) | 0x8E00ull << 16;
        p++;
    }
    Dma_EndDirect(p);
}

// Colour fade -----------------------------------------------------------------------------------

namespace {
// A frame count below 1 would divide by zero; it is taken as 1 (the console has no guard).
int FadeStep(int frames) { return 128 / (frames < 1 ? 1 : frames); }

void ColorFadeStart(int flags, int r, int g, int b, int alpha, int frames) {
    memset(&gColorFade, 0, sizeof gColorFade);
    gColorFade.flags = flags;
    gColorFade.r = static_cast<u8>(r);
    gColorFade.g = static_cast<u8>(g);
    gColorFade.b = static_cast<u8>(b);
    gColorFade.alpha = alpha;
    // Whole-number division: 60 frames give a step of 2, so alpha needs 64 updates to cross 128.
    gColorFade.step = FadeStep(frames);
}
}  // namespace

void ColorFade_StartIn(int r, int g, int b, int frames) {
    ColorFadeStart(kColorFadeIn, r, g, b, 128, frames);
    LipSync_Clear();
}

void ColorFade_StartOut(int r, int g, int b, int frames) { ColorFadeStart(kColorFadeOut, r, g, b, 0, frames); }

void ColorFade_Update() {
    s32 flags = gColorFade.flags;
    if (flags & kColorFadeIn) {
        // Done is reported one update after alpha reaches 0 or less. Three frames give a step of
        // 42 and the values 128, 86, 44, 2, -40, then done.
        if (gColorFade.alpha <= 0)
            gColorFade.flags = kColorFadeInDone;
        else
            gColorFade.alpha -= gColorFade.step;
    }
    if (flags & kColorFadeOut) {
        // Alpha runs one step past 128 before done is set: with a step of 2 it ends at 130. It
        // stays there, so the cover remains drawn after the fade out.
        if (gColorFade.alpha < gColorFade.step + 128)
            gColorFade.alpha += gColorFade.step;
        else
            gColorFade.flags = kColorFadeOutDone;
    }
}

void ColorFade_Draw() {
    // The counter can overshoot at both ends, so only this clamped copy goes into the colour.
    s32 a = gColorFade.alpha < 0 ? 0 : gColorFade.alpha > 128 ? 128 : gColorFade.alpha;
    gColorFade.a = static_cast<u8>(a);
    if (gColorFade.alpha <= 0) return;
    Gfx_AddDefaultEnv();
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(2, 0, 0, 1);
    p[0].d[1] = kGifAd;
    p[1].d[0] = 0x44;
    p[1].d[1] = kGsAlpha_1;
    p[2].d[0] = 0x30000;
    p[2].d[1] = kGsTest_1;
    p[3].d[0] = Gif_Tag(1, 1, 1, 4);
    p[3].d[1] = kGsPrim | kGsRgbaq << 4 | kGsXyz2 << 8 | kGsXyz2 << 12;
    p[4].d[0] = 0x46;
    p[4].d[1] = gColorFade.r | gColorFade.g << 8 | gColorFade.b << 16 | static_cast<u64>(a) << 24;
    p[5].d[0] = kGfxOffsetX | kGfxOffsetY << 16;
    p[5].d[1] = 0x9000 | 0x8E00ull << 16;
    Dma_EndDirect(p + 6);
}

int ColorFade_IsFadingIn() { return (gColorFade.flags & kColorFadeIn) != 0; }
int ColorFade_IsFadingOut() { return (gColorFade.flags & kColorFadeOut) != 0; }
int ColorFade_IsInDone() { return (gColorFade.flags & kColorFadeInDone) != 0; }
int ColorFade_IsOutDone() { return (gColorFade.flags & kColorFadeOutDone) != 0; }

void Fade_ResetForTest() {
    memset(gFade, 0, sizeof gFade);
    memset(&gColorFade, 0, sizeof gColorFade);
    memset(gFadeColors, 0, sizeof gFadeColors);
}
