// Character queries as effects and the computer opponent ask them, thousands a frame: a mix of
// gauge, flag, pose, action and side queries by object id over a field of ten fighters, each
// finding its fighter with BtlChar_FindByObjId. The time is per query.
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "battle/fighter/btl_capi.h"
#include "bench_battle_world.h"

namespace {
void Setup(int n) {
    BenchBattle_ResetFighters();
    BtlChar_AllocAll(n);
    // Object ids 0..n-1, so the lookups scan the whole field on average.
    for (int i = 0; i < n; ++i) BtlChar_Get(i)->objId = i;
}

constexpr int kQueries = 8;
// Thousands of queries a frame within 5 % of the ten-fighter frame's 0.8 ms: 20 ns a query.
constexpr double kQueryBudgetUs = 0.02;

void BM_QueryMix(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    Setup(n);
    int id = 0;
    for (auto _ : state) {
        Vec4 pos;
        int sum = BtlCharApi_GetHp(id);
        sum += BtlCharApi_IsOnGround(id);
        sum += BtlCharApi_IsInTechnique(id);
        sum += BtlCharApi_GetAction(id);
        sum += BtlCharApi_GetKi(id);
        sum += BtlSide_GetBlast(id);
        BtlCharApi_GetPos(id, &pos);
        sum += BtlCharApi_IsFrozen(id);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(pos);
        id = id + 1 < n ? id + 1 : 0;
    }
    state.counters["per_query"] =
        benchmark::Counter(kQueries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Bench_Budget(state, kQueries * kQueryBudgetUs);
}
BENCHMARK(BM_QueryMix)->Arg(2)->Arg(10);
}  // namespace
