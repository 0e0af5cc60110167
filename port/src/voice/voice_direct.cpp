// Direct voice sessions: no relay, so the WebRTC signals travel through the online backend
// (consumer inbox 2). The thread's direct step asks the backend for a manual room, leases it,
// feeds the room's roster to the control parser, reads the inbox and repairs connections that are
// not up. Every offer carries a revision; answers and candidates carry their offer's, and stale
// ones are dropped. Everything read from the inbox is hostile: sizes, counts and texts bounded.
#include <cstring>
#include <map>

#include "voice/voice_core.h"

namespace voice {
namespace {
// Voice thread only: the offers made to and accepted from each peer, the candidates that came
// before their offer, and the generation of the direct session these belong to.
std::map<uint32_t, uint32_t> sOutgoingRevision;
std::map<uint32_t, uint32_t> sIncomingRevision;
std::map<uint32_t, std::vector<Sj>> sPendingCandidates;
std::string sMapsGeneration;
bool sMapsDirect;
// Process lifetime: inbox messages too long for the read buffer (dropped by the inbox).
std::atomic<unsigned> sInboxDrops{0};
// Voice thread only: the inbox read buffer.
char sInbox[kInboxBytes];

VoicePeer *PeerById(uint32_t id) {
    if (!id) return nullptr;
    for (int i = 0; i < kVoicePeers; i++)
        if (Peer(i).id.load() == id) return &Peer(i);
    return nullptr;
}

std::string Compact(const Sj &value) { return value.dump(-1, ' ', false, Sj::error_handler_t::replace); }

// Process lifetime: the tests' stand-in for the signalling service's command queue.
std::atomic<CommandSink> sCommandSink{nullptr};

// A signal applied through the control parser, as if the relay had sent it.
void Deliver(uint32_t from, const std::string &kind, Sj body) {
    VoicePeer *p = PeerById(from);
    if (!p || p->pc.load() < 0) return;
    body["type"] = kind;
    ControlObject(Sj{{"type", "signal"}, {"from", from}, {"signal", std::move(body)}});
}

bool RemoteReady(VoicePeer &p) {
    std::lock_guard<std::mutex> guard(p.lock);
    return p.remoteReady;
}

// A room descriptor of a manual room ("wire" names the direct voice rooms).
bool Descriptor(const Sj &body) { return body.contains("members") && JsonString(body, "wire") == kDirectWire; }

bool VoiceSignal(const Sj &message, const Sj &body, const std::string &cap) {
    if (JsonString(message, "event") != "krv.signal" || cap.empty()) return false;
    if (JsonString(body, "generation") != cap || JsonString(body, "channel") != "voice") return false;
    auto inner = body.find("body");
    return inner != body.end() && inner->is_object();
}
}  // namespace

void DirectCommand(const char *op, const Sj &args) {
    const std::string text = Compact(args);
    const uint32_t serial = NextDirectSerial();
    if (CommandSink sink = sCommandSink.load()) sink(serial, op, text.c_str());
    else KrvSignal_Command(static_cast<int>(SignalConsumer::Voice), serial, op, text.c_str());
}

void SetCommandSinkForTest(CommandSink sink) { sCommandSink = sink; }

void DirectSessionSetUp(bool direct, const std::string &cap) {
    if (direct && sMapsDirect && cap == sMapsGeneration) return;
    sOutgoingRevision.clear();
    sIncomingRevision.clear();
    sPendingCandidates.clear();
    sMapsDirect = direct;
    sMapsGeneration = direct ? cap : "";
}

uint32_t NextOutgoingRevision(uint32_t id) { return ++sOutgoingRevision[id]; }

void DirectPost(const Sj &message, const std::string &generation) {
    // Only signals go to the backend: pings and anything else have no meaning there.
    if (JsonString(message, "type") != "signal") return;
    auto signal = message.find("signal");
    const uint32_t to = JsonNumber(message, "to", 0);
    if (signal == message.end() || !signal->is_object() || !to) return;
    Sj body = *signal;
    const std::string kind = JsonString(body, "type");
    body.erase("type");
    DirectCommand("signal",
                  Sj{{"generation", generation}, {"to", to}, {"channel", "voice"}, {"kind", kind}, {"body", body}});
}

void reopenDirectVoice(VoicePeer &p, uint32_t revision) {
    const uint32_t id = p.id.load();
    const int seat = p.seat, team = p.team, muted = p.muted.load();
    const std::string name = p.name;
    closePeer(p);
    p.seat = seat;
    p.team = team;
    p.muted = muted;
    p.name = name;
    p.revision = revision;
    // The repair's clock restarts here even when no offer can be made (no library).
    p.offerAt = Now();
    {
        std::lock_guard<std::mutex> guard(p.lock);
        int error = 0;
        p.decoder = opus.ready.load() ? opus.opus_decoder_create(kSampleRate, 1, &error) : nullptr;
        if (!p.decoder) return;  // the slot stays free
        p.id = id;
    }
    openPeer(p);
}

void directVoiceSignal(const Sj &message) {
    const uint32_t from = JsonNumber(message, "from", 0);
    VoicePeer *p = PeerById(from);
    auto bodyIt = message.find("body");
    if (!p || bodyIt == message.end() || !bodyIt->is_object()) return;
    const Sj &body = *bodyIt;
    const std::string kind = JsonString(message, "kind");
    const uint32_t revision = JsonNumber(body, "revision", 0);
    const uint32_t self = SelfId().load();
    const bool offers = self < from;
    const uint64_t now = Now();
    if (kind == "restart") {
        if (offers && now - p->offerAt > static_cast<uint64_t>(kRestartGapMs - 1)) reopenDirectVoice(*p, 0);
        return;
    }
    if (revision == 0) return;
    if (kind == "offer") {
        if (offers) return;
        auto known = sIncomingRevision.find(from);
        if (known != sIncomingRevision.end() && revision < known->second) return;
        if (revision == p->revision.load() && RemoteReady(*p)) return;  // a repeat
        sIncomingRevision[from] = revision;
        reopenDirectVoice(*p, revision);
        Deliver(from, kind, body);
        // The candidates that came before this offer go in; those of a newer offer still wait
        // for it (differs from the first form, which dropped them), older ones go.
        std::vector<Sj> kept, later;
        kept.swap(sPendingCandidates[from]);
        sPendingCandidates.erase(from);
        for (Sj &c : kept) {
            const uint32_t r = JsonNumber(c, "revision", 0);
            if (r == revision) Deliver(from, "candidate", std::move(c));
            else if (r > revision) later.push_back(std::move(c));
        }
        if (!later.empty()) sPendingCandidates[from] = std::move(later);
    } else if (kind == "answer") {
        if (offers && revision == p->revision.load()) Deliver(from, kind, body);
    } else if (kind == "candidate") {
        const uint32_t current = p->revision.load();
        if (revision < current) return;
        if (revision > current) {
            std::vector<Sj> &kept = sPendingCandidates[from];
            if (kept.size() < static_cast<size_t>(kCandidatesMax)) kept.push_back(body);
            return;
        }
        Deliver(from, kind, body);
    }
}

bool DirectInboxMessage(std::string_view text, const Snapshot &s) {
    const Sj message = krvsignal::parse(text);
    if (!message.is_object()) return false;
    auto body = message.find("body");
    if (body == message.end() || !body->is_object()) return false;
    if (s.manualRoom && Descriptor(*body)) {
        PortVoice_P2PSession(1, Compact(*body).c_str(), nullptr, 0);
        // A new room: what follows is read in that session, under its generation.
        return true;
    }
    if (VoiceSignal(message, *body, s.cap)) directVoiceSignal(*body);
    return false;
}

void DirectStep(ThreadState &t, const Snapshot &s) {
    const uint64_t now = Now();
    if (s.manualRoom) {
        const uint32_t self = SelfId().load();
        if (self == 0 && (t.voiceAskAt == 0 || now - t.voiceAskAt > static_cast<uint64_t>(kVoiceAskMs - 1))) {
            DirectCommand("voice", Sj{{"token", s.rendezvous}, {"seat", s.seat}, {"name", s.name}});
            t.voiceAskAt = now ? now : 1;
        }
        if (self == 1 && now >= t.leaseAt) {
            DirectCommand("lease", Sj::object());
            t.leaseAt = now + kLeaseMs;
        }
    }
    if (s.directRoster != t.lastRoster) {
        t.lastRoster = s.directRoster;
        const Sj hello = krvsignal::parse(t.lastRoster);
        if (hello.is_object()) ControlObject(hello);
    }
    for (int i = 0; i < kInboxReadsMax; i++) {
        const int got = KrvSignal_Read(static_cast<int>(SignalConsumer::Voice), sInbox, sizeof sInbox);
        if (got < 0) {
            sInboxDrops++;  // the inbox dropped it: later messages still arrive
            continue;
        }
        if (got == 0) break;
        if (DirectInboxMessage(std::string_view(sInbox, strnlen(sInbox, sizeof sInbox)), s)) break;
    }
    // Repair: the answering side asks for a new offer, the offering side makes one.
    const uint32_t self = SelfId().load();
    if (!self) return;
    for (int i = 0; i < kVoicePeers; i++) {
        VoicePeer &p = Peer(i);
        const uint32_t id = p.id.load();
        if (!id || p.connected.load()) continue;
        if (self > id) {
            if (p.requestAt == 0 || now - p.requestAt > static_cast<uint64_t>(kRepairMs - 1)) {
                post(Sj{{"type", "signal"}, {"to", id}, {"signal", {{"type", "restart"}}}});
                p.requestAt = now ? now : 1;
            }
        } else if (now - p.offerAt > static_cast<uint64_t>(kRepairMs - 1)) {
            reopenDirectVoice(p, 0);
        }
    }
}

unsigned DirectInboxDrops() { return sInboxDrops.load(); }

size_t PendingCandidatesForTest(uint32_t id) {
    auto it = sPendingCandidates.find(id);
    return it == sPendingCandidates.end() ? 0 : it->second.size();
}

void ResetDirectForTest() {
    DirectSessionSetUp(false, "");
    sInboxDrops = 0;
}

}  // namespace voice
