// What ranked play reads of the running battle; the battle flow and the stage implement these.
#pragma once
#include "port/core/types.h"

// The two recorded input tracks (54,008 bytes each: 9,000 frames of stick x and y, then 9,000
// button words from byte 18,000, the frame count at byte 54,000) when the battle qualifies for a
// ranked upload (mode 0, no script, one fighter a side, no replay playing), else 0.
GAddr BattleReplay_RankedInputs();
// 0 the stage, 1 side 0's first fighter, 2 its costume, 3 side 1's first fighter, 4 its costume,
// 5 the time limit; -1 for any other index.
int BattleReplay_RankedField(int n);
// Hits (up to 1,000), counters (up to 128) and the longest combo (up to 100) of a ranked fight.
void BattleReplay_RankedStats(s32 out[3]);
// The 627 words of the random generators saved when the battle was loaded.
u32 *BattleReplay_QuelmRandom();
// The pad that confirmed quitting from the pause menu when the result says aborted and no rematch
// was asked; -1 otherwise.
int Port_RankedPauseAbortPad();
// The collectible rock event of a ranked battle (0 without a rock seed, before the fight, or
// without an event).
int Port_RankedRockEvent();
