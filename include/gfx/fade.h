// Full-screen fades: three timed fade slots (stepped at frame begin, slots 0 and 1 drawn at frame
// end) and the colour fade that menu screens run on their way in and out.
#pragma once
#include "port/core/types.h"
#include "sys/ramp.h"
#include "vu0/types.h"

// One timed fade slot. Colour 0-255, alpha 0-128 (128 opaque).
struct Fade {
    Vec4 color;
    Vec4 from;
    Vec4 to;
    Vec4 delta;  // to - from
    Ramp ramp;   // 0.0 to 1.0
    s32 flags;
    s32 spare;
};
static_assert(sizeof(Fade) == 96);
static_assert(offsetof(Fade, ramp) == 64 && offsetof(Fade, flags) == 88);

enum : s32 {
    kFadeDir0 = 1,
    kFadeDir1 = 2,
    kFadeDone = 4,
    kFadePaused = 8,
};

struct ColorFade {
    s32 flags;  // kColorFade*
    u8 r, g, b;
    u8 a;       // level last drawn, 0-128
    s32 alpha;  // level, 128 = fully covered
    s32 step;   // change per update
};
static_assert(sizeof(ColorFade) == 16);

enum : s32 {
    kColorFadeIn = 1,
    kColorFadeOut = 2,
    kColorFadeInDone = 4,
    kColorFadeOutDone = 8,
};

constexpr int kFadeSlots = 3;
// Session state: reset by Fade_Init and Fade_ResetAll; the colour fade by each start.
extern Fade gFade[kFadeSlots];
extern ColorFade gColorFade;
// Start-up data: colours A and B of each slot.
extern Vec4 gFadeColors[kFadeSlots][2];

void Fade_Init();
void Fade_ResetAll();
void Fade_Reset(int idx);
void Fade_Term();
void Fade_Start(int idx, int dir, f32 seconds);
void Fade_Pause(int idx, int pause);
void Fade_PauseAll(int pause);
int Fade_IsPaused(int idx);
int Fade_IsActive(int idx);
int Fade_IsDone(int idx);
void Fade_UpdateAll();
void Fade_DrawScreen();
int Fade_DrawSlot2();
void Fade_DrawRect(const Fade *fade);

void FadeSlot_Update(Fade *fade);
void FadeSlot_Draw(const Fade *fade);
void FadeSlot_CalcColor(Fade *fade);
void FadeSlot_Reset(Fade *fade);
void FadeSlot_SetPause(Fade *fade, int pause);
int FadeSlot_IsActive(const Fade *fade);
int FadeSlot_IsPaused(const Fade *fade);
int FadeSlot_IsDone(const Fade *fade);

void ColorFade_StartIn(int r, int g, int b, int frames);
void ColorFade_StartOut(int r, int g, int b, int frames);
void ColorFade_Update();
void ColorFade_Draw();
int ColorFade_IsFadingIn();
int ColorFade_IsFadingOut();
int ColorFade_IsInDone();
int ColorFade_IsOutDone();

void Fade_ResetForTest();
