// Placeholder of the effect primitive families until they are built: impacts show nothing.
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_impact.h"
#include "battle/effect_prims/eft_prims.h"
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

// Families not built yet: no manager, so nothing is created and every handle is refused.
PENDING GAddr EftImpact_GetSet(int, int) { return 0; }
PENDING u32 EftImpact_GetNodeMask(int, int) { return 0; }

