// Per-blank work beside the menu phase: the trace with every switch off, and the online state
// digest of a ten-actor tag battle. Both run every vertical blank: budget 20 us each.
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "port/core/menu_phase.h"

namespace {
int Seq() { return 3; }
int One() { return 1; }
u32 Ticks() { return 4321; }
int Ten() { return 10; }
int Value(int a) { return 100 + a; }
void Pos(int a, u32 xyz[3]) {
    xyz[0] = 0x41200000u + static_cast<u32>(a);
    xyz[1] = 0xC1A00000u;
    xyz[2] = 0x3F800000u + static_cast<u32>(a) * 8;
}
int Chara(int, int i) { return i; }
int Five(int) { return 5; }
const DigestSource kTenActors = {Seq,   One,   One,   Ticks, Ten,  Value, Value, Value,
                                 Value, Value, Value, Value, Pos, Five, Chara, One};

void BM_TraceSwitchesOff(benchmark::State &state) {
    u32 blank = 1;
    for (auto _ : state) Port_Trace(blank++);
    Bench_Budget(state, 20);
}
BENCHMARK(BM_TraceSwitchesOff);

void BM_NetDigestTenActors(benchmark::State &state) {
    PortDigest_SetSourceForTest(&kTenActors);
    for (auto _ : state) benchmark::DoNotOptimize(Port_NetDigest());
    PortDigest_SetSourceForTest(nullptr);
    Bench_Budget(state, 20);
}
BENCHMARK(BM_NetDigestTenActors);
}  // namespace
