// Shared between the clip player's files.
#pragma once

// Nested clips deeper than this are skipped (a damaged file can make clips hold each other).
constexpr int kFlashMaxNest = 32;
bool FlashNest_Enter();
void FlashNest_Leave();
void FlashDraw_ResetForTest();
