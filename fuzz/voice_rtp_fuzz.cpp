// Voice chat's WebRTC traffic: RTP packets arriving on the peers' audio tracks and the relay's
// signals (descriptions and candidates) applied to their connections, against in-process entry
// points standing in for the WebRTC library. The room starts with self 4 and peers 9 (seat 1) and
// 12 (seat 2), both offered to; each record of the input is a kind byte (bit 0: an RTP packet, else
// a control message; bit 1: the second peer's track; bit 2: the connection's state flips first), a
// 16-bit length and the bytes. Every record is followed by one playing step of each peer. Queues
// keep at most eight packets of 1..512 bytes in wrap-safe order, at most 24 candidates wait for a
// description, and nothing past the limits (14,000-byte descriptions, 2,048-byte candidates,
// 32-byte mids) reaches the library.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "voice/voice_core.h"

namespace {
uint64_t sNow;
uint64_t Clock() { return sNow; }
int sNext;

int Create(const rtcConfiguration *) { return sNext++; }
int Done(int) { return 0; }
void User(int, void *) {}
int DescriptionCb(int, rtcDescriptionCallbackFunc) { return 0; }
int CandidateCb(int, rtcCandidateCallbackFunc) { return 0; }
int StateCb(int, rtcStateChangeCallbackFunc) { return 0; }
int MessageCb(int, rtcMessageCallbackFunc) { return 0; }
int Remote(int, const char *sdp, const char *type) {
    FUZZ_CHECK(sdp && type && *sdp && strlen(sdp) <= 14000, "a description of %zu bytes set", sdp ? strlen(sdp) : 0);
    FUZZ_CHECK(!strcmp(type, "offer") || !strcmp(type, "answer"), "a description of type %s set", type);
    return 0;
}
int Local(int, const char *type) {
    FUZZ_CHECK(!strcmp(type, "offer") || !strcmp(type, "answer"), "a local description of type %s", type);
    return 0;
}
int Candidate(int, const char *candidate, const char *mid) {
    FUZZ_CHECK(candidate && mid && strlen(candidate) <= 2048 && strlen(mid) <= 32, "a candidate of %zu/%zu bytes added",
               candidate ? strlen(candidate) : 0, mid ? strlen(mid) : 0);
    return 0;
}
int Track(int, const rtcTrackInit *) { return sNext++; }
int Send(int, const char *, int size) { return size; }
bool IsOpen(int) { return true; }

void CheckPeers() {
    for (int i = 0; i < kVoicePeers; i++) {
        voice::VoicePeer &p = voice::Peer(i);
        if (!p.id.load()) continue;
        std::lock_guard<std::mutex> guard(p.lock);
        FUZZ_CHECK(p.packets.size() <= 8, "%zu packets queued", p.packets.size());
        for (size_t k = 0; k + 1 < p.packets.size(); k++) {
            const int16_t d = static_cast<int16_t>(static_cast<uint16_t>(p.packets[k].seq - p.packets[k + 1].seq));
            FUZZ_CHECK(d < 0, "queue out of order at %zu", k);
        }
        for (const voice::VoicePacket &q : p.packets)
            FUZZ_CHECK(!q.data.empty() && q.data.size() <= 512, "payload of %zu bytes", q.data.size());
        FUZZ_CHECK(p.candidates.size() <= 24, "%zu candidates kept", p.candidates.size());
    }
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    voice::opus.load();
    voice::VoiceRtcApi e;
    e.rtcCreatePeerConnection = Create;
    e.rtcClosePeerConnection = Done;
    e.rtcDeletePeerConnection = Done;
    e.rtcSetUserPointer = User;
    e.rtcSetLocalDescriptionCallback = DescriptionCb;
    e.rtcSetLocalCandidateCallback = CandidateCb;
    e.rtcSetRemoteDescription = Remote;
    e.rtcSetLocalDescription = Local;
    e.rtcAddRemoteCandidate = Candidate;
    e.rtcSetStateChangeCallback = StateCb;
    e.rtcAddTrackEx = Track;
    e.rtcSetMessageCallback = MessageCb;
    e.rtcSendMessage = Send;
    e.rtcIsOpen = IsOpen;
    voice::SetRtcEntriesForTest(&e);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    voice::ResetForTest();
    voice::SetClockForTest(Clock);
    sNow = 10000;
    sNext = 1;
    static const char kHello[] =
        "{\"type\":\"hello\",\"self\":4,\"peers\":[{\"id\":9,\"seat\":1},{\"id\":12,\"seat\":2}]}";
    voice::control(reinterpret_cast<const u8 *>(kHello), sizeof kHello - 1);
    size_t at = 0;
    for (int records = 0; at + 3 <= size && records < 64; records++) {
        const u8 kind = data[at];
        size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        n = std::min(n, size - at);
        const u8 *msg = data + at;
        at += n;
        voice::VoicePeer *p = nullptr;
        for (int i = 0; i < kVoicePeers && !p; i++)
            if (voice::Peer(i).id.load() == ((kind & 2) ? 12u : 9u)) p = &voice::Peer(i);
        if (p && (kind & 4)) voice::voiceRtcState(p->pc.load(), p->connected.load() ? RTC_FAILED : RTC_CONNECTED, p);
        if (kind & 1) {
            if (p) voice::rtcAudio(p->track.load(), reinterpret_cast<const char *>(msg), static_cast<int>(n), p);
        } else {
            voice::control(msg, n);
        }
        sNow += 20;
        int16_t pcm[voice::kFrameSamples];
        for (int i = 0; i < kVoicePeers; i++)
            if (voice::Peer(i).id.load()) {
                const int got = voice::PlayPeer(voice::Peer(i), sNow, pcm);
                FUZZ_CHECK(got >= 0 && got <= voice::kFrameSamples, "%d samples played", got);
            }
        const uint32_t mask = voice::RelayMask();
        FUZZ_CHECK((mask & ~0x3FFu) == 0, "relay mask %#x beyond the seats", mask);
        CheckPeers();
    }
    voice::ResetForTest();
    return 0;
}
