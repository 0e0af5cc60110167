// Placeholders of the script mods' camera and presentation split until they are built: no battle
// view of the mods, no camera steering.
#include "port/core/pending.h"
#include "port/mods/mods_game.h"

PENDING int PortMods_InBattle() { return 0; }
PENDING int PortMods_ViewActor(int) { return -1; }
PENDING int Port_PresentationSplitDrawing(int) { return 0; }

PENDING int Mods_WantCamera() { return 0; }
PENDING int Port_PresentationSplitActor(int pane) { return pane; }
// No mods' camera: the pose stays, no zoom, no collision.
PENDING void Port_ModsCamera(int, int, f32 *, f32 *, int) {}
PENDING int Port_ModsCamZoom(int) { return 1000; }
PENDING int Port_ModsCamCollide(int) { return 0; }
