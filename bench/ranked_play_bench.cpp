// The ranked match's per-tick observers with nothing changing (a fight running after its watch
// was opened, and the decided battle once the report went out), and the shared replay record of
// two 9,000-frame tracks built and written as its command would carry it, once. Budgets: 1.25 us a
// tick, 0.5 % of a two-fighter battle frame (battle_frame's BM_BattleUpdateAndDraw/2, 0.25 ms);
// 2.5 ms for the record, ten such frames. Commands are counted, not queued; no watcher thread.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_budget.h"
#include "online/ranked_private.h"
#include "port/online/match_observe.h"
#include "port/online/ranked.h"
#include "port/online/replay_clip.h"
#include "port/online/room_discovery.h"

namespace {

constexpr double kTickBudgetUs = 1.25;
constexpr double kRecordBudgetUs = 2500;

unsigned sLastSerial = 0;
int Count(int, unsigned serial, const char *, const char *) {
    sLastSerial = serial;
    return 1;
}
uint64_t Ticks() { return 1000000; }
int64_t Unix() { return 1800000000; }
const char *Project() { return "https://bench.test"; }

std::vector<uint8_t> sTracks(2 * krvonline::kTrackBytes, 0x41);
uint32_t sRandom[krvonline::kRandomWords];
const uint8_t *Tracks() { return sTracks.data(); }
int Field(int n) { return n; }
void Stats(int32_t out[3]) { out[0] = out[1] = out[2] = 7; }
const uint32_t *Random() { return sRandom; }
int Roster(int side, int *ids, int) {
    ids[0] = 12 + side;
    return 1;
}
void Latency(int out[2]) { out[0] = out[1] = 40; }
constexpr krvonline::RankedBattle kBattle = {Tracks, Field, Stats, Random, Roster, Latency};

// A ranked search met in its room; `decided`: the battle is decided and its report went out.
bool Match(benchmark::State &state, bool decided) {
    krvonline::SetCommandForTest(Count);
    krvonline::SetClocksForTest(Ticks, Unix);
    krvonline::SetProjectForTest(Project);
    krvonline::SetRankedBattleForTest(&kBattle);
    krvonline::SetWatcherThreadForTest(false);
    krvonline::ResetForTest();
    for (int c = 0; c < kSignalConsumers; c++) KrvSignal_Listen(c, 1);
    Port_RankedSearch(1);
    if (!KrvDiscovery_Begin(1, 3, 7, 1, "Bench", "", R"(["127.0.0.1:4000"])", "")) {
        state.SkipWithError("Begin refused");
        return false;
    }
    Sj room{{"generation", "0a1b2c3d-0000-4000-8000-00000000c0de"},
            {"self", 1},
            {"mode", "duel"},
            {"members",
             {Sj{{"peer", 1}, {"name", "Bench"}, {"role", "player"}},
              Sj{{"peer", 2}, {"name", "Rival"}, {"role", "player"}}}}};
    krvsignal::emit(0, Sj{{"event", "reply"}, {"serial", sLastSerial}, {"body", room}});
    static KrvDiscoveryStatus st;
    KrvDiscovery_Poll(1, &st);
    for (u32 t = 1; t <= 5; t++) {
        Port_OnlineDuelObserve(3, 0, t, t, 0, 9, "Bench", "Rival");
        Port_RankedObserve(3, 0, t, t, 0, -1);
    }
    if (decided)
        for (u32 t = 6; t <= 40; t++) Port_RankedObserve(4, 1, t, t, 0, -1);
    if (Port_RankedResult(nullptr, nullptr) != (decided ? 1 : 0)) {
        state.SkipWithError("the match is not where it should be");
        return false;
    }
    return true;
}

// What the session's hooks call each tick.
void BM_RankedTickIdle(benchmark::State &state) {
    const bool decided = state.range(0) != 0;
    if (!Match(state, decided)) return;
    const int battle = decided ? 4 : 3, bits = decided ? 1 : 0;
    u32 tick = 100;
    for (auto _ : state) {
        Port_OnlineDuelObserve(battle, bits, tick, tick, 0, 9, "Bench", "Rival");
        Port_RankedObserveRock(battle, 0, tick, tick);
        Port_RankedObserve(battle, bits, tick, tick, 0, -1);
        benchmark::DoNotOptimize(Port_RankedResult(nullptr, nullptr));
        tick++;
    }
    krvonline::ResetForTest();
    Bench_Budget(state, kTickBudgetUs);
}
BENCHMARK(BM_RankedTickIdle)->Arg(0)->Arg(1);

void BM_ReplayRecord9000(benchmark::State &state) {
    const int32_t count = krvonline::kTrackFrames;
    for (int side = 0; side < 2; side++)
        memcpy(sTracks.data() + side * krvonline::kTrackBytes + krvonline::kTrackCountAt, &count, sizeof count);
    krvonline::SetRankedBattleForTest(&kBattle);
    size_t bytes = 0;
    for (auto _ : state) {
        Sj record = krvonline::ReplayRecord("0a1b2c3d-0000-4000-8000-00000000c0de", 40);
        bytes = krvonline::Compact(record).size();
        benchmark::DoNotOptimize(bytes);
    }
    if (bytes < 144000) state.SkipWithError("the record is short");
    state.counters["bytes"] = static_cast<double>(bytes);
    Bench_Budget(state, kRecordBudgetUs);
}
BENCHMARK(BM_ReplayRecord9000);

}  // namespace
