// Direct voice's inbox: messages of consumer inbox 2 as the voice thread reads them (room
// descriptors of a manual room, voice signal events of the room, anything else), against
// in-process entry points standing in for the WebRTC library and a recorder standing in for the
// backend's command queue. The room starts with self 4 and peers 9 (4 offers) and 2 (2 offers);
// each record of the input is a kind byte (bit 0: the session is a manual room; bit 1: a repair
// step with the clock 5 s on; bit 2: the first peer's connection state flips), a 16-bit length and
// the message. Descriptions of more than 14,000 bytes, candidates of more than 2,048 and mids of
// more than 32 never reach the library, at most 24 candidates wait per peer and each command's
// arguments stay within what the signalling service takes.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "port/core/settings.h"
#include "voice/voice_core.h"

namespace {
uint64_t sNow;
uint64_t Clock() { return sNow; }
int sNext;
const std::string kRoom = "00000000-0000-4000-a000-000000000042";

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

void Sink(uint32_t serial, const char *op, const char *args) {
    FUZZ_CHECK(serial > 30000, "command serial %u", serial);
    FUZZ_CHECK(strlen(args) <= kSignalArgsMax, "%s command of %zu bytes", op, strlen(args));
    FUZZ_CHECK(!strcmp(op, "signal") || !strcmp(op, "voice") || !strcmp(op, "lease") || !strcmp(op, "leave"),
               "command %s", op);
}

voice::VoicePeer *PeerOf(uint32_t id) {
    for (int i = 0; i < kVoicePeers; i++)
        if (voice::Peer(i).id.load() == id) return &voice::Peer(i);
    return nullptr;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    setenv("QOR_SETTINGS", "", 1);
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
    voice::SetCommandSinkForTest(Sink);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    voice::ResetForTest();
    // A descriptor may start a session: voice stays off, so no thread starts.
    Port_SettingSave("voice_enabled", 0);
    voice::SetClockForTest(Clock);
    sNow = 10000;
    sNext = 1;
    voice::ResetSignaling(true, kRoom);
    voice::DirectSessionSetUp(true, kRoom);
    voice::DirectMedia() = true;
    static const char kHello[] =
        "{\"type\":\"hello\",\"self\":4,\"peers\":[{\"id\":9,\"seat\":1},{\"id\":2,\"seat\":0}]}";
    voice::control(reinterpret_cast<const u8 *>(kHello), sizeof kHello - 1);
    voice::ThreadState t;
    voice::Snapshot s;
    s.direct = true;
    s.cap = kRoom;
    s.rendezvous = std::string(64, 'a');
    size_t at = 0;
    for (int records = 0; at + 3 <= size && records < 64; records++) {
        const u8 kind = data[at];
        size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        n = std::min(n, size - at);
        const std::string_view message(reinterpret_cast<const char *>(data + at), n);
        at += n;
        s.manualRoom = kind & 1;
        if (voice::VoicePeer *p = PeerOf(9); p && (kind & 4))
            voice::voiceRtcState(p->pc.load(), p->connected.load() ? RTC_FAILED : RTC_CONNECTED, p);
        voice::DirectInboxMessage(message, s);
        if (kind & 2) {
            sNow += 5000;
            voice::DirectStep(t, s);
        }
        for (int i = 0; i < kVoicePeers; i++) {
            voice::VoicePeer &p = voice::Peer(i);
            if (!p.id.load()) continue;
            FUZZ_CHECK(voice::PendingCandidatesForTest(p.id.load()) <= 24, "%zu candidates waiting",
                       voice::PendingCandidatesForTest(p.id.load()));
            std::lock_guard<std::mutex> guard(p.lock);
            FUZZ_CHECK(p.candidates.size() <= 24, "%zu candidates queued", p.candidates.size());
        }
    }
    voice::DirectMedia() = false;
    voice::ResetSignaling(false, "");
    voice::ResetForTest();
    return 0;
}
