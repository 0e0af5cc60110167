// Placeholders of the overlay's later parts: no HUD offsets, no menu layers.
#include "port/core/pending.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/overlay_input.h"

PENDING void Port_HudGetOffset(int, int *x, int *y) { *x = *y = 0; }

// No menu layers recorded; the name strips are never ready, so menus print the names themselves.
PENDING PortUiNameHooks *Port_UiNameHooks() {
    static PortUiNameHooks hooks = {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0};
    return &hooks;
}
