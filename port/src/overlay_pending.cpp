// Placeholders of the overlay until it is built: no fight-panel snapshot taken, the HUD shown;
// closed, no capture, no chat, no spectator camera, notices to the log, no picture placed.
#include <cstdio>

#include "port/fight_panels.h"
#include "port/overlay_hud.h"
#include "port/overlay_input.h"
#include "port/pending.h"

PENDING void PortPanels_GameTick() {}
PENDING int PortHud_Hidden() { return 0; }

PENDING int Port_OverlayOpen() { return 0; }
PENDING int Port_InputCapture() { return 0; }
PENDING int Port_ChatTyping() { return 0; }
PENDING int PortSpectator_ConsumesInput() { return 0; }
PENDING u32 PortSpectator_FilterButtons(u32 buttons) { return buttons; }
PENDING void Port_UiNotice(const char *text) { fprintf(stderr, "qor: %s\n", text); }
PENDING void PortOverlay_PresentRect(float *x, float *y, float *w, float *h) { *x = *y = *w = *h = 0; }
