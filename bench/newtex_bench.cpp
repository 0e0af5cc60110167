// New-texture processing speed: toon shading of a model texture, widening included (megapixels of
// output per second).
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "gs/texture/gs_newtex.h"

namespace {
void BM_ToonWiden(benchmark::State &state) {
    u32 tw = static_cast<u32>(state.range(0)), th = 128;
    std::vector<u32> px(static_cast<size_t>(tw) * th);
    for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<u32>(i * 2654435761u) | 0x80000000u;
    u32 w = 0;
    for (auto _ : state) {
        u32 *out = GsNewTex_Toon(px.data(), tw, th, 80, &w);
        benchmark::DoNotOptimize(out);
        free(out);
    }
    state.counters["MPix/s"] =
        benchmark::Counter(static_cast<double>(w) * th * state.iterations() / 1e6, benchmark::Counter::kIsRate);
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_ToonWiden)->Arg(64)->Arg(256);
}  // namespace
