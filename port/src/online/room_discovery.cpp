// Room discovery through the online backend: one search at a time admits this instance to a duel
// or lobby room (create, join, watch, queue), follows the room descriptor, fetches the room's TURN
// credential, announces this instance's endpoints to the other members and collects theirs, all
// on consumer 0 of the signalling service under `lock`. Also the queue counts, the ranked arming
// and flags, and the lookups of the current duel room (cards, rival ratings).
#include <arpa/inet.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "online/online_private.h"
#include "port/core/log.h"
#include "port/online/ranked.h"
#include "port/online/replay_clip.h"
#include "port/online/room_discovery.h"
#include "port/voice/voice_chat.h"

namespace {

using krvonline::Compact;
using krvonline::CopyText;
using krvonline::Number;
using krvonline::Text;

// NextSerial increments before it returns, so the first serial handed out is 20001 and none is 0,
// the value that means "no request" in the record.
constexpr uint32_t kSerialBase = 20000;
constexpr int kPumpMessagesMax = 64;
constexpr size_t kInboxBuffer = kSignalMessageMax + 1;
constexpr size_t kEarlySignalsMax = 16;
constexpr size_t kLocalAddressesMax = 4;
constexpr size_t kPeerAddressesMax = 4;
// With its terminator an endpoint fills the 64-byte buffer that RebuildWatchers copies into each
// watchAddr row.
constexpr size_t kEndpointTextMax = 63;
constexpr size_t kLobbyCapacity = 34;
constexpr size_t kDuelCapacity = 8;
constexpr size_t kNameMax = 19;
// Room for the 33 lobby members besides the host at four endpoints and one "seen=" entry each: 33
// * 5 = 165. RebuildWatchers clears rows up to this count, so the status array must hold at least
// as many.
constexpr int kWatchMax = 165;
constexpr uint64_t kLeaseMs = 60000;
constexpr uint64_t kRefreshMs = 3500;
constexpr uint64_t kRateLimitedMs = 15000;
constexpr uint64_t kSecondRateLimitedMs = 30000;
constexpr uint64_t kUnavailableMs = 8000;
constexpr uint64_t kRefusedRetryMs = 1000;
constexpr uint64_t kSignalDownMs = 45000;
// How long announcements wait for a TURN credential before Poll goes on without a relay.
constexpr uint64_t kTurnWaitMs = 2500;
constexpr uint64_t kAnnounceRetryMs = 2000;
constexpr uint64_t kCountsEveryMs = 30000;
constexpr unsigned kAdmissionDelaysMax = 2;
constexpr int64_t kTurnLifeMinSeconds = 120;
constexpr uint32_t kRockSeedMax = 8388608;
constexpr uint32_t kRatingMax = 100000;
constexpr int64_t kRecordMax = 1000000;
constexpr int kCountsMax = 1000000;

// Moves forward only within one search. NoPeer lasts until the room has a second member, Ready
// means a credential waits for KrvDiscovery_TakeTurn, and Allocating means the caller has it and
// owes a KrvDiscovery_TurnReady. Finished, with or without a relay, is the state in which
// endpoints are announced.
enum class TurnState { NoPeer, Requesting, Ready, Allocating, Finished };

// The single discovery record (under `lock`). Begin resets the search's part of it; the status
// stays readable after End until the next Begin.
struct Discovery {
    // The caller's number for the current search. Poll, End and the TURN calls do nothing unless
    // they pass this same number, so a stale caller cannot disturb a newer search.
    uint32_t generation = 0;
    // Serial of the admission request in flight, 0 when there is none. The other request fields
    // follow the same convention.
    uint32_t init = 0;
    uint32_t countsRequest = 0, tagCountsRequest = 0;
    // Serial of the "get" request that refreshes the room; while it is nonzero Poll sends no
    // second one.
    uint32_t reconcile = 0;
    bool on = false;
    // Set when the service answers "waiting" to an admission; the first accepted descriptor clears
    // it.
    bool waiting = false;
    // Asks Poll for a room refresh even in state 3, where the periodic refresh has stopped.
    bool refreshRoom = false;
    KrvDiscoveryStatus status{};
    Sj descriptor;
    Sj profile;
    Sj localAddresses = Sj::array();
    std::string wire, content;
    // Endpoints accepted by TakeSignal, by peer number. Metadata drops the entries of peers that
    // are no longer members.
    std::map<uint32_t, Sj> addresses;
    std::map<uint32_t, bool> announced;
    std::map<uint32_t, uint32_t> announcements;  // serial -> peer
    // Earliest time for the next announcement to a peer. An entry for a peer already announced to
    // has no effect.
    std::map<uint32_t, uint64_t> retryAt;
    // Endpoint signals that could not be accepted on arrival, for instance because they came
    // before the descriptor listing their sender. Metadata tries them again.
    std::deque<Sj> earlySignals;
    uint64_t leaseAt = 0, began = 0, lastCounts = 0, reconcileAt = 0, lastTagCounts = 0;
    bool countsAsked = false, tagCountsAsked = false;
    bool countsKnown = false, tagCountsKnown = false;
    // Time of a postponed admission, 0 when none is postponed. The operation and its arguments are
    // kept below so that the same request can be sent again.
    uint64_t admissionRetryAt = 0;
    unsigned admissionRetries = 0;
    std::string admissionOp;
    Sj admissionArgs;
    TurnState turnState = TurnState::NoPeer;
    uint32_t turnRequest = 0;
    uint64_t turnDeadline = 0;
    KrvRoomTurn turn{};
    bool ranked = false;
    bool quick = false;
    bool sawFight = false;
    bool reportPending = false;
    bool rockEnded = false;
};

// Module state beside the record, also under `lock`.
Discovery d;
uint32_t sSerial = kSerialBase;
// One-shot choices for a later Begin. An accepted Begin of any role consumes sRankedNext, while
// the two lobby flags wait for a Begin with role 5.
bool sNextListed = false, sNextTournament = false, sRankedNext = false;
char sInbox[kInboxBuffer];

// Read by the game thread without a lock.
std::atomic<int> sCounts[5];
std::atomic<int> sTagCounts[3];
std::atomic<bool> sRankedActive{false};
std::atomic<int> sRockSeed{0};

// The order here is the order of the caller's array: out[0] is "S" and out[4] is "D20".
constexpr const char *kCountKeys[5] = {"S", "T", "D10", "D15", "D20"};
constexpr const char *kTagCountKeys[3] = {"T2", "T5", "F6"};

struct ErrorText {
    const char *code;
    const char *text;
};
constexpr ErrorText kErrors[] = {
    {"ROOM_FULL", "Someone has already joined that room."},
    {"ROOM_NOT_FOUND", "No room with that code."},
    {"INCOMPATIBLE_DATA", "The host's game uses incompatible battle data."},
    {"RATE_LIMITED", "Too many requests. Wait a moment, then try again."},
    {"ROOM_BUSY", "That room has started and is no longer accepting players."},
    {"ALREADY_IN_ROOM", "Leave the current online room before joining another."},
    {"BAD_CODE", "Enter the six-character room code again."},
    {"UPDATE_REQUIRED", "This is an old or incompatible version. Please update the complete KRV launcher."},
    {"AUTH_REQUIRED", "Online sign-in failed. Check your connection and try again."},
    {"NICKNAME_REQUIRED", "Choose a nickname before playing online."},
    {"ROOM_ROUTE_EXPIRED", "This room code belongs to an older online route. Ask the host for a new code."},
    {"ROUTE_CHANGED", "The online room service is changing over. Wait a moment and try again."},
    {"ROUTE_REFRESH_REQUIRED", "The online room service is changing over. Wait a moment and try again."},
    {"ROUTE_RECOVERING", "The online room service is changing over. Wait a moment and try again."},
    {"BAD_REQUEST", "The room settings are invalid. Review them and try again."},
    {"BAD_PROFILE", "The room settings are invalid. Review them and try again."},
    {"BAD_CAPACITY", "The room settings are invalid. Review them and try again."},
    {"INTERNAL_ERROR", "The online service had a problem. Please try again later."},
    {"RANKED_NOT_ENABLED", "Ranked is temporarily unavailable. Please try again later."},
    {"RANKED_UNAVAILABLE", "Ranked is temporarily unavailable. Please try again later."},
};
constexpr const char *kUnreachable = "The matchmaking service could not be reached (is the network up?).";

// Codes missing from the table get the text about an unreachable service. SIGNALING_UNAVAILABLE,
// which Poll raises itself, is one of them.
const char *ErrorFor(const std::string &code) {
    for (const ErrorText &e : kErrors)
        if (code == e.code) return e.text;
    return kUnreachable;
}

uint32_t NextSerial() { return ++sSerial; }

std::string Hex16(uint64_t value) {
    char text[17];
    snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

bool HasDescriptor() { return d.descriptor.is_object(); }

bool Announced(uint32_t peer) {
    auto it = d.announced.find(peer);
    return it != d.announced.end() && it->second;
}

// True while an announcement to this peer has no reply yet. The map is keyed by serial because
// replies carry only that, so finding a peer takes a scan.
bool AnnouncingTo(uint32_t peer) {
    for (const auto &[serial, to] : d.announcements)
        if (to == peer) return true;
    return false;
}

// Before a descriptor names its mode, the mode asked for in Begin decides, so Capacity gives a
// sensible limit from the start.
std::string Mode() {
    std::string mode = Text(d.descriptor, "mode");
    return mode.empty() ? Text(d.profile, "mode") : mode;
}

// Members and endpoint lists beyond a room's capacity are not read.
size_t Capacity() { return Mode() == "duel" ? kDuelCapacity : kLobbyCapacity; }

// The descriptor's "members" (first Capacity() entries), or null when it holds no array.
const Sj *Members() {
    if (!HasDescriptor()) return nullptr;
    auto it = d.descriptor.find("members");
    return it != d.descriptor.end() && it->is_array() ? &*it : nullptr;
}

template <typename Fn>
void EachMember(const Sj &members, Fn fn) {
    // Entries that are not objects are skipped but still use up part of the capacity. The callback
    // returns false to stop early.
    size_t n = std::min(members.size(), Capacity());
    for (size_t i = 0; i < n; i++)
        if (members[i].is_object() && !fn(members[i])) return;
}

// The pointer leads into d.descriptor and is good only until Metadata stores the next one. Peer 0
// is refused, so it cannot match a member entry.
const Sj *MemberOf(uint32_t peer) {
    const Sj *members = Members();
    const Sj *found = nullptr;
    if (!members || peer == 0) return nullptr;
    EachMember(*members, [&](const Sj &m) {
        if (Number(m, "peer") != peer) return true;
        found = &m;
        return false;
    });
    return found;
}

int Rpc(const std::string &op, const Sj &args, uint32_t serial) {
    // Ranked searches differ from quick ones in the operation name too. Mapping it here lets
    // admissionOp stay "queue" for both, resends included.
    const char *name = d.ranked && op == "queue" ? "ranked_queue" : op.c_str();
    return krvonline::Command(static_cast<int>(SignalConsumer::DuelRooms), serial, name, args);
}

// The serial is stored before sending and cleared again if the command is refused, so init is
// nonzero only for a request that went out. Poll also uses this to resend a saved admission.
int RequestAdmission() {
    d.init = NextSerial();
    if (Rpc(d.admissionOp, d.admissionArgs, d.init)) return 1;
    d.init = 0;
    return 0;
}

void Fail(const std::string &code) {
    d.status.state = -1;
    Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "krv: discovery: admission failed (%s)\n",
             krvonline::Clean(code).c_str());
    CopyText(d.status.error, sizeof d.status.error, ErrorFor(code));
}

// ---- endpoints ----

bool PortText(std::string_view s) {
    // Five digits at most keep the sum at 99999 or below, so it cannot overflow before the range
    // test. "65535" passes, "65536" and "0" do not.
    if (s.empty() || s.size() > 5) return false;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v >= 1 && v <= 65535;
}

bool Numeric(int family, std::string_view host) {
    char text[64];
    if (host.empty() || host.size() >= sizeof text) return false;
    // inet_pton needs a terminated string and a view has no terminator, hence the copy. Hosts of
    // 64 characters or more are refused first, which leaves room for the final zero.
    memcpy(text, host.data(), host.size());
    text[host.size()] = 0;
    unsigned char raw[16];
    return inet_pton(family, text, raw) == 1;
}

// Peer endpoints go to the game's UDP socket as they stand: only numeric addresses with a port,
// so that no text from a peer ever makes us look a name up.
bool NumericEndpoint(std::string_view s) {
    constexpr std::string_view kRelay = "relay=";
    bool relay = s.substr(0, kRelay.size()) == kRelay;
    if (relay) s.remove_prefix(kRelay.size());
    // For "[::1]:7000" the bracket closes at index 4, giving host "::1" and port "7000". A
    // "relay=" entry skips this branch, so relays are accepted as IPv4 only.
    if (!relay && !s.empty() && s[0] == '[') {
        size_t close = s.find("]:");
        return close != std::string_view::npos && Numeric(AF_INET6, s.substr(1, close - 1)) &&
               PortText(s.substr(close + 2));
    }
    size_t colon = s.rfind(':');
    return colon != std::string_view::npos && Numeric(AF_INET, s.substr(0, colon)) && PortText(s.substr(colon + 1));
}

// A bracketed IPv4 address with a port is a relayed address: "relay=" and no brackets.
std::string Rewrite(const std::string &entry) {
    size_t colon = entry.find(':');
    if (entry.empty() || entry[0] != '[' || colon == std::string::npos || colon == 0 || entry[colon - 1] != ']' ||
        entry.find('.') == std::string::npos)
        return entry;
    return "relay=" + entry.substr(1, colon - 2) + entry.substr(colon);
}

// Stores a peer's endpoints and returns true, or changes nothing and returns false. The signal
// must carry the current room's generation and come from a listed member. Pushed signals, the
// descriptor's own "udp" list and the retried early signals all pass through here, so the checks
// are the same for each.
bool TakeSignal(const Sj &signal) {
    if (!HasDescriptor() || !signal.is_object()) return false;
    if (Text(signal, "generation") != Text(d.descriptor, "generation")) return false;
    uint32_t from = Number(signal, "from");
    if (!MemberOf(from)) return false;
    auto body = signal.find("body");
    if (body == signal.end() || !body->is_object()) return false;
    auto list = body->find("addresses");
    if (list == body->end() || !list->is_array() || list->empty() || list->size() > kPeerAddressesMax) return false;
    Sj kept = Sj::array();
    for (const Sj &entry : *list) {
        // One entry of the wrong type or length rejects the whole list, while a well-formed string
        // that is not a numeric endpoint is merely left out. The signal fails if nothing remains.
        if (!entry.is_string() || entry.get_ref<const std::string &>().size() > kEndpointTextMax) return false;
        std::string text = Rewrite(entry.get<std::string>());
        if (NumericEndpoint(text)) kept.push_back(text);
    }
    if (kept.empty()) return false;
    // A newer list replaces the older one for that peer; the two are not merged.
    d.addresses[from] = std::move(kept);
    return true;
}

// ---- status ----

void RebuildWatchers(const Sj &members, bool lobby) {
    // Builds the host's list of endpoints to serve: everyone else in a lobby, but only spectators
    // in a duel. The host itself is peer 1 and is skipped.
    std::vector<std::string> list;
    EachMember(members, [&](const Sj &m) {
        uint32_t peer = Number(m, "peer");
        if (peer == 1 || !(lobby || Text(m, "role") == "spectator")) return true;
        auto it = d.addresses.find(peer);
        if (it == d.addresses.end() || !it->second.is_array()) return true;
        for (const Sj &a : it->second)
            if (list.size() < kWatchMax && a.is_string() && a.get_ref<const std::string &>().size() <= kEndpointTextMax)
                list.push_back(a.get<std::string>());
        if (list.size() < kWatchMax)
            for (const Sj &a : it->second) {
                if (!a.is_string()) continue;
                const std::string &text = a.get_ref<const std::string &>();
                if (text.rfind("relay=", 0) == 0 || text.find(':') == std::string::npos) continue;
                list.push_back("seen=" + text.substr(0, text.rfind(':')));
                break;
            }
        return list.size() < kWatchMax;
    });
    KrvDiscoveryStatus &s = d.status;
    // The new list is compared row by row with the published one, and watchGen rises only on a
    // difference. A reader can thus compare one number instead of all rows, and repeated refreshes
    // of an unchanged room leave it alone.
    bool changed = static_cast<int>(list.size()) != s.watchCount;
    for (size_t i = 0; i < list.size(); i++) {
        char text[64];
        CopyText(text, sizeof text, list[i]);
        if (strcmp(text, s.watchAddr[i]) != 0) {
            changed = true;
            memcpy(s.watchAddr[i], text, sizeof text);
        }
    }
    for (size_t i = list.size(); i < static_cast<size_t>(kWatchMax); i++) s.watchAddr[i][0] = 0;
    s.watchCount = static_cast<int>(list.size());
    if (changed) s.watchGen++;
}

void RefreshStatus() {
    const Sj *members = Members();
    if (!members) return;
    KrvDiscoveryStatus &s = d.status;
    std::string mode = Mode();
    // Peer 1 is the room's host, so "self" decides the role: 1 for the host, 2 for everyone else.
    // Any mode other than "duel" counts as a lobby, as it does in Capacity.
    bool host = Number(d.descriptor, "self") == 1;
    s.role = host ? 1 : 2;
    s.lobby = mode != "duel";
    CopyText(s.code, sizeof s.code, Text(d.descriptor, "code"));
    // The peer's address is rebuilt from nothing on every refresh, so one that has left or is
    // being withheld does not stay in the status.
    s.peerCount = 0;
    memset(s.peerAddr, 0, sizeof s.peerAddr);
    memset(s.peerName, 0, sizeof s.peerName);

    // The one peer this instance should connect to: the first player other than the host for a
    // duel host, the host for a guest. A lobby host has no target and serves its members through
    // the watch list instead.
    const Sj *target = nullptr;
    if (host && !s.lobby) {
        EachMember(*members, [&](const Sj &m) {
            std::string role = Text(m, "role");
            if (Number(m, "peer") == 1 || !(role == "player" || role.empty())) return true;
            target = &m;
            return false;
        });
    } else if (!host) {
        target = MemberOf(1);
    }
    bool reached = false;
    if (d.addresses.empty()) {
        if (!host) return;
    } else {
        // Peer addresses stay hidden while the TURN step is under way, so state 3 is not reached
        // before this side's relay has been settled and can be announced.
        bool withheld = d.turnState == TurnState::Requesting || d.turnState == TurnState::Ready ||
                        d.turnState == TurnState::Allocating;
        auto it = target ? d.addresses.find(Number(*target, "peer")) : d.addresses.end();
        if (!withheld && it != d.addresses.end() && it->second.is_array()) {
            int n = 0;
            for (const Sj &a : it->second)
                if (n < static_cast<int>(kPeerAddressesMax) && a.is_string() &&
                    a.get_ref<const std::string &>().size() <= kEndpointTextMax)
                    CopyText(s.peerAddr[n++], sizeof s.peerAddr[0], a.get_ref<const std::string &>());
            if (n > 0) {
                s.peerCount = n;
                CopyText(s.peerName, sizeof s.peerName, Text(*target, "name"));
                s.state = 3;
                reached = true;
            }
        }
    }
    // A host without a reachable opponent is in state 2, and goes back to it from 3 when the
    // opponent leaves. A guest in the same position keeps the state it had.
    if (host && !reached) {
        s.state = 2;
        RebuildWatchers(*members, s.lobby != 0);
    }
}

// ---- descriptor handling ----

std::string Nonce(std::string generation) {
    std::erase(generation, '-');
    return generation;
}

// Takes in a room descriptor and brings everything that depends on it up to date: endpoints, the
// TURN request, departed peers, announcements and the status. It is also called with a copy of the
// current descriptor whenever an announcement may have become due, so a repeated call must do no
// harm; the checks on turnState, Announced, AnnouncingTo and retryAt see to that.
void Metadata(const Sj &body) {
    if (!body.is_object()) return;
    std::string generation = Text(body, "generation");
    if (generation.empty()) return;
    // Once a room is known, descriptors of another generation are ignored. Begin clears the
    // descriptor, which is what lets a new search enter a new room.
    if (HasDescriptor() && Text(d.descriptor, "generation") != generation) return;
    d.descriptor = body;
    d.waiting = false;
    const Sj *members = Members();
    if (!members) return;
    uint64_t now = krvonline::Ticks();

    const char *rockKey = d.ranked ? "ranked_rock_seed" : d.quick ? "quick_rock_seed" : nullptr;
    if (rockKey && !d.rockEnded) {
        uint32_t seed = Number(d.descriptor, rockKey);
        // A seed outside 1 to 8388608 leaves the previous value in place; 0 means that there is
        // none.
        if (seed >= 1 && seed <= kRockSeedMax) sRockSeed = static_cast<int>(seed);
    }

    uint32_t self = Number(d.descriptor, "self");
    auto udp = d.descriptor.find("udp");
    if (udp != d.descriptor.end() && udp->is_array()) {
        size_t n = std::min(udp->size(), Capacity());
        for (size_t i = 0; i < n; i++) {
            const Sj &entry = (*udp)[i];
            if (!entry.is_object() || Number(entry, "peer") == self) continue;
            // An entry without a list is passed on with a null value, which TakeSignal refuses
            // because it is not an array.
            auto list = entry.find("addresses");
            Sj signal{{"generation", generation},
                      {"from", Number(entry, "peer")},
                      {"body", {{"addresses", list != entry.end() ? *list : Sj()}}}};
            TakeSignal(signal);
        }
    }

    PortVoice_P2PSession(1, Compact(d.descriptor).c_str(), nullptr, 0);

    std::set<uint32_t> peers;
    EachMember(*members, [&](const Sj &m) {
        peers.insert(Number(m, "peer"));
        return true;
    });
    size_t memberCount = std::min(members->size(), Capacity());
    // The credential is asked for once a second member is present, and leaving NoPeer makes it a
    // single request per search. If the command is refused, the state is Finished at once and the
    // announcements below go out in this same call, without a relay.
    if (d.turnState == TurnState::NoPeer && self != 0 && memberCount >= 2) {
        uint32_t serial = NextSerial();
        if (Rpc("turn_credentials", Sj{{"generation", generation}}, serial)) {
            d.turnRequest = serial;
            d.turnState = TurnState::Requesting;
            d.turnDeadline = now + kTurnWaitMs;
        } else {
            d.turnState = TurnState::Finished;
        }
    }

    // Whatever belonged to a peer that left goes (for every peer, so that the maps stay within
    // the room's members however often the room changes).
    std::erase_if(d.retryAt, [&](const auto &e) { return !peers.count(e.first); });
    std::erase_if(d.announced, [&](const auto &e) { return !peers.count(e.first); });
    std::erase_if(d.addresses, [&](const auto &e) { return !peers.count(e.first); });
    // This map is keyed by serial, so the peer to test is the value here and the key in the
    // others. A reply to a removed serial is then ignored.
    std::erase_if(d.announcements, [&](const auto &e) { return !peers.count(e.second); });

    // Announcing waits for Finished because localAddresses may still gain the relay address until
    // then, and a peer that has confirmed an announcement is not sent another in the normal
    // course.
    if (d.turnState == TurnState::Finished) {
        Sj body{{"addresses", d.localAddresses}, {"nonce", Nonce(generation)}};
        for (uint32_t peer : peers) {
            if (peer == 0 || peer == self || Announced(peer) || AnnouncingTo(peer)) continue;
            auto retry = d.retryAt.find(peer);
            if (retry != d.retryAt.end() && now < retry->second) continue;
            uint32_t serial = NextSerial();
            Sj args{{"body", body}, {"channel", "duel"}, {"generation", generation}, {"kind", "udp"}, {"to", peer}};
            if (Rpc("signal", args, serial)) d.announcements[serial] = peer;
            // Set whether or not the command was accepted, so a failed send is tried again after 2
            // s and not on the next poll.
            d.retryAt[peer] = now + kAnnounceRetryMs;
        }
    }

    // The test does the work as well: TakeSignal stores a signal it accepts, which is then
    // removed. Signals of another room are dropped, and those still refused stay for the next
    // descriptor.
    std::erase_if(d.earlySignals, [&](const Sj &signal) {
        if (Text(signal, "generation") != generation) return true;
        return TakeSignal(signal);
    });
    // Last, because it reads the addresses and the TURN state that the steps above may have
    // changed.
    RefreshStatus();
}

// ---- replies ----

bool TurnAccepted(const Sj &body) {
    if (!body.is_object() || Text(body, "state") != "ready") return false;
    uint32_t port = Number(body, "udp_port");
    if (port < 1 || port > 65535) return false;
    // The credential must outlive the present by more than 120 s: with the clock at 1000, an
    // expiry of 1120 is refused and 1121 is accepted.
    uint32_t expires = 0;
    if (!krvonline::NumberIf(body, "expires_at", expires) ||
        static_cast<int64_t>(expires) - krvonline::UnixSeconds() <= kTurnLifeMinSeconds)
        return false;
    std::string host = Text(body, "hostname");
    if (host.size() < 2 || host.size() > 253 ||
        host.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.-") != std::string::npos)
        return false;
    for (const char *key : {"username", "credential"}) {
        std::string v = Text(body, key);
        // A zero byte inside the text would end it early when TurnReply formats it with %s, and
        // the credential would be cut short unnoticed.
        if (v.empty() || v.size() > 128 || v.find('\0') != std::string::npos) return false;
    }
    return true;
}

void TurnReply(const Sj &body) {
    d.turnRequest = 0;
    if (TurnAccepted(body)) {
        snprintf(d.turn.server, sizeof d.turn.server, "%s:%u", Text(body, "hostname").c_str(),
                 Number(body, "udp_port"));
        snprintf(d.turn.username, sizeof d.turn.username, "%s", Text(body, "username").c_str());
        snprintf(d.turn.password, sizeof d.turn.password, "%s", Text(body, "credential").c_str());
        d.turnState = TurnState::Ready;
        return;
    }
    // A refused credential is not an error for the room. The search goes on without a relay, and
    // running the descriptor again sends the announcements that were waiting for this state.
    d.turnState = TurnState::Finished;
    if (HasDescriptor()) Metadata(Sj(d.descriptor));
}

// Without "sent" the peer stays unannounced and its 2 s retry time still applies. A rate limit
// moves that time to 15 s from now. The caller has already removed the serial, so AnnouncingTo no
// longer holds the retry back.
void AnnouncementReply(uint32_t peer, const Sj &body, uint64_t now) {
    if (body.is_object() && Text(body, "state") == "sent") d.announced[peer] = true;
    std::string error = Text(body, "error");
    if (!error.empty()) {
        Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err,
                 "krv: discovery: endpoint announcement failed (%s)\n", krvonline::Clean(error).c_str());
        if (error == "RATE_LIMITED") d.retryAt[peer] = now + kRateLimitedMs;
    }
}

void CountsReply(const Sj &body, const char *const *keys, std::atomic<int> *out, size_t n, bool &known) {
    // An error reply keeps the earlier counts and the known flag, so the figures on display do not
    // drop to zero because of one failed request.
    if (!body.is_object() || body.contains("error")) return;
    for (size_t i = 0; i < n; i++) out[i] = static_cast<int>(std::min<uint32_t>(Number(body, keys[i]), kCountsMax));
    known = true;
}

// Handles the reply to an admission or to a room refresh. A temporary error postpones the request,
// and other errors fail the search unless the peer has already been reached.
void RoomReply(bool refresh, const Sj &body, uint64_t now) {
    std::string error = Text(body, "error");
    if (refresh) {
        d.reconcile = 0;
        if (error == "RATE_LIMITED" || error == "SIGNALING_UNAVAILABLE") {
            // A delayed refresh keeps the room as it is and asks again after 15 s for a rate limit
            // or 8 s when signalling is unavailable. The flag makes Poll do so in state 3 too.
            d.refreshRoom = true;
            d.reconcileAt = now + (error == "RATE_LIMITED" ? kRateLimitedMs : kUnavailableMs);
            Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "krv: discovery: room refresh delayed (%s)\n",
                     error.c_str());
            return;
        }
    } else {
        d.init = 0;
        // The first rate limit waits 15 s and the second 30 s; a third one fails the search. The
        // status stays at 1 meanwhile, so the caller just sees a longer search.
        if (error == "RATE_LIMITED" && d.status.state == 1 && !HasDescriptor() &&
            d.admissionRetries < kAdmissionDelaysMax) {
            d.admissionRetryAt = now + (d.admissionRetries == 0 ? kRateLimitedMs : kSecondRateLimitedMs);
            d.admissionRetries++;
            Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err,
                     "krv: discovery: admission delayed (RATE_LIMITED)\n");
            return;
        }
    }
    if (!error.empty()) {
        // In state 3 the peer's address has already been handed out, so a failing room request no
        // longer turns the search into an error.
        if (d.status.state != 3) Fail(error);
        return;
    }
    if (Text(body, "state") == "waiting") {
        d.waiting = true;
        return;
    }
    Metadata(body);
}

void Handle(const Sj &message, uint64_t now) {
    if (!message.is_object()) return;
    auto bodyIt = message.find("body");
    if (bodyIt == message.end()) return;
    const Sj &body = *bodyIt;
    std::string event = Text(message, "event");
    if (event == "krv.ready") {
        // The signalling session is ready again, so earlier announcements no longer count as
        // delivered and replies to open ones are not expected. Clearing all three maps lets the
        // refreshed descriptor announce to every peer anew.
        if (d.on && HasDescriptor()) {
            d.announced.clear();
            d.announcements.clear();
            d.retryAt.clear();
            d.refreshRoom = true;
        }
        return;
    }
    if (event == "krv.room") {
        // A pushed room is accepted only as an update to a known room or as the result of waiting
        // in the queue.
        if (d.on && body.is_object() && (HasDescriptor() || d.waiting)) Metadata(body);
        return;
    }
    if (event == "krv.signal") {
        if (!d.on || !body.is_object() || Text(body, "channel") != "duel" || Text(body, "kind") != "udp") return;
        // A signal that does not fit yet is kept for the next Metadata call, up to 16 of them;
        // further ones are dropped.
        if (TakeSignal(body)) RefreshStatus();
        else if (d.earlySignals.size() < kEarlySignalsMax) d.earlySignals.push_back(body);
        return;
    }
    if (event != "reply") return;
    uint32_t serial = Number(message, "serial");
    // Idle request fields hold 0, so a reply with serial 0 would match one of them and be taken
    // for an answer to a request that was not made.
    if (serial == 0) return;
    if (serial == d.turnRequest) {
        TurnReply(body);
    } else if (auto it = d.announcements.find(serial); it != d.announcements.end()) {
        // The peer is copied out first because erasing the entry invalidates the iterator.
        uint32_t peer = it->second;
        d.announcements.erase(it);
        AnnouncementReply(peer, body, now);
    } else if (serial == d.countsRequest) {
        CountsReply(body, kCountKeys, sCounts, 5, d.countsKnown);
    } else if (serial == d.tagCountsRequest) {
        CountsReply(body, kTagCountKeys, sTagCounts, 3, d.tagCountsKnown);
    } else if ((serial == d.init || serial == d.reconcile) && body.is_object()) {
        RoomReply(serial == d.reconcile, body, now);
    }
}

// Drains at most 64 messages of consumer 0.
void Pump() {
    // The limit bounds the time spent under the lock in one call; what is left waits for the next
    // pump.
    for (int i = 0; i < kPumpMessagesMax; i++) {
        if (KrvSignal_Read(static_cast<int>(SignalConsumer::DuelRooms), sInbox, sizeof sInbox) != 1) return;
        Handle(krvsignal::parse(sInbox), krvonline::Ticks());
    }
}

bool Active(uint32_t generation) { return d.on && generation == d.generation; }

// 1 creates a duel room, 2 joins one as a player, 3 queues for an opponent, 4 joins as a spectator
// and 5 creates a lobby.
bool ValidRole(int role) { return role >= 1 && role <= 5; }

}  // namespace

int KrvDiscovery_Begin(u32 generation, int role, int protocol, u64 content, const char *name, const char *code,
                       const char *addresses, const char *queue) {
    krvonline::DiscoveryGuard guard;
    // All arguments are checked before the record is touched, so a refused call leaves a running
    // search and the armed ranked and lobby choices as they were. The same generation may begin
    // again, an older one may not.
    if (generation < d.generation || !name || !addresses || !ValidRole(role)) return 0;
    Sj local = krvsignal::parse(addresses);
    if (!local.is_array() || local.empty() || local.size() > kLocalAddressesMax) return 0;
    for (const Sj &a : local)
        if (!a.is_string() || a.get_ref<const std::string &>().size() > kEndpointTextMax) return 0;

    d.generation = generation;
    d.on = true;
    d.waiting = false;
    d.status = KrvDiscoveryStatus{};
    d.status.state = 1;
    d.descriptor = Sj();
    d.addresses.clear();
    d.announced.clear();
    d.announcements.clear();
    d.retryAt.clear();
    d.earlySignals.clear();
    d.localAddresses = std::move(local);
    d.reconcile = 0;
    d.reconcileAt = 0;
    d.refreshRoom = false;
    d.sawFight = false;
    d.reportPending = false;

    // Ranked applies only to the queue role, and the arming is used up by this call even if the
    // role is another one. A queue search that is not ranked is a quick one.
    d.ranked = role == 3 && sRankedNext;
    sRankedNext = false;
    sRankedActive = d.ranked;
    d.quick = role == 3 && !d.ranked;
    sRockSeed = 0;
    d.rockEnded = false;

    d.content = Hex16(content);
    // With protocol 7 a plain search sends "krv-duel-7", and a ranked one with rocks available
    // sends "krv-duel-7:result2:rock1". The same text goes into the profile and into a join.
    d.wire = "krv-duel-" + std::to_string(protocol);
    if (d.ranked) {
        d.wire += ":result2";
        if (krvonline::RankedRocksAvailable()) d.wire += ":rock1";
    }

    char shortName[kNameMax + 1];
    CopyText(shortName, sizeof shortName, name);
    std::string rules = queue && *queue ? queue : "S";
    Sj profile{{"capacity", role == 5 ? kLobbyCapacity : kDuelCapacity},
               {"content", d.content},
               {"mode", role == 5 ? "lobby" : "duel"},
               {"name", shortName},
               {"rules", rules},
               {"wire", d.wire}};
    if (role == 5) {
        profile["listed"] = sNextListed;
        if (sNextTournament) profile["rules"] = "public-tournament";
        sNextListed = sNextTournament = false;
    }
    // Ranked fixes the rules to "S", whatever the queue argument says.
    if (d.ranked) {
        profile["ruleset"] = "solo";
        profile["rules"] = "S";
        profile["abandonment_version"] = 2;
    }
    if (d.quick) profile["rock_version"] = 1;
    d.profile = profile;

    uint64_t now = krvonline::Ticks();
    d.began = now;
    d.leaseAt = now + kLeaseMs;

    // Leaves whatever room an earlier search still holds before asking for a new one. The serial
    // is not stored, so the reply matches nothing in Handle and is ignored.
    if (!krvonline::OpenService() || !Rpc("leave", Sj::object(), NextSerial())) {
        d.on = false;
        sRankedActive = false;
        return 0;
    }
    d.admissionRetryAt = 0;
    d.admissionRetries = 0;
    d.turnState = TurnState::NoPeer;
    d.turnRequest = 0;
    d.turn = KrvRoomTurn{};
    if (role == 1 || role == 5 || role == 3) {
        d.admissionOp = role == 3 ? "queue" : "create";
        d.admissionArgs = profile;
    } else {
        d.admissionOp = "join";
        d.admissionArgs = Sj{{"code", code ? code : ""},
                             {"content", d.content},
                             {"name", shortName},
                             {"role", role == 4 ? "spectator" : "player"},
                             {"wire", d.wire}};
    }
    return RequestAdmission();
}

int KrvDiscovery_Poll(u32 generation, KrvDiscoveryStatus *out) {
    krvonline::DiscoveryGuard guard;
    if (!out || !Active(generation)) return 0;
    Pump();
    if (!Active(generation)) return 0;
    uint64_t now = krvonline::Ticks();

    // Clearing the serial along with the state makes a credential that arrives after the deadline
    // go unrecognised, so it cannot move the state back from Finished.
    if (d.turnState == TurnState::Requesting && now >= d.turnDeadline) {
        d.turnState = TurnState::Finished;
        d.turnRequest = 0;
        if (HasDescriptor()) Metadata(Sj(d.descriptor));
    }
    if (d.admissionRetryAt && now >= d.admissionRetryAt) {
        // If the command is refused, another try follows in 1 s, and this does not use up one of
        // the two rate-limit delays. Once the search has left state 1 the postponed admission is
        // dropped.
        bool refused = d.status.state == 1 && !RequestAdmission();
        d.admissionRetryAt = refused ? now + kRefusedRetryMs : 0;
    }
    // Up to state 2 the room is fetched every 3.5 s, which makes up for a missed push. In state 3
    // it is fetched only on request. One fetch is open at a time, and reconcileAt also carries the
    // longer delays set by RoomReply.
    if (HasDescriptor() && d.status.state > 0 && (d.refreshRoom || d.status.state <= 2) && !d.reconcile &&
        now >= d.reconcileAt) {
        d.reconcile = NextSerial();
        d.reconcileAt = now + kRefreshMs;
        if (Rpc("get", Sj::object(), d.reconcile)) d.refreshRoom = false;
        else d.reconcile = 0;
    }
    if (now >= d.leaseAt) {
        d.leaseAt = now + kLeaseMs;
        // Once a minute a waiting search renews its place by sending the admission again, unless
        // one is already open or postponed; a host renews its room. Guests send nothing.
        if (d.waiting && !d.init && !d.admissionRetryAt) RequestAdmission();
        else if (HasDescriptor() && Number(d.descriptor, "self") == 1) Rpc("lease", Sj::object(), NextSerial());
    }
    // A search still in state 1 fails only when signalling is down and more than 45 s have passed
    // since Begin. A postponed admission is exempt, since its waiting time is intended.
    if (d.status.state == 1 && !d.admissionRetryAt && KrvSignal_Status() < 0 && now - d.began > kSignalDownMs)
        Fail("SIGNALING_UNAVAILABLE");
    if (HasDescriptor()) {
        // The loop only notes that a retry is due, because Metadata changes retryAt and would
        // upset the iteration.
        bool due = false;
        for (const auto &[peer, at] : d.retryAt)
            if (!Announced(peer) && now >= at && !AnnouncingTo(peer)) due = true;
        if (due) Metadata(Sj(d.descriptor));
    }
    *out = d.status;
    return 1;
}

void KrvDiscovery_End(u32 generation) {
    krvonline::DiscoveryGuard guard;
    if (!Active(generation)) return;
    // A search still in the queue is cancelled before the leave is sent.
    if (d.waiting) Rpc("cancel", Sj::object(), NextSerial());
    std::string roomGeneration = Text(d.descriptor, "generation");
    Rpc("leave", roomGeneration.empty() ? Sj::object() : Sj{{"generation", roomGeneration}}, NextSerial());
    d.earlySignals.clear();
    // Wipes a credential that was not collected. The status is left alone, and clearing the
    // request below makes a late credential reply go unnoticed.
    d.turn = KrvRoomTurn{};
    d.on = false;
    d.turnRequest = 0;
    sRankedActive = false;
    sRockSeed = 0;
}

// Hands the credential out once: the stored copy is wiped and the state moves on, so a second call
// returns 0. The caller must then report through KrvDiscovery_TurnReady, since Allocating has no
// deadline here and holds back announcements and peer addresses.
int KrvDiscovery_TakeTurn(u32 generation, KrvRoomTurn *out) {
    krvonline::DiscoveryGuard guard;
    if (!out || !Active(generation) || d.turnState != TurnState::Ready) return 0;
    *out = d.turn;
    d.turn = KrvRoomTurn{};
    d.turnState = TurnState::Allocating;
    return 1;
}

// Call this after a failed allocation too, with a null address, to let the announcements go out. A
// relay address is added only while the list has at most three entries, because the receiving side
// refuses a list of more than four.
void KrvDiscovery_TurnReady(u32 generation, const char *address) {
    krvonline::DiscoveryGuard guard;
    if (!Active(generation) || d.turnState != TurnState::Allocating) return;
    if (address && strlen(address) <= kEndpointTextMax && d.localAddresses.size() <= 3)
        d.localAddresses.push_back(address);
    d.turnState = TurnState::Finished;
    if (HasDescriptor()) Metadata(Sj(d.descriptor));
}

void KrvDiscovery_CreatePrivacy(int listed, int tournament) {
    krvonline::DiscoveryGuard guard;
    sNextListed = listed != 0;
    sNextTournament = tournament != 0;
}

// Pumps the messages itself, so counts arrive even when no search is being polled. It returns the
// latest known figures at once and asks for new ones every 30 s; the result is 0 until a first
// good reply.
int KrvDiscovery_Counts(int protocol, u64 content, int out[5]) {
    krvonline::DiscoveryGuard guard;
    Pump();
    uint64_t now = krvonline::Ticks();
    if (!d.countsAsked || now - d.lastCounts >= kCountsEveryMs) {
        d.countsAsked = true;
        d.lastCounts = now;
        uint32_t serial = NextSerial();
        Sj args{{"content", Hex16(content)}, {"wire", "krv-duel-" + std::to_string(protocol)}};
        // A refused command stores 0, and the time set above still delays the next attempt by 30
        // s.
        d.countsRequest = Rpc("counts", args, serial) ? serial : 0;
    }
    if (out)
        for (int i = 0; i < 5; i++) out[i] = sCounts[i].load();
    return d.countsKnown ? 1 : 0;
}

int KrvDiscovery_TagCounts(u64 content, int out[3]) {
    krvonline::DiscoveryGuard guard;
    Pump();
    uint64_t now = krvonline::Ticks();
    if (!d.tagCountsAsked || now - d.lastTagCounts >= kCountsEveryMs) {
        d.tagCountsAsked = true;
        d.lastTagCounts = now;
        uint32_t serial = NextSerial();
        Sj args{{"content", Hex16(content)}, {"wire", "krv-p2p-2"}};
        d.tagCountsRequest = Rpc("counts", args, serial) ? serial : 0;
    }
    if (out)
        for (int i = 0; i < 3; i++) out[i] = sTagCounts[i].load();
    return d.tagCountsKnown ? 1 : 0;
}

// Looks the name up among the room's players and stops at the first match. The result is 1 if that
// member has a card, a ranked record or both.
int Port_ProfileCardForPlayer(const char *name, KrvProfileCard *out) {
    if (!out) return 0;
    *out = KrvProfileCard{};
    // The overlay asks for its own player's card with no name.
    if (!name) return krvonline::OwnCard(out);
    krvonline::DiscoveryGuard guard;
    const Sj *members = Members();
    if (!d.on || !*name || !members) return 0;
    int found = 0;
    EachMember(*members, [&](const Sj &m) {
        if (Text(m, "name") != name || Text(m, "role") != "player") return true;
        auto card = m.find("card");
        if (card != m.end() && card->is_object()) {
            *out = krvonline::ProfileCard(*card);
            found = 1;
        }
        // The record is filled in after the card because assigning the card replaces the whole
        // structure. It is read in ranked searches only, and both numbers must be integers.
        auto wins = m.find("wins"), losses = m.find("losses");
        if (d.ranked && wins != m.end() && losses != m.end() && wins->is_number_integer() &&
            losses->is_number_integer()) {
            auto clamp = [](const Sj &v) {
                // A large unsigned value is limited before the conversion, since it could turn
                // negative as int64_t. So 5000000 gives 1000000, and -3 gives 0.
                int64_t n = v.is_number_unsigned()
                                ? static_cast<int64_t>(std::min<uint64_t>(v.get<uint64_t>(), kRecordMax))
                                : v.get<int64_t>();
                return static_cast<int>(std::clamp<int64_t>(n, 0, kRecordMax));
            };
            out->rankedWins = clamp(*wins);
            out->rankedLosses = clamp(*losses);
            out->hasRankedRecord = 1;
            found = 1;
        }
        return false;
    });
    return found;
}

// Gives -1 when there is no ranked search, no such player or no readable rating, so a real rating
// of 0 stays distinct. Values above 100000 are cut to that.
int Port_RankedRivalPoints(const char *name) {
    if (!name || !*name) return -1;
    krvonline::DiscoveryGuard guard;
    const Sj *members = Members();
    if (!d.on || !d.ranked || !members) return -1;
    int rating = -1;
    EachMember(*members, [&](const Sj &m) {
        if (Text(m, "name") != name || Text(m, "role") != "player") return true;
        uint32_t value = 0;
        if (krvonline::NumberIf(m, "rating", value)) rating = static_cast<int>(std::min(value, kRatingMax));
        return false;
    });
    return rating;
}

// Only arms or disarms the next Begin; a search already running keeps its kind.
void Port_RankedSearch(int selected) {
    krvonline::DiscoveryGuard guard;
    sRankedNext = selected != 0;
}

int Port_RankedActive() { return sRankedActive.load() ? 1 : 0; }

int Port_RankedRockSeed() { return sRockSeed.load(); }

namespace krvonline {

void DiscoveryResetForTest() {
    DiscoveryGuard guard;
    d = Discovery{};
    // Serials start over as well, so a test can expect 20001 for the first request after a reset.
    sSerial = kSerialBase;
    sNextListed = sNextTournament = sRankedNext = false;
    for (auto &c : sCounts) c = 0;
    for (auto &c : sTagCounts) c = 0;
    sRankedActive = false;
    sRockSeed = 0;
}

// Copies sizes and serials under the lock, so a test gets one consistent picture. turnState is
// given as a number, from 0 for NoPeer to 4 for Finished.
DiscoveryView DiscoveryViewForTest() {
    DiscoveryGuard guard;
    return DiscoveryView{d.on,
                         d.waiting,
                         d.refreshRoom,
                         HasDescriptor(),
                         static_cast<int>(d.turnState),
                         d.init,
                         d.reconcile,
                         d.turnRequest,
                         d.admissionRetryAt,
                         d.reconcileAt,
                         d.leaseAt,
                         d.admissionRetries,
                         d.addresses.size(),
                         d.announced.size(),
                         d.announcements.size(),
                         d.retryAt.size(),
                         d.earlySignals.size(),
                         d.localAddresses.size(),
                         d.wire};
}

}  // namespace krvonline
