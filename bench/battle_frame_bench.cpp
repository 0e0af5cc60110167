// One headless battle frame (the loop's pass without the blank wait) of the synthetic data set's
// duel, where the computer fighters walk, strike and take blows, with 2 and with 10 actors; and the
// battle pool's allocation. Budgets: 0.25 ms for 2 actors, 0.8 ms for 10 (eight re-simulated frames
// and a present fit a blank).
#include <benchmark/benchmark.h>

#include "battle/flow/btl_pool.h"
#include "battle_frame_world.h"

namespace {
using namespace battle_frame;

// Arg: the actors (the battle's own switch for independent actors sets more than two).
void BM_BattleUpdateAndDraw(benchmark::State &state) { BattleFrame_Run(state); }
BENCHMARK(BM_BattleUpdateAndDraw)->Arg(2)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_PoolAlloc(benchmark::State &state) {
    Map();
    TagBattle_SetCountForSetup(2);
    BtlPool_Init(0);
    const s32 size = static_cast<s32>(state.range(0));
    const BtlPoolSlot *slot = BtlPool_GetSlot(1);
    for (auto _ : state) {
        if (slot->used + size > slot->size) BtlPool_Reset(1);
        benchmark::DoNotOptimize(BtlPool_Alloc(1, size));
    }
    BtlPool_Term();
}
BENCHMARK(BM_PoolAlloc)->Arg(64)->Arg(1000);
}  // namespace
