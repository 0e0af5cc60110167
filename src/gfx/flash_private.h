// Shared between the clip player's files.
#pragma once
#include "gfx/flash.h"

// Nested clips deeper than this are skipped: a file can nest clips so deep that advancing them
// (each level runs its children once per step) takes for ever.
constexpr int kFlashMaxNest = 16;
// Enters a timeline for advancing or drawing: false (one log line per run) when it is too deep or
// already on the way down (a file can make clips hold each other), so it is skipped.
bool FlashNest_Enter(FlashTl *tl);
void FlashNest_Leave(FlashTl *tl);
void FlashDraw_ResetForTest();
