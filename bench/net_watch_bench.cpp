// The host's spectator stream: coding 512 ticks of varied input (the sides' pads changing every
// few ticks, with still stretches) into data packets, against a plain copy of the log's 36 bytes
// per tick for those ticks. Budget: four copies' time, with no host allocation.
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

// Codes the whole log packet by packet; the payload bytes written.
int EncodeAll(const u8 *log, u8 *payload) {
    int bytes = 0;
    for (u32 next = 0; next < kTicks;) {
        u32 ticks = 0;
        bytes += SpecCodec_Encode(log + static_cast<size_t>(next) * kSpecRecord, kTicks - next, payload,
                                  kNetSpecPayloadMax, &ticks);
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

void BM_EncodeVariedTicks(benchmark::State &state) {
    const std::vector<u8> log = VariedLog();
    u8 payload[kNetSpecPayloadMax];
    int bytes = 0;
    RunFramesCountingAllocs(state, [&] {
        benchmark::DoNotOptimize(log.data());
        bytes = EncodeAll(log.data(), payload);
        benchmark::DoNotOptimize(payload);
    });
    if (bytes <= 0) state.SkipWithError("the log did not code");
    state.counters["payload_bytes"] = bytes;
    Bench_Budget(state, kCopiesAllowed * CopyUs());
}
BENCHMARK(BM_EncodeVariedTicks);
}  // namespace
