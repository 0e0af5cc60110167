// The fighters' action state machine as other subsystems read it.
#pragma once

#include "battle/btl_mgr_chr.h"

// The fighter's current action id (0..0x13B); the beam clashes are 250..252 and 304..306.
int BtlAct_GetCurrent(BtlChar *fighter);

void TagClash_Reset();
// Asks the fighter for an action; and whether it can queue technique slot `slot` now.
void BtlAct_Request(BtlChar *fighter, int action);
int BtlAct_CanQueueTechnique(BtlChar *fighter, int slot);
