// The script mods in the overlay: their HUD drawn over the presented picture and their page of the
// settings window. Both run on the overlay's presenting thread inside an ImGui frame.
#pragma once

// Draws the published HUD list of the mods into ImGui's background draw list, over the presented
// picture and under every overlay window; nothing while no picture is presented or no list is
// published.
void ModsUi_Draw();
// Draws the whole content of the settings window's Mods tab (inside its tab item).
void ModsUi_Tab();

// Tests: frees the pictures' textures and forgets the text edges.
void ModsUi_ResetForTest();
