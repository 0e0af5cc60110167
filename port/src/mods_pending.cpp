// Placeholder of the script mods' game side until it is built: no mod runs.
#include "port/mods_game.h"
#include "port/pending.h"

PENDING void PortMods_GameTick() {}
