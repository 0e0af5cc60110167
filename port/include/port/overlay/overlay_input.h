// The overlay's state as the host input reads it: whether its window is open or waits for a
// binding, chat typing, the spectator camera's claim on the pad, notices and where the game's
// picture lies in the window. The overlay defines these.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "port/overlay/overlay.h"    // Port_OverlayOpen: the settings window is open
#include "port/overlay/spectator.h"  // the spectator camera's claim on the pad

int Port_InputCapture();  // the window waits for an input to bind
int Port_ChatTyping();    // chat text is being typed
// Shows a short notice (copied, at most 255 characters).
void Port_UiNotice(const char *text);
// The game's picture in window pixels (all 0 before the overlay has placed it).
void PortOverlay_PresentRect(float *x, float *y, float *w, float *h);
// The saving indicator: 1 a save runs, 0 it ended as saved, -1 it ended without saving.
void Port_UiSaving(s32 state);
// The tag room's menu shown over the battle (0: none) and its cursor.
void Port_TagMenuSet(int menu, int cursor);
