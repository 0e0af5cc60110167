// The netplay socket: opening and handing over, the route send and receive paths with their test
// hooks, hole punching, spectator knocking and the gameplay-fingerprint answers. Game thread only.
#include "port/netplay/net_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_match.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_relay.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_wire.h"

namespace {
// The ring of destinations the test firewall knows. A sixty-fifth distinct one replaces the
// oldest, whose datagrams are then dropped until something is sent there again.
constexpr int kFirewallSlots = 64;
constexpr int kKnockSlots = 16;
// Together with the 200 ms interval this gives about fifty punches per address before the knock
// lapses.
constexpr u64 kKnockLifeMs = 10000;
constexpr u64 kKnockRelayStartMs = 3000;  // a relayed spectator's allocation needs time first
constexpr u64 kKnockEveryMs = 200;
constexpr u64 kRelayLogEveryMs = 1000;
constexpr int kRecvBurst = 256;    // datagrams read (and dropped) in one receive at most
constexpr int kHeardSlots = 16;    // distinct foreign fingerprints logged
constexpr int kDelayedSlots = 256;
constexpr int kPercent = 100;
constexpr const char *kSeenPrefix = "seen=";
constexpr const char *kRelayPrefix = "relay=";

// An entry is punched while startMs <= now < expiryMs, and its slot can be taken over once newer
// addresses need it.
struct Knock {
    sockaddr_in addr;
    u64 startMs, expiryMs;
    bool used;
    bool delayed;  // a relayed spectator's: knocked only from a little later on
};
// A datagram held by the latency hook. Bytes and destination are copied, so the caller may reuse
// its buffer and a later change of peer does not redirect it.
struct Delayed {
    u64 dueNs;
    int n;
    sockaddr_in to;
    u8 data[kNetInputMaxBytes];
};

// Process lifetime: the socket and its hand-over slot.
int sSock = -1;
// Owns its descriptor until NetIo_TakeHandedOver gives it away; -1 means empty. Keeping it apart
// from sSock lets NetIo_Close run without closing the socket a session is about to take.
int sHandOver = -1;
// Connection state of the next or running session: reset by NetIo_Open.
int sReusePort;
// A zero port marks an unused entry, which NetIo_PunchTargets skips.
sockaddr_in sPunch[2];
sockaddr_in sAlt;
char sTargetText[INET_ADDRSTRLEN];
// The datagram calls: the kernel's, or a benchmark's memory loop (NetIo_SetDatagramsForBench).
NetIoSendFn sSendFn = sendto;
NetIoRecvFn sRecvFn = recvfrom;
// Traffic and test state.
NetIoCounters sCount;
u64 sLastRelayLogMs;
sockaddr_in sFirewall[kFirewallSlots];
int sFirewallUsed, sFirewallNext;
Knock sKnock[kKnockSlots];
u32 sWatchGeneration;
// Tells "no list taken yet" from a list whose generation is 0; without it a first list with
// generation 0 would be ignored.
bool sWatchSeen;
u64 sLastKnockMs;
u64 sHeard[kHeardSlots];
int sHeardUsed, sHeardNext;
bool sHooksRead;
int sLossPercent, sLatencyMs;
// Negative means off, because tick 0 is a valid moment to fall silent.
long sMuteAt = -1;
Delayed sDelayed[kDelayedSlots];
int sDelayedCount;

// Steady time: a change of the wall clock must not stretch or cut the knock windows and log
// intervals.
u64 NowMs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
u64 NowNs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Both fields stay in network order, which is enough for equality. The port counts too, since two
// players behind one router share the address.
bool SameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Test hooks act only in a test run whose KRV_RENDER_TEST is exactly "1".
bool TestRun() {
    const char *v = Port_GetEnv(Sw::RenderTest);
    return v && strcmp(v, "1") == 0;
}

// The switches are parsed once, on the first send to the peer, and NetIo_ResetForTest makes them
// be read again. Outside a test run all three get their neutral values.
void ReadHooks() {
    if (sHooksRead) return;
    sHooksRead = true;
    bool test = TestRun();
    const char *loss = Port_GetEnv(Sw::NetLoss), *latency = Port_GetEnv(Sw::NetLatency), *mute = Port_GetEnv(Sw::NetMuteAt);
    sLossPercent = test && loss ? atoi(loss) : 0;
    sLatencyMs = test && latency ? atoi(latency) : 0;
    // An empty value must stay -1: atol would turn it into 0 and mute the peer link from the first
    // tick.
    sMuteAt = test && mute && *mute ? atol(mute) : -1;
}

// Takes the variable by reference and sets it to -1, so a second call does nothing and cannot
// close an unrelated descriptor that got the same number.
void CloseFd(int &fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// An address already known keeps its slot, so steady traffic to one peer does not push the others
// out of the ring.
void Remember(const sockaddr_in &to) {
    for (int i = 0; i < sFirewallUsed; i++)
        if (SameAddr(sFirewall[i], to)) return;
    sFirewall[sFirewallNext] = to;
    sFirewallNext = (sFirewallNext + 1) % kFirewallSlots;
    if (sFirewallUsed < kFirewallSlots) sFirewallUsed++;
}

bool Remembered(const sockaddr_in &from) {
    for (int i = 0; i < sFirewallUsed; i++)
        if (SameAddr(sFirewall[i], from)) return true;
    return false;
}

// With Remember and Remembered this plays a router that lets a datagram in only from an address
// and port already sent to.
bool FirewallOn() {
    const char *v = Port_GetEnv(Sw::TestFirewall);
    return TestRun() && v && atoi(v) != 0;
}

// The socket's own send, after the lobby router declined the datagram.
int NetSend(const void *buf, int n, const sockaddr_in *to) {
    // The datagram is dropped but reported as sent, so the caller sees what real packet loss would
    // look like. Lobby members are exempt, and the block applies only while a session mode is set.
    if (TestRun() && Port_EnvOn(Sw::LobbyTestNoDirect) && NetPlay_State().mode != NetMode::None && Lobby_Active() &&
        !Lobby_IsMember(to))
        return n;
    if (FirewallOn()) Remember(*to);
    sCount.out++;
    sCount.bytesOut += n;
    // A relay peer's datagram leaves through Relay_Send, whose result is returned unchanged;
    // sCount.failed covers just the direct path below.
    if (Relay_IsPeer(to)) {
        sCount.outRelay++;
        return Relay_Send(sSock, buf, n, to);
    }
    // A missing socket takes the same failure path as a refused send. The socket is non-blocking,
    // so a full send buffer also ends here, and no retry follows.
    ssize_t sent = sSock >= 0 ? sSendFn(sSock, buf, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(to), sizeof *to) : -1;
    if (sent != n) {
        sCount.failed++;
        return -1;
    }
    return n;
}

// A bare header is enough to open the way through a router. It goes through NetIo_Send, so lobby
// routing, the relay and the test firewall treat it like other traffic.
void Punch(const sockaddr_in &to) {
    u8 pkt[kNetHeader];
    NetWire_EncodeHeader(NetKind::Punch, pkt, sizeof pkt);
    NetIo_Send(pkt, sizeof pkt, &to);
}

// Splits at the last colon and returns false unless both halves parse. The output may be partly
// written by then, so it counts only after true.
bool ParseAddrPort(const char *text, sockaddr_in *out) {
    char host[INET_ADDRSTRLEN];
    const char *colon = strrchr(text, ':');
    // Refuses a missing colon, an empty host and a host that would leave no room for the
    // terminator.
    if (!colon || colon == text || colon - text >= static_cast<long>(sizeof host)) return false;
    memcpy(host, text, static_cast<size_t>(colon - text));
    host[colon - text] = 0;
    char *end;
    long port = strtol(colon + 1, &end, 10);
    // The port must use up the rest of the text: "5000x" stops at the x and fails, as do 0 and
    // 70000 by range.
    if (*end || port <= 0 || port > 0xFFFF) return false;
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<u16>(port));
    return inet_pton(AF_INET, host, &out->sin_addr) == 1;
}

// Lists an address for knocking from startMs on. An address already listed gets a new window in
// its old slot instead of a second entry.
void KnockAt(const sockaddr_in &addr, u64 startMs) {
    Knock *slot = nullptr;
    for (Knock &k : sKnock)
        if (k.used && SameAddr(k.addr, addr)) slot = &k;
    if (!slot) {
        slot = &sKnock[0];
        // A free slot wins and ends the search; with all sixteen in use, the entry that expires
        // first is replaced.
        for (Knock &k : sKnock)
            if (!k.used || (slot->used && k.expiryMs < slot->expiryMs)) {
                slot = &k;
                if (!k.used) break;
            }
    }
    *slot = {addr, startMs, startMs + kKnockLifeMs, true, startMs > NowMs()};
}

}  // namespace

int NetIo_Sock() { return sSock; }
u32 NetIo_Version() { return kNetVersion; }

namespace {
// Replaces whatever socket was held and returns the bound port, or -1 on failure. Port 0 lets the
// system choose, which is why the result is read back with getsockname.
int Open(u32 address, int port) {
    // Both old descriptors go first; one still bound to the same port would make the bind below
    // fail.
    CloseFd(sHandOver);
    CloseFd(sSock);
    Relay_Close(-1);
    NetPlay_State().relayed = 0;
    sReusePort = 0;
    sPunch[0] = sPunch[1] = sAlt = {};
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    int flags = fcntl(fd, F_GETFL, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    addr.sin_port = htons(static_cast<u16>(port));
    socklen_t len = sizeof addr;
    // Non-blocking mode is a must: NetIo_Recv runs on the game thread and reads until the socket
    // has no more to give.
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        // The message is printed before close, which may overwrite errno.
        fprintf(stderr, "qor: net: cannot open the netplay socket on port %d: %s\n", port, strerror(errno));
        close(fd);
        return -1;
    }
    // Stored only after each step succeeded, so a failed open leaves sSock at -1.
    sSock = fd;
    return ntohs(addr.sin_port);
}
}  // namespace

int NetIo_Open(int port) { return Open(INADDR_ANY, port); }
int NetIo_OpenLoopback(int port) { return Open(INADDR_LOOPBACK, port); }

void NetIo_SetReusePort(int port) { sReusePort = port; }

void NetIo_Close() {
    // The relay is closed while the descriptor is still valid, so this has to come before CloseFd.
    if (sSock >= 0) Relay_Close(sSock);
    CloseFd(sSock);
}

// Ownership passes to the caller, who must close the descriptor; a second call returns -1.
int NetIo_TakeHandedOver() {
    int fd = sHandOver;
    sHandOver = -1;
    return fd;
}

void NetIo_HandOver(int sock) {
    // Handing over the descriptor already in the slot must not close it.
    if (sHandOver >= 0 && sHandOver != sock) close(sHandOver);
    sHandOver = sock;
}

void NetIo_HandOverCurrent() {
    if (sSock < 0) return;
    NetIo_HandOver(sSock);
    sSock = -1;
}

void NetIo_KnocksClear() {
    for (Knock &k : sKnock) k = {};
    // Forgetting the generation lets the same watcher list be taken again after a clear.
    sWatchSeen = false;
}

// A relayed knock counts from its listing until its expiry, 3 + 10 = 13 seconds, not just during
// the first three.
int NetIo_KnockDelayed() {
    const u64 now = NowMs();
    for (const Knock &k : sKnock)
        if (k.used && k.delayed && now < k.expiryMs) return 1;
    return 0;
}

void NetIo_Adopt(int sock) {
    if (sSock >= 0 && sSock != sock) close(sSock);
    sSock = sock;
}

// Returns n when the datagram was passed on and a negative value on bad arguments or a failed
// direct send. The lobby router is asked first, as it may wrap the datagram for a member who is
// reached through the owner.
int NetIo_Send(const void *buf, int n, const sockaddr_in *to) {
    if (!buf || n <= 0 || !to) return -1;
    if (Lobby_RouteSend(buf, n, to)) return n;
    return NetSend(buf, n, to);
}

int NetIo_SendToPeer(const void *buf, int n) {
    ReadHooks();
    NetPlay &play = NetPlay_State();
    // Lost datagrams are reported as sent. With a loss of 25 the remainders 0 to 24 are dropped, a
    // quarter of the traffic.
    if (sLossPercent > 0 && rand() % kPercent < sLossPercent) return n;
    if (sMuteAt >= 0 && play.connected && static_cast<long>(Port_NetTick()) >= sMuteAt) return n;
    // A datagram that is too large, or that finds all 256 slots taken, is sent at once and may
    // overtake the held ones.
    if (sLatencyMs > 0 && n <= kNetInputMaxBytes && sDelayedCount < kDelayedSlots) {
        Delayed &d = sDelayed[sDelayedCount++];
        d.dueNs = NowNs() + static_cast<u64>(sLatencyMs) * 1000000u;
        d.n = n;
        d.to = play.peer;
        memcpy(d.data, buf, static_cast<size_t>(n));
        return n;
    }
    return NetIo_Send(buf, n, &play.peer);
}

// Sends what is due and moves the rest forward in order: with three held and just the middle one
// due, entry 2 moves to 1 and two remain. NetIo_Send is used so the hooks do not act a second
// time.
void NetIo_SendDelayed() {
    u64 now = NowNs();
    int kept = 0;
    for (int i = 0; i < sDelayedCount; i++) {
        if (sDelayed[i].dueNs <= now)
            NetIo_Send(sDelayed[i].data, sDelayed[i].n, &sDelayed[i].to);
        else
            sDelayed[kept++] = sDelayed[i];
    }
    sDelayedCount = kept;
}

// Returns the length of one datagram meant for the caller, 0 when the burst limit is used up, or
// the receive call's own result, which is -1 when none is waiting.
int NetIo_Recv(void *pkt, int size, sockaddr_in *from) {
    if (sSock < 0 || !pkt || size <= 0) return -1;
    // The relay's upkeep is driven from here, so it depends on the receive path being called
    // regularly.
    Relay_Tick(sSock);
    if (Port_GetEnv(Sw::RelayLog)) {
        u64 now = NowMs();
        if (now - sLastRelayLogMs >= kRelayLogEveryMs && (sCount.out || sCount.in)) {
            fprintf(stderr,
                    "qor: net: packets out %d (%d through the relay, %d failed, %d bytes), in %d (%d through the relay, "
                    "%d of the relay's own)\n",
                    sCount.out, sCount.outRelay, sCount.failed, sCount.bytesOut, sCount.in, sCount.inRelay, sCount.relayOwn);
            sCount = {};
            sLastRelayLogMs = now;
        }
    }
    sockaddr_in scratch;
    // The relay and lobby steps need the sender even when the caller does not want it.
    if (!from) from = &scratch;
    for (int burst = 0; burst < kRecvBurst; burst++) {
        // Set again on each turn because the receive call overwrites it.
        socklen_t len = sizeof *from;
        ssize_t got = sRecvFn(sSock, pkt, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr *>(from), &len);
        // A datagram of zero bytes ends the read as well.
        if (got <= 0) return static_cast<int>(got);
        int n = static_cast<int>(got);
        // Length and sender go in by pointer; the checks and routing below use what the unwrapping
        // leaves there.
        int kind = Relay_Unwrap(sSock, pkt, &n, from);
        if (kind == kRelayDirect) {
            if (FirewallOn() && !Remembered(*from)) continue;
            Relay_SawDirect(from);
            sCount.in++;
        } else if (kind == kRelayData) {
            // An unwrapped length outside the buffer is discarded before the lobby router can read
            // by it.
            if (n <= 0 || n > size) continue;
            sCount.in++;
            sCount.inRelay++;
        } else {
            if (kind == kRelayOwn) sCount.relayOwn++;
            continue;
        }
        // Zero or less means the lobby consumed or refused the datagram, so the loop goes on to
        // the next.
        int kept = Lobby_RouteRecv(pkt, n, from);
        if (kept > 0) return kept;
    }
    return 0;
}

// Returns 1 only with a known fingerprint. The test switch "off" makes it look unknown to the
// callers that ask through here.
int NetIo_Fingerprint(u64 *fp) {
    const char *v = Port_GetEnv(Sw::TestFprint);
    if (v && strcmp(v, "off") == 0) return 0;
    u64 mine = 0;
    if (Port_DataFingerprint(&mine) != 1) return 0;
    if (fp) *fp = mine;
    return 1;
}

int NetIo_FingerprintKnown() { return Port_DataFingerprintNeed() == 1; }

int NetIo_FingerprintRequired() {
    if (!NetIo_Fingerprint(nullptr)) return 0;
    const char *v = Port_GetEnv(Sw::TestFpRequired);
    // Required unless the switch holds a number equal to zero or text that does not start with a
    // number; unset or empty keeps the requirement.
    return !(v && *v && strtol(v, nullptr, 0) == 0);
}

// Returns 1 on a match and also when this side has no fingerprint to compare. A differing value
// returns 0 on each call but is logged once while it stays in the ring.
int NetIo_FingerprintHeard(u64 theirs) {
    u64 mine;
    if (!NetIo_Fingerprint(&mine) || mine == theirs) return 1;
    for (int i = 0; i < sHeardUsed; i++)
        if (sHeard[i] == theirs) return 0;
    // A peer can send any number of values: the set of logged ones stays bounded.
    sHeard[sHeardNext] = theirs;
    sHeardNext = (sHeardNext + 1) % kHeardSlots;
    if (sHeardUsed < kHeardSlots) sHeardUsed++;
    fprintf(stderr, "qor: net: the other player's game data are not this game's (gameplay fingerprint %016llx, this one %016llx)\n",
            static_cast<unsigned long long>(theirs), static_cast<unsigned long long>(mine));
    return 0;
}

const char *NetIo_MyName() { return Port_NetNameGet(); }

sockaddr_in NetIo_AltTarget() { return sAlt; }
int NetIo_ReusePort() { return sReusePort; }

void NetIo_PunchTargets() {
    for (const sockaddr_in &t : sPunch)
        if (t.sin_port) Punch(t);
}

sockaddr_in NetIo_PunchTarget() { return sPunch[0]; }
void NetIo_SetPunchTarget(const sockaddr_in &to) { sPunch[0] = to; }

// Works through a watcher list once per generation. The texts are changed in place, since each
// gets a terminator.
void NetIo_TakeWatchers(char (*texts)[kMatchWatcherText], int count, u32 generation) {
    if (count <= 0 || (sWatchSeen && generation == sWatchGeneration)) return;
    sWatchSeen = true;
    sWatchGeneration = generation;
    if (count > kMatchWatchersMax) count = kMatchWatchersMax;
    u64 now = NowMs();
    for (int i = 0; i < count; i++) {
        char *t = texts[i];
        t[kMatchWatcherText - 1] = 0;
        sockaddr_in addr{};
        if (strncmp(t, kSeenPrefix, strlen(kSeenPrefix)) == 0) {
            // The spectator's observed address: only permitted at the relay.
            addr.sin_family = AF_INET;
            if (inet_pton(AF_INET, t + strlen(kSeenPrefix), &addr.sin_addr) == 1) Relay_Permit(sSock, &addr);
        } else if (strncmp(t, kRelayPrefix, strlen(kRelayPrefix)) == 0) {
            if (!ParseAddrPort(t + strlen(kRelayPrefix), &addr)) continue;
            Relay_Permit(sSock, &addr);
            Relay_RoomPeer(sSock, &addr);
            // The start lies in the future, which makes KnockAt mark the entry as delayed for
            // NetIo_KnockDelayed.
            KnockAt(addr, now + kKnockRelayStartMs);
        } else if (ParseAddrPort(t, &addr)) {
            Relay_Permit(sSock, &addr);
            KnockAt(addr, now);
        }
    }
}

void NetIo_WatchService() {
    if (sSock < 0 || Match_SocketBusy()) return;
    static char texts[kMatchWatchersMax][kMatchWatcherText];
    u32 generation = 0;
    int count = Match_Watchers(texts, kMatchWatchersMax, &generation);
    NetIo_TakeWatchers(texts, count, generation);
    u64 now = NowMs();
    // One interval covers the whole table: in each round all open entries are punched together.
    if (now - sLastKnockMs < kKnockEveryMs) return;
    sLastKnockMs = now;
    for (Knock &k : sKnock)
        if (k.used && now >= k.startMs && now < k.expiryMs) Punch(k.addr);
}

// Stores the session's options and addresses, then gives the socket away. Afterwards sSock is -1,
// so a second call returns at once until a new socket is opened or adopted.
void NetIo_Go(int role, const sockaddr_in *target, const sockaddr_in *alt, const sockaddr_in *knock,
              const sockaddr_in *knock2, u32 rules, int rollback, int delay) {
    if (sSock < 0) return;
    NetPlayOptions &opt = NetPlay_Options();
    if (role == static_cast<int>(NetMode::Host)) {
        // For a host, -2 selects the automatic delay, 0 and up is used as given, and other
        // negative values become -1.
        opt.autoDelay = delay == -2;
        opt.delay = delay >= 0 ? delay : -1;
        opt.rollback = rollback;
    } else {
        opt.rollback = -1;
        opt.delay = -1;
    }
    opt.rules = rules;
    // An absent address or a zero port leaves the earlier punch target in place.
    if (knock && knock->sin_port) sPunch[0] = *knock;
    if (knock2 && knock2->sin_port) sPunch[1] = *knock2;
    // An alternative equal to the main target is dropped.
    if (alt && alt->sin_port && !(target && SameAddr(*alt, *target))) sAlt = *alt;
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    int boundPort = getsockname(sSock, reinterpret_cast<sockaddr *>(&bound), &len) == 0 ? ntohs(bound.sin_port) : 0;
    sReusePort = boundPort;
    sTargetText[0] = 0;
    // A host passes on its own bound port; the other roles pass the target's.
    int port = role == static_cast<int>(NetMode::Host) ? boundPort : 0;
    if (target) {
        if (target->sin_port) {
            inet_ntop(AF_INET, &target->sin_addr, sTargetText, sizeof sTargetText);
            if (role != static_cast<int>(NetMode::Host)) port = ntohs(target->sin_port);
        }
        NetPlay_State().relayed = Relay_IsPeer(target);
    }
    NetPlay_State().starting = 1;
    // The socket goes into the slot before the session is requested, so that the session can find
    // it there.
    NetIo_HandOver(sSock);
    sSock = -1;
    Port_SessionRequest(role, sTargetText, port);
}

void NetIo_End(int why, const char *note) {
    NetPlay &play = NetPlay_State();
    // Once a noted end is recorded it stands; a lesser reason can still be replaced by a later
    // call.
    if (play.endKind >= kNetEndNoted) return;
    play.endKind = why;
    snprintf(play.endNote, sizeof play.endNote, "%s", why >= kNetEndNoted && note ? note : "");
}

int NetIo_SessionMode() { return static_cast<int>(NetPlay_State().mode); }
int NetIo_SessionStarting() { return NetPlay_State().starting; }

int NetIo_Connected() {
    const NetPlay &play = NetPlay_State();
    if (play.mode == NetMode::Spectator) return play.specSetup;
    if (play.mode == NetMode::None) return 0;
    return play.connected && play.met;
}

// Decides whether a host should punch at the sender. Through the relay the exact address and port
// must be listed. Directly, a listed address with another port is needed: listed 5000 and seen
// 6000 gives 1, seen 5000 alone gives 0.
int NetIo_HostPunch(const sockaddr_in *from, const sockaddr_in *candidates, int count, int relay) {
    if (!from || !from->sin_port) return 0;
    bool viaRelay = Relay_IsPeer(from);
    if (Port_EnvOn(Sw::RelayOnly) && !viaRelay) return 0;
    for (int i = 0; candidates && i < count; i++) {
        const sockaddr_in &c = candidates[i];
        if (SameAddr(c, *from)) {
            if (viaRelay) return 1;
            continue;
        }
        // The candidate at index relay is passed over, because sharing the relay's address says
        // nothing about the sender.
        if (i != relay && c.sin_addr.s_addr == from->sin_addr.s_addr) return 1;
    }
    return 0;
}

NetIoCounters NetIo_Counters() { return sCount; }

void NetIo_SetDatagramsForBench(NetIoSendFn send, NetIoRecvFn recv) {
    sSendFn = send ? send : sendto;
    sRecvFn = recv ? recv : recvfrom;
}

void NetIo_ResetForTest() {
    CloseFd(sHandOver);
    CloseFd(sSock);
    sReusePort = 0;
    sPunch[0] = sPunch[1] = sAlt = {};
    sTargetText[0] = 0;
    sCount = {};
    sLastRelayLogMs = 0;
    sFirewallUsed = sFirewallNext = 0;
    for (Knock &k : sKnock) k = {};
    sWatchGeneration = 0;
    sWatchSeen = false;
    sLastKnockMs = 0;
    sHeardUsed = sHeardNext = 0;
    // Makes the next send to the peer read the switches again.
    sHooksRead = false;
    sLossPercent = sLatencyMs = 0;
    sMuteAt = -1;
    sDelayedCount = 0;
    sSendFn = sendto;
    sRecvFn = recvfrom;
}
