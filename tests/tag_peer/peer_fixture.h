// Shared set-up of the peer room's tests: the signalling service replaced by an inbox the test
// fills and a log of the commands the session sent, clocks the test moves, the sends to peers
// captured, the library stand-in bound from a program folder of its own, and the session run pass
// by pass on the test's thread.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "common/tagroom/tag_kernel.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "tag_rtc/rtc_fixture.h"
#include "tagnet/tag_peer_session.h"

namespace peertest {

using Record = std::vector<u8>;

constexpr const char *kGen = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";
constexpr const char *kRoomId = "room-7";
constexpr const char *kCode = "KRBAAA";
constexpr u64 kContent = 0x0123456789abcdefull;
constexpr u64 kStartMs = 5000000;
constexpr s64 kStartUnix = 1700000000;
// Channel and connection ids of records the tests attach by hand: far above the stand-in's own.
constexpr int kFakeIds = 900000;

struct Command {
    unsigned serial;
    std::string op;
    Sj args;
};
struct Sent {
    u32 member;
    Record record;
    bool reliable;
};

inline std::vector<Command> gCommands;
inline std::deque<std::string> gInbox;
inline bool gRefuse = false;
inline int gListening = 0;
inline std::vector<Sent> gSent;
inline u64 gMs = kStartMs;
inline u64 gNs = kStartMs * 1000000ull;
inline s64 gUnix = kStartUnix;

inline int FakeOpen() { return 1; }
inline void FakeListen(int, int on) { gListening = on; }
inline int FakeCommand(int consumer, unsigned serial, const char *op, const char *args) {
    if (consumer != 1 || gRefuse) return 0;
    gCommands.push_back({serial, op, krvsignal::parse(args)});
    return 1;
}
inline int FakeRead(int consumer, char *out, size_t capacity) {
    if (consumer != 1 || gInbox.empty()) return 0;
    if (gInbox.front().size() + 1 > capacity) return -1;
    memcpy(out, gInbox.front().c_str(), gInbox.front().size() + 1);
    gInbox.pop_front();
    return 1;
}
inline const TagPeerSignalApi kFakeSignal = {FakeOpen, FakeListen, FakeCommand, FakeRead};
inline u64 Ms() { return gMs; }
inline u64 Ns() { return gNs; }
inline s64 Unix() { return gUnix; }
inline bool CaptureSend(RtcPeer *peer, const u8 *record, bool reliable) {
    gSent.push_back({peer->member.load(), Record(record, record + kTtwRecordBytes), reliable});
    return true;
}

// Moves every clock on by `ms`.
inline void Advance(u64 ms) {
    gMs += ms;
    gNs += ms * 1000000ull;
}

inline Record Request(u32 kind, u32 epoch = 0) {
    Record r(kTtwRecordBytes);
    Ttw_Request(r.data(), kind, epoch);
    return r;
}

// An open request: two a side, shared options of version 2 unless `plain`.
inline Record OpenRecord(bool queued = false, bool plain = false, u32 size = 2) {
    Record r = Request(TTW_OPEN);
    Ttw_Write(r.data() + ttw::kArg0, size);
    Ttw_Write(r.data() + ttw::kArg1, 1);
    r[ttw::kArg2] = 0;
    Ttw_Write64(r.data() + ttw::kWide, kContent);
    Ttw_PutName(r.data() + ttw::kName, "Host");
    Ttw_Write(r.data() + ttw::kOpenQuick, queued ? 1 : 0);
    if (!plain && !queued) {
        TtOptions o;
        Tt_OptionsDefault(&o);
        o.version = 2;
        for (int j = 0; j < kTtSeats; j++) o.value[kTtCombatFirst + j] = static_cast<std::int32_t>(kTtNeutralCombat);
        Ttw_PutOptions(r.data() + ttw::kOpenOptions, &o);
    }
    return r;
}

inline Record JoinRecord(const char *code = kCode) {
    Record r = Request(TTW_JOIN);
    memcpy(r.data() + ttw::kArg0, code, kTtwCodeChars);
    Ttw_Write64(r.data() + ttw::kWide, kContent);
    Ttw_PutName(r.data() + ttw::kName, "Guest");
    Ttw_Write(r.data() + ttw::kJoinCaps, kTtwCapsLevel);
    return r;
}

inline Sj Members(std::initializer_list<u32> ids) {
    Sj list = Sj::array();
    for (u32 id : ids) list.push_back(Sj{{"peer", id}, {"name", "P" + std::to_string(id)}});
    return list;
}

inline Sj Meta(u32 self, const Sj &members = Sj::array(), u32 host = 1) {
    return Sj{{"room", kRoomId}, {"generation", kGen}, {"code", kCode},
              {"self", self},    {"host", host},       {"members", members}};
}

inline void Push(const char *event, const Sj &body) { gInbox.push_back(Sj{{"event", event}, {"body", body}}.dump()); }
inline void Reply(unsigned serial, const Sj &body) {
    gInbox.push_back(Sj{{"event", "reply"}, {"serial", serial}, {"body", body}}.dump());
}

inline std::vector<Command> Commands(const std::string &op) {
    std::vector<Command> out;
    for (const Command &c : gCommands)
        if (c.op == op) out.push_back(c);
    return out;
}
inline unsigned SerialOf(const std::string &op) {
    auto list = Commands(op);
    return list.empty() ? 0 : list.back().serial;
}

inline tagpeer::Session &S() { return *TagPeer_SessionForTest(); }

inline void Step(int n = 1) {
    for (int i = 0; i < n; i++) TagPeer_StepForTest();
}

// Steps until `done` while the stand-in's thread delivers its callbacks (bounded in real time).
template <class Done>
inline bool StepUntil(Done done, u64 ms = 3000) {
    const u64 start = SDL_GetTicks();
    while (!done()) {
        if (SDL_GetTicks() - start > ms) return false;
        PeerRtc_Wait(RtcSide::Room, 2);
        Step();
    }
    return true;
}

// Every record the session handed to the game so far.
inline std::vector<Record> Taken() {
    std::vector<Record> out;
    Record r(kTtwRecordBytes);
    while (TagPeer_Read(r.data(), nullptr) == 1) out.push_back(r);
    return out;
}

inline int Records() {
    int n = 0;
    for (int i = 0; i < kRtcPeers; i++) n += PeerRtc_Peer(RtcSide::Room, i)->member.load() != 0;
    return n;
}

// A 528-byte frame from `member` on the record's channel `dc` as the bridge hands it.
inline RtcEvent FrameEvent(int slot, u32 member, int dc, const Record &payload, u64 at) {
    RtcEvent e{};
    e.kind = RtcEventKind::Message;
    e.pc = kFakeIds + slot;
    e.dc = dc;
    e.peer = member;
    e.slot = slot;
    e.size = kPeerFrameBytes;
    e.at = at;
    PeerFrame_Build(kRoomFrameMagic, PeerRtc_Session(RtcSide::Room).words, member, payload.data(), e.bytes);
    return e;
}

inline RtcEvent PeerEvent(RtcEventKind kind, int slot) {
    RtcEvent e{};
    e.kind = kind;
    const RtcPeer *p = PeerRtc_Peer(RtcSide::Room, slot);
    e.pc = p->pc.load();
    e.dc = -1;
    e.peer = p->member.load();
    e.slot = slot;
    return e;
}

class PeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KRV_RENDER_TEST", "1", 1);
        unsetenv("KRV_TAG_ROUTE_LOG");
        Port_EnvResetForTest();
        gCommands.clear();
        gInbox.clear();
        gSent.clear();
        gRefuse = false;
        gMs = kStartMs;
        gNs = kStartMs * 1000000ull;
        gUnix = kStartUnix;
        PeerRtc_ResetForTest();
        Kernel_Reset();
        TagPeer_SetSignalForTest(&kFakeSignal);
        TagPeer_SetClockForTest(Ms, Ns, Unix);
    }
    void TearDown() override {
        TagPeer_Close();
        TagPeer_SetSignalForTest(nullptr);
        TagPeer_SetClockForTest(nullptr, nullptr, nullptr);
        TagPeer_SetSendForTest(nullptr);
        PeerRtc_ResetForTest();
    }
    // The library stand-in, bound for the room.
    void BindLibrary() {
        PeerRtc_SetBaseForTest(folder.c_str());
        ASSERT_TRUE(PeerRtc_Load(RtcSide::Room));
    }
    // Starts a session and hands it the game's first request.
    void Start(const Record &first) {
        ASSERT_EQ(TagPeer_StartForTest(), 1);
        ASSERT_EQ(TagPeer_Send(first.data()), 1);
        Step();
    }
    // A host: the room created and opened in the kernel (members given to the metadata).
    void Host(const Sj &members = Members({1}), bool plain = false) {
        Start(OpenRecord(false, plain));
        Reply(SerialOf("create"), Meta(1, members));
        Step();
        ASSERT_EQ(TagPeer_Status(), 1);
    }
    // A guest admitted by the backend as `self`, the host's record attached by hand on channels
    // kFakeIds+1 (control) and kFakeIds+2 (input).
    int Guest(u32 self = 2) {
        Start(JoinRecord());
        Reply(SerialOf("join"), Meta(self));
        Step();
        TagPeer_SetSendForTest(CaptureSend);
        return TagPeer_AttachPeerForTest(1, "Host", kFakeIds + 1, kFakeIds + 2);
    }
    // Attaches a guest `member` to a host and lets it answer the capability offer with version
    // `version` (0: it never answers): its slot.
    int AttachGuest(u32 member, u32 version = 2) {
        TagPeer_SetSendForTest(CaptureSend);
        const int slot = TagPeer_AttachPeerForTest(member, ("G" + std::to_string(member)).c_str(),
                                                   kFakeIds + 10 * static_cast<int>(member),
                                                   kFakeIds + 10 * static_cast<int>(member) + 1);
        if (slot < 0) return slot;
        RtcEvent open = PeerEvent(RtcEventKind::Opened, slot);
        open.dc = kFakeIds + 10 * static_cast<int>(member);
        TagPeer_EventForTest(open);
        if (version == 0) return slot;
        Record reply = Request(static_cast<u32>(PeerCommand::Capabilities), Kernel_Epoch());
        Ttw_Write(reply.data() + kPayloadArgAt, 1);
        Ttw_Write(reply.data() + kPayloadArg2At, version);
        TagPeer_EventForTest(FrameEvent(slot, member, kFakeIds + 10 * static_cast<int>(member), reply, gMs));
        return slot;
    }
    // A request of guest `member` on its control channel (input channel when `input`).
    void FromGuest(int slot, u32 member, const Record &r, bool input = false) {
        TagPeer_EventForTest(
            FrameEvent(slot, member, kFakeIds + 10 * static_cast<int>(member) + (input ? 1 : 0), r, gMs));
    }

    std::string folder = RtcProgramFolder("tag_peer_lib", FAKE_DATACHANNEL);
};

// A room authority of the tests' own (as the host's kernel would run it) for the records a guest
// receives: member 1 hosts, member 2 joins.
struct Authority {
    TagKernel k;
    Authority() {
        TagKernel_Reset(&k);
        Apply(OpenRecord(false, true), 1);
        Apply(JoinRecord(), 2);
    }
    int Apply(const Record &r, TtMember m) {
        memcpy(k.input, r.data(), kTtwRecordBytes);
        return TagKernel_Command(&k, m);
    }
    Record Snapshot(TtMember to, int result = TT_OK) {
        TagKernel_Snapshot(&k, to, result, kCode);
        return Record(k.output, k.output + kTtwRecordBytes);
    }
    void Fight() {
        Apply(Request(TTW_SELECT, k.room.epoch), 1);
        for (TtMember m : {1u, 2u}) {
            Record c = Request(TTW_CHOOSE, k.room.epoch);
            Ttw_Write(c.data() + ttw::kArg0, m == 1 ? 5 : 6);
            Apply(c, m);
        }
        Record load = Request(TTW_LOAD, k.room.epoch);
        Ttw_Write64(load.data() + ttw::kWide, Tt_LoadDigest(&k.room));
        Apply(load, 1);
        for (TtMember m : {1u, 2u}) {
            Record l = Request(TTW_LOADED, k.room.epoch);
            Ttw_Write64(l.data() + ttw::kWide, k.room.load_digest);
            Apply(l, m);
        }
        Apply(Request(TTW_ARM, k.room.epoch), 1);
        for (TtMember m : {1u, 2u}) Apply(Request(TTW_ACK, k.room.epoch), m);
        Apply(Request(TTW_START, k.room.epoch), 1);
    }
    Record Frame(u32 frame, u32 epoch = ~0u) const {
        Record r = Request(TTW_FRAME, epoch == ~0u ? k.room.epoch : epoch);
        Ttw_Write(r.data() + ttw::kArg0, frame);
        return r;
    }
};

inline u32 KindOf(const Record &r) { return Ttw_Read(r.data() + ttw::kKind); }
inline u32 Arg0(const Record &r) { return Ttw_Read(r.data() + ttw::kArg0); }

}  // namespace peertest
