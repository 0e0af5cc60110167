// One battle frame's world update and drawing for a duel over the placeholders of the modules
// not built yet (no blank wait), and the battle pool's allocation: the baseline later modules
// are measured against.
#include <benchmark/benchmark.h>

#include <cstring>

#include "../tests/support/battle_duel.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_pool.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "port/console/dma_channel.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "sys/stream.h"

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

void BM_BattleUpdateAndDraw(benchmark::State &state) {
    Map();
    BattleTest_SetUpDuel(&kNoChip, &kSilent);
    Battle_Init();
    for (auto _ : state) {
        Gfx_BeginFrame();
        benchmark::DoNotOptimize(Battle_Update());
        Battle_Draw();
    }
    Battle_Term();
    Stream_SetNeighboursForTest(nullptr);
    Port_DmaSetTargetsForTest(nullptr);
}
BENCHMARK(BM_BattleUpdateAndDraw);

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
