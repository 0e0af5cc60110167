// Placeholder of the stage environment effects until they are built: the layers do nothing.
#include "battle/effect_stage/eft_stage.h"
#include "port/core/pending.h"

// Battle scene steps: each notes its call.
PENDING void EftBurstLayer_Update(BtlTask *) { PENDING_NOTE(); }
PENDING void EftBurstLayer_Init(BtlTask *, u32) { PENDING_NOTE(); }
PENDING void EftBurstLayer_Term(BtlTask *) { PENDING_NOTE(); }

// No burst shown at a stage change.
PENDING void EftBurst_Start() { PENDING_NOTE(); }
PENDING int EftBurst_IsBusy() { return 0; }
PENDING void EftBurst_End() { PENDING_NOTE(); }
