// The duel the battle frame's test and benchmark run: cleared scratchpad and frame state, packets
// going to the given chip targets, sound through the given stream neighbours, and two sides of one
// fighter each (fighters 4 and 5, 100 health) set up for Battle_Init.
#pragma once
#include <cstring>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "port/console/dma_channel.h"
#include "port/core/memory.h"
#include "sys/stream.h"

inline void BattleTest_SetUpDuel(const PortDmaTargets *chip, const StreamNeighbours *stream) {
    std::memset(Port_Ptr<void>(0x10008000), 0, 0x7000);
    std::memset(Port_Ptr<void>(0x1000E000), 0, 0x100);
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    Fade_ResetForTest();
    Port_DmaSetTargetsForTest(chip);
    Stream_SetNeighboursForTest(stream);
    BtlChar_ResetForTest();
    Battle_ClearWork();
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, side ? 2 : 0, side, 1, 0, 0, 0, nullptr);
        BattleSetup_SetMember(side, 0, 4 + side, 1, 0, 0, F32(0x42C80000), nullptr);
    }
    BattleSetup_Finish();
}
