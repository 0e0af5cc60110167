// Placeholder of the overlay's fight-panel feed until it is built: no snapshot taken.
#include "port/fight_panels.h"
#include "port/pending.h"

PENDING void PortPanels_GameTick() {}
