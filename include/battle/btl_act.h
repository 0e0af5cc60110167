// The fighters' action state machine as other subsystems read it.
#pragma once

#include "battle/btl_mgr_chr.h"

// The fighter's current action id (0..0x13B); the beam clashes are 250..252 and 304..306.
int BtlAct_GetCurrent(BtlChar *fighter);

void TagClash_Reset();
