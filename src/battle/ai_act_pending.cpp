// Placeholders of the computer opponent's movement and tag steering until they land: movement
// ends its sequence at once and the tag steering injects nothing.
#include "battle/btl_ai_move.h"
#include "battle/btl_ai_tag.h"
#include "port/pending.h"

// battle/btl_ai_move.h
PENDING void BtlAiMove_Init(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiMove_Start(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiMove_Run(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiMove_End(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING s32 BtlAiMove_PickDir(BtlAiWork *, int) { return 0; }
PENDING void BtlAiMove_CalcTarget(BtlAiWork *) {}
PENDING s32 BtlAiMove_Check(BtlAiWork *) { return kAiMoveArrived; }
PENDING s32 BtlAiMove_BuildPath(BtlAiWork *) { return 1; }
PENDING s32 BtlAiMove_IsNear(BtlAiWork *, const BtlAiVec *, int) { return 1; }
PENDING void BtlAiMove_Steer(BtlAiWork *, const BtlAiVec *, int) {}
PENDING void BtlAiMove_Hold(BtlAiWork *) {}

// battle/btl_ai_tag.h
PENDING TagRescueRoute *BtlAi_TagRescueRoute(int) { return nullptr; }
PENDING void BtlAi_TagRescueReset() {}
PENDING void BtlAi_TagAssistInput(int, const BtlAiVec *) {}
PENDING s32 BtlAi_TagRescueInput(int, const BtlAiVec *, int, int) { return 0; }
PENDING s32 BtlAi_RescueClear(const BtlAiVec *, const BtlAiVec *) { return 1; }
PENDING s32 BtlAi_RescueFind(TagRescueRoute *, const BtlAiVec *, const BtlAiVec *) { return 0; }
