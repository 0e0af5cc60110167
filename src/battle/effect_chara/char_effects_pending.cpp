// Placeholder of the character and energy effects until they are built: ki bombs ignore contacts.
#include "battle/effect_chara/eft_aura_state.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_clash_spark.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_chara/eft_trail.h"
#include "port/core/pending.h"

PENDING void EftKiBomb_SetContact(BtlTask *, const EftMtx *) {}

// What the fighters request: each notes its call so tests read the stream.
PENDING void EftAura_Command(int objId, int cmd) { PENDING_NOTE(2, objId, cmd); }
PENDING void EftAura_SetLevel(int objId, f32 level) { PENDING_NOTE(2, objId, int(level.bits)); }
PENDING void EftGlow_Request(int objId, int cmd) { PENDING_NOTE(2, objId, cmd); }
PENDING void EftKiBomb_Fire(FxHitArg2 r) { PENDING_NOTE(4, r.objId, r.node, r.type, int(r.dir.x.bits)); }
PENDING void EftKiObj_Create(FxHitArg2 r) { PENDING_NOTE(4, r.objId, r.node, r.type, int(r.dir.x.bits)); }
PENDING void EftBodyFx_Start(int objId, f32) { PENDING_NOTE(1, objId); }
PENDING void EftBodyFx_Stop(int objId) { PENDING_NOTE(1, objId); }
PENDING void EftSpdLine_SpawnBodyTrails(int objId) { PENDING_NOTE(1, objId); }
PENDING void EftSpdLine_SpawnPartStreaks(int objId, const Vec4 *, int node) { PENDING_NOTE(2, objId, node); }

// No beam struggle effect yet: none runs, a start is only noted, no extra camera distance.
PENDING int EftStruggle_IsActive() { return 0; }
PENDING void EftStruggle_Start(const Vec4 *, const EftHitRec *a, const EftHitRec *b) {
    PENDING_NOTE(2, a ? a->objId : -1, b ? b->objId : -1);
}
PENDING void EftStruggle_End(int) {}
PENDING f32 EftStruggle_GetCamDist(BtlMgrChr *, int) { return kZero; }
PENDING f32 EftStruggle_GetMidDist() { return kZero; }

// Families not built yet: no manager, so nothing is created and every handle is refused.


PENDING BtlTask *EftClashSpark_Create(const EftClashSparkArg *) { return nullptr; }
PENDING int EftClashSpark_SetPos(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftClashSpark_SetScale(BtlTask *, f32) { return 0; }
PENDING int EftClashSpark_Stop(BtlTask *) { return 0; }

PENDING BtlTask *EftTrail_Start(const Vec4 *, const Vec4 *, f32, const Vec4 *, f32, f32, f32, f32) { return nullptr; }
PENDING int EftTrail_End(BtlTask *, int) { return 0; }
PENDING int EftTrail_SetPos(BtlTask *, const Vec4 *) { return 0; }
PENDING int EftTrail_SetWidth(BtlTask *, f32) { return 0; }

PENDING int EftAura_IsVisible(int) { return 0; }
PENDING int EftGlow_IsActive(int) { return 0; }
PENDING void EftBolt_Enable(int) {}
PENDING void EftBolt_Disable(int) {}
