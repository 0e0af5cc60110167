// Trigonometry throughput: the fast polynomial sine that effects use against the accurate
// library sine, and the game generator's draws.
#include <benchmark/benchmark.h>

#include "sys/mathf.h"
#include "sys/rand.h"

namespace {
// Angles spread over a few turns, both signs.
u32 Angle(u32 i) { return __floatsisf(static_cast<int>(i % 2000) - 1000); }

void UseTaylorCoefficients() {
    gMathfSinCoef[0] = F32(0x3638EF1D);
    gMathfSinCoef[1] = F32(0xB9500D01);
    gMathfSinCoef[2] = F32(0x3C088889);
    gMathfSinCoef[3] = F32(0xBE2AAAAB);
}

void BM_SinFast(benchmark::State &state) {
    UseTaylorCoefficients();
    u32 i = 0;
    for (auto _ : state) {
        f32 a = F32(__divsf3(Angle(i++), 0x42C80000));  // / 100
        benchmark::DoNotOptimize(Mathf_SinFast(a));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SinFast);

void BM_Sin(benchmark::State &state) {
    u32 i = 0;
    for (auto _ : state) {
        f32 a = F32(__divsf3(Angle(i++), 0x42C80000));
        benchmark::DoNotOptimize(Mathf_Sin(a));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Sin);

void BM_WrapAngle(benchmark::State &state) {
    u32 i = 0;
    for (auto _ : state) {
        f32 a = F32(__divsf3(Angle(i++), 0x42C80000));
        benchmark::DoNotOptimize(Mathf_WrapAngle(a, kMathfPi));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WrapAngle);

void BM_RandNext(benchmark::State &state) {
    Rand_Seed(5489);
    for (auto _ : state) benchmark::DoNotOptimize(Rand_Next());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandNext);
}  // namespace
