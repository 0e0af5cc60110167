// A ten-actor frame's tag work: the pair upkeep, the ten command pads and the roster queries the
// fighters, hits and cameras make (2,000 a frame). Budgets: 20 ns a query, 50 us a frame.
#include <benchmark/benchmark.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/tag_online.h"
#include "battle/tag/tag_battle.h"
#include "bench_battle_world.h"
#include "bench_budget.h"

namespace {
constexpr int kQueries = 2000;

void SetUp() {
    BenchBattle_TenInNeutral();
    TagBattle_SetCountForSetup(10);
    TagBattle_ResetPairs();
    // Two pairs in a throw keep the upkeep busy.
    TagBattle_ReservePair(0, 1);
    TagBattle_ReservePair(4, 7);
    BtlChar_Get(0)->act.current = 185;
    BtlChar_Get(4)->act.current = 185;
}

// One round of eight queries; `k` varies the actors so no answer is hoisted.
int Queries(int rounds) {
    int sum = 0;
    for (int k = 0; k < rounds; k++) {
        const int a = k % 10, b = (k * 7 + 3) % 10;
        sum += TagBattle_Target(a);
        sum += TagBattle_Team(b);
        sum += TagBattle_Allied(a, b);
        sum += TagBattle_CanInteract(a, b);
        sum += TagBattle_Pair(a);
        sum += TagBattle_CombatDamage(a, b, 100);
        sum += TagBattle_Boss(b);
        sum += TagBattle_CameraActor(a);
    }
    return sum;
}

void BM_TagQuery(benchmark::State &state) {
    SetUp();
    for (auto _ : state) benchmark::DoNotOptimize(Queries(kQueries / 8));
    state.SetItemsProcessed(state.iterations() * kQueries);
    Bench_Budget(state, kQueries * 0.020);
    TagBattle_End();
}

void BM_TagFrame(benchmark::State &state) {
    SetUp();
    for (auto _ : state) {
        TagBattle_UpdatePairs();
        TagOnline_CommandPads();
        benchmark::DoNotOptimize(Queries(kQueries / 8));
    }
    Bench_Budget(state, 50);
    TagBattle_End();
}
BENCHMARK(BM_TagQuery);
BENCHMARK(BM_TagFrame);
}  // namespace
