// Menu layout: every menu draw function brackets its drawing with Port_MenuPage(screen) and
// Port_MenuPage(0); the 2D clip player asks the part of every clip it draws. Each change of part
// puts a marker into the frame's packets (port/overlay/gs_marker.h has the parts and their codes),
// so the renderer knows which part of the menu each draw belongs to. Game thread only.
#pragma once
#include "port/fpu/f32.h"

// The menu part a clip of this name at screen x belongs to: >= 0 a part, -1 none, -2 measure
// the clip's extent and place it with Port_MenuClipPlace.
int Port_MenuClipPart(const char *name, int x, int root);
// 1 while the top-level clip's x changed in this draw pass or the one before (its drawing is freed).
int Port_MenuClipMoving(const char *name, int x, int root);
// Sets the free-placement state; returns the previous one.
int Port_MenuFree(int on);
// Scale for the clip's label text (1.0 for none).
f32 Port_MenuLabelScale(const char *name);
// The part for a measured extent, or -1.
int Port_MenuClipPlace(int x0, int x1);
// Makes `part` the current menu part; returns the previous one.
int Port_MenuPart(int part);
// Enters a menu screen (non-zero; nested up to 8 deep) or returns to the one before (0).
void Port_MenuPage(int screen);
// While a menu screen is being marked: makes the footer part (12 right, 11 left) current and
// returns the previous part; otherwise -1.
int Port_MenuFooter(int side);
// Horizontal offset of the message window's text.
int Port_MenuMessageX(int side);
// The current menu part (-1 for none).
int Port_MenuPartNow();
// 1.25 while a wide menu screen is shown on a page narrower than 2:1, else 1.0.
f32 Port_MenuReadableScale();
// Marks the following drawing as the page's full-screen background (1), so that the page fitting
// stretches it to the whole screen, or restores the previous part (0).
void Port_MenuFill(int on);
// Records whether the duel settings page is shown (1) or not (0).
void Port_MenuDuelSettings(int on);
// Records which movie panel is drawn next (0 after the last); on the select screen it picks the
// side part (odd left, even right, 0 centre).
void Port_MenuMovie(int n);

// Tests: menu markers go to `sink` instead of the packet buffer (null: the buffer again); all
// layout state back to its start.
void PortMenu_SetMarkerSinkForTest(void (*sink)(int code));
void PortMenu_ResetForTest();

// The overlay's name strips for added stages and songs: a menu hands over the rectangle and the
// index (-1: none this frame); the overlay draws the name once its strips are ready.
struct PortUiNameHooks {
    s32 nameReady, nameX, nameY, nameW, nameH, nameIdx;
    s32 songReady, songX, songY, songW, songH, songIdx, songLit;
};
PortUiNameHooks *Port_UiNameHooks();
