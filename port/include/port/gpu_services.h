// The renderer's and host input's services that the platform core calls beyond the emulated
// chip's packet entries (port/gs_entry.h).
#pragma once
#include "port/types.h"

// Non-zero when the GPU renderer is on (off in headless runs).
int GsGpu_Enabled();
// Presents due in-between frames (`msAhead` milliseconds ahead; `all` presents every one).
void GsGpu_InterpPump(int msAhead, int all);
// Waits while the render thread builds a draw list (returns at once on that thread).
void Gs_RenderListWait();
// Copies a rectangle of graphics memory from base block `bp` as 3-byte RGB pixels into `dst`
// (width cut to 512), zero-filling first.
void Gs_StoreImage(u32 bp, u32 width, u32 height, void *dst);

// The console pad packet of `socket` from the host gamepads and keyboard; 0 when no pad is
// mapped to it.
int Port_PadRead(int socket, u8 *packet);
// Pumps the host's input events now (window thread only).
void PortInput_Fresh();
// Test hook: rewrites a played-back packet while the emote-wheel self-test runs.
void PortInput_EmoteWheelTestPad(int socket, u8 *packet);
// Drives the host gamepad's rumble for `socket`.
void Port_PadVibrate(int socket, int smallOn, int largeStrength);
