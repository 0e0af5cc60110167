// The user's HUD placement: one offset per placeable HUD element (HudPlacement ids 1-27), kept in
// the settings as "hud_pos_<key>", read by the renderer and the mods' HUD (Port_HudGetOffset,
// overlay_hud.h) and changed by the overlay's placement editor.
#pragma once
#include "port/overlay/gs_marker.h"

struct HudPlacementItem {
    const char *key;  // settings key suffix: "hud_pos_%s"
    const char *label[3];  // by data language: Spanish, English, Brazilian Portuguese
    float x, y;        // reference point on the 512 x 448 console screen
};

// The packed zero offset: (x + 512) + (y + 512) x 1024.
constexpr int kHudPlaceZero = 524800;
constexpr int kHudPlacePackedMax = 0xFFFFF;

constexpr int HudPlacement_Pack(int x, int y) { return (x + 512) + (y + 512) * 1024; }
// Ids outside 1-27 give the empty record 0.
const HudPlacementItem &HudPlacement_Item(HudPlacement id);
// The packed value of an element (kHudPlaceZero for ids outside 1-27).
int HudPlacement_Packed(HudPlacement id);
// The packed value reached by dragging `id` by (dx, dy) display pixels from `startX`, `startY`
// with sx, sy display pixels per console unit; the element's reference point stays on screen.
int HudPlacement_DragTo(HudPlacement id, float startX, float startY, float dx, float dy, float sx, float sy);

// The editor window (drawn by the overlay's frame while open).
bool HudPlacement_EditorOpen();
void HudPlacement_SetEditorOpen(bool open);

// Tests: forgets the loaded offsets and the editor; `save` replaces saving a setting and writing
// the file (null: the settings store).
void HudPlacement_ResetForTest();
void HudPlacement_SetSaveForTest(void (*save)(const char *name, int value));
