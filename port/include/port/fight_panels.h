// The fight-panel feed: snapshots of the running battle for the overlay and the mods.
#pragma once

// Takes this blank's snapshot; once per blank, after the pacing wait.
void PortPanels_GameTick();

// The fight panels follow a battle between these calls.
void PortPanels_SetBattleActive(int on);
