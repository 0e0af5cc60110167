// Placeholder of the menu framework's per-blank trace until it is built: no trace test runs.
#include "port/menu_phase.h"
#include "port/pending.h"

PENDING void Port_Trace(u32) {}
