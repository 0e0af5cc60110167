// The combo counters of the HUD: per side a hit count that slides in from the second hit and pops,
// a damage total that counts up, a message banner and the name of the technique just used.
#pragma once
#include "battle/hud/hud.h"
#include "sys/ramp.h"

struct HudCombo {
    GAddr res;
    GAddr sprites;  // 12 HudSprite
    GAddr nodes;    // 6 HudNode
    s32 side;
    s32 msgState[2];
    s32 dmgState[2];
    s32 hitState[2];
    s32 textState[2];
    s32 msg[2];
    s32 damage[2];
    s32 damageFrom[2];
    u32 hits[2];
    s32 hitsRaw[2];
    s32 hitsPrev[2];
    s32 text[2];
    Ramp msgRamp[2], textRamp[2], dmgRamp[2], hitRamp[2], countRamp[2];
    Ramp hide;
    u16 lastDigit[2];
    s32 textPos[2][2];
    f32 textAlpha[2];
};

extern GAddr gHudCombo;

void HudCombo_Init(GAddr *root, GAddr res);
void HudCombo_Term();
void HudCombo_Reset();
void HudCombo_SelectSide(int side);
void HudCombo_SetHits(int side, u32 hits);
void HudCombo_SetDamage(int side, int damage, int isNew);
void HudCombo_SetMessage(int side, int kind);
void HudCombo_SetText(int side, int entry);
void HudCombo_SlideOut(f32 seconds);
void HudCombo_SlideIn(f32 seconds);
void HudCombo_DrawText();
int HudCombo_TagOccupied();
void HudCombo_UpdateRoot(HudNode *node);
void HudCombo_UpdateMessage(HudNode *node);
void HudCombo_UpdateText(HudNode *node);
void HudCombo_StoreTextPos(HudNode *node);
void HudCombo_UpdateDamage(HudNode *node);
void HudCombo_UpdateHits(HudNode *node);
void HudCombo_DrawSprites(HudNode *node);
