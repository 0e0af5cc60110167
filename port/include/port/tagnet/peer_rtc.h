// The tag room's two WebRTC transports as their sessions use them: the peer room (one player's
// game holds the room, every guest connects to it) and the direct link (players of a coordinator
// room send inputs and frames straight to each other). Each side has its own library binding, ten
// peer records, bounded event queue and session words; nothing is shared between them.
//
// Threads: the library calls the bridge's callbacks on its own threads; they only copy into the
// side's event queue. Everything else here runs on the side's session thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "port/core/types.h"
#include "port/tagnet/rtc_api.h"

class VoiceWs;

enum class RtcSide : int { Room = 0, Link = 1 };

enum : int {
    kRtcPeers = 10,
    kPeerFrameBytes = 528,
    kPeerPayloadBytes = 512,
    kPeerFrameHeaderBytes = 16,
    kRoomEventsMax = 2048,
    kLinkEventsMax = 4096,
    kRtcBufferedMax = 65535,  // bytes waiting on a channel beyond which a frame is dropped
    kRtcProtocolBytes = 64,
    kPingRingSize = 8,
    kPingSampleMax = 9999,      // ms: longer samples are dropped
    kRoomPongWindowMs = 2999,   // a pong later than this after its ping is not counted
    kRoomPingFreshMs = 3999,    // the host reports samples at most this old
    kLinkProbeSlots = 32,
    kLinkIceReportMs = 5000,
    kRouteLineBytes = 2049,     // the route report's candidate buffers
    kLinkIceLineBytes = 2048,
};

constexpr u32 kRoomFrameMagic = 0x32505856;  // "VXP2"
constexpr u32 kLinkFrameMagic = 0x314B4C54;  // "TLK1"
constexpr u32 kPayloadLead = 0x54540009;     // the room record's version byte, 0 and its u16 tag

// Frame offsets of the session words and the sender (the magic is at 0, the record at 16).
enum : int {
    kFrameLoAt = 4,
    kFrameHiAt = 8,
    kFrameSenderAt = 12,
};

// Payload offsets of the room record's request header and of the peer commands' fields.
enum : int {
    kPayloadCommandAt = 4,
    kPayloadEpochAt = 8,
    kPayloadArgAt = 12,
    kPayloadArg2At = 16,
};

// The commands that exist only between peers (besides the codec's own).
enum class PeerCommand : u32 { Ping = 107, Pong = 108, Replay = 110, Capabilities = 111, Options = 112 };

// What a callback turned into. The room numbers them 1-6 in this order; the direct link swaps
// Opened and Message (6 and 5): `PeerRtc_KindNumber` gives a side's number.
enum class RtcEventKind : int { Description = 1, Candidate = 2, RemoteChannel = 3, Ended = 4, Opened = 5, Message = 6 };
int PeerRtc_KindNumber(RtcSide side, RtcEventKind kind);

struct RtcEvent {
    RtcEventKind kind;
    int pc;
    int dc;         // -1 when none
    u32 peer;       // member id of the record at callback time
    int slot;       // index of that record (0..kRtcPeers-1)
    bool reliable;  // came on the record's control channel
    std::string a;  // description type or candidate text
    std::string b;  // description text or candidate media id
    int size;       // bytes of a message (always kPeerFrameBytes)
    u8 bytes[kPeerFrameBytes];
    u64 at;  // SDL tick milliseconds at the callback
};

// One probe slot of the direct link's ping ring.
struct LinkProbe {
    u32 serial;
    u64 at;
};

// One peer of a session. The ids are atomics: callbacks read them to filter while the session
// thread sets and clears them. The rest belongs to the session thread.
struct RtcPeer {
    std::atomic<u32> member{0};    // 0: free
    std::atomic<int> pc{-1};
    std::atomic<int> control{-1};  // peer room: "krv-room-control-v1", ordered and reliable
    std::atomic<int> input{-1};    // peer room: "krv-tag-input-v1", unordered, no retransmission
    std::atomic<int> channel{-1};  // direct link: its one "krv-tag-input-v1" channel
    RtcSide side = RtcSide::Room;
    int slot = 0;

    u64 createdAt = 0;
    bool controlOpen = false, inputOpen = false;
    bool routeReported = false;
    u64 iceReportAt = 0;

    // Peer room round trips.
    u32 probe = 0;       // serial of the outstanding ping
    u64 probeAt = 0;     // its send time, 0: none outstanding
    u64 pingAt = 0;      // arrival of the last counted pong, 0: none
    int measuredPing = -1;

    // Direct link round trips.
    LinkProbe probes[kLinkProbeSlots] = {};
    u32 nextProbe = 0;
    int rtt = -1;
    bool probed = false;
};

// The last eight accepted round-trip samples; the reported ping is the smallest.
struct PingRing {
    u32 samples[kPingRingSize];
    int count;
    int cursor;
};
// False (and nothing kept) for a sample above kPingSampleMax.
bool PingRing_Add(PingRing *ring, u32 sample);
// The smallest sample, -1 when there is none.
int PingRing_Min(const PingRing &ring);

struct PeerWords {
    u32 lo, hi;
};

// The session values this layer needs; the session fills them when it joins.
struct RtcSession {
    PeerWords words;
    u32 self;        // this player's member id
    u32 hostMember;  // direct link: the host's member id
    u32 epoch;       // the room epoch written into peer requests
    bool host;       // this machine hosts (peer room: holds the room)
    u32 probeSerial; // peer room: last ping serial
    PingRing ring;
};

// ---- binding ----
struct RtcEntries {
#define RTC_ENTRY_MEMBER(result, name, params) name##Fn name;
    RTC_ENTRY_POINTS(RTC_ENTRY_MEMBER)
#undef RTC_ENTRY_MEMBER
};
// Binds the side's entry points from lib/libdatachannel.so in the program's folder, once per run:
// after the first try (success or not) it only returns that answer.
bool PeerRtc_Load(RtcSide side);
bool PeerRtc_Ready(RtcSide side);
// The bound entry points (all null until PeerRtc_Load succeeded).
const RtcEntries &PeerRtc_Lib(RtcSide side);

// ---- ICE servers ----
// The text between "turn:" and "@": the peer room keeps letters, digits and '-', the direct link
// also '.', '_' and '~'; every other byte becomes %XX (upper-case hex).
std::string RtcIce_RoomCredential(const std::string &text);
std::string RtcIce_LinkCredential(const std::string &text);
struct RtcRoomTurn {
    std::string user, credential, host;
    int port;
};
// The peer room's list: the three STUN servers of the settings, then the TURN server when given.
std::vector<std::string> RtcIce_RoomServers(const RtcRoomTurn *turn);
struct RtcLinkTurn {
    std::string uri, user, credential;  // uri as the link's hello gives it ("turn:" or "turns:")
};
// The direct link's list: its STUN server, then each TURN server of the hello.
std::vector<std::string> RtcIce_LinkServers(const std::vector<RtcLinkTurn> &turns);
// Relay-only ICE: test runs with KRV_TAG_ICE_RELAY_TEST only (the peer room only with a TURN URI).
bool RtcIce_RelayOnly(RtcSide side, bool hasTurn);
// The configuration every peer connection gets; `ptrs` keeps the texts' pointers alive.
rtcConfiguration RtcIce_Configuration(const std::vector<std::string> &servers, std::vector<const char *> *ptrs,
                                      bool relayOnly);

// ---- session and event queue ----
// Clears the side's queue, status and session values and lets callbacks queue again.
void PeerRtc_Start(RtcSide side);
// From now on callbacks of the side queue nothing.
void PeerRtc_Quit(RtcSide side);
// 0 while the side runs, -1 once it failed (queue overflow, a failed connection or channel).
int PeerRtc_Status(RtcSide side);
void PeerRtc_Fail(RtcSide side);
RtcSession &PeerRtc_Session(RtcSide side);
RtcPeer *PeerRtc_Peer(RtcSide side, int slot);
// The record of a member, null when none holds it.
RtcPeer *PeerRtc_FindMember(RtcSide side, u32 member);
// Waits up to `ms` for the wake signal; true when woken.
bool PeerRtc_Wait(RtcSide side, int ms);
// Signals the side's wake (the session's own requests wake it as events do); false when the side
// has no wake semaphore (never started, or it could not be made).
bool PeerRtc_Wake(RtcSide side);
// Hands every queued event to `fn` in order and frees their slots; the number handed.
typedef void (*RtcEventFn)(const RtcEvent &event, void *context);
int PeerRtc_Drain(RtcSide side, RtcEventFn fn, void *context);
int PeerRtc_Queued(RtcSide side);

// ---- connections and channels ----
// Creates the record's connection for `member` with the servers given and registers the
// connection callbacks; the id, or -1 (the peer room then fails).
int PeerRtc_Connect(RtcPeer *peer, u32 member, const std::vector<std::string> &servers, bool relayOnly, u64 now);
enum class RtcChannelKind { Control, Input };
// Creates a channel of the side's table on the record's connection (host only) and binds it; the
// id or -1.
int PeerRtc_CreateChannel(RtcPeer *peer, RtcChannelKind kind);
// Accepts or deletes a channel the session created or the remote side announced.
bool PeerRtc_BindChannel(RtcPeer *peer, int dc);
bool PeerRtc_SetLocal(RtcPeer *peer, const char *type);
bool PeerRtc_SetRemote(RtcPeer *peer, const char *sdp, const char *type);
bool PeerRtc_AddRemoteCandidate(RtcPeer *peer, const char *candidate, const char *mid);
// Frees the record: ids and member first (callbacks in flight then fail their filter), then the
// channels and the connection, then the rest.
void PeerRtc_Close(RtcPeer *peer);
// A channel of the record opened: with route logging on, the peer room reports the route once
// both of its channels are open.
void PeerRtc_ChannelOpened(RtcPeer *peer, int dc, u64 now);
// The connection failed or closed: with route logging on the peer room says so.
void PeerRtc_Ended(RtcPeer *peer, u64 now);
// "relay", "direct" or "unknown" for the route the record's connection uses.
const char *PeerRtc_Route(const RtcPeer &peer);
// Test runs, direct link: every kLinkIceReportMs the relay flags of the record's route.
void PeerRtc_LinkIceReport(RtcPeer *peer, u64 now);

// ---- frames ----
// Session words from the room generation: the peer room's UUID text (32 hexadecimal digits
// without its hyphens) and the direct link's 16 hexadecimal digits. False when malformed.
bool PeerFrame_RoomWords(const char *generation, PeerWords *out);
bool PeerFrame_LinkWords(const char *generation, PeerWords *out);
void PeerFrame_Build(u32 magic, PeerWords words, u32 sender, const u8 *payload, u8 *frame);
// The sending rule of every data-channel send: a frame that cannot go now is dropped.
bool PeerRtc_SendFrame(RtcSide side, int dc, const u8 *frame);
// Peer room: the packet in a "VXP2" frame on the control (reliable) or input channel.
bool PeerRtc_Send(RtcPeer *peer, const u8 *packet, bool reliable);
// Direct link: the packet in a "TLK1" frame on the peer's channel.
void PeerRtc_LinkSend(RtcPeer *peer, const u8 *packet);
// Direct link: the same frame as one binary message on the link's websocket, only while it is
// open (status 1); false when not sent.
bool PeerRtc_LinkRelay(VoiceWs *ws, const u8 *packet);
// A message event's frame: its payload (inside the event, no copy) when it passes every check,
// else null; `reliable` says it came on the control channel.
const u8 *PeerFrame_Accept(RtcSide side, const RtcPeer &peer, const RtcEvent &event, bool *reliable);
// A frame from the direct link's websocket: its sender must be a known peer other than this player.
bool PeerFrame_AcceptRelay(const u8 *data, size_t size, u8 *payload, u32 *sender);
// Writes the request header of a peer command: the lead, the command and the session's epoch.
void PeerFrame_Request(RtcSide side, PeerCommand command, u8 *payload);

// ---- round trips ----
// Peer room, every 500 ms: pings every connected peer without an outstanding ping younger than
// 3,000 ms.
void RoomPing_Probe(u64 now);
// The same for one peer (the host sends some peers a rejection instead of a ping).
void RoomPing_ProbePeer(RtcPeer *peer, u64 now);
// A ping is answered at once, a pong counted when it fits; true when the payload was one of them.
bool RoomPing_Handle(RtcPeer *peer, const u8 *payload, u64 at);
// A guest's sample into the ring.
void RoomPing_Sample(u32 sample);
// Guest: the smallest sample of the ring, -1 none. Host: the largest fresh sample, -1 none.
int RoomPing_Ping();
int RoomPing_HostPing(u64 now);

// Direct link: the frame also goes over the websocket when the session's relay is open.
typedef void (*RtcRelayFn)(const u8 *frame);
// A player that is not the host pings the host on its channel and through `relay` (may be null).
void LinkPing_Probe(RtcPeer *host, u64 now, RtcRelayFn relay);
// A ping or pong from `from` (through its channel, or the relay): true when it was one of them.
bool LinkPing_Handle(RtcPeer *from, const u8 *payload, u64 at, bool viaChannel, RtcRelayFn relay);
int LinkPing_Ping();

// ---- tests ----
// The folder binding looks in instead of SDL's base path (ends in '/'; null: the real one).
void PeerRtc_SetBaseForTest(const char *folder);
// Binds the side to `entries` as if the library had given them (null: unbound again); benchmarks
// stub the library's calls this way.
void PeerRtc_BindForTest(RtcSide side, const RtcEntries *entries);
// Forgets both bindings (the library stays loaded), the records and queues.
void PeerRtc_ResetForTest();
// The callbacks the side registers, to be called as the library would.
struct RtcCallbacks {
    rtcDescriptionCallbackFunc description;
    rtcCandidateCallbackFunc candidate;
    rtcDataChannelCallbackFunc channel;
    rtcStateChangeCallbackFunc changed;
    rtcOpenCallbackFunc opened;
    rtcMessageCallbackFunc message;
};
RtcCallbacks PeerRtc_CallbacksForTest(RtcSide side);
