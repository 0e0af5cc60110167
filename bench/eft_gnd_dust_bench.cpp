// Ground dust with both pools full: every frame two landings and a burst are asked for (they get
// what the pools have left), and the slide and dash of fighters 0 and 1 keep emitting, so pieces
// die and are taken again as they step. One update walk and one draw walk a frame; the figure is
// the time per frame (budget: 0.5 ms). Arc chains likewise: ten effects keep all 16 strand slots
// asked for with the node pool full, strands ending and starting again as they go.
#include <benchmark/benchmark.h>

#include "../tests/support/eft_arc_file.h"
#include "battle/effect_prims/eft_chain.h"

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

// In the program image, below 4 GB, so game addresses can hold them.
EftArcParam sArcParam;
EftArcKeys sArcKeys;
EftAeTexSet16 sArcSet;

void ArcFrame(BtlTaskList *root) {
    Ot_Reset();
    BtlTaskList_Update(root);
    BtlTaskList_Draw(root);
    sArcSet.kept = 0;
    EftVram_Reset();
}

void BM_ArcChainsFullPool(benchmark::State &state) {
    EftBench_StartFamilyWorld();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    BtlTaskList_AddTail(root, &gEftChainMgrClass, 0);
    sArcParam = EftArcFile_PlainParam();
    sArcParam.countBase = kEftChainStrands;
    eft_arc_file::Keys(sArcParam.value[kArcSpawnWait], F32(0x3D088889));  // every other frame
    eft_arc_file::Keys(sArcParam.value[kArcLifeRange], kOne);
    eft_arc_file::Keys(sArcParam.value[kArcJitter], F32(0x3E4CCCCD));
    eft_arc_file::Keys(sArcParam.value[kArcTurnBase], F32(0x3DCCCCCD));
    eft_arc_file::Keys(sArcParam.value[kArcStepYBase], F32(0x3E800000));
    eft_arc_file::Keys(sArcParam.value[kArcWaveYBase], F32(0x3E800000));
    sArcKeys = EftArcFile_WhiteKeys();
    sArcSet = EftAeTexSet16{};
    EftChainArg a{};
    a.dir = P(0, 0, 1);
    a.scale = kOne;
    a.texSet = Port_Addr(&sArcSet);
    a.param = Port_Addr(&sArcParam);
    a.keys = Port_Addr(&sArcKeys);
    for (int i = 0; i < kEftChainEffects; i++) {
        a.pos = P(i * 20 - 90, 0, 250);
        EftChain_SetParam3(EftChain_Create(&a), f32::fromInt(kEftChainMaxNodes));
    }
    for (int i = 0; i < 60; i++) ArcFrame(root);
    for (auto _ : state) ArcFrame(root);
    int used = 0;
    for (const EftArcNode &n : EftChain_GetMgr()->pool) used += n.flags ? 1 : 0;
    state.counters["nodes"] = used;
    Bench_Budget(state, 500);
    BtlTaskList_DestroyRoot();
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
BENCHMARK(BM_ArcChainsFullPool)->Unit(benchmark::kMicrosecond);
}  // namespace
