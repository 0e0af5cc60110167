// Placeholder of the action state machine until it is built: no action runs.
#include "battle/btl_act.h"
#include "port/pending.h"

PENDING int BtlAct_GetCurrent(BtlChar *) { return 0; }

// Battle lifecycle and frame steps: each notes its call.
PENDING void TagClash_Reset() { PENDING_NOTE(); }
PENDING void BtlAct_Request(BtlChar *fighter, int action) { PENDING_NOTE(2, fighter ? fighter->player : -1, action); }
PENDING int BtlAct_CanQueueTechnique(BtlChar *, int) { return 0; }
