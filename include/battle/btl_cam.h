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
// Projection distance of the view being drawn, in screen units (sizes effect sprites).
f32 BtlCam_CurScreenDist();
// Cull scale of the current view's zoom: 1000 / zoom for zooms 1..999, else 1.0.
f32 Port_CamCull();

struct BtlObj;
// The cut-scene camera: one camera animation played on an object, timed in frames.
void DemoCam_SetAnim(GAddr anim);
void DemoCam_SetChr(BtlObj *obj);
void DemoCam_SetTime(f32 t);
void DemoCam_Start();
void DemoCam_Stop();
f32 DemoCam_GetTime();
// Length of the animation being played, and of any animation record.
f32 DemoCam_GetLength();
f32 DemoCam_AnimLength(GAddr anim);
// 1 while the cut-scene camera plays `anim` on `obj`.
int DemoCam_OwnedBy(GAddr anim, BtlObj *obj);

// The fighter camera's per-frame steps.
struct BtlMgrChr;
void ChrCam_StartCut(BtlMgrChr *chr);
// Ends the fighter camera's running cut.
void ChrCam_EndCut(BtlMgrChr *chr);
void ChrCam_UpdateDemo(BtlMgrChr *chr);
void ChrCam_UpdateInput(BtlMgrChr *chr);
void ChrCam_Update(BtlMgrChr *chr);
// 1 while the fighter camera plays a cut; adds a shake to the fighter camera.
int ChrCam_IsCutActive(BtlMgrChr *chr);
void ChrCam_AddShake(BtlMgrChr *chr, f32 strength, f32 time);
// The view the battle camera shows by default (a player index).
int BtlCam_GetDefaultView();
// ---- the battle camera's steps in the battle frame ----
void BtlCam_Init();
void BtlCam_Term();
void BtlCam_SelectView(int view);
void BtlCam_UpdateView(int view);
void BtlCam_ApplyView(int mode);
// Non-zero when an override camera forces one view this frame.
int BtlCam_UpdateOverride();
int BtlCam_PresentationSplitBegin();
void BtlCam_PresentationSplitEnd();
void BtlObj_UpdateVisibility(int view);
void BtlObj_FinishVisibility(int views);

int BtlCam_GetPriorityView();

// ---- the cut-scene camera as battle scripts steer it ----
void DemoCam_AddShake(f32 time);
void DemoCam_SetFixedPose(const Vec4 *pos, const Vec4 *rot);
void DemoCam_GetFixedPose(Vec4 *pos, Vec4 *rot);
void DemoCam_ClearFixed();

// A shake of the fighter's camera (nothing while its shakes are off).
void ChrCam_AddShake(BtlMgrChr *chr, f32 strength, f32 time);
