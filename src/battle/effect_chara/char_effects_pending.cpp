// Placeholder of the character and energy effects until they are built.
#include "battle/effect_chara/eft_aura_state.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_clash_spark.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_chara/eft_trail.h"
#include "port/core/pending.h"

// What the fighters request: each notes its call so tests read the stream.
PENDING void EftDisc_Throw(const FxHitArg2 *r) { PENDING_NOTE(4, r->objId, r->node, r->type, int(r->dir.x.bits)); }
PENDING void EftDisc_SpawnFromNode(const FxHitArg2 *r) {
    PENDING_NOTE(4, r->objId, r->node, r->type, int(r->dir.x.bits));
}
PENDING void EftDisc_SpawnHeld(const FxHitArg *r, int side) { PENDING_NOTE(3, r->objId, r->node, side); }
PENDING void EftSpdLine_SpawnBodyTrails(int objId) { PENDING_NOTE(1, objId); }
PENDING void EftSpdLine_SpawnPartStreaks(int objId, const Vec4 *, int node) { PENDING_NOTE(2, objId, node); }

// Families not built yet: no manager, so nothing is created and every handle is refused.
PENDING BtlTask *EftDisc_Create(const EftDiscArg *) { return nullptr; }
PENDING int EftDisc_IsAlive(BtlTask *) { return 0; }
PENDING int EftDisc_Kill(BtlTask *) { return 0; }
PENDING int EftDisc_Release(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftDisc_SetFlag200(BtlTask *) { return 0; }
PENDING int EftDisc_SetLastHit(BtlTask *, int) { return 0; }
PENDING int EftDisc_SetModelTex(BtlTask *, GAddr, int, int) { return 0; }
PENDING int EftDisc_SetScale(BtlTask *, f32) { return 0; }
PENDING int EftDisc_SetSpin(BtlTask *, f32) { return 0; }

PENDING BtlTask *EftFlash_Start(const EftFlashArg *) {
    PENDING_NOTE();  // shots' flashes: the duel tests watch the call
    return nullptr;
}
PENDING BtlTask *EftFlash_StartOwned(const EftFlashArg *) { return nullptr; }
PENDING int EftFlash_GetPhase(BtlTask *) { return 0; }
PENDING int EftFlash_GetRushState() { return 0; }
PENDING void EftFlash_SetPause(BtlTask *, int) {}

PENDING BtlTask *EftTrail_Start(const Vec4 *, const Vec4 *, f32, const Vec4 *, f32, f32, f32, f32) { return nullptr; }
PENDING int EftTrail_End(BtlTask *, int) { return 0; }
PENDING int EftTrail_SetPos(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftTrail_SetWidth(BtlTask *, f32) { return 0; }

