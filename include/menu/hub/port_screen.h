// Progress mode 80's port screen: the online hub and the tag-team menu (PortScreen_Main and the
// screen choice are declared with the other family mains, menu/core/menu_families.h).
#pragma once
#include "port/core/types.h"

// Runs the tag-team menu: the hub entered for tag section `section` (origin: the progress mode to
// go back to, -1 the online hub), then the tag draft; 3 when a tag battle is set up, 0 when the
// player left. `reselect`: the room is choosing fighters again.
int PortTag_Run(int section, int origin, int reselect);

// ---- tests ----
struct PortScreenNeighbours {
    int (*loadArchive)();
    s32 (*hub)();
    s32 (*draft)(s32 mode);
    int (*takeReturn)();
    int (*configureLocal)();
    void (*tagClose)();
    int (*tagOfflineMode)();
    int (*tagNetwork)();
    int (*tagPhase)();
    int (*tagResultChoice)();
    void (*bgmPlay)(int file);
    void (*stopAll)();
};
void PortScreen_SetNeighboursForTest(const PortScreenNeighbours *n);
void PortScreen_ResetForTest();
