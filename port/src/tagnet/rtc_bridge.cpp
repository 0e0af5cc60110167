// The bridge from the WebRTC library's callbacks (on its threads) to each transport's session
// thread: bounded event queues, the peer records, connections, channel acceptance, closing and
// the route report.
#include <SDL3/SDL_mutex.h>
#include <SDL3/SDL_timer.h>

#include <emmintrin.h>

#include <cstring>
#include <mutex>

#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "rtc_private.h"

namespace {
constexpr const char *kRoomControlLabel = "KRV Room";
constexpr const char *kRoomInputLabel = "KRV Inputs";
constexpr const char *kLinkLabel = "KRV Rar Aver";
constexpr const char *kControlProtocol = "krv-room-control-v1";
constexpr const char *kInputProtocol = "krv-tag-input-v1";
constexpr const char *kTypMarker = " typ ";
constexpr const char *kTypRelay = " typ relay";

// One side's service. The ring's slots are allocated once at the first start and never grow; a
// full ring fails the session. head/count and quitting are guarded by lock; the slots from head
// on belong to the session thread while it drains them.
struct Service {
    std::mutex lock;
    SDL_Semaphore *wake = nullptr;
    bool quitting = true;
    std::atomic<int> status{0};
    std::vector<RtcEvent> ring;
    int head = 0, count = 0;
    unsigned clears = 0;  // counts starts and quits, which empty the ring under a drain
    RtcSession session{};
    RtcPeer peers[kRtcPeers];

    Service(RtcSide side) {
        for (int i = 0; i < kRtcPeers; i++) {
            peers[i].side = side;
            peers[i].slot = i;
        }
    }
};
Service sService[2]{{RtcSide::Room}, {RtcSide::Link}};

Service &Svc(RtcSide side) { return sService[rtcpriv::Index(side)]; }
int Capacity(RtcSide side) { return side == RtcSide::Room ? kRoomEventsMax : kLinkEventsMax; }

// The record a callback's pointer names, or null when it is none of this side's.
RtcPeer *Record(RtcSide side, void *ptr) {
    RtcPeer *first = Svc(side).peers;
    for (int i = 0; i < kRtcPeers; i++)
        if (ptr == first + i) return first + i;
    return nullptr;
}

bool Accepted(RtcSide side, const RtcPeer &p, int dc) {
    if (dc < 0) return false;
    if (side == RtcSide::Link) return p.channel.load() == dc;
    return p.control.load() == dc || p.input.load() == dc;
}

// The frame copy of every message: sixteen bytes at a time (a string move of 528 bytes took
// most of the callback's time).
void CopyFrame(u8 *dst, const char *src) {
    static_assert(kPeerFrameBytes % 16 == 0);
    for (int i = 0; i < kPeerFrameBytes; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i)));
}

// Queues one event under the service lock. `fill` writes the slot.
template <class Fill>
void Post(RtcSide side, Fill fill) {
    Service &s = Svc(side);
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.quitting || s.ring.empty()) return;
    if (s.count >= Capacity(side)) {
        s.status.store(-1);  // the session fails; the queue never grows
        return;
    }
    RtcEvent &e = s.ring[(s.head + s.count) % Capacity(side)];
    e.dc = -1;
    e.reliable = false;
    e.size = 0;
    e.a.clear();
    e.b.clear();
    fill(e);
    // One wake per batch: the session drains everything queued when it wakes, and wakes itself
    // again when more came during a drain.
    if (s.count++ == 0 && s.wake) SDL_SignalSemaphore(s.wake);
}

// Queues an event about one peer record: its kind, connection, channel (-1 none), member, slot
// and time, then what `more` adds.
template <class More>
void PostPeer(RtcSide side, RtcEventKind kind, const RtcPeer &p, int pc, int dc, More more) {
    const u32 member = p.member.load();
    const u64 at = SDL_GetTicks();
    Post(side, [&](RtcEvent &e) {
        e.kind = kind;
        e.pc = pc;
        e.dc = dc;
        e.peer = member;
        e.slot = p.slot;
        e.at = at;
        more(e);
    });
}
void NothingMore(RtcEvent &) {}

template <RtcSide S>
void OnDescription(int pc, const char *sdp, const char *type, void *ptr) {
    RtcPeer *p = Record(S, ptr);
    if (!p || !sdp || !type || p->pc.load() != pc) return;
    PostPeer(S, RtcEventKind::Description, *p, pc, -1, [&](RtcEvent &e) {
        e.a = type;
        e.b = sdp;
    });
}

template <RtcSide S>
void OnCandidate(int pc, const char *candidate, const char *mid, void *ptr) {
    RtcPeer *p = Record(S, ptr);
    if (!p || !candidate || p->pc.load() != pc) return;
    PostPeer(S, RtcEventKind::Candidate, *p, pc, -1, [&](RtcEvent &e) {
        e.a = candidate;
        if (mid) e.b = mid;
    });
}

template <RtcSide S>
void OnChannel(int pc, int dc, void *ptr) {
    RtcPeer *p = Record(S, ptr);
    if (!p || p->pc.load() != pc) return;
    PostPeer(S, RtcEventKind::RemoteChannel, *p, pc, dc, NothingMore);
}

template <RtcSide S>
void OnChanged(int pc, rtcState state, void *ptr) {
    RtcPeer *p = Record(S, ptr);
    // Only an end counts: a disconnection may still recover.
    if (!p || p->pc.load() != pc || (state != RTC_FAILED && state != RTC_CLOSED)) return;
    PostPeer(S, RtcEventKind::Ended, *p, pc, -1, NothingMore);
}

template <RtcSide S>
void OnOpened(int dc, void *ptr) {
    RtcPeer *p = Record(S, ptr);
    if (!p || !Accepted(S, *p, dc)) return;
    PostPeer(S, RtcEventKind::Opened, *p, p->pc.load(), dc, NothingMore);
}

template <RtcSide S>
void OnMessage(int dc, const char *data, int size, void *ptr) {
    RtcPeer *p = Record(S, ptr);
    if (!p || !data || size != kPeerFrameBytes || !Accepted(S, *p, dc)) return;
    const bool reliable = S == RtcSide::Room && p->control.load() == dc;
    PostPeer(S, RtcEventKind::Message, *p, p->pc.load(), dc, [&](RtcEvent &e) {
        e.reliable = reliable;
        e.size = kPeerFrameBytes;
        CopyFrame(e.bytes, data);
    });
}

void ClosedNotUsed(int, void *) {}

template <RtcSide S>
constexpr RtcCallbacks kCallbacks = {OnDescription<S>, OnCandidate<S>, OnChannel<S>,
                                     OnChanged<S>,     OnOpened<S>,    OnMessage<S>};

const RtcCallbacks &Callbacks(RtcSide side) {
    return side == RtcSide::Room ? kCallbacks<RtcSide::Room> : kCallbacks<RtcSide::Link>;
}

void ClearRecord(RtcPeer *p) {
    p->createdAt = 0;
    p->controlOpen = p->inputOpen = false;
    p->routeReported = false;
    p->iceReportAt = 0;
    p->probe = 0;
    p->probeAt = 0;
    p->pingAt = 0;
    p->measuredPing = -1;
    memset(p->probes, 0, sizeof p->probes);
    p->nextProbe = 0;
    p->rtt = -1;
    p->probed = false;
}

bool Delete(const RtcEntries *lib, int dc) {
    if (lib && dc >= 0) lib->rtcDeleteDataChannel(dc);
    return false;
}

// The two candidate lines of the route; false when the library cannot say.
bool RouteLines(const RtcPeer &p, char *local, char *remote, int size) {
    const RtcEntries *lib = rtcpriv::Bound(p.side);
    const int pc = p.pc.load();
    local[0] = remote[0] = 0;
    if (!lib || pc < 0 || lib->rtcGetSelectedCandidatePair(pc, local, size, remote, size) < 0) return false;
    local[size - 1] = remote[size - 1] = 0;
    return true;
}
}  // namespace

int PeerRtc_KindNumber(RtcSide side, RtcEventKind kind) {
    if (side == RtcSide::Link && kind == RtcEventKind::Opened) return static_cast<int>(RtcEventKind::Message);
    if (side == RtcSide::Link && kind == RtcEventKind::Message) return static_cast<int>(RtcEventKind::Opened);
    return static_cast<int>(kind);
}

void PeerRtc_Start(RtcSide side) {
    Service &s = Svc(side);
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.ring.empty()) s.ring.resize(Capacity(side));
    if (!s.wake) s.wake = SDL_CreateSemaphore(0);
    s.head = s.count = 0;
    s.clears++;
    s.quitting = false;
    s.status.store(0);
    s.session = RtcSession{};
}

void PeerRtc_Quit(RtcSide side) {
    Service &s = Svc(side);
    std::lock_guard<std::mutex> guard(s.lock);
    s.quitting = true;
    s.head = s.count = 0;
    s.clears++;
}

int PeerRtc_Status(RtcSide side) { return Svc(side).status.load(); }

void PeerRtc_Fail(RtcSide side) { Svc(side).status.store(-1); }

RtcSession &PeerRtc_Session(RtcSide side) { return Svc(side).session; }

RtcPeer *PeerRtc_Peer(RtcSide side, int slot) {
    if (slot < 0 || slot >= kRtcPeers) return nullptr;
    return &Svc(side).peers[slot];
}

RtcPeer *PeerRtc_FindMember(RtcSide side, u32 member) {
    if (member == 0) return nullptr;
    for (RtcPeer &p : Svc(side).peers)
        if (p.member.load() == member) return &p;
    return nullptr;
}

bool PeerRtc_Wait(RtcSide side, int ms) {
    Service &s = Svc(side);
    return s.wake && SDL_WaitSemaphoreTimeout(s.wake, ms);
}

bool PeerRtc_Wake(RtcSide side) {
    Service &s = Svc(side);
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.wake) return false;
    SDL_SignalSemaphore(s.wake);
    return true;
}

int PeerRtc_Drain(RtcSide side, RtcEventFn fn, void *context) {
    Service &s = Svc(side);
    int head, count;
    unsigned clears;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        head = s.head;
        count = s.count;
        clears = s.clears;
    }
    // Callbacks only write past head + count, so the slots handed out here stay as they are.
    const int cap = Capacity(side);
    for (int i = 0; i < count; i++) fn(s.ring[(head + i) % cap], context);
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.clears == clears) {  // not emptied meanwhile by a quit or a new start
        s.count -= count;
        // An empty ring starts again at its first slot, which stays in the cache.
        s.head = s.count == 0 ? 0 : (head + count) % cap;
        if (s.count > 0 && s.wake) SDL_SignalSemaphore(s.wake);
    }
    return count;
}

int PeerRtc_Queued(RtcSide side) {
    Service &s = Svc(side);
    std::lock_guard<std::mutex> guard(s.lock);
    return s.count;
}

int PeerRtc_Connect(RtcPeer *p, u32 member, const std::vector<std::string> &servers, bool relayOnly, u64 now) {
    // A record still holding a connection gives it up first: it would be left open for the run.
    if (p->pc.load() >= 0) PeerRtc_Close(p);
    const RtcEntries *lib = rtcpriv::Bound(p->side);
    std::vector<const char *> ptrs;
    const rtcConfiguration config = RtcIce_Configuration(servers, &ptrs, relayOnly);
    const int pc = lib ? lib->rtcCreatePeerConnection(&config) : -1;
    if (pc < 0) {
        if (p->side == RtcSide::Room) PeerRtc_Fail(RtcSide::Room);
        return -1;
    }
    ClearRecord(p);
    p->createdAt = now;
    p->member.store(member);
    p->pc.store(pc);
    lib->rtcSetUserPointer(pc, p);
    const RtcCallbacks &cb = Callbacks(p->side);
    lib->rtcSetLocalDescriptionCallback(pc, cb.description);
    lib->rtcSetLocalCandidateCallback(pc, cb.candidate);
    lib->rtcSetStateChangeCallback(pc, cb.changed);
    lib->rtcSetDataChannelCallback(pc, cb.channel);
    return pc;
}

int PeerRtc_CreateChannel(RtcPeer *p, RtcChannelKind kind) {
    const RtcEntries *lib = rtcpriv::Bound(p->side);
    const bool control = p->side == RtcSide::Room && kind == RtcChannelKind::Control;
    rtcDataChannelInit init{};
    init.protocol = control ? kControlProtocol : kInputProtocol;
    if (!control) {
        init.reliability.unordered = true;
        init.reliability.unreliable = true;
    }
    const char *label = p->side == RtcSide::Link ? kLinkLabel : control ? kRoomControlLabel : kRoomInputLabel;
    const int pc = p->pc.load();
    const int dc = lib && pc >= 0 ? lib->rtcCreateDataChannelEx(pc, label, &init) : -1;
    return PeerRtc_BindChannel(p, dc) ? dc : -1;
}

bool PeerRtc_BindChannel(RtcPeer *p, int dc) {
    if (dc < 0) {
        // A channel that could not be created: the room cannot go on without it; the link
        // gives up only this peer.
        if (p->side == RtcSide::Room) PeerRtc_Fail(RtcSide::Room);
        else PeerRtc_Close(p);
        return false;
    }
    const RtcEntries *lib = rtcpriv::Bound(p->side);
    if (!lib) return false;
    char protocol[kRtcProtocolBytes] = {};
    rtcReliability rel{};
    if (lib->rtcGetDataChannelProtocol(dc, protocol, sizeof protocol) < 0 ||
        lib->rtcGetDataChannelReliability(dc, &rel) < 0)
        return Delete(lib, dc);
    protocol[sizeof protocol - 1] = 0;
    const bool controlKind = strcmp(protocol, kControlProtocol) == 0 && !rel.unordered && !rel.unreliable;
    const bool inputKind =
        strcmp(protocol, kInputProtocol) == 0 && rel.unordered && rel.unreliable && rel.maxRetransmits == 0;
    std::atomic<int> *slot = nullptr;
    if (p->side == RtcSide::Link) {
        if (inputKind && (p->channel.load() < 0 || p->channel.load() == dc)) slot = &p->channel;
    } else if (controlKind && p->control.load() < 0) {
        slot = &p->control;
    } else if (inputKind && p->input.load() < 0) {
        slot = &p->input;
    }
    if (!slot) {
        // A second bind of a channel the record already holds keeps it.
        if (p->side == RtcSide::Room && (p->control.load() == dc || p->input.load() == dc)) return true;
        return Delete(lib, dc);
    }
    slot->store(dc);
    lib->rtcSetUserPointer(dc, p);
    const RtcCallbacks &cb = Callbacks(p->side);
    lib->rtcSetOpenCallback(dc, cb.opened);
    lib->rtcSetClosedCallback(dc, ClosedNotUsed);
    lib->rtcSetMessageCallback(dc, cb.message);
    return true;
}

bool PeerRtc_SetLocal(RtcPeer *p, const char *type) {
    const RtcEntries *lib = rtcpriv::Bound(p->side);
    const int pc = p->pc.load();
    return lib && pc >= 0 && lib->rtcSetLocalDescription(pc, type) >= 0;
}

bool PeerRtc_SetRemote(RtcPeer *p, const char *sdp, const char *type) {
    const RtcEntries *lib = rtcpriv::Bound(p->side);
    const int pc = p->pc.load();
    return lib && pc >= 0 && sdp && type && lib->rtcSetRemoteDescription(pc, sdp, type) >= 0;
}

bool PeerRtc_AddRemoteCandidate(RtcPeer *p, const char *candidate, const char *mid) {
    const RtcEntries *lib = rtcpriv::Bound(p->side);
    const int pc = p->pc.load();
    return lib && pc >= 0 && candidate && lib->rtcAddRemoteCandidate(pc, candidate, mid) >= 0;
}

void PeerRtc_Close(RtcPeer *p) {
    const int pc = p->pc.exchange(-1);
    const int ids[3] = {p->control.exchange(-1), p->input.exchange(-1), p->channel.exchange(-1)};
    p->member.store(0);
    if (const RtcEntries *lib = rtcpriv::Bound(p->side)) {
        for (int dc : ids)
            if (dc >= 0) lib->rtcDeleteDataChannel(dc);
        if (pc >= 0) {
            lib->rtcClosePeerConnection(pc);
            lib->rtcDeletePeerConnection(pc);
        }
    }
    ClearRecord(p);
}

const char *PeerRtc_Route(const RtcPeer &p) {
    char local[kRouteLineBytes], remote[kRouteLineBytes];
    if (!RouteLines(p, local, remote, kRouteLineBytes) || !strstr(local, kTypMarker) || !strstr(remote, kTypMarker))
        return "unknown";
    return strstr(local, kTypRelay) || strstr(remote, kTypRelay) ? "relay" : "direct";
}

void PeerRtc_ChannelOpened(RtcPeer *p, int dc, u64 now) {
    if (dc < 0) return;
    if (p->side == RtcSide::Link) return;
    if (dc == p->control.load()) p->controlOpen = true;
    if (dc == p->input.load()) p->inputOpen = true;
    if (!p->controlOpen || !p->inputOpen || p->routeReported) return;
    p->routeReported = true;
    if (Port_EnvOn(Sw::TagRouteLog))
        TEST_LINE(TagPeerRoute, PeerRtc_Route(*p), static_cast<unsigned long long>(now - p->createdAt));
}

void PeerRtc_Ended(RtcPeer *p, u64 now) {
    if (p->side == RtcSide::Room && Port_EnvOn(Sw::TagRouteLog))
        TEST_LINE(TagPeerTransportClosed, static_cast<unsigned long long>(now - p->createdAt),
                  p->routeReported ? 1 : 0);
}

void PeerRtc_LinkIceReport(RtcPeer *p, u64 now) {
    if (!Port_EnvOn(Sw::RenderTest) || p->pc.load() < 0) return;
    if (p->iceReportAt != 0 && now - p->iceReportAt < static_cast<u64>(kLinkIceReportMs)) return;
    p->iceReportAt = now;
    char local[kLinkIceLineBytes], remote[kLinkIceLineBytes];
    if (!RouteLines(*p, local, remote, kLinkIceLineBytes)) return;
    TEST_LINE(TagDirectIce, p->member.load(), strstr(local, kTypRelay) ? 1 : 0, strstr(remote, kTypRelay) ? 1 : 0);
}

RtcCallbacks PeerRtc_CallbacksForTest(RtcSide side) { return Callbacks(side); }

void PeerRtc_ResetForTest() {
    for (RtcSide side : {RtcSide::Room, RtcSide::Link}) {
        PeerRtc_Quit(side);
        for (int i = 0; i < kRtcPeers; i++) PeerRtc_Close(PeerRtc_Peer(side, i));
        Svc(side).status.store(0);
        Svc(side).session = RtcSession{};
    }
    RtcBinding_ResetForTest();
    PeerRtc_SetBaseForTest(nullptr);
}
