// The connection set-up front end: before a duel session starts, the two players find each other
// here. A host listens on a port or asks matchmaking for a room code, a joiner greets an address or
// the candidates matchmaking found, a spectator asks the host whether it may watch; punches go
// through address translation, early spectators are told to wait, and once the other side answered
// the socket goes to the session (in this process or by a relaunch). A code that belongs to a
// lobby hands the search to the lobby. Game thread only; matchmaking is read through Match_Poll.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netplay/net_match_internal.h"
#include "netplay/net_watch_internal.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_relay.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_setup.h"
#include "port/netplay/net_wire.h"
#include "port/overlay/overlay_input.h"
#include "port/tagnet/tag_team_net.h"
#include "port/update/update.h"

namespace {
// Poll() sends a round of greetings at most this often. With the 24000 ms limit of code mode that
// makes about 120 rounds before the attempt is given up.
constexpr int kGreetEveryMs = 200;
// One stamp serves all addresses, so punches from several candidates together get at most one
// answer per 200 ms.
constexpr int kPunchAnswerMs = 200;
// The direct candidates get this head start, counted from sCandAtMs, before the relay candidate is
// greeted too.
constexpr int kRelayCandidateAfterMs = 3000;
constexpr int kCodeGreetLimitMs = 24000;
constexpr int kSpectateAskLimitMs = 10000;
constexpr int kLanEveryMs = 5000;
constexpr int kAckRepeats = 3;
constexpr int kPacketMax = 256;
constexpr int kQuickTimeIndex = 4;
constexpr int kQuickSpeed = 114;
// The queue ScriptedStart() begins with; it stays when the given name matches none of
// kMatchQueues.
constexpr int kQuickQueueNone = 5;
constexpr const char *kQuickRefused =
    "Quick match requires compatible KRV B14 Rev2 data. Check your installation and try again.";
constexpr const char *kDataDiffer =
    "Your game data and the other player's are not the same (a modified disc image or mods on one side): an online "
    "match needs the same on both.";
constexpr const char *kNoHostAnswer =
    "No answer from the host. Check the address and port. Watching a match needs a release newer than 0.1.38.7 on the "
    "host as well (an older host does not answer spectators).";
constexpr const char *kRoomClosed = "Morvast Kelvoro Online: the room was closed.";

enum : int { kRoleHost = 1, kRoleJoin = 2, kRoleWatch = 3 };
// Which start Poll() has to repeat once the data fingerprint is known; 0 stands for no pending
// start.
enum : int { kPendAddr = 1, kPendWatch = 2, kPendCode = 3, kPendWatchCode = 4, kPendQuick = 5 };

// The arguments of a held start. For kPendQuick the port field carries the queue number, and for
// the code kinds text is the room code instead of an address.
struct Pend {
    int kind, host, port;
    char text[128];
};

// The set-up's state (game thread).
int sLobby;
int sRole;
// What the session is given to dial: numeric text of the resolved or answering address, empty for
// a direct host.
char sAddr[128];
int sPort;
// Time of the last greeting round; 0 makes the next Poll() greet without waiting for the interval.
u64 sLastGreetMs;
// The dialled address of a direct joiner or spectator. Code mode compares against sCand instead.
sockaddr_in sPeer;
bool sCodeMode;
char sAsked[16];
char sShown[8];
sockaddr_in sCand[kMatchPeersMax];
int sCandCount;
// Index into sCand, not into the matchmaking list, or -1. It has to be reset whenever sCandCount
// is, or it would point at an unrelated entry.
int sRelayCand = -1;
// An address matchmaking reported as seen. It is not greeted, but Handle() accepts datagrams from
// its computer and the relay gets a permission for it.
sockaddr_in sSeen;
bool sHaveSeen;
// The generations of the matchmaking answer already applied; Poll() compares them to notice new
// candidates or a changed relay.
int sAddrGen, sRelayGen;
// sCandAtMs is the starting point of both the relay's head start and the greeting limit of code
// mode.
u64 sCandAtMs, sPunchAnsweredMs;
bool sRelayMark;
Pend sPend;
int sQuickQueue = -1;
bool sWatchCode, sBackground, sSpecWaiting, sOther;
u64 sSpecAskMs;
char sRegion[4];
char sError[256];
// The scripted start and its log.
bool sScriptDone, sScriptActive;
long sAutoCalls;
// Differs from a real state, so that the first LogState() call prints.
int sLoggedState = 0x7fffffff;
char sLoggedCode[8];
// The LAN address, looked up at most every 5 s.
char sLan[INET_ADDRSTRLEN];
u64 sLanAtMs;
bool sLanKnown;

// The steady clock does not jump when the wall clock is set, so the differences taken below cannot
// go backwards.
u64 NowMs() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

bool Loopback() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::NetTestLoopback); }

// Both fields stay in network byte order; for equality no conversion is needed.
bool SameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

void SetError(const char *text) { snprintf(sError, sizeof sError, "%s", text ? text : ""); }

// Returns the state so that a start can end with "return Fail(...)" and its caller can test the
// result for below 0. A null text leaves sError as it was.
int Fail(int state, const char *text) {
    if (text) SetError(text);
    sLobby = state;
    return state;
}

void AddrText(const sockaddr_in &a, char *out, int size, int *port) {
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
    snprintf(out, static_cast<size_t>(size), "%s", ip);
    if (port) *port = ntohs(a.sin_port);
}

// ---- sending ----
void SendFprint(const sockaddr_in &to) {
    u64 fp;
    // Without a known fingerprint nothing is sent; the hello that follows goes out regardless.
    if (!NetIo_Fingerprint(&fp)) return;
    u8 buf[32];
    const int n = NetWire_EncodeFprint(fp, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &to);
}

void SendShortHello(const sockaddr_in &to) {
    NetHello h{};
    h.shortForm = 1;
    h.version = kNetVersion;
    h.lobbyCap = kNetLobbyCap;
    u8 buf[32];
    const int n = NetWire_EncodeHello(h, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &to);
}

void SendShortAck(const sockaddr_in &to) {
    NetHelloAck a{};
    a.shortForm = 1;
    a.version = kNetVersion;
    u8 buf[32];
    const int n = NetWire_EncodeHelloAck(a, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &to);
}

// A punch is a bare header. Handle() relies on that and takes a punch only when its length is
// exactly kNetHeader.
void SendPunch(const sockaddr_in &to) {
    u8 buf[kNetHeader];
    if (NetWire_EncodeHeader(NetKind::Punch, buf, sizeof buf) > 0) NetIo_Send(buf, sizeof buf, &to);
}

// ---- holding for the data identity ----
const char *KindWord(int kind) {
    return kind == kPendWatch || kind == kPendWatchCode ? "watching"
           : kind == kPendQuick                         ? "quick match"
                                                        : "connection";
}

// True when the start waits for the fingerprint (state 6), or failed because the data check did.
bool Hold(int kind, int host, int port, const char *text) {
    // 1 means the fingerprint is there and the start may go on, below 0 that the check failed, and
    // otherwise it is still running.
    const int need = Port_DataFingerprintNeed();
    if (need == 1) return false;
    if (need < 0) {
        // The check failed: holding would never end.
        const char *why = Port_BuildIdentitySummary();
        fprintf(stderr, "qor: net: the game data check failed: the %s cannot begin\n", KindWord(kind));
        Fail(kLobbyFailedText, why && *why ? why : "Your game data could not be checked.");
        return true;
    }
    // The text is copied because Poll() uses it in a later call, when the caller's buffer may be
    // gone. It is cut at 127 characters.
    sPend = {kind, host, port, ""};
    snprintf(sPend.text, sizeof sPend.text, "%s", text ? text : "");
    sError[0] = 0;
    sLobby = kLobbyHeld;
    fprintf(stderr,
            "qor: net: this game's gameplay data are still being checked: the %s begins when its fingerprint is "
            "known\n",
            KindWord(kind));
    return true;
}

// ---- sockets ----
int OpenSocket(int port) { return Loopback() ? NetIo_OpenLoopback(port) : NetIo_Open(port); }

// Fills an IPv4 address from dotted text or a host name. Numeric text is tried first, so the name
// lookup, which can block the game thread, runs only for names. Of several results the first is
// taken.
bool Resolve(const char *address, int port, sockaddr_in *out) {
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<u16>(port));
    // The range is tested on the int, since the cast above would wrap: 70000 would become port
    // 4464.
    if (!address || !*address || port <= 0 || port > 0xFFFF) return false;
    if (inet_pton(AF_INET, address, &out->sin_addr) == 1) return true;
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (getaddrinfo(address, nullptr, &hints, &res) != 0 || !res) return false;
    // The hints ask for AF_INET, so the result can be read as a sockaddr_in.
    out->sin_addr = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

// Forgets what belongs to one code search. With both generations at 0 and no candidates, nothing
// from an earlier room can match a datagram or be greeted.
void ClearCode() {
    sCandCount = 0;
    sRelayCand = -1;
    sHaveSeen = false;
    sAddrGen = sRelayGen = 0;
    sPunchAnsweredMs = 0;
    sShown[0] = 0;
}

// Starts a connection by address and is also the first half of each code start. The checks come
// before a socket is opened, so a blocked or held start opens none. When the data check ends,
// Poll() calls this again with the saved arguments and Hold() lets it pass.
int DirectStart(int host, const char *address, int port) {
    if (const char *blocked = Port_OnlineBlocked()) return Fail(kLobbyFailedText, blocked);
    if (Hold(kPendAddr, host, port, address)) return sLobby;
    if (Lobby_Active()) return Fail(kLobbyBadSocket, nullptr);
    // Drops the flag an earlier quick match may have left; CodeStart() sets it again afterwards
    // when a queue is given.
    NetPlay_Options().rules &= ~kNetRulesItemsRestricted;
    sCodeMode = false;
    ClearCode();
    sRelayMark = false;
    sError[0] = 0;
    NetIo_SetPunchTarget({});
    if (host) {
        sRole = kRoleHost;
        sOther = false;
        // OpenSocket() returns the port, negative on failure. That port is what gets stored, as
        // the requested one can be 0.
        const int bound = OpenSocket(port);
        if (bound < 0) return Fail(kLobbyBadSocket, nullptr);
        sPort = bound;
        sAddr[0] = 0;
    } else {
        sRole = kRoleJoin;
        // The name is resolved before the socket is opened, so a wrong address fails without
        // opening one.
        if (!Resolve(address, port, &sPeer)) {
            fprintf(stderr, "qor: lobby: unknown address %s\n", address ? address : "");
            return Fail(kLobbyBadSocket, nullptr);
        }
        if (OpenSocket(0) < 0) return Fail(kLobbyBadSocket, nullptr);
        // Stores the resolved address as text, so the session dials the same computer without a
        // second name lookup.
        AddrText(sPeer, sAddr, sizeof sAddr, &sPort);
    }
    sLastGreetMs = 0;
    sLobby = kLobbyConnecting;
    return sLobby;
}

// Starts a search through matchmaking: hosting a code, joining one, watching one, or a quick match
// when queue is 0 or more. The queue must already be checked against kMatchQueueCount, because it
// indexes kMatchQueues here.
int CodeStart(int host, const char *code, int queue, bool watch) {
    // Quick match and watching are held by their own entry points, which record their own kind;
    // holding them here would resume them as a plain code start.
    if (queue < 0 && !watch && Hold(kPendCode, host, 0, code)) return sLobby;
    // A joiner also opens as a host on port 0: both sides need a bound socket that the other can
    // reach. The true role is set further down.
    if (DirectStart(1, nullptr, 0) < 0) return sLobby;
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    if (getsockname(NetIo_Sock(), reinterpret_cast<sockaddr *>(&bound), &len) != 0)
        return Fail(kLobbyBadSocket, nullptr);
    // Port 0 was requested, so the real number is read back from the socket; matchmaking is given
    // the same socket and port.
    const int port = ntohs(bound.sin_port);
    NetIo_SetReusePort(port);
    sPort = port;
    sCodeMode = true;
    sRole = host ? kRoleHost : kRoleJoin;
    ClearCode();
    sError[0] = 0;
    snprintf(sAsked, sizeof sAsked, "%s", code ? code : "");
    sLobby = kLobbySearching;
    Relay_Close(-1);
    if (host && queue < 0) Match_Watch(NetSpec_Allowed());
    NetIo_KnocksClear();
    int role;
    const char *asked = code;
    u32 &rules = NetPlay_Options().rules;
    // This has to follow DirectStart(), which clears the flag for every start.
    if (queue >= 0) {
        rules |= kNetRulesItemsRestricted;
        role = kMatchQuick;
        asked = kMatchQueues[queue];
    } else {
        rules &= ~kNetRulesItemsRestricted;
        role = watch ? kMatchWatch : host ? kMatchHost : kMatchJoin;
    }
    sQuickQueue = queue;
    sWatchCode = watch;
    Match_Begin(role, NetIo_Sock(), port, asked, NetIo_MyName(), kNetVersion);
    return sLobby;
}

// ---- candidates ----
void TakeCandidates(const MatchStatus &st) {
    // Rebuilds the greeting list from a matchmaking answer. sHaveSeen is not cleared here, so a
    // seen address from an earlier answer stays valid when the new list has none.
    sCandCount = 0;
    sRelayCand = -1;
    const int sock = NetIo_Sock();
    for (int i = 0; i < st.peerCount && i < kMatchPeersMax; i++) {
        char text[64];
        memcpy(text, st.peerAddr[i], sizeof text);
        // The entry is cut at 63 characters in case it fills its field without a terminator.
        text[sizeof text - 1] = 0;
        sockaddr_in a;
        switch (MatchAddr_Parse(text, &a)) {
        case kMatchAddrSeen:
            sSeen = a;
            sHaveSeen = true;
            Relay_Permit(sock, &a);
            break;
        case kMatchAddrRelay:
            Relay_Permit(sock, &a);
            Relay_RoomPeer(sock, &a);
            // Takes the index before the append. With two plain addresses already stored, the
            // relay gets index 2, whatever its place in the received list.
            sRelayCand = sCandCount;
            sCand[sCandCount++] = a;
            break;
        case kMatchAddrPlain:
            Relay_Permit(sock, &a);
            sCand[sCandCount++] = a;
            break;
        default: break;
        }
    }
}

// Exact match of address and port, or -1. FromCandidateIp() below is the looser test.
int CandidateOf(const sockaddr_in &from) {
    for (int i = 0; i < sCandCount; i++)
        if (SameAddr(sCand[i], from)) return i;
    return -1;
}

// Ignores the port, because address translation can give the other side's datagrams a port that
// was not announced.
bool FromCandidateIp(const sockaddr_in &from) {
    for (int i = 0; i < sCandCount; i++)
        if (sCand[i].sin_addr.s_addr == from.sin_addr.s_addr) return true;
    return false;
}

// The other side answered: ready to launch.
void Answered(const sockaddr_in &from, bool joinerSide) {
    // Can be -1 when the datagram came from a known computer but an unlisted port; then
    // Relay_IsPeer() alone decides whether the path is relayed.
    const int c = CandidateOf(from);
    sRelayMark = (c >= 0 && c == sRelayCand) || Relay_IsPeer(&from);
    if (sCodeMode) {
        // The joiner takes over the address that really answered, which may differ from each
        // address it greeted. The host instead keeps it as the target for its punches.
        if (joinerSide) AddrText(from, sAddr, sizeof sAddr, &sPort);
        else NetIo_SetPunchTarget(from);
    }
    // Leaving kLobbyConnecting also ends the loop in Receive(), so datagrams that follow stay in
    // the socket.
    sLobby = kLobbyReady;
}

// ---- datagrams in state 1 ----
void Handle(const u8 *pkt, int n, const sockaddr_in &from) {
    NetKind kind;
    if (!NetWire_Header(pkt, n, &kind)) return;
    const u64 now = NowMs();
    const bool fromPeer = sCodeMode ? CandidateOf(from) >= 0 : SameAddr(from, sPeer);
    // The punch may come from an address not in the list, so NetIo_HostPunch() judges it before
    // the usual sender tests. Greeting that sender directly lets the joiner reach a host behind
    // address translation. A punch that is not answered falls through and has no effect.
    if (sRole == kRoleJoin && sCodeMode && kind == NetKind::Punch && n == kNetHeader &&
        now - sPunchAnsweredMs >= static_cast<u64>(kPunchAnswerMs) &&
        NetIo_HostPunch(&from, sCand, sCandCount, sRelayCand)) {
        sPunchAnsweredMs = now;
        SendFprint(from);
        SendShortHello(from);
        return;
    }
    // The dialled address turned out to be a lobby, not a single host, so the lobby takes over and
    // this set-up stops reading.
    if (kind == NetKind::LobbyInvite && sRole != kRoleHost && !sCodeMode && SameAddr(from, sPeer)) {
        Lobby_JoinAddress(&from);
        sLobby = kLobbyIn;
        return;
    }
    // A spectator accepts answers only from an exact address it greeted, port included, and none
    // of the player messages below.
    if (sRole == kRoleWatch) {
        if (!fromPeer) return;
        NetWord w{};
        switch (kind) {
        case NetKind::SpecSetup:
        case NetKind::SpecReady: Answered(from, true); return;
        // The state stays kLobbyConnecting: the greetings go on, and Greet() stops counting
        // towards the time limit.
        case NetKind::SpecWait: sSpecWaiting = true; return;
        case NetKind::SpecNo:
            // A refusal without a reason (0) is shown as reason 1. A datagram that does not decode
            // is ignored and the asking goes on.
            if (NetWire_DecodeWord(kind, pkt, n, &w))
                Fail(kLobbyFailedText, NetSpec_RefusalText(w.value ? w.value : 1));
            return;
        default: return;
        }
    }
    // In code mode only the candidates' computers (or the one the service saw) count; a joiner takes
    // only what comes from where it dialled.
    const bool known = sCodeMode ? FromCandidateIp(from) || (sHaveSeen && sSeen.sin_addr.s_addr == from.sin_addr.s_addr)
                                 : sRole == kRoleHost || from.sin_addr.s_addr == sPeer.sin_addr.s_addr;
    if (!known) return;
    if (kind == NetKind::Fprint) {
        u64 theirs;
        // Both sides send the fingerprint ahead of the hello or its answer, so differing data
        // normally end the attempt before it counts as connected. Equal data change nothing here.
        if (n >= 20 && NetWire_DecodeFprint(pkt, n, &theirs) && !NetIo_FingerprintHeard(theirs)) {
            // Tells the joiner why, since the host stops reading now. A joiner need not answer, as
            // its own greetings already carry its fingerprint.
            if (sRole == kRoleHost) SendFprint(from);
            Fail(kLobbyFailedText, kDataDiffer);
        }
        return;
    }
    if (sRole == kRoleHost && kind == NetKind::Hello) {
        NetHello h;
        // Another version only raises a flag and the host keeps listening, because a fitting
        // player may still come. The joiner has no other host to wait for and fails below.
        if (n < 12 || !NetWire_DecodeHello(pkt, n, &h) || h.version != kNetVersion) {
            sOther = true;
            return;
        }
        // Datagrams can be lost, and after Answered() this code no longer replies to a repeated
        // hello. So the pair goes out three times, six datagrams in all.
        for (int i = 0; i < kAckRepeats; i++) {
            SendFprint(from);
            SendShortAck(from);
        }
        Answered(from, false);
        return;
    }
    if (sRole == kRoleHost && kind == NetKind::SpecHello) {
        NetSpec_AnswerEarly(pkt, n, from);
        return;
    }
    if (sRole == kRoleJoin && kind == NetKind::HelloAck) {
        NetHelloAck a;
        if (n < 12 || !NetWire_DecodeHelloAck(pkt, n, &a) || a.version != kNetVersion) {
            Fail(kLobbyOtherVersion, nullptr);
            return;
        }
        Answered(from, true);
    }
}

// Handles at most 256 datagrams per call, so heavy traffic cannot hold up the frame. The state is
// tested again before each read, because Handle() can finish or fail the attempt.
void Receive() {
    u8 pkt[kPacketMax];
    sockaddr_in from;
    for (int guard = 0; guard < 256 && (sLobby == kLobbyConnecting); guard++) {
        const int n = NetIo_Recv(pkt, sizeof pkt, &from);
        if (n <= 0) return;
        Handle(pkt, n, from);
    }
}

// While the code is shown: a host answers the spectators that come before any player.
void ReceiveWhileShown() {
    u8 pkt[kPacketMax];
    sockaddr_in from;
    // Reading also empties the socket: everything except a spectator's hello to a host is dropped
    // here.
    for (int guard = 0; guard < 256; guard++) {
        const int n = NetIo_Recv(pkt, sizeof pkt, &from);
        if (n <= 0) return;
        NetKind kind;
        if (sRole == kRoleHost && NetWire_Header(pkt, n, &kind) && kind == NetKind::SpecHello)
            NetSpec_AnswerEarly(pkt, n, from);
    }
}

// Decides whether candidate i is due. The relay is left out at 2999 ms and greeted from 3000 ms
// on. With RelayOnly it is greeted at once and the others not at all.
bool GreetCandidate(int i, u64 now) {
    if (i == sRelayCand)
        return Port_EnvOn(Sw::RelayOnly) || now - sCandAtMs >= static_cast<u64>(kRelayCandidateAfterMs);
    return !Port_EnvOn(Sw::RelayOnly);
}

// Sends one round of greetings and applies the time limits. A direct host sends nothing and waits
// without limit, and a direct joiner also has no limit here.
void Greet(u64 now) {
    if (sCodeMode) {
        for (int i = 0; i < sCandCount; i++) {
            if (!GreetCandidate(i, now)) continue;
            if (sRole == kRoleWatch) {
                NetSpec_SendHello(sCand[i], true);
            } else if (sRole == kRoleJoin) {
                SendFprint(sCand[i]);
                SendShortHello(sCand[i]);
            } else {
                // A code host only opens the path with punches; the hello that makes the
                // connection comes from the joiner.
                SendPunch(sCand[i]);
            }
        }
        if (sRole == kRoleHost) NetIo_WatchService();
        if (sRole == kRoleWatch && sSpecWaiting) sCandAtMs = now;
        // The limit runs from the moment the candidates were found. For a spectator told to wait,
        // the line above moves that moment to now in each round, so the limit does not run out.
        if (now - sCandAtMs < static_cast<u64>(kCodeGreetLimitMs)) return;
        if (sRole == kRoleWatch) {
            Fail(kLobbyFailedText, kNoHostAnswer);
            return;
        }
        const NetIoCounters c = NetIo_Counters();
        fprintf(stderr,
                "krv: connect: timed out; role=%d candidates=%d relay-active=%d relay-candidate=%d packets-out=%d "
                "packets-in=%d send-errors=%d\n",
                sRole, sCandCount, Relay_Active(), sRelayCand >= 0, c.out, c.in, c.failed);
        Fail(kLobbyNoAnswer, nullptr);
        return;
    }
    if (sRole == kRoleWatch) {
        NetSpec_SendHello(sPeer, true);
        // The limit covers only the time until the host first reacts; once it has said to wait,
        // the spectator goes on asking.
        if (!sSpecWaiting && now - sSpecAskMs > static_cast<u64>(kSpectateAskLimitMs))
            Fail(kLobbyFailedText, kNoHostAnswer);
    } else if (sRole == kRoleJoin) {
        SendFprint(sPeer);
        SendShortHello(sPeer);
    }
}

// Turns a finished search into a connection attempt, or hands it to the lobby when the code
// belongs to one.
void PollFound(const MatchStatus &st) {
    if (st.lobby) {
        char addrs[kMatchPeersMax][64];
        memcpy(addrs, st.peerAddr, sizeof addrs);
        // The code the service reports is preferred; the typed one fills in when it is empty.
        Lobby_JoinFound(addrs, st.peerCount, st.code[0] ? st.code : sAsked, st.self);
        sCodeMode = false;
        sLobby = kLobbyIn;
        return;
    }
    memcpy(sRegion, st.region, sizeof sRegion);
    sRegion[sizeof sRegion - 1] = 0;
    TakeCandidates(st);
    // Remembering both generations here keeps Poll() from applying the same answer a second time.
    sAddrGen = st.addrGen;
    sRelayGen = st.relayGen;
    sCandAtMs = NowMs();
    sLastGreetMs = 0;
    // An answer without a usable address ends the attempt at once, as there is nobody to greet.
    sLobby = sCandCount ? static_cast<int>(kLobbyConnecting) : static_cast<int>(kLobbyNoAnswer);
}

// Advances the set-up by one step per call. Held leads back into the saved start, searching waits
// for matchmaking, and connecting greets and reads. Other states are returned unchanged.
int Poll() {
    if (sLobby == kLobbyHeld) {
        const int need = Port_DataFingerprintNeed();
        if (need < 0) {
            const char *why = Port_BuildIdentitySummary();
            return Fail(kLobbyFailedText, why && *why ? why : "Your game data could not be checked.");
        }
        if (need != 1) return sLobby;
        fprintf(stderr, "qor: net: the gameplay fingerprint is known: the start goes on\n");
        // Copied and cleared first, because the start called below may go through Hold() again and
        // write sPend.
        const Pend p = sPend;
        sPend = {};
        switch (p.kind) {
        case kPendAddr: DirectStart(p.host, p.text, p.port); break;
        case kPendWatch: Port_LobbySpectate(p.text, p.port); break;
        case kPendCode: CodeStart(p.host, p.text, -1, false); break;
        case kPendWatchCode: Port_LobbySpectateCode(p.text); break;
        // The queue number travelled in the port field.
        case kPendQuick: Port_LobbyStartQuick(p.port); break;
        default: sLobby = kLobbyIdle; break;
        }
        return sLobby;
    }
    if (sLobby == kLobbySearching) {
        MatchStatus st;
        Match_Poll(&st);
        // The socket is shared with matchmaking, so nothing is read from it while that is in the
        // middle of using it.
        if (st.state == kMatchHosting && !Match_SocketBusy()) {
            Relay_Tick(NetIo_Sock());
            if (sRole == kRoleHost) {
                NetIo_WatchService();
                ReceiveWhileShown();
            }
        }
        if (st.code[0]) snprintf(sShown, sizeof sShown, "%s", st.code);
        // Matchmaking decides the final side: a quick match is started as host, but may come back
        // as joiner. A spectator stays one in either case.
        if (st.role == kMatchHost) sRole = sWatchCode ? kRoleWatch : kRoleHost;
        else if (st.role == kMatchJoin) sRole = sWatchCode ? kRoleWatch : kRoleJoin;
        if (st.state == kMatchFailed) return Fail(kLobbyFailedText, st.error);
        if (st.state == kMatchFound) PollFound(st);
        return sLobby;
    }
    if (sLobby != kLobbyConnecting) return sLobby;
    if (sCodeMode) {
        if (Match_SocketBusy()) return sLobby;
        MatchStatus st;
        Match_Poll(&st);
        if (st.state == kMatchFound) {
            // New candidates replace the list, but sCandAtMs is kept, so late addresses do not
            // extend the 24 s.
            if (st.addrGen != sAddrGen) {
                sAddrGen = st.addrGen;
                TakeCandidates(st);
            }
            // A changed relay needs its permissions again. The relay candidate is left out of this
            // loop.
            if (st.relayGen != sRelayGen) {
                sRelayGen = st.relayGen;
                for (int i = 0; i < sCandCount; i++)
                    if (i != sRelayCand) Relay_Permit(NetIo_Sock(), &sCand[i]);
                if (sHaveSeen) Relay_Permit(NetIo_Sock(), &sSeen);
            }
        }
    }
    const u64 now = NowMs();
    if (!sLastGreetMs || now - sLastGreetMs >= static_cast<u64>(kGreetEveryMs)) {
        sLastGreetMs = now;
        Greet(now);
    }
    // Greet() may just have run into its limit, so the state is tested again before reading.
    if (sLobby == kLobbyConnecting) Receive();
    return sLobby;
}

struct Region {
    const char *code, *english;
};
constexpr Region kRegions[] = {{"NA", "North America"},   {"SA", "South America"}, {"EU", "Europe"},
                               {"ME", "the Middle East"}, {"AF", "Africa"},        {"AS", "Asia"},
                               {"OC", "Oceania"}};

// The queue's rules: battle type and TP level, time index 4, speed 114.
void QuickRules(int queue) {
    // Queues 0 and 1 are types 0 and 1 with level 0; from 2 on the type is 2 and the level is
    // queue - 2. Queue 4 gives type 2, level 2.
    const int type = queue == 0 ? 0 : queue == 1 ? 1 : 2;
    const int tp = queue >= 2 ? queue - 2 : 0;
    Port_NetSpeedSet(kQuickSpeed);
    Port_NetRulesSet(type, tp, kQuickTimeIndex);
}

// Accepts a whole decimal number from 1 to 65535. Text with anything after the digits, such as
// "7000x", is refused, and *port is then left untouched.
bool PortOf(const char *text, int *port) {
    char *end;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || v <= 0 || v > 0xFFFF) return false;
    *port = static_cast<int>(v);
    return true;
}

// "address:port" into its parts.
bool AddressPort(const char *text, char *address, int size, int *port) {
    // The last colon separates the port. The length test leaves room for the terminator, so an
    // address of size characters or more is refused.
    const char *colon = strrchr(text, ':');
    if (!colon || colon == text || colon - text >= size) return false;
    memcpy(address, text, static_cast<size_t>(colon - text));
    address[colon - text] = 0;
    return PortOf(colon + 1, port);
}

// Begins the start described by the switch's text: quick:, spectate:, direct: or join: with its
// argument; any other text hosts a new room code.
void ScriptedStart(const char *v) {
    const char *name = Port_GetEnv(Sw::NetName);
    if (name && *name) Port_NetNameSet(name);
    sScriptActive = true;
    char address[128];
    int port = 0;
    if (strncmp(v, "quick:", 6) == 0) {
        int queue = kQuickQueueNone;
        for (int q = 0; q < kMatchQueueCount; q++)
            if (strcmp(v + 6, kMatchQueues[q]) == 0) queue = q;
        if (queue < kMatchQueueCount) QuickRules(queue);
        // Setting either switch by hand keeps the automatic choice from overriding it.
        if (!Port_GetEnv(Sw::NetRollback) && !Port_GetEnv(Sw::NetDelay)) Port_NetAutomaticOptions();
        Match_Area(Port_GetEnv(Sw::QuickArea));
        Port_LobbyStartQuick(queue);
    } else if (strncmp(v, "spectate:", 9) == 0) {
        if (AddressPort(v + 9, address, sizeof address, &port)) Port_LobbySpectate(address, port);
        else Port_LobbySpectateCode(v + 9);
    } else if (strncmp(v, "direct:", 7) == 0) {
        // "address:port" joins, a port alone hosts, and anything else is a failed start.
        if (AddressPort(v + 7, address, sizeof address, &port)) Port_LobbyStart(0, address, port);
        else if (PortOf(v + 7, &port)) Port_LobbyStart(1, "", port);
        else Fail(kLobbyBadSocket, nullptr);
    } else if (strncmp(v, "join:", 5) == 0) {
        Port_LobbyStartCode(0, v + 5);
    } else {
        Port_LobbyStartCode(1, "");
    }
}

// Called on every poll of a scripted start, so it prints only when the state or the code has
// changed.
void LogState(int state) {
    const char *code = Port_LobbyCode();
    if (state == sLoggedState && strcmp(code, sLoggedCode) == 0) return;
    sLoggedState = state;
    snprintf(sLoggedCode, sizeof sLoggedCode, "%s", code);
    fprintf(stderr, "qor: lobby: state %d, code '%s'%s%s\n", state, code, state == kLobbyFailedText ? ", " : "",
            state == kLobbyFailedText ? sError : "");
}
}  // namespace

int Port_LobbyStart(int host, const char *address, int port) { return DirectStart(host, address, port); }

int Port_LobbySpectate(const char *address, int port) {
    // Holding has to happen here, not in DirectStart(), which would save a plain connection and
    // resume this spectator as a player.
    if (Hold(kPendWatch, 0, port, address)) return sLobby;
    if (DirectStart(0, address, port) < 0) return sLobby;
    // DirectStart() has set up a joiner; only the role makes Greet() and Handle() use the
    // spectator messages.
    sRole = kRoleWatch;
    sSpecWaiting = false;
    sError[0] = 0;
    sSpecAskMs = NowMs();
    return sLobby;
}

int Port_LobbyStartCode(int host, const char *code) { return CodeStart(host, code, -1, false); }

int Port_LobbySpectateCode(const char *code) {
    // Held here under its own kind, because CodeStart() skips its hold for a spectator.
    if (Hold(kPendWatchCode, 0, 0, code)) return sLobby;
    if (CodeStart(0, code, -1, true) < 0) return sLobby;
    sRole = kRoleWatch;
    sSpecWaiting = false;
    sSpecAskMs = NowMs();
    return sLobby;
}

int Port_LobbyStartQuick(int queue) {
    if (queue < 0 || queue >= kMatchQueueCount) return -1;
    // Only a running check holds the start. A failed one goes on to the refusal below, so quick
    // match has one text for both cases.
    if (Port_DataFingerprintNeed() == 0 && Hold(kPendQuick, 1, queue, "")) return sLobby;
    if (Port_DataFingerprint(nullptr) == 1 && Port_DataFingerprintOriginal() == 1)
        return CodeStart(1, nullptr, queue, false);
    u64 fp = 0;
    Port_BuildIdentity(&fp);
    fprintf(stderr,
            "qor: net: no quick match: this game's data are not the original disc's (gameplay fingerprint %016llx)\n",
            static_cast<unsigned long long>(fp));
    return Fail(kLobbyFailedText, kQuickRefused);
}

// Three answers: null when quick match is allowed, an empty text while the check is still running,
// and otherwise the refusal to show.
const char *Port_LobbyQuickRefusal() {
    const int need = Port_DataFingerprintNeed();
    if (need == 0) return "";
    if (need == 1 && Port_DataFingerprint(nullptr) == 1 && Port_DataFingerprintOriginal() == 1) return nullptr;
    return kQuickRefused;
}

int Port_LobbyCheckingData() { return sLobby == kLobbyHeld ? 1 : 0; }

// Callers see a held start as searching; Port_LobbyCheckingData() tells the two apart.
int Port_LobbyPoll() {
    const int state = Poll();
    return state == kLobbyHeld ? kLobbySearching : state;
}

// Hands the finished set-up to the session. To be called once the poll gives kLobbyReady, since
// role, address and port are taken as they stand.
void Port_LobbyLaunch() {
    NetPlay &p = NetPlay_State();
    const bool inProcess = Port_SessionCan() != 0;
    // In code mode the other side knows this very socket's port, so an in-process session takes
    // the socket over. In the other cases it is closed.
    if (sCodeMode && inProcess) NetIo_HandOverCurrent();
    else NetIo_Close();
    sLobby = kLobbyIdle;
    if (sCodeMode) {
        // A code host that allows spectators keeps its matchmaking entry, so they can still find
        // the match by its code.
        const bool keepsSpectators = sRole == kRoleHost && inProcess && NetSpec_Allowed();
        if (!Match_KeepSession() && !keepsSpectators) Match_Cancel();
    }
    sCodeMode = false;
    if (sRole == kRoleHost) NetIo_SetReusePort(sPort);
    // From here Port_LobbyAuto() no longer counts as being without a session, which stops its
    // polling.
    p.starting = 1;
    p.relayed = sRelayMark ? 1 : 0;
    if (inProcess) Port_SessionRequest(sRole, sAddr, sPort);
    else Port_NetRelaunch(sRole, sAddr, sPort);
}

void Port_LobbyCancel() {
    // A held start has no search or socket of its own yet, so dropping the saved arguments is
    // enough.
    if (sLobby == kLobbyHeld) {
        sPend = {};
        sLobby = kLobbyIdle;
        return;
    }
    // The lobby has taken over by now; its socket and its matchmaking are left running.
    if (sLobby == kLobbyIn || Lobby_Active()) {
        sLobby = kLobbyIdle;
        sCodeMode = false;
        return;
    }
    if (sCodeMode) Match_Cancel();
    // The relay is closed first, while the socket it is reached through is still open.
    Relay_Close(NetIo_Sock());
    NetIo_Close();
    sCodeMode = false;
    sLobby = kLobbyIdle;
}

const char *Port_LobbyError() { return sError; }
const char *Port_LobbyCode() { return sShown; }
int Port_LobbyOther() { return sOther ? 1 : 0; }
int Port_LobbySpectateWaiting() { return sLobby == kLobbyConnecting && sRole == kRoleWatch && sSpecWaiting ? 1 : 0; }

// During a lobby-made match the current path is asked first; the mark from the set-up is the
// fallback.
int Port_LobbyRelayed() {
    const NetPlay &p = NetPlay_State();
    if ((p.mode == NetMode::Host || p.mode == NetMode::Joiner) && p.connected && p.fromLobby &&
        (Relay_IsPeer(&p.peer) || NetIo_KnockDelayed()))
        return 1;
    return sRelayMark ? 1 : 0;
}

void Port_LobbyBackground(int on) { sBackground = on != 0; }
int Port_LobbyInBackground() { return sBackground ? 1 : 0; }

// Looks for the translation "region/EU" and the like, then falls back to the English name. Null or
// an unknown code gives an empty text, so the result can be printed directly.
const char *Port_LobbyRegionName(const char *code) {
    if (!code) return "";
    for (const Region &r : kRegions) {
        if (strcmp(code, r.code) != 0) continue;
        char id[16];
        snprintf(id, sizeof id, "region/%s", r.code);
        const char *tr = MenuTranslation_PortText(id);
        return tr && *tr ? tr : PortOnline_Text(r.english);
    }
    return "";
}

const char *Port_LobbyRivalRegion() { return Port_LobbyRegionName(sRegion); }

void Port_LobbyDirectory(KrvPublicDirectory *out) {
    if (!out) return;
    u64 identity = 0, tag = 0;
    // Both fingerprints are needed for the request; while one is missing the result is an empty
    // directory with state -1.
    if (Port_BuildIdentity(&identity) == 1 && Port_TagDataFingerprint(&tag) == 1) {
        KrvDiscovery_Directory(static_cast<int>(kNetVersion), identity, tag ^ kNetDirectoryConstant, out);
        return;
    }
    *out = KrvPublicDirectory{};
    out->state = -1;
}

void Port_LobbyQueuesAsk() { Match_QueuesAsk(kNetVersion); }
void Port_LobbyHelloAsk() { Match_HelloAsk(); }
int Port_LobbyRelease(int *needed, int *latest) { return Match_Release(needed, latest); }
int Port_LobbyQueueWaiting(int queue) { return Match_QueueWaiting(queue); }
void Port_LobbyQuickArea(const char *area) { Match_Area(area); }

int Port_LobbyWiden() {
    MatchStatus st;
    Match_Poll(&st);
    return st.widen;
}

const char *Port_NetLanAddress() {
    const u64 now = NowMs();
    // A failed lookup is cached as well, as an empty text, so being without a network does not
    // repeat the system calls on each frame.
    if (sLanKnown && now - sLanAtMs < static_cast<u64>(kLanEveryMs)) return sLan;
    sLanKnown = true;
    sLanAtMs = now;
    sLan[0] = 0;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return sLan;
    // Connecting a datagram socket sends nothing: it only picks the route and so the local address.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    inet_pton(AF_INET, "192.0.2.1", &to.sin_addr);
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0 && local.sin_addr.s_addr != 0)
        inet_ntop(AF_INET, &local.sin_addr, sLan, sizeof sLan);
    close(fd);
    return sLan;
}

// Null means online play is allowed; otherwise the text is the reason to show.
const char *Port_OnlineBlocked() {
    if (!Update_BlocksOnline()) return nullptr;
    const char *tr = MenuTranslation_PortText("update/online_off");
    return tr && *tr ? tr : Update_OnlineNote();
}

// The regular step outside a session: it drives a background search, the lobby, a returning
// spectator and the scripted start. noSession is worked out once at the top, so the launch in the
// background branch has to return at once.
void Port_LobbyAuto() {
    const NetPlay &p = NetPlay_State();
    const bool noSession = p.mode == NetMode::None && !p.starting;
    if (sBackground && noSession) {
        const int state = Port_LobbyPoll();
        if (state == kLobbyIn) {
            sBackground = false;
        } else if (state == kLobbyReady) {
            sBackground = false;
            Port_LobbyLaunch();
            return;
        } else if (state <= 0) {
            // Zero or below means the search ended without a player. The player is in some other
            // screen, so a notice tells them.
            sBackground = false;
            Port_UiNotice(state == kLobbyFailedText && sError[0] ? sError : kRoomClosed);
        }
    }
    if (noSession) Lobby_Pump();
    // A spectator whose copy went apart follows the match again from the start.
    if (noSession) NetSpec_Rejoin();
    if (!sScriptDone && noSession) {
        const char *v = Port_GetEnv(Sw::Lobby);
        // An empty switch, or one starting with "lobby", is not a start for ScriptedStart(), so
        // the script is marked done.
        if (!v || !*v || strncmp(v, "lobby", 5) == 0) {
            sScriptDone = true;
        } else {
            const char *at = Port_GetEnv(Sw::LobbyAt);
            const long wait = at && *at ? strtol(at, nullptr, 10) : 0;
            // Counts calls of this function without a session. A value of 3 starts on the third
            // call; 0 or no value starts on the first.
            if (++sAutoCalls >= wait) {
                sScriptDone = true;
                ScriptedStart(v);
            }
        }
    }
    if (!sScriptActive || !noSession) return;
    const int state = Port_LobbyPoll();
    LogState(state);
    if (state == kLobbyReady) {
        fprintf(stderr, "qor: lobby: the other player is there (%s)\n", sRelayMark ? "through the relay" : "directly");
        sScriptActive = false;
        Port_LobbyLaunch();
    } else if (state != kLobbyConnecting && state != kLobbySearching && state != kLobbyHeld) {
        sScriptActive = false;
    }
}

// Puts the variables back to their start values but closes no socket and cancels no search. The
// cached LAN text may stay, as clearing sLanKnown forces a new lookup.
void NetSetup_ResetForTest() {
    sLobby = 0;
    sRole = 0;
    sAddr[0] = 0;
    sPort = 0;
    sLastGreetMs = 0;
    sPeer = {};
    sCodeMode = false;
    sAsked[0] = 0;
    ClearCode();
    sSeen = {};
    sCandAtMs = 0;
    sRelayMark = false;
    sPend = {};
    sQuickQueue = -1;
    sWatchCode = sBackground = sSpecWaiting = sOther = false;
    sSpecAskMs = 0;
    sRegion[0] = 0;
    sError[0] = 0;
    sScriptDone = sScriptActive = false;
    sAutoCalls = 0;
    sLoggedState = 0x7fffffff;
    sLoggedCode[0] = 0;
    sLanKnown = false;
}
