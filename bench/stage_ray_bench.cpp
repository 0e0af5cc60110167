// The camera's stage ray on a blob of 20,000 triangles (a floor of 100 x 100 cells, 10 units each,
// under a node tree split in halves): budget 50 us per ray, as the cameras cast dozens a frame.
// Camera segments that end free above the floor, hit it, and cross the whole stage to a hit.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_budget.h"
#include "../tests/support/stage_ray_blob.h"
#include "battle/camera/tag_hud.h"
#include "port/core/memory.h"

namespace {
struct Blob {
    SpecStage stage;
    GAddr base;
    u32 bytes;
};

const Blob &Make() {
    static Blob b = [] {
        const std::vector<RayZone> zones = {RayZone{{0, 0}, {500, 500}, RayBlob_Floor(0.0f, 100, 500.0f), {}}};
        const u32 n = static_cast<u32>(RayBlob_Make(0, zones).bytes.size());
        const GAddr at = Port_Addr(Port_LowAlloc(n));
        const RayBlob r = RayBlob_Make(at, zones);
        std::memcpy(Port_Ptr(at), r.bytes.data(), n);
        return Blob{{r.zoneCount, r.zones, r.objCount, r.objs}, at, n};
    }();
    return b;
}

f32 F(float f) {
    f32 v;
    std::memcpy(&v.bits, &f, 4);
    return v;
}

void BM_StageRay(benchmark::State &state) {
    const Blob &b = Make();
    const float ends[3][6] = {{0, -5, 0, 3, -20, -30}, {0, -5, 0, 3, 10, -30}, {-450, -5, -450, 450, 5, 450}};
    const float *e = ends[state.range(0)];
    const f32 from[3] = {F(e[0]), F(e[1]), F(e[2])}, to[3] = {F(e[3]), F(e[4]), F(e[5])};
    for (auto _ : state) benchmark::DoNotOptimize(SpecCamera_StageRayIn(&b.stage, b.base, b.bytes, from, to));
    Bench_Budget(state, 50);
}
BENCHMARK(BM_StageRay)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
}  // namespace
