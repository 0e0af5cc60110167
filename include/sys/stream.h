// Stream control: the six stream channels (music, map music, two stream sound effects, two
// voices) over the stream library's players (port/adxt.h).
#pragma once
#include "port/adxt.h"
#include "port/types.h"

// One of the six stream players. `label`, `workSize` and `reloadSct` are start-up data;
// `work` and `adxt` are filled once by the file start-up.
struct AdxPlayer {
    GAddr label;
    s32 workSize;
    s32 reloadSct;
    GAddr work;
    GamePtr<PortAdxt> adxt;
};
static_assert(sizeof(AdxPlayer) == 20);

constexpr int kAdxPlayerCount = 6;
// The player table: kAdxPlayerCount entries, one per channel.
AdxPlayer *Stream_Players();
