// The computer opponent's movement (sequence entry 7): it brings the fighter to a chosen distance
// from its target, straight across the arena or along a navigation path, steering the virtual
// pad's stick relative to the fighter's facing. Its phases are gBtlAiMovePhases (btl_ai_atk.h).
#pragma once
#include "battle/ai/btl_ai_work.h"
#include "port/core/types.h"

// Movement bits in the sequence flags.
constexpr s32 kAiMovePath = 0x02;        // following a path
constexpr s32 kAiMoveAheadBlocked = 0x04;  // the way ahead along the velocity is blocked
constexpr s32 kAiMoveBlocked = 0x08;     // the way to the target is blocked
constexpr s32 kAiMoveBlockedObj = 0x10;  // by a stage object

// Decisions of BtlAiMove_Check.
enum BtlAiMoveDecision : s32 { kAiMoveLost = 0, kAiMoveArrived = 1, kAiMoveStraight = 2, kAiMoveFollow = 3,
                               kAiMoveAtPoint = 4 };

void BtlAiMove_Init(BtlAiWork *w);
void BtlAiMove_Start(BtlAiWork *w);
void BtlAiMove_Run(BtlAiWork *w);
void BtlAiMove_End(BtlAiWork *w);
s32 BtlAiMove_PickDir(BtlAiWork *w, int mode);
void BtlAiMove_CalcTarget(BtlAiWork *w);
s32 BtlAiMove_Check(BtlAiWork *w);
// 1 when no path was found.
s32 BtlAiMove_BuildPath(BtlAiWork *w);
s32 BtlAiMove_IsNear(BtlAiWork *w, const BtlAiVec *point, int flat);
// kind 0 follows a path point, kind 1 heads for the target.
void BtlAiMove_Steer(BtlAiWork *w, const BtlAiVec *to, int kind);
void BtlAiMove_Hold(BtlAiWork *w);
