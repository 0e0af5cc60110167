// The direct link's service: the functions the tag session calls, the bounded queues shared with
// the session thread "KRV Tag network", the thread's loop, and the taglink control protocol (the
// link server's hello, signals, prepare, commit and cancel; readiness; resets).
#include <SDL3/SDL_thread.h>
#include <SDL3/SDL_timer.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "common/tagroom/tag_kernel.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_link.h"
#include "port/update/update_sign.h"
#include "tag_direct_session.h"
#include "tag_net_session.h"

namespace {

using tagdirect::Session;
using tagdirect::Wire;

constexpr const char *kTaglinkPath = "/v4/taglink/";
constexpr const char *kLinkName = "KRV Rar Aver";
constexpr int kLinkSeat = 0;
constexpr int kProtocolVersion = 1;
constexpr size_t kLogTypeMax = 32;

// Shared with the game thread; the queues and the snapshot under `lock`, the rest atomics.
struct Service {
    std::mutex lock;
    SDL_Thread *thread = nullptr;
    std::atomic<bool> quit{false};
    std::atomic<bool> running{false};  // a session exists (the thread's or a test's)
    // 0 means no direct fight, 1 a committed one and -1 a failure. reset() leaves -1 in place, so
    // the game thread can still see the failure after the session has cleaned up.
    std::atomic<int> active{0};
    std::atomic<int> host{0};
    std::atomic<int> ping{-1};
    std::atomic<int> relayPing{-1};
    // Copy of frames.count, written under `lock` by whoever changes the ring, so that
    // TagDirect_Pending can read it without locking.
    std::atomic<int> queuedFrames{0};
    // Not guarded by `lock`. Store() writes these and `self` only after TagDirect_Close has joined
    // the thread, so the session thread sees them unchanged for as long as it runs.
    std::string endpoint, code, cap, url;
    u32 self = 0;
    tagdirect::Ring<Wire> input;
    tagdirect::Ring<Wire> frames;
    u8 snapshot[kTtwRecordBytes] = {};
    // Goes up with each TagDirect_State. pass() compares it with the session's own copy, so
    // several records written between two passes yield just the newest.
    u32 snapshotSerial = 0;
};
Service sService;

Session *sTestSession = nullptr;
u64 (*sClockMs)() = nullptr;
u64 (*sClockNs)() = nullptr;
TagDirectWireForTest sWire = {nullptr, nullptr};

// True when the text is exactly `digits` hexadecimal characters long. A shorter text fails at its
// terminator, which is no hex digit, so nothing past it is read.
bool HexText(const char *text, size_t digits) {
    for (size_t i = 0; i < digits; i++) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return text[digits] == 0;
}

// Server text in a test line: printable ASCII only, cut short.
std::string Clean(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (out.size() >= kLogTypeMax) break;
        out += c >= 32 && c <= 126 ? c : '?';
    }
    return out;
}

// A u32 member; `missing` when absent, negative, fractional or too large.
u32 Word(const Sj &m, const char *key, u32 missing) {
    auto it = m.find(key);
    if (it == m.end() || !it->is_number_integer()) return missing;
    if (it->is_number_unsigned()) {
        const u64 v = it->get<u64>();
        return v <= 0xFFFFFFFFull ? static_cast<u32>(v) : missing;
    }
    const s64 v = it->get<s64>();
    return v >= 0 && v <= 0xFFFFFFFFll ? static_cast<u32>(v) : missing;
}

// The pointer refers into `m` itself, so it must not outlive the message. Null stands for both an
// absent member and one that is not a string.
const std::string *TextOf(const Sj &m, const char *key) {
    auto it = m.find(key);
    return it != m.end() && it->is_string() ? it->get_ptr<const std::string *>() : nullptr;
}

bool Flag(const Sj &m, const char *key) {
    auto it = m.find(key);
    return it != m.end() && it->is_boolean() && it->get<bool>();
}

bool ArgumentsValid(const char *endpoint, const char *code, const char *cap, u32 self) {
    // The code goes into the taglink address and the ticket into its header: only the tag
    // alphabet and hexadecimal digits pass.
    return endpoint && code && cap && self != 0 && TagNet_CodeValid(code) &&
           strnlen(cap, kTtwTicketChars + 1) == static_cast<size_t>(kTtwTicketChars) && HexText(cap, kTtwTicketChars);
}

// Call it only with no session alive: the strings are written without the lock, and `quit`, which
// TagDirect_Close sets, is cleared here so that the next thread does not stop at once.
void Store(const char *endpoint, const char *code, const char *cap, u32 self) {
    // Trailing slashes are cut because kTaglinkPath brings its own leading one; a base ending in
    // two slashes would otherwise put three in a row into the address.
    std::string base = endpoint;
    while (!base.empty() && base.back() == '/') base.pop_back();
    sService.endpoint = base;
    sService.code = code;
    sService.cap = cap;
    sService.self = self;
    sService.url = base + kTaglinkPath + code;
    sService.quit = false;
    sService.active = 0;
    sService.host = 0;
    sService.ping = -1;
    std::lock_guard<std::mutex> guard(sService.lock);
    sService.input.Reserve(tagdirect::kInputMax);
    sService.frames.Reserve(tagdirect::kFramesMax);
    sService.input.Clear();
    sService.frames.Clear();
    sService.snapshotSerial = 0;
    sService.queuedFrames = 0;
}

// The session is built, run and deleted on this thread. run() ends with reset(true), so peers and
// websocket are already closed when the destructor runs.
int Run(void *) {
    SDL_SetCurrentThreadPriority(SDL_THREAD_PRIORITY_HIGH);
    auto *s = new Session;
    s->run();
    delete s;
    return 0;
}

Session *sCurrent = nullptr;  // the session whose websocket the ping's relay sends on
void RelayFrame(const u8 *frame) {
    if (tagdirect::TestWire()) {
        tagdirect::TestBinary(frame);
        return;
    }
    // Status 1 is the open state that wsOpen() also tests. In any other state the frame is
    // dropped, not queued.
    if (sCurrent && sCurrent->ws && sCurrent->ws->status.load() == 1) sCurrent->ws->send(frame, kPeerFrameBytes, true);
}

void EventThunk(const RtcEvent &e, void *context) { static_cast<Session *>(context)->event(e); }

}  // namespace

namespace tagdirect {

u64 NowMs() { return sClockMs ? sClockMs() : SDL_GetTicks(); }
u64 NowNs() { return sClockNs ? sClockNs() : SDL_GetTicksNS(); }
void Fail() { sService.active = -1; }
int Active() { return sService.active.load(); }
void SetHost(int host) { sService.host = host; }
void SetPing(int ms) { sService.ping = ms; }
int RelayPing() { return sService.relayPing.load(); }
// Handed to VoiceWs as its callback. It does no more than wake the loop; receive() then reads the
// messages on the session thread.
void Notify(void *) { PeerRtc_Wake(RtcSide::Link); }
bool TestWire() { return sWire.text != nullptr; }
void TestText(const std::string &text) {
    if (sWire.text) sWire.text(text.data(), text.size());
}
void TestBinary(const u8 *frame) {
    if (sWire.binary) sWire.binary(frame);
}

// Queues a record for TagDirect_Read, with `at` kept as its arrival time. False means the ring was
// full, and the link is marked failed.
bool Emit(const u8 *record, u64 at) {
    {
        std::lock_guard<std::mutex> guard(sService.lock);
        Wire *slot = sService.frames.Push();
        if (!slot) {
            sService.active = -1;  // the game stopped reading: the fight cannot go on
            return false;
        }
        memcpy(slot->record, record, kTtwRecordBytes);
        slot->at = at;
        sService.queuedFrames = sService.frames.count;
    }
    // Done after the lock is released, so a woken game thread can enter TagDirect_Read without
    // first waiting for this one.
    Port_TagIncomingWake();
    return true;
}

void ClearQueues() {
    std::lock_guard<std::mutex> guard(sService.lock);
    sService.frames.Clear();
    sService.input.Clear();
    sService.queuedFrames = 0;
}

// Store() must have run before, because `self` is copied from the service here. The scratch list
// is reserved at the same size as the input ring, which lets pass() empty the ring under the lock
// without growing the list.
Session::Session() {
    recentInput.Reserve(kRecentMax);
    recentFrames.Reserve(kRecentMax);
    hostHistory.Reserve(kHistoryMax);
    recoveryHistory.Reserve(kHistoryMax);
    seen.assign(kSeenSlots, Seen{});
    scratch.reserve(kInputMax);
    self = sService.self;
    ice = RtcIce_LinkServers(turns);
    sCurrent = this;
}

Session::~Session() {
    // The test keeps a newer session's pointer intact if an older session is destroyed after it.
    if (sCurrent == this) sCurrent = nullptr;
}

void Session::run() {
    while (!sService.quit.load()) {
        const u64 now = NowMs();
        pass(now);
        // pass() may take a while, so `quit` is tested again before the loop goes to sleep.
        if (sService.quit.load()) break;
        int wait = kWaitMs;
        // Only a committed host with a running clock has a deadline of its own; otherwise the loop
        // sleeps up to kWaitMs or until a wake.
        if (committed && isHost() && clockRunning) {
            const u64 ns = NowNs();
            const u64 left = nextTick > ns ? nextTick - ns : 0;
            // Rounded up to whole milliseconds: 2,300,000 ns left gives a wait of 3, not 2, so the
            // loop does not wake just short of the tick and spin. An overdue tick gives 0, and the
            // wait is skipped.
            wait = static_cast<int>(std::min<u64>((left + 999999) / 1000000, kWaitMs));
        }
        if (wait > 0) PeerRtc_Wait(RtcSide::Link, wait);
    }
    reset(true);
}

bool Session::wsOpen() const { return TestWire() || (ws && ws->status.load() == 1); }

void Session::upkeep(u64 now) {
    if (TestWire()) return;
    if (!ws && now >= reconnect) {
        ws = std::make_unique<VoiceWs>(sService.url, sService.cap, kLinkSeat, kLinkName, true, Notify, nullptr);
        // Set at creation too, so even a socket that fails at once is followed by a pause before
        // the next attempt.
        reconnect = now + kReconnectMs;
    }
    if (ws && ws->status.load() < 0) {
        ws.reset();
        // The server's position in the frame stream is unknown after a lost socket. For a
        // committed host, an active hello sets the flag again together with the frame to go on
        // from.
        relaySynchronized = false;
        reconnect = now + kReconnectMs;
    }
}

void Session::receive() {
    if (!ws) return;
    VoiceWsMessage m;
    const RtcSession &rs = PeerRtc_Session(RtcSide::Link);
    // The limit per pass keeps a burst of messages from holding back the frame clock, which runs
    // later in the same pass. The rest waits for the next pass.
    for (int n = 0; n < kMessagesPerPass && ws->read(m); n++) {
        if (!m.binary) {
            controlMessage(reinterpret_cast<const char *>(m.bytes.data()), m.bytes.size());
            continue;
        }
        // The exact size must be known before the header words are read below. Without a
        // generation no hello has set the session's words, so there is nothing to compare a frame
        // with.
        if (m.bytes.size() != static_cast<size_t>(kPeerFrameBytes) || generation.empty()) continue;
        const u8 *f = m.bytes.data();
        if (Ttw_Read(f) != kLinkFrameMagic || Ttw_Read(f + kFrameLoAt) != rs.words.lo ||
            Ttw_Read(f + kFrameHiAt) != rs.words.hi)
            continue;
        // Member 0 and false mark a frame that came through the link server; event() passes the
        // member and true for one that came over a peer's own channel.
        binary(f, 0, false, m.at);
        if (!ws) return;  // a message reset the link
    }
}

void Session::pass(u64 now) {
    // 1-2: the taglink and what it brought.
    upkeep(now);
    receive();
    // 3: the callbacks' events, the game's requests once committed, the newest snapshot.
    u8 room[kTtwRecordBytes];
    u32 serial;
    scratch.clear();
    {
        std::lock_guard<std::mutex> guard(sService.lock);
        // Requests stay in the ring until the commit. They are copied out under the lock and
        // handled after it, so the game thread never waits for their processing.
        if (committed) {
            while (Wire *w = sService.input.Front()) {
                scratch.push_back(*w);
                sService.input.Pop();
            }
        }
        memcpy(room, sService.snapshot, sizeof room);
        serial = sService.snapshotSerial;
    }
    // 4: events.
    PeerRtc_Drain(RtcSide::Link, EventThunk, this);
    if (PeerRtc_Status(RtcSide::Link) < 0) Fail();  // the event queue overflowed
    // 5: the coordinator's snapshots.
    if (serial != snapshotSerial) {
        // The serial is taken even when not committed, so a record seen before the commit is not
        // applied afterwards.
        snapshotSerial = serial;
        if (committed) snapshot(room);
    }
    // 6: the game's inputs.
    if (committed) input(scratch, NowNs());
    // 7-8: keepalive and pings.
    if (wsOpen() && now >= keepalive) {
        post(control("ping"));
        keepalive = now + kKeepaliveMs;
    }
    if (!generation.empty() && now >= nextPing) {
        nextPing = now + kPingEveryMs;
        // Only guests probe, and only the host. Without an open socket the probe gets no relay
        // function. The host's own ping is set to 0 by commit().
        if (!isHost())
            if (RtcPeer *h = find(host)) LinkPing_Probe(h, now, wsOpen() ? RelayFrame : nullptr);
        if (!isHost()) SetPing(LinkPing_Ping());
    }
    // 9-10: readiness before the commit, the frame clock and relay after it.
    if (!committed) {
        if (!generation.empty() && now >= nextReady) {
            // Readiness is repeated on this interval until the commit, so the server keeps getting
            // current round-trip times.
            nextReady = now + kReadyEveryMs;
            readiness();
        }
    } else if (isHost()) {
        frameClock(NowNs(), now);
        if (wsOpen()) relayUpkeep(now);
    }
    // 11: test runs' diagnostics.
    if (Port_EnvOn(Sw::RenderTest) && now >= diagnostic) {
        diagnostic = now + kDiagnosticMs;
        TEST_LINE(TagDirectRtt, host, self, LinkPing_Ping(), RelayPing(), isHost() ? Kernel_PendingFrame() : 0u);
        for (int i = 0; i < kRtcPeers; i++) {
            RtcPeer *p = PeerRtc_Peer(RtcSide::Link, i);
            if (p->member.load() != 0) PeerRtc_LinkIceReport(p, now);
        }
    }
}

RtcPeer *Session::find(u32 id) { return PeerRtc_FindMember(RtcSide::Link, id); }

// Turns a queued callback into work on the session thread: local descriptions and candidates go
// out as "signal" messages, accepted channel messages go to binary().
void Session::event(const RtcEvent &e) {
    RtcPeer *peer = PeerRtc_Peer(RtcSide::Link, e.slot);
    if (!peer) return;
    if (e.kind != RtcEventKind::Message && Port_EnvOn(Sw::RenderTest))
        TEST_LINE(TagDirectEvent, PeerRtc_KindNumber(RtcSide::Link, e.kind), e.peer, e.pc, peer->pc.load());
    const u32 member = peer->member.load();
    // The record may have been closed, or taken by another member, since the callback.
    if (member == 0 || member != e.peer || e.pc != peer->pc.load()) return;
    switch (e.kind) {
    case RtcEventKind::Description:
        if (e.a == "offer" || e.a == "answer") {
            Sj m = control("signal");
            m["to"] = member;
            m["signal"] = Sj{{"type", e.a}, {"sdp", e.b}};
            post(m);
        }
        break;
    case RtcEventKind::Candidate: {
        Sj m = control("signal");
        m["to"] = member;
        m["signal"] = Sj{{"type", "candidate"}, {"candidate", e.a}, {"mid", e.b}};
        post(m);
        break;
    }
    // This is how a guest gets its channel, since only the host creates one in open().
    case RtcEventKind::RemoteChannel: PeerRtc_BindChannel(peer, e.dc); break;
    case RtcEventKind::Ended: close(peer); break;
    case RtcEventKind::Message: {
        bool reliable = false;
        if (PeerFrame_Accept(RtcSide::Link, *peer, e, &reliable)) binary(e.bytes, member, true, e.at);
        break;
    }
    case RtcEventKind::Opened: break;
    }
}

void Session::close(RtcPeer *peer) {
    // Read before the record is closed, so that the same id can be stored back at the end.
    const u32 member = peer->member.load();
    PeerRtc_Close(peer);
    state(peer) = PeerState{};
    // The record stays taken: that member is not connected again until a hello drops it.
    peer->member.store(member);
}

// Unlike close(), this does not put the member back, so the record becomes free for open() to use
// again.
void Session::drop(RtcPeer *peer) {
    PeerRtc_Close(peer);
    state(peer) = PeerState{};
}

// Takes the first free record for a member; with none free, the member is left out. Only the host
// goes on to create a channel and offer; a guest waits for that offer, which signal() answers.
void Session::open(u32 id) {
    RtcPeer *peer = nullptr;
    for (int i = 0; i < kRtcPeers && !peer; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Link, i);
        if (p->member.load() == 0) peer = p;
    }
    if (!peer) return;
    state(peer) = PeerState{};
    int pc = -1;
    if (PeerRtc_Ready(RtcSide::Link))
        pc = PeerRtc_Connect(peer, id, ice, RtcIce_RelayOnly(RtcSide::Link, true), NowMs());
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagDirectRtc, self, id, pc);
    if (pc < 0) {
        // find() now returns this record, so later hellos of the same generation do not try again,
        // while readiness() still counts the member.
        peer->member.store(id);  // taken without a connection
        return;
    }
    if (!isHost()) return;
    // The channel comes before the offer because a WebRTC offer describes only what the connection
    // holds when it is made.
    const int dc = PeerRtc_CreateChannel(peer, RtcChannelKind::Input);
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagDirectChannel, id, dc);
    if (dc < 0) return;  // the bridge closed the record
    const bool offered = PeerRtc_SetLocal(peer, "offer");
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagDirectOffer, id, offered ? 0 : -1);
}

Sj Session::control(const char *type) const {
    return Sj{{"type", type}, {"version", kProtocolVersion}, {"epoch", epoch}, {"generation", generation}};
}

// With no websocket the message is dropped, not kept for the next one.
void Session::post(const Sj &message) {
    const std::string text = tagpeer::Dump(message);
    if (TestWire()) {
        TestText(text);
        return;
    }
    if (ws) ws->text(text);
}

void Session::controlMessage(const char *bytes, size_t size) {
    if (!bytes) return;
    const Sj m = krvsignal::parse(std::string_view(bytes, size));
    const bool object = m.is_object();
    // A missing version reads as 0, which never equals kProtocolVersion, so such a message is
    // refused.
    const u32 version = object ? Word(m, "version", 0) : 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagDirectTls, self, static_cast<unsigned>(size), object ? 1 : 0, version);
    if (!object || version != static_cast<u32>(kProtocolVersion)) return;
    const std::string *typeText = TextOf(m, "type");
    const std::string type = typeText ? *typeText : "";
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagDirectControl, self, Clean(type).c_str(), Word(m, "epoch", 0));
    // Handled ahead of the generation test because the hello is what sets the generation; before
    // the first one, no other type gets through.
    if (type == "hello") {
        hello(m);
        return;
    }
    const std::string *gen = TextOf(m, "generation");
    // Both generation and epoch must match, so a late message from an earlier round cannot commit
    // or cancel the present one.
    if (generation.empty() || !gen || *gen != generation || Word(m, "epoch", kNoFrame) != epoch) return;
    if (type == "signal") signal(m);
    else if (type == "prepare") prepare(m);
    else if (type == "commit") commit(m);
    else if (type == "resume-ack") resumeAck(m);
    else if (type == "relay") relayOnly();
    else if (type == "cancel") reset(false);
}

void Session::hello(const Sj &m) {
    const u32 who = Word(m, "self", 0), chosen = Word(m, "host", 0), round = Word(m, "epoch", 0);
    const std::string *gen = TextOf(m, "generation");
    PeerWords words{};
    if (who != self || chosen == 0 || round == 0 || !gen || gen->size() != kGenerationDigits ||
        !PeerFrame_LinkWords(gen->c_str(), &words))
        return;
    // Only a new round tears the session down. The same hello sent again, as after a reconnect,
    // keeps a running fight and merely refreshes the servers and the peers below.
    if (*gen != generation || chosen != host || round != epoch) {
        reset(false);
        generation = *gen;
        host = chosen;
        epoch = round;
        RtcSession &rs = PeerRtc_Session(RtcSide::Link);
        rs.words = words;
        rs.self = self;
        rs.hostMember = host;
        rs.epoch = epoch;
        rs.host = isHost();
        // Zero makes both timers due on the next check, so a new round does not wait out the old
        // intervals.
        nextReady = 0;
        nextPing = 0;
    }
    auto servers = m.find("iceServers");
    if (servers != m.end() && servers->is_array()) {
        // An array replaces the whole list, even if no entry proves usable; a hello without one
        // keeps the earlier servers.
        turns.clear();
        for (const Sj &entry : *servers) {
            if (!entry.is_object()) continue;
            const std::string *user = TextOf(entry, "username"), *credential = TextOf(entry, "credential");
            if (!user || !credential || user->empty() || credential->empty() || user->size() > kTurnNameMax ||
                credential->size() > kTurnNameMax)
                continue;
            auto urls = entry.find("urls");
            if (urls == entry.end()) continue;
            std::vector<const std::string *> list;
            if (urls->is_string()) list.push_back(urls->get_ptr<const std::string *>());
            else if (urls->is_array())
                for (const Sj &u : *urls)
                    if (u.is_string()) list.push_back(u.get_ptr<const std::string *>());
            for (const std::string *url : list) {
                if (turns.size() >= kTurnServersMax) break;
                // Only addresses starting with one of the two TURN schemes pass; others, STUN
                // included, are skipped.
                if (url->size() > kTurnUrlMax || !(url->rfind("turn:", 0) == 0 || url->rfind("turns:", 0) == 0))
                    continue;
                turns.push_back({*url, *user, *credential});
            }
        }
        // open() reads `ice` when it connects, so this must come before the peers are opened
        // below.
        ice = RtcIce_LinkServers(turns);
    }
    auto list = m.find("peers");
    // Leaving here keeps the current peers, although the servers above have already been updated.
    if (list == m.end() || !list->is_array() || list->size() > kPeersListMax) return;
    // The server says the fight is still on, so a committed host resumes relaying at the frame it
    // names.
    if (committed && isHost() && Flag(m, "active")) {
        relaySynchronized = true;
        relayNext = Word(m, "nextFrame", 0);
        nextReplay = 0;
    }
    std::vector<u32> ids;
    for (const Sj &entry : *list)
        if (entry.is_object()) ids.push_back(Word(entry, "id", 0));
    auto listed = [&](u32 id) {
        for (u32 v : ids)
            if (v == id) return true;
        return false;
    };
    for (int i = 0; i < kRtcPeers; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Link, i);
        const u32 id = p->member.load();
        // The peers form a star around the host. With host 7 and guests 8 and 9, member 7 keeps
        // both guests, while 8 keeps only 7 and drops or ignores 9.
        if (id == 0 || (listed(id) && (isHost() || id == host))) continue;
        // The host's kernel must be told that the member left; dropping the record alone would
        // only end the connection.
        if (committed && isHost()) Kernel_Leave(id);
        drop(p);
    }
    for (u32 id : ids)
        if (id != 0 && id != self && !find(id) && (isHost() || id == host)) open(id);
}

void Session::signal(const Sj &m) {
    RtcPeer *peer = find(Word(m, "from", 0));
    if (!peer || peer->pc.load() < 0) return;
    auto body = m.find("signal");
    if (body == m.end() || !body->is_object()) return;
    const std::string *type = TextOf(*body, "type");
    if (!type) return;
    PeerState &st = state(peer);
    if (*type == "offer" || *type == "answer") {
        const std::string *sdp = TextOf(*body, "sdp");
        if (!sdp || sdp->empty() || sdp->size() > kSdpMax || !PeerRtc_SetRemote(peer, sdp->c_str(), type->c_str()))
            return;
        st.remote = true;
        // Candidates can arrive ahead of the description, and WebRTC cannot apply them until it is
        // set. They were held in the peer's state and are now added in order of arrival.
        for (const auto &c : st.candidates) PeerRtc_AddRemoteCandidate(peer, c.first.c_str(), c.second.c_str());
        st.candidates.clear();
        if (*type == "offer") PeerRtc_SetLocal(peer, "answer");
        return;
    }
    if (*type != "candidate") return;
    const std::string *candidate = TextOf(*body, "candidate"), *mid = TextOf(*body, "mid");
    if (!candidate || !mid || candidate->size() > kCandidateTextMax || mid->size() > kMidMax) return;
    // Beyond kCandidatesMax, further early candidates are dropped, which bounds the memory a peer
    // can take.
    if (st.remote) PeerRtc_AddRemoteCandidate(peer, candidate->c_str(), mid->c_str());
    else if (st.candidates.size() < static_cast<size_t>(kCandidatesMax)) st.candidates.emplace_back(*candidate, *mid);
}

// Checks and arms the room for the coming fight, then echoes its digest. Until the commit, another
// valid prepare replaces the former digest and is answered again.
void Session::prepare(const Sj &m) {
    if (committed) return;
    const std::string *hex = TextOf(m, "snapshot"), *sum = TextOf(m, "digest");
    if (!hex || !sum || hex->size() != kSnapshotDigits || sum->size() != kDigestDigits) return;
    u8 room[kTtwRecordBytes];
    if (!Upd_HexBytes(hex->c_str(), room, sizeof room)) return;
    // 32 digest bytes as 64 hexadecimal digits, plus the terminator.
    char computed[2 * 32 + 1];
    UpdSha256_Hex(room, sizeof room, computed);
    // The digest is taken over the decoded bytes, and the record itself must name this epoch and
    // host, so a room from another round is refused.
    if (*sum != computed || Ttw_Read(room + kRecordEpochAt) != epoch || Ttw_Read(room + kSnapshotHostAt) != host)
        return;
    if (!Kernel_ImportArmed(room)) return;
    prepared = true;
    digest = *sum;
    Sj reply = control("prepared");
    reply["digest"] = digest;
    post(reply);
}

void Session::commit(const Sj &m) {
    const std::string *sum = TextOf(m, "digest");
    if (!prepared || committed || !sum || *sum != digest) return;
    if (isHost()) {
        Ttw_Request(Kernel_Input(), TTW_START, epoch);
        // The host's kernel must accept the start before anything is marked committed; a refusal
        // leaves the session prepared only.
        if (Kernel_Command(self) != TT_OK) return;
    }
    committed = true;
    relayNext = 0;
    // The host starts in step with the server at frame 0; a guest has nothing to relay.
    relaySynchronized = isHost();
    SetHost(isHost() ? 1 : 0);
    // Stored after the host flag, so a game thread that sees 1 here also reads the right role.
    sService.active = 1;
    if (isHost()) SetPing(0);
    Port_Log(LogArea::Tag, LogLevel::Info, LogStream::Err, "tag direct: committed epoch=%u host=%u self=%u\n", epoch,
             host, self);
}

// Reports to the server once every taken record is probed and its channel open. One peer that
// falls short holds the whole report back.
void Session::readiness() {
    int taken = 0;
    bool ready = true;
    Sj list = Sj::array();
    // Measured outside the session and handed in by TagDirect_RelayPing. It is read once, so all
    // peers are judged against the same value.
    const int relay = RelayPing();
    for (int i = 0; i < kRtcPeers; i++) {
        const RtcPeer *p = PeerRtc_Peer(RtcSide::Link, i);
        if (p->member.load() == 0) continue;
        taken++;
        const bool open = p->channel.load() >= 0 && PeerRtc_Ready(RtcSide::Link) &&
                          PeerRtc_Lib(RtcSide::Link).rtcIsOpen(p->channel.load());
        if (!p->probed || !open) ready = false;
        // A guest also needs the direct path to be strictly faster than the relay: 40 against 55
        // passes, 55 against 55 does not, and an unknown time (-1) on either side does not.
        if (!isHost() && (p->rtt < 0 || relay < 0 || p->rtt >= relay)) ready = false;
        list.push_back(Sj{{"id", p->member.load()}, {"rttMs", p->rtt < 0 ? 0 : p->rtt}});
    }
    if (taken == 0 || !ready) return;
    Sj m = control("ready");
    m["peers"] = list;
    post(m);
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(TagDirectReady, self, static_cast<unsigned>(taken), LinkPing_Ping(), relay);
}

// A snapshot from before the fight is tolerated if its epoch matches and it is not aborted. Once a
// fight phase has been seen, any other phase means the fight is over and resets the session.
void Session::snapshot(const u8 *room) {
    const u32 phase = Ttw_Read(room + kSnapshotPhaseAt), e = Ttw_Read(room + kRecordEpochAt);
    if (phase == TT_FIGHT) {
        seenFightSnapshot = true;
        if (e != epoch) reset(false);
        return;
    }
    // The fight's end on the coordinator ends the direct fight.
    if (e != epoch || phase == TT_ABORTED || seenFightSnapshot) reset(false);
}

// Ends the round but keeps generation, host and epoch, so later control messages can still be
// matched. With `disconnect` false the websocket stays open, which lets the next hello arrive on
// it.
void Session::reset(bool disconnect) {
    for (int i = 0; i < kRtcPeers; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Link, i);
        if (p->member.load() != 0 || p->pc.load() >= 0) drop(p);
    }
    relaySynchronized = prepared = committed = clockRunning = seenFightSnapshot = false;
    relayNext = 0;
    digest.clear();
    clearFlow();
    RtcSession &rs = PeerRtc_Session(RtcSide::Link);
    rs.ring = PingRing{};
    // A failure is not overwritten with 0 here; Store() and TagDirect_Close clear it.
    if (sService.active.load() >= 0) sService.active = 0;
    SetHost(0);
    SetPing(-1);
    Kernel_Abort();
    ClearQueues();
    if (disconnect) ws.reset();
}

}  // namespace tagdirect

// ---- the game thread's calls ----

bool TagDirect_Available() { return PeerRtc_Load(RtcSide::Link); }

bool TagDirect_Session(const char *endpoint, const char *code, const char *cap, std::uint32_t self) {
    if (!ArgumentsValid(endpoint, code, cap, self) || !TagDirect_Available()) return false;
    // The same member, code and ticket are already being served, so the session is left running.
    // False therefore does not always mean that the link is down.
    if (sService.running.load() && sService.self == self && sService.code == code && sService.cap == cap) return false;
    // Comes after the checks, so refused arguments leave a running session untouched, and before
    // Store(), which needs the old thread gone.
    TagDirect_Close();
    Store(endpoint, code, cap, self);
    PeerRtc_Start(RtcSide::Link);
    if (!PeerRtc_Wake(RtcSide::Link)) return false;
    sService.running = true;
    sService.thread = SDL_CreateThread(Run, "KRV Tag network", nullptr);
    if (!sService.thread) {
        sService.running = false;
        return false;
    }
    return true;
}

// Stops and joins the thread before PeerRtc_Quit, because the session's last reset still uses the
// peer records. It may be called with nothing running, but not from the session thread, which
// would wait for itself.
void TagDirect_Close() {
    sService.quit = true;
    PeerRtc_Wake(RtcSide::Link);
    if (sService.thread) {
        SDL_WaitThread(sService.thread, nullptr);
        sService.thread = nullptr;
    }
    if (sTestSession) {
        sTestSession->reset(true);
        delete sTestSession;
        sTestSession = nullptr;
    }
    PeerRtc_Quit(RtcSide::Link);
    tagdirect::ClearQueues();
    {
        std::lock_guard<std::mutex> guard(sService.lock);
        sService.snapshotSerial = 0;
    }
    sService.running = false;
    sService.url.clear();
    sService.host = 0;
    sService.active = 0;
    sService.relayPing = -1;
    sService.ping = -1;
}

void TagDirect_State(const std::uint8_t *snapshot) {
    if (!snapshot || !sService.running.load()) return;
    {
        std::lock_guard<std::mutex> guard(sService.lock);
        memcpy(sService.snapshot, snapshot, kTtwRecordBytes);
        sService.snapshotSerial++;
    }
    PeerRtc_Wake(RtcSide::Link);
}

// Returns 1 when the record is queued, not when it is applied. The ring is not drained before the
// commit, so too many early requests fill it and mark the link failed.
int TagDirect_Send(const std::uint8_t *record) {
    if (!record || !sService.running.load() || sService.active.load() < 0) return 0;
    {
        std::lock_guard<std::mutex> guard(sService.lock);
        Wire *slot = sService.input.Push();
        if (!slot) {
            sService.active = -1;
            return 0;
        }
        memcpy(slot->record, record, kTtwRecordBytes);
        slot->at = tagdirect::NowMs();
    }
    PeerRtc_Wake(RtcSide::Link);
    return 1;
}

// Gives the oldest frame first and 0 when there is none. `record` must have room for
// kTtwRecordBytes; `arrived` may be null.
int TagDirect_Read(std::uint8_t *record, std::uint64_t *arrived) {
    if (!record) return 0;
    std::lock_guard<std::mutex> guard(sService.lock);
    Wire *w = sService.frames.Front();
    if (!w) return 0;
    memcpy(record, w->record, kTtwRecordBytes);
    if (arrived) *arrived = w->at;
    sService.frames.Pop();
    sService.queuedFrames = sService.frames.count;
    return 1;
}

int TagDirect_Pending() { return sService.queuedFrames.load(); }
int TagDirect_Active() { return sService.active.load(); }
int TagDirect_Host() { return sService.host.load(); }
int TagDirect_Ping() { return sService.ping.load(); }
void TagDirect_RelayPing(int ms) { sService.relayPing = ms; }

// ---- tests ----

void TagDirect_SetClockForTest(u64 (*ms)(), u64 (*ns)()) {
    sClockMs = ms;
    sClockNs = ns;
}

// Null restores the real websocket. The text callback alone decides whether the test wire is in
// use.
void TagDirect_SetWireForTest(const TagDirectWireForTest *wire) { sWire = wire ? *wire : TagDirectWireForTest{}; }

// Starts a session without a thread; each TagDirect_StepForTest runs one pass on the caller's
// thread. Any earlier session is closed even if the arguments are then refused.
int TagDirect_StartForTest(const char *endpoint, const char *code, const char *cap, u32 self) {
    TagDirect_Close();
    if (!ArgumentsValid(endpoint, code, cap, self)) return 0;
    Store(endpoint, code, cap, self);
    PeerRtc_Start(RtcSide::Link);
    sService.running = true;
    sTestSession = new Session;
    return 1;
}

void TagDirect_StepForTest() {
    if (sTestSession) sTestSession->pass(tagdirect::NowMs());
}

tagdirect::Session *TagDirect_SessionForTest() { return sTestSession; }

std::string TagDirect_UrlForTest() { return sService.running.load() ? sService.url : std::string(); }

// Fills the first free record with a member and channel but makes no connection. Returns its slot,
// or -1 when all are taken.
int TagDirect_AttachPeerForTest(u32 member, int channel) {
    for (int i = 0; i < kRtcPeers; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Link, i);
        if (p->member.load() != 0) continue;
        p->member = member;
        p->channel = channel;
        if (sTestSession) sTestSession->peers[i] = tagdirect::PeerState{};
        return i;
    }
    return -1;
}
