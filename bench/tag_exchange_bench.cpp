// A held pass of the online frame exchange (the room has no inputs for the frame yet): the loop
// runs it instead of a frame, many times per frame while it waits. It must do no game work, so it
// is measured against battle_frame_bench's frame (well under 1 % of it).
#include <benchmark/benchmark.h>

#include "battle/flow/tag_online.h"
#include "bench_budget.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"

namespace {
// The room, running with the frame's inputs not yet in (the session's stand-in).
int Fight() { return 5; }
int Sent(unsigned, const unsigned char *) { return 1; }
int NoFrame(unsigned, int, unsigned char *) { return 0; }
int FirstSeat() { return 0; }
const TagSessionStandIn kWaiting = [] {
    TagSessionStandIn r{};
    r.Phase = Fight;
    r.SendInput = Sent;
    r.RollbackGet = NoFrame;
    r.Seat = FirstSeat;
    return r;
}();

void None() {}
int Zero() { return 0; }
int ZeroOf(int) { return 0; }
void Pos(int, Vec4 *out) { *out = Vec4{}; }
const u32 *NoMask(int) { return nullptr; }
constexpr TagOnlineNeighbours kQuiet = {None,   None,   Zero,   [] { return 2; }, ZeroOf, ZeroOf, Pos, ZeroOf,
                                        ZeroOf, ZeroOf, ZeroOf, ZeroOf,          Zero,   Zero,   Zero, NoMask,
                                        Zero,   None};

void BM_HeldPass(benchmark::State &state) {
    TagOnline_SetNeighboursForTest(&kQuiet);
    TagSession_StandInForTest(&kWaiting);
    TagOnline_ExchangeReset();
    for (auto _ : state) benchmark::DoNotOptimize(TagOnline_FrameExchange());
    TagSession_StandInForTest(nullptr);
    TagOnline_SetNeighboursForTest(nullptr);
    Bench_Budget(state, 8);
}
BENCHMARK(BM_HeldPass)->Unit(benchmark::kNanosecond);
}  // namespace
