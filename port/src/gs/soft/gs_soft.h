// The software reference rasteriser ("QOR_GS=soft", or when the GPU draw layer cannot start):
// primitives drawn into emulated local memory with the GS's per-pixel rules. Nothing is shown;
// frames can be written out with "QOR_SHOT".
#pragma once
#include "port/core/types.h"
#include "port/gs/gs_draw_ops.h"

// Its draw table (only `draw` is set).
const GsDrawOps *GsSoft_Ops();
// This frame's pixel counts: outside the scissor, failed alpha test, failed depth test, written.
void GsSoft_PixelCounts(u32 out[4]);
// Threads that draw the bands of a large primitive, the caller's included (1: no workers),
// from 1 to 16. The renderer's start sets them from the "soft_threads" setting (default
// GsSoft_DefaultThreads of the processors the process may run on). The picture and counts are
// the same for any number.
void GsSoft_SetThreads(int n);
// One fewer than `cpus`, at most four, at least one: the caller keeps a processor, and more
// workers gain little on bands of 16 rows.
int GsSoft_DefaultThreads(int cpus);
int GsSoft_Threads();
// Tests: pixel counts to zero.
void GsSoft_ResetForTest();
// Tests: whether general sprites' row pairs go 16 lanes at a time where the processor has
// AVX-512 (the default); off, they take the 8-lane path. Returns the setting before.
bool GsSoft_SetPairs512ForTest(bool on);
