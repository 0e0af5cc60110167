// The netplay input packet, sent and read every tick: encoding and decoding a full one (16
// inputs, 332 bytes) against a plain copy of the same 332 bytes. Budget: eight copies' time, with
// no host allocation.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "alloc_count.h"
#include "bench_budget.h"
#include "port/netplay/net_wire.h"

namespace {
constexpr double kCopiesAllowed = 8;
constexpr int kCalibrationCopies = 1 << 20;

NetInput FullInput() {
    NetInput in{};
    in.first = 4000;
    in.count = kNetRedundant;
    in.ahead = 1;
    in.clockMs = 123457;
    in.echoMs = 120001;
    in.echoAgeMs = 3;
    in.checkTick = 3968;
    in.check = 0x0123456789ABCDEFull;
    for (int i = 0; i < kNetRedundant; i++) {
        memcpy(in.inputs[i], kNetIdleInput, kNetPad);
        in.inputs[i][6] = static_cast<u8>(i);
    }
    return in;
}

// Microseconds of one 332-byte copy, measured here so the budget follows this machine.
double CopyUs() {
    static u8 src[kNetInputMaxBytes], dst[kNetInputMaxBytes];
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalibrationCopies; i++) {
        benchmark::DoNotOptimize(src);
        memcpy(dst, src, sizeof dst);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
           kCalibrationCopies;
}

void BM_CopyInputBytes(benchmark::State &state) {
    u8 src[kNetInputMaxBytes] = {1}, dst[kNetInputMaxBytes];
    for (auto _ : state) {
        benchmark::DoNotOptimize(src);
        memcpy(dst, src, sizeof dst);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyInputBytes);

void BM_EncodeDecodeFullInput(benchmark::State &state) {
    const NetInput in = FullInput();
    u8 buf[kNetInputMaxBytes];
    NetInput out;
    RunFramesCountingAllocs(state, [&] {
        benchmark::DoNotOptimize(in);
        int n = NetWire_EncodeInput(in, buf, sizeof buf);
        int ok = NetWire_DecodeInput(buf, n, &out);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
    });
    if (NetWire_EncodeInput(in, buf, sizeof buf) != kNetInputMaxBytes || !NetWire_DecodeInput(buf, kNetInputMaxBytes, &out) ||
        out.count != kNetRedundant)
        state.SkipWithError("the full input packet does not read back");
    Bench_Budget(state, kCopiesAllowed * CopyUs());
}
BENCHMARK(BM_EncodeDecodeFullInput);
}  // namespace
