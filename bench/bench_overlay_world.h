// The overlay's neighbours for its headless benches: the bench's clock, silent speech, labels as
// written, the HUD shown on the menus, no session, no chat lines and a quit dialog that failed.
#pragma once
#include "overlay/ui_core.h"

inline UiNeighbours BenchUi_QuietNeighbours(u64 (*now)()) {
    UiNeighbours n = Ui_RealNeighbours();
    n.nowMs = now;
    n.say = [](const char *, int) {};
    n.label = [](const char *t) { return t; };
    n.hudHidden = [] { return 0; };
    n.menuMode = [] { return 1; };
    n.quelmViewer = [] { return 0; };
    n.netWatchers = [] { return 0; };
    n.netActive = [] { return 0; };
    n.chatCount = [] { return 0; };
    n.quitFailed = [] { return 1; };
    return n;
}
