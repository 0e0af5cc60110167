// One headless battle frame's world update and drawing (no blank wait) with 2 and with 10
// actors, and the battle pool's allocation. Budgets: 0.25 ms for 2 actors, 0.8 ms for 10 (eight
// re-simulated frames and a present fit a blank).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../tests/support/battle_duel.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "port/console/dma_channel.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "port/core/env.h"
#include "sys/stream.h"

#include "bench_budget.h"

namespace {
void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};
const StreamNeighbours kSilent = {
    [](ADXT, int, int) {}, [](ADXT, int) {}, [](ADXT) { return 0; }, [](ADXT, int) {}, [](ADXT) {},
    [](ADXT) { return 0; }, [](int) {}, [](ADXT, const char *) {}, [](ADXT, int) {}, [] {}, [](int) {},
    [](int, int) { return 0; }, [] { return 0; },
};

void Map() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    Heap_ResetForTest();
}

// Arg: the actors (the battle's own switch for independent actors sets more than two).
void BM_BattleUpdateAndDraw(benchmark::State &state) {
    const int actors = static_cast<int>(state.range(0));
    setenv("KRV_TAG_ACTOR_TEST", std::to_string(actors).c_str(), 1);
    Port_EnvResetForTest();
    Map();
    BattleTest_SetUpDuel(&kNoChip, &kSilent);
    Battle_Init();
    if (TagBattle_Count() != actors) state.SkipWithError("the battle did not start with the asked actors");
    for (auto _ : state) {
        Gfx_BeginFrame();
        benchmark::DoNotOptimize(Battle_Update());
        Battle_Draw();
    }
    Battle_Term();
    Stream_SetNeighboursForTest(nullptr);
    Port_DmaSetTargetsForTest(nullptr);
    unsetenv("KRV_TAG_ACTOR_TEST");
    Port_EnvResetForTest();
    Bench_Budget(state, actors > 2 ? 800 : 250);
}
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
