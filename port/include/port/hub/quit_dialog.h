// The quit confirmation dialog, drawn in the game's picture.
#pragma once
#include "port/core/types.h"

// Draws the dialog over the frame when it is open (`vsyncs`: blanks this frame lasts).
void PortQuit_Draw(s32 vsyncs);
