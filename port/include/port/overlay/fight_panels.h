// The fight-panel feed: snapshots of the running battle for the overlay and the mods.
#pragma once

// Takes this blank's snapshot; once per blank, after the pacing wait.
void PortPanels_GameTick();

// The fight panels follow a battle between these calls.
void PortPanels_SetBattleActive(int on);

// HUD values for the fight panels (kind 1 clock, 2 status icons, 3 hits, 4 damage, 5 message).
void Port_HudFeed(int kind, int side, int a, int b);

// 1 while the battle HUD shows side 0 or 1 a button prompt, a command row or a technique name.
int Port_HudPromptVisible(int side);

// The tag roster's floating ally plates: clears both panes' anchors; adds one (at most four per
// pane; x, y in 0..100000 of the pane's page).
void Port_TagAllyHudReset();
void Port_TagAllyHudFeed(int pane, int viewer, int ally, int x, int y);
// Copies the display name of a tag battle's actor into out (cap bytes with the 0); 0 when it has none.
int Port_TagActorName(int actor, char *out, int cap);
