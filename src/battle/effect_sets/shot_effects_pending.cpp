// Placeholder of the projectile effects until they are built: the layer does nothing.
#include "battle/effect_sets/eft_shot.h"
#include "port/core/pending.h"

// Battle scene steps: each notes its call.
PENDING void EftShotMgr_Update(BtlTask *) { PENDING_NOTE(); }
PENDING void EftShotMgr_Init(BtlTask *, u32) { PENDING_NOTE(); }
PENDING void EftShotMgr_Term(BtlTask *) { PENDING_NOTE(); }
PENDING void EftShot_CreateChar(int chr) { PENDING_NOTE(1, chr); }
PENDING void EftShot_DestroyChar(int chr) { PENDING_NOTE(1, chr); }

// Effect-set player: sets load empty and spawn nothing; calls that change what shows are noted.
PENDING void EftEmit_LoadSet(int, GAddr, GAddr, int, int, int entry) { PENDING_NOTE(1, entry); }
PENDING void EftEmit_FreeSet(GAddr) {}
PENDING void EftEmit_BeginFrame(GAddr) {}
PENDING void EftEmit_InitState(GAddr, GAddr) {}
PENDING void EftEmit_TermState(GAddr) {}
PENDING void EftEmit_SetNode(GAddr, int slot, int node, const Vec4 *) { PENDING_NOTE(2, slot, node); }
PENDING f32 EftEmit_GetEndFrames(GAddr) { return kZero; }
PENDING void EftEmit_KillAll(GAddr) { PENDING_NOTE(); }
PENDING void EftEmit_RefreshFixedNodes(int, GAddr) {}
PENDING u32 EftEmit_PartMask(GAddr) { return 0; }
PENDING int EftEmit_PartCount(GAddr, int) { return 0; }
PENDING u32 EftEmit_GetFlagsFromMask(GAddr, GAddr, int, int, int, int, int, u32) { return 0; }
PENDING void EftEmit_Spawn(GAddr, GAddr, GAddr, const Vec4 *, const Vec4 *, int, int, int, int, int, u32, f32) {}
PENDING int EftEmit_UpdateAlive(GAddr) { return 0; }

// What the fighters request: each notes its call so tests read the stream.
PENDING void EftShot_Request(const FxShotReq *r) { PENDING_NOTE(3, r->objId, r->slot, r->area); }
PENDING void EftAbsorb_Start(const FxObjScale *r) { PENDING_NOTE(1, r->objId); }
PENDING void EftAbsorb_Stop(int objId) { PENDING_NOTE(1, objId); }
PENDING void EftAbsorb_StartHands(const FxObjScale *r) { PENDING_NOTE(1, r->objId); }

// Technique events are not built yet: a stop request is only noted.
PENDING void EftTechEvt_RequestStop(int objId) { PENDING_NOTE(1, objId); }
