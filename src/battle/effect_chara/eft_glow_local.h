// What the glow's files share inside the family.
#pragma once
#include "battle/effect_chara/eft_glow.h"

// The accepted configuration, null without a manager or when it was refused.
const EftGlowCfg *EftGlow_Cfg();
// One unit draw: float(Port_Rand()) / 2147483520.
f32 EftGlow_R();
