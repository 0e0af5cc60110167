// The fighters' four whole-field update stages (input, main, post scene, end frame) for a duel and
// for a full tag-team field, in time per frame; divide by the fighter count for the cost per
// fighter. Every stage entry scans all 317 flag stamps of each fighter, which is most of the work.
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "battle/fighter/btl_char.h"
#include "bench_battle_world.h"
#include "port/core/memory.h"
#include "sys/heap.h"

namespace {
// A tenth of the ten-fighter frame's 0.8 ms: 8 us a fighter.
constexpr double kPerFighterBudgetUs = 8;

void Setup(int n) {
    BenchBattle_ResetFighters();
    BtlChar_AllocAll(n);
    BtlChar_Header()->started = 1;
}

void BM_FighterStages(benchmark::State &state) {
    int n = static_cast<int>(state.range(0));
    Setup(n);
    for (auto _ : state) {
        BtlChars_UpdateInput();
        BtlChars_UpdateMain();
        BtlChars_PostScene();
        BtlChars_EndFrame();
        benchmark::DoNotOptimize(BtlChar_GetFrame());
    }
    state.counters["fighters"] = n;
    state.counters["per_fighter"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    Bench_Budget(state, kPerFighterBudgetUs * n);
}
BENCHMARK(BM_FighterStages)->Arg(2)->Arg(10);
}  // namespace
