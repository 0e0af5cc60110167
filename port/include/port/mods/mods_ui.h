// The script mods' page of the overlay's settings window.
#pragma once

// Draws the whole content of the settings window's Mods tab (inside its tab item).
void ModsUi_Tab();
