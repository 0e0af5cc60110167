// Rollback saves and restores: Port_RollSave after a blank that wrote 32 heap pages, and
// Port_RollBack(8) over such saves. Budget: twice a memcpy of the bytes each must move (the small
// parts, plus two 4 KiB copies per page) into 64 rotating destinations, measured on this machine at
// the end of each benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_budget.h"
#include "netplay/state_internal.h"
#include "port/core/memory.h"
#include "port/netplay/state.h"

namespace {
constexpr int kPagesPerBlank = 32;
constexpr size_t kPage = 4096;
constexpr int kBackBy = 8;

void MapOnce() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        Port_LowAlloc(64 * 1024);  // an arena in use, as in the game
        mapped = true;
    }
}

u32 sSeed = 1;
// One blank's writes: one byte in each of 32 heap pages spread over the heap.
void DirtyBlank() {
    u8 *heap = Port_Ptr<u8>(kPortHeapBase);
    for (int i = 0; i < kPagesPerBlank; i++) {
        sSeed = sSeed * 1103515245u + 12345u;
        heap[(static_cast<size_t>(i) * 211 + 7) % (kPortHeapSize / kPage) * kPage + sSeed % kPage] ^= 1;
    }
}

// Microseconds of one memcpy of `bytes`, into one of 64 destinations in turn as the ring's saves
// are (so the copies leave the cache as a save's do), averaged after one warm-up round.
double MemcpyUs(size_t bytes) {
    constexpr int kDest = 64;
    std::vector<u8> a(bytes, 1);
    std::vector<std::vector<u8>> b(kDest, std::vector<u8>(bytes));
    for (auto &d : b) memcpy(d.data(), a.data(), bytes);
    auto t = std::chrono::steady_clock::now();
    for (int r = 0; r < 4 * kDest; r++) {
        memcpy(b[r % kDest].data(), a.data(), bytes);
        benchmark::DoNotOptimize(b[r % kDest].data());
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count() / (4 * kDest);
}

void BM_RollSave32Pages(benchmark::State &state) {
    MapOnce();
    Port_SetGameStackTop(__builtin_frame_address(0));
    Port_RollSave();
    while (state.KeepRunning()) {
        state.PauseTiming();
        DirtyBlank();
        state.ResumeTiming();
        if (Port_RollSave() == 1) state.SkipWithError("a save resumed");
    }
    const size_t moved = State_LastSmallBytes() + 2 * kPagesPerBlank * kPage;
    state.counters["small_bytes"] = static_cast<double>(State_LastSmallBytes());
    Bench_Budget(state, 2 * MemcpyUs(moved));
}
BENCHMARK(BM_RollSave32Pages);

void BM_RollBack8(benchmark::State &state) {
    MapOnce();
    Port_SetGameStackTop(__builtin_frame_address(0));
    // No range-for: its iterator lives in this frame, which a restore puts back.
    while (state.KeepRunning()) {
        state.PauseTiming();
        if (Port_RollSave() == 1) continue;  // back here: the iteration is done
        for (int i = 1; i < kBackBy; i++) {
            DirtyBlank();
            Port_RollSave();
        }
        DirtyBlank();
        state.ResumeTiming();
        Port_RollBack(kBackBy);
    }
    // Pages since the latest save once, then seven logs of 32 pages, each copied twice.
    const size_t pages = kPagesPerBlank + (kBackBy - 1) * kPagesPerBlank * 2;
    Bench_Budget(state, 2 * MemcpyUs(State_LastSmallBytes() + pages * kPage));
}
BENCHMARK(BM_RollBack8);
}  // namespace
