// One frame's action update for a full field of ten fighters whose handlers do nothing: the cost
// of the machine itself (decide, forced rules, change point, run, gauge and timer upkeep).
// Budget: 30 us a frame for the ten.
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "battle/action/btl_act.h"
#include "bench_battle_world.h"

namespace {
void BM_ActionUpdateTenFighters(benchmark::State &state) {
    BenchBattle_TenInNeutral();
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            BtlChar *c = BtlChar_Get(i);
            // Every eighth frame a reaction arrives, so the change point and both handlers run too.
            if ((frame + i) % 8 == 0) c->react.reaction = 5;
            BtlAct_Update(c);
            c->react.reaction = 1;
        }
        ++frame;
        benchmark::DoNotOptimize(BtlChar_Get(0)->act.current);
    }
    state.counters["per_fighter"] =
        benchmark::Counter(10.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Bench_Budget(state, 30);
}
BENCHMARK(BM_ActionUpdateTenFighters);
}  // namespace
