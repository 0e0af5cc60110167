// Voice chat's WebRTC peers: one connection with one Opus audio track for every remote player,
// the library (libdatachannel) bound at run time, the four callbacks it calls on its own threads,
// and the RTP packets sent and received on the tracks. A peer without a working connection is
// heard through the relay.
#include <SDL3/SDL_loadso.h>

#include <cstring>

#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "voice/voice_core.h"

namespace voice {

// Every libdatachannel call in this file goes through this one table. `load` or the test setter
// fills its pointers, and `ready` is stored last, so a thread that sees it true without taking the
// lock finds all the pointers in place.
VoiceRtcApi rtc;

namespace {
constexpr const char *kLibName = "libdatachannel.so";
constexpr const char *kMid = "voice";
constexpr int kPathBytes = 1400;

// Process lifetime, under sRtcLock: the binding's state. Once a library handle exists (or tests
// gave entry points) `load` only answers `ready`.
std::mutex sRtcLock;
// With test entry points `module` stays null, so this flag is what stops `load` from opening a
// real library over them.
bool sEntriesForTest;
// Kept apart from the path because an empty path has its own meaning: `load` then fails as if no
// library were installed.
bool sHavePathForTest;
char sPathForTest[kPathBytes];
// Process lifetime: the current session is direct (set by the voice thread at each set-up).
std::atomic<bool> sDirectMedia{false};

// The slot a callback's user pointer names, null for anything else.
VoicePeer *Slot(void *ptr) {
    // The pointer is only compared, never read, until it matches a slot. Slots are reused, so a
    // match does not prove the event is current; the callbacks also compare the connection or
    // track handle.
    for (int i = 0; i < kVoicePeers; i++)
        if (&Peer(i) == ptr) return &Peer(i);
    return nullptr;
}

// Network byte order: the bytes 0x12, 0x34 give 0x1234.
uint16_t Be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
void PutBe16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void PutBe32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The signal a callback hands on to the peer.
void PostSignal(VoicePeer &p, Sj signal) {
    // Read once, so the value tested is also the value sent. Zero marks a free slot, whose signals
    // have nobody to go to.
    const uint32_t id = p.id.load();
    if (!id) return;
    post(Sj{{"type", "signal"}, {"to", id}, {"signal", std::move(signal)}});
}
}  // namespace

// Returned by reference because `SessionSetUp` stores the new session's kind through it.
std::atomic<bool> &DirectMedia() { return sDirectMedia; }

// Binds the library on first use and afterwards only reports the result, so `openPeer` can call it
// for each peer. The lock keeps two callers from opening the library or filling the pointers at
// the same time.
bool VoiceRtcApi::load() {
    std::lock_guard<std::mutex> guard(sRtcLock);
    if (module || sEntriesForTest) return ready;
    if (sHavePathForTest) module = *sPathForTest ? SDL_LoadObject(sPathForTest) : nullptr;
    else module = voiceLibrary("datachannel.dll", kLibName, "libdatachannel.dylib");
    if (!module) return false;  // tried again at the next call
    struct Entry {
        const char *name;
        SDL_FunctionPointer *slot;
    };
    // Each exported name is paired with the address of the pointer it fills. A new entry point
    // needs a row here, a new count in the assertion below and a copy in `SetRtcEntriesForTest`.
    const Entry entries[] = {
        {"rtcCreatePeerConnection", reinterpret_cast<SDL_FunctionPointer *>(&rtcCreatePeerConnection)},
        {"rtcClosePeerConnection", reinterpret_cast<SDL_FunctionPointer *>(&rtcClosePeerConnection)},
        {"rtcDeletePeerConnection", reinterpret_cast<SDL_FunctionPointer *>(&rtcDeletePeerConnection)},
        {"rtcSetUserPointer", reinterpret_cast<SDL_FunctionPointer *>(&rtcSetUserPointer)},
        {"rtcSetLocalDescriptionCallback", reinterpret_cast<SDL_FunctionPointer *>(&rtcSetLocalDescriptionCallback)},
        {"rtcSetLocalCandidateCallback", reinterpret_cast<SDL_FunctionPointer *>(&rtcSetLocalCandidateCallback)},
        {"rtcSetRemoteDescription", reinterpret_cast<SDL_FunctionPointer *>(&rtcSetRemoteDescription)},
        {"rtcSetLocalDescription", reinterpret_cast<SDL_FunctionPointer *>(&rtcSetLocalDescription)},
        {"rtcAddRemoteCandidate", reinterpret_cast<SDL_FunctionPointer *>(&rtcAddRemoteCandidate)},
        {"rtcSetStateChangeCallback", reinterpret_cast<SDL_FunctionPointer *>(&rtcSetStateChangeCallback)},
        {"rtcAddTrackEx", reinterpret_cast<SDL_FunctionPointer *>(&rtcAddTrackEx)},
        {"rtcSetMessageCallback", reinterpret_cast<SDL_FunctionPointer *>(&rtcSetMessageCallback)},
        {"rtcSendMessage", reinterpret_cast<SDL_FunctionPointer *>(&rtcSendMessage)},
        {"rtcIsOpen", reinterpret_cast<SDL_FunctionPointer *>(&rtcIsOpen)},
    };
    static_assert(sizeof entries / sizeof entries[0] == 14);
    for (const Entry &e : entries) {
        *e.slot = SDL_LoadFunction(module, e.name);
        if (!*e.slot) return false;  // the library stays loaded and is not tried again
    }
    ready = true;
    return true;
}

// A null path goes back to the platform's library names and an empty one makes `load` fail. Close
// the peers first: `closePeer` makes no library calls once `ready` is false.
void SetRtcLibraryForTest(const char *path) {
    std::lock_guard<std::mutex> guard(sRtcLock);
    sHavePathForTest = path != nullptr;
    if (path) snprintf(sPathForTest, sizeof sPathForTest, "%s", path);
    // A library once loaded stays mapped (its threads may still run); only the binding goes.
    rtc.module = nullptr;
    rtc.ready = false;
    sEntriesForTest = false;
}

// Installs a test's own functions, or with null returns to the unbound state, from which `load`
// starts again. `ready` is false while the pointers change and is set here at the end, not copied
// from `entries`.
void SetRtcEntriesForTest(const VoiceRtcApi *entries) {
    std::lock_guard<std::mutex> guard(sRtcLock);
    rtc.module = nullptr;
    rtc.ready = false;
    sEntriesForTest = entries != nullptr;
    if (!entries) return;
    rtc.rtcCreatePeerConnection = entries->rtcCreatePeerConnection;
    rtc.rtcClosePeerConnection = entries->rtcClosePeerConnection;
    rtc.rtcDeletePeerConnection = entries->rtcDeletePeerConnection;
    rtc.rtcSetUserPointer = entries->rtcSetUserPointer;
    rtc.rtcSetLocalDescriptionCallback = entries->rtcSetLocalDescriptionCallback;
    rtc.rtcSetLocalCandidateCallback = entries->rtcSetLocalCandidateCallback;
    rtc.rtcSetRemoteDescription = entries->rtcSetRemoteDescription;
    rtc.rtcSetLocalDescription = entries->rtcSetLocalDescription;
    rtc.rtcAddRemoteCandidate = entries->rtcAddRemoteCandidate;
    rtc.rtcSetStateChangeCallback = entries->rtcSetStateChangeCallback;
    rtc.rtcAddTrackEx = entries->rtcAddTrackEx;
    rtc.rtcSetMessageCallback = entries->rtcSetMessageCallback;
    rtc.rtcSendMessage = entries->rtcSendMessage;
    rtc.rtcIsOpen = entries->rtcIsOpen;
    rtc.ready = true;
}

// Opens the connection for a slot whose `id` is already set. On each early return that leaves `pc`
// at -1 the slot keeps its id, so `RelayMask` goes on listing the player's seat.
void openPeer(VoicePeer &p) {
    // Overwritten without being closed, so any earlier connection of this slot must already have
    // gone through `closePeer`.
    p.pc = -1;
    p.track = -1;
    p.connected = 0;
    if (Port_GetEnv(Sw::VoiceForceRelay) || !rtc.load()) return;
    const uint32_t self = SelfId().load(), id = p.id.load();
    // Both ends compare the same two ids, so exactly one offers: between 3 and 7, player 3 sends
    // the offer and player 7 waits for it.
    const bool offers = self < id;
    // In a direct session every offer has a revision of its own: stale answers are told apart.
    if (sDirectMedia.load() && offers) {
        // Set before the connection exists, because `rtcDescription` and `rtcCandidate` stamp this
        // revision on each signal they send.
        p.revision = NextOutgoingRevision(id);
        p.offerAt = Now();
    }
    const std::vector<std::string> servers = IceServers();
    // These pointers lead into the strings of `servers`, so both vectors must stay unchanged until
    // the connection has been created.
    std::vector<const char *> urls;
    for (const std::string &s : servers) urls.push_back(s.c_str());
    rtcConfiguration config{};
    config.iceServers = urls.empty() ? nullptr : urls.data();
    config.iceServersCount = static_cast<int>(urls.size());
    config.iceTransportPolicy = Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::VoiceIceRelayTest)
                                    ? RTC_TRANSPORT_POLICY_RELAY
                                    : RTC_TRANSPORT_POLICY_ALL;
    // Without automatic negotiation no offer goes out until the explicit call at the end, when the
    // track and all callbacks are in place.
    config.disableAutoNegotiation = true;
    config.forceMediaTransport = true;
    const int pc = rtc.rtcCreatePeerConnection(&config);
    if (pc < 0) return;  // refused: relay only
    // Stored before any callback is registered: the callbacks drop events whose handle differs
    // from `p.pc`, so a later store could lose the first ones.
    p.pc = pc;
    rtc.rtcSetUserPointer(pc, &p);
    rtc.rtcSetLocalDescriptionCallback(pc, rtcDescription);
    rtc.rtcSetLocalCandidateCallback(pc, rtcCandidate);
    rtc.rtcSetStateChangeCallback(pc, voiceRtcState);
    rtcTrackInit init{};
    init.direction = RTC_DIRECTION_SENDRECV;
    init.codec = RTC_CODEC_OPUS;
    init.payloadType = kRtpPayloadType;
    // The same sum `AudioTick` writes into its packets, so the announced source and the sent one
    // agree.
    init.ssrc = self + kSsrcBase;
    init.mid = kMid;
    init.name = "KRV Voice";
    init.msid = "krv";
    init.trackId = "voice";
    const int track = rtc.rtcAddTrackEx(pc, &init);
    if (track < 0) {
        closePeer(p);  // the slot is free; the next hello that lists the player opens it again
        return;
    }
    // The track is a handle of its own and needs its own user pointer; without it `rtcAudio` could
    // not find the slot.
    rtc.rtcSetUserPointer(track, &p);
    rtc.rtcSetMessageCallback(track, rtcAudio);
    p.track = track;
    // The side with the higher id creates no description here.
    if (offers) rtc.rtcSetLocalDescription(pc, "offer");
}

// Ends the connection and returns the slot to its free state. It also serves slots with no
// connection, such as peers heard only through the relay.
void closePeer(VoicePeer &p) {
    // Handles first, so late callbacks find a mismatch.
    const int pc = p.pc.exchange(-1);
    p.track = -1;
    p.connected = 0;
    // Called without holding `p.lock`: `rtcAudio` takes that lock on a library thread, and a
    // delete waiting for a running callback would otherwise deadlock.
    if (pc >= 0 && rtc.ready.load()) {
        rtc.rtcClosePeerConnection(pc);
        rtc.rtcDeletePeerConnection(pc);
    }
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.packets.clear();
        // A decoder implies a bound codec, but the pointer is checked as well before it is called.
        if (p.decoder && opus.opus_decoder_destroy) opus.opus_decoder_destroy(p.decoder);
        p.decoder = nullptr;
        // Cleared under the lock because `receiveAudio` tests the id under the same lock; a late
        // packet therefore cannot enter the emptied queue.
        p.id = 0;
        p.haveLast = false;
        p.remoteReady = false;
        p.candidates.clear();
        p.missing = 0;
        p.speaking = 0;
        p.start = 0;
        p.revision = 0;
        p.offerAt = p.requestAt = 0;
    }
    p.gain = 1.0f;
}

void CloseAllPeers() {
    for (int i = 0; i < kVoicePeers; i++) {
        VoicePeer &p = Peer(i);
        // Any one of the three marks a slot in use: a relay-only peer, for example, has an id but
        // no connection handle.
        if (p.id.load() || p.decoder || p.pc.load() >= 0) closePeer(p);
    }
}

void rtcDescription(int pc, const char *sdp, const char *type, void *slot) {
    VoicePeer *p = Slot(slot);
    // A closed or reopened slot holds another handle, so events from its former connection end
    // here.
    if (!p || pc != p->pc.load() || !sdp || !type) return;
    Sj signal{{"type", type}, {"sdp", sdp}};
    if (sDirectMedia.load()) signal["revision"] = p->revision.load();
    PostSignal(*p, std::move(signal));
}

void rtcCandidate(int pc, const char *candidate, const char *mid, void *slot) {
    VoicePeer *p = Slot(slot);
    if (!p || pc != p->pc.load() || !candidate || !mid || !p->id.load()) return;
    if (Port_EnvOn(Sw::RenderTest) && strstr(candidate, " typ relay"))
        TEST_LINE(VoiceRoom, "TURN relay candidate gathered");
    Sj signal{{"type", "candidate"}, {"candidate", candidate}, {"mid", mid}};
    if (sDirectMedia.load()) signal["revision"] = p->revision.load();
    PostSignal(*p, std::move(signal));
}

// Every state except connected clears the flag, so a dropped connection puts the peer back into
// `RelayMask` at the next audio tick.
void voiceRtcState(int pc, rtcState state, void *slot) {
    VoicePeer *p = Slot(slot);
    if (!p || pc != p->pc.load()) return;
    p->connected = state == RTC_CONNECTED ? 1 : 0;
}

void rtcAudio(int track, const char *data, int size, void *slot) {
    VoicePeer *p = Slot(slot);
    // The library reports text messages with a negative size, so this drops them. A closed slot's
    // track is -1, hence the separate test for negative handles.
    if (!p || !data || size <= 0 || track < 0 || track != p->track.load()) return;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data);
    size_t offset = 0, length = 0;
    if (!RtpPayload(bytes, static_cast<size_t>(size), &offset, &length) || p->muted.load()) return;
    // Bytes 2 and 3 of the RTP header are the sequence number. The track goes along so that
    // `receiveAudio` can check it again under the peer's lock.
    receiveAudio(*p, Be16(bytes + 2), bytes + offset, length, true, track);
}

// Builds one packet and returns its length, or 0 with nothing written when an argument is out of
// range. With the 12-byte header, a 60-byte payload gives 72.
size_t RtpPacket(uint8_t *out, size_t capacity, uint16_t seq, uint32_t timestamp, uint32_t ssrc, const uint8_t *payload,
                 size_t size) {
    if (!out || !payload || size < 1 || size > static_cast<size_t>(kPayloadMax) || capacity < kRtpHeaderBytes + size)
        return 0;
    out[0] = 0x80;  // version 2, no padding, extension or CSRC
    out[1] = kRtpPayloadType;
    PutBe16(out + 2, seq);
    PutBe32(out + 4, timestamp);
    PutBe32(out + 8, ssrc);
    memcpy(out + kRtpHeaderBytes, payload, size);
    return kRtpHeaderBytes + size;
}

// Finds the Opus payload by stepping over the header's optional parts, checking the remaining size
// before each read. `offset` and `length` are written only on success.
bool RtpPayload(const uint8_t *data, size_t size, size_t *offset, size_t *length) {
    if (!data || size < static_cast<size_t>(kRtpHeaderBytes)) return false;
    // The top two bits must hold version 2. The mask removes the marker bit, which a sender may
    // set on any packet.
    if (data[0] >> 6 != 2 || (data[1] & 0x7F) != kRtpPayloadType) return false;
    // The low four bits count the 4-byte CSRC entries: two of them move the payload from 12 to 20.
    size_t h = kRtpHeaderBytes + 4u * (data[0] & 0x0F);
    if (size < h) return false;
    if (data[0] & 0x10) {
        if (size <= h + 3) return false;
        // The extension's length field counts 32-bit words after its own 4-byte head: a value of 2
        // at offset 12 moves the payload to 12 + 4 + 8 = 24.
        h += 4 + 4u * Be16(data + h + 2);
        if (size < h) return false;
    }
    if (data[0] & 0x20) {
        // The last byte gives the padding's length and counts itself, so zero is invalid.
        const size_t padding = data[size - 1];
        if (padding == 0 || padding > size - h) return false;
        size -= padding;
    }
    const size_t n = size - h;
    if (n == 0 || n > static_cast<size_t>(kPayloadMax)) return false;
    *offset = h;
    *length = n;
    return true;
}

bool TrackOpen(int track) { return track >= 0 && rtc.ready.load() && rtc.rtcIsOpen(track); }

// One bit for each seat that cannot be reached directly: seats 1 and 3 give binary 1010, which is
// 10. Zero tells `AudioTick` to send no relay frame.
uint32_t RelayMask() {
    uint32_t mask = 0;
    for (int i = 0; i < kVoicePeers; i++) {
        VoicePeer &p = Peer(i);
        if (!p.id.load()) continue;
        if (!p.connected.load() || p.track.load() < 0 || !TrackOpen(p.track.load()))
            mask |= 1u << (static_cast<unsigned>(p.seat) % 32);
    }
    return mask;
}

void SendOnTracks(const uint8_t *packet, size_t size) {
    if (!rtc.ready.load()) return;
    for (int i = 0; i < kVoicePeers; i++) {
        VoicePeer &p = Peer(i);
        const int track = p.track.load();
        // The reverse of the test in `RelayMask`, so a peer normally gets each frame by one path
        // only.
        if (!p.id.load() || !p.connected.load() || !TrackOpen(track)) continue;
        rtc.rtcSendMessage(track, reinterpret_cast<const char *>(packet), static_cast<int>(size));
    }
}

}  // namespace voice
