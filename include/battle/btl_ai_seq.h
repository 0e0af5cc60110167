// The computer opponent's sequence runner as the manager and rule thinking see it.
#pragma once
#include "battle/btl_ai_data.h"
#include "battle/btl_ai_work.h"

// flags, depth, phase, group, step and skip = 0; every stack entry id 1, arg 0.
void BtlAiSeq_Reset(BtlAiSeq *seq);
// Replaces the stack with the fired rule's sequence entries.
void BtlAiSeq_PushRule(BtlAiWork *w, const AiThRule *rule);
// One frame of the runner, then the hand-over of the virtual pad as injected input.
void BtlAi_RunSeq(BtlAiWork *w);
void BtlAi_SendInput(BtlAiWork *w);
