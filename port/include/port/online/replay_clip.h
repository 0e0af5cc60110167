// The replay-clip capture of the online hub as the renderer sees it: small pictures of the game,
// taken while a clip is being recorded.
#pragma once
#include "port/core/types.h"
#include "port/overlay/watch_camera.h"  // the shared-clip viewer

// The current capture epoch; 0 when no clip is being captured.
u32 Port_QuelmCaptureEpoch();
// Hands one 160 x 90 RGBA8 picture for the clip of `epoch` to the capture's worker (from one
// thread only: the renderer's), which converts it (and drops it when that epoch is over by
// then). 1 when taken: the pixels must stay readable and unchanged until
// Port_QuelmCaptureBusy() is 0. 0 when not taken (no clip of that epoch, or the last picture is
// still being converted): the caller keeps its pixels.
int Port_QuelmCaptureFrame(u32 epoch, const u8 *rgba);
// Non-zero while a picture handed over is not yet converted or dropped. No lock, no system call.
int Port_QuelmCaptureBusy();
// Waits until the picture handed over, if any, is converted or dropped (before its memory goes).
void Port_QuelmCaptureWait();
// Starts a new capture epoch for the clip capture test.
void Port_QuelmCaptureTestBegin();
// Non-zero while a ranked match is being played.
int Port_RankedActive();
// The ranked round's rock seed (1 to 8388608), 0 when none.
int Port_RankedRockSeed();
// Replay-clip preview slot 0..9: non-zero when a newer picture (160 x 90 RGBA8, 14,400 pixels) was
// written into `pixels` and *generation and *frame were updated; 0 when nothing changed.
int Port_QuelmPreviewPixels(int slot, u32 *generation, u32 *frame, u32 *pixels);

