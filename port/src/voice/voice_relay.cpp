// The relay side of voice: one TLS websocket per session to the voice relay, the audio frames
// ("VXV1") it forwards by seat mask, and the control messages (room hello, signals) that admit
// the player and list the peers. Everything from the relay is hostile: sizes, counts and texts are
// bounded, parse errors ignored, and nothing of it reaches a format or a path.
#include <cstring>

#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "voice/voice_core.h"

namespace voice {
namespace {
// Process lifetime, under sSignalingLock: the current relay connection and where outgoing
// signals go.
std::mutex sSignalingLock;
std::shared_ptr<VoiceWs> sSignaling;
// When true, post() hands messages to DirectPost and leaves sSignaling unused; ResetSignaling sets
// it together with the generation under one lock, so a sender never pairs one session's mode with
// another's generation.
bool sDirectSignaling;
std::string sDirectGeneration;
// Process lifetime, under sIceLock: the ICE servers of new peer connections.
std::mutex sIceLock;
// RebuildIce subtracts 2 from its list size to count the TURN entries, so that number must follow
// any change in length here.
constexpr const char *kStunServers[] = {"stun:stun1.zarnoth.example:19302", "stun:stun2.zarnoth.example:19302"};
std::vector<std::string> sIceServers(std::begin(kStunServers), std::end(kStunServers));

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters: 78 56
// 34 12 reads as 0x12345678. The casts come before the shifts because a top byte of 0x80 or more
// shifted by 24 would not fit a signed int.
uint32_t Le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t *p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Id 0 marks a free slot, so a search for 0 must give null and not the first empty slot.
VoicePeer *FindPeer(uint32_t id) {
    if (!id) return nullptr;
    for (int i = 0; i < kVoicePeers; i++)
        if (Peer(i).id.load() == id) return &Peer(i);
    return nullptr;
}

// rfind with position 0 can match at the start only, so a long text is not scanned.
bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The hello's ICE servers: the two STUN servers, then each TURN URL in the credential form.
void RebuildIce(const Sj &servers) {
    // The new list is built apart and moved in under sIceLock at the end, so IceServers() sees
    // either the old list or the complete new one. Each call starts again from the STUN servers,
    // so TURN entries of an earlier hello do not pile up.
    std::vector<std::string> list(std::begin(kStunServers), std::end(kStunServers));
    for (const Sj &entry : servers) {
        if (!entry.is_object()) continue;
        std::vector<std::string> urls;
        if (auto it = entry.find("urls"); it != entry.end()) {
            if (it->is_string()) urls.push_back(it->get<std::string>());
            else if (it->is_array())
                for (const Sj &u : *it)
                    if (u.is_string()) urls.push_back(u.get<std::string>());
        }
        const std::string user = JsonString(entry, "username"), credential = JsonString(entry, "credential");
        // An entry with an oversized credential is dropped whole, since its URLs all share that
        // credential.
        if (user.size() > static_cast<size_t>(kIceCredentialBytes) ||
            credential.size() > static_cast<size_t>(kIceCredentialBytes))
            continue;
        for (const std::string &url : urls) {
            if (url.size() > static_cast<size_t>(kIceUrlBytes)) continue;
            if (list.size() >= static_cast<size_t>(kIceUrlsMax)) break;
            if (user.empty() || credential.empty()) continue;
            const char *scheme = StartsWith(url, "turns:") ? "turns:" : StartsWith(url, "turn:") ? "turn:" : nullptr;
            if (!scheme) continue;
            // The credentials go inside the URL, so they are percent-encoded to keep a ':' or '@'
            // in them from being read as a separator. For example "turn:host:3478" with user "a:b"
            // and credential "c" becomes "turn:a%3Ab:c@host:3478".
            list.push_back(std::string(scheme) + PercentEncode(user) + ":" + PercentEncode(credential) + "@" +
                           url.substr(strlen(scheme)));
        }
    }
    const unsigned turn = static_cast<unsigned>(list.size() - 2);
    {
        std::lock_guard<std::mutex> guard(sIceLock);
        sIceServers = std::move(list);
    }
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(VoiceIce, turn);
}

// Applies a room roster in three steps: close the peers that left, update or open the listed ones,
// then publish the room state. The relay path and the direct path both arrive here through
// ControlObject. A later hello may come at any time; peers that stay keep their connection.
void Hello(const Sj &m) {
    // The servers are taken before the roster is checked, so they are in place when openPeer runs
    // below, and they are replaced even if the roster is then refused.
    if (auto ice = m.find("iceServers"); ice != m.end() && ice->is_array()) RebuildIce(*ice);
    const uint32_t self = JsonNumber(m, "self", 0);
    auto peers = m.find("peers");
    if (!self || peers == m.end() || !peers->is_array() || peers->size() > static_cast<size_t>(kHelloPeersMax)) return;
    SelfId() = self;
    for (int i = 0; i < kVoicePeers; i++) {
        VoicePeer &p = Peer(i);
        const uint32_t id = p.id.load();
        if (!id) continue;
        // A peer no longer listed goes, and so does one holding the id the relay now gives us.
        bool listed = false;
        for (const Sj &e : *peers) listed = listed || JsonNumber(e, "id", 0) == id;
        if (!listed || id == self) closePeer(p);
    }
    for (const Sj &e : *peers) {
        // The default seat of 99 fails the range check, so an entry without a seat is skipped just
        // like one without an id.
        const uint32_t id = JsonNumber(e, "id", 0), seat = JsonNumber(e, "seat", 99);
        if (!id || id == self || seat > 9) continue;
        const int team = static_cast<int>(JsonNumber(e, "team", 0));
        const std::string name = JsonString(e, "name").substr(0, kNameMax);
        // A peer already in a slot gets its new details without being reopened. This also covers
        // an id listed twice: the second entry finds the slot the first one filled.
        if (VoicePeer *known = FindPeer(id)) {
            known->seat = static_cast<int>(seat);
            known->team = team;
            known->name = name;
            continue;
        }
        VoicePeer *free = nullptr;
        for (int i = 0; i < kVoicePeers && !free; i++)
            if (!Peer(i).id.load()) free = &Peer(i);
        if (!free) continue;  // more than ten: no voice for this one
        free->muted = 0;
        free->seat = static_cast<int>(seat);
        free->team = team;
        free->name = name;
        {
            std::lock_guard<std::mutex> guard(free->lock);
            int error = 0;
            if (!free->decoder && opus.ready.load()) free->decoder = opus.opus_decoder_create(kSampleRate, 1, &error);
            // The id goes in last, after seat, team, name and decoder, because a nonzero id is
            // what makes the slot visible to FindPeer.
            free->id = id;
        }
        openPeer(*free);
    }
    {
        std::lock_guard<std::mutex> guard(V().lock);
        PortVoiceState &st = V().state;
        st.connected = 1;
        auto flag = [&](const char *key) {
            auto it = m.find(key);
            return it != m.end() && it->is_boolean() && it->get<bool>();
        };
        st.host = flag("host");
        st.allowRoom = flag("allowRoom");
        st.channel = 1;
        // A missing seat defaults to the present one, and a seat above 9 is ignored, so either way
        // the present seat stays.
        const uint32_t seat = JsonNumber(m, "seat", static_cast<uint32_t>(V().seat));
        if (seat <= 9) V().seat = static_cast<int>(seat);
    }
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(VoiceRoom, "room authorized");
}

// Hands a peer's offer, answer or candidate to its connection. Candidates may overtake the
// description they belong to, and the library needs the description first, so early ones wait in
// the slot until remoteReady is set.
void Signal(const Sj &m) {
    VoicePeer *p = FindPeer(JsonNumber(m, "from", 0));
    auto signal = m.find("signal");
    if (!p || p->pc.load() < 0 || signal == m.end() || !signal->is_object() || !rtc.ready.load()) return;
    const int pc = p->pc.load();
    const std::string kind = JsonString(*signal, "type");
    if (kind == "offer" || kind == "answer") {
        const std::string sdp = JsonString(*signal, "sdp");
        if (sdp.empty() || sdp.size() > static_cast<size_t>(kSdpMax)) return;
        // On failure remoteReady stays as it was, so candidates that were waiting go on waiting
        // for a description that is accepted.
        if (rtc.rtcSetRemoteDescription(pc, sdp.c_str(), kind.c_str()) < 0) return;
        // The queued candidates leave the slot's lock before they reach the library, whose
        // callbacks may take it.
        std::vector<Sj> queued;
        {
            std::lock_guard<std::mutex> guard(p->lock);
            p->remoteReady = true;
            queued.swap(p->candidates);
        }
        for (const Sj &c : queued)
            rtc.rtcAddRemoteCandidate(pc, JsonString(c, "candidate").c_str(), JsonString(c, "mid").c_str());
        if (kind == "offer") rtc.rtcSetLocalDescription(pc, "answer");
    } else if (kind == "candidate") {
        const std::string candidate = JsonString(*signal, "candidate"), mid = JsonString(*signal, "mid");
        if (candidate.size() > static_cast<size_t>(kCandidateBytes) || mid.size() > static_cast<size_t>(kMidBytes))
            return;
        {
            // The test and the push share the lock under which the description branch sets
            // remoteReady and takes the queue. A candidate therefore is either in the queue when
            // it is taken or sees the flag and goes straight to the library; it cannot be left
            // behind in between.
            std::lock_guard<std::mutex> guard(p->lock);
            if (!p->remoteReady) {
                if (p->candidates.size() < static_cast<size_t>(kCandidatesMax)) p->candidates.push_back(*signal);
                return;
            }
        }
        rtc.rtcAddRemoteCandidate(pc, candidate.c_str(), mid.c_str());
    }
}
}  // namespace

std::string PercentEncode(const std::string &text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a byte of 0x80 or more held as a signed char would give a
    // negative index into kHex. As it is, 0xE9 becomes "%E9".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::vector<std::string> IceServers() {
    std::lock_guard<std::mutex> guard(sIceLock);
    return sIceServers;
}

void SetSignaling(std::shared_ptr<VoiceWs> ws) {
    // Declared before the guard so that it is destroyed after it; swapping the two lines would
    // join the worker with the lock held.
    std::shared_ptr<VoiceWs> old;
    std::lock_guard<std::mutex> guard(sSignalingLock);
    old.swap(sSignaling);
    sSignaling = std::move(ws);
    // `old` may be the last reference: its worker is joined after the lock is released.
    (void)old;
}

void ResetSignaling(bool direct, const std::string &generation) {
    std::shared_ptr<VoiceWs> old;
    {
        std::lock_guard<std::mutex> guard(sSignalingLock);
        old.swap(sSignaling);
        sDirectSignaling = direct;
        sDirectGeneration = generation;
    }
}

// A fork copies the calling thread alone, so a mutex held by another thread at that moment would
// stay locked forever in the child. Holding both across the fork prevents this; parent and child
// must each call UnlockSharedAfterFork.
void LockSharedForFork() {
    sSignalingLock.lock();
    sIceLock.lock();
}

void UnlockSharedAfterFork(bool child) {
    // The child has none of the parent's threads: the connection's worker is gone, so the
    // connection is kept (never destroyed, which would wait for that worker) and forgotten.
    if (child && sSignaling) new std::shared_ptr<VoiceWs>(std::move(sSignaling));
    sIceLock.unlock();
    sSignalingLock.unlock();
}

void ResetIceServers() {
    std::lock_guard<std::mutex> guard(sIceLock);
    sIceServers.assign(std::begin(kStunServers), std::end(kStunServers));
}

void post(const Sj &message) {
    // The target is copied under the lock and used after it. The copied pointer keeps the
    // connection alive even if SetSignaling replaces it meanwhile.
    std::shared_ptr<VoiceWs> ws;
    bool direct;
    std::string generation;
    {
        std::lock_guard<std::mutex> guard(sSignalingLock);
        ws = sSignaling;
        direct = sDirectSignaling;
        generation = sDirectGeneration;
    }
    if (direct) {
        DirectPost(message, generation);
        return;
    }
    // With no connection the message is dropped, not kept for the next one.
    if (!ws) return;
    // The replace handler swaps invalid UTF-8 for a substitute character; the default one would
    // throw, for instance on a bad byte in a name.
    ws->text(message.dump(-1, ' ', false, Sj::error_handler_t::replace));
}

// Header layout, little-endian: magic at 0, sender id at 4, sequence at 8, payload size at 10,
// seat mask at 12, zero at 14, then the payload. An empty or oversized payload gives an empty
// vector, which callers must check for.
std::vector<uint8_t> RelayFrame(uint32_t self, uint16_t seq, uint16_t mask, const uint8_t *payload, size_t size) {
    if (!payload || size < 1 || size > static_cast<size_t>(kPayloadMax)) return {};
    std::vector<uint8_t> f(kFrameHeaderBytes + size);
    Put32(&f[0], kFrameMagic);
    Put32(&f[4], self);
    Put16(&f[8], seq);
    Put16(&f[10], static_cast<uint16_t>(size));
    Put16(&f[12], mask);
    Put16(&f[14], 0);
    memcpy(&f[kFrameHeaderBytes], payload, size);
    return f;
}

bool RelayFrameIn(const uint8_t *data, size_t size, uint64_t receivedAt, uint64_t now) {
    // The size check comes first because the header reads below rely on it. The declared payload
    // size must then match the received length exactly, so truncated and padded frames are both
    // refused.
    if (!data || size < static_cast<size_t>(kFrameMinBytes) || size > static_cast<size_t>(kFrameMaxBytes)) return false;
    if (Le32(data) != kFrameMagic || Le16(data + 10) != size - kFrameHeaderBytes) return false;
    // The first comparison guards the unsigned subtraction: with receivedAt 1005 and now 1000 it
    // would wrap to a huge age and a fresh frame would count as stale.
    if (now > receivedAt && now - receivedAt > static_cast<uint64_t>(kFrameStaleMs)) return false;
    VoicePeer *p = FindPeer(Le32(data + 4));
    if (!p || p->muted.load()) return false;
    receiveAudio(*p, Le16(data + 8), data + kFrameHeaderBytes, size - kFrameHeaderBytes, false, -1);
    return true;
}

void control(const uint8_t *data, size_t size) {
    if (!data || size == 0 || size > static_cast<size_t>(kWsMessageMax)) return;
    ControlObject(krvsignal::parse(std::string_view(reinterpret_cast<const char *>(data), size)));
}

void ControlObject(const Sj &m) {
    if (!m.is_object()) return;
    const std::string type = JsonString(m, "type");
    if (type == "hello") Hello(m);
    else if (type == "signal") Signal(m);
}

// One turn of the relay connection: open it when the reconnect time has come, drop it when it
// failed, otherwise read what arrived and ping. The result is false just on the turn that drops a
// connection; waiting to reconnect still returns true.
bool RelayStep(ThreadState &t, const Snapshot &s) {
    const uint64_t now = Now();
    if (!t.ws) {
        if (now < t.reconnectAt) return true;
        Status(kStatusConnecting);
        // The worker thread starts in the constructor; when it cannot, the status is -1 at once.
        t.ws = std::make_shared<VoiceWs>(s.url, s.cap, s.seat, s.name, false, nullptr, nullptr);
        SetSignaling(t.ws);
        // Peers and our own id belong to the previous connection; the next hello assigns them
        // anew. Until it arrives SelfId stays 0.
        CloseAllPeers();
        SelfId() = 0;
        t.pingAt = 0;
    }
    if (t.ws->status.load() < 0) {
        Status(kStatusReconnecting);
        // Both references must go, the shared one and the thread's own, before the connection can
        // be destroyed. Peers are not closed in this branch but when the next connection is made.
        SetSignaling(nullptr);
        t.ws.reset();
        t.reconnectAt = now + kReconnectMs;
        std::lock_guard<std::mutex> guard(V().lock);
        V().state.connected = 0;
        return false;
    }
    VoiceWsMessage m;
    // The connection keeps at most 64 received messages; a bound against a fast sender.
    for (int i = 0; i < 2 * kWsUnorderedQueueMax && t.ws->read(m); i++) {
        // The clock is read afresh per frame, since a message may have arrived after `now` was
        // taken above.
        if (m.binary) RelayFrameIn(m.bytes.data(), m.bytes.size(), m.at, SDL_GetTicks());
        else control(m.bytes.data(), m.bytes.size());
    }
    if (t.ws->status.load() == 1 && (t.pingAt == 0 || now - t.pingAt >= static_cast<uint64_t>(kPingMs))) {
        post(Sj{{"type", "ping"}});
        // Zero means that no ping has been sent on this connection yet, so a clock reading of 0 is
        // stored as 1.
        t.pingAt = now ? now : 1;
    }
    return true;
}

}  // namespace voice
