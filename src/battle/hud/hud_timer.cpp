// HUD clock: seconds left or a count, the infinity sign, the last-seconds pulse and the mark.
#include "battle/hud/hud_timer.h"

#include <initializer_list>

#include "port/overlay/fight_panels.h"
#include "sys/heap.h"

// Battle lifetime: made by HudTimer_Init.
GAddr gHudTimer;

namespace {
// Null without a clock; S, N and Res use it unchecked.
HudTimer *T() { return gHudTimer ? Port_Ptr<HudTimer>(gHudTimer) : nullptr; }
HudSprite *S(int i) { return Port_Ptr<HudSprite>(T()->spr) + i; }
HudNode *N(int i) { return Port_Ptr<HudNode>(T()->node) + i; }
const HudRes *Res() { return Port_Ptr<HudRes>(T()->res); }

// Rebuilds the plate from nothing on each call, so the upward move does not add up however often
// the time is set. The time uses texture rows 0 to 30, the count rows 32 to 64.
void Plate(int v0, int h, int up) {
    HudSprite *s = S(0);
    HudSprite_InitTex(s, Res(), 3, 0);
    HudSprite_SetRect(s, 0, 64, 0, h);
    HudSprite_SetUv(s, 0, 64, v0, v0 + h);
    HudSprite_Center(s);
    HudSprite_Move(s, 0, -up);
}

void Cell(HudSprite *s, int u, int v) { HudSprite_SetUv(s, u, u + 32, v, v + 32); }
// Digits lie four to a row in 32-pixel cells: 7 is column 3, row 1, so its cell starts at (96,
// 32). Setting the rectangle also discards the moves and scaling of the last frame.
void Digit(HudSprite *s, int d, int x) {
    HudSprite_SetRect(s, x, x + 32, -32, 0);
    Cell(s, 32 * (d % 4), 32 * (d / 4));
    HudSprite_Show(s, 1);
}

void Free(HudTimer *t) {
    if (!t) return;
    if (t->node) HudNode_FreeAll(Port_Ptr<HudNode>(t->node), 2);
    Heap_Free(t->spr);
    Heap_Free(t->node);
    Heap_Free(Port_Addr(t));
}
}  // namespace

void HudTimer_Init(GAddr *root, GAddr res) {
    *root = 0;
    const GAddr ta = Hud_Alloc(sizeof(HudTimer));
    if (!ta) return;
    HudTimer *t = Port_Ptr<HudTimer>(ta);
    t->res = res;
    t->spr = Hud_Alloc(6 * sizeof(HudSprite));
    t->node = Hud_Alloc(2 * sizeof(HudNode));
    const GAddr prev = gHudTimer;
    // Plate, S and N reach the new clock through this global, so it is set before they are called
    // and restored if building fails.
    gHudTimer = ta;
    bool ok = t->spr && t->node;
    if (ok) {
        Plate(0, 30, 7);
        HudSprite_InitTex(S(1), Res(), 0, 0);
        HudSprite_SetRect(S(1), -10, 22, -16, 16);
        for (int i : {2, 3}) {
            HudSprite_InitTex(S(i), Res(), 0, 0);
            HudSprite_SetRect(S(i), -22, 10, -16, 16);
        }
        for (int i : {1, 2, 3}) Cell(S(i), 0, 0);
        HudSprite_InitTex(S(4), Res(), 4, 0);
        HudSprite_Center(S(4));
        HudSprite_Show(S(4), 0);
        HudSprite_Move(S(4), 0, 26);
        HudSprite_InitTex(S(5), Res(), 5, 0);
        HudSprite_Center(S(5));
        HudSprite_Move(S(5), 0, 16);
        const u8 child[1] = {1}, spr[6] = {0, 1, 2, 3, 4, 5};
        ok = HudNode_Build(N(0), 0, 0, S(0), nullptr, 0, N(0), child, 1, kHudCbTimerUpdateRoot, kHudCbNone) &&
             HudNode_Build(N(1), 256, 37, S(0), spr, 6, N(0), nullptr, 0, kHudCbTimerUpdateDigits, kHudCbTimerDraw);
    }
    // Without memory the clock is left out.
    if (!ok) {
        Free(t);
        gHudTimer = prev;
        return;
    }
    *root = Port_Addr(N(0));
}

void HudTimer_Term() {
    Free(T());
    gHudTimer = 0;
}

void HudTimer_Reset() {
    HudTimer *t = T();
    if (!t) return;
    t->value = t->prev = t->mark = 0;
    t->pulse = {};
    t->slide = {};
}

void HudTimer_SetTime(int seconds) {
    HudTimer *t = T();
    if (!t) return;
    Port_HudFeed(1, 0, seconds, 1);
    // UpdateDigits restarts the pulse while prev differs from value. A second call with the same
    // seconds makes them equal and lets the pulse run, so the time has to be fed regularly, not
    // just when it changes.
    t->prev = t->value;
    t->value = seconds;
    t->isClock = 1;
    Plate(0, 30, 7);
    HudSprite_Show(S(4), 0);
}

void HudTimer_SetCount(int n) {
    HudTimer *t = T();
    if (!t) return;
    Port_HudFeed(1, 0, n, 0);
    // Both are set together, so a count never looks like a change.
    t->prev = t->value = n;
    t->isClock = 0;
    Plate(32, 32, 6);
    HudSprite_Show(S(4), 1);
}

void HudTimer_ShowMark() {
    // Stays set until HudTimer_Reset.
    if (T()) T()->mark = 1;
}
void HudTimer_ShowMark2() { HudTimer_ShowMark(); }

void HudTimer_SlideOut(f32 seconds) {
    if (T()) Ramp_Start(&T()->slide, seconds, kZero, kOne);
}
void HudTimer_SlideIn(f32 seconds) {
    if (T()) Ramp_Start(&T()->slide, seconds, kOne, kZero);
}

void HudTimer_UpdateRoot(HudNode *node) {
    HudTimer *t = T();
    if (!Hud_Frozen()) Ramp_Step(&t->slide);
    // Halfway through the slide the clock is 112 pixels up.
    HudNode_SetPos(node, 0, (t->slide.value * F32(0xC3600000)).toInt());  // -224
}

void HudTimer_UpdateDigits(HudNode *) {
    HudTimer *t = T();
    const int v = t->value > 999 ? 999 : t->value;
    HudSprite *ones = S(1), *tens = S(2), *hund = S(3);
    int palette = 0;
    // A negative time shows the infinity sign, made of two neighbouring cells: tens holds the left
    // half and ones the right.
    if (t->value < 0) {
        HudSprite_SetRect(ones, 0, 32, -32, 0);
        Cell(ones, 96, 64);
        HudSprite_SetRect(tens, -32, 0, -32, 0);
        Cell(tens, 64, 64);
        HudSprite_Move(ones, 1, 0);
        HudSprite_Move(tens, 1, 0);
        HudSprite_Show(ones, 1);
        HudSprite_Show(tens, 1);
        HudSprite_Show(hund, 0);
    } else {
        // Digits advance by 11 pixels though their cells are 32 wide, so the cells overlap.
        int x = 0;
        if (v >= 100) {
            Digit(hund, v / 100, x);
            x += 11;
        } else {
            HudSprite_Show(hund, 0);
        }
        if (v >= 10) {
            Digit(tens, v / 10 % 10, x);
            x += 11;
        } else {
            HudSprite_Show(tens, 0);
        }
        Digit(ones, v % 10, x);
        // Centres the number. For 123, x ends at 22, the width is 54 and everything moves left by
        // 27; a single digit moves by 16. A hidden digit is moved too, which does no harm because
        // Digit resets its rectangle before showing it.
        for (HudSprite *s : {ones, tens, hund}) HudSprite_Move(s, -((x + 32) >> 1), 0);
        if (t->isClock && v <= 3) {
            if (v != t->prev) Ramp_Start(&t->pulse, kHalf, kOne, kZero);
            palette = 2;
            const f32 k = kOne + t->pulse.value;
            // The digits span y -32 to 0. Moving them down 16 puts their middle on the origin, so
            // the scaling from double size to normal grows them about their centre.
            for (HudSprite *s : {ones, tens, hund}) {
                HudSprite_Move(s, 0, 16);
                HudSprite_Scale(s, k, k);
                HudSprite_Move(s, 0, -16);
            }
            // Stepped after use, so the first frame of a pulse has the full size.
            if (!Hud_Frozen()) Ramp_Step(&t->pulse);
        } else {
            // A clock at 4 to 9 takes palette 1, above that palette 0; a count keeps 0 at any
            // value.
            palette = t->isClock && v <= 9 ? 1 : 0;
        }
    }
    for (HudSprite *s : {ones, tens, hund}) {
        HudSprite_SetTex(s, 0, palette);
        HudSprite_Move(s, -2, 4);
    }
    HudSprite_Show(S(5), t->mark);
}

void HudTimer_Draw(HudNode *node) {
    for (u32 i = 0; i < node->spriteCount; i++) HudSprite_Draw(HudNode_Sprite(node, i), Res(), 0);
}
