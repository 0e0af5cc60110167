// Placeholder of the battle flow until it is built: a battle ends as soon as it starts and no
// script line ever speaks.
#include "battle/battle.h"
#include "port/pending.h"
#include "port/types.h"

PENDING int Battle_Main(int) { return 1; }
PENDING int BtlScript_IsSlotBusy(int, int) { return 0; }
PENDING u64 Battle_WorkFlags() { return 0; }
PENDING int Battle_IsSplitScreen() { return 0; }
PENDING int BtlEmote_Pose(int, int *, int *) { return 0; }
