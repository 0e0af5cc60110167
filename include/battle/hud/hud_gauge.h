// The gauges element of the HUD: per side the active fighter's health bars with the lagging damage
// bar and pips, ki and max-power rows with lamps, the blast stock, status icons, the aura with the
// low-health pulse, and the face. One instance draws both sides (HudGauge_SelectSide).
#pragma once
#include "battle/hud/hud.h"
#include "sys/ramp.h"

struct BtlObj;

struct HudBShake {
    u16 count;  // frames left
    u16 amp;    // pixels
};

enum : int { kHudGaugeSprites = 76, kHudGaugeNodes = 12 };

struct HudBWork {
    GAddr res;
    GAddr spr;  // 76 HudSprite
    GAddr grp;  // 12 HudNode
    HudBShake shake[2][3];  // panel, health bar, ki row
    s32 side;
    s32 hpShown[2];
    s32 hp[2];
    s32 auraAlpha[2];
    Ramp lowHpPulse[2];
    s32 blast[2];
    s32 ki[2];
    s32 kiShown[2];
    Ramp kiBarFlash[2];
    Ramp kiFullPulse[2];
    s32 maxPower[2];
    Ramp blastFlash[2];
    u32 statMask[2];
    u32 statPos[2];
    s32 kiReserve[2];
    u32 statPrev[2];
    s32 statTo[2][4];
    s32 statFrom[2][4];
    Ramp statRamp[2];
    s32 statState[2];
    Ramp hpBarFade[2];
    GAddr faceRes[2];
    GAddr obj[2];  // BtlObj of the side's fighter
    s32 switching[2];
    Ramp slide[2];
    Ramp slideAll;
    s32 hpDrain[2];
    s32 kiDrain[2];
    Ramp kiReservePulse[2];
};

// The instance worked on (0 when none).
extern GAddr gHudGauge;

void HudGauge_Init(GAddr *root, GAddr res);
void HudGauge_Term();
void HudGauge_Reset();
void HudGauge_SelectSide(int side);
void HudGauge_SetHp(int side, int hp);
void HudGauge_SetKi(int side, int ki);
void HudGauge_SetKiReserve(int side, int v);
void HudGauge_SetMaxPower(int side, int v);
void HudGauge_SetBlast(int side, int blast);
void HudGauge_SetFighter(int side, BtlObj *obj);
void HudGauge_SetStatIcons(int side, u32 mask, u32 up);
void HudGauge_ShakeHp(int side, int frames, int amp);
void HudGauge_ShakeKi(int side, int frames, int amp);
void HudGauge_SetSwitching(int side, int on);
void HudGauge_SlideOut(f32 seconds);
void HudGauge_SlideIn(f32 seconds);
void HudGauge_ClearFaceTexMark();

// Node callbacks (registry ids in battle/hud/hud.h).
void HudGauge_UpdateRoot(HudNode *node);
void HudGauge_UpdatePanel(HudNode *node);
void HudGauge_UpdateHpTrail(HudNode *node);
void HudGauge_UpdateKi(HudNode *node);
void HudGauge_UpdateKiLamps(HudNode *node);
void HudGauge_UpdateMaxPower(HudNode *node);
void HudGauge_UpdateMaxPowerLamps(HudNode *node);
void HudGauge_UpdateBlast(HudNode *node);
void HudGauge_UpdateStatIcons(HudNode *node);
void HudGauge_UpdateAura(HudNode *node);
void HudGauge_DrawSprites(HudNode *node);
void HudGauge_DrawHp(HudNode *node);
void HudGauge_DrawHpBarCount(HudNode *node);
void HudGauge_DrawBlast(HudNode *node);
void HudGauge_DrawAura(HudNode *node);
void HudGauge_DrawFace(HudNode *node);
// Steps of the draws.
void HudGauge_UpdateHp();
void HudGauge_DrawHpSprite(int index, int ctx, int clear);
void HudGauge_DrawWideFrame(HudSprite *sprite, int clear);

// The health bar's geometry for a value: top bar index and fill.
inline int HudGauge_BarIndex(int v) { return v > 0 ? (v - 1) / 10000 : 0; }
inline int HudGauge_BarFill(int v) { return v - 10000 * HudGauge_BarIndex(v); }
inline int HudGauge_BarWidth(int v) { return HudGauge_BarFill(v) * 160 / 10000; }

// Tag-team gauges: the fighter whose tag gauge is drawn (-1 none) and its mirroring.
int HudGauge_TagActor();
int HudGauge_TagMirror();
// Tag-team gauges: one fighter's (0..9) gauge at screen place (x, y), scaled by (sx, sy); `small`
// leaves out the blast stock and status icons; `mirror` flips it whole. Instances live until the
// next HudGauge_TagTerm.
void HudGauge_TagDraw(int fighter, f32 x, f32 y, f32 sx, f32 sy, int small, int mirror);
// A fighter's instance (a HudBWork), 0 when none.
GAddr HudGauge_TagInstance(int fighter);
// The trace line of the tag gauge being drawn (health draw; KRV_TAG_ASSIST_TEST).
void HudGauge_TagTrace();
// Forgets every instance and the trace counts (tests whose heap was reset).
void HudGauge_TagResetForTest();
void HudGauge_TagTerm();
