// Streaks: up to 3 screen or world streak bursts around a fighter.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;

BtlTask *EftStreak_Start(int objId, int kind, const Vec4 *color, f32 angle);
int EftStreak_Stop(BtlTask *h);
