// The action code's answers the parameter getters use, through the tests' seam.
#pragma once
#include "battle/action/btl_tech.h"

int BtlTech_PoweredSkill(BtlChar *chr, int mask);
int BtlTech_AttackActionId(int action);
f32 BtlTech_DashFactor(BtlChar *chr);
