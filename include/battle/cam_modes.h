// The port's camera additions on top of the battle camera: per-view zoom, mods' cameras, the
// special-move camera setting, online smoothing, the stage pull-in and the free spectator camera.
// The battle camera calls them at its hook points.
#pragma once
#include "port/f32.h"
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
