// Ten fighters' aura lightning and glow: every fighter's lightning switched on and its glow
// requested (the seventy tongue records are shared, so some glows run short), bursts every few
// frames with bolts retracting and flashes fading. One update walk and one draw walk a frame,
// textures placed; the figure is the time per frame. The full frame adds every fighter's aura
// (flames and sparks, bursts in turn, bodies swaying). Budget: 1 ms a frame.
#include <benchmark/benchmark.h>

#include <cstring>

#include "../tests/support/eft_files.h"
#include "../tests/support/eft_glow_file.h"
#include "../tests/support/eft_aura_file.h"
#include "battle/effect_chara/eft_aura.h"
#include "battle/effect_chara/eft_bolt.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_chara/eft_glow.h"
#include "battle/effect_prims/eft_family.h"
#include "bench_budget.h"
#include "eft_family_world.h"
#include "gfx/ot.h"
#include "sys/heap.h"

namespace {
constexpr int kFighters = 10;

GAddr sPairs, sCfg, sTex;
GAddr sAuraRec, sFlameTex, sSparkTex;
int sFrame;
// The fighters' aura commands and the parameter flags that switch the aura's lightning on.
constexpr int kAuraRequest = 0, kAuraBurst = 2, kAuraEndBurst = 3;
constexpr int kBoltParamFlags = 0xC;
GAddr Low(const std::vector<u8> &b) {
    void *p = Port_LowAlloc((b.size() + 63) & ~size_t{63});
    std::memcpy(p, b.data(), b.size());
    return Port_Addr(p);
}
// Texture files are read over their game-heap block's size: they live in the game heap.
GAddr HeapBytes(const std::vector<u8> &b) {
    const GAddr at = Heap_Alloc(static_cast<int>(b.size()), 64, 0, kHeapAny);
    if (at) std::memcpy(Port_Ptr(at), b.data(), b.size());
    return at;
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

// The aura's body: node 3 the centre, 5 the head, 6..17 arms and legs (the synthetic record's
// parts), a fighter's height tall, every fighter swaying a little so flames are born as they move.
void AuraNode(int o, int node, Vec4 *out) {
    static const int kDx[18] = {0, 0, 0, 0, 0, 0, -4, -6, -8, 4, 6, 8, -2, -2, -2, 2, 2, 2};
    static const int kUp[18] = {10, 10, 10, 10, 0, 18, 15, 12, 9, 15, 12, 9, 9, 5, 1, 9, 5, 1};
    const int n = node >= 0 && node < 18 ? node : 3;
    const int sway = (sFrame + o * 3) % 16;
    const int dx = sway < 8 ? sway : 16 - sway;
    *out = Vec4{f32::fromInt(o * 12 - 60 + kDx[n] + dx), f32::fromInt(12 - kUp[n]), f32::fromInt(250), kOne};
}
const EftAuraNeighbours kAuraN = {
    [] { return kFighters; },
    [](int i) -> GAddr {
        return i == kEftAuraDataEntry ? sAuraRec : i == kEftAuraFlameTexEntry ? sFlameTex
                                                 : i == kEftAuraSparkTexEntry ? sSparkTex : 0;
    },
    [] { return 0; }, [] { return 1; }, [] { return 0; }, [](int o) { return o % 11; },
    [](int) { return kBoltParamFlags; },  // the aura keeps every fighter's lightning switched on
    Zero, Height, [](int) { return kZero; }, [](int) { return kZero; }, Zero, AuraNode,
    [](int, Vec4 *o) { *o = Vec4{}; }, [](int, Vec4 *o) { *o = Vec4{kZero, kZero, kOne, kZero}; }, Zero, Zero, Zero,
    Zero, Zero,
    Zero};  // glow active: answered 0 so the flames draw beside the glow (the dearest frame)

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
    sTex = HeapBytes(EftTexFile(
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

int LiveFlames() {
    int n = 0;
    for (int o = 0; o < kFighters; o++) EftAura_EachFlame(o, [&](EftAuraFlame *) { n++; });
    return n;
}

void BM_TenFightersFullAura(benchmark::State &state) {
    constexpr int kBurstEvery = 12;  // frames between one fighter's burst and the next fighter's
    EftBench_StartFamilyWorld();
    EftAura_ResetForTest();
    sFrame = 0;
    sPairs = Low(EftBoltFile_Pairs());
    sCfg = Low(EftGlowFile_Bytes(EftGlowFile_Plain()));
    sTex = HeapBytes(EftTexFile(
        12, [](u32, u32, u32) { return 1u; }, [](u32 k, u32 i) { return i == 1 ? 0x80FF8000u + k : 0u; }));
    sAuraRec = Low(EftAuraFile_Bytes(EftAuraFile_Record()));
    sFlameTex = HeapBytes(EftTexFile(
        14, [](u32, u32 x, u32 y) { return x > 2 && x < 13 && y > 1 && y < 14 ? 1u : 0u; },
        [](u32 k, u32 i) { return i == 1 ? 0x80FFC000u + k : 0u; }));
    sSparkTex = HeapBytes(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; }));
    EftBolt_SetNeighboursForTest(&kBoltN);
    EftGlow_SetNeighboursForTest(&kGlowN);
    EftAura_SetNeighboursForTest(&kAuraN);
    BtlTaskList *root = BtlTaskList_CreateRoot(4, 0);
    BtlTaskList_AddTail(root, &gEftAuraMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftBoltMgrClass, 0);
    BtlTaskList_AddTail(root, &gEftGlowMgrClass, 0);
    if (!EftAura_GetMgr() || !EftBolt_GetPool() || !EftGlow_GetMgr()) {
        state.SkipWithError("no managers");
        return;
    }
    for (int o = 0; o < kFighters; o++) {
        EftAura_Command(o, kAuraRequest);
        EftGlow_Request(o, 0);
    }
    // Each fighter in turn bursts for a few frames then calms, as powering up fighters do.
    const auto step = [&] {
        const int o = (sFrame / kBurstEvery) % kFighters;
        if (sFrame % kBurstEvery == 0) EftAura_Command(o, kAuraBurst);
        if (sFrame % kBurstEvery == kBurstEvery / 2) EftAura_Command(o, kAuraEndBurst);
        Frame(root);
        sFrame++;
    };
    for (int i = 0; i < 60; i++) step();
    for (auto _ : state) step();
    state.counters["flames"] = LiveFlames();
    state.counters["tongues"] = EftGlow_LiveCount(-1);
    if (LiveFlames() == 0) state.SkipWithError("no flames");
    Bench_Budget(state, 1000);
    BtlTaskList_DestroyRoot();
    EftAura_SetNeighboursForTest(nullptr);
    EftBolt_SetNeighboursForTest(nullptr);
    EftGlow_SetNeighboursForTest(nullptr);
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
BENCHMARK(BM_TenFightersFullAura)->Unit(benchmark::kMicrosecond);
}  // namespace
