// The battle clock of the HUD: seconds left (or a count in the counting mode), the infinity sign
// for unlimited time, a pulse over the last seconds and a mark that a stage object switches on.
#pragma once
#include "battle/hud/hud.h"
#include "sys/ramp.h"

struct HudTimer {
    GAddr res;
    GAddr spr;   // 6 HudSprite: plate, ones, tens, hundreds, counter label, mark
    GAddr node;  // 2 HudNode: root, clock
    s32 value;   // negative: unlimited
    s32 prev;
    Ramp pulse;
    Ramp slide;
    s32 isClock;
    s32 mark;
};

extern GAddr gHudTimer;

void HudTimer_Init(GAddr *root, GAddr res);
void HudTimer_Term();
void HudTimer_Reset();
void HudTimer_SetTime(int seconds);
void HudTimer_SetCount(int n);
void HudTimer_ShowMark();
void HudTimer_ShowMark2();
void HudTimer_SlideOut(f32 seconds);
void HudTimer_SlideIn(f32 seconds);
void HudTimer_UpdateRoot(HudNode *node);
void HudTimer_UpdateDigits(HudNode *node);
void HudTimer_Draw(HudNode *node);
