// What the stick test reads of the game's own pad records: the sticks after the game's dead zone
// and the held buttons. Declared on the platform side and answered by the game (sys/pad_view.cpp),
// so host input names no game record. Sticks come as the console float's bits.
#pragma once

#include <cstdint>

struct PortGamePadView {
    uint32_t leftBits[2];
    uint32_t rightBits[2];
    uint32_t held;
};

// The game's pad record `pad` (0 or 1); false when there is no such record yet.
bool PortGame_PadView(int pad, PortGamePadView *view);
