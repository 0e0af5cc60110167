// The stream players' state that the vertical blank advances. Kept with the game state (it lives
// in the program's image) so a rollback restores it; the audio engine owns the players and makes
// them agree with the views again after a load (Port_AdxResync, port/audio/audio.h).
#pragma once
#include "port/core/types.h"

enum {
    kPortAdxViews = 40,
    kPortAdxPlaying = 3,
    kPortAdxEnded = 5,
    kPortAdxPathMax = 256,
};

struct PortAdxView {
    int stat;  // 0, 3 playing, 5 ended
    int paused;
    int left;    // vertical blanks still to play; -1 without end
    int vol;     // 0.1 dB
    int pan[2];  // -128 unset
    int played;  // blanks played since the start (not while paused): where a resync seeks to
    char path[kPortAdxPathMax];
};

// The kPortAdxViews players' states.
PortAdxView *Port_AdxViews();
// The number of handles ADXT_Create gave out (kept with the views).
int &Port_AdxCount();
