// What the tag session's pump costs the game thread each frame in a coordinator room's fight (paced
// input, the websocket rings): with nothing waiting, and with 64 frame records waiting (the most one
// call handles). The records are stored in the receive ring and the frames taken from the session's
// ring outside the timing, as the websocket thread and the battle do. Budgets: 0.5 % and 5 % of
// battle_frame_bench's BM_BattleUpdateAndDraw/2 budget (250 us).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_budget.h"
#include "common/tagroom/tag_kernel.h"
#include "port/tagnet/tag_team_net.h"
#include "port/tagnet/tag_team_ws.h"
#include "tagnet/tag_net_session.h"

namespace {

constexpr double kBattleFrameBudgetUs = 250;
constexpr double kIdleShare = 0.005, kFramesShare = 0.05;
constexpr int kFramesPerPass = kTagRecordsPerPoll;
constexpr TtMember kHost = 7, kGuest = 8;

using Record = std::vector<std::uint8_t>;

std::uint64_t FrozenMs() { return 1000000; }
long long FrozenWall() { return 1700000000; }

Record Req(std::uint32_t kind, std::uint32_t epoch) {
    Record r(kTtwRecordBytes);
    Ttw_Request(r.data(), kind, epoch);
    return r;
}

void Apply(TagKernel &k, const Record &r, TtMember m) {
    std::memcpy(k.input, r.data(), kTtwRecordBytes);
    TagKernel_Command(&k, m);
}

// A two-seat room with options in the fight, made by the authority; its snapshots go to the guest.
bool StartFight(TagKernel &k) {
    TagKernel_Reset(&k);
    Record open = Req(TTW_OPEN, 0);
    Ttw_Write(open.data() + ttw::kArg0, 2);
    open[ttw::kArg2] = 0;
    TtOptions o;
    Tt_OptionsDefault(&o);
    Ttw_PutOptions(open.data() + ttw::kOpenOptions, &o);
    Apply(k, open, kHost);
    Record join = Req(TTW_JOIN, 0);
    Ttw_Write(join.data() + ttw::kJoinCaps, kTtwCapsLevel);
    Apply(k, join, kGuest);
    Apply(k, Req(TTW_SELECT, k.room.epoch), kHost);
    for (TtMember m : {kHost, kGuest}) {
        Record c = Req(TTW_CHOOSE, k.room.epoch);
        Ttw_Write(c.data() + ttw::kArg0, 5);
        Apply(k, c, m);
    }
    Record load = Req(TTW_LOAD, k.room.epoch);
    Ttw_Write64(load.data() + ttw::kWide, Tt_LoadDigest(&k.room));
    Apply(k, load, kHost);
    for (TtMember m : {kHost, kGuest}) {
        Record l = Req(TTW_LOADED, k.room.epoch);
        Ttw_Write64(l.data() + ttw::kWide, k.room.load_digest);
        Apply(k, l, m);
    }
    Apply(k, Req(TTW_ARM, k.room.epoch), kHost);
    for (TtMember m : {kHost, kGuest}) Apply(k, Req(TTW_ACK, k.room.epoch), m);
    Apply(k, Req(TTW_START, k.room.epoch), kHost);
    if (k.room.phase != TT_FIGHT) return false;

    TagNet_SetClockForTest(FrozenMs, FrozenWall);  // no pings, no silence: only the records count
    if (!TagNet_AttachRingsForTest("https://coordinator.example")) return false;
    TagKernel_OptionsSnapshot(&k);
    TagWs_ReceiveForTest(k.output, FrozenMs());
    TagKernel_Snapshot(&k, kGuest, TT_OK, "HJK234");
    TagWs_ReceiveForTest(k.output, FrozenMs());
    Record t = Req(TTW_TRANSPORT, k.room.epoch);
    t[ttw::kArg0] = 1;
    Ttw_Write(t.data() + ttw::kTransportProtocol, kTtwPacingProtocol);
    Ttw_Write(t.data() + ttw::kTransportEpoch, k.room.epoch);
    TagWs_ReceiveForTest(t.data(), FrozenMs());
    Port_TagPoll();
    TagWs_DropSentForTest();
    const TagNetState &s = TagNet_State();
    return s.state.phase == TT_FIGHT && s.tag_paced && !s.failed;
}

void Finish() {
    TagNet_Close();
    TagNet_SetClockForTest(nullptr, nullptr);
}

void BM_TagPollIdle(benchmark::State &state) {
    static TagKernel k;
    if (!StartFight(k)) state.SkipWithError("the fight did not start");
    for (auto _ : state) Port_TagPoll();
    if (TagNet_State().failed) state.SkipWithError(TagNet_State().error);
    Finish();
    Bench_Budget(state, kIdleShare * kBattleFrameBudgetUs);
}
BENCHMARK(BM_TagPollIdle);

void BM_TagPoll64Frames(benchmark::State &state) {
    static TagKernel k;
    if (!StartFight(k)) state.SkipWithError("the fight did not start");
    Record frame = Req(TTW_FRAME, k.room.epoch);
    for (int seat = 0; seat < kTtSeats; seat++) Tt_NeutralPad(frame.data() + ttw::kFramePads + seat * kTtPadBytes);
    Ttw_Write(frame.data() + ttw::kFramePaced, kTtwPacedTag);
    std::uint32_t next = 0;
    std::uint8_t pads[kTtSeats * kTtPadBytes];
    TagNetState &s = TagNet_State();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kFramesPerPass; i++) {
            Ttw_Write(frame.data() + ttw::kArg0, next++);
            TagWs_ReceiveForTest(frame.data(), FrozenMs());
        }
        state.ResumeTiming();
        Port_TagPoll();
        state.PauseTiming();
        int taken = 0;
        while (Tt_InputTake(&s.received, pads) == TT_OK) taken++;
        if (taken != kFramesPerPass) state.SkipWithError("a frame was not received");
        TagWs_DropSentForTest();
        state.ResumeTiming();
    }
    if (s.failed) state.SkipWithError(s.error);
    Finish();
    Bench_Budget(state, kFramesShare * kBattleFrameBudgetUs);
}
BENCHMARK(BM_TagPoll64Frames);

}  // namespace
