// The matchmaking web service's flows, one per search role: quick match, hosting a room code,
// keeping a lobby announced, joining or watching by code, and following a found room for the
// host's relayed address. Each runs on the search thread after its preamble; its waits end the
// thread quietly once the search is no longer current. Answers are read as text and what they
// hold is data: names and error words go into the status, never into a format.
#include <cstdio>
#include <cstring>

#include "netplay/net_match_internal.h"
#include "port/core/env.h"
#include "port/netplay/net_relay.h"
#include "port/netplay/net_sign.h"

namespace {
// HostPollBody and QuickBody write up to this many bytes through a bare pointer, so a buffer
// handed to them must be declared with this size.
constexpr int kBodyMax = 1024;
constexpr int kHostPolls = 165;  // 10 minutes: the codes' lifetime
// The first 30 waits take 2 s and the remaining 135 take 4 s: 60 + 540 = 600 s, the ten minutes
// above, not counting the time the requests take. Changing one of these four numbers means working
// out kHostPolls again.
constexpr int kHostPollsFast = 30;
constexpr int kHostPollFastMs = 2000, kHostPollMs = 4000;
constexpr int kDirectWaitMs = 4000, kDirectWaitRelayOnlyMs = 200;
constexpr int kRelayDoneWaitMs = 25000;
constexpr int kKeepPollMs = 5000;
// A lobby's wait is cut into steps, 4000 / 100 = 40 of them, so that a request for a relay is
// noticed within about 100 ms instead of 4 s.
constexpr int kLobbyFirstMs = 100, kLobbyPollMs = 4000, kLobbyStepMs = 100;
// Follow waits 3 s once and then 2 s ten times, 23 s in all. kRelayDoneWaitMs is longer, so a host
// that is not kept for spectators holds its room through those waits.
constexpr int kFollowPolls = 11;
constexpr int kFollowFirstMs = 3000, kFollowMs = 2000;
constexpr int kAllocatePauseMs = 80;
// MatchAnswer_Str refuses a value that does not fit with its terminator. A credential of 160
// characters or more therefore counts as missing and is never used cut short.
constexpr int kServerMax = 128, kCredentialMax = 160;

constexpr const char *kUnreachable = "The matchmaking service could not be reached (is the network up?).";
constexpr const char *kUpdate = "Update available. Online servers are unreachable until you update.";
constexpr const char *kClock = "This computer's clock is wrong: set its date and time, then try again.";
constexpr const char *kNoAnswer = "The matchmaking service gave no answer.";
constexpr const char *kNobody = "Nobody joined: the room code has run out. Host again for a new one.";
constexpr const char *kLobbyGone =
    "The lobby's room code has run out (the matchmaking service no longer knows it). Members by address can still "
    "come.";

// The pair that names a room in the requests made after it was given out. Hosting refuses an
// answer in which either one is missing or empty.
struct Room {
    char code[kMatchCodeMax + 1];
    char key[kMatchKeyMax + 1];
};

// Relay credentials on their way from an answer to Relay_Allocate. They stay on the stack, and
// each function that declares one wipes it before it goes out of scope.
struct Turn {
    char server[kServerMax];
    char username[kCredentialMax];
    char credential[kCredentialMax];
};

// A plain substring search over the whole answer, with no notion of keys and values. Where the
// place matters, callers pass the quotes and the key as well, as in "role":"join".
bool Has(const char *answer, const char *word) { return MatchAnswer_Has(answer, word) != 0; }

bool NoRelay() { return Port_GetEnv(Sw::NoRelay) != nullptr; }

// A text cut to its field (the fields hold what the wire allows; a longer text is cut, never run over).
void Copy(char *dst, size_t size, const char *src) {
    // Without this, size - 1 would wrap round to a huge length.
    if (!size) return;
    // At most size - 1 characters are taken, which leaves room for the terminator. A null source
    // gives an empty text.
    const size_t n = src ? strnlen(src, size - 1) : 0;
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
}

// The key message: the clock text when a signing build was refused for its time.
const char *KeyRefused(const char *answer, const char *text) {
    return Sign_HasKey() && Has(answer, "\"why\":\"time\"") ? kClock : text;
}

// The answer buffer must hold kMatchAnswerMax bytes. True does not mean that the service agreed:
// refusals are read from the answer's text, and callers look for the error words themselves.
bool Post(const MatchSearch &s, const char *op, const char *body, char *answer) {
    return MatchHttp_Post(s.base, op, body, answer, kMatchAnswerMax) != 0;
}

// All three items are needed, and reading stops at the first one missing. On false, t may already
// hold some of them, which is why callers wipe it on failure too.
bool TurnItems(const char *answer, Turn *t) {
    return MatchAnswer_Str(answer, "server", t->server, sizeof t->server) &&
           MatchAnswer_Str(answer, "username", t->username, sizeof t->username) &&
           MatchAnswer_Str(answer, "credential", t->credential, sizeof t->credential);
}

// Writing through a volatile pointer keeps the compiler from dropping the zeroing of an object
// that is about to go out of scope.
void WipeTurn(Turn &t) {
    volatile char *p = reinterpret_cast<volatile char *>(&t);
    for (size_t i = 0; i < sizeof t; i++) p[i] = 0;
}

// "relay: <lead>the service gave access" or "... gave no access: <its reason>" (QOR_RELAY_LOG).
void LogTurn(const char *lead, const char *answer) {
    if (!Port_GetEnv(Sw::RelayLog)) return;
    const bool access = Has(answer, "\"turn\"");
    char why[160] = "";
    // The reason stays empty when the answer has none or when it does not fit.
    if (!access) MatchAnswer_Str(answer, "noRelay", why, sizeof why);
    // Control characters, line breaks among them, would disturb the log line. The unsigned cast
    // keeps bytes of 128 and above, such as UTF-8 text, from comparing as negative and being
    // replaced.
    for (char *c = why; *c; c++)
        if (static_cast<unsigned char>(*c) < 32) *c = '?';
    fprintf(stderr, "relay: %sthe service %s%s\n", lead,
            access ? "gave access" : "gave no access: ", access ? "" : why);
}

// Called inside Match_Write callbacks, as it changes the shared status. Address slots past the new
// count keep their old text, so readers must go by peerCount. An answer without a region leaves
// the stored region alone.
void StorePeer(MatchStatus &st, const MatchPeer &p, const char *answer) {
    Copy(st.peerName, sizeof st.peerName, p.name);
    for (int i = 0; i < p.count; i++) memcpy(st.peerAddr[i], p.addr[i], sizeof st.peerAddr[i]);
    st.peerCount = p.count;
    char region[sizeof st.region];
    if (MatchAnswer_Str(answer, "region", region, sizeof region)) memcpy(st.region, region, sizeof region);
}

// Order counts: the same addresses listed in another order are taken as a change.
bool SamePeers(const MatchPeer &a, const MatchPeer &b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; i++)
        if (strcmp(a.addr[i], b.addr[i]) != 0) return false;
    return true;
}

// Replaces nothing locally; it tells the service the direct addresses plus the relayed one, marked
// with the "relay=" prefix that MatchAddr_Parse recognises. s.relayAddr must be set before the
// call. The answer is not looked at.
void SendAddrs(const MatchSearch &s, const Room &r) {
    char body[kBodyMax], answer[kMatchAnswerMax];
    // s.addrs goes in as it stands, so it must already be a comma-separated list of quoted strings
    // with at least one entry.
    snprintf(body, sizeof body, "{\"code\":\"%s\",\"key\":\"%s\",\"addrs\":[%s,\"relay=%s\"]}", r.code, r.key, s.addrs,
             s.relayAddr);
    Post(s, "addrs", body, answer);
}

// Allocates a relay on the game socket; `hold`: the game thread may be reading it, so the socket is
// asked for first.
bool Allocate(MatchSearch &s, Turn &t, bool hold) {
    if (hold) Match_HoldSocket(kAllocatePauseMs);
    char out[64] = "";
    // The search may have ended while the socket was being asked for, so this is tested again
    // before any relay traffic is sent.
    const bool ok = Match_Current() && Relay_Allocate(s.sock, t.server, t.username, t.credential, out, sizeof out) == 1;
    // Released on success and failure alike, to pair with the hold above.
    if (hold) Match_ReleaseSocket();
    WipeTurn(t);
    // Set only on success: elsewhere a non-empty relayAddr means that this search already has a
    // relay and must not ask for another.
    if (ok) Copy(s.relayAddr, sizeof s.relayAddr, out);
    return ok;
}

// `keep` implies watching, whatever `watch` says. The body stays the same for a room's whole life,
// so callers build it once and send it with each poll and with the leave.
void HostPollBody(const Room &r, bool watch, bool keep, char *body) {
    if (keep) snprintf(body, kBodyMax, "{\"code\":\"%s\",\"key\":\"%s\",\"watch\":true,\"keep\":true}", r.code, r.key);
    else snprintf(body, kBodyMax, "{\"code\":\"%s\",\"key\":\"%s\"%s}", r.code, r.key, watch ? ",\"watch\":true" : "");
}

void ReadWatchers(const char *answer) {
    // One table per thread, kept off the stack.
    static thread_local char list[kMatchWatchersMax][kMatchWatcherText];
    const int n = MatchAnswer_Watchers(answer, list, kMatchWatchersMax);
    // -1 means no list or a malformed one, and the list handed over earlier then stands. 0 is a
    // real answer, an empty list, and is passed on.
    if (n >= 0) Match_TakeWatchers(list, n);
}

void Leave(const MatchSearch &s, const char *body) {
    char answer[kMatchAnswerMax];
    Post(s, "leave", body, answer);
}

// After a room was found: the host's relayed address may come a little later.
void Follow(const MatchSearch &s, const char *found, const char *code) {
    Room r{};
    // Both the key and the code are needed to poll. QuickJoin passes an empty code when the answer
    // had none, and following then ends here.
    if (!MatchAnswer_Str(found, "key", r.key, sizeof r.key) || !code || !*code) return;
    Copy(r.code, sizeof r.code, code);
    MatchPeer known;
    // The result can be ignored: `known` is cleared first, so an answer without a peer leaves a
    // count of 0 to compare with.
    MatchAnswer_Peer(found, &known);
    char body[kBodyMax], answer[kMatchAnswerMax];
    snprintf(body, sizeof body, "{\"code\":\"%s\",\"key\":\"%s\"}", r.code, r.key);
    for (int i = 0; i < kFollowPolls; i++) {
        if (!Match_Wait(i == 0 ? kFollowFirstMs : kFollowMs)) return;
        // A failed request still uses up one of the polls, so the loop stays bounded when the
        // network is down.
        if (!Post(s, "poll", body, answer)) continue;
        if (Has(answer, "no room")) return;
        MatchPeer now;
        if (!MatchAnswer_Peer(answer, &now)) continue;
        bool relayed = false;
        for (int k = 0; k < now.count; k++) relayed = relayed || strncmp(now.addr[k], "relay=", 6) == 0;
        // Both tests are needed. If the first answer listed A and a poll lists A and relay=R, the
        // status is updated; if the first answer already held relay=R, the same list coming back
        // is no news.
        if (relayed && !SamePeers(now, known)) {
            Match_Write([&](MatchStatus &st) {
                for (int k = 0; k < now.count; k++) memcpy(st.peerAddr[k], now.addr[k], sizeof st.peerAddr[k]);
                st.peerCount = now.count;
                // Raised in the same write as the addresses, so whoever sees the new number under
                // the status's guard finds the new list with it.
                st.addrGen++;
            });
            return;
        }
    }
}

// A found room by quick match: stored, then followed.
void QuickJoin(const MatchSearch &s, const char *answer, const MatchPeer &peer) {
    char code[kMatchCodeMax + 1] = "";
    MatchAnswer_Str(answer, "code", code, sizeof code);
    Match_Write([&](MatchStatus &st) {
        StorePeer(st, peer, answer);
        st.role = kMatchJoin;
        st.state = kMatchFound;
        if (code[0]) Copy(st.code, sizeof st.code, code);
    });
    Follow(s, answer, code);
}

// With a room, the search is repeated on behalf of a host that is already waiting, and its code
// and key go along. Without one it is a fresh search.
void QuickBody(const MatchSearch &s, const Room *room, char *body) {
    // Whole seconds since the search began, 12700 ms giving 12. A new room does not restart the
    // count.
    const int waited = static_cast<int>((Match_NowMs() - s.startMs) / 1000);
    char tail[96];
    if (room) snprintf(tail, sizeof tail, ",\"code\":\"%s\",\"key\":\"%s\"", room->code, room->key);
    else snprintf(tail, sizeof tail, "%s", s.relayAddr[0] ? ",\"relay\":false" : "");
    snprintf(body, kBodyMax,
             "{\"v\":%d,\"rel\":%d,\"name\":\"%s\",\"addrs\":[%s],\"queue\":\"%s\",\"who\":\"%s\",\"waited\":%d,"
             "\"area\":\"%s\"%s}",
             static_cast<int>(s.version), kMatchRelease, s.name, s.addrs, s.queue, Match_Searcher(), waited, s.area,
             tail);
}

void KeepLobby(MatchSearch &s, const Room &r) {
    MatchClient &c = Match_Client();
    char body[kBodyMax], answer[kMatchAnswerMax];
    HostPollBody(r, true, true, body);
    for (bool first = true;; first = false) {
        // The wait is cut short when the lobby asks for a relay.
        for (int left = first ? kLobbyFirstMs : kLobbyPollMs; left > 0 && c.relayAsk.load() != 1; left -= kLobbyStepMs)
            if (!Match_Wait(kLobbyStepMs)) break;
        // A failed wait only leaves the inner loop, so the end of the search is acted on here,
        // where the room is also given up at the service.
        if (!Match_Current()) {
            Leave(s, body);
            return;
        }
        int asked = 1;
        // The exchange comes first so that an ask is used up even when a relay is already held or
        // relays are turned off. Left at 1, it would cut each later wait to nothing and the polls
        // would follow one another without pause.
        if (c.relayAsk.compare_exchange_strong(asked, 2) && !s.relayAddr[0] && !NoRelay()) {
            char relay[kBodyMax];
            snprintf(relay, sizeof relay, "{\"code\":\"%s\",\"key\":\"%s\"}", r.code, r.key);
            Turn t{};
            if (Post(s, "relay", relay, answer)) {
                LogTurn("the lobby asked for one: ", answer);
                if (TurnItems(answer, &t) && Allocate(s, t, true)) {
                    SendAddrs(s, r);
                    // Raised only after the service has been sent the new address.
                    c.relayGen++;
                }
            }
            WipeTurn(t);
        }
        // A poll that fails is simply tried again after the next wait; only "no room" or the end
        // of the search closes the lobby.
        if (!Post(s, "poll", body, answer)) continue;
        ReadWatchers(answer);
        if (Has(answer, "no room")) {
            Match_Fail(kLobbyGone);
            return;
        }
    }
}

// A host's wait after its joiner came: a relay when the direct ways may stay silent, then the room
// kept for spectators or left.
void Joined(MatchSearch &s, const Room &r, const char *pollBody) {
    char answer[kMatchAnswerMax];
    if (!s.relayAddr[0] && !NoRelay()) {
        // The wait comes first in the condition: if the search ends during it, no relay is asked
        // for. Relay-only play has no direct ways to wait for, hence the 200 ms.
        if (Match_Wait(Port_EnvOn(Sw::RelayOnly) ? kDirectWaitRelayOnlyMs : kDirectWaitMs) &&
            Post(s, "relay", pollBody, answer)) {
            LogTurn("asked for when the direct ways stayed silent: ", answer);
            Turn t{};
            if (TurnItems(answer, &t) && Allocate(s, t, true)) {
                SendAddrs(s, r);
                Match_Write([](MatchStatus &st) { st.relayGen++; });
            }
            WipeTurn(t);
        }
    }
    // The room is kept a while longer so that the joiner, still polling in Follow, can pick up the
    // relayed address before the leave below.
    if (!s.watch) Match_Wait(kRelayDoneWaitMs);
    char keep[kBodyMax];
    HostPollBody(r, true, true, keep);
    if (s.watch)
        while (Match_Wait(kKeepPollMs)) {
            if (!Post(s, "poll", keep, answer)) continue;
            ReadWatchers(answer);
            if (Has(answer, "no room")) break;
        }
    // Reached from each way out of the waits, an ended search included. The body sent matches the
    // mode in which the room was kept.
    Leave(s, s.watch ? keep : pollBody);
}

// SearchAgain is returned only for quick match, when its room ran out or the service no longer
// knew it; Quick then starts a fresh search.
enum class Hosted { Ended, SearchAgain };

// Hosting a room (roles 1, 3 and 5); `given` is the quick-match answer that made this side host.
Hosted Hosting(MatchSearch &s, const char *given, int again) {
    char answer[kMatchAnswerMax], body[kBodyMax];
    if (given) {
        // Copied because this function reuses its own buffer for later answers.
        Copy(answer, sizeof answer, given);
    } else {
        snprintf(body, sizeof body, "{\"v\":%d,\"rel\":%d,\"name\":\"%s\",\"addrs\":[%s]%s}",
                 static_cast<int>(s.version), kMatchRelease, s.name, s.addrs,
                 s.role == kMatchLobby ? ",\"lobby\":true" : "");
        if (!Post(s, "host", body, answer)) {
            Match_Fail(kUnreachable);
            return Hosted::Ended;
        }
    }
    Room r{};
    if (!MatchAnswer_Str(answer, "code", r.code, sizeof r.code) ||
        !MatchAnswer_Str(answer, "key", r.key, sizeof r.key) || !r.code[0] || !r.key[0]) {
        // The first match wins, so the order of these tests decides which message is shown when an
        // answer holds several of the words.
        const char *why =
            Has(answer, "no lobbies")
                ? "The matchmaking service does not take lobbies yet. A lobby by address (a port) still works."
            : Has(answer, "\"old\"") ? kUpdate
            : Has(answer, "\"build key\"")
                ? KeyRefused(answer,
                             "Room codes need an official release of the game. Playing by address "
                             "still works.")
            : Has(answer, "busy") ? "Too many rooms from this address; try again in a few minutes."
                                  : "The matchmaking service gave no room.";
        Match_Fail(why);
        return Hosted::Ended;
    }
    // A relay at once: the one this thread already has, or one from the answer's credentials.
    Turn t{};
    if (s.relayAddr[0]) {
        SendAddrs(s, r);
    } else if (TurnItems(answer, &t) && !NoRelay()) {
        LogTurn("", answer);
        // The status does not say hosting yet, so the socket is used without asking for it first,
        // unlike in KeepLobby and Joined.
        if (Allocate(s, t, false)) SendAddrs(s, r);
    } else if (Has(answer, "noRelay")) {
        LogTurn("", answer);
    }
    WipeTurn(t);
    if (!Match_Write([&](MatchStatus &st) {
            Copy(st.code, sizeof st.code, r.code);
            st.role = kMatchHost;
            st.state = kMatchHosting;
        }))
        return Hosted::Ended;
    if (s.role == kMatchLobby) {
        KeepLobby(s, r);
        return Hosted::Ended;
    }
    char pollBody[kBodyMax];
    HostPollBody(r, s.watch != 0, false, pollBody);
    u64 lastSearch = Match_NowMs();
    for (int poll = 0; poll < kHostPolls; poll++) {
        if (!Match_Wait(poll < kHostPollsFast ? kHostPollFastMs : kHostPollMs)) {
            Leave(s, pollBody);
            return Hosted::Ended;
        }
        // `again` is in seconds, and 0 turns the repeated search off. It is tested only after a
        // poll's wait: with 5 and waits of 2 s, the first repeat comes at about 6 s.
        if (s.role == kMatchQuick && again > 0 && Match_NowMs() - lastSearch >= static_cast<u64>(again) * 1000) {
            // Set before the request, so a failed one is not repeated until the full interval has
            // passed again.
            lastSearch = Match_NowMs();
            QuickBody(s, &r, body);
            if (Post(s, "quick", body, answer)) {
                Match_Write([](MatchStatus &st) { st.searches++; });
                MatchPeer peer;
                if (Has(answer, "\"role\":\"join\"") && MatchAnswer_Peer(answer, &peer)) {
                    // This side's own room is given up before the other is followed, since
                    // QuickJoin may stay in its waits for 23 s or more.
                    Leave(s, pollBody);
                    QuickJoin(s, answer, peer);
                    return Hosted::Ended;
                }
                if (Has(answer, "\"error\":\"no room\"")) break;
            }
        }
        if (!Post(s, "poll", pollBody, answer)) continue;
        ReadWatchers(answer);
        if (Has(answer, "no room")) break;
        MatchPeer peer;
        if (MatchAnswer_Peer(answer, &peer)) {
            if (!Match_Write([&](MatchStatus &st) {
                    StorePeer(st, peer, answer);
                    st.state = kMatchFound;
                }))
                return Hosted::Ended;
            Joined(s, r, pollBody);
            return Hosted::Ended;
        }
    }
    // Reached when the polls have run out or the service no longer knows the room.
    Leave(s, pollBody);
    if (s.role == kMatchQuick) return Hosted::SearchAgain;
    Match_Fail(kNobody);
    return Hosted::Ended;
}

void Quick(MatchSearch &s) {
    char answer[kMatchAnswerMax], body[kBodyMax];
    for (;;) {
        QuickBody(s, nullptr, body);
        if (!Post(s, "quick", body, answer)) {
            Match_Fail(kUnreachable);
            return;
        }
        // Counted once the service has answered, whatever it said.
        if (!Match_Write([](MatchStatus &st) { st.searches++; })) return;
        MatchPeer peer;
        if (Has(answer, "\"role\":\"join\"") && MatchAnswer_Peer(answer, &peer)) {
            QuickJoin(s, answer, peer);
            return;
        }
        // The bare word "error" is tested last, as it would also match answers that carry a more
        // exact reason.
        if (!Has(answer, "\"role\":\"host\"")) {
            const char *why = Has(answer, "\"old\"") ? kUpdate
                              : Has(answer, "\"build key\"")
                                  ? KeyRefused(answer, "Quick match needs an official release of the game.")
                              : Has(answer, "busy") ? "Too many searches from this address; try again in a few minutes."
                              : Has(answer, "bad request") || Has(answer, "error")
                                  ? "The matchmaking service does not know quick match yet."
                                  : kNoAnswer;
            Match_Fail(why);
            return;
        }
        const long long again = MatchAnswer_Int(answer, "again", 0);
        const long long widen = MatchAnswer_Int(answer, "widen", 0);
        // Limited to 0..1000 before the cast: MatchAnswer_Int can return values up to 10^18, which
        // an int cannot hold.
        Match_Write([&](MatchStatus &st) { st.widen = static_cast<int>(widen < 0 ? 0 : widen > 1000 ? 1000 : widen); });
        // `again` is limited to an hour in the same way. Only a lost or expired room brings the
        // loop round to a new search.
        if (Hosting(s, answer, again < 0 ? 0 : again > 3600 ? 3600 : static_cast<int>(again)) != Hosted::SearchAgain)
            return;
    }
}

void JoinOrWatch(MatchSearch &s) {
    const bool watch = s.role == kMatchWatch;
    char answer[kMatchAnswerMax], body[kBodyMax];
    snprintf(body, sizeof body, "{\"v\":%d,\"rel\":%d,\"lobby\":1,\"code\":\"%s\",\"name\":\"%s\",\"addrs\":[%s]}",
             static_cast<int>(s.version), kMatchRelease, s.code, s.name, s.addrs);
    if (!Post(s, watch ? "watch" : "join", body, answer)) {
        Match_Fail(kUnreachable);
        return;
    }
    MatchPeer peer;
    // A peer in the answer is what marks success; the error words below are looked at only without
    // one.
    if (MatchAnswer_Peer(answer, &peer)) {
        const bool lobby = Has(answer, "\"lobby\":true");
        if (!Match_Write([&](MatchStatus &st) {
                StorePeer(st, peer, answer);
                st.state = kMatchFound;
                st.lobby = lobby ? 1 : 0;
                // A watcher keeps the role it came with.
                if (!watch) st.role = kMatchJoin;
            }))
            return;
        // Joiners, and watchers of a lobby, go on to look for a relayed address. A watcher of an
        // ordinary room is finished here.
        if (!watch || lobby) Follow(s, answer, s.code);
        return;
    }
    const char *why;
    if (Has(answer, "\"old\"")) why = kUpdate;
    else if (Has(answer, "\"build key\""))
        why = KeyRefused(answer,
                         watch ? "Room codes need an official release of the game. Watching by address still works."
                               : "Room codes need an official release of the game. Playing by address still works.");
    else if (Has(answer, "version"))
        why = watch ? "The host's game is a different version: watching needs the same release as the host's."
                    : "The host's game is a different version: both players need the same release.";
    else if (Has(answer, "full"))
        why = watch ? "Too many have asked to watch that room in the last two minutes; try again soon."
                    : "Someone has already joined that room.";
    else if (Has(answer, "no room"))
        why = watch
                  ? "No room with that code, or the matchmaking service does not take spectators yet. (Codes last ten "
                    "minutes; a host on 0.1.38.7 or older gives its room up when the match begins.)"
                  : "No room with that code (codes last ten minutes).";
    else if (Has(answer, "busy"))
        why = watch ? "Too many wrong codes from this address; try again in an hour."
                    : "Too many wrong codes from this address, or too many joining that lobby at once; try again soon.";
    else if (watch && Has(answer, "error"))
        why = "The matchmaking service does not take spectators yet. Watching by address still works.";
    else why = kNoAnswer;
    Match_Fail(why);
}
}  // namespace

// Runs one search to its end on the calling thread. Hosting's result is dropped because its
// SearchAgain is for quick match only; it tells a lobby from a plain room by s.role.
void MatchFlow_Run(MatchSearch &s) {
    switch (s.role) {
    case kMatchQuick: Quick(s); break;
    case kMatchHost:
    case kMatchLobby: Hosting(s, nullptr, 0); break;
    case kMatchJoin:
    case kMatchWatch: JoinOrWatch(s); break;
    default: Match_Fail("The matchmaking could not be started."); break;
    }
}
