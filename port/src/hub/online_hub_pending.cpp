// Placeholders of the online hub's platform side until it is built: the quit confirmation dialog
// is never open.
#include "port/core/pending.h"
#include "port/hub/quit_dialog.h"

PENDING void PortQuit_Draw(s32) {}

// No in-frame quit dialog yet: it never shows, so the overlay draws its own prompt.
PENDING void PortQuit_Request() {}
PENDING void PortQuit_Dismiss() {}
PENDING int PortQuit_Active() { return 0; }
PENDING int PortQuit_Failed() { return 1; }
PENDING int PortQuit_Waiting() { return 0; }
PENDING int PortQuit_Key(int) { return 1; }

