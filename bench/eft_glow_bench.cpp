// Ten fighters' aura lightning and glow: every fighter's lightning switched on and its glow
// requested (the seventy tongue records are shared, so some glows run short), bursts every few
// frames with bolts retracting and flashes fading. One update walk and one draw walk a frame,
// textures placed; the figure is the time per frame (budget: 1 ms, with the aura's own flames
// still to come).
#include <benchmark/benchmark.h>

#include <cstring>

#include "../tests/support/eft_files.h"
#include "../tests/support/eft_glow_file.h"
#include "battle/effect_chara/eft_bolt.h"
#include "battle/effect_chara/eft_glow.h"
#include "battle/effect_prims/eft_family.h"
#include "bench_budget.h"
#include "eft_family_world.h"
#include "gfx/ot.h"

namespace {
constexpr int kFighters = 10;

GAddr sPairs, sCfg, sTex;
GAddr Low(const std::vector<u8> &b) {
    void *p = Port_LowAlloc((b.size() + 63) & ~size_t{63});
    std::memcpy(p, b.data(), b.size());
    return Port_Addr(p);
}
void Node(int o, int n, Vec4 *out) {
    *out = Vec4{f32::fromInt(o * 12 - 60 + (n % 3) * 2), f32::fromInt((n % 50) / 2 - 12), f32::fromInt(250), kOne};
}
int Zero(int) { return 0; }
int One(int) { return 1; }
f32 Height(int) { return F32(0x419ACCCC); }
const EftBoltNeighbours kBoltN = {
    [] { return kFighters; },
    [](int i) -> GAddr { return i == kEftBoltPairEntry ? sPairs : i == kEftBoltTexEntry || i == kEftBoltFlashTexEntry ? sTex : 0; },
    [](int i) -> s32 { return i == kEftBoltPairEntry ? 160 : 0; },
    Zero, Height, Zero, Node, [] { return 0; }, Zero, Zero, One, Zero, One, Zero};
const EftGlowNeighbours kGlowN = {
    [] { return kFighters; },
    [](int i) -> GAddr { return i == kEftGlowCfgEntry ? sCfg : i == kEftGlowTexEntry || i == kEftGlowPairTexEntry ? sTex : 0; },
    [](int i) -> s32 { return i == kEftGlowCfgEntry ? static_cast<s32>(sizeof(EftGlowCfg)) : 0; },
    Zero, [](int o) { return o % 11; }, Height, [](int o) { return 1 + (o % 3) * 2; }, Node,
    [](int, Vec4 *o) { *o = Vec4{kZero, kZero, kOne, kZero}; }, [](int, Vec4 *o) { *o = Vec4{}; },
    [](int) { return kZero; }, [](int, Vec4 *o) { *o = Vec4{}; }, [] { return 0; }, Zero, One, Zero, Zero,
    [] { return 0; }};

void Frame(BtlTaskList *root) {
    Ot_Reset();
    BtlTaskList_Update(root);
    BtlTaskList_Draw(root);
    EftVram_Reset();
}

void BM_TenFightersLightningAndGlow(benchmark::State &state) {
    EftBench_StartFamilyWorld();
    sPairs = Low(EftBoltFile_Pairs());
    sCfg = Low(EftGlowFile_Bytes(EftGlowFile_Plain()));
    sTex = Low(EftTexFile(
        12, [](u32, u32, u32) { return 1u; }, [](u32 k, u32 i) { return i == 1 ? 0x80FF8000u + k : 0u; }));
    EftBolt_SetNeighboursForTest(&kBoltN);
    EftGlow_SetNeighboursForTest(&kGlowN);
    BtlTaskList *root = BtlTaskList_CreateRoot(4, 0);
    BtlTaskList_AddTail(root, &gEftBoltMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftGlowMgrClass, 0);
    if (!EftBolt_GetPool() || !EftGlow_GetMgr()) {
        state.SkipWithError("no managers");
        return;
    }
    for (int o = 0; o < kFighters; o++) {
        EftBolt_Enable(o);
        EftGlow_Request(o, 0);
    }
    for (int i = 0; i < 30; i++) Frame(root);
    for (auto _ : state) Frame(root);
    state.counters["tongues"] = EftGlow_LiveCount(-1);
    Bench_Budget(state, 1000);
    BtlTaskList_DestroyRoot();
    EftBolt_SetNeighboursForTest(nullptr);
    EftGlow_SetNeighboursForTest(nullptr);
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
BENCHMARK(BM_TenFightersLightningAndGlow)->Unit(benchmark::kMicrosecond);
}  // namespace
