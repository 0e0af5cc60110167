// The console graphics library. The console programs the display and moves images over the
// GIF; here the emulated chip does both, so set-up is empty and an image store reads the
// emulated graphics memory directly.
#include "port/console/sce_gs.h"

#include "port/gs/gpu_services.h"
#include "port/gs/gs_entry.h"

namespace {
// The rectangle of the next image store; kept until the next set-up.
u16 sStoreBp, sStoreW, sStoreH;
}  // namespace

extern "C" {
int sceGsResetGraph(short, short, short, short) { return 0; }
void sceGsResetPath() {}

int sceGsSyncPath(int mode, unsigned short) { return Gs_SyncPath(mode != 0); }

int sceGsSetDefStoreImage(void *, short bp, short, short, short, short, short w, short h) {
    sStoreBp = static_cast<u16>(bp);
    sStoreW = static_cast<u16>(w);
    sStoreH = static_cast<u16>(h);
    return 0;
}

int sceGsExecStoreImage(void *, void *dst) {
    Gs_StoreImage(sStoreBp, sStoreW, sStoreH, dst);
    return 0;
}
}

void Port_GsStoreResetForTest() { sStoreBp = sStoreW = sStoreH = 0; }
