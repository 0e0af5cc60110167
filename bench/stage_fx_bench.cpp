// The stage effects of a busy stage in one frame: the stage layer over a built stage file with 30
// weather particles, four smoke sources of 40 puffs each (after their pre-roll) and the two bound
// walls up at the arena's edge in front of the camera. One update walk and one draw walk a frame;
// the figure is the time per frame (budget: 0.2 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/support/battle_fakes/stage_file_builder.h"
#include "../tests/support/eft_files.h"
#include "battle/effect_stage/eft_bound.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_weather.h"
#include "bench_budget.h"
#include "stage_layer_world.h"
#include "../tests/support/stage_neighbours.h"
#include "gfx/ot.h"

namespace {
constexpr int kSources = 4;

// In the program image, below 4 GB, so game addresses can hold them.
alignas(16) EftSmokeSrc sSrc[kSources];
alignas(16) StgWeatherRec sWeather;

const EftStageNeighbours kN = [] {
    EftStageNeighbours n = StageTest_QuietNeighbours();
    n.fxResB = [] { return kSources; };
    n.fxResB2 = []() -> GAddr { return Port_Addr(sSrc); };
    n.innerRadius = [] { return f32::fromInt(300); };
    // Fighters 0 and 1 at the edge, ahead of the camera and to its left.
    n.nodePos = [](int obj, int, Vec4 *o) { *o = obj & 1 ? P(-200, 0, 200) : P(0, 0, 280); };
    n.weatherRec = []() -> GAddr { return Port_Addr(&sWeather); };
    return n;
}();

std::vector<u8> Tex(u32 n) {
    return EftTexFile(n, [](u32, u32 x, u32) { return x & 7; }, [](u32, u32 i) { return 0x80FFFFFFu - i; });
}

void Frame(BtlTaskList *root) {
    Ot_Reset();
    BtlTaskList_Update(root);
    BtlTaskList_Draw(root);
    EftVram_Reset();
}

void BM_StageEffectsFrame(benchmark::State &state) {
    sWeather = StgWeatherRec{};
    sWeather.size = kOne;
    sWeather.flags = kStgWeatherOn;
    sWeather.count = kEftWeatherPtcls;
    for (int i = 0; i < kSources; i++) {
        EftSmokeSrc &s = sSrc[i];
        s = EftSmokeSrc{};
        s.pos[0] = f32::fromInt(i * 60 - 90);
        s.pos[2] = f32::fromInt(300);
        s.damp = F32(0x3F7AE147);  // 0.98
        s.size = F32(0x3E800000);  // 0.25
        s.speed = kOne;
        s.lifeBase = 200;  // every puff outlives the pre-roll: 40 live
        s.rate = 1;
        const u8 amb[4] = {40, 50, 60, 120}, dif[4] = {100, 100, 100, 0};
        memcpy(s.ambient, amb, 4);
        memcpy(s.diffuse, dif, 4);
    }
    const float wall[15] = {100, 200, 0, 0, 0, 100, 150, 0.5f, 0.25f, 100, 0, 0.01f, 0, 0.05f, 0};
    std::vector<u8> param(60), colour(12);
    memcpy(param.data(), wall, sizeof wall);
    const s32 otZ = 5;
    memcpy(&param[56], &otZ, 4);
    const float rgb[3] = {200, 100, 50};
    memcpy(colour.data(), rgb, sizeof rgb);
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.fxEntries = {{kEftEntryWeatherTex, Tex(2)}, {kEftEntryWallTex, Tex(1)}, {kEftEntryWallColor, colour},
                   {kEftEntryWallParam, param},  {kEftEntryFxTex, Tex(3)}};
    BtlTaskList *root = EftBench_StartStageLayer(state, &kN, b.Build());
    if (!root) return;
    if (!EftWeather_Get() || !EftSmokeMgr_Get() || !EftBoundMgr_Get()) {
        state.SkipWithError("the stage layer did not start weather, smoke and walls");
        return;
    }
    for (int i = 0; i < 10; i++) Frame(root);
    for (auto _ : state) Frame(root);
    int puffs = 0, sources = 0;
    for (GAddr t = Port_Ptr<BtlTaskList>(EftSmokeMgr_Get()->list)->head; t; t = Port_Ptr<BtlTask>(t)->next, sources++)
        for (const EftSmokePart &p : Port_Ptr<EftSmoke>(Port_Ptr<BtlTask>(t)->work)->part) puffs += p.life ? 1 : 0;
    int walls = 0;
    for (GAddr t = EftBoundMgr_GetList() ? EftBoundMgr_GetList()->head : 0; t; t = Port_Ptr<BtlTask>(t)->next)
        walls += Port_Ptr<EftBoundChar>(Port_Ptr<BtlTask>(t)->work)->wall.active;
    state.counters["particles"] = EftWeather_GetCount();
    state.counters["sources"] = sources;
    state.counters["puffs"] = puffs;
    state.counters["walls"] = walls;
    Bench_Budget(state, 200);
    EftBench_EndStageLayer();
}
BENCHMARK(BM_StageEffectsFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
