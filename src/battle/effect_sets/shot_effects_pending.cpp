// Placeholder of the projectile effects until they are built: the layer does nothing.
#include "battle/effect_sets/eft_shot.h"
#include "port/core/pending.h"

// Battle scene steps: each notes its call.
PENDING void EftShotMgr_Update(BtlTask *) { PENDING_NOTE(); }
PENDING void EftShotMgr_Init(BtlTask *, u32) { PENDING_NOTE(); }
PENDING void EftShotMgr_Term(BtlTask *) { PENDING_NOTE(); }
PENDING void EftShot_CreateChar(int chr) { PENDING_NOTE(1, chr); }
PENDING void EftShot_DestroyChar(int chr) { PENDING_NOTE(1, chr); }

// The shot slots' answers to the effect-set player: no attributes.
PENDING int EftShot_HasTwoAttrs(int, u32) { return 0; }
PENDING int EftShot_GetAttrKind(int, u32) { return 0; }
PENDING void EftShot_GetAttrPair(int, u32, s32 *a, s32 *b) { *a = *b = 0; }

// What the fighters request: each notes its call so tests read the stream.
PENDING void EftShot_Request(const FxShotReq *r) { PENDING_NOTE(3, r->objId, r->slot, r->area); }
PENDING void EftAbsorb_Start(const FxObjScale *r) { PENDING_NOTE(1, r->objId); }
PENDING void EftAbsorb_Stop(int objId) { PENDING_NOTE(1, objId); }
PENDING void EftAbsorb_StartHands(const FxObjScale *r) { PENDING_NOTE(1, r->objId); }
