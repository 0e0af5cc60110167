// The computer opponent's manager as the battle flow sees it.
#pragma once

void BtlAiMgr_Init();
void BtlAiMgr_Term();
void BtlAiMgr_Update();
void BtlAiMgr_SetLevel(int side, int level);
int BtlAiMgr_GetLevel(int side);
void BtlAiMgr_SetType(int side, int type);
// Forgets the side's rules and state after its fighter was reloaded.
void BtlAiMgr_ResetSide(int side);
// The manager's frame counter (the held-frame audit checks that a held pass leaves it alone).
int BtlAiMgr_GetFrame();
