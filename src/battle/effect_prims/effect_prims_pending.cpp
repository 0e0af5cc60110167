// Placeholder of the effect primitive families until they are built: impacts show nothing.
#include "battle/effect_prims/eft_prims.h"
#include "port/core/pending.h"

PENDING void EftImpact_SpawnBlast(const EftImpactArg *, f32, f32) {}
PENDING void EftGndDust_SpawnImpact(int, const EftVec *, f32) {}



// What the fighters request: each notes its call (kind and object first) so tests read the stream.
PENDING void EftImpact_SpawnHit(const FxPosArg *r) {
    PENDING_NOTE(4, r->kind, r->objId, int(r->pos.x.bits), int(r->pos.y.bits));
}
PENDING void EftImpact_SpawnHitScaled(const FxPosArg *r, f32 scale) {
    PENDING_NOTE(4, r->kind, r->objId, int(scale.bits), int(r->pos.x.bits));
}
PENDING void EftRay_CreateByValue(FxLineArg r) { PENDING_NOTE(2, r.objId, int(r.f[0].bits)); }
PENDING void EftRay_StartHit(int objId, f32, f32, f32, f32, int, int, int, f32) { PENDING_NOTE(1, objId); }
PENDING void EftShotFx_Start(int objId, int kind) { PENDING_NOTE(2, objId, kind); }
PENDING void EftGndDust_SetSlide(int objId, int stop, f32) { PENDING_NOTE(2, objId, stop); }
PENDING void EftGndDust_SetDash(int objId, int stop, f32) { PENDING_NOTE(2, objId, stop); }
PENDING void EftGndDust_SpawnBurst(int objId, f32, f32) { PENDING_NOTE(1, objId); }
PENDING void EftGndDust_SpawnLanding(int objId, const Vec4 *, const Vec4 *, f32) { PENDING_NOTE(1, objId); }
PENDING void EftGndDust_Stub(int objId, f32) { PENDING_NOTE(1, objId); }
PENDING void EftGndDust_SpawnDebris(const Vec4 *, f32, f32, f32) { PENDING_NOTE(); }
