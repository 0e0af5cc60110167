// Placeholders of the overlay until it is built: no fight-panel snapshot taken, no replay video
// recorded.
#include "port/fight_panels.h"
#include "port/pending.h"
#include "port/replay_video.h"

PENDING void PortPanels_GameTick() {}
PENDING void Port_ReplayVideoAudio(const float *, int, int, int) {}
