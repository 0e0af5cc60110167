// Battle flow: one battle from its setup record to its result.
#pragma once
#include "port/types.h"

// Runs the battle the battle setup record describes (init, loop, term); returns 1.
int Battle_Main(int arg);

// 1 while the battle script holds voice slot `slot` (0 or 1) of side `side` (0 or 1): a scripted
// line of that side is in progress.
int BtlScript_IsSlotBusy(int side, int slot);

// The battle work's flags (bit 13: shadows off; bit 8: shadows frozen); 0 outside a battle.
u64 Battle_WorkFlags();
// 1 in a split-screen battle.
int Battle_IsSplitScreen();
// Non-zero while the fighter with that object id plays an emote; its id and frame then go to
// *emote and *frame.
int BtlEmote_Pose(int objId, int *emote, int *frame);
