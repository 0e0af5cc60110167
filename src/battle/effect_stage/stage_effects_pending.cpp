// Placeholder of the stage environment effects until they are built: the layers do nothing.
#include "battle/effect_stage/eft_stage.h"
#include "port/core/pending.h"

// Battle scene steps: each notes its call.
PENDING void EftBurstLayer_Update(BtlTask *) { PENDING_NOTE(); }
PENDING void EftBurstLayer_Init(BtlTask *, u32) { PENDING_NOTE(); }
PENDING void EftBurstLayer_Term(BtlTask *) { PENDING_NOTE(); }
PENDING void EftWater_UpdateBlast(const EftHitRec *) { PENDING_NOTE(); }
PENDING void EftBubble_OnBlastRecord(const EftHitRec *) { PENDING_NOTE(); }
PENDING void EftSurf_BuildPalettes() { PENDING_NOTE(); }

// What the fighters request: each notes its call so tests read the stream.
PENDING void EftWater_AddSplashFor(int objId, f32, f32, f32, f32, int kind, f32) { PENDING_NOTE(2, objId, kind); }
PENDING void EftWater_SetWake(int objId, int stop) { PENDING_NOTE(2, objId, stop); }
PENDING int EftWater_AddSplashAt(const Vec4 *, f32) {
    PENDING_NOTE();
    return 0;
}
PENDING void EftBubble_StartBurst(int objId) { PENDING_NOTE(1, objId); }
// No burst shown at a stage change.
PENDING void EftBurst_Start() { PENDING_NOTE(); }
PENDING int EftBurst_IsBusy() { return 0; }
PENDING void EftBurst_End() { PENDING_NOTE(); }
