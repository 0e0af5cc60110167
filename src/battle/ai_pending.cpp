// Placeholder of the computer opponent until it is built: no side is ever steered.
#include "battle/btl_ai.h"
#include "port/pending.h"

// Battle lifecycle and frame steps: each notes its call.
PENDING void BtlAiMgr_Init() { PENDING_NOTE(); }
PENDING void BtlAiMgr_Term() { PENDING_NOTE(); }
PENDING void BtlAiMgr_Update() { PENDING_NOTE(); }
PENDING void BtlAiMgr_SetLevel(int side, int level) { PENDING_NOTE(2, side, level); }
PENDING int BtlAiMgr_GetLevel(int) { return 0; }
PENDING void BtlAiMgr_SetType(int side, int type) { PENDING_NOTE(2, side, type); }
PENDING void BtlAiMgr_ResetSide(int) {}
PENDING int BtlAiMgr_GetFrame() { return 0; }
