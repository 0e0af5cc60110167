// The port's camera additions on top of the battle camera: per-view zoom, mods' cameras, the
// special-move camera setting, online smoothing, the stage pull-in and the free spectator camera.
// The battle camera calls them at its hook points.
#pragma once
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlCamView;

// The port's zoom tables, as the presentation split saves and restores them.
struct BtlCamPortZoom {
    s32 zoom[2];
    Mtx44 base[2][2];
    Mtx44 zoomed[2][2];
    s32 zoomOn[2];
};

// Battle start and restart: free camera off, cached and online poses cleared, pull-in reset.
void BtlCam_PortReset();
// Battle end: free camera off.
void BtlCam_PortEnd();
// The step on a freshly posed battle view.
void BtlCam_PortMods(BtlCamView *view, s32 side, s32 objId);
// Removes the view's zoom when its matrices are still the zoomed ones, then applies zoom; 1 when
// the matrices had been rebuilt since they were zoomed.
int BtlCam_PortZoom(BtlCamView *view, s32 zoom);
// Zoom of view k in thousandths (1000 = none).
s32 BtlCam_PortViewZoom(s32 k);
void BtlCam_PortSaveZoom(BtlCamPortZoom *out);
void BtlCam_PortRestoreZoom(const BtlCamPortZoom *in);
// The free spectator camera; 1 when it produced and applied a view.
int BtlCam_PortFreeCamera(s32 selected);
// The online-camera self-test (ends the process when its switches are set).
void BtlCam_PortOnlineCameraTest();
// change < 0 reads the "special_move_cameras" setting; otherwise sets and saves it.
int Port_SpecialMoveCameras(s32 change);
// The zoom the mods set for view k (tests and the split presentation).
void BtlCam_PortSetViewZoom(s32 k, s32 zoom);
// 1 when all 16 floats of a and b compare equal.
int Mtx_PortSame(const Mtx44 *a, const Mtx44 *b);
// Damps a jump of the view's pose against the last shown one: 80 % of the way for a small step,
// 32 % for a jump over 8 units or a turn over 0.25 radians; angles take the short way round.
void BtlCam_BlendOnlinePose(BtlCamView *view, const Vec4 *previousPos, const Vec4 *previousRot);
// Online smoothing of view k's pose, then the pull-in of its eye against the stage.
void BtlCam_SmoothOnline(BtlCamView *view, s32 objId);
void BtlCam_PortCollide(BtlCamView *view, s32 objId);
// The eye pull-in factor of view k (1.0 = none).
f32 BtlCam_PortCollisionHeld(s32 k);
// The natural fight camera: remembers the pose outside special moves and, with the special-move
// cameras off, keeps it through a move, moved with the fighter. pos and rot: three floats each.
void Port_NaturalFightCamera(s32 objId, f32 *pos, f32 *rot);
// Forgets the natural fight camera's remembered poses (the mods' game side, while no battle runs).
void BtlCam_PortForgetNatural();
// 1 while the free camera has produced a view.
int BtlCam_PortFreeCameraLive();
// The online smoothing check of the self-test: 1 when it passes.
int BtlCam_OnlineCameraCheck();
// Cull scale of the current view's zoom (also in battle/camera/btl_cam.h).
f32 Port_CamCull();

// What the camera additions read of the fighters and the stage; defaults are the real modules.
struct CamModesNeighbours {
    int (*fighterPos)(int objId, Vec4 *out);    // 0 without the fighter
    int (*cameraTarget)(int objId, Vec4 *out);  // the fighter camera's target; 0 without the fighter
    int (*cutActive)(int objId);
    int (*action)(int objId);
    f32 (*stageRay)(const f32 *from, const f32 *to);
};
void CamModes_SetNeighboursForTest(const CamModesNeighbours *n);
void CamModes_ResetForTest();
