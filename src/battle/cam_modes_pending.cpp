// Placeholders of the port's camera additions until they are built: no zoom, no mods' camera, no
// free camera, special-move cameras shown.
#include "battle/btl_cam.h"
#include "battle/cam_modes.h"
#include "port/pending.h"

PENDING void BtlCam_PortReset() {}
PENDING void BtlCam_PortEnd() {}
PENDING void BtlCam_PortMods(BtlCamView *, s32, s32) {}
PENDING int BtlCam_PortZoom(BtlCamView *, s32) { return 0; }
PENDING s32 BtlCam_PortViewZoom(s32) { return 1000; }
PENDING void BtlCam_PortSaveZoom(BtlCamPortZoom *out) { *out = BtlCamPortZoom{}; }
PENDING void BtlCam_PortRestoreZoom(const BtlCamPortZoom *) {}
PENDING int BtlCam_PortFreeCamera(s32) { return 0; }
PENDING void BtlCam_PortOnlineCameraTest() {}
PENDING int Port_SpecialMoveCameras(s32) { return 1; }
PENDING f32 Port_CamCull() { return kOne; }
