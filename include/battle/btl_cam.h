// The battle camera as the post effects see it. The camera records stay with their owner: these
// accessors copy out what the effects read.
#pragma once
#include "vu0/types.h"

// View numbers for BtlCam_GetWorld2View2: the view of the current drawing pass, or an entry of
// the battle camera's two views.
enum : int { kBtlCamViewCurrent = -1 };

// 1 while a battle camera exists.
int BtlCam_Exists();
// The world2view2 matrix of view `which` (kBtlCamViewCurrent, 0 or 1) into out; 0 when there is
// no such view (out untouched).
int BtlCam_GetWorld2View2(int which, Mtx44 *out);
// The current view's scissor rectangle (x0, x1, y0, y1, inclusive pixels); 0 when there is none.
int BtlCam_GetViewScissor(s32 out[4]);
// The `split` field of the battle camera's view in use.
int BtlCam_CurSplit();
// 1 while the demo camera drives the view.
int DemoCam_IsActive();
