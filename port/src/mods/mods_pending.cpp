// Placeholders of the script mods' game side until it is built: no mod runs, no battle seen.
#include "port/core/pending.h"
#include "port/mods/mods_game.h"
#include "port/mods/mods_ui.h"

PENDING void PortMods_GameTick() {}
PENDING int PortMods_InBattle() { return 0; }
PENDING int PortMods_ViewActor(int) { return -1; }
PENDING const ModsLook &Mods_Look() {
    static const ModsLook kNone{};
    return kNone;
}
PENDING unsigned Mods_HudHidden() { return 0; }
PENDING int Port_PresentationSplitDrawing(int) { return 0; }

// Battle lifecycle and frame steps: each notes its call.
PENDING int Mods_SplitScreen() { return 0; }
PENDING int Mods_WantCamera() { return 0; }
PENDING int Port_PresentationSplitActor(int pane) { return pane; }
PENDING int Port_ModernHudActive() { return 0; }
// No mods' camera: the pose stays, no zoom, no collision.
PENDING void Port_ModsCamera(int, int, f32 *, f32 *, int) {}
PENDING int Port_ModsCamZoom(int) { return 1000; }
PENDING int Port_ModsCamCollide(int) { return 0; }

// No mods: the settings window's Mods tab stays empty.
PENDING void ModsUi_Tab() {}
