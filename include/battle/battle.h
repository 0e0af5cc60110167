// Battle flow: one battle from its setup record to its result.
#pragma once

// Runs the battle the battle setup record describes (init, loop, term); returns 1.
int Battle_Main(int arg);

// 1 while the battle script holds voice slot `slot` (0 or 1) of side `side` (0 or 1): a scripted
// line of that side is in progress.
int BtlScript_IsSlotBusy(int side, int slot);
