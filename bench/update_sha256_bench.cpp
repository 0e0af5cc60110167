// SHA-256 of a 64 MiB archive, as the download check reads one back: the update's own digest
// against libsodium's. Budget: at most 1.5 times libsodium's time, measured in the same run.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <chrono>
#include <string>

#include "bench_budget.h"
#include "port/update/update_sign.h"

namespace {
constexpr size_t kArchiveBytes = 64u << 20;
constexpr double kBudgetFactor = 1.5;
constexpr int kReferenceRuns = 3;

const std::string &Archive() {
    // Built on the first call and then shared by reference, so the 64 MiB are neither generated
    // nor copied again. Callers fetch it before their timed loop.
    static std::string bytes = [] {
        std::string b(kArchiveBytes, '\0');
        uint32_t x = 2463534242u;
        // Takes the top byte of each step, because the low bits of a generator modulo 2^32 repeat
        // after short periods.
        for (auto &c : b) c = static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
        return b;
    }();
    return bytes;
}

// libsodium's fastest of a few runs, in microseconds.
double SodiumUs() {
    // Measured once and cached, so later calls reuse the same reference time.
    static double us = [] {
        if (sodium_init() < 0) return 0.0;
        double best = 1e30;
        for (int i = 0; i < kReferenceRuns; i++) {
            unsigned char out[crypto_hash_sha256_BYTES];
            auto t0 = std::chrono::steady_clock::now();
            crypto_hash_sha256(out, reinterpret_cast<const unsigned char *>(Archive().data()), Archive().size());
            benchmark::DoNotOptimize(out);
            // Keeps the minimum, since interference from other work can only lengthen a run.
            best = std::min(best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        return best;
    }();
    return us;
}

void BM_UpdSha256_Add64MiB(benchmark::State &state) {
    const std::string &a = Archive();
    for (auto _ : state) {
        // A fresh state for each pass, so no digest continues from a finished one.
        UpdSha256 s;
        uint8_t out[kUpdSha256Bytes];
        UpdSha256_Init(&s);
        UpdSha256_Add(&s, a.data(), a.size());
        UpdSha256_End(&s, out);
        benchmark::DoNotOptimize(out);
    }
    // The reference is first measured here, after the timed loop. If it took 200,000 us, the
    // budget would be 300,000 us.
    Bench_Budget(state, kBudgetFactor * SodiumUs());
}
BENCHMARK(BM_UpdSha256_Add64MiB)->Unit(benchmark::kMillisecond);

void BM_SodiumSha256_64MiB(benchmark::State &state) {
    const std::string &a = Archive();
    // No return is needed: once an error is set, the loop below runs zero passes. A repeated
    // sodium_init returns 1, which is not a failure.
    if (sodium_init() < 0) state.SkipWithError("libsodium did not start");
    for (auto _ : state) {
        unsigned char out[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(out, reinterpret_cast<const unsigned char *>(a.data()), a.size());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_SodiumSha256_64MiB)->Unit(benchmark::kMillisecond);
}  // namespace
