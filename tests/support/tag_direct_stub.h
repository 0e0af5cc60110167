// Shared by the direct link's tests, fuzz targets and seeds: the WebRTC library as an in-memory
// stand-in (connections and channels are numbers, every channel is open, sends are kept; no
// callback ever comes), the taglink as lists of what the session sent, a hand-moved clock, the link
// server's control messages and the armed room a "prepare" carries.
#pragma once
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../tag_room/tag_room_fixture.h"
#include "common/tagroom/tag_kernel.h"
#include "port/update/update_sign.h"
#include "tagnet/tag_direct_session.h"

namespace directstub {

constexpr const char *kGeneration = "0a1b2c3d4e5f6a7b";
constexpr const char *kCode = "KRBAAA";
constexpr const char *kTicket = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr u32 kHost = 1, kGuest = 2;
constexpr int kHostChannel = 500;  // the channel id of records attached by hand
// Caps gSends, gTexts and gRelayed separately. Once a list is full, further entries are dropped
// without an error, so a long fuzz run cannot grow them without end, and a count of exactly this
// size may be short.
constexpr size_t kKeptMax = 65536;

// ---- the library ----
struct ChannelSend {
    int dc;
    std::vector<u8> frame;
};
// One counter numbers connections and channels alike, so the two never share an id. Starting at
// 1000 keeps handed-out ids clear of kHostChannel (500).
inline int gNextId = 1000;
// Protocol and reliability as given at creation, kept so that LibProtocol and LibReliability can
// read them back. An entry lives until LibDeleteChannel; closing a connection leaves its channels
// here.
inline std::map<int, std::pair<std::string, rtcReliability>> gChannels;
inline std::vector<ChannelSend> gSends;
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
// Only a null or empty description fails; other text is accepted unparsed. LibCandidate differs:
// it refuses null but takes an empty candidate.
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
inline int LibSend(int dc, const char *data, int size) {
    // The size test comes before the copy, so a negative or odd size never forms a range. Such a
    // send is not kept, yet the caller still gets its size back as if it had gone out.
    if (gSends.size() < kKeptMax && size == kPeerFrameBytes) gSends.push_back({dc, std::vector<u8>(data, data + size)});
    return size;
}
inline bool LibIsOpen(int) { return true; }
inline int LibBuffered(int) { return 0; }
inline int LibProtocol(int dc, char *buffer, int size) {
    auto it = gChannels.find(dc);
    // The terminating NUL counts: a protocol of 3 characters needs a buffer of 4 and returns 4. On
    // failure the buffer is left untouched.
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
// Reports that no candidate pair is selected, without writing to either buffer.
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

// ---- the taglink and the clock ----
inline std::vector<std::string> gTexts;
// Frames handed to the taglink for relaying, kept apart from gSends, which holds those sent over a
// channel.
inline std::vector<std::vector<u8>> gRelayed;
inline void WireText(const char *bytes, size_t size) {
    if (gTexts.size() < kKeptMax) gTexts.emplace_back(bytes, size);
}
inline void WireBinary(const u8 *frame) {
    // The wire passes no length, so `frame` must point to at least kPeerFrameBytes bytes.
    if (gRelayed.size() < kKeptMax) gRelayed.emplace_back(frame, frame + kPeerFrameBytes);
}
inline const TagDirectWireForTest kWire = {WireText, WireBinary};

inline u64 gMs = 1000000;
// Moves the nanosecond clock alone: with gMs at 1000000 and 500 here, Ns() gives 1000000000500
// while Ms() stays at 1000000. From 1000000 upward the two clocks disagree on the millisecond.
inline u64 gExtraNs = 0;
inline u64 Ms() { return gMs; }
inline u64 Ns() { return gMs * 1000000ull + gExtraNs; }

// Binds the stand-in library to the link's side, the clock and the wire.
inline void Install() {
    // Static because the binding receives a pointer: the table outlives this call and is built
    // only once.
    static const RtcEntries lib = Library();
    PeerRtc_BindForTest(RtcSide::Link, &lib);
    TagDirect_SetClockForTest(Ms, Ns);
    TagDirect_SetWireForTest(&kWire);
}
// Empties the records of what was sent, and nothing else: channels, the id counter and both clock
// values carry over to the next case.
inline void Clear() {
    gSends.clear();
    gTexts.clear();
    gRelayed.clear();
}

// The texts sent of one type.
inline std::vector<Sj> Posted(const char *type) {
    // Keeps sending order and consumes nothing, so a second call returns the same messages again
    // until Clear(). Texts that do not parse to an object are skipped.
    std::vector<Sj> out;
    for (const std::string &t : gTexts) {
        Sj m = krvsignal::parse(t);
        if (m.is_object() && krvsignal::str(m, "type") == type) out.push_back(m);
    }
    return out;
}

// ---- the link server's messages ----
inline Sj Hello(u32 self, u32 host, u32 epoch, std::vector<u32> peers, const char *generation = kGeneration) {
    // Starting from an explicit array keeps an empty `peers` an empty list instead of null.
    Sj list = Sj::array();
    for (u32 id : peers) list.push_back(Sj{{"id", id}});
    return Sj{{"type", "hello"},          {"version", 1}, {"self", self}, {"host", host}, {"epoch", epoch},
              {"generation", generation}, {"peers", list}};
}
inline Sj Message(const char *type, u32 epoch, const char *generation = kGeneration) {
    return Sj{{"type", type}, {"version", 1}, {"epoch", epoch}, {"generation", generation}};
}

inline std::string Hex(const u8 *bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) {
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// The armed room of host 1 and guest 2 (a snapshot for member `to`), and its epoch.
struct Armed {
    // Stays empty, with epoch 0 and no digest, when ArmedRoom() could not set up its fight.
    std::vector<u8> snapshot;
    u32 epoch = 0;
    std::string digest;
};
inline Armed ArmedRoom() {
    // Calls share this one kernel, which is why the snapshot is copied out of its output buffer: a
    // later call writes there again.
    static TagKernel k;
    Armed a;
    if (!tagroom_test::Fight(&k, false, true)) return a;
    TagKernel_Snapshot(&k, kHost, 0, kCode);
    a.snapshot.assign(k.output, k.output + kTtwRecordBytes);
    a.epoch = k.room.epoch;
    // 64 hex digits of a SHA-256 and the NUL. The digest covers the snapshot's raw bytes, not the
    // hex text that Prepare() sends.
    char hex[65];
    UpdSha256_Hex(a.snapshot.data(), a.snapshot.size(), hex);
    a.digest = hex;
    return a;
}
// The digest is a separate argument so that a caller can pair a snapshot with one that does not
// match it; a.digest is the matching one.
inline Sj Prepare(const Armed &a, const std::string &digest) {
    Sj m = Message("prepare", a.epoch);
    m["snapshot"] = Hex(a.snapshot.data(), a.snapshot.size());
    m["digest"] = digest;
    return m;
}
inline Sj Commit(const Armed &a) {
    Sj m = Message("commit", a.epoch);
    m["digest"] = a.digest;
    return m;
}

inline void Control(tagdirect::Session *s, const Sj &m) {
    // Goes through text, so the session parses the message itself just as it would one from a
    // socket.
    const std::string text = m.dump();
    s->controlMessage(text.data(), text.size());
}

// ---- frames ----
inline std::vector<u8> Record(u32 command, u32 epoch, u32 frame = 0, u8 fill = 0) {
    // Starts zeroed, so with the same command, epoch and frame, fills 0 and 1 give two records
    // that differ in a single byte.
    std::vector<u8> r(kTtwRecordBytes);
    Ttw_Request(r.data(), command, epoch);
    Ttw_Write(r.data() + ttw::kArg0, frame);
    r[ttw::kArg0 + 40] = fill;  // inside the pads: another frame under the same number
    return r;
}
// The payload's length is not passed on, so it must be a whole record such as Record() returns.
// `sender` and `generation` are free, which allows frames naming another member or another link
// generation.
inline std::vector<u8> Frame(u32 sender, const std::vector<u8> &payload, const char *generation = kGeneration) {
    PeerWords words{};
    PeerFrame_LinkWords(generation, &words);
    std::vector<u8> f(kPeerFrameBytes);
    PeerFrame_Build(kLinkFrameMagic, words, sender, payload.data(), f.data());
    return f;
}

}  // namespace directstub
