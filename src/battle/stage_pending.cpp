// Placeholders of the stage world parts not built yet.
#include "battle/btl_obj.h"
#include "battle/col.h"
#include "battle/eft_hit_types.h"
#include "battle/stage.h"
#include "battle/btl_seq.h"
#include "port/pending.h"
#include "sys/rigid.h"

// Straight lines between the keys, clamped to 0..255 and scaled to 0..1: zero before the first
// key, the last value after the last one.
PENDING void StgCurve_Build(const StgCurve *curve, f32 *table) {
    const f32 k255 = F32(0x437F0000);
    for (int i = 0; i < 256; i++) {
        f32 x = f32::fromInt(i), v = kZero;
        if (x < curve->key[0].pos.x) {
            table[i] = kZero;
            continue;
        }
        v = curve->key[2].pos.z;
        for (int k = 0; k < 2; k++) {
            f32 x0 = curve->key[k].pos.x, x1 = curve->key[k + 1].pos.x;
            if (x >= x0 && x < x1) {
                f32 y0 = curve->key[k].pos.z, y1 = curve->key[k + 1].pos.z;
                v = y0 + (y1 - y0) * ((x - x0) / (x1 - x0));
                break;
            }
        }
        if (v < kZero) v = kZero;
        if (v > k255) v = k255;
        table[i] = v / k255;
    }
}

// Battle lifecycle and frame steps: each notes its call.
PENDING void StgFx_Init() { PENDING_NOTE(); }
PENDING void StgFx_Reset() { PENDING_NOTE(); }
PENDING void StgFx_Term() { PENDING_NOTE(); }
PENDING void StgModel_Cull(GAddr view) { PENDING_NOTE(); }
PENDING void StgModel_Draw(GAddr view) { PENDING_NOTE(); }
PENDING void StgFx_DrawPre() { PENDING_NOTE(); }
PENDING void StgFx_DrawPost() { PENDING_NOTE(); }
PENDING void StgFx_DrawOverlay() { PENDING_NOTE(); }

// Battle scene steps: each notes its call. The stage change request goes to the loader with
// BtlStage_GetChangeTarget() once the scene tests watch the loader instead of this note.
PENDING int BtlStage_SwapChangeByte(int) { return 0; }
PENDING void BtlStage_RequestChange() { PENDING_NOTE(); }
PENDING GAddr StgTint_GetWork() { return 0; }

PENDING void StgTint_Start(int mode, int dir, int arg) { PENDING_NOTE(3, mode, dir, arg); }
PENDING void ScrWarp_Spawn(int objId, const Vec4 *, f32, f32, f32, f32, f32) { PENDING_NOTE(1, objId); }
// The screen cross-fade between presentation shots.
PENDING void ScrXfade_RequestCapture() {}
PENDING void ScrXfade_Start(int, f32) {}
// No screen warps yet: ripples are not drawn.

// Radial blur: each call is noted (view, then the value tests read).
PENDING void StgBlur_SetPasses(int view, int n) { PENDING_NOTE(2, view, n); }
PENDING void StgBlur_SetColor0Rgba(int view, int, int, int, int a) { PENDING_NOTE(2, view, a); }
PENDING void StgBlur_SetColor1Rgba(int view, int, int, int, int a) { PENDING_NOTE(2, view, a); }
PENDING void StgBlur_SetColor2Rgba(int view, int, int, int, int a) { PENDING_NOTE(2, view, a); }
PENDING void StgBlur_SetColor3Rgba(int view, int, int, int, int a) { PENDING_NOTE(2, view, a); }
PENDING void StgBlur_SetCenter(int view, const Vec4 *, int) { PENDING_NOTE(1, view); }
PENDING void StgFx_SetDisabled(int off) { PENDING_NOTE(1, off); }
PENDING int BtlStage_GetBurstKind() { return 0; }

// Stage models are not built yet: no model animates.
PENDING void StgModel_BindAnims() {}
PENDING void StgModel_ResetAnims() {}
PENDING void StgModel_UpdateAnims() {}
PENDING void StgModel_ClearAnims() {}

// No stage record yet: no moon.
