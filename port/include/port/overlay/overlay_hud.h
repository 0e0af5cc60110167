// The HUD hide switch (the pause menu's HUD item and the settings window flip it; the renderer drops
// the HUD's packets while it is on) and the overlay's HUD layout services that the renderer reads.
#pragma once

// 1 while the HUD is hidden. Every run starts with the HUD shown; a test run may start it hidden.
int PortHud_Hidden();
// Sets (non-zero) or clears the switch.
void PortHud_SetHidden(int hidden);
// Flips the switch.
void PortHud_Toggle();
// The user's offset of a placeable HUD element (ids 1-27) in picture units, each -512..511.
void Port_HudGetOffset(int group, int *x, int *y);

// Tests: answers PortHud_Hidden from `hidden` instead of the switch (null: the switch again).
void PortHud_SetSourceForTest(int (*hidden)());
// Tests: forgets the switch and its first read.
void PortHud_ResetForTest();
