// Auras, aura lightning and glows as other effects ask about them. The fighters' commands are
// in eft_char.h.
// Without a manager they answer 0 or do nothing.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

int EftAura_IsVisible(int objId);
int EftGlow_IsActive(int objId);
void EftBolt_Enable(int objId);
void EftBolt_Disable(int objId);
