// The tag menu movie's colour conversion: one 1280 x 720 picture of busy planes to RGBA, within
// 4 ms (the worker has a 41.7 ms picture period for decoding and converting).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_budget.h"
#include "port/overlay/tag_menu_movie.h"

namespace {
constexpr double kColoursBudgetUs = 4000;

void BM_MovieColours(benchmark::State &state) {
    const int w = kTagMovieW, h = kTagMovieH;
    std::vector<u8> y(static_cast<size_t>(w) * h), cb(static_cast<size_t>(w / 2) * (h / 2)), cr(cb.size());
    u32 seed = 12345;
    auto next = [&] { return static_cast<u8>((seed = seed * 1664525u + 1013904223u) >> 24); };
    for (u8 &v : y) v = next();
    for (size_t i = 0; i < cb.size(); i++) cb[i] = next(), cr[i] = next();
    std::vector<u8> rgba(static_cast<size_t>(w) * h * 4);
    for (auto _ : state) {
        TagMenuMovie_Colours(y.data(), cb.data(), cr.data(), w, w / 2, w, h, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
    }
    Bench_Budget(state, kColoursBudgetUs);
}
BENCHMARK(BM_MovieColours)->Unit(benchmark::kMillisecond);
}  // namespace
