// The peer room's service: the functions the tag session calls, the three bounded queues shared
// with the session thread "KRV P2P room", the thread's loop, and admission through the backend
// (create, queue with renewals, join, the room metadata that makes this player host or guest,
// leases, cancel and leave).
#include <SDL3/SDL_thread.h>
#include <SDL3/SDL_timer.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "common/tagroom/tag_kernel.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/netplay/net_setup.h"
#include "tag_peer_session.h"

namespace {

using tagpeer::Record;
using tagpeer::Session;
using tagpeer::Wire;

// Upper bound on the pause between two passes, so leases, pings and the frame clock are looked at
// again even when no wake arrives.
constexpr int kWaitMs = 2;
// One byte more than the longest message: signaling() puts a zero in the last byte before it
// parses the buffer.
constexpr size_t kInboxBytes = kSignalMessageMax + 1;
constexpr size_t kLogCodeMax = 64;
constexpr const char *kWire = "krv-p2p-2";
// Connection ids of records tests attach by hand: far above the library's own.
constexpr int kTestIds = 900000;

// Shared with the game thread and the callbacks; the queues and the descriptor under `lock`.
struct Service {
    std::mutex lock;
    SDL_Thread *thread = nullptr;
    std::atomic<bool> quit{false};
    // 0 while admission is under way, 1 once the room is open, negative once it has failed. A
    // negative value ends the thread's loop.
    std::atomic<int> status{0};
    std::atomic<int> ping{-1};
    // Only the pointer is kept, so the text must outlive the session. The admission texts are
    // literals for that reason.
    std::atomic<const char *> error{nullptr};
    std::atomic<bool> running{false};  // a session exists (the thread's or a test's)
    // Filled by TagPeer_Send on the game thread and emptied by pass().
    tagpeer::Ring<Record> requests;
    // Filled by Emit() and emptied by TagPeer_Read on the game thread.
    tagpeer::Ring<Wire> incoming;
    std::string descriptor;
};
Service sService;

// Every backend operation of this transport takes the next serial (the first is 1).
std::atomic<u32> sRpcSerial{0};

// Tests' session (no thread) and whether it has ended as the thread would.
Session *sTestSession = nullptr;
// Keeps finish() from running twice, once in TagPeer_StepForTest and again in TagPeer_Close.
bool sTestFinished = false;

// A null entry means the real KrvSignal function is called, so a test may replace just some of
// them.
TagPeerSignalApi sSignal = {nullptr, nullptr, nullptr, nullptr};
u64 (*sClockMs)() = nullptr;
u64 (*sClockNs)() = nullptr;
s64 (*sClockUnix)() = nullptr;
bool (*sSend)(RtcPeer *, const u8 *, bool) = nullptr;

int SignalOpen() { return sSignal.open ? sSignal.open() : KrvSignal_Open(); }
void SignalListen(int enabled) {
    if (sSignal.listen) sSignal.listen(tagpeer::kConsumer, enabled);
    else KrvSignal_Listen(tagpeer::kConsumer, enabled);
}

struct ErrorText {
    const char *code;
    const char *text;
};
constexpr ErrorText kAdmissionErrors[] = {
    {"BAD_CODE", "Use the six characters shown in the Rar Aver lobby. Room codes do not contain I, O, 0 or 1."},
    {"ROOM_NOT_FOUND", "Room not found. Ask the host for a new online room code."},
    {"ROOM_ROUTE_EXPIRED", "Room not found. Ask the host for a new online room code."},
    {"INCOMPATIBLE_DATA", "Both players need the latest Rar Aver test patch to join this room."},
    {"UPDATE_REQUIRED", "Both players need the latest Rar Aver test patch to join this room."},
    {"ROOM_FULL", "This Rar Aver room is full."},
    {"ROOM_BUSY", "This Rar Aver room has already started. Ask the host to return to the lobby."},
    {"NICKNAME_REQUIRED", "Set your online nickname in Profile before joining a Rar Aver room."},
    {"RATE_LIMITED", "Too many requests. Wait a moment, then try again."},
};
constexpr const char *kAdmissionOther = "Could not reach the Rar Aver matchmaking service. Try again shortly.";

// Codes must match exactly. One that is not in the table gets the general text, so the player
// never sees a raw backend code.
const char *AdmissionError(const std::string &code) {
    for (const ErrorText &e : kAdmissionErrors)
        if (code == e.code) return e.text;
    return kAdmissionOther;
}

// Backend text in a log line: printable ASCII only, cut short.
std::string Clean(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (out.size() >= kLogCodeMax) break;
        out += c >= 32 && c <= 126 ? c : '?';
    }
    return out;
}

// A room code the screens may show: letters and digits only, six at most (else none).
std::string CodeText(const std::string &text) {
    // A code that is too long is dropped whole, because a shortened one would look valid on screen
    // and lead nowhere.
    if (text.size() > static_cast<size_t>(kTtwCodeChars)) return "";
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return "";
    return text;
}

// Bytes of a record field up to its first zero.
std::string Field(const u8 *p, size_t n) {
    // A field that fills all n bytes has no zero after it, so n has to bound the search as well.
    size_t len = 0;
    while (len < n && p[len]) len++;
    return std::string(reinterpret_cast<const char *>(p), len);
}

// Gives PeerRtc_Drain a plain function to call; the context is the Session that pass() hands over.
void EventThunk(const RtcEvent &e, void *context) { static_cast<Session *>(context)->event(e); }

// The session is created, used and deleted on this thread alone. Both ways out of the loop, quit
// and failure, lead through finish(), so peers are closed and the backend is told in either case.
int Run(void *) {
    auto *s = new Session;
    while (!sService.quit.load() && sService.status.load() >= 0) {
        s->pass();
        // Checked again so that a pass that failed, or a close that came meanwhile, does not cost
        // another wait.
        if (sService.quit.load() || sService.status.load() < 0) break;
        PeerRtc_Wait(RtcSide::Room, kWaitMs);
    }
    s->finish();
    delete s;
    return 0;
}

// Must run while no session thread exists: it clears the quit flag that TagPeer_Close leaves set,
// without which a new loop would end before its first pass.
void ResetService() {
    sService.quit = false;
    sService.error = nullptr;
    sService.status = 0;
    sService.ping = -1;
    std::lock_guard<std::mutex> guard(sService.lock);
    sService.requests.Reserve(tagpeer::kRequestsMax);
    sService.incoming.Reserve(tagpeer::kIncomingMax);
    sService.requests.Clear();
    sService.incoming.Clear();
    sService.descriptor.clear();
}

}  // namespace

namespace tagpeer {

u64 NowMs() { return sClockMs ? sClockMs() : SDL_GetTicks(); }
u64 NowNs() { return sClockNs ? sClockNs() : SDL_GetTicksNS(); }
s64 UnixSeconds() { return sClockUnix ? sClockUnix() : static_cast<s64>(time(nullptr)); }

u32 NextSerial() {
    // After 0xFFFFFFFF the counter wraps to 0 and the second increment yields 1. Zero has to stay
    // free because rpc() reads it as "choose a serial" and signaling() skips replies that carry
    // it.
    u32 serial = ++sRpcSerial;
    return serial ? serial : ++sRpcSerial;  // 0 is never a serial
}

// Only marks the failure. Callers return by themselves, and the loop then sees the negative status
// and runs finish().
void Fail() { sService.status = -1; }
bool Failed() { return sService.status.load() < 0; }
void SetStatus(int status) {
    int open = 0;
    // Opening works only from 0. If the status is already -1 the exchange does nothing, so a
    // failure is not covered up by a late success.
    if (status == 1) sService.status.compare_exchange_strong(open, 1);
    else sService.status = status;
}
void SetError(const char *text) { sService.error = text; }
void SetPing(int ms) { sService.ping = ms; }

// Takes the service lock itself, so it must not be called with that lock held. `at` is stored
// beside the record and handed out by TagPeer_Read.
void Emit(const u8 *record, u64 at) {
    std::lock_guard<std::mutex> guard(sService.lock);
    Wire *slot = sService.incoming.Push();
    if (!slot) {
        sService.status = -1;  // the game stopped reading: the room cannot go on
        return;
    }
    memcpy(slot->record, record, kTtwRecordBytes);
    slot->at = at;
}

void SetDescriptor(const std::string &text) {
    std::lock_guard<std::mutex> guard(sService.lock);
    sService.descriptor = text;
}

int Command(unsigned serial, const char *op, const std::string &args) {
    if (sSignal.command) return sSignal.command(kConsumer, serial, op, args.c_str());
    return KrvSignal_Command(kConsumer, serial, op, args.c_str());
}

int ReadInbox(char *out, size_t capacity) {
    if (sSignal.read) return sSignal.read(kConsumer, out, capacity);
    return KrvSignal_Read(kConsumer, out, capacity);
}

bool Send(RtcPeer *peer, const u8 *record, bool reliable) {
    if (!peer) return false;
    if (sSend) return sSend(peer, record, reliable);
    return PeerRtc_Send(peer, record, reliable);
}

std::string Text(const Sj &value, const char *key) { return krvsignal::str(value, key); }

// A missing key, a negative number, a fraction or a string all read as 0: -5 gives 0, and so does
// 7.0, which JSON holds as a floating-point value.
u64 Number(const Sj &value, const char *key) {
    if (!value.is_object()) return 0;
    auto it = value.find(key);
    if (it == value.end()) return 0;
    if (it->is_number_unsigned()) return it->get<u64>();
    if (it->is_number_integer()) {
        const s64 v = it->get<s64>();
        return v > 0 ? static_cast<u64>(v) : 0;
    }
    return 0;
}

u32 Number32(const Sj &value, const char *key) {
    // For example 4294967297 would become 1, the host's member number, if it were cut to 32 bits.
    // It reads as 0 here.
    const u64 v = Number(value, key);
    return v <= 0xFFFFFFFFull ? static_cast<u32>(v) : 0;  // a larger id is no id (never cut)
}

// Names come from raw record bytes and may not be valid UTF-8. With the replace handler such bytes
// become replacement characters, where the default handler would throw.
std::string Dump(const Sj &value) { return value.dump(-1, ' ', false, Sj::error_handler_t::replace); }

Session::Session() {
    history.Reserve(kHistoryMax);
    recent.Reserve(kRecentMax);
    // Start of the admission time limit that pass() checks; metadata() moves it forward once a
    // room is assigned.
    began = NowMs();
    routeLog = Port_EnvOn(Sw::TagRouteLog);
    inbox.resize(kInboxBytes);
    // Room for a full request queue up front, so that copying it in pass() need not allocate while
    // the game thread may be waiting for the lock.
    scratch.reserve(kRequestsMax);
}

u32 Session::rpc(const char *op, const Sj &args, u32 serial) {
    if (!serial) serial = NextSerial();
    // A command that is refused while the room is being entered ends the session. Later refusals
    // are ignored here, and the serial is returned all the same.
    if (!Command(serial, op, Dump(args)) && initializing) Fail();
    return serial;
}

// One round of the session: backend messages, then network events, then the game's requests, then
// the timed work. Each stage may fail the session, so the status is checked again before going on.
void Session::pass() {
    signaling();
    if (Failed()) return;
    scratch.clear();
    {
        // Requests are copied out and handled after the lock is released. Handling one may reach
        // Emit() or SetDescriptor(), which take this same non-recursive mutex and would deadlock.
        std::lock_guard<std::mutex> guard(sService.lock);
        while (Record *r = sService.requests.Front()) {
            scratch.push_back(*r);
            sService.requests.Pop();
        }
    }
    // Drained after the requests were taken but before they are handled, so events that were
    // already waiting act first.
    PeerRtc_Drain(RtcSide::Room, EventThunk, this);
    for (const Record &r : scratch) {
        if (Failed()) return;
        request(r);
    }
    if (Failed()) return;
    u64 now = NowMs();
    signalUpkeep(now);
    if (Failed()) return;
    if (waiting && now >= nextLease) {
        // The new serial replaces the old one, so a late reply to an earlier renewal no longer
        // matches in signaling().
        initSerial = NextSerial();
        rpc("queue", queueProfile, initSerial);
        nextLease = now + kLeaseMs;
    }
    // Waiting in the queue has no time limit. A guest gets a fresh kAdmissionMs after metadata()
    // accepts the room, since its status is still 0 then. The first comparison keeps the unsigned
    // subtraction from wrapping.
    if (sService.status.load() == 0 && !waiting && now > began && now - began > kAdmissionMs) {
        Fail();
        return;
    }
    if (self != 0 && now >= nextPing) pingRound(now);
    if (Failed()) return;
    if (host()) {
        const int phase = Kernel_Phase();
        // A phase change is published at once, not at the next renewal, so the backend soon learns
        // whether the room can still be joined.
        if (now >= nextLease || phase != publishedPhase) {
            publishedPhase = phase;
            nextLease = now + kLeaseMs;
            rpc("lease", Sj{{"joinable", phase == TT_LOBBY}});
        }
        frameClock();
    } else if (self != 0) {
        gapRecovery(now);
    }
    if (PeerRtc_Status(RtcSide::Room) < 0) Fail();  // the event queue overflowed
}

// Runs once at the end of a session, after a failure too. Peers are closed first, then the backend
// is told what to give up.
void Session::finish() {
    for (int i = 0; i < kRtcPeers; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Room, i);
        if (p->member.load() != 0 || p->pc.load() >= 0) PeerRtc_Close(p);
        peers[i] = PeerState{};
    }
    // Told directly: a refusal now must not change the status the session ended with.
    if (queued && self == 0) Command(NextSerial(), "cancel", "{}");
    // metadata() stores the generation before it checks the identity, so a room refused by those
    // checks is left as well.
    if (!generation.empty()) Command(NextSerial(), "leave", Dump(Sj{{"generation", generation}}));
}

void Session::signaling() {
    // The limit keeps a flood of messages from holding up the peers and the game's requests; the
    // rest waits for the next pass.
    for (int n = 0; n < kInboxPerPass; n++) {
        if (ReadInbox(inbox.data(), inbox.size()) != 1) return;
        inbox.back() = 0;
        Sj m = krvsignal::parse(inbox.data());
        if (!m.is_object()) continue;
        auto body = m.find("body");
        if (body == m.end() || !body->is_object()) continue;
        const std::string event = Text(m, "event");
        // With a room already held, its state is fetched again. The reply carries the `reconcile`
        // serial and reaches metadata() through admissionReply().
        if (event == "krv.ready") {
            if (!room.empty()) {
                reconcile = NextSerial();
                rpc("get", Sj::object(), reconcile);
            }
        } else if (event == "krv.room") {
            // Pushed room data counts only for a room already held or a queue entry that may just
            // have been matched. A plain create or join takes its first data from its own reply.
            if (!room.empty() || queued) metadata(*body);
        } else if (event == "krv.signal") {
            receiveSignal(*body);
        } else if (event == "reply") {
            const u32 serial = Number32(m, "serial");
            if (serial == 0) continue;
            if (serial == turnRequest) finishTurn(*body);
            else if (serial == recovery) recoveryReply(*body);
            else if (outgoing.count(serial)) acknowledged(serial, *body);
            else if (serial == initSerial || serial == reconcile) admissionReply(*body);
        }
        if (Failed()) return;
    }
}

// The host carries out requests itself and a guest forwards them. Before admission only the first
// open or join has an effect; anything else is dropped.
void Session::request(const Record &r) {
    if (self == 1) {
        command(1, r.bytes);
        return;
    }
    if (self != 0) {
        forward(r.bytes);
        return;
    }
    const u32 kind = Ttw_Read(r.bytes + ttw::kKind);
    if (!initializing && (kind == TTW_OPEN || kind == TTW_JOIN)) initialize(r);
}

void Session::initialize(const Record &r) {
    const u8 *p = r.bytes;
    // Kept whole because a host replays this record into the kernel once the backend has granted
    // the room.
    opening = r;
    initializing = true;
    creating = Ttw_Read(p + ttw::kKind) == TTW_OPEN;
    initSerial = NextSerial();
    queued = creating && Ttw_Read(p + ttw::kOpenQuick) == 1;
    const u32 low = Ttw_Read(p + ttw::kWide), high = Ttw_Read(p + ttw::kWide + 4);
    // The wide value is stored low word first: words 1 and 2 in that order give
    // 0x0000000200000001.
    gameContent = static_cast<u64>(high) << 32 | low;
    char text[17];
    // Only the high word is mixed with the constant. The result is sixteen hex digits, which with
    // the terminator fill the 17 bytes.
    snprintf(text, sizeof text, "%08x%08x", high ^ static_cast<u32>(kNetDirectoryConstant >> 32), low);
    content = text;
    const std::string name = Field(p + ttw::kName, kTtNameBytes - 1);
    // Sent ahead of the new request under a serial of its own, so its reply matches nothing in
    // signaling() and cannot be taken for the admission reply.
    rpc("leave", Sj::object());
    if (Failed()) return;
    if (!creating) {
        rpc("join",
            Sj{{"code", Field(p + ttw::kArg0, kTtwCodeChars)}, {"wire", kWire}, {"content", content}, {"name", name}},
            initSerial);
        return;
    }
    const u32 size = Ttw_Read(p + ttw::kArg0);
    // The record gives the size of one side and the backend wants the whole room: 5 becomes a
    // capacity of 10.
    Sj args{{"mode", "tag"}, {"wire", kWire}, {"content", content}, {"name", name}, {"capacity", 2ull * size}};
    if (queued) {
        // Free-for-all wins over the size. Otherwise size 2 selects the two-a-side rules and any
        // other size the five-a-side ones.
        args["rules"] = Ttw_Read(p + ttw::kOpenFreeForAll) != 0 ? "ffa6-114" : size == 2 ? "2v2-114" : "5v5-114";
    } else {
        args["rules"] = "tag-114";
        args["listed"] = Ttw_Read(p + ttw::kOpenListed) == 1;
    }
    // pass() sends the same arguments again for each queue renewal.
    queueProfile = args;
    rpc(queued ? "queue" : "create", args, initSerial);
}

void Session::admissionReply(const Sj &body) {
    const std::string code = Text(body, "error");
    // Once a member number is held, an error no longer ends the session: a failed "get" after a
    // reconnect leaves the running room as it is.
    if (code.empty() || self != 0) {
        if (Text(body, "state") == "waiting") {
            waiting = true;
            nextLease = NowMs() + kLeaseMs;
        } else if (code.empty()) {
            metadata(body);
        }
        return;
    }
    Port_Log(LogArea::Tag, LogLevel::Warn, LogStream::Err, "tag P2P admission failed: %s\n", Clean(code).c_str());
    // Set before the status turns negative, so a game thread that sees the failure also finds its
    // text.
    SetError(AdmissionError(code));
    Fail();
}

// The first valid call fixes room, generation and member number and decides between host and
// guest. Later calls only refresh the descriptor and the peers.
void Session::metadata(const Sj &m) {
    const std::string roomId = Text(m, "room"), gen = Text(m, "generation");
    if (roomId.empty() || gen.empty()) return;
    if (room.empty()) {
        room = roomId;
        generation = gen;
        code = CodeText(Text(m, "code"));
        self = Number32(m, "self");
        // Differs from the plain reading: a room this player created must name it the host; as
        // another member it would run a room nobody else reaches.
        const bool created = creating && !queued;
        // Member 1 is the host in every room, so a reply that names another host, or gives this
        // player no number, cannot be used.
        if (self == 0 || Number(m, "host") != 1 || (created && self != 1)) {
            Port_Log(LogArea::Tag, LogLevel::Warn, LogStream::Err, "P2P admission identity is invalid\n");
            Fail();
            return;
        }
        RtcSession &rs = PeerRtc_Session(RtcSide::Room);
        if (!PeerFrame_RoomWords(generation.c_str(), &rs.words)) {
            Fail();
            return;
        }
        rs.self = self;
        rs.host = self == 1;
        // In the queue the backend picks the host: whoever becomes member 1 opens the room from
        // the saved record, the others act as guests.
        if (queued) creating = self == 1;
        // The room's descriptor is there before its status says it is open: the game reads it then.
        SetDescriptor(Dump(m));
        if (creating) {
            Kernel_Reset();
            Kernel_Pacing(1);
            // The host's room is made by running the opening record as an ordinary kernel command,
            // as if member 1 had just sent it. A nonzero result means it was refused.
            memcpy(Kernel_Input(), opening.bytes, kTtwRecordBytes);
            const int result = Kernel_Command(self);
            if (result != 0) {
                Port_Log(LogArea::Tag, LogLevel::Warn, LogStream::Err, "P2P local room rejected: %d\n", result);
                Fail();
                return;
            }
            Kernel_Seed(static_cast<u32>(NowNs()));
            clearRound(Kernel_Epoch());
            snapshot(self, 0, 0);
            SetStatus(1);
        }
        const u64 now = NowMs();
        nextLease = now + kLeaseMs;
        // From here on a refused command no longer fails the session in rpc().
        initializing = false;
        began = now;
        waiting = false;
    }
    // News of another room, or of another generation of this one, must not touch the current
    // peers.
    if (roomId != room || gen != generation) return;
    SetDescriptor(Dump(m));
    auto members = m.find("members");
    preparePeers(members == m.end() ? Sj() : *members);
}

}  // namespace tagpeer

// ---- the game thread's calls ----

int TagPeer_Open() {
    // Ends any earlier session and joins its thread, so the resets below have the shared state to
    // themselves.
    TagPeer_Close();
    if (!PeerRtc_Load(RtcSide::Room)) return 0;
    if (!SignalOpen()) return 0;
    SignalListen(1);
    ResetService();
    PeerRtc_Start(RtcSide::Room);
    if (!PeerRtc_Wake(RtcSide::Room)) return 0;
    sService.running = true;
    sService.thread = SDL_CreateThread(Run, "KRV P2P room", nullptr);
    if (!sService.thread) {
        sService.running = false;
        return 0;
    }
    return 1;
}

// The order matters: the thread is joined first because its finish() still uses the peers and the
// signal link, and only then are both shut down and the queues cleared. It may also be called with
// nothing open.
void TagPeer_Close() {
    sService.quit = true;
    PeerRtc_Wake(RtcSide::Room);
    if (sService.thread) {
        SDL_WaitThread(sService.thread, nullptr);
        sService.thread = nullptr;
    }
    if (sTestSession) {
        if (!sTestFinished) sTestSession->finish();
        delete sTestSession;
        sTestSession = nullptr;
    }
    PeerRtc_Quit(RtcSide::Room);
    SignalListen(0);
    {
        std::lock_guard<std::mutex> guard(sService.lock);
        sService.requests.Clear();
        sService.incoming.Clear();
        sService.descriptor.clear();
    }
    sService.running = false;
    sService.status = 0;
}

// 1 means queued, not delivered. A full queue refuses this one record and leaves the room running,
// unlike Emit(), where a full queue ends it.
int TagPeer_Send(const u8 *record) {
    if (!record || !sService.running.load() || sService.status.load() < 0) return 0;
    {
        std::lock_guard<std::mutex> guard(sService.lock);
        Record *slot = sService.requests.Push();
        if (!slot) return 0;
        memcpy(slot->bytes, record, kTtwRecordBytes);
    }
    PeerRtc_Wake(RtcSide::Room);
    return 1;
}

int TagPeer_Read(u8 *record, u64 *at) {
    if (!record) return 0;
    std::lock_guard<std::mutex> guard(sService.lock);
    // Records that arrived before a failure are still handed out; -1 is returned only once the
    // queue is empty.
    if (Wire *w = sService.incoming.Front()) {
        memcpy(record, w->record, kTtwRecordBytes);
        if (at) *at = w->at;
        sService.incoming.Pop();
        return 1;
    }
    return sService.status.load() < 0 ? -1 : 0;
}

int TagPeer_Status() { return sService.status.load(); }

const char *TagPeer_Error() { return sService.error.load(); }

int TagPeer_Ping() { return sService.ping.load(); }

int TagPeer_Descriptor(char *json, int capacity) {
    std::lock_guard<std::mutex> guard(sService.lock);
    const std::string &d = sService.descriptor;
    // The text is copied whole or not at all: 100 characters need a capacity of 101 for the
    // terminator.
    if (!json || d.empty() || capacity <= 0 || d.size() + 1 > static_cast<size_t>(capacity)) return 0;
    memcpy(json, d.c_str(), d.size() + 1);
    return 1;
}

// ---- tests ----

void TagPeer_SetSignalForTest(const TagPeerSignalApi *api) {
    sSignal = api ? *api : TagPeerSignalApi{nullptr, nullptr, nullptr, nullptr};
}

void TagPeer_SetClockForTest(u64 (*ms)(), u64 (*ns)(), s64 (*unixSeconds)()) {
    sClockMs = ms;
    sClockNs = ns;
    sClockUnix = unixSeconds;
}

void TagPeer_SetSendForTest(bool (*send)(RtcPeer *, const u8 *, bool)) { sSend = send; }

// Sets up the same state as TagPeer_Open but without a thread or loading the libraries; the test
// drives the session through TagPeer_StepForTest.
int TagPeer_StartForTest() {
    TagPeer_Close();
    SignalListen(1);
    ResetService();
    PeerRtc_Start(RtcSide::Room);
    sService.running = true;
    sTestSession = new Session;
    sTestFinished = false;
    return 1;
}

// One turn of the loop in Run() without its wait, including the single finish() when the session
// ends.
void TagPeer_StepForTest() {
    if (!sTestSession || sTestFinished) return;
    if (!sService.quit.load() && sService.status.load() >= 0) sTestSession->pass();
    if (sService.quit.load() || sService.status.load() < 0) {
        sTestSession->finish();
        sTestFinished = true;
    }
}

void TagPeer_EventForTest(const RtcEvent &event) {
    if (sTestSession && !sTestFinished) sTestSession->event(event);
}

int TagPeer_AttachPeerForTest(u32 member, const char *name, int control, int input) {
    if (!sTestSession) return -1;
    for (int i = 0; i < kRtcPeers; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Room, i);
        // The first slot without a member is taken; -1 is returned when none is left.
        if (p->member.load() != 0) continue;
        const u64 now = tagpeer::NowMs();
        p->member = member;
        p->pc = kTestIds + i;
        p->control = control;
        p->input = input;
        // A negative channel id stands for a channel that is not open, so a test can attach a
        // half-connected peer.
        p->controlOpen = control >= 0;
        p->inputOpen = input >= 0;
        p->createdAt = now;
        tagpeer::PeerState &st = sTestSession->peers[i];
        st = tagpeer::PeerState{};
        st.name = name ? name : "";
        st.heard = st.openedAt = now;
        return i;
    }
    return -1;
}

tagpeer::Session *TagPeer_SessionForTest() { return sTestSession; }
