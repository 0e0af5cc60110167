// Placeholders of the overlay's later parts: no tag menu movie.
#include "port/core/pending.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_input.h"
#include "port/overlay/tag_menu_movie.h"

PENDING u8 *TagMenuMovie_Pixels(u32 *, u32 *, u32 *) { return nullptr; }

// No tag room menu.
PENDING void Port_TagMenuSet(int, int) {}
// No menu layers recorded; the name strips are never ready, so menus print the names themselves.
PENDING PortUiNameHooks *Port_UiNameHooks() {
    static PortUiNameHooks hooks = {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0};
    return &hooks;
}
