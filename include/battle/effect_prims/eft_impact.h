// Hit impacts: up to 30 impacts, each playing one of the 14 common impact effect sets.
// The spawn requests of the hit code and the fighters are in eft_prims.h.
// Without a manager they answer 0 or do nothing.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

GAddr EftImpact_GetSet(int group, int id);
u32 EftImpact_GetNodeMask(int group, int id);
