// The menu framework's platform side: the menu-phase flag and the per-blank trace of test runs.
#pragma once
#include "port/types.h"

// Non-zero while the menu phase runs.
extern int gPortMenuMode;
// Per-blank trace of test runs (the blank count after this blank); nothing unless a trace test
// is on.
void Port_Trace(u32 blanks);
// The running battle sequence's state (3: the fight), -1 without a battle.
int Port_BattleSeqState();
