// Placeholder of the effect primitive families until they are built: impacts show nothing.
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_chain.h"
#include "battle/effect_prims/eft_impact.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_prims/eft_ray.h"
#include "port/core/pending.h"

PENDING void EftImpact_SpawnBlast(const EftImpactArg *, f32, f32) {}

// What the fighters request: each notes its call (kind and object first) so tests read the stream.
PENDING void EftImpact_SpawnHit(const FxPosArg *r) {
    PENDING_NOTE(4, r->kind, r->objId, int(r->pos.x.bits), int(r->pos.y.bits));
}
PENDING void EftImpact_SpawnHitScaled(const FxPosArg *r, f32 scale) {
    PENDING_NOTE(4, r->kind, r->objId, int(scale.bits), int(r->pos.x.bits));
}
PENDING void EftRay_CreateByValue(FxLineArg r) { PENDING_NOTE(2, r.objId, int(r.f[0].bits)); }
PENDING void EftRay_StartHit(int objId, f32, f32, f32, f32, int, int, int, f32) { PENDING_NOTE(1, objId); }

// Families not built yet: no manager, so nothing is created and every handle is refused.
PENDING GAddr EftImpact_GetSet(int, int) { return 0; }
PENDING u32 EftImpact_GetNodeMask(int, int) { return 0; }

PENDING BtlTask *EftChain_Create(const EftChainArg *) { return nullptr; }
PENDING int EftChain_IsAlive(BtlTask *) { return 0; }
PENDING int EftChain_Stop(BtlTask *) { return 0; }
PENDING int EftChain_Kill(BtlTask *) { return 0; }
PENDING int EftChain_SetPos(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftChain_SetDir(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftChain_Warp(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftChain_SetSize(BtlTask *, f32) { return 0; }
PENDING int EftChain_SetType(BtlTask *, int) { return 0; }
PENDING int EftChain_SetViewOnly(BtlTask *, int) { return 0; }
PENDING int EftChain_SetParam3(BtlTask *, f32) { return 0; }
PENDING int EftChain_SetParam5(BtlTask *, f32) { return 0; }
PENDING int EftChain_SetParam6(BtlTask *, f32) { return 0; }

PENDING BtlTask *EftRay_Create(const EftRayArg *) { return nullptr; }
PENDING int EftRay_IsAlive(BtlTask *) { return 0; }
PENDING int EftRay_Kill(BtlTask *) { return 0; }
PENDING int EftRay_SetPos(BtlTask *, const Vec4 *, const Vec4 *) { return 0; }
PENDING int EftRay_SetType(BtlTask *, int) { return 0; }

PENDING BtlTask *EftLink_Create(const EftLinkArg *) { return nullptr; }
PENDING int EftLink_IsAlive(BtlTask *) { return 0; }
PENDING int EftLink_Stop(BtlTask *) { return 0; }
PENDING int EftLink_Kill(BtlTask *) { return 0; }
PENDING int EftLink_SetPos(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftLink_SetPos2(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftLink_SetDir(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftLink_Warp(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftLink_SetSize(BtlTask *, f32) { return 0; }
PENDING int EftLink_SetDelay(BtlTask *, f32) { return 0; }
PENDING int EftLink_SetStopDelay(BtlTask *, f32) { return 0; }
PENDING int EftLink_SetFade(BtlTask *, f32) { return 0; }
PENDING int EftLink_SetType(BtlTask *, int) { return 0; }

PENDING BtlTask *EftPart10_Create(const EftPart10Arg *) { return nullptr; }
PENDING int EftPart10_IsAlive(BtlTask *) { return 0; }
PENDING int EftPart10_Stop(BtlTask *) { return 0; }
PENDING int EftPart10_Kill(BtlTask *) { return 0; }
PENDING int EftPart10_SetPos(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftPart10_SetDir(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftPart10_Warp(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftPart10_SetSize(BtlTask *, f32) { return 0; }
PENDING int EftPart10_SetDelay(BtlTask *, f32) { return 0; }
PENDING int EftPart10_SetFade(BtlTask *, f32) { return 0; }
PENDING int EftPart10_SetHold(BtlTask *, f32) { return 0; }
PENDING int EftPart10_SetKind(BtlTask *, int) { return 0; }
PENDING int EftPart10_SetNoDepth(BtlTask *, int) { return 0; }
