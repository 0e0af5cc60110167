// The stage layer the stage-effect benchmarks run: a stage file copied below 4 GB (game
// addresses must hold it), the layer's task on a fresh root over the given neighbours, and the
// matching teardown.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_stage/eft_stage.h"
#include "eft_family_world.h"
#include "gfx/ot.h"

namespace stage_layer_world {
alignas(64) inline u8 gPack[1 << 19];
inline BtlTaskCls gLayerCls;
}  // namespace stage_layer_world

// The root, or null with the bench skipped when the file does not fit.
inline BtlTaskList *EftBench_StartStageLayer(benchmark::State &state, const EftStageNeighbours *n,
                                             const std::vector<u8> &file) {
    using namespace stage_layer_world;
    EftBench_StartFamilyWorld();
    EftStage_SetNeighboursForTest(n);
    if (file.size() > sizeof gPack) {
        state.SkipWithError("stage file too large");
        return nullptr;
    }
    std::memcpy(gPack, file.data(), file.size());
    EftStage_SetPackForTest(Port_Addr(gPack), static_cast<u32>(file.size()));
    gLayerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    BtlTaskList_AddTail(root, &gLayerCls, 0);
    return root;
}

inline void EftBench_EndStageLayer() {
    BtlTaskList_DestroyRoot();
    EftStage_SetPackForTest(0, 0);
    EftStage_SetNeighboursForTest(nullptr);
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
