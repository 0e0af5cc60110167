// The overlay's state as the host input reads it: whether its window is open or waits for a
// binding, chat typing, the spectator camera's claim on the pad, notices and where the game's
// picture lies in the window. The overlay defines these.
#pragma once
#include <atomic>

#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "port/overlay/overlay.h"    // Port_OverlayOpen: the settings window is open
#include "port/overlay/watch_camera.h"  // the spectator camera's claim on the pad

int Port_InputCapture();  // the window waits for an input to bind
int Port_ChatTyping();    // chat text is being typed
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
// Asks the overlay to open its profile card editor (the network window on its card).
void Port_UiOpenProfileCard();
// Set by the overlay when the spectator asks for the spectator menu (Escape with nothing of the
// overlay open, or the "QOR_SPEC_PAUSE_AT" test hook); the spectator menu clears it.
extern std::atomic<int> gPortSpecMenuAsk;
// The tag room's menu shown over the battle (0: none) and its cursor.
void Port_TagMenuSet(int menu, int cursor);
