// The overlay's state as the host input reads it: whether its window is open or waits for a
// binding, chat typing, the spectator camera's claim on the pad, notices and where the game's
// picture lies in the window. The overlay defines these.
#pragma once
#include "port/overlay.h"  // Port_OverlayOpen: the settings window is open
#include "port/types.h"

int Port_InputCapture();  // the window waits for an input to bind
int Port_ChatTyping();    // chat text is being typed
// 1 when the spectator camera is active and takes the pad's input.
int PortSpectator_ConsumesInput();
// The buttons the spectator camera leaves the game (all of them when it takes no input).
u32 PortSpectator_FilterButtons(u32 buttons);
// Shows a short notice (copied, at most 255 characters).
void Port_UiNotice(const char *text);
// The game's picture in window pixels (all 0 before the overlay has placed it).
void PortOverlay_PresentRect(float *x, float *y, float *w, float *h);
// The saving indicator: 1 a save runs, 0 it ended as saved, -1 it ended without saving.
void Port_UiSaving(s32 state);
// The spectator camera mode 0..3 (0 = off), and the end of its live state at a battle's end.
int PortSpectator_Mode();
void PortSpectator_EndBattle();
