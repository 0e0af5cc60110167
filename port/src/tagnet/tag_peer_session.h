// The peer room's session (tag_team_p2p.cpp, tag_peer_signal.cpp, tag_peer_flow.cpp): the room
// without a coordinator server. Players meet through the signalling service's tag inbox
// (consumer 1); the backend names one of them member 1, whose game hosts the room authority
// (the process's kernel), and every other player connects to the host alone over WebRTC.
//
// Threads: the game thread calls the TagPeer_ functions (queues and atomics only); the session
// thread "KRV P2P room" owns `Session` and everything below it; the library's callbacks only
// queue events (the bridge, rtc_bridge.cpp).
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/tagroom/tag_team_wire.h"
#include "port/signal/signal.h"
#include "port/tagnet/peer_rtc.h"
#include "port/tagnet/tag_team_p2p.h"

namespace tagpeer {

constexpr int kConsumer = 1;  // the signalling service's tag inbox
constexpr int kRequestsMax = 256;
constexpr int kIncomingMax = 1024;
constexpr int kHistoryMax = 512;
constexpr int kRecentMax = 3;
constexpr u32 kReorderSpanMax = 511;  // frames a guest keeps ahead of the next one it hands on
constexpr int kInboxPerPass = 64;
constexpr int kEarlySignalsMax = 32;
constexpr u64 kEarlySignalMs = 10000;
constexpr size_t kOutgoingMax = 96;
constexpr int kCandidatesMax = 32;
constexpr int kMembersMax = 10;
constexpr int kReplayRecordsMax = 16;
constexpr u64 kLeaseMs = 60000;
constexpr u64 kAdmissionMs = 60000;
constexpr u64 kPingRoundMs = 500;
constexpr u64 kReplayGapMs = 99;      // a guest asks again after more than this
constexpr u64 kReplayAnswerMs = 100;  // the host answers one request per peer per this
constexpr u64 kUnresponsiveMs = 15000;
constexpr u64 kSilenceMs = 3599999;
constexpr u64 kFramePeriodNs = 29239766;
constexpr int kCatchUpTicks = 4;
constexpr u32 kOptionsOffer = 2;  // the options version the host offers
constexpr size_t kNameKept = 64;  // bytes of a member's name kept (the kernel takes 19)

struct Record {
    u8 bytes[kTtwRecordBytes];
};

// One record for the game with its arrival time (SDL tick ms).
struct Wire {
    u8 record[kTtwRecordBytes];
    u64 at;
};

// A fixed ring: storage made once, never grows; push fails when full.
template <class T>
struct Ring {
    std::vector<T> slots;
    int head = 0, count = 0;
    void Reserve(int n) {
        if (slots.empty()) slots.resize(static_cast<size_t>(n));
    }
    int Capacity() const { return static_cast<int>(slots.size()); }
    bool Full() const { return count >= Capacity(); }
    T *Push() {
        if (Full()) return nullptr;
        T *slot = &slots[static_cast<size_t>((head + count) % Capacity())];
        count++;
        return slot;
    }
    T *Front() { return count ? &slots[static_cast<size_t>(head)] : nullptr; }
    void Pop() {
        if (!count) return;
        head = (head + 1) % Capacity();
        count--;
    }
    T &At(int i) { return slots[static_cast<size_t>((head + i) % Capacity())]; }
    void Clear() { head = count = 0; }
};

// What the session keeps about a peer beside the transport's record of the same slot.
struct PeerState {
    bool remote = false;    // the remote description is set
    bool admitted = false;  // host: joined through the kernel; guest: the host's snapshot taken
    std::string name;
    std::vector<Sj> candidates;  // remote candidates before the remote description
    u64 heard = 0;
    u64 openedAt = 0;
    bool battleRulesCapable = false;
    u32 optionsVersion = 0;
    u64 replayAnsweredAt = 0;  // host: when this peer's last replay request was answered
    bool replayAnswered = false;
};

struct PendingSignal {
    Sj body;
    u64 at;
};

struct OutgoingSignal {
    Sj body;
    u64 next;
    u64 expires;
};

struct Session {
    PeerState peers[kRtcPeers];  // by the transport record's slot
    u32 self = 0;                // own member id, 0 until admitted, 1 = host
    u32 epoch = 0;
    bool haveEpoch = false;  // guest: a snapshot gave the epoch
    u32 initSerial = 0;
    u32 reconcile = 0;
    std::string room, generation, code, content;
    u64 gameContent = 0;
    Record opening{};
    Sj queueProfile;
    bool creating = false, initializing = false, queued = false, waiting = false;

    // Frame flow.
    bool clock = false;
    int phase = -1;  // guest: the room phase of the last snapshot
    u64 nextTick = 0;
    u32 expected = 0;
    Ring<Wire> history;
    Ring<Wire> recent;
    std::map<u32, Wire> reordered;
    u64 lastReplay = 0;

    u64 nextPing = 0;
    u64 nextLease = 0;
    u64 began = 0;
    int publishedPhase = -1;

    // Signalling and TURN.
    std::deque<PendingSignal> earlySignals;
    std::map<u32, OutgoingSignal> outgoing;
    u64 signalCursor = 0;
    u32 recovery = 0;
    u64 recoverAt = 0;
    Sj pendingPeers;  // null: none
    u32 turnRequest = 0;
    u64 turnDeadline = 0, turnRetryAt = 0;
    bool haveTurn = false;
    RtcRoomTurn turn{};
    u64 turnExpires = 0;
    bool routeLog = false;

    std::vector<char> inbox;      // one inbox message
    std::vector<Record> scratch;  // the requests taken out in one pass

    Session();
    PeerState &state(const RtcPeer *peer) { return peers[peer->slot]; }

    // The loop (tag_team_p2p.cpp).
    void pass();
    void finish();
    u32 rpc(const char *op, const Sj &args, u32 serial = 0);
    void signaling();
    void initialize(const Record &opening);
    void admissionReply(const Sj &body);
    void metadata(const Sj &message);
    void request(const Record &record);

    // Signalling and connections (tag_peer_signal.cpp).
    void signal(u32 to, const char *kind, const Sj &body);
    void acknowledged(u32 serial, const Sj &body);
    void retrySignals(u64 now);
    void receiveSignal(const Sj &message);
    void keepSignal(const Sj &message);
    void drainSignals();
    bool takeSignal(const Sj &message);
    void preparePeers(const Sj &members);
    void openPeers(const Sj &members);
    void finishTurn(const Sj &reply);
    void recoveryPoll(u64 now);
    void recoveryReply(const Sj &body);
    void signalUpkeep(u64 now);

    // Authority and frame flow (tag_peer_flow.cpp).
    void event(const RtcEvent &e);
    void message(RtcPeer *peer, PeerState &state, const u8 *payload, bool reliable, u64 at);
    void hostMessage(RtcPeer *peer, PeerState &state, const u8 *payload, bool reliable, u64 at);
    void guestMessage(RtcPeer *peer, PeerState &state, const u8 *payload, bool reliable, u64 at);
    void command(u32 sender, const u8 *record);
    void snapshot(u32 target, int result, u32 ack);
    void broadcast();
    void deliver(u32 target, const u8 *record);
    void admit(RtcPeer *peer);
    void offerCapabilities(RtcPeer *peer);
    void clearRound(u32 newEpoch);
    void frameClock();
    void answerReplay(RtcPeer *peer, PeerState &state, const u8 *payload, u64 now);
    void flushFrames();
    void gapRecovery(u64 now);
    void forward(const u8 *record);
    void lost(RtcPeer *peer);
    void pingRound(u64 now);
    bool host() const { return self == 1; }
};

// ---- shared by the three files ----
u64 NowMs();
u64 NowNs();
s64 UnixSeconds();
// The next backend serial of this transport (process-wide, never 0).
u32 NextSerial();
// The service's failure (status -1, final).
void Fail();
bool Failed();
void SetStatus(int status);
void SetError(const char *text);
void SetPing(int ms);
// Appends a record for the game; a full queue fails the session.
void Emit(const u8 *record, u64 at);
void SetDescriptor(const std::string &text);
// The signalling service as the session uses it (tests replace it).
int Command(unsigned serial, const char *op, const std::string &args);
int ReadInbox(char *out, size_t capacity);
// Sends one record to a peer (frame around it, the sending rule); tests replace it.
bool Send(RtcPeer *peer, const u8 *record, bool reliable);

// JSON readers of backend messages: a string member or ""; a non-negative integer member that
// fits (else 0); compact text (invalid UTF-8 replaced, so no text throws).
std::string Text(const Sj &value, const char *key);
u64 Number(const Sj &value, const char *key);
u32 Number32(const Sj &value, const char *key);
std::string Dump(const Sj &value);

}  // namespace tagpeer

// ---- tests, benchmarks and fuzz targets ----
// Replacements of the signalling service's calls (null members: the real ones).
struct TagPeerSignalApi {
    int (*open)();
    void (*listen)(int consumer, int enabled);
    int (*command)(int consumer, unsigned serial, const char *op, const char *args);
    int (*read)(int consumer, char *out, size_t capacity);
};
void TagPeer_SetSignalForTest(const TagPeerSignalApi *api);
// The clocks: SDL ticks in ms and ns, Unix seconds (null: the real ones).
void TagPeer_SetClockForTest(u64 (*ms)(), u64 (*ns)(), s64 (*unixSeconds)());
// The send of one record to a peer (null: the transport's).
void TagPeer_SetSendForTest(bool (*send)(RtcPeer *peer, const u8 *record, bool reliable));
// A session without its thread and without the library binding: the test runs its passes.
int TagPeer_StartForTest();
// One pass of the loop; when the session fails or was closed it ends as the thread would.
void TagPeer_StepForTest();
// An event as the bridge would hand it (runs at once, on the caller's thread).
void TagPeer_EventForTest(const RtcEvent &event);
// Takes a free record for `member` with the channel ids given (open, no connection): its slot,
// -1 when none is free.
int TagPeer_AttachPeerForTest(u32 member, const char *name, int control, int input);
// The session (null when none runs).
tagpeer::Session *TagPeer_SessionForTest();
