// Placeholders of the overlay until it is built: no fight-panel snapshot, the HUD shown.
#include "port/fight_panels.h"
#include "port/overlay_hud.h"
#include "port/pending.h"

PENDING void PortPanels_GameTick() {}
PENDING int PortHud_Hidden() { return 0; }
