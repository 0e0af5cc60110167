// Character and energy effects: what the effect hit code tells ki bombs.
#pragma once
#include "battle/eft_hit_types.h"

struct BtlTask;
// Gives a ki bomb task the contact frame of its hit.
void EftKiBomb_SetContact(BtlTask *task, const EftMtx *mtx);
