// The stage surface of a busy stage in one frame: 64 lit meshes of 32 triangles each (a grid of
// panels ahead of the camera, from 150 to 600 away, so near ones clip and far ones take the
// window test), their palettes re-lit once a frame. One update walk, the scene's palette step and
// one draw walk a frame; the figure is the time per frame (budget: 1 ms).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "../tests/support/battle_fakes/stage_file_builder.h"
#include "../tests/support/eft_surf_file.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_surf.h"
#include "bench_budget.h"
#include "stage_layer_world.h"
#include "../tests/support/stage_neighbours.h"
#include "gfx/dma.h"
#include "gfx/ot.h"

namespace {
constexpr int kMeshes = 64, kSquares = 16;  // 32 triangles a mesh


const EftStageNeighbours kN = [] {
    EftStageNeighbours n = StageTest_QuietNeighbours();
    n.innerRadius = [] { return f32::fromInt(300); };
    return n;
}();

// Mesh i: a 4 x 4 grid of 10-unit squares on the ground, in an 8 x 8 layout of panels.
SurfBuildMesh Panel(int i) {
    SurfBuildMesh m;
    m.flags = kEftSurfLit | (i % 4 == 3 ? kEftSurfDirect : 0);
    const float x0 = -160.0f + 40.0f * static_cast<float>(i % 8), z0 = 150.0f + 56.0f * static_cast<float>(i / 8);
    for (int k = 0; k < kSquares; k++) {
        const float x = x0 + 10.0f * static_cast<float>(k % 4), z = z0 + 10.0f * static_cast<float>(k / 4);
        const std::vector<SurfBuildVtx> sq = SurfBuild::Square(x, z, x + 10, z + 10, 30);
        m.tris.insert(m.tris.end(), sq.begin(), sq.end());
    }
    m.boxMin[0] = x0, m.boxMin[1] = 29, m.boxMin[2] = z0;
    m.boxMax[0] = x0 + 40, m.boxMax[1] = 31, m.boxMax[2] = z0 + 40;
    return m;
}

void Frame(BtlTaskList *root) {
    Ot_Reset();
    Dma_ResetBuffers();
    BtlTaskList_Update(root);
    EftSurf_BuildPalettes();
    BtlTaskList_Draw(root);
    EftVram_Reset();
}

void BM_StageSurfaceFrame(benchmark::State &state) {
    SurfBuild s;
    s.fadeDist = 500;
    s.animSpeed = 10;
    for (int i = 0; i < kMeshes; i++) s.meshes.push_back(Panel(i));
    StageFileBuilder b;
    b.zones = {{0, 0, 2000, 2000, -1, {}, {}}};
    b.fxEntries = {{kEftEntrySurf, s.Build()}, {kEftEntrySurfTex, SurfLitTextures(8)}};
    BtlTaskList *root = EftBench_StartStageLayer(state, &kN, b.Build());
    if (!root) return;
    const EftSurf *surf = EftSurf_Get();
    if (!surf || surf->meshCount != kMeshes || !(surf->flags & kEftSurfLitReady)) {
        state.SkipWithError("the stage layer did not start the lit surface");
        return;
    }
    for (int i = 0; i < 10; i++) Frame(root);
    for (auto _ : state) Frame(root);
    state.counters["meshes"] = surf->meshCount;
    Bench_Budget(state, 1000);
    EftBench_EndStageLayer();
}
BENCHMARK(BM_StageSurfaceFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
