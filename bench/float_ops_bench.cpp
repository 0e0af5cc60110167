// Throughput of the console float operations against the same loops in host float.
// Every float operation of game code is a call into them, so this ratio is the cost of
// console-exact arithmetic. Host loops are kept scalar (no auto-vectorisation), as game code
// is; the vector unit's four-lane rules run the same maps four lanes per call. After the runs a
// summary prints console time / host time for each pair (with
// --benchmark_repetitions=N the fastest repetition of each, which a busy machine needs), in
// thread CPU time, which time spent waiting for the CPU does not count.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "port/fpu/fpu.h"

#define SCALAR __attribute__((noinline, optimize("no-tree-vectorize")))

namespace {

constexpr int kN = 4096;

struct Data {
    std::vector<float> a, b, nearOne, mtx, vec;
    std::vector<float> out;
    Data() : a(kN), b(kN), nearOne(kN), mtx(16), vec(4 * kN), out(4 * kN) {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(0.5f, 2.0f), s(-1.0f / 1024, 1.0f / 1024), m(-2.0f, 2.0f);
        for (int i = 0; i < kN; i++) a[i] = d(rng), b[i] = d(rng), nearOne[i] = 1.0f + s(rng);
        for (float &x : mtx) x = m(rng);
        for (float &x : vec) x = m(rng) * 100.0f;
    }
};
Data &D() {
    static Data data;
    return data;
}
inline const u32 *Bits(const std::vector<float> &v) { return reinterpret_cast<const u32 *>(v.data()); }
inline u32 *Bits(std::vector<float> &v) { return reinterpret_cast<u32 *>(v.data()); }

// Chains: each result feeds the next operation (latency).
SCALAR float HostAddChain(const float *x) {
    float acc = 0.0f;
    for (int i = 0; i < kN; i++) acc = acc + x[i];
    return acc;
}
SCALAR u32 ConsoleAddChain(const u32 *x) {
    u32 acc = 0;
    for (int i = 0; i < kN; i++) acc = __addsf3(acc, x[i]);
    return acc;
}
SCALAR float HostMulChain(const float *x) {
    float acc = 1.0f;
    for (int i = 0; i < kN; i++) acc = acc * x[i];
    return acc;
}
SCALAR u32 ConsoleMulChain(const u32 *x) {
    u32 acc = 0x3F800000;
    for (int i = 0; i < kN; i++) acc = __mulsf3(acc, x[i]);
    return acc;
}

// Maps: independent operations (throughput).
template <int kOp>
SCALAR void HostMap(const float *a, const float *b, float *out) {
    for (int i = 0; i < kN; i++) out[i] = kOp == 0 ? a[i] + b[i] : kOp == 1 ? a[i] * b[i] : a[i] / b[i];
}
template <int kOp>
SCALAR void ConsoleMap(const u32 *a, const u32 *b, u32 *out) {
    for (int i = 0; i < kN; i++) out[i] = kOp == 0 ? __addsf3(a[i], b[i]) : kOp == 1 ? __mulsf3(a[i], b[i]) : __divsf3(a[i], b[i]);
}

// The same maps four lanes per call through the vector unit's four-lane rules (independent
// operations, as a vector instruction's lanes are).
template <int kOp>
SCALAR void ConsoleMap4(const u32 *a, const u32 *b, u32 *out) {
    for (int i = 0; i < kN; i += 4) {
        if (kOp == 0) RefVu0_Add4Bits(0xF, a + i, b + i, out + i);
        else RefVu0_Mul4Bits(0xF, a + i, b + i, out + i);
    }
}
template <int kOp>
void Console_Map4(benchmark::State &st) {
    for (auto _ : st) {
        ConsoleMap4<kOp>(Bits(D().a), Bits(D().b), Bits(D().out));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kN);
}

void Host_AddChain(benchmark::State &st) {
    for (auto _ : st) benchmark::DoNotOptimize(HostAddChain(D().a.data()));
    st.SetItemsProcessed(st.iterations() * kN);
}
void Console_AddChain(benchmark::State &st) {
    for (auto _ : st) benchmark::DoNotOptimize(ConsoleAddChain(Bits(D().a)));
    st.SetItemsProcessed(st.iterations() * kN);
}
void Host_MulChain(benchmark::State &st) {
    for (auto _ : st) benchmark::DoNotOptimize(HostMulChain(D().nearOne.data()));
    st.SetItemsProcessed(st.iterations() * kN);
}
void Console_MulChain(benchmark::State &st) {
    for (auto _ : st) benchmark::DoNotOptimize(ConsoleMulChain(Bits(D().nearOne)));
    st.SetItemsProcessed(st.iterations() * kN);
}
template <int kOp>
void Host_Map(benchmark::State &st) {
    for (auto _ : st) {
        HostMap<kOp>(D().a.data(), D().b.data(), D().out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kN);
}
template <int kOp>
void Console_Map(benchmark::State &st) {
    for (auto _ : st) {
        ConsoleMap<kOp>(Bits(D().a), Bits(D().b), Bits(D().out));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kN);
}

// Matrix apply (v x m, four products and three sums per component): the fast path, the same
// expression with the reference VU operations, and host float.
SCALAR void HostApply(const float *m, const float *v, float *out) {
    for (int i = 0; i < 4; i++) out[i] = ((m[i] * v[0] + m[4 + i] * v[1]) + m[8 + i] * v[2]) + m[12 + i] * v[3];
}
void SlowApply(const u32 *m, const u32 *v, u32 *out) {
    for (int i = 0; i < 4; i++) {
        u32 acc = RefVu0_MulBits(m[i], v[0]);
        for (int r = 1; r < 4; r++) acc = RefVu0_AddBits(acc, RefVu0_MulBits(m[r * 4 + i], v[r]));
        out[i] = acc;
    }
}
void Host_MtxApply(benchmark::State &st) {
    for (auto _ : st) {
        for (int k = 0; k < kN; k++) HostApply(D().mtx.data(), &D().vec[4 * k], &D().out[4 * k]);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kN);
}
void Console_MtxApplyFast(benchmark::State &st) {
    for (auto _ : st) {
        for (int k = 0; k < kN; k++)
            if (!Port_FastMtxApply(Bits(D().mtx), &Bits(D().vec)[4 * k], &Bits(D().out)[4 * k]))
                SlowApply(Bits(D().mtx), &Bits(D().vec)[4 * k], &Bits(D().out)[4 * k]);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kN);
}
void Console_MtxApplySlow(benchmark::State &st) {
    for (auto _ : st) {
        for (int k = 0; k < kN; k++) SlowApply(Bits(D().mtx), &Bits(D().vec)[4 * k], &Bits(D().out)[4 * k]);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * kN);
}

// Host and console loops alternating inside each iteration, so both see the same load on a
// busy machine: `ratio` is console time over host time, measured in this one run.
double ThreadNs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}
// Each side runs kRounds loops between clock reads: reading the thread clock costs about as
// much as one host loop of kN adds, and timing single loops would add that to both sides and
// flatter the ratio of the fast loops.
constexpr int kRounds = 32;
template <class Host, class Console>
void Paired(benchmark::State &st, Host host, Console console) {
    double hostNs = 0, consoleNs = 0;
    for (auto _ : st) {
        double t0 = ThreadNs();
        for (int i = 0; i < kRounds; i++) host();
        double t1 = ThreadNs();
        for (int i = 0; i < kRounds; i++) console();
        double t2 = ThreadNs();
        benchmark::ClobberMemory();
        hostNs += t1 - t0;
        consoleNs += t2 - t1;
    }
    double n = static_cast<double>(st.iterations()) * kN * kRounds;
    st.counters["host_ns"] = hostNs / n;
    st.counters["console_ns"] = consoleNs / n;
    st.counters["ratio"] = consoleNs / hostNs;
}
void AddChainVsHost(benchmark::State &st) {
    Paired(st, [] { benchmark::DoNotOptimize(HostAddChain(D().a.data())); },
           [] { benchmark::DoNotOptimize(ConsoleAddChain(Bits(D().a))); });
}
void MulChainVsHost(benchmark::State &st) {
    Paired(st, [] { benchmark::DoNotOptimize(HostMulChain(D().nearOne.data())); },
           [] { benchmark::DoNotOptimize(ConsoleMulChain(Bits(D().nearOne))); });
}
template <int kOp>
void MapVsHost(benchmark::State &st) {
    Paired(st, [] { HostMap<kOp>(D().a.data(), D().b.data(), D().out.data()); },
           [] { ConsoleMap<kOp>(Bits(D().a), Bits(D().b), Bits(D().out)); });
}

// The fastest repetition is the least disturbed by other load on the machine.
double Min(const std::vector<double> &v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }
#define FLOAT_BENCH(fn, name) BENCHMARK(fn)->Name(name)->ComputeStatistics("min", Min)
FLOAT_BENCH(Host_AddChain, "Host_AddChain");
FLOAT_BENCH(Console_AddChain, "Console_AddChain");
FLOAT_BENCH(Host_MulChain, "Host_MulChain");
FLOAT_BENCH(Console_MulChain, "Console_MulChain");
FLOAT_BENCH(Host_Map<0>, "Host_AddMap");
FLOAT_BENCH(Console_Map<0>, "Console_AddMap");
FLOAT_BENCH(Host_Map<1>, "Host_MulMap");
FLOAT_BENCH(Console_Map<1>, "Console_MulMap");
FLOAT_BENCH(Console_Map4<0>, "Console_VuAdd4Map");
FLOAT_BENCH(Console_Map4<1>, "Console_VuMul4Map");
FLOAT_BENCH(Host_Map<2>, "Host_DivMap");
FLOAT_BENCH(Console_Map<2>, "Console_DivMap");
FLOAT_BENCH(Host_MtxApply, "Host_MtxApply");
FLOAT_BENCH(Console_MtxApplyFast, "Console_MtxApplyFast");
FLOAT_BENCH(Console_MtxApplySlow, "Console_MtxApplySlow");
FLOAT_BENCH(AddChainVsHost, "AddChainVsHost");
FLOAT_BENCH(MulChainVsHost, "MulChainVsHost");
FLOAT_BENCH(MapVsHost<0>, "AddMapVsHost");
FLOAT_BENCH(MapVsHost<1>, "MulMapVsHost");
FLOAT_BENCH(MapVsHost<2>, "DivMapVsHost");

// Prints console/host time ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        // With --benchmark_repetitions the fastest repetition is used, else the single run.
        for (const Run &r : runs) {
            const std::string &name = r.run_name.function_name;
            // A paired ratio: the median repetition's (a ratio's min would flatter it).
            auto ratio = r.counters.find("ratio");
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && ratio != r.counters.end())
                mRatio[name] = ratio->second.value;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") {
                mTime[name] = r.GetAdjustedCPUTime();
                mFromMin[name] = true;
            } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !mFromMin[name]) {
                mTime[name] = r.GetAdjustedCPUTime();
                if (ratio != r.counters.end()) mRatio[name] = ratio->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char *const kPairs[][2] = {
            {"Console_AddChain", "Host_AddChain"},     {"Console_MulChain", "Host_MulChain"},
            {"Console_AddMap", "Host_AddMap"},         {"Console_MulMap", "Host_MulMap"},
            {"Console_VuAdd4Map", "Host_AddMap"},      {"Console_VuMul4Map", "Host_MulMap"},
            {"Console_DivMap", "Host_DivMap"},         {"Console_MtxApplyFast", "Host_MtxApply"},
            {"Console_MtxApplySlow", "Host_MtxApply"},
        };
        printf("\nconsole time / host float time (same loop, same run):\n");
        for (auto &p : kPairs) {
            auto c = mTime.find(p[0]), h = mTime.find(p[1]);
            if (c != mTime.end() && h != mTime.end() && h->second > 0)
                printf("  %-22s %6.2fx\n", p[0] + 8, c->second / h->second);
        }
        // Each pair timed alternately inside every iteration: the steadier figure on a busy machine.
        printf("console time / host float time (alternating in each iteration):\n");
        for (auto &[name, ratio] : mRatio) printf("  %-22s %6.2fx\n", name.c_str(), ratio);
    }

private:
    std::map<std::string, double> mTime;
    std::map<std::string, bool> mFromMin;
    std::map<std::string, double> mRatio;
};

}  // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
