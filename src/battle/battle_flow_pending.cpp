// Placeholder of the battle flow until it is built: a battle ends as soon as it starts and no
// script line ever speaks; no battle runs between them.
#include "battle/battle.h"
#include "port/pending.h"

PENDING int Battle_Main(int) { return 1; }
PENDING int BtlScript_IsSlotBusy(int, int) { return 0; }
PENDING GAddr Battle_GetWork() { return 0; }
PENDING int Battle_IsSplitScreen() { return 0; }
PENDING int Battle_GetMode() { return 0; }
PENDING int BtlGame_IsReplay() { return 0; }
PENDING u64 Battle_WorkFlags() { return 0; }
