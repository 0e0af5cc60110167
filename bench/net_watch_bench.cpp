// The host's spectator stream: coding 512 ticks of varied input (the sides' pads changing every
// few ticks, with still stretches) into data packets, against a plain copy of the log's 36 bytes
// per tick for those ticks. Budget: four copies' time, with no host allocation. The host keeps
// which sides changed as it appends a tick: that cost is its own line.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "alloc_count.h"
#include "bench_budget.h"
#include "netplay/net_watch_internal.h"

namespace {
constexpr double kCopiesAllowed = 4;
constexpr u32 kTicks = 512;
constexpr size_t kLogBytes = static_cast<size_t>(kTicks) * kSpecRecord;
constexpr int kCalibrationCopies = 1 << 16;

std::vector<u8> VariedLog() {
    std::vector<u8> log(kLogBytes);
    for (u32 t = 0; t < kTicks; t++) {
        u8 *rec = &log[static_cast<size_t>(t) * kSpecRecord];
        memcpy(rec, kNetIdleInput, kNetPad);
        memcpy(rec + kNetPad, kNetIdleInput, kNetPad);
        const bool still = (t / 64) % 4 == 3;  // a quarter of the time nobody moves
        if (!still) {
            rec[2] = static_cast<u8>(0x80 + (t / 3) % 40);            // side 0's stick
            rec[kNetPad + 3] = static_cast<u8>(0x80 - (t / 5) % 30);  // side 1's stick
            if ((t / 7) % 2) rec[0] = 0xEF;                           // a button held
        }
    }
    return log;
}

// The sides' inputs of those ticks as the host holds them (an array per side), and their log
// appended as the host does.
struct Inputs {
    u8 side[2][kTicks][kNetPad];
};

Inputs SidesOf(const std::vector<u8> &recs) {
    Inputs in{};
    for (u32 t = 0; t < kTicks; t++)
        for (int s = 0; s < 2; s++)
            memcpy(in.side[s][t], &recs[static_cast<size_t>(t) * kSpecRecord + s * kNetPad], kNetPad);
    return in;
}

void AppendAll(const Inputs &in, SpecLog &log) {
    log.n = 0;
    SpecLog_Append(log, in.side[0], in.side[1], kTicks);
}

// Codes the whole log packet by packet as the host does; the payload bytes written.
int EncodeAll(const SpecLog &log, u8 *payload) {
    int bytes = 0;
    for (u32 next = 0; next < kTicks;) {
        u32 ticks = 0;
        bytes += SpecCodec_EncodeLog(log, next, payload, kNetSpecPayloadMax, &ticks);
        if (!ticks) return -1;
        next += ticks;
    }
    return bytes;
}

// Microseconds of one copy of the log's bytes, measured here so the budget follows this machine.
double CopyUs() {
    static std::vector<u8> src(kLogBytes, 1), dst(kLogBytes);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalibrationCopies; i++) {
        benchmark::DoNotOptimize(src.data());
        memcpy(dst.data(), src.data(), kLogBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
           kCalibrationCopies;
}

void BM_CopyLogBytes(benchmark::State &state) {
    std::vector<u8> src(kLogBytes, 1), dst(kLogBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.data());
        memcpy(dst.data(), src.data(), kLogBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyLogBytes);

// The coding alone: the log's sides were kept as its ticks were appended (BM_AppendVariedTicks),
// once per tick, while each tick is coded once per watcher and again after a rewind.
void BM_EncodeVariedTicks(benchmark::State &state) {
    SpecLog log{};
    if (!SpecLog_Reserve(log, kTicks)) state.SkipWithError("no room for the log");
    AppendAll(SidesOf(VariedLog()), log);
    u8 payload[kNetSpecPayloadMax];
    int bytes = 0;
    RunFramesCountingAllocs(state, [&] {
        benchmark::DoNotOptimize(log.rec);
        bytes = EncodeAll(log, payload);
        benchmark::DoNotOptimize(payload);
    });
    if (bytes <= 0) state.SkipWithError("the log did not code");
    state.counters["payload_bytes"] = bytes;
    Bench_Budget(state, kCopiesAllowed * CopyUs());
    SpecLog_Free(log);
}
BENCHMARK(BM_EncodeVariedTicks);

// The host's side of the log: appending the 512 ticks (their records and kept sides) into a log
// with room; "copies" is the time in copies of the log's bytes (no budget of its own).
void BM_AppendVariedTicks(benchmark::State &state) {
    const Inputs in = SidesOf(VariedLog());
    SpecLog log{};
    if (!SpecLog_Reserve(log, kTicks)) state.SkipWithError("no room for the log");
    RunFramesCountingAllocs(state, [&] {
        benchmark::DoNotOptimize(&in);
        AppendAll(in, log);
        benchmark::DoNotOptimize(log.rec);
        benchmark::ClobberMemory();
    });
    state.counters["copies"] = benchmark::Counter(
        CopyUs() * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    SpecLog_Free(log);
}
BENCHMARK(BM_AppendVariedTicks);
}  // namespace
