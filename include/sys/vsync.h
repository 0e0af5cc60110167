// The game's vertical-blank handler and the end-of-frame wait on vertical blanks.
#pragma once
#include "port/console/sce_gs.h"
#include "port/core/types.h"

// Blanks counted by Vsync_Handler since the last Vsync_Wait.
extern u32 gVsyncCount;

// Run by the platform at the end of every blank (cause 0). Returns 0.
int Vsync_Handler(int cause);
// Registers Vsync_Handler; returns the previous handler.
PortVsyncHandler Vsync_InstallHandler();
// Lets blanks pass until n have passed since the previous wait, and always at least one.
void Vsync_Wait(u32 n);
