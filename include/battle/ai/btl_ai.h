// The computer opponent's manager: the shared AI record, the per-actor work records and the
// per-frame update that senses, thinks, runs sequences and hands the virtual pad to the fighters.
#pragma once
#include "battle/ai/btl_ai_work.h"
#include "port/core/types.h"

constexpr int kBtlAiActors = 10;
constexpr int kBtlAiMaxLevel = 29;

// The shared record's address, 0 between battles.
extern GamePtr<BtlAi> gBtlAi;
// The tag-team extra actors' work (actors 2..9) and the frame each actor's tag target was chosen.
BtlAiWork *BtlAi_TagWork();   // 8 records
s32 *BtlAi_TagTargetSince();  // 10 entries

// The work record of an actor: sides 0 and 1 in the shared record, 2..9 in the tag array; null
// for other actors or while no shared record exists.
BtlAiWork *BtlAi_ActorWork(int actor);

void BtlAiMgr_Init();
void BtlAiMgr_Reset();
void BtlAiMgr_Term();
void BtlAiMgr_Update();
// Levels above 29 count as 29; both rebuild the side's rates and need bound AI data.
void BtlAiMgr_SetLevel(int side, int level);
int BtlAiMgr_GetLevel(int side);
void BtlAiMgr_SetType(int side, int type);
int BtlAiMgr_GetType(int side);
void BtlAiMgr_BuildRates(BtlAiWork *w);
// Forgets the side's rules and state after its fighter was reloaded.
void BtlAiMgr_ResetSide(int side);
// The manager's frame counter (the held-frame audit checks that a held pass leaves it alone).
int BtlAiMgr_GetFrame();
// 1 when the battle sequence is neither Ready nor Fight.
int BtlAiMgr_IsIdleState();
void BtlAiMgr_UpdateSight();

// Distance, radius sum and line of sight between an actor and its target.
void TagAi_UpdateSight(int actor);
// Chooses a tag-team actor's target (tag battles only).
void TagAi_SelectTarget(int actor);
