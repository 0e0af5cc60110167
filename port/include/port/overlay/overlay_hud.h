// The overlay's HUD layout services that the renderer reads.
#pragma once

// 1 when the whole HUD is to be hidden (test runs only), else 0.
int PortHud_Hidden();
// Flips the presentation switch that hides the HUD (the pause menu's HUD item).
void PortHud_Toggle();
// The user's offset of a placeable HUD element (ids 1-27) in picture units, each -512..511.
void Port_HudGetOffset(int group, int *x, int *y);
