// Placeholders of the overlay's later parts: no menu layers.
#include "port/core/pending.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_input.h"

// No menu layers recorded; the name strips are never ready, so menus print the names themselves.
PENDING PortUiNameHooks *Port_UiNameHooks() {
    static PortUiNameHooks hooks = {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0};
    return &hooks;
}
