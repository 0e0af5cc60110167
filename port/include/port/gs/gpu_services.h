// The renderer's and host input's services that the platform core calls beyond the emulated
// chip's packet entries (port/gs/gs_entry.h).
#pragma once
#include "port/core/types.h"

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

// 1 when any of the given fx-off bits (the "fx_off" setting) is set: bit 5 movement blur, 6
// weather, 7 light weather (and the renderer's own: 0 outline, 1-4 tints, glow, distance blur).
int Port_FxOff(int bits);
// The tag-team render anchor of `actor` (0-9) in `pane` (0 or 1) as fractions of the picture;
// 0 when none was announced.
int Port_TagRenderAllyAnchor(int pane, int actor, float *x, float *y);
// Stage-boundary drawing: while nested above 0 the game's triangle writer flags wall triangles.
void Port_BoundaryBegin();
int Port_BoundaryEnd();  // the new depth
int Port_BoundaryDrawing();
// One stage-wall mesh for the in-between pictures: 16-float screen matrix, 3-float camera, 24
// vertices of 16 floats, quadCount (1-15) quads of 4 vertex numbers, the wall's TEX0.
void Port_WallMesh(const void *key, int second, int culled, const float *screen, const float *cam, const float *vtx,
                   int quadCount, const int *quads, u64 tex0);
