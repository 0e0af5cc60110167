// The shot kinds a slot's parameter `type` selects: each gives the class of the slot's group task
// and the class of one shot. The null kind (-1) lives with the slots (eft_shot.h).
#pragma once
#include "battle/effect_sets/eft_shot.h"

const EftShotKind *EftShotKind_Blast();    // type 0
const EftShotKind *EftShotKind_Volley();   // 1
const EftShotKind *EftShotKind_Tech();     // 2
const EftShotKind *EftShotKind_Sweep();    // 3
const EftShotKind *EftShotKind_Ring();     // 4
const EftShotKind *EftShotKind_Multi();    // 5
const EftShotKind *EftShotKind_Prop();     // 6
const EftShotKind *EftShotKind_Follow();   // 7
const EftShotKind *EftShotKind_ObjTech();  // 8
const EftShotKind *EftShotKind_Rush();     // 9
