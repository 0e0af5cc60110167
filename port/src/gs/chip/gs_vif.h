// The VIF1 side of the emulated GS: the frame's DMA chain is walked as the console's DMA
// controller does and its VIF codes are carried out (DIRECT data to the GIF reader, programs
// and vertex data to vector unit 1). Entry is through Port_GsVif1Chain (port/gs/gs_entry.h).
#pragma once
#include "port/core/types.h"

// This frame's counts so far: DMA blocks, VIF codes, DIRECT quadwords, GIF tags, register
// writes, vertices, image quadwords (and one spare).
enum { kGsVifStatCount = 8 };
void GsVif_Stats(u32 out[kGsVifStatCount]);

// Tests: interpreter state (pending DIRECT data and command words) and counters to start.
void GsVif_ResetForTest();
