// The battle sequence's state and clocks and the network session's answers as the battle tests
// set them (their owners are not built yet). Reset by BattleFixture.
#pragma once
#include "battle/battle_work.h"

struct FakeSequence {
    int state;
    BtlClock clock, subClock;
};
FakeSequence &Fake_Sequence();

struct FakeNet {
    int sideOptions;  // Port_NetSideOptions answers this and, when non-zero, the values below
    s32 camera[2], shake[2];
};
FakeNet &Fake_Net();
void Fake_NeighboursReset();
