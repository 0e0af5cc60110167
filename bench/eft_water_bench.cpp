// Stage water with every pool kept full and 100 bubbles: each frame two fighters' wakes run, two
// splashes, two shot trails and a mist burst are asked for (they get what the pools have left),
// the bubbles' dive bursts are restarted and the camera sits under the surface so its bubbles
// drift past. One update, post-update and draw walk a frame; the figure is the time per frame
// (budget: 0.5 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/support/eft_files.h"
#include "battle/effect_stage/eft_bubble.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_water.h"
#include "bench_budget.h"
#include "stage_layer_world.h"
#include "../tests/support/stage_neighbours.h"
#include "gfx/ot.h"

namespace {
f32 Fl(int v) { return f32::fromInt(v); }

const EftStageNeighbours kStage = StageTest_QuietNeighbours();
// The surface 10 above the camera (y 0; y points down), fighters standing in it ahead.
const EftWaterNeighbours kWater = {
    [](f32 *y) {
        *y = Fl(-10);
        return 1;
    },
    [] { return 3; },
    [] { return 2; },
    [] { return 0; },
    [] { return 0; },
    [](int) { return 0; },
    [](int o, Vec4 *p) { *p = Vec4{Fl(o * 60 - 30), Fl(40), Fl(250), kOne}; },
    [](int, Vec4 *d) { *d = Vec4{kZero, kZero, kOne, kZero}; },
    [](int) { return Fl(12); },
    [](int) { return Fl(100); },
    [](int) { return Fl(40); },
    [](int) { return 1; },
    [](const Vec4 *, int, int, f32, f32) {},
    [](int o, int node, Vec4 *p) { *p = Vec4{Fl(o * 60 - 30), Fl(40 - node), Fl(250), kOne}; },
    [] { return 0; },
};

// A stage file whose only entry is the effects' texture set: the offset table, then the set.
std::vector<u8> PackFile() {
    const std::vector<u8> tex =
        EftTexFile(9, [](u32, u32 x, u32 y) { return (x + y) & 7; }, [](u32 k, u32 i) { return 0x80F0F0F0u - k - i; });
    constexpr u32 kHead = 128;
    std::vector<u8> f(kHead + tex.size());
    u32 *w = reinterpret_cast<u32 *>(f.data());
    for (int i = 0; i <= kEftStageEntries; i++) w[1 + i] = kHead;
    w[1 + kEftStageEntries] = kHead + static_cast<u32>(tex.size());
    std::memcpy(f.data() + kHead, tex.data(), tex.size());
    return f;
}

alignas(16) EftHitRec sRec[2];

void Frame(BtlTaskList *root, BtlTask *bubbles) {
    Ot_Reset();
    for (int i = 0; i < 2; i++) {
        EftWater_SetWake(i, 0);
        EftWater_AddSplashFor(i, Fl(i * 80 - 40), Fl(-10), Fl(300), kOne, 0, Fl(60));
        EftWater_AddBlastTrail(i, &sRec[i]);
        EftBubble_StartBurst(i);
    }
    EftWater_AddBurst(0, 6, kZero);
    BtlTaskList_Update(root);
    BtlTaskList_PostUpdate(root);
    // Top the bubbles up to the whole pool.
    while (EftBubble_Get() && EftBubble_Get()->count < kEftBubbles) EftBubble_EmitCamera(0);
    BtlTaskList_Draw(root);
    (void)bubbles;
    EftVram_Reset();
}

void BM_WaterFullPoolsAndBubbles(benchmark::State &state) {
    EftWater_SetNeighboursForTest(&kWater);
    for (int i = 0; i < 2; i++) {
        sRec[i] = EftHitRec{};
        sRec[i].prevPos = Vec4{Fl(i * 40), Fl(-12), Fl(200), kOne};
        sRec[i].pos = Vec4{Fl(i * 40 + 8), Fl(-12), Fl(200), kOne};
    }
    BtlTaskList *root = EftBench_StartStageLayer(state, &kStage, PackFile());
    if (!root) return;
    BtlTaskList *fx = EftStage_Get() ? Port_Ptr<BtlTaskList>(EftStage_Get()->list) : nullptr;
    BtlTask *water = fx ? BtlTaskList_AddTail(fx, &gEftWaterClass, 0) : nullptr;
    BtlTask *bubbles = fx ? BtlTaskList_AddTail(fx, &gEftBubbleClass, 0) : nullptr;
    if (!water || !bubbles || !EftWater_Get() || !EftBubble_Get()) {
        state.SkipWithError("the water or the bubbles did not start");
        EftBench_EndStageLayer();
        return;
    }
    for (int i = 0; i < 60; i++) Frame(root, bubbles);
    for (auto _ : state) Frame(root, bubbles);
    const EftWater *w = EftWater_Get();
    state.counters["drops"] = w->dropCount;
    state.counters["sprays"] = w->sprayCount;
    state.counters["rings"] = w->ringCount;
    state.counters["mists"] = w->mistCount;
    state.counters["bubbles"] = EftBubble_Get()->count;
    Bench_Budget(state, 500);
    EftWater_SetNeighboursForTest(nullptr);
    EftBench_EndStageLayer();
}
BENCHMARK(BM_WaterFullPoolsAndBubbles)->Unit(benchmark::kMicrosecond);
}  // namespace
