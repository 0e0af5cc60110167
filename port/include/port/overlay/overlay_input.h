// The overlay's state as the host input reads it: whether its window is open or waits for a
// binding, chat typing, the spectator camera's claim on the pad, notices and where the game's
// picture lies in the window. The overlay defines these.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "port/overlay/overlay.h"  // Port_OverlayOpen: the settings window is open

int Port_InputCapture();  // the window waits for an input to bind
int Port_ChatTyping();    // chat text is being typed
// 1 when the spectator camera is active and takes the pad's input.
int PortSpectator_ConsumesInput();
// The buttons the spectator camera leaves the game (all of them when it takes no input).
u32 PortSpectator_FilterButtons(u32 buttons);
// Shows a short notice (copied, at most 255 characters).
void Port_UiNotice(const char *text);
// Tests: notices go to `sink` instead of the overlay (null: the overlay again).
void Port_UiSetNoticeSinkForTest(void (*sink)(const char *text));
// The online message lines: a text shown until replaced or cleared (ms 0), for ms milliseconds,
// or, with null, the current one kept ms longer; null with 0 clears it.
void Port_UiBanner(const char *text, int ms);
// A rival found: both players' names, the region and the latency (ms, -1 unknown).
void Port_UiEncounter(const char *localName, const char *rivalName, const char *region, int latency);
// The profile header of the online menu, fed every frame it is on screen (null clears it).
void Port_UiProfileHeader(const char *name, int left, int top, int right, int bottom, int collectible);
// The ranked result toast.
void Port_UiRankedSettlement(int rating, int delta);
// The collectible-found notice.
void Port_UiZorvaneFound(const char *finder, u32 stars);
// The game's picture in window pixels (all 0 before the overlay has placed it).
void PortOverlay_PresentRect(float *x, float *y, float *w, float *h);
// The saving indicator: 1 a save runs, 0 it ended as saved, -1 it ended without saving.
void Port_UiSaving(s32 state);
// The spectator camera mode 0..3 (0 = off), and the end of its live state at a battle's end.
int PortSpectator_Mode();
void PortSpectator_EndBattle();
// The overlay's camera input is live (a battle camera exists and no pause menu is up).
void PortSpectator_SetInputActive(int on);
// The free spectator camera: from the native view's pos and rot (x, y, z, w each) and `count`
// targets (x, y, z and a radius in w), the eye, its rotation (x, y, z, w) and a zoom factor;
// 0 when it makes no view.
int PortSpectator_Camera(const f32 *nativePos, const f32 *nativeRot, const f32 *targets, int count, f32 tanY,
                         f32 aspect, f32 *eye, f32 *rotation, f32 *zoom);
// Settles the eye of the free camera (x, y, z, w) after the stage avoidance.
void PortSpectator_ResolveEye(f32 *eye);
// The tag room's menu shown over the battle (0: none) and its cursor.
void Port_TagMenuSet(int menu, int cursor);
