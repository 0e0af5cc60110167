// The emulated GS's front door: starts the renderer at the first packet, chooses the mode
// ("QOR_GS": gpu, soft, off) and whether a render thread draws, hands each frame's chain to
// it as a frozen copy, and offers the waits other threads need. The game-facing entry points
// are in port/gs/gs_entry.h.
#pragma once
#include "port/core/types.h"

// 1 when the GPU draw layer started (0 in software or headless runs).
int GsGpu_Enabled();
// 1 when a render thread exists; Gs_OnRenderThread: and the caller is it.
int Gs_RenderThreaded();
int Gs_OnRenderThread();
// From another thread: waits until the render thread is idle (no-op otherwise).
void Gs_RenderIdle();
// From another thread: waits while a frame job is still translating its list.
void Gs_RenderListWait();
// One GS register write, on the render thread when there is one (waits for it).
void Gs_RegWrite(u32 addr, u64 value);
// The game waits for network peers (non-zero) or stopped waiting; the held picture stays up.
void Gs_NetworkWait(int waiting);

// Rollback (netplay's snapshot and re-run, game thread): keeps the chip's state (local memory,
// registers, page generations, vector unit 1) and puts it back. A restore without a keep does
// nothing; it moves every written page's generation so that textures are looked at again.
void Gs_StateKeep();
void Gs_StateBack();

// Renderer mode from "QOR_GS": off, the GPU draw layer, or the software reference path.
enum GsMode : int { kGsModeOff = 0, kGsModeGpu = 1, kGsModeSoft = 2 };
GsMode Gs_Mode();

// Tests: stops the render thread, forgets the mode decision, and resets the chain walk, the
// register file, local memory and the frame counter. The registered draw table is kept.
void Gs_ResetForTest();
// Tests: the logical core count the thread decision sees (0: the machine's own).
void Gs_SetCoreCountForTest(int cores);
