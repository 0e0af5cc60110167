// In-between pictures, plain pieces: 100,002 plain vertices (16,667 two-triangle particles in 28 draws, a quarter
// of them ground marks that stand still while the camera pans) under two still scenery blocks. Cutting the frame
// into pieces at frame end; the full build of a picture; the replay of the frame's plan by the later pictures.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "interp_bench.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"

namespace {
constexpr u32 kQuads = 16667;
constexpr u32 kDraws = 28;

struct Lists {
    std::vector<GsDraw> draws;
    std::vector<Vtx> verts;
    std::vector<GsVuVtx> vuVerts;
    std::vector<u32> idx;
    std::vector<Vu0Uniform> uni;
};

GsDraw Base() {
    GsDraw d{};
    d.target = 0, d.pipeline = 3;
    d.scissor[2] = 640, d.scissor[3] = 448;
    return d;
}

// frame 0 the previous frame, 1 the current one: particles drift 3 px, the camera pans 6 px.
Lists Make(int frame) {
    Lists l;
    const float pan = frame == 0 ? 6.0f : 0.0f;
    for (u32 i = 0; i < 16; ++i) {
        GsVuVtx v{};
        v.v[0] = static_cast<float>(20 * i), v.v[1] = static_cast<float>(10 * i), v.v[2] = 1.0f;
        l.vuVerts.push_back(v);
        l.idx.push_back(i);
    }
    for (int b = 0; b < 2; ++b) {
        Vu0Uniform u{};
        u.screen[0] = u.screen[5] = u.screen[10] = 1.0f;
        u.screen[15] = 2.0f, u.screen[12] = 2.0f * pan;
        u.misc[2] = 65536.0f;
        GsDraw d = Base();
        d.vu = 2, d.uniform = b, d.first = b ? 8 : 0, d.count = 8, d.object = 10 + b;
        l.uni.push_back(u);
        l.draws.push_back(d);
    }
    const u32 perDraw = (kQuads + kDraws - 1) / kDraws;
    for (u32 q = 0; q < kQuads; ++q) {
        const u32 draw = q / perDraw;
        if (q % perDraw == 0) {
            GsDraw d = Base();
            d.first = static_cast<u32>(l.verts.size()), d.tex = 0x1000 + draw;
            l.draws.push_back(d);
        }
        const int mark = draw % 4 == 0;
        const float x = static_cast<float>((q * 37) % 500) + (mark ? pan : 3.0f * static_cast<float>(frame));
        const float y = static_cast<float>((q * 11) % 440);
        const float cx[6] = {0, 4, 0, 4, 0, 4}, cy[6] = {0, 0, 4, 0, 4, 4};
        for (int k = 0; k < 6; ++k) {
            Vtx v{};
            v.x = x + cx[k], v.y = y + cy[k], v.z = 0.25f;
            v.q = 1.0f + 0.001f * static_cast<float>(k), v.s = cx[k] / 4, v.t = cy[k] / 4;
            l.verts.push_back(v);
        }
        l.draws.back().count += 6;
    }
    return l;
}

void Install(Lists &l) {
    gsList.draws = l.draws.data(), gsList.drawCount = static_cast<u32>(l.draws.size());
    gsList.verts = l.verts.data(), gsList.vertCount = static_cast<u32>(l.verts.size());
    gsList.vuVerts = l.vuVerts.data(), gsList.vuVertCount = static_cast<u32>(l.vuVerts.size());
    gsList.vuIdx = l.idx.data(), gsList.vuIdxCount = static_cast<u32>(l.idx.size());
    gsList.vuUni = l.uni.data(), gsList.vuUniCount = static_cast<u32>(l.uni.size());
}

// 0 cutting into pieces, 1 a full build, 2 a replayed picture, 3 a game frame's first picture (cutting, still
// kinds and the full build).
void BM_Pieces(benchmark::State &state) {
    const int what = static_cast<int>(state.range(0));
    if (what == 1) setenv("QOR_INTERP_CACHE_OFF", "1", 1);
    Port_EnvResetForTest();
    GsInterp_ResetForTest();
    if (!InterpBench_Start(state)) return;
    Lists was = Make(0), now = Make(1);
    Install(was);
    interp_signatures();
    interp_prims();
    interp_remember();
    ++gGsFrame;
    Install(now);
    interp_signatures();
    interp_prims();
    interp_build(0.25, 1);
    interp_build_verts(0.25);
    for (auto _ : state) {
        if (what == 0 || what == 3) interp_prims();
        if (what) interp_build_verts(0.5);
        benchmark::ClobberMemory();
    }
    state.counters["pieces"] = GsInterp_PrimCount();
    state.counters["blended"] = gInterpTrisBlended;
    state.counters["camera"] = gInterpTrisCamera;
    const char *label[] = {"cut into pieces", "full build", "plan replay", "first picture"};
    state.SetLabel(label[what]);
    unsetenv("QOR_INTERP_CACHE_OFF");
    Port_EnvResetForTest();
    GsInterp_ResetForTest();
    gsList.draws = nullptr, gsList.drawCount = 0, gsList.verts = nullptr, gsList.vertCount = 0,
    gsList.vuVerts = nullptr, gsList.vuVertCount = 0;
    gsList.vuIdx = nullptr, gsList.vuIdxCount = 0, gsList.vuUni = nullptr, gsList.vuUniCount = 0;
    Bench_Budget(state, 2920);
}
BENCHMARK(BM_Pieces)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}  // namespace
