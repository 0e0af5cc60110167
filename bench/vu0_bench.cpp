// Vector unit 0 throughput: matrix products and point transforms, the per-vertex work of models
// and effects. Items are matrices or points.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>

#include "vu0/vu0.h"
#include "vu0/insn.h"

namespace {
// CPU time of this thread in nanoseconds: on a loaded machine, wall time would charge one side
// for the other processes.
double ThreadNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}


Mtx44 MakeMtx(u32 seed) {
    // Rotation-like values with a translation row, all normal numbers.
    Mtx44 m;
    u32 x = seed * 2654435761u + 1;
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            x = x * 1664525u + 1013904223u;
            u32 exp = r == 3 ? 130 + (x >> 30) : 120 + (x >> 29);  // 2^3.. or 2^-7..2^0
            m.r[r].u[c] = ((x & 1) << 31) | (exp << 23) | ((x >> 8) & 0x7FFFFF);
        }
    m.r[3].u[3] = 0x3F800000;
    return m;
}

Vec4 MakePoint(u32 i) {
    Vec4 v;
    v.x = f32::fromInt((int)(i % 97) - 48);
    v.y = f32::fromInt((int)(i % 89) - 44);
    v.z = f32::fromInt((int)(i % 83) + 10);
    v.w = F32(0x3F800000);
    return v;
}

struct Setup {
    Setup() {
        Vu0_ResetState();
        Vu0_Init();
    }
};

void BM_Mtx_Mul(benchmark::State &state) {
    Setup s;
    Mtx44 a = MakeMtx(1), b = MakeMtx(2), d;
    for (auto _ : state) {
        Mtx_Mul(&d, &a, &b);
        benchmark::DoNotOptimize(d);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mtx_Mul);

// The same product in host floats, in the same order: ((R0*x + R1*y) + R2*z) + R3*w per row.
void HostMul(float d[4][4], const float a[4][4], const float b[4][4]) {
    float t[4][4];
    for (int k = 0; k < 4; k++)
        for (int i = 0; i < 4; i++)
            t[k][i] = ((a[0][i] * b[k][0] + a[1][i] * b[k][1]) + a[2][i] * b[k][2]) + a[3][i] * b[k][3];
    memcpy(d, t, sizeof t);
}

// Mtx_Mul against the host-float product, alternating blocks in one run so both see the same
// load; `ratio` is console time over host time.
void BM_Mtx_MulVsHost(benchmark::State &state) {
    Setup s;
    Mtx44 a = MakeMtx(1), b = MakeMtx(2), d;
    float ha[4][4], hb[4][4], hd[4][4];
    memcpy(ha, &a, sizeof ha);
    memcpy(hb, &b, sizeof hb);
    const int kBlock = 256;
    double consoleNs = 0, hostNs = 0;
    for (auto _ : state) {
        double t0 = ThreadNs();
        for (int i = 0; i < kBlock; i++) {
            benchmark::DoNotOptimize(a);
            Mtx_Mul(&d, &a, &b);
            benchmark::DoNotOptimize(d);
        }
        double t1 = ThreadNs();
        for (int i = 0; i < kBlock; i++) {
            benchmark::DoNotOptimize(ha);
            HostMul(hd, ha, hb);
            benchmark::DoNotOptimize(hd);
        }
        double t2 = ThreadNs();
        consoleNs += t1 - t0;
        hostNs += t2 - t1;
    }
    double n = static_cast<double>(state.iterations()) * kBlock;
    state.counters["console_ns"] = consoleNs / n;
    state.counters["host_ns"] = hostNs / n;
    state.counters["ratio"] = consoleNs / hostNs;
}
// With --benchmark_repetitions, the least disturbed repetition as well as the mean.
double Min(const std::vector<double> &v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
BENCHMARK(BM_Mtx_MulVsHost)->ComputeStatistics("min", Min);

void BM_Vu0Cur_MulMtx(benchmark::State &state) {
    Setup s;
    Mtx44 a = MakeMtx(3), b = MakeMtx(4);
    for (auto _ : state) {
        Vu0Cur_LoadMtx(&a);
        Vu0Cur_MulMtx(&b);
        benchmark::DoNotOptimize(gRefVu0.vf[16]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Vu0Cur_MulMtx);

void BM_Vu0Cur_RotateZXY(benchmark::State &state) {
    Setup s;
    Mtx44 a = MakeMtx(5);
    Vec4 angles{F32(0x3F000000), F32(0xBF200000), F32(0x3E800000), F32(0)};
    for (auto _ : state) {
        Vu0Cur_LoadMtx(&a);
        Vu0Cur_RotateZXY(&angles);
        benchmark::DoNotOptimize(gRefVu0.vf[16]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Vu0Cur_RotateZXY);

// Point transforms: the instruction sequence through the current matrix, the matrix product
// (fast host path where it accepts) and its sequence form.
void BM_Vu0Cur_MulVec4(benchmark::State &state) {
    Setup s;
    Mtx44 m = MakeMtx(6);
    Vu0Cur_LoadMtx(&m);
    Vec4 pts[256], out;
    for (u32 i = 0; i < 256; i++) pts[i] = MakePoint(i);
    u32 i = 0;
    for (auto _ : state) {
        Vu0Cur_MulVec4(&out, &pts[i++ & 255]);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Vu0Cur_MulVec4);

void BM_Mtx_MulVec4(benchmark::State &state) {
    Setup s;
    Mtx44 m = MakeMtx(6);
    Vec4 pts[256], out;
    for (u32 i = 0; i < 256; i++) pts[i] = MakePoint(i);
    u32 i = 0;
    for (auto _ : state) {
        Mtx_MulVec4(&out, &m, &pts[i++ & 255]);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Mtx_MulVec4);

void BM_mtx_applySeq(benchmark::State &state) {
    Setup s;
    Mtx44 m = MakeMtx(6);
    Vec4 pts[256];
    for (u32 i = 0; i < 256; i++) pts[i] = MakePoint(i);
    u32 i = 0;
    for (auto _ : state) {
        Vec4 out = mtx_applySeq(&m.m[0][0], pts[i++ & 255]);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_mtx_applySeq);

// Projection of a batch of on-screen points (perspective divide, fixed point, area test).
void BM_Mtx_ProjectPoints(benchmark::State &state) {
    Setup s;
    Mtx44 m{};
    m.r[0].u[0] = 0x41200000;  // 10
    m.r[1].u[1] = 0x41200000;
    m.r[2].u[0] = 0x45000000;  // 2048
    m.r[2].u[1] = 0x45000000;
    m.r[2].u[2] = 0x3F800000;
    m.r[2].u[3] = 0x3F800000;
    const int n = (int)state.range(0);
    Vec4 pts[256];
    IVec4 out[256];
    for (int i = 0; i < n; i++) pts[i] = MakePoint(i);
    for (auto _ : state) {
        int ok = Mtx_ProjectPoints(out, &m, pts, n);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out[n - 1]);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Mtx_ProjectPoints)->Arg(64);

}  // namespace
