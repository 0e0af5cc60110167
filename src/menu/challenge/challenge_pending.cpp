// Placeholders of the challenge screens not built yet: each backs out at once, so the family
// returns to the screen before it (the top menu for the mode screens) without a battle.
#include "menu/challenge/ub_main.h"
#include "port/core/pending.h"

PENDING int SimTop_Run(int) { return 0; }
PENDING int SimDay_Run(int) { return 0; }
PENDING int SimResult_Run(int) { return 1; }
