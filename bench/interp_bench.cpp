// In-between pictures: interp_build over a frame of 2,000 model blocks in 4 views (first picture of a game
// frame, with pairing, and a later one, blending only), and 8,192 blocks none of which has a partner. For 8
// pictures per battle frame one picture, build included, must fit 2.92 ms.
#include <algorithm>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"

#include "gs/draw/gs_draw.h"
#include "gs/interp/gs_interp.h"
#include "interp_bench.h"
#include "port/console/sce_gs.h"

namespace {
struct Lists {
    std::vector<GsDraw> draws;
    std::vector<GsVuVtx> verts;
    std::vector<u32> idx;
    std::vector<Vu0Uniform> uni;
};

// blocks model parts, each with its own vertices and bones; `frame` moves the bones and, with `fresh`, the
// vertices too (no pair by signature; with fresh 2 the bones jump far, so no pair by bones either).
Lists Make(u32 blocks, int views, int frame, int fresh) {
    Lists l;
    l.verts.resize(blocks * 4);
    l.idx.resize(blocks * 4);
    l.uni.resize(blocks);
    for (u32 b = 0; b < blocks; ++b) {
        for (u32 k = 0; k < 4; ++k) {
            for (int w = 0; w < 12; ++w)
                l.verts[4 * b + k].v[w] = static_cast<float>(b * 48 + k * 12 + w + fresh * frame);
            l.idx[4 * b + k] = 4 * b + k;
        }
        Vu0Uniform &u = l.uni[b];
        for (int i = 0; i < 4; ++i) u.boneA[5 * i] = u.boneB[5 * i] = 1.0f;
        u.boneA[12] = static_cast<float>(b % 97) + (fresh == 2 ? 1000.0f : 0.5f) * frame;
        u.screen[0] = u.screen[5] = u.screen[10] = 1.0f;
        u.screen[15] = 2.0f;
        GsDraw d{};
        d.vu = 1, d.uniform = static_cast<int>(b), d.first = 4 * b, d.count = 4, d.object = b / 20, d.target = 0;
        d.scissor[0] = static_cast<int>(b % views) * 160, d.scissor[2] = 160, d.scissor[3] = 448;
        l.draws.push_back(d);
    }
    return l;
}

void Install(Lists &l) {
    gsList.draws = l.draws.data(), gsList.drawCount = static_cast<u32>(l.draws.size());
    gsList.vuVerts = l.verts.data(), gsList.vuVertCount = static_cast<u32>(l.verts.size());
    gsList.vuIdx = l.idx.data(), gsList.vuIdxCount = static_cast<u32>(l.idx.size());
    gsList.vuUni = l.uni.data(), gsList.vuUniCount = static_cast<u32>(l.uni.size());
}

void BM_InterpBuild(benchmark::State &state) {
    const u32 blocks = static_cast<u32>(state.range(0));
    const int first = static_cast<int>(state.range(1)), fresh = static_cast<int>(state.range(2));
    GsInterp_ResetForTest();
    if (!InterpBench_Start(state)) return;
    Lists was = Make(blocks, 4, 0, fresh), now = Make(blocks, 4, 1, fresh);
    Install(was);
    interp_signatures();
    interp_remember();
    Install(now);
    interp_signatures();
    interp_build(0.5, 1);
    for (auto _ : state) benchmark::DoNotOptimize(interp_build(0.5, first));
    state.SetLabel(first ? "first picture" : "later picture");
    if (blocks == 2000) Bench_Budget(state, 2920);
    GsInterp_ResetForTest();
    gsList.draws = nullptr, gsList.drawCount = 0, gsList.vuVerts = nullptr, gsList.vuVertCount = 0;
    gsList.vuIdx = nullptr, gsList.vuIdxCount = 0, gsList.vuUni = nullptr, gsList.vuUniCount = 0;
}
BENCHMARK(BM_InterpBuild)
    ->Args({2000, 1, 0})
    ->Args({2000, 0, 0})
    ->Args({8192, 1, 1})
    ->Args({8192, 1, 2})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}  // namespace
