// Placeholder of the stage world's collision until it is built: the sphere is set directly.
#include "battle/btl_obj.h"
#include "battle/col.h"
#include "battle/eft_hit_types.h"
#include "battle/stage.h"
#include "battle/btl_seq.h"
#include "port/pending.h"
#include "sys/rigid.h"

PENDING void ColSphere_Set(RigidSphere *sphere, const Vec4 *center, f32 radius) {
    Vec4 c = *center;
    sphere->center = Vec4{c.x, c.y, c.z, kOne};
    sphere->radius = radius;
    sphere->radiusSq = radius * radius;
}

// No stage data yet: no records, light straight down the view, no water.
PENDING GAddr BtlStage_GetList40(int) { return 0; }
PENDING GAddr BtlStage_GetList48() { return 0; }
PENDING GAddr BtlStage_GetList90() { return 0; }
PENDING int BtlStage_GetLightDir(Vec4 *out) {
    *out = Vec4{kZero, kZero, kZero, kZero};
    return -1;
}
PENDING void BtlStage_GetLightVecA(Vec4 *out) { *out = Vec4{kZero, kZero, kZero, kOne}; }
PENDING void BtlStage_GetLightVecB(Vec4 *out) { *out = Vec4{kZero, kZero, kZero, kOne}; }
PENDING GAddr BtlStage_GetLightColors() { return 0; }
PENDING void BtlStage_GetAmbient(s32 out[3]) { out[0] = out[1] = out[2] = 128; }
PENDING int BtlStage_GetWaterLevel(f32 *) { return 0; }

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

// No stage is ever ready, and no ground lies under a shadow.
PENDING GAddr BtlStage_Get() { return 0; }
PENDING int BtlStage_IsReady() { return 0; }
PENDING int StgShadow_Collect(int, const f32 *, int, ObjShadowTri *) { return 0; }
PENDING StgShadowOut *StgShadow_GetOut() {
    static StgShadowOut out;
    return &out;
}
PENDING void ColBox_GetCenter(const f32 *box, Vec4 *out) {
    *out = Vec4{(box[0] + box[3]) * kHalf, (box[1] + box[4]) * kHalf, (box[2] + box[5]) * kHalf, kOne};
}
PENDING void ColBox_GetHalf(const f32 *box, Vec4 *out) {
    *out = Vec4{(box[3] - box[0]) * kHalf, (box[4] - box[1]) * kHalf, (box[5] - box[2]) * kHalf, kZero};
}
PENDING void ColBox_SetCenterHalf(f32 *box, const Vec4 *c, const Vec4 *h) {
    box[0] = c->x - h->x, box[1] = c->y - h->y, box[2] = c->z - h->z;
    box[3] = c->x + h->x, box[4] = c->y + h->y, box[5] = c->z + h->z;
}

// No tag-team impact memory is kept yet.
PENDING void EftDet_TagImpactForget(GAddr) {}
PENDING void EftDet_TagImpactReset() {}
// No stage: an inner circle of radius 1,000.
PENDING f32 BtlStage_GetInnerRadius() { return F32(0x447A0000); }

// No stage geometry: segments hit nothing, fighters are never pushed and no ground is found.
PENDING int StgCol_TraceSegment(const StgColSeg *) { return 0; }
// No stage to push against: only the body's frame start and this frame's sphere.
PENDING int StgCol_UpdateFighter(BtlObj *obj, int keepSphere, int) {
    if (!BtlObj_HasWork(obj)) return 0;
    BtlObjBody_BeginFrame(obj);
    if (keepSphere) BtlObjBody_Update(obj, 0);
    return 0;
}
PENDING void StgGround_UpdateFighter(BtlObj *) {}
PENDING void BtlBodyHit_Update() {}
// Battle lifecycle and frame steps: each notes its call.
PENDING void StgFx_Init() { PENDING_NOTE(); }
PENDING void StgFx_Reset() { PENDING_NOTE(); }
PENDING void StgFx_Term() { PENDING_NOTE(); }
PENDING void StgModel_InitStage() { PENDING_NOTE(); }
PENDING void StgNav_Init() { PENDING_NOTE(); }
PENDING void StgNav_Term() { PENDING_NOTE(); }
PENDING void BtlStage_Reset() { PENDING_NOTE(); }
PENDING void BtlStage_Term() { PENDING_NOTE(); }
PENDING void BtlStage_Update() { PENDING_NOTE(); }
PENDING void EftDet_Update() { PENDING_NOTE(); }
PENDING void StgModel_Cull(GAddr view) { PENDING_NOTE(); }
PENDING void StgModel_Draw(GAddr view) { PENDING_NOTE(); }
PENDING void StgFx_DrawPre() { PENDING_NOTE(); }
PENDING void StgFx_DrawPost() { PENDING_NOTE(); }
PENDING void StgFx_DrawOverlay() { PENDING_NOTE(); }

// Battle scene steps: each notes its call.
PENDING int BtlStage_GetChangeTarget() { return -1; }
PENDING int BtlStage_GetId() { return -1; }
PENDING void BtlStage_RequestChange() { PENDING_NOTE(); }
PENDING GAddr StgTint_GetWork() { return 0; }
PENDING int EftDet_TagHitTarget(const EftHitRec *) { return -1; }

PENDING void StgTint_Start(int mode, int dir, int arg) { PENDING_NOTE(3, mode, dir, arg); }
PENDING void ScrWarp_Spawn(int objId, const Vec4 *, f32, f32, f32, f32, f32) { PENDING_NOTE(1, objId); }
// The screen cross-fade between presentation shots.
PENDING void ScrXfade_RequestCapture() {}
PENDING void ScrXfade_Start(int, f32) {}
// No screen warps yet: ripples are not drawn.

// No stage geometry for the fighters yet: a floor at y = 0, a ceiling 1,000 above it, every place
// at the centre facing +z in zone 0, no paths.
PENDING int StgCol_TraceSegmentHit(const StgColSeg *, Vec4 *) { return 0; }
PENDING f32 BtlStage_GetTop() { return F32(0xC47A0000); }
PENDING int BtlStage_GetStartPlace(int team, Vec4 *pos, Vec4 *rot, int) {
    *pos = Vec4{kZero, kZero, team ? F32(0x42C80000) : F32(0xC2C80000), kOne};  // 100 apart
    *rot = Vec4{kZero, team ? F32(0x40490FDB) : kZero, kZero, kZero};           // facing each other
    return 0;
}
PENDING int BtlStage_GetPlace(Vec4 *pos, Vec4 *rot) {
    *pos = Vec4{kZero, kZero, kZero, kOne};
    *rot = Vec4{};
    return 0;
}
PENDING const StgPath *BtlStage_GetPath(int) { return nullptr; }
// Radial blur: each call is noted (view, then the value tests read).
PENDING void StgBlur_SetPasses(int view, int n) { PENDING_NOTE(2, view, n); }
PENDING void StgBlur_SetColor0Rgba(int view, int, int, int, int a) { PENDING_NOTE(2, view, a); }
PENDING void StgBlur_SetColor1Rgba(int view, int, int, int, int a) { PENDING_NOTE(2, view, a); }
PENDING void StgBlur_SetColor2Rgba(int view, int, int, int, int a) { PENDING_NOTE(2, view, a); }
PENDING void StgBlur_SetColor3Rgba(int view, int, int, int, int a) { PENDING_NOTE(2, view, a); }
PENDING void StgBlur_SetCenter(int view, const Vec4 *, int) { PENDING_NOTE(1, view); }
PENDING void StgFx_SetDisabled(int off) { PENDING_NOTE(1, off); }
PENDING void StgNav_Rebind() { PENDING_NOTE(); }
PENDING int BtlStage_GetBurstKind() { return 0; }
// No stage collision for the cameras yet: nothing is hit, the stage is unbounded and flat at y 0,
// and the stage file has no members.
PENDING int BtlStage_FindZoneNear(int, const Vec4 *) { return -1; }
PENDING int StgCol_TraceSphere(int, const StgColSweep *, Vec4 *, f32 *, GAddr *) { return 0; }
PENDING f32 BtlStage_GetRadius() { return F32(0x7F7FFFFF); }
PENDING f32 BtlStage_GetBottom() { return kZero; }
PENDING GAddr BtlStage_GetFileMember(int, u32 *size) {
    if (size) *size = 0;
    return 0;
}

// No stage record yet: no moon.
PENDING int BtlStage_HasMoon() { return 0; }
