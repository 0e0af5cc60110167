// Placeholder of the online hub's overlay over battles until the hub is built: no spectator.
#include "menu/port_mko.h"
#include "port/pending.h"

PENDING void PortMko_SpecDraw(s32) {}
PENDING void PortMko_SparSign() {}
