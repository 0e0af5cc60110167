// The game's blank counter and the end-of-frame wait.
#include "sys/vsync.h"

#include "port/console/disc.h"

// Session lifetime: counts blanks between two end-of-frame waits.
u32 gVsyncCount;

int Vsync_Handler(int) {
    gVsyncCount++;
    ADXPS2_ExecVint(0);
    return 0;
}

PortVsyncHandler Vsync_InstallHandler() { return sceGsSyncVCallback(Vsync_Handler); }

void Vsync_Wait(u32 n) {
    // Differs from the console: n = 0 would wait for 2^32 - 1 blanks; it waits one.
    if (n == 0) n = 1;
    if (gVsyncCount < n - 1) {
        // At most n - 1 blanks: a blank that never reaches the handler cannot hang the game.
        for (u32 waited = 0; gVsyncCount < n - 1 && waited < n - 1; waited++) ADXM_WaitVsync();
        if (gVsyncCount >= n) {
            gVsyncCount = 0;
            return;
        }
    }
    ADXM_WaitVsync();
    gVsyncCount = 0;
}
