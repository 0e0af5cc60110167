// The online hub's screens drawn over battles.
#pragma once
#include "port/core/types.h"

// The spectator menu or status panel, at the end of every frame (`vsyncs`: blanks this frame lasts).
void PortMko_SpecDraw(s32 vsyncs);
// While sparring with the online lobby in the background, the waiting panel over the battle HUD.
void PortMko_SparSign();
