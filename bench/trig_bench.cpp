// Trigonometry throughput: the fast polynomial sine that effects use against the accurate
// library sine, and the game generator's draws; the library sine against the host's sinf on
// the same angles, timed alternately in one run (`ratio`: console time over host time).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>

#include "maths/mathf.h"
#include "maths/rand.h"

namespace {
// Angles spread over a few turns, both signs.
u32 Angle(u32 i) { return __floatsisf(static_cast<int>(i % 2000) - 1000); }

// Loads the Taylor terms of the sine as raw float bits, from 1/9! in slot 0 to -1/3! in slot 3.
// The table is global, so the values stay in place for whatever runs afterwards.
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
        // i = 0 gives -10 and i = 1999 gives 9.99, then the angles repeat. The conversion and the
        // software division are timed too, as in BM_Sin, so the two results stay comparable.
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

double ThreadNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The angles are prepared before the loop, so only sine calls lie between the clock reads. Blocks
// of 1024 calls spread the cost of reading the clock thinly. With i below 1024 the angles run from
// -10 to 0.23.
void BM_SinVsHost(benchmark::State &state) {
    constexpr int kBlock = 1024;
    static u32 angle[kBlock];
    static float hostAngle[kBlock];
    for (int i = 0; i < kBlock; i++) {
        angle[i] = __divsf3(Angle(static_cast<u32>(i)), 0x42C80000);
        // Copies the bits, so the host sine gets exactly the same angle.
        memcpy(&hostAngle[i], &angle[i], 4);
    }
    double consoleNs = 0, hostNs = 0;
    for (auto _ : state) {
        double t0 = ThreadNs();
        for (int i = 0; i < kBlock; i++) benchmark::DoNotOptimize(Mathf_Sin(F32(angle[i])));
        double t1 = ThreadNs();
        for (int i = 0; i < kBlock; i++) benchmark::DoNotOptimize(sinf(hostAngle[i]));
        double t2 = ThreadNs();
        consoleNs += t1 - t0;
        hostNs += t2 - t1;
    }
    double n = static_cast<double>(state.iterations()) * kBlock;
    state.counters["console_ns"] = consoleNs / n;
    state.counters["host_ns"] = hostNs / n;
    // Both sides make the same number of calls, so the totals divide directly.
    state.counters["ratio"] = consoleNs / hostNs;
}
BENCHMARK(BM_SinVsHost);

void BM_WrapAngle(benchmark::State &state) {
    u32 i = 0;
    for (auto _ : state) {
        f32 a = F32(__divsf3(Angle(i++), 0x42C80000));
        // Angles from -10 to 9.99 fall both inside and outside plus or minus pi.
        benchmark::DoNotOptimize(Mathf_WrapAngle(a, kMathfPi));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WrapAngle);

void BM_RandNext(benchmark::State &state) {
    // The fixed seed makes each run draw the same sequence.
    Rand_Seed(5489);
    for (auto _ : state) benchmark::DoNotOptimize(Rand_Next());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandNext);
}  // namespace
