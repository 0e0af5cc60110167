// The TURN relay client: allocation with the long-term credential login, permissions, channels
// and their refresh, and the wrapping of peer datagrams. Messages are built in fixed stack buffers.
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "netplay/net_relay_internal.h"
#include "port/core/env.h"

namespace {
// Obtains a relayed address from a TURN server, then carries peer datagrams through it over the
// caller's socket. Relay_Allocate fills the shared state sR directly, while Relay_PrepareRoom
// fills a separate heap copy that Relay_FinishRoom later installs or drops. Once a state is
// installed, Relay_Tick sends the binding, permission and refresh requests, and Relay_Unwrap takes
// their answers and strips relayed data in place. Relay_Send wraps outgoing data through
// Relay_Wrap, which uses the short channel form after Relay_Unwrap has seen the binding confirmed.
// Without an installed allocation these calls do nothing, report direct traffic or fail.
constexpr int kAllocateRounds = 10;
constexpr int kRoomRounds = 4;
// One round waits up to 70 steps of 10 ms, so ten silent rounds of Relay_Allocate take about 7 s
// and the four of Relay_PrepareRoom about 2.8 s.
constexpr int kWaitAttempts = 70;
constexpr int kWaitStepMs = 10;
constexpr int kAnswerMax = 768;
constexpr int kServerTextMax = 271;
constexpr int kMismatchPauseMs = 150;
constexpr int kMismatchRetries = 20;  // 3 s of a server holding the old allocation
constexpr int kPortFallback = 53, kPortStandard = 3478;
constexpr u64 kBindRetryMs = 500, kBindKeepMs = 240000, kPermitKeepMs = 60000, kRefreshKeepMs = 120000;
constexpr u32 kLifetimeKeep = 600;
constexpr u8 kTransportUdp = 17;
constexpr int kSendLogCount = 8;
constexpr int kChannelHeader = 4;
// Room for 64 ids of 12 bytes, 768 in all, so the random source is asked once for many requests.
constexpr int kTxnPool = 64 * kStunTxnSize;

// Process: the installed allocation (reset by Relay_Close and Relay_ResetForTest). The match
// thread fills it while sInstalled is 0 and then stores sR.active there with release; the game
// thread's calls read sR only after loading a non-zero sInstalled with acquire.
RelayState sR;
std::atomic<int> sInstalled;
int sSendsLogged;
// Null means the system clock; a test puts its own millisecond source here.
u64 (*sClock)();

// A coarse clock is enough for half-second timers and costs a few nanoseconds per packet.
u64 NowMs() {
    if (sClock) return sClock();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u;
}

bool Installed() { return sInstalled.load(std::memory_order_acquire) != 0; }

bool Logging() { return Port_GetEnv(Sw::RelayLog) != nullptr; }
// When set, Relay_Tick asks for no channel and Relay_Wrap uses Send indications even to a peer
// whose channel is bound.
bool NoChannels() { return Port_GetEnv(Sw::RelayNoChan) != nullptr; }

bool SameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

void SendRaw(int sock, const RelayState &s, const u8 *buf, int n) {
    if (sock < 0 || n <= 0) return;
    sendto(sock, buf, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(&s.server), sizeof s.server);
}

// Only an answer to a request of ours is believed; each is believed once.
void RememberSent(RelayState &s, const u8 *txn, StunType type) {
    // The table is a ring of 48: when it is full the next request overwrites the oldest one, whose
    // answer is then ignored.
    RelaySent &e = s.sent[s.sentNext];
    memcpy(e.txn, txn, kStunTxnSize);
    e.type = static_cast<u16>(type);
    s.sentNext = (s.sentNext + 1) % kRelaySentMax;
}

// A zero type marks an empty entry, so a cleared one cannot match. The result points into s, which
// lets the caller clear the entry once it accepts the answer.
RelaySent *FindSent(RelayState &s, const u8 *txn) {
    for (RelaySent &e : s.sent)
        if (e.type && memcmp(e.txn, txn, kStunTxnSize) == 0) return &e;
    return nullptr;
}

// A request signed when the login is known, sent and remembered; `fill` adds its attributes.
template <class Fill>
void SendRequest(int sock, RelayState &s, StunType type, Fill &&fill, u8 *txnOut = nullptr) {
    u8 txn[kStunTxnSize];
    Relay_NewTxn(txn);
    u8 buf[kRelayMsgMax];
    StunBuild b;
    Stun_Begin(&b, buf, sizeof buf, type, txn);
    fill(b);
    if (s.haveLogin) Stun_Sign(&b, s);
    const int n = Stun_End(&b);
    // A message that did not fit is neither remembered nor sent, and txnOut keeps its old value.
    if (!n) return;
    RememberSent(s, txn, type);
    if (txnOut) memcpy(txnOut, txn, kStunTxnSize);
    SendRaw(sock, s, buf, n);
}

void SendRefresh(int sock, RelayState &s, u32 lifetime) {
    SendRequest(sock, s, StunType::RefreshRequest,
                [&](StunBuild &b) { Stun_AddU32(&b, StunAttr::Lifetime, lifetime); });
}

void SendPermission(int sock, RelayState &s, const sockaddr_in &peer) {
    SendRequest(sock, s, StunType::PermissionRequest,
                [&](StunBuild &b) { Stun_AddAddress(&b, StunAttr::PeerAddress, peer); });
}

void SendChannelBind(int sock, RelayState &s, RelayPeer &p) {
    // The attribute is four bytes: the channel number in network order, then two reserved zeros.
    // Channel 0x4001 goes out as 40 01 00 00.
    const u8 chan[4] = {static_cast<u8>(p.chan >> 8), static_cast<u8>(p.chan), 0, 0};
    SendRequest(
        sock, s, StunType::ChannelBindRequest,
        [&](StunBuild &b) {
            Stun_Add(&b, StunAttr::ChannelNumber, chan, sizeof chan);
            Stun_AddAddress(&b, StunAttr::PeerAddress, p.addr);
        },
        p.txn);
}

// Copies a text attribute when shorter than `size` (a longer one is not taken).
void TakeText(const u8 *msg, int n, StunAttr attr, char *out, int size) {
    StunValue v;
    // A value of exactly `size` bytes is refused too, since the closing zero needs a place. On
    // refusal `out` keeps what it held.
    if (!Stun_Find(msg, n, attr, &v) || v.n >= size) return;
    memcpy(out, v.p, static_cast<size_t>(v.n));
    out[v.n] = 0;
}

void TakeLogin(RelayState &s, const u8 *msg, int n) {
    TakeText(msg, n, StunAttr::Realm, s.realm, sizeof s.realm);
    TakeText(msg, n, StunAttr::Nonce, s.nonce, sizeof s.nonce);
    // Realm and nonce may come from different answers, as each keeps its earlier value when
    // absent. Until both are known there is no key and requests go unsigned.
    if (!s.realm[0] || !s.nonce[0]) return;
    // The whole text is hashed: user, realm and password may reach 447 bytes together.
    char text[kRelayUserMax * 2 + kRelayRealmMax + 2];
    const int len = snprintf(text, sizeof text, "%s:%s:%s", s.username, s.realm, s.password);
    // The nonce is not part of the hash, so a stale-nonce answer with the same realm yields the
    // same key; only the nonce sent with later requests changes.
    RelayDigest_Md5(text, static_cast<size_t>(len), s.key);
    s.haveLogin = 1;
}

bool ResolveServer(const char *server, sockaddr_in *out) {
    char text[kServerTextMax + 1];
    snprintf(text, sizeof text, "%s", server ? server : "");
    // The last colon splits host from port, so "host:3478" gives "host" and "3478". Text without a
    // colon is refused, as no default port is assumed.
    char *colon = strrchr(text, ':');
    if (!colon) return false;
    *colon = 0;
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    // The lookup may block for as long as the resolver takes. The AF_INET hint makes the result a
    // sockaddr_in, which is what the copy below relies on.
    if (getaddrinfo(text, colon + 1, &hints, &res) != 0 || !res) return false;
    memcpy(out, res->ai_addr, sizeof *out);
    freeaddrinfo(res);
    return true;
}

void LogAnswer(int round, const u8 *msg, int n, const RelayState &s) {
    fprintf(stderr, "relay: round %d answer type %04x, %d bytes, attributes:", round, Stun_Type(msg), n);
    const int end = kStunHeader + (msg[2] << 8 | msg[3]);
    for (int at = kStunHeader; at + 4 <= end;) {
        const int len = msg[at + 2] << 8 | msg[at + 3];
        fprintf(stderr, " %04x(%d)", msg[at] << 8 | msg[at + 1], len);
        // Values are padded to a multiple of four, but the length field leaves the padding out: a
        // value of 5 bytes advances by 4 + 8 = 12.
        at += 4 + ((len + 3) & ~3);
    }
    fprintf(stderr, "; login known %d\n", s.haveLogin);
}

// Runs the request and answer exchange on `s` until it holds an allocation (1) or gives up (0).
// The usual path takes two rounds: an unsigned request is answered 401 with realm and nonce, then
// a signed one succeeds. A non-null `cancelled` is asked before each round and each wait step, and
// turns off the change of port. `out` receives the relayed "ip:port" and is written only on
// success.
int RelayAllocate(RelayState &s, int sock, const char *server, const char *username, const char *password, char *out,
                  int size, int rounds, int (*cancelled)()) {
    // Everything from an earlier allocation goes, login, peers and remembered requests included,
    // so the caller must not need the old state any more.
    s = {};
    if (!ResolveServer(server, &s.server)) return 0;
    snprintf(s.username, sizeof s.username, "%s", username ? username : "");
    snprintf(s.password, sizeof s.password, "%s", password ? password : "");
    const bool log = Logging();
    int silent = 0, mismatches = 0;
    bool fresh = true;
    u8 txn[kStunTxnSize] = {};
    u8 req[kRelayMsgMax];
    int reqLen = 0;
    for (int round = 0; round < rounds; round++) {
        if (cancelled) {
            if (cancelled()) return 0;
            silent++;
        } else if (silent == 2) {
            silent = 3;
            // With a login known the server has already answered on this port, so silence now is
            // taken as loss and the port stays. Otherwise two silent rounds change it: 3478 is
            // asked in rounds 0 and 1, 53 in rounds 2 and 3, then 3478 again in round 4. A server
            // given on another port goes to 53 first.
            if (!s.haveLogin) {
                // A server silent on its port may listen on the other usual one.
                const int port = ntohs(s.server.sin_port) == kPortFallback ? kPortStandard : kPortFallback;
                s.server.sin_port = htons(static_cast<u16>(port));
                silent = 1;
            }
        } else {
            silent++;
        }
        // Only an answer that changes the request leads to a new id. After silence the same bytes
        // go out again, so a late answer to the first copy still matches.
        if (fresh) {
            Relay_NewTxn(txn);
            StunBuild b;
            Stun_Begin(&b, req, sizeof req, StunType::AllocateRequest, txn);
            const u8 transport[4] = {kTransportUdp, 0, 0, 0};
            Stun_Add(&b, StunAttr::Transport, transport, sizeof transport);
            if (s.haveLogin) Stun_Sign(&b, s);
            reqLen = Stun_End(&b);
        }
        SendRaw(sock, s, req, reqLen);
        if (log) fprintf(stderr, "relay: round %d asked (%d bytes)\n", round, reqLen);
        bool next = false;
        for (int attempt = 0; attempt < kWaitAttempts && !next; attempt++) {
            if (cancelled && cancelled()) return 0;
            u8 msg[kAnswerMax];
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t got =
                recvfrom(sock, msg, sizeof msg, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &fromLen);
            const int n = static_cast<int>(got);
            RelayAnswer a{};
            // A failed read gives n = -1 and falls out here as well. Datagrams from other senders
            // are read and dropped while the allocation runs.
            if (n >= kStunHeader && SameAddr(from, s.server))
                a = RelayWire_ReadAnswer(msg, n, txn, s.haveLogin ? s.key : nullptr);
            if (!a.kind) {
                // Nothing usable: wait one step, less when a datagram comes.
                pollfd p{sock, POLLIN, 0};
                poll(&p, 1, kWaitStepMs);
                continue;
            }
            if (log) LogAnswer(round, msg, n, s);
            if (a.kind == 1) {
                // Once logged in, a success must carry the server's signature.
                if (!a.integrityOk) {
                    if (log) fprintf(stderr, "relay: an unsigned or wrongly signed success was ignored\n");
                    continue;
                }
                // A success without a usable IPv4 relayed address leaves nothing to give the
                // peers, so it counts as failure.
                if (!a.relayed.sin_port) return 0;
                char ip[INET_ADDRSTRLEN];
                inet_ntop(AF_INET, &a.relayed.sin_addr, ip, sizeof ip);
                if (out && size > 0) snprintf(out, static_cast<size_t>(size), "%s:%d", ip, ntohs(a.relayed.sin_port));
                s.active = 1;
                // Both timers start at the success, so the first permission round is due after 60
                // s and the first refresh after 120 s rather than on the first tick.
                s.lastPermit = s.lastRefresh = NowMs();
                return 1;
            }
            if (a.kind == 2) {
                if (log) fprintf(stderr, "relay: allocate answered %d %.*s\n", a.code, a.reasonLen, a.reason);
                // Both codes bring a nonce to sign with, so the next round repeats the request
                // under the new login. A wrong password is answered 401 each time and ends when
                // the rounds run out.
                if (a.code == kStunUnauthorised || a.code == kStunStaleNonce) {
                    TakeLogin(s, msg, n);
                } else if (a.code == kStunMismatch && mismatches < kMismatchRetries) {
                    // The server still holds an allocation for this address: drop it (when logged
                    // in) and ask again shortly. A server releases one refreshed to 0 a little
                    // later, so a mismatch without a login is retried too instead of failing;
                    // these retries do not use up rounds.
                    mismatches++;
                    if (s.haveLogin) SendRefresh(sock, s, 0);
                    usleep(kMismatchPauseMs * 1000);
                    round--;
                } else {
                    return 0;
                }
                // An error answer shows that this port is alive, so the count towards changing it
                // restarts. `next` ends the wait, and the following round builds a new request.
                silent = 0;
                fresh = true;
                next = true;
                continue;
            }
            // An answer of another kind also proves the server is there, but the wait goes on for
            // a usable one.
            silent = 0;
        }
        if (!next) fresh = false;
    }
    return 0;
}

// A slot counts as taken when its chan is not zero, so a zeroed slot cannot match even an all-zero
// address.
RelayPeer *SlotOf(RelayState &s, const sockaddr_in &addr) {
    for (RelayPeer &p : s.peer)
        if (p.chan && SameAddr(p.addr, addr)) return &p;
    return nullptr;
}

// Takes over a free slot or one given up by another peer. Clearing it first drops the old binding,
// its request id and its timers, so the next tick asks for the new channel at once.
void GiveChannel(RelayState &s, RelayPeer &p, const sockaddr_in &addr) {
    p = {};
    p.addr = addr;
    // Numbers run on across slots instead of belonging to one, because a TURN server refuses to
    // bind a number still held by another peer. They go from 0x4000 to 0x4FFF, and the 4097th
    // starts again at 0x4000.
    p.chan = kRelayChannelFirst + s.nextChan % kRelayChannels;
    s.nextChan++;
}
}  // namespace

void Relay_NewTxn(u8 txn[kStunTxnSize]) {
    // Ids come from the system's random source, taken a few at a time: an answer is believed only
    // for an id this client sent, so nobody may guess one.
    thread_local u8 pool[kTxnPool];
    thread_local int left;
    // Ids are taken from the end of the pool, with `left` counting the unused bytes. From a full
    // pool the first id is bytes 756 to 767, and after 64 ids `left` is 0 and the pool is filled
    // again.
    if (left < kStunTxnSize) {
        size_t got = 0;
        while (got < sizeof pool) {
            const ssize_t n = getrandom(pool + got, sizeof pool - got, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A short fill is still used: 100 bytes give eight ids, and the 4 bytes left over are too
        // few and lead to a refill.
        left = static_cast<int>(got);
        if (left < kStunTxnSize) {
            // No random source: ids stay distinct, answers are still matched to them.
            static u64 counter;
            const u64 c = ++counter ^ NowMs() << 20;
            memset(pool, 0, kStunTxnSize);
            memcpy(pool, &c, sizeof c);
            left = kStunTxnSize;
        }
    }
    left -= kStunTxnSize;
    memcpy(txn, pool + left, kStunTxnSize);
}

int Relay_Allocate(int sock, const char *server, const char *username, const char *password, char *out, int size) {
    sInstalled.store(0, std::memory_order_relaxed);
    const int ok = RelayAllocate(sR, sock, server, username, password, out, size, kAllocateRounds, nullptr);
    // RelayAllocate clears the state first and sets `active` only on success, so after a failure
    // this stores 0 and the relay stays off.
    sInstalled.store(sR.active, std::memory_order_release);
    return ok;
}

// Works on its own heap state, so an installed allocation keeps running meanwhile. The result
// belongs to the caller until it is handed to Relay_FinishRoom; null means failure or
// cancellation.
RelayState *Relay_PrepareRoom(int sock, const char *server, const char *username, const char *password, char *out,
                              int size, int (*cancelled)()) {
    RelayState *s = new RelayState();
    if (RelayAllocate(*s, sock, server, username, password, out, size, kRoomRounds, cancelled)) return s;
    delete s;
    return nullptr;
}

// Ends the life of a prepared state whether or not it is installed, so the pointer must not be
// used afterwards.
void Relay_FinishRoom(RelayState *prepared, int install) {
    if (!prepared) return;
    if (install) {
        sInstalled.store(0, std::memory_order_relaxed);
        sR = *prepared;
        sInstalled.store(sR.active, std::memory_order_release);
    }
    delete prepared;
}

int Relay_Active() { return Installed(); }

void Relay_Permit(int sock, const sockaddr_in *addr) {
    if (!Installed() || !addr) return;
    // TURN permissions cover an IP address and not a port, so peers at ports 4000 and 4001 of one
    // address share a single entry.
    for (int i = 0; i < sR.permits; i++)
        if (sR.permit[i].sin_addr.s_addr == addr->sin_addr.s_addr) return;
    SendPermission(sock, sR, *addr);
    // Past the sixteenth the request still goes, but nothing refreshes it.
    if (sR.permits < kRelayPermits) sR.permit[sR.permits++] = *addr;
}

// Prepares for a peer before any of its data arrives: a permission, a channel slot and the relay
// route. Calling it again for a known peer only renews the route and the time.
void Relay_RoomPeer(int sock, const sockaddr_in *addr) {
    if (!Installed() || !addr) return;
    Relay_Permit(sock, addr);
    RelayPeer *p = SlotOf(sR, *addr);
    if (!p) {
        for (RelayPeer &q : sR.peer)
            if (!q.chan) {
                p = &q;
                GiveChannel(sR, q, *addr);
                break;
            }
        // With all twelve slots taken, nobody is pushed out for a peer that was merely named. Its
        // permission was still requested, and Relay_Unwrap gives it a slot when its data comes.
        if (!p) return;
    }
    // Marking the route now makes Relay_IsPeer say yes before the first packet, and the fresh time
    // keeps the slot from being the first replaced.
    p->via = 1;
    p->lastHeard = NowMs();
}

// Does all periodic sending and must be called steadily, since bindings, permissions and the
// allocation expire on the server when not renewed. It does not wait for answers; those reach
// Relay_Unwrap.
void Relay_Tick(int sock) {
    if (!Installed()) return;
    const u64 now = NowMs();
    if (!NoChannels())
        for (RelayPeer &p : sR.peer) {
            if (!p.chan) continue;
            // An unconfirmed binding is repeated after 500 ms. A confirmed one is renewed after
            // 240 s, well inside the ten minutes a TURN channel lasts.
            const u64 every = p.chanBound ? kBindKeepMs : kBindRetryMs;
            // A zero lastBind means no request was made yet, so a new slot is bound on the next
            // tick.
            if (p.lastBind && now - p.lastBind <= every) continue;
            SendChannelBind(sock, sR, p);
            p.lastBind = now | 1;
        }
    // TURN permissions last five minutes, so renewing them each minute leaves room for lost
    // requests. A zero lastPermit, set after a new nonce, makes this due at once.
    if (now - sR.lastPermit > kPermitKeepMs) {
        sR.lastPermit = now;
        for (int i = 0; i < sR.permits; i++) SendPermission(sock, sR, sR.permit[i]);
    }
    if (now - sR.lastRefresh > kRefreshKeepMs) {
        sR.lastRefresh = now;
        // Asks for 600 s about every 120 s, so a few lost refreshes do not end the allocation.
        SendRefresh(sock, sR, kLifetimeKeep);
    }
}

// Sorts a received datagram. kRelayDirect means it did not come from the server and is untouched.
// kRelayOwn means it was relay traffic with nothing for the game. kRelayData means pkt, *n and
// *from now hold the peer's payload, its length and its address, as if it had come directly.
int Relay_Unwrap(int, void *pkt, int *n, sockaddr_in *from) {
    if (!Installed() || !pkt || !n || !from || !SameAddr(*from, sR.server)) return kRelayDirect;
    u8 *msg = static_cast<u8 *>(pkt);
    const int len = *n;
    if (len < kChannelHeader) return kRelayOwn;
    // The top two bits tell the forms apart: 01 is ChannelData, 00 is STUN. For 40 01 00 05 and
    // five data bytes the channel is 0x4001 and the size 5, so the payload moves to the front and
    // *n becomes 5.
    if ((msg[0] & 0xC0) == 0x40) {
        const int chan = msg[0] << 8 | msg[1];
        const int size = msg[2] << 8 | msg[3];
        RelayPeer *slot = nullptr;
        for (RelayPeer &p : sR.peer)
            if (p.chan && p.chan == chan) slot = &p;
        // The length may leave padding after the data, never run past the datagram.
        if (!slot || size > len - kChannelHeader) return kRelayOwn;
        slot->via = 1;
        slot->lastHeard = NowMs();
        *from = slot->addr;
        // Source and destination overlap, so memcpy would not do.
        memmove(msg, msg + kChannelHeader, static_cast<size_t>(size));
        *n = size;
        return kRelayData;
    }
    if (!Stun_IsMessage(msg, len)) return kRelayOwn;
    const u16 type = Stun_Type(msg);
    const u8 *txn = Stun_Txn(msg);
    // The server uses this form for a peer without a bound channel, and it carries the sender's
    // address in full.
    if (type == static_cast<u16>(StunType::DataIndication)) {
        StunValue addrValue, data;
        sockaddr_in peer;
        if (!Stun_Find(msg, len, StunAttr::PeerAddress, &addrValue) || !Stun_ReadAddress(addrValue, &peer) ||
            !Stun_Find(msg, len, StunAttr::Data, &data))
            return kRelayOwn;
        RelayPeer *slot = nullptr;
        for (RelayPeer &p : sR.peer)
            if (p.chan && SameAddr(p.addr, peer)) slot = &p;
        // A new sender takes a free slot, or else the one heard from longest ago. The replaced
        // peer loses its channel and gets a new number if it is heard again.
        if (!slot) {
            for (RelayPeer &p : sR.peer)
                if (!p.chan) {
                    slot = &p;
                    break;
                }
            if (!slot) {
                slot = &sR.peer[0];
                for (RelayPeer &p : sR.peer)
                    if (p.lastHeard < slot->lastHeard) slot = &p;
            }
            GiveChannel(sR, *slot, peer);
            if (Logging())
                fprintf(stderr, "relay: data from port %d (channel %04x)\n", ntohs(peer.sin_port), slot->chan);
        }
        slot->via = 1;
        slot->lastHeard = NowMs();
        *from = peer;
        // The payload lies further on in the same buffer, so the move overwrites the message
        // header. `peer` was copied out before and stays valid.
        memmove(msg, data.p, static_cast<size_t>(data.n));
        *n = data.n;
        return kRelayData;
    }
    // Answers: only to a request of ours, once; once logged in a success must carry the server's
    // signature (a forged one leaves the request waiting for the real answer).
    RelaySent *sent = FindSent(sR, txn);
    if (!sent) return kRelayOwn;
    // Copied because the entry is cleared before the kind of request is looked at.
    const u16 asked = sent->type;
    if ((type & kStunErrorClass) == kStunErrorClass) {
        *sent = {};
        const char *reason;
        int reasonLen;
        const int code = Stun_ErrorCode(msg, len, &reason, &reasonLen);
        if (Logging()) fprintf(stderr, "relay: answer %04x: error %d %.*s\n", type, code, reasonLen, reason);
        if (code == kStunUnauthorised || code == kStunStaleNonce) {
            TakeLogin(sR, msg, len);
            // The next tick refreshes the allocation and every permission with the new nonce.
            sR.lastRefresh = sR.lastPermit = 0;
        }
        return kRelayOwn;
    }
    if (sR.haveLogin && !Stun_IntegrityOk(msg, len, sR.key)) return kRelayOwn;
    *sent = {};
    if (type == static_cast<u16>(StunType::ChannelBindSuccess) &&
        asked == static_cast<u16>(StunType::ChannelBindRequest)) {
        // Only the answer to a slot's latest request counts. A late success for a peer since
        // replaced finds no slot, because GiveChannel cleared the id.
        for (RelayPeer &p : sR.peer)
            if (p.chan && memcmp(p.txn, txn, kStunTxnSize) == 0) {
                if (!p.chanBound && Logging()) fprintf(stderr, "relay: channel %04x bound\n", p.chan);
                p.chanBound = 1;
            }
    }
    return kRelayOwn;
}

// Says yes only while the peer's route is the relay: Relay_SawDirect ends that, and relayed data
// or Relay_RoomPeer restores it.
int Relay_IsPeer(const sockaddr_in *to) {
    if (!Installed() || !to) return 0;
    for (const RelayPeer &p : sR.peer)
        if (p.chan && p.via && SameAddr(p.addr, *to)) return 1;
    return 0;
}

int Relay_Wrap(const void *data, int len, const sockaddr_in *to, u8 *out, int size) {
    if (!Installed() || !data || !to || len < 0 || len > kRelayDataMax) return 0;
    RelayPeer *slot = SlotOf(sR, *to);
    // ChannelData adds four bytes, so 100 bytes of data become 104, while the indication below
    // needs a 20-byte header and two attributes. Until the server confirms the channel it would
    // not know the number, so the longer form is used.
    if (slot && slot->chanBound && !NoChannels()) {
        if (len + kChannelHeader > size) return 0;
        out[0] = static_cast<u8>(slot->chan >> 8);
        out[1] = static_cast<u8>(slot->chan);
        out[2] = static_cast<u8>(len >> 8);
        out[3] = static_cast<u8>(len);
        memcpy(out + kChannelHeader, data, static_cast<size_t>(len));
        return len + kChannelHeader;
    }
    // Indications get no answer, so this id is not remembered and the message is not signed.
    u8 txn[kStunTxnSize];
    Relay_NewTxn(txn);
    StunBuild b;
    Stun_Begin(&b, out, size, StunType::SendIndication, txn);
    Stun_AddAddress(&b, StunAttr::PeerAddress, *to);
    Stun_Add(&b, StunAttr::Data, data, len);
    return Stun_End(&b);
}

// Returns the payload length `n`, not the wrapped one, so the result reads like that of a plain
// sendto. It is -1 when the data cannot be wrapped or the send fails or falls short.
int Relay_Send(int sock, const void *buf, int n, const sockaddr_in *to) {
    if (Logging() && sSendsLogged < kSendLogCount && to) {
        sSendsLogged++;
        fprintf(stderr, "relay: send %d bytes to port %d\n", n, ntohs(to->sin_port));
    }
    u8 msg[kRelayMsgMax];
    const int len = Relay_Wrap(buf, n, to, msg, sizeof msg);
    if (!len || sock < 0) return -1;
    const ssize_t sent = sendto(sock, msg, static_cast<size_t>(len), 0, reinterpret_cast<const sockaddr *>(&sR.server),
                                sizeof sR.server);
    return sent == len ? n : -1;
}

// A packet that came straight from the peer turns its route to direct. The slot and its channel
// stay and are still renewed, so the relay can take over again without a new binding.
void Relay_SawDirect(const sockaddr_in *from) {
    if (!Installed() || !from) return;
    for (RelayPeer &p : sR.peer)
        if (p.chan && SameAddr(p.addr, *from)) p.via = 0;
}

void Relay_Close(int sock) {
    // A lifetime of 0 tells the server to release the allocation. It has to go out while sR still
    // holds the server and login; the answer is not awaited.
    if (Installed() && sock >= 0) SendRefresh(sock, sR, 0);
    sInstalled.store(0, std::memory_order_relaxed);
    sR.active = 0;
    sR.permits = 0;
    for (RelayPeer &p : sR.peer) p = {};
    sR.nextChan = 0;
}

RelayState *Relay_StateForTest() { return &sR; }

void Relay_InstallForTest() { sInstalled.store(sR.active, std::memory_order_release); }

// Also removes the test clock and restarts the count of logged sends, so one test does not affect
// the next.
void Relay_ResetForTest() {
    sInstalled.store(0, std::memory_order_relaxed);
    sR = {};
    sSendsLogged = 0;
    sClock = nullptr;
}

void Relay_SetClockForTest(u64 (*ms)()) { sClock = ms; }
