// Placeholder of the script mods' game side until it is built: no mod runs.
#include "port/mods_game.h"
#include "port/pending.h"

PENDING void PortMods_GameTick() {}
PENDING const ModsLook &Mods_Look() {
    static const ModsLook kNone{};
    return kNone;
}
PENDING unsigned Mods_HudHidden() { return 0; }
