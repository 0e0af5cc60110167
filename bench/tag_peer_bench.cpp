// What the peer room's host pays per tick of its frame clock in a fight with nine guests: one pass
// of the session loop (inbox, queues, events, signal upkeep, pings, lease) that takes one frame
// from the kernel, hands it to its own game and sends the last three frames to each guest (27
// sends through the transport's sending rule), with the library's calls stubbed. Budget: 2 % of
// battle_frame_bench's BM_BattleUpdateAndDraw/2 budget (250 us).
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "bench_budget.h"
#include "common/tagroom/tag_kernel.h"
#include "tagnet/tag_peer_session.h"

namespace {
constexpr double kBattleFrameBudgetUs = 250;
constexpr double kShare = 0.02;
constexpr u32 kGuests = 9;
constexpr u32 kTeamSize = 5;
constexpr int kIds = 500000;  // channel ids of the guests' records
constexpr u64 kPeriodNs = tagpeer::kFramePeriodNs;
constexpr const char *kGeneration = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";

// The library: every channel open and empty, every send taken.
unsigned sSends;
int StubClose(int) { return 0; }
int StubSend(int, const char *, int size) {
    sSends++;
    return size;
}
bool StubOpen(int) { return true; }
int StubBuffered(int) { return 0; }

// The signalling service: commands taken, the inbox as the bench fills it.
std::deque<std::string> sInbox;
unsigned sCreateSerial;
int SignalOpen() { return 1; }
void SignalListen(int, int) {}
int SignalCommand(int, unsigned serial, const char *op, const char *) {
    if (strcmp(op, "create") == 0) sCreateSerial = serial;
    return 1;
}
int SignalRead(int, char *out, size_t capacity) {
    if (sInbox.empty() || sInbox.front().size() + 1 > capacity) return 0;
    memcpy(out, sInbox.front().c_str(), sInbox.front().size() + 1);
    sInbox.pop_front();
    return 1;
}
const TagPeerSignalApi kSignal = {SignalOpen, SignalListen, SignalCommand, SignalRead};

u64 sMs = 1000000, sNs = sMs * 1000000;
u64 Ms() { return sMs; }
u64 Ns() { return sNs; }
s64 Unix() { return 1700000000; }

std::vector<u8> Request(u32 kind, u32 epoch) {
    std::vector<u8> r(kTtwRecordBytes);
    Ttw_Request(r.data(), kind, epoch);
    return r;
}

int Control(u32 member) { return kIds + 2 * static_cast<int>(member); }

void Own(const std::vector<u8> &r) {
    TagPeer_Send(r.data());
    TagPeer_StepForTest();
}

void FromGuest(u32 member, const std::vector<u8> &r) {
    RtcEvent e{};
    e.kind = RtcEventKind::Message;
    e.dc = Control(member);
    e.peer = member;
    e.slot = PeerRtc_FindMember(RtcSide::Room, member)->slot;
    e.pc = PeerRtc_FindMember(RtcSide::Room, member)->pc.load();
    e.size = kPeerFrameBytes;
    e.at = sMs;
    PeerFrame_Build(kRoomFrameMagic, PeerRtc_Session(RtcSide::Room).words, member, r.data(), e.bytes);
    TagPeer_EventForTest(e);
}

void Drain() {
    u8 record[kTtwRecordBytes];
    while (TagPeer_Read(record, nullptr) == 1) {
    }
}

// A host whose room of ten has just started its fight, the clock running.
bool Fight() {
    PeerRtc_ResetForTest();
    RtcEntries stub{};
    stub.rtcClosePeerConnection = StubClose;
    stub.rtcDeletePeerConnection = StubClose;
    stub.rtcDeleteDataChannel = StubClose;
    stub.rtcSendMessage = StubSend;
    stub.rtcIsOpen = StubOpen;
    stub.rtcGetBufferedAmount = StubBuffered;
    PeerRtc_BindForTest(RtcSide::Room, &stub);
    TagPeer_SetSignalForTest(&kSignal);
    TagPeer_SetClockForTest(Ms, Ns, Unix);
    Kernel_Reset();
    TagPeer_StartForTest();

    std::vector<u8> open = Request(TTW_OPEN, 0);
    Ttw_Write(open.data() + ttw::kArg0, kTeamSize);
    Ttw_Write(open.data() + ttw::kArg1, 1);
    open[ttw::kArg2] = 0;
    Ttw_Write64(open.data() + ttw::kWide, 0x0123456789abcdefull);
    Ttw_PutName(open.data() + ttw::kName, "Host");
    Own(open);
    sInbox.push_back(Sj{{"event", "reply"},
                        {"serial", sCreateSerial},
                        {"body", Sj{{"room", "r"},
                                    {"generation", kGeneration},
                                    {"code", "KRBAAA"},
                                    {"self", 1},
                                    {"host", 1},
                                    {"members", Sj::array()}}}}
                         .dump());
    TagPeer_StepForTest();
    if (TagPeer_Status() != 1) return false;
    for (u32 m = 2; m <= kGuests + 1; m++) {
        const int slot = TagPeer_AttachPeerForTest(m, "Guest", Control(m), Control(m) + 1);
        if (slot < 0) return false;
        RtcEvent opened{};
        opened.kind = RtcEventKind::Opened;
        opened.slot = slot;
        opened.peer = m;
        opened.pc = PeerRtc_Peer(RtcSide::Room, slot)->pc.load();
        opened.dc = Control(m);
        TagPeer_EventForTest(opened);
    }
    const u32 e = Kernel_Epoch();
    Own(Request(TTW_SELECT, e));
    for (u32 m = 1; m <= kGuests + 1; m++) {
        std::vector<u8> c = Request(TTW_CHOOSE, e);
        Ttw_Write(c.data() + ttw::kArg0, 1 + m);
        if (m == 1) Own(c);
        else FromGuest(m, c);
    }
    std::vector<u8> load = Request(TTW_LOAD, e);
    Ttw_Write64(load.data() + ttw::kWide, Tt_LoadDigest(&Kernel_State()->room));
    Own(load);
    std::vector<u8> loaded = Request(TTW_LOADED, e);
    Ttw_Write64(loaded.data() + ttw::kWide, Kernel_State()->room.load_digest);
    for (u32 m = 1; m <= kGuests + 1; m++) {
        if (m == 1) Own(loaded);
        else FromGuest(m, loaded);
    }
    Own(Request(TTW_ARM, e));
    for (u32 m = 1; m <= kGuests + 1; m++) {
        if (m == 1) Own(Request(TTW_ACK, e));
        else FromGuest(m, Request(TTW_ACK, e));
    }
    Own(Request(TTW_START, e));
    Own(Request(TTW_INPUT, e));
    Drain();
    return Kernel_Phase() == TT_FIGHT && Kernel_Humans() == static_cast<int>(kGuests + 1) &&
           TagPeer_SessionForTest()->clock;
}

void BM_PeerHostTickNineGuests(benchmark::State &state) {
    if (!Fight()) {
        state.SkipWithError("the room did not reach its fight");
        TagPeer_Close();
        return;
    }
    // Three ticks first, so that every tick sends three frames to each guest.
    for (int i = 0; i < 3; i++) {
        sNs += kPeriodNs;
        TagPeer_StepForTest();
    }
    Drain();
    unsigned frames = 0;
    const unsigned before = sSends;
    for (auto _ : state) {
        sNs += kPeriodNs;
        sMs = sNs / 1000000;
        TagPeer_StepForTest();
        u8 record[kTtwRecordBytes];
        while (TagPeer_Read(record, nullptr) == 1) frames++;
    }
    const double ticks = static_cast<double>(state.iterations());
    if (frames != state.iterations()) state.SkipWithError("a tick took no frame");
    // Pings to peers whose last ping is 3 s old come on top of the frames.
    if (sSends - before < 3 * kGuests * state.iterations())
        state.SkipWithError("a tick sent fewer than three frames to each guest");
    state.counters["sends"] = (sSends - before) / ticks;
    TagPeer_Close();
    TagPeer_SetSignalForTest(nullptr);
    TagPeer_SetClockForTest(nullptr, nullptr, nullptr);
    PeerRtc_ResetForTest();
    Bench_Budget(state, kShare * kBattleFrameBudgetUs);
}
BENCHMARK(BM_PeerHostTickNineGuests)->Unit(benchmark::kMicrosecond);
}  // namespace
