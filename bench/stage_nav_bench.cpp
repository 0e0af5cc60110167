// Navigation path search over 256 waypoints (target 0.2 ms): a 16 x 16 grid with eight links a
// node whose goal is cut off, so that every other node is opened, expanded and re-sorted before the
// search gives up; the same grid corner to corner; and a chain of 256 end to end.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_budget.h"
#include "../tests/support/battle_fakes/stage_file_builder.h"
#include "../tests/support/battle_fakes/stage_nav_builder.h"
#include "battle/flow/btl_load.h"
#include "battle/stage/stage.h"
#include "port/core/memory.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
u32 sCommon[28];
StgNavPath sPath;
Vec4 sFrom, sTo;

f32 F(float v) {
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}
Vec4 P(float x, float y, float z) { return Vec4{F(x), F(y), F(z), kOne}; }

// Binds a one-zone stage carrying the block and creates the navigation state.
void Setup(const StageNavBuilder &nav) {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        Vu0_Init();
        Common_Res() = Port_Addr(sCommon);
        mapped = true;
    }
    StgNav_Term();
    BtlStage_Term();
    Heap_ResetForTest();
    StageFileBuilder b;
    b.zones.push_back(
        StgBuildZone{0, 0, 1000, 1000, b.AddMesh(StageFileBuilder::Floor(-1000, -1000, 1000, 1000, 0)), {}, {}});
    std::vector<u8> f = b.Build();
    nav.AppendTo(f);
    GAddr file = Heap_Alloc(static_cast<int>(f.size()), 64, 0, 2);
    memcpy(Port_Ptr(file), f.data(), f.size());
    BtlLoad_Res()->stage = file;
    BtlLoad_Res()->stageSize = static_cast<s32>(f.size());
    StgModel_InitStage();
    StgNav_Init();
    if (!StgNav_IsReady()) abort();
}

void Run(benchmark::State &state, const StageNavBuilder &nav, Vec4 from, Vec4 to, int wantCount) {
    Setup(nav);
    sFrom = from, sTo = to;
    for (auto _ : state) {
        StgNav_FindPath(&sFrom, &sTo, &sPath);
        benchmark::DoNotOptimize(sPath.count);
    }
    if (sPath.count != wantCount) state.SkipWithError("unexpected path length");
    Bench_Budget(state, 200);
}

void BM_FindPathUnreachable256(benchmark::State &state) {
    StageNavBuilder grid = StageNavBuilder::Grid(16);
    grid.nodes[255].links.clear();
    for (StgBuildNavNode &n : grid.nodes) std::erase(n.links, 255);
    Run(state, grid, P(0, 0, 0), P(750, 0, 750), 0);
}
BENCHMARK(BM_FindPathUnreachable256);

void BM_FindPathGridCorners256(benchmark::State &state) {
    Run(state, StageNavBuilder::Grid(16), P(0, 0, 0), P(750, 0, 750), 16);
}
BENCHMARK(BM_FindPathGridCorners256);

void BM_FindPathChain256(benchmark::State &state) {
    StageNavBuilder chain = StageNavBuilder::Chain(256);
    for (StgBuildNavNode &n : chain.nodes) n.x *= 0.3f;  // within the 10,000 reach of both ends
    Run(state, chain, P(0, 0, 0), P(7650, 0, 0), 16);
}
BENCHMARK(BM_FindPathChain256);
}  // namespace
