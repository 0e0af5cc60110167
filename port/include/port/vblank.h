// The vertical blank: the only place the platform paces frames and the only caller of the
// per-blank hooks. Runs on the game thread and ends in the game's own blank handler.
#pragma once
#include "port/types.h"

typedef int (*PortVsyncHandler)(int cause);

void Port_VBlank();

extern "C" {
// One vertical blank; returns 0.
int sceGsSyncV(int mode);
// Installs the game's blank handler (run last in each blank) and returns the previous one.
PortVsyncHandler sceGsSyncVCallback(PortVsyncHandler handler);
}
