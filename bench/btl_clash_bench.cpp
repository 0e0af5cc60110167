// One frame's clash update for a ten-actor tag field: every pair's blow-clash check, the exchanges
// and the beam admission. Budget: 20 us a frame.
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "battle/action/btl_act.h"
#include "battle/stage/stage.h"
#include "bench_battle_world.h"

namespace {
// The tag layer as the clash code sees it: actors 2k and 2k+1 target each other.
int sPair[10];
const BtlClashNeighbours kTag = {
    [] { return 1; },
    [](int a) { return a >= 0 && a < 10 ? a ^ 1 : -1; },
    [](int a, int b) { return (a & 1) == (b & 1) ? 1 : 0; },
    [](int, int) { return 1; },
    [](int a, int b) {
        if (sPair[a] >= 0 || sPair[b] >= 0) return 0;
        sPair[a] = b;
        sPair[b] = a;
        return 1;
    },
    [](int a) {
        if (a < 0 || a >= 10) return;
        if (sPair[a] >= 0) sPair[sPair[a]] = -1;
        sPair[a] = -1;
    },
    [](int a) { return a >= 0 && a < 10 ? sPair[a] : -1; },
    [] { return 0; },
    [](int) -> const StgPath * { return nullptr; },
    [] { return 0; },
    [](int) {},
    [] { return 0; },
    [](int, int) {},
    [] {
        for (int &p : sPair) p = -1;
    },
};

void SetUp(int blowPairs) {
    BenchBattle_TenInNeutral();
    BtlClash_SetNeighboursForTest(&kTag);
    for (int &p : sPair) p = -1;
    TagClash_Reset();
    for (int i = 0; i < 10; ++i) BtlChar_Get(i)->act.current = i < 2 * blowPairs ? 250 : 252;
}

// Exchanges that time out or finish are opened again, so every frame has the same work.
void Reopen(int blowPairs) {
    for (int a = 2 * blowPairs; a < 10; a += 2)
        if (TagClash_GetRecord(a) == &BtlChar_Header()->clash.c) TagClash_BeginVanish(a, a + 1);
}

void Run(benchmark::State &state, int blowPairs) {
    SetUp(blowPairs);
    for (auto _ : state) {
        Reopen(blowPairs);
        BtlClash_Update();
        benchmark::DoNotOptimize(BtlChar_Header()->clash.clashState);
    }
    BtlClash_SetNeighboursForTest(nullptr);
    Bench_Budget(state, 20);
}

// Five blow clashes: all ten actors trade blows.
void BM_ClashUpdateFiveBlowClashes(benchmark::State &state) { Run(state, 5); }
// Three blow clashes and two exchanges.
void BM_ClashUpdateBlowsAndTwoExchanges(benchmark::State &state) { Run(state, 3); }
BENCHMARK(BM_ClashUpdateFiveBlowClashes);
BENCHMARK(BM_ClashUpdateBlowsAndTwoExchanges);
}  // namespace
