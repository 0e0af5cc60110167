// Per-blank hooks of the added features and the tag-team layer's pacing requests, called by
// the vertical blank. Each feature's module defines its own.
#pragma once
#include "port/types.h"

void PortA11y_GameTick();    // speech cues from the game state
void PortPanels_GameTick();  // the fight side panels' snapshot
void PortMods_GameTick();    // one step of every running mod
// Per-blank trace of test runs (the blank count after this blank).
void Port_Trace(u32 blanks);
// Non-zero while the tag-team layer catches up frames (no pacing then).
int Port_TagCatchup();
// Non-zero while a tag-team battle's render run is active (pacing then runs at 114 %).
int Port_TagBattleRenderActive();

// Non-zero while the menu phase runs.
extern int gPortMenuMode;
