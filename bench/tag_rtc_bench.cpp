// What one peer-room session pays per received frame: the library's message callback copying
// the frame into the event queue, the session draining it and accepting the frame. 64 frames a
// pass (more than ten players' inputs and frames in one battle frame). Budget: 2 % of
// battle_frame_bench's BM_BattleUpdateAndDraw/2 budget (250 us). The direct link's filter and
// hand-over of one frame record (a repeat that the filter drops, a new frame queued for the game):
// each 0.1 % of that budget.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_budget.h"
#include "port/tagnet/peer_rtc.h"
#include "tagnet/tag_direct_session.h"

namespace {
constexpr int kFramesPerPass = 64;
constexpr double kBattleFrameBudgetUs = 250;
constexpr double kShare = 0.02;
constexpr double kDeliverShare = 0.001;

struct Tally {
    int accepted;
    u32 sum;
};

void Accept(const RtcEvent &e, void *context) {
    auto *t = static_cast<Tally *>(context);
    bool reliable;
    if (const u8 *payload = PeerFrame_Accept(RtcSide::Room, *PeerRtc_Peer(RtcSide::Room, e.slot), e, &reliable)) {
        t->accepted++;
        t->sum += payload[12];
    }
}

void BM_PeerFrames64(benchmark::State &state) {
    PeerRtc_ResetForTest();
    PeerRtc_Start(RtcSide::Room);
    RtcSession &s = PeerRtc_Session(RtcSide::Room);
    s.words = {0x01234567, 0x89ABCDEF};
    s.self = 1;
    RtcPeer *p = PeerRtc_Peer(RtcSide::Room, 0);
    p->member = 2;
    p->control = 3;
    p->input = 4;
    u8 payload[kPeerPayloadBytes] = {};
    const u32 lead = kPayloadLead;
    memcpy(payload, &lead, 4);
    u8 frame[kPeerFrameBytes];
    PeerFrame_Build(kRoomFrameMagic, s.words, 2, payload, frame);
    const RtcCallbacks cb = PeerRtc_CallbacksForTest(RtcSide::Room);
    for (auto _ : state) {
        for (int i = 0; i < kFramesPerPass; i++) {
            frame[16 + 12] = static_cast<u8>(i);
            cb.message(i & 1 ? 3 : 4, reinterpret_cast<const char *>(frame), kPeerFrameBytes, p);
        }
        Tally t{0, 0};
        PeerRtc_Drain(RtcSide::Room, Accept, &t);
        if (t.accepted != kFramesPerPass) state.SkipWithError("a frame was not accepted");
        benchmark::DoNotOptimize(t.sum);
    }
    p->member = 0;
    p->control = p->input = -1;
    PeerRtc_ResetForTest();
    Bench_Budget(state, kShare * kBattleFrameBudgetUs);
}
BENCHMARK(BM_PeerFrames64)->Unit(benchmark::kMicrosecond);

// A session without its thread; the frame records of member 1, the host.
tagdirect::Session *DirectSession(benchmark::State &state) {
    if (!TagDirect_StartForTest("http://127.0.0.1:9", "KRBAAA",
                                "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff", 2)) {
        state.SkipWithError("no session");
        return nullptr;
    }
    return TagDirect_SessionForTest();
}

void FrameRecord(u8 *record, u32 frame) {
    Ttw_Request(record, TTW_FRAME, 1);
    Ttw_Write(record + ttw::kArg0, frame);
    for (int i = 16; i < kTtwRecordBytes; i++) record[i] = static_cast<u8>(i * 7 + frame);
}

void BM_DirectDeliverRepeat(benchmark::State &state) {
    tagdirect::Session *s = DirectSession(state);
    if (!s) return;
    u8 record[kTtwRecordBytes];
    FrameRecord(record, 188);
    s->deliver(record, 0);
    for (auto _ : state) {
        s->deliver(record, 1);
        benchmark::ClobberMemory();
    }
    if (TagDirect_Pending() != 1 || TagDirect_Active() < 0) state.SkipWithError("a repeat reached the game");
    TagDirect_Close();
    Bench_Budget(state, kDeliverShare * kBattleFrameBudgetUs);
}
BENCHMARK(BM_DirectDeliverRepeat)->Unit(benchmark::kNanosecond);

void BM_DirectDeliverNew(benchmark::State &state) {
    tagdirect::Session *s = DirectSession(state);
    if (!s) return;
    u8 record[kTtwRecordBytes];
    u8 out[kTtwRecordBytes];
    FrameRecord(record, 0);
    u32 frame = 0;
    for (auto _ : state) {
        Ttw_Write(record + ttw::kArg0, frame++);
        s->deliver(record, 1);
        if (TagDirect_Pending() == tagdirect::kFramesMax) {
            state.PauseTiming();
            while (TagDirect_Read(out, nullptr) == 1) {
            }
            state.ResumeTiming();
        }
    }
    if (TagDirect_Active() < 0) state.SkipWithError("the link failed");
    TagDirect_Close();
    Bench_Budget(state, kDeliverShare * kBattleFrameBudgetUs);
}
BENCHMARK(BM_DirectDeliverNew)->Unit(benchmark::kNanosecond);

}  // namespace
