// The computer opponent's rule thinking as the manager sees it.
#pragma once
#include "battle/ai/btl_ai_work.h"

// One thinking step for one actor, after sensing.
void AiThink_Think(BtlAiWork *w);
