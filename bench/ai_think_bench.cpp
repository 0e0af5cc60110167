// The computer opponent's per-frame thinking for a full tag-team field: ten computer actors, each
// sensed and then walked through eight rule lists of 64 rules (lists 7, 4, 0 and the chosen
// one). The budget is 0.3 ms per battle frame with no allocation; "allocs_per_frame" must stay 0.
// Worst case: every situation bit set, so every rule is looked at and every group draws.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_budget.h"
#include "../tests/ai/ai_data_fixture.h"
#include "../tests/support/ai_think_world.h"
#include "alloc_count.h"
#include "battle/ai/btl_ai_rules.h"
#include "battle/ai/btl_ai_sense.h"
#include "maths/rand.h"

namespace {
using ai_test::AiDataSpec;
using ai_test::Rule;

constexpr int kActors = 10;
constexpr int kRulesPerList = 64;

alignas(32) BtlAi sAi;
alignas(16) BtlAiWork sExtra[kActors - 2];

BtlAiNeighbours sNb;

BtlAiWork *Work(int actor) { return actor < 2 ? &sAi.work[actor] : &sExtra[actor - 2]; }

void Setup() {
    // Codes: 2 true, 3 percent, 36 basic (column code 1 of every class), 60 act rate, 1 false.
    D_002EDA70[1] = 0;
    D_002EDA70[2] = 1;
    D_002EDA70[3] = 2;
    D_002EDA70[36] = 35;
    D_002EDA70[60] = 56;
    for (auto &row : D_002EDC70) row[0] = 1;
    D_002EDDC0[0] = 20;
    static AiDataSpec spec;
    for (AiThRates *t : {&spec.profile.lo, &spec.profile.hi}) {
        for (auto &row : t->basic) row[0] = 3;
        t->act[0] = 50;
        for (auto &row : t->tblF) row[0] = 60;
    }
    for (int l = 0; l < kAiThLists; ++l) {
        spec.lists[l].clear();
        // Groups of four rules over the classed groups and the gated ones; each rule passes
        // seven conditions (rolls and roulettes among them) and fails at the last.
        for (int n = 0; n < kRulesPerList; ++n) {
            const int group = n / 4 < 14 ? 7 + n / 4 : 29 + (n / 4 - 14) * 7;
            spec.lists[l].push_back(
                Rule(group, {{2, 0}, {3, 100}, {36, 0}, {60, 0}, {2, 0}, {3, 100}, {2, 0}, {1, 0}}, 9));
        }
    }
    sNb = ai_world::Neighbours();
    BtlAi_SetNeighboursForTest(&sNb);
    ai_test::WritePack(spec);
    ai_world::Bind(&sAi);
    for (int a = 0; a < kActors; ++a) ai_world::ReadyActor(Work(a), a, 29);
    Rand_Seed(1);
}

void Frame(bool everyBit) {
    for (int a = 0; a < kActors; ++a) {
        BtlAiWork *w = Work(a);
        BtlAiSense_Update(w);
        if (everyBit) w->status.flags = ~u64{0};
        AiThink_Think(w);
    }
}

void Run(benchmark::State &state, bool everyBit) {
    Setup();
    RunFramesCountingAllocs(state, [&] {
        Frame(everyBit);
        benchmark::DoNotOptimize(sAi);
    });
    ai_world::Release();
    Bench_Budget(state, 300);
}

void BM_SenseAndThinkTenActors(benchmark::State &state) { Run(state, false); }
void BM_SenseAndThinkTenActorsEveryRule(benchmark::State &state) { Run(state, true); }
BENCHMARK(BM_SenseAndThinkTenActors)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SenseAndThinkTenActorsEveryRule)->Unit(benchmark::kMicrosecond);
}  // namespace
