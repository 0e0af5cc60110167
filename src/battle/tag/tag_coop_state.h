// The cooperative features' records inside the tag battle's one record, so rollback snapshots
// carry them with the rest of the layer.
#pragma once
#include "battle/tag/tag_coop.h"

struct TagCoopState {
    TagRelayState relay;
    TagAssistSlot assist[10];
    s32 assistTick;
    s32 assistEnabled;
    s32 steered[10];  // 1 while the assist steering drives this computer partner
    TagReviveSlot revive[10];
    TagReviveOptions reviveOptions;
    s32 reviveClock;
};
