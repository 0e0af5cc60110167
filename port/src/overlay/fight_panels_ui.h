// The fight side panels' private interface, shared by fight_panels_art.cpp, fight_panels_draw.cpp
// and their tests: the portrait decoder, the art cache with its analysis, the face points and the
// panel drawing. Everything here runs on the overlay's presenting thread.
#pragma once
#include <imgui.h>

#include <cstddef>

#include "port/core/types.h"

constexpr int kPortraitW = 256, kPortraitH = 512;
constexpr size_t kPortraitBytes = size_t(kPortraitW) * kPortraitH * 4;
constexpr int kArtBands = 3, kArtSlots = 24, kArtPath = 260;
// The art texture's bands, stacked top to bottom.
enum ArtBand : int { kBandColour = 0, kBandGrey = 1, kBandSilhouette = 2 };

// A portrait file's bytes to 256 x 512 RGBA (`rgba` holds kPortraitBytes): false for "no portrait".
bool PortPanels_PortraitDecode(const u8 *file, size_t size, u8 *rgba);

// What the analysis finds in a decoded portrait: head box, face point (portrait pixels) and theme.
struct PortraitLook {
    float hx, hy, hs;
    float fx, fy;
    float theme[3];
};
void PortPanels_PortraitAnalyse(const u8 *rgba, PortraitLook *out);

// Reads a face table's text into the own anchors (replacing them); returns the accepted lines.
int PortPanels_FacesParse(const char *text, size_t size);
// The face point for a character and costume drawn from the art at `path` (its signature and its
// analysed point given).
void PortPanels_FacePoint(const char *path, int chara, int costume, u32 signature, float artFx, float artFy,
                          float *fx, float *fy);

// One cached portrait as the panels use it.
struct PortArtView {
    u64 tex;  // 256 x 1536, three bands
    float hx, hy, hs, fx, fy;
    float theme[4];
    u32 signature;
};
// The art of a portrait file at the overlay clock `now` (seconds): false when it cannot be had
// (failed before, failed now, or every slot busy this frame).
bool PortPanels_ArtGet(const char *path, double now, PortArtView *out);

// Draws both panels into `dl`; false when nothing was drawn. lx, rx: the picture's left and right
// edges; y0..y1 its height; bar the margin width; trim the width kept free next to the picture.
bool FightPanels_Draw(ImDrawList *dl, float lx, float rx, float y0, float y1, float bar, float trim);

// Tests: every slot freed, the face table forgotten (read again on next use), the panel animation
// back to its start; the HUD-swap state from `swap` (null: the session's).
void PortPanels_ArtResetForTest();
void PortPanels_DrawResetForTest();
void PortPanels_SetHudSwapForTest(int (*swap)());
// Tests: what the last FightPanels_Draw did at each place (0 left, 1 right).
struct PanelDrawn {
    bool drawn, art, ko;
    int side;
    float alpha;      // the panels' global fade
    float enter, swap;  // the eases
    float cx;         // the figure's centre x
};
const PanelDrawn &PortPanels_DrawnForTest(int place);
// Tests: the slot (0..23) holding `path`, or -1.
int PortPanels_ArtSlotForTest(const char *path);
