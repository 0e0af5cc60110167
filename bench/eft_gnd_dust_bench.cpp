// Ground dust with both pools full: every frame two landings and a burst are asked for (they get
// what the pools have left), and the slide and dash of fighters 0 and 1 keep emitting, so pieces
// die and are taken again as they step. One update walk and one draw walk a frame; the figure is
// the time per frame (budget: 0.5 ms).
#include <benchmark/benchmark.h>

#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_prims.h"
#include "bench_budget.h"
#include "eft_family_world.h"
#include "gfx/ot.h"

namespace {
const EftGndDustNeighbours kN = {[] { return 0; }, [](int id, Vec4 *o) { *o = P(id * 40 - 20, 0, 200); },
                                 [](int, Vec4 *o) { *o = P(1, 0, 0); }, [](int) { return kOne; },
                                 [](int) -> GAddr { return 0; }};

void Frame(BtlTaskList *root) {
    Ot_Reset();
    for (int i = 0; i < 2; i++) {
        const Vec4 at = P(i * 60 - 30, 0, 250);
        EftGndDust_SpawnLanding(i, &at, nullptr, kOne);
    }
    EftGndDust_SpawnBurst(1, kOne, kOne);
    BtlTaskList_Update(root);
    BtlTaskList_Draw(root);
    EftVram_Reset();
}

void BM_GroundDustFullPools(benchmark::State &state) {
    EftBench_StartFamilyWorld();
    EftGndDust_SetNeighboursForTest(&kN);
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    BtlTaskList_AddTail(root, &gEftGndDustMgrClass, 0);
    for (int id = 0; id < 2; id++) {
        EftGndDust_SetSlide(id, 0, kOne);
        EftGndDust_SetDash(id, 0, kOne);
    }
    for (int i = 0; i < 60; i++) Frame(root);
    for (auto _ : state) Frame(root);
    state.counters["pieces"] = EftGndDust_GetMgr()->count;
    Bench_Budget(state, 500);
    BtlTaskList_DestroyRoot();
    EftGndDust_SetNeighboursForTest(nullptr);
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
BENCHMARK(BM_GroundDustFullPools)->Unit(benchmark::kMicrosecond);
}  // namespace
