// Fighter effect requests: the 72 per-frame fx bits that actions and hit resolution raise, and
// the passes that turn them, last frame's bits and the animation events into effect, sound,
// camera-shake and vibration requests. The frame passes (BtlFx_UpdateAll and its neighbours)
// are declared in battle/fighter/btl_char.h with the other fighter stages.
#pragma once
#include "battle/effect/fx_req.h"
#include "battle/fighter/btl_char.h"

constexpr int kBtlFxBits = 72;

// Bit n (0..71; any other n is ignored or reads 0) of this frame's and last frame's fx bits.
void BtlChar_SetFxBit(BtlChar *chr, int n);
void BtlChar_ClearFxBit(BtlChar *chr, int n);
int BtlChar_TestFxBit(const BtlChar *chr, int n);
int BtlChar_TestPrevFxBit(const BtlChar *chr, int n);
int BtlChar_IsFxBitNew(const BtlChar *chr, int n);
int BtlChar_IsFxBitEnded(const BtlChar *chr, int n);

// Object-level handlers, run on the fighter's own object and on partner objects.
struct BtlObj;
void BtlFxObj_HandleFlagEvents(BtlObj *obj);
// Sounds of the object's events at pos; attr is the attribute word of the object's action.
void BtlFxObj_PlayEventSounds(BtlObj *obj, const Vec4 *pos, u32 attr);
void BtlFxObj_HandleSubStateEvents(BtlObj *obj);
void BtlFxObj_Place(BtlObj *obj, const Vec4 *pos, const Vec4 *rot);

// Single-purpose handlers beside the main pass (which does their work itself).
void BtlFx_HandleFlag30Events(BtlChar *chr);
void BtlFx_ShakeCamOnEvent(BtlChar *chr);
void BtlFx_VibrateOnEvent(BtlChar *chr);

// Ki-blast fire, charge spark, strike impacts, swing sound, hit impacts and flashes: steps of the
// passes, each doing nothing without its bit or event.
void BtlFx_FireKiBlast(BtlChar *chr);
void BtlFx_SpawnHitSparkReq17(BtlChar *chr);
void BtlFx_HandleImpactEvents(BtlChar *chr);
void BtlFx_PlaySwingSound(BtlChar *chr);
void BtlFx_SpawnFlashReq2B(BtlChar *chr);
void BtlFx_SpawnPartFlashes(BtlChar *chr);
void BtlFx_HandleEvent1(BtlChar *chr);
void BtlChar_SpawnHitFx(BtlChar *chr);
void BtlFx_SpawnFlashReq20(BtlChar *chr);
void BtlFx_SpawnClashFlash(BtlChar *chr);
void BtlFx_SpawnFlashReq2E(BtlChar *chr);
// Common sound of an attack's hit-sound level, -1 for none.
int BtlChar_GetHitSoundLine(int level);

// An impact of `kind` at pos along the heading a (sin a, 0, cos a) for the object.
void BtlFx_SpawnImpactAt(const Vec4 *pos, f32 heading, int kind, int objId);

// The current ki-blast kind as the fire reads it (from the action code's kind table).
struct BtlKiBlastKind {
    s32 kind, type, byte3, aim, shots, frames;
    f32 speed, turnRate, f0, f1;
    s32 flags;
};
// Tests: the kind the fire reads in place of the action code's (null: the action code's).
void BtlFx_SetKiBlastKindForTest(void (*read)(BtlChar *chr, BtlKiBlastKind *out));
