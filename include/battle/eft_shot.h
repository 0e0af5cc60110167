// Effect sets and projectile effects as the battle scene runs them: the shot manager layer and
// the per-fighter shot slots.
#pragma once
#include "battle/btl_task.h"

void EftShotMgr_Update(BtlTask *task);
void EftShotMgr_Init(BtlTask *task, u32 arg);
void EftShotMgr_Term(BtlTask *task);
void EftShot_CreateChar(int chr);
void EftShot_DestroyChar(int chr);
