// Auras, aura lightning and glows as other effects ask about them. The fighters' commands are
// in eft_char.h.
// Without a manager they answer 0 or do nothing.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

int EftAura_IsVisible(int objId);
int EftGlow_IsActive(int objId);
// Aura lightning: 1 when the fighter has (or now has) a task, 0 without a manager or room; a task
// still winding down is left as it is. Disable: 1, or 0 for a task never set up.
int EftBolt_Enable(int objId);
int EftBolt_Disable(int objId);
// 1 while the fighter's aura burst is rising (the lightning bursts every frame then).
int EftAura_IsBurstRising(int objId);
