// What the tag rollback's bookkeeping costs a battle frame that runs on a prediction, in a paced
// coordinator room's fight: the input delay, the predicted frame (Port_TagRollbackGet, the snapshot
// save stood in for), the frame's arrival in the receive ring as the pump puts it, and its
// confirmation (Port_TagRollbackReconcile, equal to the prediction: no rewind). Budget: 0.5 % of
// battle_frame_bench's BM_BattleUpdateAndDraw/2 budget (250 us), and no host allocation.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "alloc_count.h"
#include "bench_budget.h"
#include "common/tagroom/tag_kernel.h"
#include "port/core/settings.h"
#include "port/tagnet/tag_team_net.h"
#include "port/tagnet/tag_team_ws.h"
#include "tagnet/tag_net_session.h"

namespace {

constexpr double kBattleFrameBudgetUs = 250;
constexpr double kShare = 0.005;
constexpr TtMember kHost = 7, kGuest = 8;

using Record = std::vector<std::uint8_t>;

std::uint64_t FrozenMs() { return 1000000; }
long long FrozenWall() { return 1700000000; }

// The snapshot layer stood in for: there is always one, a save costs nothing, and no rewind comes.
const TagRollHooks kNoSnapshots = {[] { return 1; }, [] { return 0; }, [](int) { std::abort(); }, nullptr, nullptr};

Record Req(std::uint32_t kind, std::uint32_t epoch) {
    Record r(kTtwRecordBytes);
    Ttw_Request(r.data(), kind, epoch);
    return r;
}

void Apply(TagKernel &k, const Record &r, TtMember m) {
    std::memcpy(k.input, r.data(), kTtwRecordBytes);
    TagKernel_Command(&k, m);
}

// A two-seat room with options in the fight, made by the authority; its snapshots go to the guest,
// who plays with rollback 3.
bool StartFight(TagKernel &k) {
    TagKernel_Reset(&k);
    Record open = Req(TTW_OPEN, 0);
    Ttw_Write(open.data() + ttw::kArg0, 2);
    open[ttw::kArg2] = 2;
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

    TagNet_SetClockForTest(FrozenMs, FrozenWall);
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
    TagNetState &s = TagNet_State();
    if (s.state.phase != TT_FIGHT || !s.tag_paced || s.failed) return false;
    s.tag_ping = 40;  // a round trip for the delay to work from
    setenv("QOR_SETTINGS", "", 1);
    Port_SettingsResetForTest();
    Port_SettingSave("tag_net_rollback", 3);
    TagInput_SetRollHooksForTest(&kNoSnapshots);
    Port_TagRollbackReset();
    if (!Port_TagRollbackEnabled()) return false;
    // Frame 0 arrives and is confirmed: every later frame can be predicted from it.
    std::uint8_t neutral[kTtPadBytes], pads[kTtSeats * kTtPadBytes];
    Tt_NeutralPad(neutral);
    for (int seat = 0; seat < 2; seat++) Tt_InputPut(&s.received, s.state.epoch, seat, 0, neutral);
    return Port_TagRollbackGet(0, 1, pads) == 1;
}

void Finish() {
    Port_SettingSave("tag_net_rollback", 0);
    Port_TagRollbackReset();
    TagInput_SetRollHooksForTest(nullptr);
    TagNet_Close();
    TagNet_SetClockForTest(nullptr, nullptr);
}

void BM_TagPredictedFrame(benchmark::State &state) {
    static TagKernel k;
    if (!StartFight(k)) {
        state.SkipWithError("the fight did not start");
        return;
    }
    TagNetState &s = TagNet_State();
    std::uint8_t pads[kTtSeats * kTtPadBytes];
    std::uint32_t frame = 1;
    int delay = 0;
    bool ok = true;
    RunFramesCountingAllocs(state, [&] {
        delay += Port_TagDelay();
        ok = ok && Port_TagRollbackGet(frame, 1, pads) == 1;
        for (int seat = 0; seat < 2; seat++)
            Tt_InputPut(&s.received, s.state.epoch, seat, frame, pads + seat * kTtPadBytes);
        frame++;
        Port_TagRollbackReconcile(frame);
    });
    benchmark::DoNotOptimize(delay);
    if (!ok || TagInput_Rewinds() != 0 || s.received.next != frame) state.SkipWithError("a frame was not predicted");
    Finish();
    Bench_Budget(state, kShare * kBattleFrameBudgetUs);
}
BENCHMARK(BM_TagPredictedFrame);

}  // namespace
