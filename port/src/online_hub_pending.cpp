// Placeholder of the quit confirmation dialog until it is built: never open.
#include "port/pending.h"
#include "port/quit_dialog.h"

PENDING void PortQuit_Draw(s32) {}
