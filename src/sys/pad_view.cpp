// The game's pad records as the host's stick test reads them (port/gs/game_pad.h).
#include "port/gs/game_pad.h"

#include "sys/pad.h"

bool PortGame_PadView(int pad, PortGamePadView *view) {
    if (pad < 0 || pad > 1) return false;
    const Pad &p = gPad[pad];
    for (int a = 0; a < 2; a++) {
        view->leftBits[a] = p.left[a].bits;
        view->rightBits[a] = p.right[a].bits;
    }
    view->held = p.held;
    return true;
}
