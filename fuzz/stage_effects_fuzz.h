// Start-up the stage effect targets share: the game's memory and the input window, the effect
// draw world and texture memory, the battle pool on the game heap and the stage layer's neighbours.
// Targets build their neighbours from the quiet stage (StageTest_QuietNeighbours).
#pragma once

#include "../tests/support/eft_draw_world.h"
#include "../tests/support/stage_neighbours.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"

inline void FuzzStageEffects_Start(u32 window, u32 windowSize, const EftStageNeighbours *stage) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(window, windowSize);
    EftTest_StartDrawWorld();
    EftVram_Init();
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    EftStage_SetNeighboursForTest(stage);
}
