// Placeholder of the projectile effects until they are built: the layer does nothing.
#include "battle/eft_shot.h"
#include "port/pending.h"

// Battle scene steps: each notes its call.
PENDING void EftShotMgr_Update(BtlTask *) { PENDING_NOTE(); }
PENDING void EftShotMgr_Init(BtlTask *, u32) { PENDING_NOTE(); }
PENDING void EftShotMgr_Term(BtlTask *) { PENDING_NOTE(); }
PENDING void EftShot_CreateChar(int chr) { PENDING_NOTE(1, chr); }
PENDING void EftShot_DestroyChar(int chr) { PENDING_NOTE(1, chr); }
