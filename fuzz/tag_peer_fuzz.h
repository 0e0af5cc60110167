// Shared by the peer room's fuzz targets (tag_peer_inbox, tag_peer_frames) and their seeds: the
// WebRTC library as an in-memory stand-in (connections and channels are numbers, every channel is
// open, sends are counted; no callback ever comes), the signalling service as an inbox the target
// fills, a hand-moved clock, and the sessions each input starts from: a guest before and after
// admission, a host with two guests, a queued player.
#pragma once
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/tagroom/tag_kernel.h"
#include "tagnet/tag_peer_session.h"

namespace peerfuzz {

constexpr const char *kGeneration = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d";
constexpr u64 kContent = 0x0123456789abcdefull;
constexpr int kGuestIds = 700000;  // channel ids of the records attached by hand

// ---- the library ----
inline int gNextId = 1000;
inline std::map<int, std::pair<std::string, rtcReliability>> gChannels;
inline int LibCreate(const rtcConfiguration *) { return gNextId++; }
inline int LibClose(int) { return 0; }
inline void LibPointer(int, void *) {}
inline int LibDescriptionCb(int, rtcDescriptionCallbackFunc) { return 0; }
inline int LibCandidateCb(int, rtcCandidateCallbackFunc) { return 0; }
inline int LibStateCb(int, rtcStateChangeCallbackFunc) { return 0; }
inline int LibChannelCb(int, rtcDataChannelCallbackFunc) { return 0; }
inline int LibOpenCb(int, rtcOpenCallbackFunc) { return 0; }
inline int LibClosedCb(int, rtcClosedCallbackFunc) { return 0; }
inline int LibMessageCb(int, rtcMessageCallbackFunc) { return 0; }
inline int LibRemote(int, const char *sdp, const char *) { return sdp && *sdp ? 0 : -1; }
inline int LibLocal(int, const char *) { return 0; }
inline int LibCandidate(int, const char *c, const char *) { return c ? 0 : -1; }
inline int LibChannel(int, const char *, const rtcDataChannelInit *init) {
    const int id = gNextId++;
    gChannels[id] = {init && init->protocol ? init->protocol : "", init ? init->reliability : rtcReliability{}};
    return id;
}
inline int LibDeleteChannel(int dc) {
    gChannels.erase(dc);
    return 0;
}
inline unsigned gSends = 0;
inline int LibSend(int, const char *, int size) {
    gSends++;
    return size;
}
inline bool LibIsOpen(int) { return true; }
inline int LibBuffered(int) { return 0; }
inline int LibProtocol(int dc, char *buffer, int size) {
    auto it = gChannels.find(dc);
    if (it == gChannels.end() || static_cast<int>(it->second.first.size()) + 1 > size) return -1;
    memcpy(buffer, it->second.first.c_str(), it->second.first.size() + 1);
    return static_cast<int>(it->second.first.size()) + 1;
}
inline int LibReliability(int dc, rtcReliability *r) {
    auto it = gChannels.find(dc);
    if (it == gChannels.end()) return -1;
    *r = it->second.second;
    return 0;
}
inline int LibPair(int, char *, int, char *, int) { return -1; }

inline RtcEntries Library() {
    RtcEntries e{};
    e.rtcCreatePeerConnection = LibCreate;
    e.rtcClosePeerConnection = LibClose;
    e.rtcDeletePeerConnection = LibClose;
    e.rtcSetUserPointer = LibPointer;
    e.rtcSetLocalDescriptionCallback = LibDescriptionCb;
    e.rtcSetLocalCandidateCallback = LibCandidateCb;
    e.rtcSetRemoteDescription = LibRemote;
    e.rtcSetLocalDescription = LibLocal;
    e.rtcAddRemoteCandidate = LibCandidate;
    e.rtcSetStateChangeCallback = LibStateCb;
    e.rtcSetDataChannelCallback = LibChannelCb;
    e.rtcCreateDataChannelEx = LibChannel;
    e.rtcDeleteDataChannel = LibDeleteChannel;
    e.rtcSetOpenCallback = LibOpenCb;
    e.rtcSetClosedCallback = LibClosedCb;
    e.rtcSetMessageCallback = LibMessageCb;
    e.rtcSendMessage = LibSend;
    e.rtcIsOpen = LibIsOpen;
    e.rtcGetBufferedAmount = LibBuffered;
    e.rtcGetDataChannelProtocol = LibProtocol;
    e.rtcGetDataChannelReliability = LibReliability;
    e.rtcGetSelectedCandidatePair = LibPair;
    return e;
}

// ---- the signalling service ----
struct Command {
    unsigned serial;
    std::string op;
};
inline std::vector<Command> gCommands;
inline std::deque<std::string> gInbox;
inline int SignalOpen() { return 1; }
inline void SignalListen(int, int) {}
inline int SignalCommand(int, unsigned serial, const char *op, const char *) {
    if (gCommands.size() < 4096) gCommands.push_back({serial, op});
    return 1;
}
inline int SignalRead(int, char *out, size_t capacity) {
    if (gInbox.empty()) return 0;
    if (gInbox.front().size() + 1 > capacity) return -1;
    memcpy(out, gInbox.front().c_str(), gInbox.front().size() + 1);
    gInbox.pop_front();
    return 1;
}
inline const TagPeerSignalApi kSignal = {SignalOpen, SignalListen, SignalCommand, SignalRead};
inline unsigned LastSerial(const char *op) {
    for (auto it = gCommands.rbegin(); it != gCommands.rend(); ++it)
        if (it->op == op) return it->serial;
    return 0;
}

// ---- clock and sends ----
inline u64 gMs = 1000000;
inline u64 Ms() { return gMs; }
inline u64 Ns() { return gMs * 1000000ull; }
inline s64 Unix() { return 1700000000 + static_cast<s64>(gMs / 1000); }

struct Sent {
    u32 member;
    u32 kind;
    u32 frame;
    bool reliable;
};
inline std::vector<Sent> gSent;
inline bool Capture(RtcPeer *peer, const u8 *record, bool reliable) {
    if (gSent.size() < 65536)
        gSent.push_back({peer->member.load(), Ttw_Read(record + ttw::kKind), Ttw_Read(record + ttw::kArg0), reliable});
    return true;
}

// Once per process: the stand-ins in place of the library, the service, the clocks and sends.
inline void Install() {
    static const RtcEntries lib = Library();
    PeerRtc_BindForTest(RtcSide::Room, &lib);
    TagPeer_SetSignalForTest(&kSignal);
    TagPeer_SetClockForTest(Ms, Ns, Unix);
    TagPeer_SetSendForTest(Capture);
}

// ---- records and messages ----
inline std::vector<u8> Request(u32 kind, u32 epoch = 0) {
    std::vector<u8> r(kTtwRecordBytes);
    Ttw_Request(r.data(), kind, epoch);
    return r;
}

inline std::vector<u8> OpenRecord(bool options, bool queued) {
    std::vector<u8> r = Request(TTW_OPEN);
    Ttw_Write(r.data() + ttw::kArg0, 2);
    Ttw_Write(r.data() + ttw::kArg1, 1);
    r[ttw::kArg2] = 0;
    Ttw_Write64(r.data() + ttw::kWide, kContent);
    Ttw_PutName(r.data() + ttw::kName, "Host");
    Ttw_Write(r.data() + ttw::kOpenQuick, queued ? 1 : 0);
    if (options && !queued) {
        TtOptions o;
        Tt_OptionsDefault(&o);
        o.version = 2;
        for (int j = 0; j < kTtSeats; j++) o.value[kTtCombatFirst + j] = static_cast<std::int32_t>(kTtNeutralCombat);
        Ttw_PutOptions(r.data() + ttw::kOpenOptions, &o);
    }
    return r;
}

inline std::vector<u8> JoinRecord() {
    std::vector<u8> r = Request(TTW_JOIN);
    memcpy(r.data() + ttw::kArg0, "KRBAAA", kTtwCodeChars);
    Ttw_Write64(r.data() + ttw::kWide, kContent);
    Ttw_PutName(r.data() + ttw::kName, "Guest");
    return r;
}

inline Sj Meta(u32 self, std::initializer_list<u32> members) {
    Sj list = Sj::array();
    for (u32 id : members) list.push_back(Sj{{"peer", id}, {"name", "P"}});
    return Sj{{"room", "room-1"}, {"generation", kGeneration}, {"code", "KRBAAA"}, {"self", self}, {"host", 1},
              {"members", list}};
}

inline void Reply(unsigned serial, const Sj &body) {
    gInbox.push_back(Sj{{"event", "reply"}, {"serial", serial}, {"body", body}}.dump());
}

// A frame from record `slot`'s member on channel `dc`, as the bridge hands it.
inline RtcEvent Frame(int slot, int dc, u32 sender, const u8 *payload, u64 at) {
    RtcEvent e{};
    e.kind = RtcEventKind::Message;
    const RtcPeer *p = PeerRtc_Peer(RtcSide::Room, slot);
    e.pc = p->pc.load();
    e.dc = dc;
    e.peer = p->member.load();
    e.slot = slot;
    e.size = kPeerFrameBytes;
    e.at = at;
    PeerFrame_Build(kRoomFrameMagic, PeerRtc_Session(RtcSide::Room).words, sender, payload, e.bytes);
    return e;
}

inline int ControlOf(u32 member) { return kGuestIds + 2 * static_cast<int>(member); }

// A fresh session of the process: the clock, logs and queues as the last input left them cleared.
inline void Begin() {
    gCommands.clear();
    gInbox.clear();
    gSent.clear();
    gChannels.clear();
    gMs = 1000000;
    Kernel_Reset();
    TagPeer_StartForTest();
}

// A guest of member 1, admitted by the backend as member 2, its host's record attached by hand on
// channels ControlOf(1) and ControlOf(1) + 1.
inline int Guest() {
    Begin();
    TagPeer_Send(JoinRecord().data());
    TagPeer_StepForTest();
    Reply(LastSerial("join"), Meta(2, {}));
    TagPeer_StepForTest();
    return TagPeer_AttachPeerForTest(1, "Host", ControlOf(1), ControlOf(1) + 1);
}

// A host whose members 2 and 3 are attached by hand and admitted after their capability answers.
inline void Host(bool options) {
    Begin();
    TagPeer_Send(OpenRecord(options, false).data());
    TagPeer_StepForTest();
    Reply(LastSerial("create"), Meta(1, {1}));
    TagPeer_StepForTest();
    for (u32 m : {2u, 3u}) {
        const int slot = TagPeer_AttachPeerForTest(m, "Guest", ControlOf(m), ControlOf(m) + 1);
        if (slot < 0) return;
        RtcEvent opened{};
        opened.kind = RtcEventKind::Opened;
        opened.slot = slot;
        opened.peer = m;
        opened.pc = PeerRtc_Peer(RtcSide::Room, slot)->pc.load();
        opened.dc = ControlOf(m);
        TagPeer_EventForTest(opened);
        std::vector<u8> caps = Request(static_cast<u32>(PeerCommand::Capabilities), Kernel_Epoch());
        Ttw_Write(caps.data() + kPayloadArgAt, 1);
        Ttw_Write(caps.data() + kPayloadArg2At, 2);
        TagPeer_EventForTest(Frame(slot, ControlOf(m), m, caps.data(), gMs));
    }
}

}  // namespace peerfuzz
