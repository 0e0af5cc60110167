// Placeholders of the online hub until it is built: the quit confirmation dialog is never open;
// no replay clip is captured and no preview changes.
#include "port/pending.h"
#include "port/quit_dialog.h"
#include "port/replay_clip.h"

PENDING void PortQuit_Draw(s32) {}
PENDING u32 Port_QuelmCaptureEpoch() { return 0; }
PENDING void Port_QuelmCaptureFrame(u32, const u8 *) {}
PENDING int Port_QuelmViewerActive() { return 0; }
PENDING int Port_RankedActive() { return 0; }
PENDING int Port_RankedRockSeed() { return 0; }
PENDING int Port_QuelmPreviewPixels(int, u32 *, u32 *, u32 *) { return 0; }
PENDING void Port_QuelmViewerToggleCamera() {}
PENDING void Port_QuelmViewerStartVideo() {}
PENDING void Port_QuelmCaptureTestBegin() {}
