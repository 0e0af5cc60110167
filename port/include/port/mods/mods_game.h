// Script mods' game side: the per-tick game state and hooks.
#pragma once
#include "port/fpu/f32.h"

// One step of every running mod; once per blank.
void PortMods_GameTick();
// 1 while the game is in a battle.
int PortMods_InBattle();
// The battle object id of the fighter the side's view follows (split screen, tag-team target or
// the side itself); negative when there is none.
int PortMods_ViewActor(int side);

// The mods' look block; the renderer only reads it. Strengths in percent, 0 = off; rim_color
// red in bits 24-31, green 16-23, blue 8-15.
struct ModsLook {
    int shading, rim, vivid, ambient, energy, energy_light;
    unsigned rim_color;
};
const ModsLook &Mods_Look();
// Bit set of HUD scopes the mods hide (bit k: elements drawn while HUD scope bit k is set).
unsigned Mods_HudHidden();
// The presentation's split drawing flag: `on` 0 or 1 sets it, -1 only reads it; returns it.
int Port_PresentationSplitDrawing(int on);

// 1 when a mod asks for the presentation split screen.
int Mods_SplitScreen();
// 1 when a loaded, running mod asks to steer the camera.
int Mods_WantCamera();
// The actor shown in presentation split pane 0 or 1.
int Port_PresentationSplitActor(int pane);
// 1 while a mod's modern HUD layout is active.
int Port_ModernHudActive();
// The mods' camera for a side's view: may move pos and rot (x, y, z, w each) in place.
void Port_ModsCamera(int side, int objId, f32 *pos, f32 *rot, int paused);
// The zoom the mods set for a side's view in thousandths (1000 = none).
int Port_ModsCamZoom(int side);
// Non-zero when the mods want the side's camera kept out of the stage.
int Port_ModsCamCollide(int side);
