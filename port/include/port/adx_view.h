// The stream players' state that the vertical blank advances. Kept with the game state so a
// rollback restores it; the audio engine owns the players.
#pragma once
#include "port/types.h"

enum {
    kPortAdxViews = 40,
    kPortAdxPlaying = 3,
    kPortAdxEnded = 5,
};

struct PortAdxView {
    int stat;    // 3 playing, 5 ended
    int paused;
    int left;    // vertical blanks still to play
};

// The kPortAdxViews players' states.
PortAdxView *Port_AdxViews();
