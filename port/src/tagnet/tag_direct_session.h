// The direct link's session (tag_team_direct.cpp, tag_direct_flow.cpp): a coordinator room's
// fight moved between the players' games. The taglink websocket carries the link server's JSON
// control messages and relays the same 528-byte frames as backup; the host runs the process's
// authority kernel and sends its frames over a WebRTC data channel to every other player.
//
// Threads: the game thread calls the TagDirect_ functions (queues and atomics only); the session
// thread "KRV Tag network" owns `Session`; the library's callbacks only queue events (the bridge,
// rtc_bridge.cpp); the websocket's worker only wakes the session.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "port/signal/curl_ws.h"
#include "port/signal/signal.h"
#include "port/tagnet/peer_rtc.h"
#include "port/tagnet/tag_team_direct.h"
#include "tag_peer_session.h"

namespace tagdirect {

using tagpeer::Ring;
using tagpeer::Wire;

constexpr int kInputMax = 512;    // game requests waiting; the 513th fails the link
constexpr int kFramesMax = 1024;  // frames waiting for the game; the 1,025th fails the link
constexpr int kRecentMax = 3;
constexpr int kHistoryMax = 512;
constexpr int kSeenSlots = 512;
constexpr int kMessagesPerPass = 2048;
constexpr int kCandidatesMax = 32;
constexpr size_t kPeersListMax = 9;
constexpr size_t kTurnServersMax = 9;
constexpr size_t kSdpMax = 14000;
constexpr size_t kCandidateTextMax = 2048;
constexpr size_t kMidMax = 32;
constexpr size_t kTurnNameMax = 512;
constexpr size_t kTurnUrlMax = 1023;
constexpr size_t kGenerationDigits = 16;
constexpr size_t kDigestDigits = 64;
constexpr size_t kSnapshotDigits = 2 * kTtwRecordBytes;
constexpr u64 kReconnectMs = 1500;
constexpr u64 kKeepaliveMs = 2000;
constexpr u64 kPingEveryMs = 250;
constexpr u64 kReadyEveryMs = 500;
constexpr u64 kDiagnosticMs = 5000;
constexpr u64 kResumeEveryMs = 2000;
constexpr u64 kReplayEveryMs = 250;
constexpr int kReplayPerRound = 16;
constexpr int kWaitMs = 50;
constexpr u64 kFramePeriodNs = 29239766;
constexpr int kCatchUpTicks = 4;
constexpr u32 kNoFrame = 0xFFFFFFFFu;

// Snapshot and record fields the link reads (the room record's layout).
constexpr int kRecordCommandAt = 4;
constexpr int kRecordEpochAt = 8;
constexpr int kRecordFrameAt = 12;
constexpr int kSnapshotHostAt = 24;
constexpr int kSnapshotPhaseAt = 28;

// What the session keeps about a peer beside the transport's record of the same slot.
struct PeerState {
    bool remote = false;                                          // the remote description is set
    std::vector<std::pair<std::string, std::string>> candidates;  // before the remote description
};

struct Seen {
    bool valid;
    u32 frame;
    u8 bytes[kTtwRecordBytes];
};

struct Session {
    std::unique_ptr<VoiceWs> ws;
    PeerState peers[kRtcPeers];  // by the transport record's slot
    u32 self = 0, host = 0, epoch = 0;
    std::string generation, digest;
    std::vector<RtcLinkTurn> turns;
    std::vector<std::string> ice;
    bool prepared = false, committed = false, clockRunning = false, seenFightSnapshot = false;
    u64 nextTick = 0;
    u64 nextPing = 0, nextReady = 0, reconnect = 0, nextReplay = 0, diagnostic = 0, keepalive = 0, resumeAt = 0;
    u32 snapshotSerial = 0;
    u32 relayNext = 0;
    bool relaySynchronized = false;
    Ring<Wire> recentInput, recentFrames, hostHistory, recoveryHistory;
    std::vector<Seen> seen;
    std::vector<Wire> scratch;  // the game's requests taken out in one pass
    std::vector<RtcEvent> events;

    Session();
    ~Session();
    PeerState &state(const RtcPeer *peer) { return peers[peer->slot]; }

    // The loop and control protocol (tag_team_direct.cpp).
    void run();
    void pass(u64 now);
    void event(const RtcEvent &e);
    RtcPeer *find(u32 id);
    void open(u32 id);
    void controlMessage(const char *bytes, size_t size);
    void hello(const Sj &m);
    void signal(const Sj &m);
    void prepare(const Sj &m);
    void commit(const Sj &m);
    Sj control(const char *type) const;
    void post(const Sj &message);
    void close(RtcPeer *peer);  // the connection only: the member stays in its record
    void drop(RtcPeer *peer);   // the whole record
    void reset(bool disconnect);
    void readiness();
    void snapshot(const u8 *room);
    bool wsOpen() const;
    void upkeep(u64 now);
    void receive();

    // Frame flow and relay backup (tag_direct_flow.cpp).
    void binary(const u8 *frame, u32 source, bool direct, u64 at);
    void deliver(const u8 *record, u64 at);
    void input(const std::vector<Wire> &requests, u64 nowNs);
    void frameClock(u64 nowNs, u64 nowMs);
    void relayUpkeep(u64 now);
    void resumeAck(const Sj &m);
    void relayOnly();
    void relay(const u8 *record);
    void rtcSend(RtcPeer *peer, const u8 *record);
    void envelope(const u8 *record, u8 *frame) const;
    void clearFlow();
    bool isHost() const { return self == host; }
};

// ---- shared by the two files ----
u64 NowMs();
u64 NowNs();
// Sets `active` to -1 (final).
void Fail();
int Active();
// Appends a frame for the game; false (and the link failed) when the queue is full.
bool Emit(const u8 *record, u64 at);
// Empties the game's queues (frames and requests).
void ClearQueues();
// The websocket's wake-up (its notify function): posts the session's wake.
void Notify(void *);
// The service's state the session changes.
void SetHost(int host);
void SetPing(int ms);
int RelayPing();
// Test seam: the frames and texts the session sent on the taglink, when a test takes them.
bool TestWire();
void TestText(const std::string &text);
void TestBinary(const u8 *frame);

}  // namespace tagdirect

// ---- tests, benchmarks and fuzz targets ----
// The clocks: SDL ticks in ms and ns (null: the real ones).
void TagDirect_SetClockForTest(u64 (*ms)(), u64 (*ns)());
// The taglink as a test sees it: an open websocket whose texts and binary frames go to these
// (null: the real websocket).
struct TagDirectWireForTest {
    void (*text)(const char *bytes, size_t size);
    void (*binary)(const u8 *frame);
};
void TagDirect_SetWireForTest(const TagDirectWireForTest *wire);
// A session without its thread (the library binding as the test left it): `TagDirect_Session`'s
// checks, then the session the thread would run. 1 when started.
int TagDirect_StartForTest(const char *endpoint, const char *code, const char *cap, u32 self);
// One pass of the thread's loop at the test's clock.
void TagDirect_StepForTest();
tagdirect::Session *TagDirect_SessionForTest();
// The taglink address of the running link ("" when none).
std::string TagDirect_UrlForTest();
// Takes a free record for `member` with the channel id given (no connection): its slot, -1 none.
int TagDirect_AttachPeerForTest(u32 member, int channel);
