// Ground dust with both pools full: every frame two landings and a burst are asked for (they get
// what the pools have left), and the slide and dash of fighters 0 and 1 keep emitting, so pieces
// die and are taken again as they step. One update walk and one draw walk a frame; the figure is
// the time per frame (budget: 0.5 ms). Arc chains likewise: ten effects keep all 16 strand slots
// asked for with the node pool full, strands ending and starting again as they go. The third run
// adds streaks (three effects sharing the whole pool of 360, world and screen space) and shot
// lines (both requests busy every frame and the 200-line pool topped up with long-lived lines),
// all with the dust, on one root; its argument 15 runs the four families together (the arcs as
// above), the frame the budget of 0.5 ms is for.
#include <benchmark/benchmark.h>

#include "../tests/support/eft_arc_file.h"
#include "battle/effect_prims/eft_chain.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_shot_fx.h"
#include "battle/effect_prims/eft_streak.h"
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

// Ten arcs asking for every strand slot (the chain manager is on the root).
void StartArcs() {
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
}

int ArcNodesUsed() {
    int used = 0;
    if (const EftChainMgr *m = EftChain_GetMgr())
        for (const EftArcNode &n : m->pool) used += n.flags ? 1 : 0;
    return used;
}

void BM_ArcChainsFullPool(benchmark::State &state) {
    EftBench_StartFamilyWorld();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    BtlTaskList_AddTail(root, &gEftChainMgrClass, 0);
    StartArcs();
    for (int i = 0; i < 60; i++) ArcFrame(root);
    for (auto _ : state) ArcFrame(root);
    state.counters["nodes"] = ArcNodesUsed();
    Bench_Budget(state, 500);
    BtlTaskList_DestroyRoot();
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
BENCHMARK(BM_ArcChainsFullPool)->Unit(benchmark::kMicrosecond);

// Streak records in the program image: a screen band and a world band at the owner's distance.
EftStreakDef sStreakDef[2];
Vec4 sStreakColours[kEftStreakColours];
const EftStreakNeighbours kStreakN = {[] { return 0; },
                                      [](int) { return 1; },
                                      [] { return 0; },
                                      [](int) { return 0; },
                                      [](int) { return 1; },
                                      [](int id, int, Vec4 *o) { *o = P(id * 40 - 20, -50, 200); },
                                      [](int) { return f32::fromInt(100); },
                                      [](int i) -> GAddr {
                                          if (i == kEftStreakColourEntry) return Port_Addr(&sStreakColours[0]);
                                          return i >= kEftStreakDefEntry && i < kEftStreakDefEntry + kEftStreakKinds
                                                     ? Port_Addr(&sStreakDef[(i - kEftStreakDefEntry) & 1])
                                                     : 0;
                                      }};
// Nothing stopped or hidden: the scene's own answers need a running battle.
const EftFamilyNeighbours kGates = {[](int, int) { return 0; }, [](int, int) { return 0; }, [](int) { return 1; }};
const EftShotFxNeighbours kShotN = {[] { return 0; },
                                    [](int id, int n, Vec4 *o) { *o = P(id * 40 - 20 + n, -n * 4, 200); },
                                    [](int) { return f32::fromInt(100); }, [](int) -> GAddr { return 0; }};

void StreakRecords() {
    for (int k = 0; k < 2; k++) {
        EftStreakDef &d = sStreakDef[k];
        d = EftStreakDef{};
        d.widthMin = f32::fromInt(2);
        d.lengthMin = f32::fromInt(30);
        d.lengthRange = f32::fromInt(20);
        d.lifeMin = kHalf;
        d.lifeRange = kHalf;
        d.delayMax = f32::fromInt(3);
        d.startDelay = kMinusOne;
        d.posMin = f32::fromInt(-40);
        d.posRange = f32::fromInt(80);
        d.speedMin = kOne;
        d.speedRange = kOne;
        d.spread = f32::fromInt(60);
        d.hole = F32(0x3E800000);  // a quarter
        d.space = k ? kStreakSpaceWorldAtOwner : kStreakSpaceScreen;
        d.count = kEftStreakPool / kEftStreakEffects;
    }
    for (Vec4 &c : sStreakColours) c = Vec4{f32::fromInt(200), f32::fromInt(220), f32::fromInt(255), f32::fromInt(128)};
}

// Keeps both requests busy and the line pool full of long-lived growing, fading lines.
void TopUpLines() {
    for (int id = 0; id < 2; id++) EftShotFx_Start(id, id ? kShotFxAppear : kShotFxVanish);
    const Vec4 off = P(3, 4, 0);
    for (int i = 0; EftShotFx_GetMgr()->count < kEftShotFxLines; i++) {
        const Vec4 at = P((i % 20) * 4 - 40, -(i % 7) * 10, 220);
        EftShotFx_Add(&at, &off, kOne, f32::fromInt(20), kHalf, f32::fromInt(-10), kOne, f32::fromInt(80),
                      f32::fromInt(10), 0, 0, kShotLineShown | kShotLineFadeOut | kShotLineGrow, 0);
    }
}

// Argument: the families on the root (1 dust, 2 streaks, 4 shot lines, 8 arc chains).
enum : int { kWithDust = 1, kWithStreaks = 2, kWithLines = 4, kWithArcs = 8 };

void BM_DustStreaksShotLinesFullPools(benchmark::State &state) {
    const int with = static_cast<int>(state.range(0));
    EftBench_StartFamilyWorld();
    EftGndDust_SetNeighboursForTest(&kN);
    EftStreak_SetNeighboursForTest(&kStreakN);
    EftShotFx_SetNeighboursForTest(&kShotN);
    EftFamily_SetNeighboursForTest(&kGates);
    StreakRecords();
    BtlTaskList *root = BtlTaskList_CreateRoot(4, 0);
    if (with & kWithDust) BtlTaskList_AddTail(root, &gEftGndDustMgrClass, 0);
    if (with & kWithLines) BtlTaskList_AddTail(root, &gEftShotFxClass, 0);
    if (with & kWithStreaks) BtlTaskList_AddTail(root, &gEftStreakMgrClass, 0);
    if (with & kWithArcs) {
        BtlTaskList_AddTail(root, &gEftChainMgrClass, 0);
        StartArcs();
    }
    for (int id = 0; id < 2; id++) {
        EftGndDust_SetSlide(id, 0, kOne);
        EftGndDust_SetDash(id, 0, kOne);
    }
    for (int k = 0; k < kEftStreakEffects; k++) EftStreak_Start(k & 1, k, k, f32::fromInt(k));
    auto step = [&] {
        if (with & kWithLines) TopUpLines();
        Frame(root);
        sArcSet.kept = 0;
    };
    for (int i = 0; i < 60; i++) step();
    for (auto _ : state) step();
    int streaks = 0;
    if (const EftStreakMgr *m = EftStreak_GetMgr())
        for (const EftStreak &s : m->pool) streaks += (s.flags & kStreakInUse) != 0;
    state.counters["pieces"] = EftGndDust_GetMgr() ? EftGndDust_GetMgr()->count : 0;
    state.counters["streaks"] = streaks;
    state.counters["lines"] = EftShotFx_GetMgr() ? EftShotFx_GetMgr()->count : 0;
    state.counters["nodes"] = ArcNodesUsed();
    Bench_Budget(state, 500);
    BtlTaskList_DestroyRoot();
    EftGndDust_SetNeighboursForTest(nullptr);
    EftStreak_SetNeighboursForTest(nullptr);
    EftShotFx_SetNeighboursForTest(nullptr);
    EftFamily_SetNeighboursForTest(nullptr);
    EftGfx_SetNeighboursForTest(nullptr);
    Ot_Term();
    BtlPool_SetHooksForTest(nullptr);
}
BENCHMARK(BM_DustStreaksShotLinesFullPools)
    ->Arg(kWithStreaks)
    ->Arg(kWithLines)
    ->Arg(kWithDust | kWithStreaks | kWithLines)
    ->Arg(kWithDust | kWithStreaks | kWithLines | kWithArcs)
    ->Unit(benchmark::kMicrosecond);
}  // namespace
