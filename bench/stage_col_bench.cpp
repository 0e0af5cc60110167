// Stage collision: a segment trace across a 20,000-triangle stage of four zones (target 25 us),
// and one frame's push and ground probe for ten fighters (target 0.2 ms), standing on the floor
// and walking, over floor tiles of 10 units (two zones beside the dense ones) and over the dense
// 2-unit tiles themselves (about 200 triangles under each body sphere).
#include <benchmark/benchmark.h>

#include "bench_budget.h"

#include <cstring>
#include <vector>

#include "../tests/support/battle_fakes/stage_file_builder.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_load.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "port/core/memory.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
u32 sCommon[28];
BobjWork sWork[10];
BtlObj sObj[10];

f32 F(float v) {
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}
Vec4 P(float x, float y, float z) { return Vec4{F(x), F(y), F(z), kOne}; }

// Four 100 x 100 zones in a row, each a 50 x 50 grid of floor squares (5,000 triangles) whose
// height rolls a little, so boxes overlap as on a real stage.
void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    Port_MapFixedRegions();
    Heap_ResetForTest();
    Vu0_Init();
    Common_Res() = Port_Addr(sCommon);
    StageFileBuilder b;
    for (int zi = 0; zi < 6; zi++) {
        std::vector<StgBuildTri> tris;
        float x0 = 100.0f * static_cast<float>(zi);
        const int n = zi < 4 ? 50 : 10;  // 2-unit tiles, then 10-unit tiles
        const float step = 100.0f / static_cast<float>(n);
        for (int i = 0; i < n; i++)
            for (int k = 0; k < n; k++) {
                float xa = x0 + step * static_cast<float>(i), za = -50 + step * static_cast<float>(k);
                float y = static_cast<float>((i + k) % 3) * 0.25f;
                for (const StgBuildTri &t : StageFileBuilder::Floor(xa, za, xa + step, za + step, y)) tris.push_back(t);
            }
        StgBuildZone z{x0 + 50, 0, 50, 50, b.AddMesh(tris), {}, {}};
        if (zi > 0) z.near.push_back(zi - 1);
        if (zi < 5) z.near.push_back(zi + 1);
        b.zones.push_back(z);
    }
    std::vector<u8> f = b.Build();
    GAddr file = Heap_Alloc(static_cast<int>(f.size()), 64, 0, 2);
    memcpy(Port_Ptr(file), f.data(), f.size());
    BtlLoad_Res()->stage = file;
    BtlLoad_Res()->stageSize = static_cast<s32>(f.size());
    StgModel_InitStage();
    if (!BtlStage_IsReady()) abort();
    for (int i = 0; i < 10; i++) {
        BtlObj &o = sObj[i];
        o.charaWork = Port_Addr(&sWork[i]);
        o.scale = kOne;
        o.body.radius = o.body.curRadius = F(10);
        o.body.prev = Port_Addr(&o.body.sphere[0]);
        o.body.cur = Port_Addr(&o.body.sphere[1]);
    }
}

// Down through the four zones into the floor near the far end: every tile under the last zone's
// part of the segment is tested (about 900 triangles).
void BM_TraceSegment(benchmark::State &state) {
    Setup();
    ColSeg seg{P(10, -40, -40), P(390, 5, 40)};
    int hits = 0;
    for (auto _ : state) hits += StgCol_TraceSegment(&seg);
    if (!hits) state.SkipWithError("the trace found no floor");
}
BENCHMARK(BM_TraceSegment)->Unit(benchmark::kMicrosecond);

// A line of sight at chest height through all four zones, hitting nothing.
void BM_TraceSegmentSight(benchmark::State &state) {
    Setup();
    ColSeg seg{P(10, -20, -40), P(390, -20, 40)};
    int hits = 0;
    for (auto _ : state) hits += StgCol_TraceSegment(&seg);
    if (hits) state.SkipWithError("the line of sight hit the floor");
}
BENCHMARK(BM_TraceSegmentSight)->Unit(benchmark::kMicrosecond);

// Argument: the x where the ten fighters start (400: the 10-unit tiles, 20: the 2-unit tiles).
void BM_TenFightersPushAndGround(benchmark::State &state) {
    Setup();
    const float x0 = static_cast<float>(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < 10; i++) {
            BtlObj &o = sObj[i];
            float x = x0 + 17.0f * static_cast<float>(i) + static_cast<float>(frame % 7);
            // Centres 9.9 above the floor: the spheres rest on the higher tiles and pass the others.
            Vec4 a = P(x - 3, -9.9f, static_cast<float>(i) * 5 - 25), c = P(x, -9.9f, static_cast<float>(i) * 5 - 25);
            ColSphere_Set(&o.body.sphere[0], &a, F(10));
            ColSphere_Set(&o.body.sphere[1], &c, F(10));
            o.xf.pos = c;
            StgCol_UpdateFighter(&o, 0, 1);
            StgGround_UpdateFighter(&o);
        }
        ++frame;
    }
    Bench_Budget(state, 200);
}
BENCHMARK(BM_TenFightersPushAndGround)->Arg(420)->Arg(20)->Unit(benchmark::kMillisecond);
}  // namespace
