// Placeholders of the battle flow's load steps and the online frame exchange until they are built.
#include "battle/battle.h"
#include "port/pending.h"
#include "port/types.h"

// Later steps of the battle flow: loads. Each notes its call.
PENDING void BtlLoad_Reload() { PENDING_NOTE(); }
PENDING void BtlLoad_PushInitialJob() { PENDING_NOTE(); }
PENDING void BtlLoad_FreeAll() { PENDING_NOTE(); }
PENDING void BtlLoad_PollCharaRequest() { PENDING_NOTE(); }
PENDING void BtlLoad_PollObjectRequest() { PENDING_NOTE(); }
PENDING int TagOnline_FrameExchange() { return 0; }
PENDING int BtlLoad_RequestStageChange(int target) {
    PENDING_NOTE(1, target);
    return 0;
}
