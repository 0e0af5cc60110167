// The peer room's signalling: descriptions and candidates sent to a member through the backend
// with a retry table, received ones used at once or kept a short while, the recovery poll for
// signals the realtime channel lost, TURN credentials asked for before new connections, and the
// star of connections the room's member list decides (the host to every member, a guest to the
// host alone).
#include <vector>

#include "tag_peer_session.h"

namespace tagpeer {
namespace {
// With these values an unacknowledged signal goes out at 0, 25 and 50 seconds and is dropped at
// 60, because a retry moves the next send but never the expiry.
constexpr u64 kSignalRetryMs = 25000;
constexpr u64 kSignalLifeMs = 60000;
constexpr u64 kSignalNackMs = 2000;
constexpr u64 kRecoveryMs = 25000;
constexpr u64 kRecoveryAgainMs = 1000;
constexpr u64 kTurnWaitMs = 2500;
constexpr u64 kTurnAgainMs = 60000;
// Applied both when credentials arrive and before they are used again: at Unix time 1000, an
// expiry of 1120 is refused and 1121 is accepted.
constexpr s64 kTurnMarginSeconds = 120;
constexpr size_t kGenerationChars = 36;
constexpr size_t kSdpMax = 14000;
constexpr size_t kCandidateMax = 2048;
constexpr size_t kMidMax = 64;
constexpr size_t kTurnHostMin = 2, kTurnHostMax = 253;
constexpr size_t kTurnTextMax = 128;
constexpr u64 kPortMax = 65535;

bool HostNameText(const std::string &s) {
    if (s.size() < kTurnHostMin || s.size() > kTurnHostMax) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

bool Sized(const std::string &s, size_t lo, size_t hi) { return s.size() >= lo && s.size() <= hi; }

// A peer id the star connects: not this player, and the host, unless this player is the host.
bool StarPeer(u32 id, u32 self) { return id != 0 && id != self && (id == 1 || self == 1); }

// A member id of 0 marks a record as free. Null means every room record is taken, which openPeers
// treats as a failure of the session.
RtcPeer *FreeRecord() {
    for (int i = 0; i < kRtcPeers; i++) {
        RtcPeer *p = PeerRtc_Peer(RtcSide::Room, i);
        if (p->member.load() == 0) return p;
    }
    return nullptr;
}
}  // namespace

// Sends one signal and remembers it under its serial until acknowledged sees it confirmed. The
// whole message is stored, so a retry needs nothing from the caller.
void Session::signal(u32 to, const char *kind, const Sj &body) {
    Sj message{{"generation", generation}, {"to", to}, {"channel", "tag"}, {"kind", kind}, {"body", body}};
    const u32 serial = NextSerial();
    const u64 now = NowMs();
    // With the table full the signal is still sent, but only once: no entry exists to retry it.
    if (outgoing.size() < kOutgoingMax) outgoing[serial] = {message, now + kSignalRetryMs, now + kSignalLifeMs};
    rpc("signal", message, serial);
}

// Any state other than "sent" brings the next retry to two seconds from now and leaves the expiry
// alone. A serial not in the table, such as one already replaced by a retry, is ignored.
void Session::acknowledged(u32 serial, const Sj &body) {
    auto it = outgoing.find(serial);
    if (it == outgoing.end()) return;
    if (Text(body, "state") == "sent") outgoing.erase(it);
    else it->second.next = NowMs() + kSignalNackMs;
}

void Session::retrySignals(u64 now) {
    // The loop erases and inserts entries, so it walks a copy of the serials. Entries added under
    // new serials wait for a later pass.
    std::vector<u32> serials;
    serials.reserve(outgoing.size());
    for (const auto &entry : outgoing) serials.push_back(entry.first);
    for (u32 serial : serials) {
        auto it = outgoing.find(serial);
        if (it == outgoing.end()) continue;
        if (now >= it->second.expires) {
            outgoing.erase(it);
            continue;
        }
        if (now < it->second.next) continue;
        OutgoingSignal entry = std::move(it->second);
        outgoing.erase(it);
        entry.next = now + kSignalRetryMs;
        // Each retry gets its own serial, so a late reply to the earlier attempt no longer finds
        // an entry and cannot touch this one.
        const u32 again = NextSerial();
        // Copied first because the entry is moved into the table before the call needs its
        // message.
        const Sj body = entry.body;
        outgoing[again] = std::move(entry);
        rpc("signal", body, again);
        if (Failed()) return;
    }
}

// Checks a signal and rebuilds it from the accepted members, then uses, keeps or drops it.
// Recovered signals come through here too, so a repeat of one already handled must do no harm;
// takeSignal sees to that for descriptions.
void Session::receiveSignal(const Sj &m) {
    if (!m.is_object() || Text(m, "channel") != "tag") return;
    const u32 from = Number32(m, "from"), to = Number32(m, "to");
    if (from < 1 || to < 1 || from == to) return;
    const std::string gen = Text(m, "generation");
    if (gen.size() != kGenerationChars) return;
    auto b = m.find("body");
    if (b == m.end() || !b->is_object()) return;
    const std::string kind = Text(m, "kind");
    // Only what the session uses is kept: a signal's other members never travel further.
    Sj body;
    if (kind == "offer" || kind == "answer") {
        const std::string sdp = Text(*b, "sdp");
        if (!Sized(sdp, 1, kSdpMax)) return;
        body = Sj{{"sdp", sdp}};
    } else if (kind == "candidate") {
        const std::string candidate = Text(*b, "candidate"), mid = Text(*b, "mid");
        if (!Sized(candidate, 1, kCandidateMax) || mid.size() > kMidMax) return;
        body = Sj{{"candidate", candidate}, {"mid", mid}};
    } else {
        return;
    }
    const Sj copy{{"generation", gen}, {"from", from}, {"to", to}, {"channel", "tag"}, {"kind", kind}, {"body", body}};
    // Earlier signals go first, so a kept offer is applied before a candidate that arrives now.
    drainSignals();
    // Without an own id and generation the addressee cannot be checked yet; drainSignals checks it
    // once both are known.
    if (generation.empty() || self == 0) {
        keepSignal(copy);
        return;
    }
    if (gen == generation && to == self && !takeSignal(copy)) keepSignal(copy);
}

// When the queue is full the new signal is dropped and the older ones stay.
void Session::keepSignal(const Sj &m) {
    if (earlySignals.size() < static_cast<size_t>(kEarlySignalsMax)) earlySignals.push_back({m, NowMs()});
}

void Session::drainSignals() {
    if (earlySignals.empty()) return;
    const u64 now = NowMs();
    std::deque<PendingSignal> kept;
    for (PendingSignal &s : earlySignals) {
        // The first comparison keeps the unsigned subtraction from wrapping if the clock reads
        // earlier than the stamp. A signal kept at 5000 survives a drain at 15000 and is dropped
        // at 15001.
        if (now > s.at && now - s.at > kEarlySignalMs) continue;
        if (generation.empty() || self == 0) {
            // Moved with its original time, so repeated drains do not extend its life.
            kept.push_back(std::move(s));
            continue;
        }
        // A signal for another generation or member is not put back, which discards it.
        if (Text(s.body, "generation") == generation && Number32(s.body, "to") == self) {
            if (!takeSignal(s.body)) kept.push_back(std::move(s));
        }
    }
    earlySignals.swap(kept);
}

// False means only that the sender has no connection yet, so the caller should keep the signal.
// True means it is finished with, even if it was ignored.
bool Session::takeSignal(const Sj &m) {
    const u32 from = Number32(m, "from");
    RtcPeer *p = PeerRtc_FindMember(RtcSide::Room, from);
    if (!p || p->pc.load() < 0) return false;
    PeerState &st = state(p);
    const std::string kind = Text(m, "kind");
    auto found = m.find("body");
    if (found == m.end() || !found->is_object()) return true;
    const Sj &body = *found;
    if (kind == "offer" || kind == "answer") {
        // A guest takes offers from the host only; only the host takes answers. Either way the
        // signal is used up.
        const bool usable = kind == "offer" ? !host() && from == 1 : host();
        // Only the first description accepted on a connection counts; retried or recovered copies
        // end here.
        if (!usable || st.remote) return true;
        const std::string sdp = Text(body, "sdp");
        // On failure the remote flag stays unset, so a later description can still be tried and
        // candidates go on being held.
        if (!PeerRtc_SetRemote(p, sdp.c_str(), kind.c_str())) return true;
        st.remote = true;
        // Candidates that overtook the description were held in arrival order and are applied now
        // that there is one to attach them to.
        for (const Sj &c : st.candidates) {
            const std::string candidate = Text(c, "candidate"), mid = Text(c, "mid");
            PeerRtc_AddRemoteCandidate(p, candidate.c_str(), mid.empty() ? nullptr : mid.c_str());
        }
        st.candidates.clear();
        if (kind == "offer") PeerRtc_SetLocal(p, "answer");
        return true;
    }
    if (st.remote) {
        const std::string candidate = Text(body, "candidate"), mid = Text(body, "mid");
        PeerRtc_AddRemoteCandidate(p, candidate.c_str(), mid.empty() ? nullptr : mid.c_str());
    } else if (st.candidates.size() < static_cast<size_t>(kCandidatesMax)) {
        st.candidates.push_back(body);
    }
    return true;
}

// Takes the room's member list and opens missing connections, first asking for TURN credentials if
// a new connection needs them. While a request is out, the list waits in pendingPeers for
// finishTurn.
void Session::preparePeers(const Sj &members) {
    if (!members.is_array() || members.size() > static_cast<size_t>(kMembersMax)) return;
    const u64 now = NowMs();
    if (haveTurn && UnixSeconds() + kTurnMarginSeconds >= static_cast<s64>(turnExpires)) {
        haveTurn = false;
        turn = RtcRoomTurn{};
    }
    bool needed = false;
    for (const Sj &m : members) {
        const u32 id = Number32(m, "peer");
        if (StarPeer(id, self) && !PeerRtc_FindMember(RtcSide::Room, id)) needed = true;
    }
    if (turnRequest != 0) {
        // The newer list replaces the waiting one, so finishTurn opens connections for the latest
        // members.
        pendingPeers = members;
        return;
    }
    if (!needed || haveTurn || now < turnRetryAt) {
        openPeers(members);
    } else {
        const u32 serial = NextSerial();
        if (Command(serial, "turn_credentials", Dump(Sj{{"generation", generation}}))) {
            turnRequest = serial;
            turnDeadline = now + kTurnWaitMs;
            pendingPeers = members;
        } else {
            // If the request cannot be issued, the connections open without TURN and no new
            // request is made for a minute.
            turnRetryAt = now + kTurnAgainMs;
            openPeers(members);
        }
    }
    drainSignals();
}

// Ends the request for a reply and for a timeout alike. The old credentials are cleared first, so
// a reply that fails a check leaves none and the connections open without them.
void Session::finishTurn(const Sj &reply) {
    const u64 now = NowMs();
    turnRequest = 0;
    turnRetryAt = now + kTurnAgainMs;
    haveTurn = false;
    turn = RtcRoomTurn{};
    const u64 port = Number(reply, "udp_port"), expires = Number(reply, "expires_at");
    const std::string hostName = Text(reply, "hostname"), user = Text(reply, "username"),
                      credential = Text(reply, "credential");
    // The sign is tested below because the sum is then cast to unsigned, where a negative value
    // would look huge.
    const s64 soon = UnixSeconds() + kTurnMarginSeconds;
    if (Text(reply, "state") == "ready" && port >= 1 && port <= kPortMax && soon >= 0 &&
        static_cast<u64>(soon) < expires && HostNameText(hostName) && Sized(user, 1, kTurnTextMax) &&
        Sized(credential, 1, kTurnTextMax)) {
        haveTurn = true;
        turnExpires = expires;
        turn = RtcRoomTurn{user, credential, hostName, static_cast<int>(port)};
    }
    const Sj members = std::move(pendingPeers);
    pendingPeers = Sj();
    if (!members.is_null()) openPeers(members);
}

// Members that already have a record are skipped, so the same list can be passed repeatedly.
void Session::openPeers(const Sj &members) {
    if (!members.is_array()) return;
    for (const Sj &m : members) {
        const u32 id = Number32(m, "peer");
        if (!StarPeer(id, self) || PeerRtc_FindMember(RtcSide::Room, id)) continue;
        RtcPeer *p = FreeRecord();
        if (!p) {
            Fail();
            return;
        }
        const u64 now = NowMs();
        const std::vector<std::string> servers = RtcIce_RoomServers(haveTurn ? &turn : nullptr);
        if (PeerRtc_Connect(p, id, servers, RtcIce_RelayOnly(RtcSide::Room, haveTurn), now) < 0) {
            Fail();
            return;
        }
        PeerState &st = state(p);
        // State is indexed by slot, so whatever an earlier peer left there, such as its remote
        // flag or held candidates, must be cleared.
        st = PeerState{};
        st.name = Text(m, "name").substr(0, kNameKept);
        st.heard = st.openedAt = now;
        // The host creates both channels before its offer so that the offer covers them. A guest
        // creates nothing here and waits for the offer in takeSignal.
        if (host()) {
            if (PeerRtc_CreateChannel(p, RtcChannelKind::Control) < 0 ||
                PeerRtc_CreateChannel(p, RtcChannelKind::Input) < 0) {
                Fail();
                return;
            }
            PeerRtc_SetLocal(p, "offer");
        }
    }
    // Signals that arrived before these records existed can now find their sender.
    drainSignals();
}

// Polls only while some connected member is not yet admitted. The next poll is set 25 seconds
// ahead, and a reply shortens that to one second.
void Session::recoveryPoll(u64 now) {
    if (room.empty() || now < recoverAt) return;
    bool unadmitted = false;
    for (int i = 0; i < kRtcPeers; i++)
        if (PeerRtc_Peer(RtcSide::Room, i)->member.load() != 0 && !peers[i].admitted) unadmitted = true;
    if (!unadmitted) return;
    recovery = NextSerial();
    recoverAt = now + kRecoveryMs;
    rpc("get_signals", Sj{{"generation", generation}, {"after", signalCursor}}, recovery);
}

void Session::recoveryReply(const Sj &body) {
    recovery = 0;
    auto signals = body.find("signals");
    if (signals != body.end() && signals->is_array())
        for (const Sj &s : *signals) {
            receiveSignal(s);
            if (Failed()) return;
        }
    const u64 cursor = Number(body, "cursor");
    // The cursor only moves forward, so a reply with a lower or absent cursor does not cause old
    // signals to be fetched again.
    if (cursor > signalCursor) signalCursor = cursor;
    recoverAt = NowMs() + kRecoveryAgainMs;
}

void Session::signalUpkeep(u64 now) {
    retrySignals(now);
    if (Failed()) return;
    // An empty object has no "ready" state, so finishTurn takes its path without credentials and
    // opens the waiting connections.
    if (turnRequest != 0 && now >= turnDeadline) finishTurn(Sj::object());
    if (Failed()) return;
    recoveryPoll(now);
}

}  // namespace tagpeer
