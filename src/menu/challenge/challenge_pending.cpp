// Placeholders of the challenge screens not built yet: each backs out at once, so the family
// returns to the screen before it (the top menu for the mode screens) without a battle.
#include "menu/challenge/ub_main.h"
#include "port/core/pending.h"

PENDING int MisResult_Run(int) { return 0; }
PENDING int SurvSel_Run(int) { return 0; }
PENDING int SurvResult_Run(int) { return 0; }
PENDING int DiscLink_Run(int) { return 0; }
PENDING int UbzSel_Run(int) { return 0; }
PENDING int UbRank_Run(int) { return 0; }
PENDING int UbResult_Run(int) { return 0; }
