// Script mods' game side: the per-blank summary of the two fighters the players look at, the
// camera record the mods' on_camera hooks film with, the presentation split's panes and its
// drawing flag. Everything here runs on the game thread; nothing of it runs while online play
// re-simulates frames, and no mod ever writes game state through it.
#pragma once
#include "port/fpu/f32.h"

// One step of every running mod; once per blank, after the speech and fight-panel steps.
void PortMods_GameTick();

// One viewed fighter as the mods see it: its movement pose's position and yaw.
struct ModsFighter {
    int found;
    f32 pos[3];
    f32 yaw;
};
// Rebuilt every blank (not during a re-simulation).
struct ModsGame {
    int battle;  // both viewed fighters were found
    int split;   // a battle that draws two views of its own or for a mod's split request
    ModsFighter f[2];
};
// Copies this blank's summary into out; returns its `battle`.
int PortMods_Read(ModsGame *out);
// 1 while a battle runs with both viewed fighters found (the summary's `battle`).
int PortMods_InBattle();
// The fighter whose view side 0 or 1 stands for: a side index outside tag-team battles, else a
// tag-team actor index (the pane's actor of a split, the viewed actor, or its target for side 1).
// Both are the fighters' side numbers (BtlChar_FindBySide).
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
// The presentation's split drawing flag, set while the battle draws the second view of a mod's
// split: a negative `change` only reads it, else it becomes change != 0; returns it.
int Port_PresentationSplitDrawing(int change);

// The published split request: 0 none, 1 the second pane shows the target, 2 an ally.
int Mods_SplitScreen();
// 1 when the mods are loaded and a running, enabled mod has an on_camera hook.
int Mods_WantCamera();
// The actor shown in presentation split pane 0 or 1 (any other pane is pane 1). Recomputed at
// every call except while the second view is drawn, when both passes of a frame keep the choice.
int Port_PresentationSplitActor(int pane);
// 1 while a mod's modern HUD layout is active.
int Port_ModernHudActive();

// ---- the mods' camera ----

// The camera record handed to the on_camera hooks for one view.
struct ModsCam {
    int side;       // the view's side, 0 or 1
    int cut;        // the fighter camera runs a scripted shot (cut scene, held, fixed or snapping)
    f32 pos[3];     // the eye
    f32 rot[3];     // the rotation as the battle camera keeps it
    f32 target[3];  // the point the fighter camera looks at
    f32 zoom;       // 1 = none
    int collide;    // keep the eye out of the stage
};
// Copies the current record out; returns 1.
int PortMods_CamGet(ModsCam *out);
// Takes pos, rot, zoom and collide of `cam` (side, cut and target stay) and marks the record as the
// mods' result; returns collide.
int PortMods_CamSet(const ModsCam &cam);
// Runs every running, enabled mod's on_camera over the current record (mods_camera.cpp).
void Mods_Camera();

// The mods' camera for a side's view, after the natural fight camera: pos and rot are the view's
// eye and rotation (three floats each), changed in place when a mod films; `paused` is the battle's
// paused bit (the last result of that fighter is shown again without asking the mods).
void Port_ModsCamera(int side, int objId, f32 *pos, f32 *rot, int paused);
// The zoom the mods set for a side's view in thousandths (1000 = none, also for another side).
int Port_ModsCamZoom(int side);
// 1 when the battle camera should keep the mods' eye of that side out of the stage.
int Port_ModsCamCollide(int side);

// ---- the game as the mods' game side reads it (the game answers; tests put in their own) ----

struct FpState;
struct TagHudState;
struct PortModsSource {
    int (*battleActive)();        // a battle runs with fighters
    int (*panels)(FpState *out);  // the fight-panel snapshots (port/overlay/fight_panels.h)
    int (*tagPanels)(TagHudState *out);
    int (*fighter)(int actor, f32 pos[3], f32 *yaw);  // the movement pose; 0 without the fighter
    // The fighter of a battle object id: whether its camera runs a scripted shot, and the fighter
    // camera's target; 0 without the fighter.
    int (*cameraFighter)(int objId, int *cut, f32 target[3]);
    void (*forgetNatural)();  // the natural fight camera's remembered poses
    int (*splitScreen)();     // the battle draws two views of its own
    int (*humanSide)();
    int (*tagActive)();
    int (*tagCount)();
    int (*viewActor)();
    int (*target)(int actor);
    int (*splitView)(int pane);    // the tag-team split's actor of a pane
    int (*fusionView)(int actor);  // the fighter a view of the actor shows (through fusion)
    int (*fusionAbsent)(int actor);
    int (*allied)(int a, int b);
    int (*hp)(int actor);
    int (*netSession)();
    int (*netActive)();
    int (*netMe)();
    int (*netView)();
    int (*hudSwap)();
    int (*tagNetwork)();
    int (*tagLocal)();
    int (*spectatorMode)();
};
const PortModsSource *PortMods_GameSource();
// Tests: another source (null: the game's).
void PortMods_SetSourceForTest(const PortModsSource *source);
