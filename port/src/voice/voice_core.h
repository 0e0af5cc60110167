// Private to voice chat: the process-wide voice record, the peer table, the voice thread's own
// state and the steps of its loop (session set-up, relay or direct step, audio tick) and the
// WebRTC peers with their RTP audio, each callable on its own so that tests drive them without
// the thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "port/signal/curl_ws.h"
#include "port/signal/signal.h"
#include "port/tagnet/rtc_api.h"
#include "port/voice/voice_chat.h"
#include "voice/voice_audio_sdl.h"

namespace voice {

enum : int {
    kTickMs = 20,
    kCatchUpMs = 80,
    kCaptureBacklogBytes = 2560,  // capture kept queued at most (4 frames)
    kPlaybackQueuedMax = 2559,    // playback bytes still queued that let a frame in
    kPayloadMax = 512,            // bytes of one Opus frame
    kFrameHeaderBytes = 16,
    kFrameMinBytes = kFrameHeaderBytes + 1,
    kFrameMaxBytes = kFrameHeaderBytes + kPayloadMax,
    kFrameStaleMs = 159,  // a received relay frame older than this is dropped
    kQueueMax = 8,        // packets queued per peer
    kPacketAgeMs = 180,
    kStartDelayMs = 40,
    kConcealedMax = 2,
    kSpeakHoldMs = 160,
    kSpeakingViewMs = 250,
    kWorldFreshMs = 500,
    kNameMax = 63,
    kCapLength = 64,
    kRoomGenerationLength = 36,
    kStatusMax = 159,
    kHelloPeersMax = 9,
    kIceUrlsMax = 10,
    kIceUrlBytes = 1024,
    kIceCredentialBytes = 512,
    kSdpMax = 14000,
    kCandidateBytes = 2048,
    kMidBytes = 32,
    kCandidatesMax = 24,
    kReconnectMs = 2000,
    kPingMs = 2000,
    kCodecRetryMs = 1000,
    kEncoderRetryMs = 500,
    kWorldMax = 10,
    kRtpHeaderBytes = 12,
    kRtpPayloadType = 111,
    kRtpTicksPerFrame = 960,  // 48 kHz clock, 20 ms
    kInboxBytes = 24577,      // the longest message inbox 2 keeps, and its end
    kInboxReadsMax = 64,      // inbox messages read per loop
    kRepairMs = 5000,         // a peer not connected gets a new offer or asks for one this often
    kRestartGapMs = 1000,     // a restart request makes no new offer sooner after the last
    kVoiceAskMs = 5000,       // a manual room asks the backend again while not authorised
    kLeaseMs = 60000,
};
inline constexpr const char kDirectWire[] = "krv-voice-direct-1";
inline constexpr uint32_t kSsrcBase = 0x56580000;
inline constexpr uint32_t kFrameMagic = 0x31565856;  // "VXV1"
inline constexpr float kSpeakLevel = 0.008f;
inline constexpr float kGainSmoothing = 0.12f;

// The status texts.
inline constexpr const char kStatusReady[] = "Voice ready; join an online room.";
inline constexpr const char kStatusOff[] = "Voice chat is off.";
inline constexpr const char kStatusCodec[] = "Voice codec is missing. Reinstall the complete launcher.";
inline constexpr const char kStatusEncoder[] = "Voice encoder could not start.";
inline constexpr const char kStatusConnecting[] = "Connecting voice...";
inline constexpr const char kStatusReconnecting[] = "Voice reconnecting; gameplay continues.";
inline constexpr const char kStatusNoOutput[] = "Voice output unavailable; check your audio device.";
inline constexpr const char kStatusMuted[] = "Listening; microphone muted.";
inline constexpr const char kStatusNoMic[] = "Listening; microphone unavailable.";
inline constexpr const char kStatusWaiting[] = "Voice connected; waiting for another player.";
inline constexpr const char kStatusDirect[] = "Voice connected directly.";
inline constexpr const char kStatusRelay[] = "Voice connected; relay available.";

struct VoicePacket {
    uint16_t seq = 0;
    std::vector<uint8_t> data;  // the Opus payload
    uint64_t at = 0;            // ticks when received
};

// One remote player. The atomics are read by the voice thread every tick and written from
// callbacks without the voice lock; `lock` guards the queue and the decoder's state.
struct VoicePeer {
    std::atomic<uint32_t> id{0};  // 0: free slot
    std::atomic<int> pc{-1};
    std::atomic<int> track{-1};
    std::atomic<int> connected{0};
    std::atomic<int> muted{0};
    float gain = 1.0f;  // voice thread only
    int seat = 0, team = 0;
    std::string name;
    std::mutex lock;
    std::deque<VoicePacket> packets;
    OpusDecoder *decoder = nullptr;
    uint16_t last = 0;
    bool haveLast = false;
    bool remoteReady = false;
    int missing = 0;
    uint64_t speaking = 0;
    uint64_t start = 0;
    std::vector<Sj> candidates;
    std::atomic<uint32_t> revision{0};
    uint64_t offerAt = 0, requestAt = 0;
};

// The process-wide voice record; `lock` guards everything but the atomics.
struct VoiceControl {
    std::mutex lock;
    SDL_Thread *thread = nullptr;
    std::atomic<bool> quit{false};
    std::atomic<bool> pttKey{false};
    std::atomic<bool> pttPad{false};
    PortVoiceOptions options{};
    PortVoiceState state{};
    bool initialized = false;
    int generation = 0;
    int sessionMode = 0;
    int seat = 0;
    std::string url, cap, name;
    std::string inputName, outputName;
    bool direct = false, manualRoom = false;
    std::string directRoster, rendezvous;
    float positions[kWorldMax * 4] = {};
    int worldMode = 0, listener = 0, worldCount = 0;
    uint64_t worldAt = 0;
};

VoiceControl &V();
VoicePeer &Peer(int slot);  // 0..kVoicePeers-1
std::atomic<uint32_t> &SelfId();

// What the thread reads of the record once per loop.
struct Snapshot {
    int mode = 0, enabled = 0, gain = 100, volume = 100, threshold = 15, muted = 1;
    int generation = 0, sessionMode = 0, seat = 0;
    std::string url, cap, name;
    bool direct = false, manualRoom = false;
    std::string directRoster, rendezvous, inputName, outputName;
    float positions[kWorldMax * 4] = {};
    int worldMode = 0, listener = 0, worldCount = 0;
    uint64_t worldAt = 0;
};
Snapshot TakeSnapshot();

// The voice thread's own state, reset at each session set-up unless said otherwise.
struct ThreadState {
    int seenGeneration = -1;
    VoiceAudio capture{nullptr, true, 0};
    VoiceAudio playback{nullptr, false, 0};
    bool captureOpened = false;
    OpusEncoder *encoder = nullptr;
    uint64_t nextTick = 0;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;  // thread start only
    uint64_t lastVoice = 0;
    uint64_t sessionStart = 0;
    std::shared_ptr<VoiceWs> ws;
    uint64_t reconnectAt = 0;
    uint64_t pingAt = 0;
    std::string lastRoster;
    int16_t frame[kFrameSamples] = {};
    int32_t mix[kFrameSamples] = {};
    PortVoicePeer views[kVoicePeers] = {};
    int16_t out[kFrameSamples] = {};  // the last mixed output frame
    bool ownAudio = false;            // the thread started the audio subsystem (thread lifetime)
    // Thread lifetime (not reset at a set-up): the manual room's last "voice" (0 none yet) and
    // its next lease.
    uint64_t voiceAskAt = 0, leaseAt = 0;
    // Thread lifetime: the sound file in place of the microphone (16 kHz mono) and the file of
    // mixed output; the file's position restarts at each set-up.
    std::vector<int16_t> fileSource;
    size_t filePos = 0;
    FILE *receivePcm = nullptr;
    uint64_t statsAt = 0;  // the last statistics line (0 none yet)
};

// The clock of the voice thread and its queues (SDL ticks, ms); tests replace it.
uint64_t Now();
void SetClockForTest(uint64_t (*now)());

// Copies a status text into the published state (under the voice lock).
void Status(const char *text);

// The thread body and its steps.
int voiceThread(void *);
void SessionSetUp(ThreadState &t, const Snapshot &s);
// Relay step: false when the connection broke (no audio tick this loop).
bool RelayStep(ThreadState &t, const Snapshot &s);
void AudioTick(ThreadState &t, const Snapshot &s);
// Ends the thread's session: connection, peers, devices, encoder.
void ThreadEnd(ThreadState &t);

// Gain applied in place (clamped, truncated); returns the RMS level 0..1.
float GainAndLevel(int16_t *frame, int n, int gain);
struct Gate {
    bool talk = false, speak = false;
};
// The talk gate of one frame: push-to-talk or voice activation, with the 160 ms speaking hold.
Gate TalkGate(bool voiced, float level, int mode, int threshold, bool ptt, uint64_t now, uint64_t &lastVoice);
// One peer's share of a tick under its lock: ages the queue, empties it while muted, plays at
// most one packet or a concealment frame into `out` (320 samples). Returns the samples decoded
// (0 none); `speakingAt` gets the ticks of the peer's last loud frame.
int PlayPeer(VoicePeer &p, uint64_t now, int16_t *out, uint64_t *speakingAt = nullptr);
// The status after a tick, by the first condition that holds.
const char *TickStatus(bool playback, bool muted, bool capture, int peers, int direct);

// The jitter queue's insert; counts the packet in the state.
void receiveAudio(VoicePeer &p, uint16_t seq, const uint8_t *data, size_t size, bool direct, int expectedTrack);

// Relay frames: the binary message of one Opus frame, and the check of a received one (handed to
// the peer's queue when it passes). Returns whether the frame was taken.
std::vector<uint8_t> RelayFrame(uint32_t self, uint16_t seq, uint16_t mask, const uint8_t *payload, size_t size);
bool RelayFrameIn(const uint8_t *data, size_t size, uint64_t receivedAt, uint64_t now);

// Control messages from the relay (or a direct session's roster): hello, signal.
void control(const uint8_t *data, size_t size);
void ControlObject(const Sj &message);
// An outgoing control message (relay: compact JSON text; dropped without a connection).
void post(const Sj &message);
// The ICE server list for new peer connections.
std::vector<std::string> IceServers();
// A fork keeps the shared locks consistent: taken before, released after in both processes (in
// the child the relay connection, whose worker did not come along, is forgotten).
void LockSharedForFork();
void UnlockSharedAfterFork(bool child);
// Back to the two STUN servers alone (process start).
void ResetIceServers();
// RFC 3986 unreserved bytes kept, every other byte %XX (uppercase).
std::string PercentEncode(const std::string &text);
// The relay connection shared with other threads (under the signalling lock).
void SetSignaling(std::shared_ptr<VoiceWs> ws);
// A new session: the shared connection dropped, outgoing signals to the relay or (direct) to the
// backend for the room of `generation`.
void ResetSignaling(bool direct, const std::string &generation);

// ---- WebRTC peers (voice_rtc.cpp) ----
// The library's entry points this module calls, resolved by these names in this order.
struct VoiceRtcApi {
    SDL_SharedObject *module = nullptr;
    std::atomic<bool> ready{false};  // all 14 entry points resolved (read by any thread)
    rtcCreatePeerConnectionFn rtcCreatePeerConnection = nullptr;
    rtcClosePeerConnectionFn rtcClosePeerConnection = nullptr;
    rtcDeletePeerConnectionFn rtcDeletePeerConnection = nullptr;
    rtcSetUserPointerFn rtcSetUserPointer = nullptr;
    rtcSetLocalDescriptionCallbackFn rtcSetLocalDescriptionCallback = nullptr;
    rtcSetLocalCandidateCallbackFn rtcSetLocalCandidateCallback = nullptr;
    rtcSetRemoteDescriptionFn rtcSetRemoteDescription = nullptr;
    rtcSetLocalDescriptionFn rtcSetLocalDescription = nullptr;
    rtcAddRemoteCandidateFn rtcAddRemoteCandidate = nullptr;
    rtcSetStateChangeCallbackFn rtcSetStateChangeCallback = nullptr;
    rtcAddTrackExFn rtcAddTrackEx = nullptr;
    rtcSetMessageCallbackFn rtcSetMessageCallback = nullptr;
    rtcSendMessageFn rtcSendMessage = nullptr;
    rtcIsOpenFn rtcIsOpen = nullptr;

    // True when all entry points are there. A library that did not load is tried again at the
    // next call; one that lacks an entry point is not loaded again.
    bool load();
};
extern VoiceRtcApi rtc;
// Tests: the library's path in place of the program's lib/libdatachannel.so ("" none, null the
// program's again); the binding is forgotten, so the next load tries the new path.
void SetRtcLibraryForTest(const char *path);
// Tests: in-process entry points instead of a library (null: forget them).
void SetRtcEntriesForTest(const VoiceRtcApi *entries);
// The session is direct (set at each session set-up): its peers open no connection, as there is
// no relay to carry their signals.
std::atomic<bool> &DirectMedia();

// Opens the slot's WebRTC connection and track (the slot holds its id, seat, team, name and
// decoder); the peer stays relay only without the library or with the relay forced.
void openPeer(VoicePeer &p);
// Frees the slot (handles cleared first, so late callbacks find a mismatch).
void closePeer(VoicePeer &p);
void CloseAllPeers();
// The library's callbacks; the slot is their user pointer.
void rtcDescription(int pc, const char *sdp, const char *type, void *slot);
void rtcCandidate(int pc, const char *candidate, const char *mid, void *slot);
void voiceRtcState(int pc, rtcState state, void *slot);
void rtcAudio(int track, const char *data, int size, void *slot);
// RTP: one Opus frame (1..512 bytes) behind the 12-byte header into `out`; the packet's size, 0
// for a payload out of range.
size_t RtpPacket(uint8_t *out, size_t capacity, uint16_t seq, uint32_t timestamp, uint32_t ssrc, const uint8_t *payload,
                 size_t size);
// A received packet's payload (offset and size), false when it is dropped: too short, not
// version 2, not payload type 111, CSRCs, extension or padding past its end, a payload of 0 or
// more than 512 bytes.
bool RtpPayload(const uint8_t *data, size_t size, size_t *offset, size_t *length);
// A track that is open for sending.
bool TrackOpen(int track);
// Bit (seat mod 32) of every occupied slot that has no open direct track.
uint32_t RelayMask();
// Sends one packet on every connected slot's open track.
void SendOnTracks(const uint8_t *packet, size_t size);

// JSON fields by the voice rules: a string value, else ""; a non-negative integer's low 32 bits,
// else the fallback.
std::string JsonString(const Sj &parent, const char *key);
uint32_t JsonNumber(const Sj &parent, const char *key, uint32_t fallback);
// The next serial of a backend command (30001 first).
uint32_t NextDirectSerial();

// The relay URL a session may open: https/wss, plain only to 127.0.0.1 or [::1] in test runs.
bool EndpointAllowed(const std::string &endpoint);

// ---- Direct sessions (voice_direct.cpp) ----
// The thread's network step of a direct session: the manual room's requests, the roster, one pass
// over inbox 2 and the repair of peers that are not connected.
void DirectStep(ThreadState &t, const Snapshot &s);
// One inbox-2 message of the session: a room descriptor (manual rooms) is handed to
// PortVoice_P2PSession (true: a new session, read no further), a voice signal of this room applied.
bool DirectInboxMessage(std::string_view text, const Snapshot &s);
// One voice signal event's body ("from", "kind", "body" with its "revision").
void directVoiceSignal(const Sj &message);
// A fresh connection for the slot's player; the offering side makes its next revision's offer.
void reopenDirectVoice(VoicePeer &p, uint32_t revision);
// A set-up: the revisions and kept candidates go unless the session is direct with the same
// generation as the previous direct session.
void DirectSessionSetUp(bool direct, const std::string &cap);
// The revision of a new offer to this peer (1 first).
uint32_t NextOutgoingRevision(uint32_t id);
// An outgoing signal as the backend's "signal" command of the room `generation`; others dropped.
void DirectPost(const Sj &message, const std::string &generation);
// A backend command of consumer 2 with the next serial.
void DirectCommand(const char *op, const Sj &args);
// Tests: commands go to this function instead of the signalling service (null: the service).
using CommandSink = void (*)(uint32_t serial, const char *op, const char *args);
void SetCommandSinkForTest(CommandSink sink);
// Inbox-2 messages too long to read, dropped.
unsigned DirectInboxDrops();
size_t PendingCandidatesForTest(uint32_t id);
void ResetDirectForTest();

// ---- Self-test run and diagnostics (voice_selftest.cpp) ----
// A WAV file's samples as 16 kHz mono 16-bit; false (out empty) for anything it cannot read.
bool ReadWav(const uint8_t *data, size_t size, std::vector<int16_t> &out);
// The file of "KRV_VOICE_TEST_FILE" read with a size cap and converted; empty on failure.
std::vector<int16_t> LoadWavFile(const char *path);
// The gameplay fixture's part of a world call (mode 2, under the test switches).
void GameFixture(int mode);
// The fixture's period in ms ("KRV_VOICE_GAME_PERIOD", at least 500).
int GamePeriodForTest();
void ResetSelfTestForTest();
// The self-test's start: the record initialised and voice on (not saved).
void EnableForTestRun();

// Tests: stops the thread and puts the record, the peer table and the shared lists back to
// their start (the codec stays loaded).
void ResetForTest();

}  // namespace voice
