// Placeholder of the battle object table until it is built: there is no table to rebuild.
#include "battle/btl_cam.h"
#include "battle/btl_obj.h"
#include "port/pending.h"

PENDING void BtlObj_RebuildTable() {}

// No battle camera yet: nothing to read.
PENDING int BtlCam_Exists() { return 0; }
PENDING int BtlCam_GetWorld2View2(int, Mtx44 *) { return 0; }
PENDING int BtlCam_GetViewScissor(s32 *) { return 0; }
PENDING int BtlCam_CurSplit() { return 0; }
PENDING int DemoCam_IsActive() { return 0; }
