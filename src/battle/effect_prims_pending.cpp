// Placeholder of the effect primitive families until they are built: impacts show nothing.
#include "battle/eft_prims.h"
#include "port/pending.h"

PENDING void EftImpact_SpawnBlast(const EftImpactArg *, f32, f32) {}
PENDING void EftGndDust_SpawnImpact(int, const EftVec *, f32) {}

// Battle scene steps: each notes its call.
PENDING void EftLayer3_Update(BtlTask *) { PENDING_NOTE(); }
PENDING void EftLayer3_Init(BtlTask *, u32) { PENDING_NOTE(); }
PENDING void EftLayer3_Term(BtlTask *) { PENDING_NOTE(); }
PENDING void EftLayer3_Reset(BtlTask *, u32) { PENDING_NOTE(); }
