// The online rooms' per-frame reads: an idle poll of a room search that has met its peer, an idle
// profile pump (the own card's view), and one pump that reads 64 card replies. Budgets: 2.5 us for
// each idle call, 1 % of a two-fighter battle frame (battle_frame's BM_BattleUpdateAndDraw/2,
// 0.25 ms); 250 us, one such frame, for the 64 replies. Commands are counted, not queued, so no
// backend thread runs.
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "online/online_private.h"
#include "port/online/profile_card.h"
#include "port/online/room_discovery.h"

namespace {

constexpr double kIdleBudgetUs = 2.5;
constexpr double kFrameBudgetUs = 250;
constexpr int kReplies = 64;

unsigned sLastSerial = 0;
int Count(int, unsigned serial, const char *op, const char *) {
    sLastSerial = serial;
    return std::string(op) != "turn_credentials";  // no relay: the peer's addresses show at once
}
uint64_t Ticks() { return 1000000; }
int64_t Unix() { return 1800000000; }
const char *Project() { return "https://bench.test"; }

void SetUp() {
    krvonline::SetCommandForTest(Count);
    krvonline::SetClocksForTest(Ticks, Unix);
    krvonline::SetProjectForTest(Project);
    krvonline::ResetForTest();
    for (int c = 0; c < kSignalConsumers; c++) KrvSignal_Listen(c, 1);
}

const char *kGeneration = "0a1b2c3d-0000-4000-8000-00000000c0de";

void BM_DiscoveryPollIdle(benchmark::State &state) {
    SetUp();
    if (!KrvDiscovery_Begin(1, 2, 7, 1, "Guest", "KRAAAB", R"(["127.0.0.1:4000"])", "")) {
        state.SkipWithError("Begin refused");
        return;
    }
    Sj room{{"generation", kGeneration},
            {"self", 2},
            {"mode", "duel"},
            {"code", "KRAAAB"},
            {"members",
             {Sj{{"peer", 1}, {"name", "Host"}, {"role", "player"}},
              Sj{{"peer", 2}, {"name", "Guest"}, {"role", "player"}}}}};
    krvsignal::emit(0, Sj{{"event", "reply"}, {"serial", sLastSerial}, {"body", room}});
    krvsignal::emit(0, Sj{{"event", "krv.signal"},
                          {"body",
                           {{"generation", kGeneration},
                            {"from", 1},
                            {"channel", "duel"},
                            {"kind", "udp"},
                            {"body", {{"addresses", {"203.0.113.7:4000", "[127.0.0.1]:5000"}}}}}}});
    static KrvDiscoveryStatus st;
    KrvDiscovery_Poll(1, &st);
    if (st.state != 3) {
        state.SkipWithError("the peer was not met");
        return;
    }
    for (auto _ : state) {
        KrvDiscovery_Poll(1, &st);
        benchmark::DoNotOptimize(st.state);
    }
    KrvDiscovery_End(1);
    Bench_Budget(state, kIdleBudgetUs);
}
BENCHMARK(BM_DiscoveryPollIdle);

void BM_ProfilePumpIdle(benchmark::State &state) {
    SetUp();
    KrvProfileCard card;
    for (auto _ : state) benchmark::DoNotOptimize(Port_ProfileCardView(&card));
    Bench_Budget(state, kIdleBudgetUs);
}
BENCHMARK(BM_ProfilePumpIdle);

void BM_ProfilePump64Cards(benchmark::State &state) {
    SetUp();
    const Sj card{{"name_color", 4},
                  {"background", 2},
                  {"decoration", 1},
                  {"name_rgb", 0x102030},
                  {"media",
                   {{"avatar", "0123456789abcdef0123456789abcdef0123"},
                    {"motion", "0123456789abcdef0123456789abcdef0124"},
                    {"banner", "0123456789abcdef0123456789abcdef0125"},
                    {"banner_motion", "0123456789abcdef0123456789abcdef0126"}}}};
    KrvProfileCard out;
    for (auto _ : state) {
        state.PauseTiming();
        // The first reply answers the request in flight; the other 63 are read and dropped.
        Port_ProfileCardRequest(nullptr);
        for (int i = 0; i < kReplies; i++)
            krvsignal::emit(4, Sj{{"event", "reply"}, {"serial", sLastSerial}, {"project", Project()}, {"body", card}});
        state.ResumeTiming();
        benchmark::DoNotOptimize(Port_ProfileCardView(&out));
    }
    if (out.nameColor != 4) state.SkipWithError("the card was not read");
    Bench_Budget(state, kFrameBudgetUs);
}
BENCHMARK(BM_ProfilePump64Cards);

}  // namespace
