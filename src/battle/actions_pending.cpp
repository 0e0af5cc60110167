// Placeholder of the action state machine until it is built: no action runs.
#include "battle/btl_act.h"
#include "port/pending.h"

PENDING int BtlAct_GetCurrent(BtlChar *) { return 0; }
