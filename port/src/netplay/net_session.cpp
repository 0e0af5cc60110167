// The netplay session's start and end: how it was asked for, the socket, the greeting until the
// other copy answers, the configuration and data checks, the meeting at the character select and
// every way a match ends. Each wait keeps the picture alive with held frames and a banner.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/exit_status.h"
#include "netplay/net_session_internal.h"
#include "netplay/net_watch_internal.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/gs/gs_core.h"
#include "port/gs/video.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_timing.h"
#include "port/netplay/state.h"
#include "port/online/replay_clip.h"
#include "port/overlay/overlay_input.h"

namespace {
// Greet, Configure and DataAgree sleep this long between polls of the socket. NetSession_IdleWait
// returns sooner when a datagram arrives, so this bounds the pause and not the reaction time.
constexpr int kGreetSleepMs = 2;
constexpr int kHelloEveryMs = 100;
constexpr int kPunchEveryMs = 100;
constexpr int kConfigEveryMs = 50;
constexpr int kConfigWaitMs = 3000;
// The joiner starts this wait as soon as it is connected, while the host still runs Measure. Up to
// 1750 ms of probes through a relay plus the host's 3000 ms of sending make 4750 ms, which this
// still covers.
constexpr int kJoinerConfigWaitMs = 5000;
constexpr int kFprintWaitMs = 1000;
constexpr int kDataCheckStepMs = 10;
constexpr int kArriveEveryMs = 50;
constexpr int kBannerClearMs = 2500;
// A goodbye is a UDP datagram and may be lost without notice, so it is sent several times in a
// row.
constexpr int kByeRepeats = 3;
constexpr int kDefaultDelay = 2;
constexpr int kAutoWindow = 4;
constexpr int kBannerText = 28;
constexpr int kBannerKindEmpty = 1, kBannerKindNoLatency = 2, kBannerKindLatency = 3;
// Stands for "no tick yet"; it can't be 0, since 0 is a possible tick.
constexpr int kArrivalUnknown = -1;
// The host's round-trip probes: how many, within how long, and the wait for late answers.
constexpr int kProbesPlain = 12, kProbesAdaptive = 16, kProbesEnough = 8;
// At this spacing the last of 12 plain probes leaves about 275 ms after the first and the last of
// 16 adaptive ones after about 375 ms, which leaves the rest of each time budget for the answers.
constexpr int kProbeEveryMs = 25;
constexpr int kProbeMsPlain = 400, kProbeMsAdaptive = 1300, kProbeMsRelay = 1600, kProbeMsRelayAdaptive = 1750;
constexpr int kProbeExtraMs = 150, kProbeExtraMsRelay = 210;
constexpr int kUnknownRttMs = 200, kUnknownRttRelayedMs = 300;  // assumed when no probe came back
constexpr const char *kLost = "The connection to the other player was lost.";
constexpr const char *kApart = "The two games no longer agree (desync): the match has ended.";
constexpr const char *kDataDiffer =
    "Your game data and the other player's are not the same (a modified disc image or mods on one side): an online "
    "match needs the same on both.";
constexpr const char *kDataUnsaid =
    "The other player's game did not say which game data it has (release 0.1.37, or it was still checking its data): "
    "both need 0.1.38 or newer.";

// Set by the first Port_NetActive call, so the switches are read for a session only once.
bool sDecided;
NetStart sStart;
// The reason this copy will give in its goodbye, and the one heard from the other copy. Zero means
// none yet, and NetSession_ByeWhy keeps the first reason it is given.
u32 sByeWhy, sByeHeard;
// sByeSent is shared by Port_NetLeave and ByeAtExit, so whichever runs first tells the other
// player and the second stays silent. sMessageShown records that a notice is already up and is
// handed to NetSpec_Leave.
bool sByeSent, sMessageShown;
// sArrived: this copy's start-up is over. sMet: the wait in NetSession_Meet has finished, so later
// calls return at once.
bool sArrived, sMet;
long sArriveTick = kArrivalUnknown, sTheirArrival = kArrivalUnknown;
u64 sConnectedAtMs;
int sBannerKind;
char sBannerName[kBannerText];
// sDialled is the address the joiner or spectator was told to reach; sGreeted is the address last
// passed to NetSession_Greeted. Each means something only while its flag below is set.
sockaddr_in sDialled, sGreeted;
bool sHaveDialled, sHaveGreeted;
// Null in normal running, where RealMs is used. A test's clock also changes how
// NetSession_IdleWait waits.
u64 (*sClock)();

u64 RealMs() {
    // The steady clock doesn't jump when the system time is set, so the waits that subtract two
    // readings can't end early or hang because of it.
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

NetPlay &P() { return NetPlay_State(); }
NetRoll &R() { return NetRoll_State(); }

bool SameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

long NumberOr(Sw sw, long fallback) {
    const char *v = Port_GetEnv(sw);
    // Base 0 lets a switch be written in hex: "0x10" gives 16, and a leading zero means octal, so
    // "010" gives 8. An unset or empty switch gives the fallback.
    return v && *v ? strtol(v, nullptr, 0) : fallback;
}

// A failure of the start: a notice and the menus in a session, else the process ends.
[[noreturn]] void StartFails(const char *notice) {
    // A null notice ends the start without a message on screen. The notice has to come before
    // Port_NetLeave, which doesn't come back here while a session mode is set.
    if (notice) {
        Port_UiNotice(notice);
        sMessageShown = true;
    }
    if (P().session) Port_NetLeave();
    Port_ExitFlushed(ExitStatus::Fatal);
}

void Send(NetKind kind, const u8 *buf, int n, const sockaddr_in &to) {
    (void)kind;
    // An encoder result of zero or less means there is no message, and nothing goes out.
    if (n > 0) NetIo_Send(buf, n, &to);
}

void SendFprint(const sockaddr_in &to) {
    u64 fp;
    // Without a known fingerprint nothing is sent. Callers repeat this in their loops, so they
    // needn't check first.
    if (!NetIo_Fingerprint(&fp)) return;
    u8 buf[32];
    Send(NetKind::Fprint, buf, NetWire_EncodeFprint(fp, buf, sizeof buf), to);
}

void SendHello(const sockaddr_in &to) {
    NetHello h{};
    h.version = kNetVersion;
    h.hasName = h.hasOptions = h.hasCaps = 1;
    // The joiner is player 2, so its own name and options sit at index 1, where Options put them.
    memcpy(h.name, P().name[1], kNetNameSize);
    h.options = P().options[1];
    // The tag fills the upper 16 bits and the capability flags the lower ones. Adaptive timing is
    // offered only when Options has set sStart.offer, so Options must run before the first hello.
    h.caps = kNetCapTag << 16 | kNetCapSpeed120 | kNetCapSpeedByte |
             (sStart.offer ? static_cast<u32>(kNetCapAdaptive) : 0u) |
             (Port_RankedActive() ? static_cast<u32>(kNetCapRequeue) : 0u);
    u8 buf[64];
    Send(NetKind::Hello, buf, NetWire_EncodeHello(h, buf, sizeof buf), to);
}

void SendConfig() {
    const NetPlay &p = P();
    NetConfig c{};
    // Delay and window are read at the moment of sending, so Measure must have settled them before
    // Configure starts to send this.
    c.delay = static_cast<u32>(R().delay);
    c.rollback = static_cast<u32>(R().rollMax);
    c.version = kNetVersion;
    c.rules = p.rules;
    memcpy(c.name, p.name[0], kNetNameSize);
    c.options = p.options[0];
    c.seed = p.seed;
    c.hasVersion = c.hasRules = c.hasName = c.hasOptions = c.hasSeed = 1;
    // The measured quality goes along only with adaptive timing, where Measure has filled it in.
    if (p.adaptive) {
        c.hasQuality = 1;
        c.quality = p.quality;
    }
    u8 buf[96];
    Send(NetKind::Config, buf, NetWire_EncodeConfig(c, buf, sizeof buf), p.peer);
}

void SendWord(NetKind kind, u32 value, u32 second, const sockaddr_in &to) {
    u8 buf[16];
    Send(kind, buf, NetWire_EncodeWord(kind, {value, second}, buf, sizeof buf), to);
}

void SendArrival() {
    u8 buf[16];
    // The second word 0 marks a first-hand announcement, which the other side answers with a 1.
    // NetSession_ArrivalHeard doesn't answer a 1, so two copies can't keep replying to each other.
    const int n = NetWire_EncodeWord(NetKind::Arrived, {static_cast<u32>(sArriveTick), 0}, buf, sizeof buf);
    if (n > 0) NetIo_SendToPeer(buf, n);
}

bool ParseTarget(const char *text, sockaddr_in *out, bool *unknown) {
    *unknown = false;
    // Splits at the last colon: "host:7000" gives "host" and port 7000. A text without a colon
    // fails with *unknown still false, so the caller can tell a malformed target from a name that
    // doesn't resolve.
    const char *colon = strrchr(text, ':');
    if (!colon) return false;
    char host[256];
    const size_t len = std::min(static_cast<size_t>(colon - text), sizeof host - 1);
    memcpy(host, text, len);
    host[len] = 0;
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<u16>(atoi(colon + 1)));
    // A numeric address is taken directly. Only a name goes on to the resolver, which can block
    // for as long as the lookup takes.
    if (inet_pton(AF_INET, host, &out->sin_addr) == 1) return true;
    addrinfo hints{}, *res = nullptr;
    // Asking for IPv4 results only is what makes the cast of ai_addr to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) {
        *unknown = true;
        return false;
    }
    // The address is copied out before the list is freed; only the first result is used.
    out->sin_addr = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

// Opens a non-blocking UDP socket bound to `port` on all interfaces (loopback only in
// loopback test runs); false when it cannot be bound.
bool OpenBound(int port) {
    // Both test switches must be on for the loopback socket; otherwise NetIo opens the port
    // itself.
    if (!(Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::NetTestLoopback))) return NetIo_Open(port) >= 0;
    // Loopback test runs: the test's datagrams never leave the machine.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u16>(port));
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        // A socket that was created but couldn't be bound is closed here, because NetIo never gets
        // to own it.
        if (fd >= 0) close(fd);
        return false;
    }
    NetIo_Adopt(fd);
    return true;
}

void HeldFrame() {
    // Only a run with a session flag draws while it waits; without it the waits just poll the
    // socket.
    if (!P().session) return;
    Gs_HoldFrame();
}

void DataCheck() {
    // Checked first so that a start with the fingerprint at hand neither waits nor logs.
    if (NetIo_FingerprintKnown()) return;
    const u64 start = NetSession_NowMs();
    fprintf(
        stderr,
        "qor: net: this game's gameplay data are still being checked: waiting for the fingerprint before connecting\n");
    // 1 means the fingerprint is ready, a negative value that the check failed, and anything else
    // that it is still running. There is no time limit: the loop ends only by one of those two
    // results.
    while (Port_DataFingerprintNeed() != 1) {
        if (Port_DataFingerprintNeed() < 0) {
            // The check failed: waiting would never end.
            const char *why = Port_BuildIdentitySummary();
            fprintf(stderr, "qor: net: the game data check failed: %s\n", why && *why ? why : "no fingerprint");
            StartFails(why && *why ? why : "Your game data could not be checked.");
        }
        if (P().session) {
            // The banner is asked for ten steps' time (100 ms) and renewed on every pass, so it
            // doesn't flicker out between two steps.
            Port_UiBanner("Checking your game data...", kDataCheckStepMs * 10);
            HeldFrame();
        }
        NetSession_IdleWait(kDataCheckStepMs);
    }
    fprintf(stderr, "qor: net: the gameplay fingerprint is known after %u ms: connecting\n",
            static_cast<u32>(NetSession_NowMs() - start));
}

// Gathers name, rules, delay and window, with a set switch going before the menus' choice. It must
// run before Greet, because the hello carries the name, the options and the adaptive offer
// prepared here.
void Options(NetMode role) {
    NetRoll &r = R();
    NetPlay &p = P();
    NetPlayOptions &o = NetPlay_Options();
    const char *name = Port_GetEnv(Sw::NetName);
    if (name && *name) Port_NetNameSet(name);
    // A spectator has no player slot, so it leaves both names and both option words alone.
    if (role != NetMode::Spectator) {
        const int own = role == NetMode::Joiner ? 1 : 0;
        snprintf(p.name[own], kNetNameSize, "%s", NetIo_MyName());
        p.options[own] = NetPlay_OwnOptions();
    }
    p.voiceAlt = NetRestart_VoiceAlt();
    p.rules = o.rules;
    const char *rules = Port_GetEnv(Sw::NetRules);
    if (rules && *rules) p.rules = static_cast<u32>(strtoul(rules, nullptr, 0));
    const char *speed = Port_GetEnv(Sw::NetSpeed);
    if (speed && *speed) {
        const int pct = std::clamp(atoi(speed), static_cast<int>(kNetSpeedMin), static_cast<int>(kNetSpeedMax));
        // Only the speed field is replaced and the other rule bits stay. The separate 120 flag is
        // then set or cleared to match, so the two ways of stating the speed can't contradict each
        // other.
        p.rules = (p.rules & ~kNetRulesSpeedMask) | static_cast<u32>(pct) << kNetRulesSpeedShift;
        if (pct == kNetSpeedFast) p.rules |= kNetRulesSpeed120;
        else p.rules &= ~kNetRulesSpeed120;
    }
    // The delay: fixed by the switch, chosen from the round trip ("auto", or the menus' choice), or
    // the menus' delay (2 by default) until then.
    const char *delay = Port_GetEnv(Sw::NetDelay);
    const bool delaySet = delay && *delay, delayAuto = delaySet && strcmp(delay, "auto") == 0;
    // A switch of "3" gives 3 with no measuring and "-1" gives 0. With "auto" the menus' delay, or
    // 2, holds only until Measure replaces it.
    if (delaySet && !delayAuto) r.delay = std::max(0, atoi(delay));
    else r.delay = o.delay >= 0 ? o.delay : kDefaultDelay;
    r.delay = std::min(r.delay, static_cast<int>(kNetDelayMax));
    r.autoDelay = delayAuto || (!delaySet && o.autoDelay);
    const char *roll = Port_GetEnv(Sw::NetRollback);
    if (roll && *roll && strcmp(roll, "auto") != 0) {
        // A numbered window leaves sStart.offer false, as ResetAll set it, so adaptive timing
        // isn't offered. Without snapshots the window is 0 whatever was asked.
        r.rollMax = Port_RollCan() ? std::clamp(atoi(roll), 0, static_cast<int>(kNetRollMax)) : 0;
    } else {
        // This writes to the shared menu options and not to a copy, so Measure and OwnWindowFixed,
        // which read them later, also see the automatic choice.
        if (roll && *roll) o.rollback = kNetRollAuto;
        // Adaptive timing needs snapshots, a delay nobody fixed and no window the menus fixed.
        sStart.offer = Port_RollCan() && (!delaySet || r.autoDelay) && o.rollback < 0;
        // The automatic window starts at 4 blanks. Adaptive timing, or the host's offer on the
        // joiner's side, may still change it.
        r.rollMax = !Port_RollCan()              ? 0
                    : o.rollback == kNetRollAuto ? kAutoWindow
                                                 : std::clamp(o.rollback, 0, static_cast<int>(kNetRollMax));
    }
}

// Whether the switches or the menus fixed the window (the joiner then keeps its own).
bool OwnWindowFixed() {
    const char *roll = Port_GetEnv(Sw::NetRollback);
    // "auto" counts as not fixed by the switch, and the menus' setting then decides.
    if (roll && *roll && strcmp(roll, "auto") != 0) return true;
    return NetPlay_Options().rollback >= 0;
}

bool DelaySwitchSet() {
    const char *delay = Port_GetEnv(Sw::NetDelay);
    // This is also true for "auto". Measure asks only when autoDelay is off, and there a set
    // switch means a number.
    return delay && *delay;
}

void SendPing(u32 stamp) {
    u8 buf[16];
    const int n = NetWire_EncodeWord(NetKind::Ping, {stamp, 0}, buf, sizeof buf);
    if (n > 0) NetIo_SendToPeer(buf, n);
}

// The host's measurement right after the connection: a burst of pings, then the delay (and with
// adaptive timing the window) chosen from their round trips.
void Measure() {
    NetPlay &p = P();
    NetRoll &r = R();
    NetStart &s = sStart;
    // A relayed connection has longer round trips, so it gets a longer budget and a longer wait
    // for late answers.
    const bool relayed = p.fromLobby && Port_LobbyRelayed();
    const bool adaptive = p.adaptive != 0;
    const int planned = adaptive ? kProbesAdaptive : kProbesPlain;
    const u64 planMs = static_cast<u64>(relayed ? (adaptive ? kProbeMsRelayAdaptive : kProbeMsRelay)
                                                : (adaptive ? kProbeMsAdaptive : kProbeMsPlain));
    const u64 extraMs = static_cast<u64>(relayed ? kProbeExtraMsRelay : kProbeExtraMs);
    s.probes = {};
    const u64 start = NetSession_NowMs();
    u64 lastSent = 0;
    for (;;) {
        const u64 now = NetSession_NowMs();
        if (now - start >= planMs) break;
        // This matters for relayed plain timing: its budget is 1600 ms, but from 400 ms on the
        // first known round trip is enough to stop.
        if (!adaptive && now - start >= static_cast<u64>(kProbeMsPlain) && r.setupRttMs >= 0) break;
        if (adaptive && s.probes.sent >= planned) {
            // With every probe answered there is nothing left to wait for.
            if (s.probes.received == s.probes.sent) break;
            const NetTimingQuality q = NetTiming_Summarize(s.probes);
            // With at least 8 answers the loop waits only as long as a slow answer would take. For
            // a direct connection with a p90 of 80 ms it stops 80 + 150 = 230 ms after the last
            // probe.
            if (s.probes.received >= kProbesEnough && now - lastSent >= static_cast<u64>(q.p90) + extraMs) break;
        }
        if (s.probes.sent < planned && (!lastSent || now - lastSent >= static_cast<u64>(kProbeEveryMs))) {
            lastSent = now;
            // Setting the lowest bit keeps the stamp from being 0. Probes are at least 25 ms
            // apart, so two of them still get different stamps: 1000 and 1025 become 1001 and
            // 1025.
            const u32 stamp = static_cast<u32>(now) | 1;
            // The probe is noted before it is sent, so its stamp is on record by the time an
            // answer can come in.
            NetTiming_Send(&s.probes, stamp);
            SendPing(stamp);
            SendFprint(p.peer);
        }
        NetSession_Receive();
        if (p.session) NetSession_Banner();
        // An ending with a note from elsewhere stops the measuring at once; NetSession_Gone leaves
        // the session.
        if (p.endKind >= kNetEndNoted) NetSession_Gone(0);
        NetSession_IdleWait(1);
    }
    const NetTimingQuality q = NetTiming_Summarize(s.probes);
    const int speed = NetRules_Speed(p.rules);
    const int unknownRtt = relayed ? kUnknownRttRelayedMs : kUnknownRttMs;
    if (adaptive) {
        // Adaptive timing takes both delay and window from the probes and replaces what Options
        // had set. The window still drops to 0 where snapshots can't be taken.
        const NetTimingSettings t = NetTiming_Choose(q, speed, relayed);
        r.delay = t.delay;
        r.rollMax = Port_RollCan() ? t.rollback : 0;
        p.quality = q;
        r.setupRttMs = q.median;
    } else if (r.autoDelay) {
        r.setupRttMs = q.median;
        // The delay is worked out to suit how the match will run: an automatic window, no window
        // at all, or a fixed one.
        const NetTimingProfile profile = NetPlay_Options().rollback == kNetRollAuto ? NET_TIMING_AUTO
                                         : r.rollMax == 0                           ? NET_TIMING_DELAY
                                                                                    : NET_TIMING_ROLLBACK;
        // A negative median means that no probe came back. The delay is then computed as if the
        // round trip were 200 ms, or 300 ms through a relay, while setupRttMs stays negative to
        // show that it isn't known.
        r.delay = NetTiming_DelayFrames(q.median >= 0 ? q.median : unknownRtt, speed, profile);
    }
    // A number given by the delay switch is left as it is; only a delay from the menus is raised
    // here.
    if (relayed && !r.autoDelay && !DelaySwitchSet()) {
        // Through a relay a fixed delay is raised to cover the relay's round trip.
        r.delay = std::max(r.delay, NetTiming_RelayFloor(r.setupRttMs, NetTiming_TickUs(speed), r.rollMax));
        fprintf(stderr, "krv: relay timing: rtt_ms=%d speed=%d delay=%d rollback=%d\n", r.setupRttMs, speed, r.delay,
                r.rollMax);
    }
    fprintf(stderr, "qor: net: round trip %d ms%s\n", r.setupRttMs,
            r.autoDelay ? " (the input delay is chosen from it)" : "");
}

// The joiner plays the delay the host offered (both sides start from the same idle inputs) and,
// unless its own window was fixed, the offered window.
void TakeOffer() {
    NetRoll &r = R();
    const NetStart &s = sStart;
    if (!s.offered) return;
    // An offer outside the allowed range is ignored and the joiner's own value stays.
    if (s.offerDelay <= static_cast<u32>(kNetDelayMax)) r.delay = static_cast<int>(s.offerDelay);
    if (!OwnWindowFixed() && s.offerWindow <= static_cast<u32>(kNetRollMax))
        r.rollMax = Port_RollCan() ? static_cast<int>(s.offerWindow) : 0;
}

void Greet(NetMode role, const char *portText) {
    NetPlay &p = P();
    NetStart &s = sStart;
    // p.connected is what ends this loop well. The other ways out are a noted ending, a version
    // mismatch and the time limit, and none of those returns to the caller.
    const u64 start = NetSession_NowMs();
    u64 lastHello = 0, lastPunch = 0;
    const sockaddr_in alt = NetIo_AltTarget();
    while (!p.connected) {
        const u64 now = NetSession_NowMs();
        // The host sends no hello; it only repeats its punch packets, so that its own side of the
        // path is open when the joiner's hello comes.
        if (role == NetMode::Host && now - lastPunch >= static_cast<u64>(kPunchEveryMs)) {
            lastPunch = now;
            NetIo_PunchTargets();
        }
        if (role == NetMode::Joiner && now - lastHello >= static_cast<u64>(kHelloEveryMs)) {
            lastHello = now;
            // The fingerprint after the greeting: a host takes nothing else before it.
            SendHello(sDialled);
            SendFprint(sDialled);
            // Port 0 means there is no alternative address. Otherwise both addresses are tried in
            // each round and either may lead to the connection.
            if (alt.sin_port) {
                SendHello(alt);
                SendFprint(alt);
            }
        }
        NetSession_Receive();
        if (p.session) NetSession_Banner();
        if (p.endKind >= kNetEndNoted) NetSession_Gone(0);
        if (s.otherVersion) {
            fprintf(stderr, "qor: net: the other player's game is another version; both need the same release\n");
            StartFails("The other player's game is a different version.");
        }
        if (NetSession_NowMs() - start >= static_cast<u64>(kNetGreetMs)) {
            fprintf(stderr, "qor: net: nobody answered in two minutes\n");
            StartFails("Nobody answered in two minutes.");
        }
        // No sleep once the connection stands, so the next step starts at once.
        if (!p.connected) NetSession_IdleWait(kGreetSleepMs);
    }
    (void)portText;
}

// The host repeats its configuration until it is acknowledged, and the joiner waits to receive it.
// Running out of time isn't reported here: NetStartSession looks at configAcked and config
// afterwards and decides whether that ends the start.
void Configure(NetMode role) {
    NetPlay &p = P();
    const u64 start = NetSession_NowMs();
    u64 last = 0;
    if (role == NetMode::Host) {
        while (!sStart.configAcked && NetSession_NowMs() - start < static_cast<u64>(kConfigWaitMs)) {
            const u64 now = NetSession_NowMs();
            // The test for 0 makes the first message go out at once, even when a test clock starts
            // near zero.
            if (now - last >= static_cast<u64>(kConfigEveryMs) || !last) {
                last = now;
                SendConfig();
                SendFprint(p.peer);
            }
            NetSession_Receive();
            if (p.session) NetSession_Banner();
            if (!sStart.configAcked) NetSession_IdleWait(kGreetSleepMs);
        }
        return;
    }
    SendFprint(p.peer);
    while (sStart.config < 2 && NetSession_NowMs() - start < static_cast<u64>(kJoinerConfigWaitMs)) {
        const u64 now = NetSession_NowMs();
        if (now - last >= static_cast<u64>(kConfigEveryMs) || !last) {
            last = now;
            // The joiner repeats its fingerprint while it waits, so that a lost datagram doesn't
            // leave the host without one in DataAgree.
            SendFprint(p.peer);
        }
        NetSession_Receive();
        if (p.session) NetSession_Banner();
        if (sStart.config < 2) NetSession_IdleWait(kGreetSleepMs);
    }
}

void DataAgree() {
    NetPlay &p = P();
    if (sStart.dataDiffer) StartFails(kDataDiffer);
    // In most starts the fingerprint has come in during the earlier exchanges and no extra wait is
    // needed. Where NetIo doesn't require one, its absence is accepted.
    if (sStart.fpHeard || !NetIo_FingerprintRequired()) return;
    const u64 start = NetSession_NowMs();
    u64 last = 0;
    while (!sStart.fpHeard && NetSession_NowMs() - start < static_cast<u64>(kFprintWaitMs)) {
        const u64 now = NetSession_NowMs();
        if (now - last >= static_cast<u64>(kConfigEveryMs) || !last) {
            last = now;
            SendFprint(p.peer);
        }
        NetSession_Receive();
        if (p.session) NetSession_Banner();
        if (!sStart.fpHeard) NetSession_IdleWait(kGreetSleepMs);
    }
    // Checked again because the fingerprint may have arrived, and differed, during the wait above.
    if (sStart.dataDiffer) StartFails(kDataDiffer);
    if (!sStart.fpHeard) {
        fprintf(stderr,
                "qor: net: the other player's game sent no gameplay fingerprint: no match (an older release)\n");
        StartFails(kDataUnsaid);
    }
}

// Runs at process exit and covers the ways out that don't pass through Port_NetLeave. It reads the
// state as it is then, so one registration serves every later session too.
void ByeAtExit() {
    const NetPlay &p = P();
    if (p.mode == NetMode::Host) NetSpec_Leave();
    if (p.mode == NetMode::None || p.mode == NetMode::Spectator || !p.connected || sByeSent) return;
    sByeSent = true;
    // Without a recorded reason the other player hears that the program was closed, where
    // Port_NetLeave would say that the player left.
    for (int i = 0; i < kByeRepeats; i++) SendWord(NetKind::Bye, sByeWhy ? sByeWhy : kNetByeQuit, 0, p.peer);
    fprintf(stderr, "qor: net: the program ends: the other player is told\n");
}

void ResetAll(NetMode role) {
    NetPlay &p = P();
    // The session flag is set by whoever asks for the start and has to outlive the reset, so it is
    // put back afterwards.
    const int session = p.session;
    NetPlay_ResetSession();
    p.mode = role;
    p.session = session;
    NetRoll &r = R();
    memset(&r, 0, sizeof r);
    // 0 ms would be a valid round trip, so "not measured" needs a negative value after the memset.
    // NetSession_Banner and Measure test for it.
    r.pingMs = r.setupRttMs = r.theirRttMs = -1;
    r.me = role == NetMode::Joiner ? 1 : 0;
    sStart = {};
    sByeWhy = sByeHeard = 0;
    sByeSent = sMessageShown = false;
    sArrived = sMet = false;
    sArriveTick = sTheirArrival = kArrivalUnknown;
    sConnectedAtMs = 0;
    sBannerKind = 0;
    sBannerName[0] = 0;
    sHaveDialled = sHaveGreeted = false;
    NetSpec_Reset();
    PortChat_Reset();
}

// The whole start; returns only with a connected session.
void NetStartSession(NetMode role, const char *host, const char *join) {
    // The mode first: a data check that fails leaves the session like any other failed start.
    ResetAll(role);
    DataCheck();
    NetPlay &p = P();
    NetRoll &r = R();
    // A socket handed over by the lobby is already open, so both roles skip OpenBound and keep the
    // path the lobby set up.
    const int handed = NetIo_TakeHandedOver();
    if (handed >= 0) {
        NetIo_Adopt(handed);
        p.fromLobby = 1;
    }
    Options(role);
    static bool registered;
    // Handlers registered with atexit add up, so a second session in the same process must not
    // register again.
    if (!registered) {
        registered = true;
        atexit(ByeAtExit);
    }
    if (role == NetMode::Host) {
        const long seed = NumberOr(Sw::NetSeed, 0);
        p.seed = static_cast<u32>(seed);
        // Seed 0 means "choose one". The loop repeats in the rare case that the mix comes out as
        // 0, so the seed sent to the joiner is never 0. A seed from the switch makes a match
        // repeatable.
        while (!p.seed) {
            u32 rnd = static_cast<u32>(random()) ^
                      static_cast<u32>(std::chrono::steady_clock::now().time_since_epoch().count());
            p.seed = rnd ^ static_cast<u32>(std::chrono::high_resolution_clock::now().time_since_epoch().count() >> 7);
        }
        const int localPort = static_cast<int>(NumberOr(Sw::NetLocalPort, 0));
        if (!p.fromLobby && !OpenBound(host && *host ? atoi(host) : localPort)) {
            fprintf(stderr, "qor: net: cannot use port %s\n", host ? host : "");
            // In a session the menus stay: a taken port is no reason to end the program.
            StartFails(p.session ? "This port is already in use: the match cannot be hosted." : nullptr);
        }
        fprintf(stderr, "qor: net: hosting on port %s (player 1), waiting for the other player...\n", host ? host : "");
    } else {
        bool unknown = false;
        if (!join || !strchr(join, ':')) {
            if (role == NetMode::Spectator) fprintf(stderr, "qor: net: QOR_NET_SPECTATE wants <address>:<port>\n");
            else fprintf(stderr, "qor: net: QOR_NET_JOIN wants <address>:<port>\n");
            Port_ExitFlushed(ExitStatus::Fatal);
        }
        if (!ParseTarget(join, &sDialled, &unknown)) {
            fprintf(stderr, "qor: net: unknown address %s\n", join);
            if (!p.session) Port_ExitFlushed(ExitStatus::Fatal);
            StartFails("That address is not known.");
        }
        sHaveDialled = true;
        if (!p.fromLobby) {
            // A port NetIo wants reused goes before the switch; 0 lets the system pick one.
            const int reuse = NetIo_ReusePort() ? NetIo_ReusePort() : static_cast<int>(NumberOr(Sw::NetLocalPort, 0));
            if (!OpenBound(reuse)) {
                fprintf(stderr, "qor: net: cannot use port %d\n", reuse);
                StartFails(nullptr);
            }
        }
        // A spectator leaves here: it takes no part in the greeting, the measuring or the
        // agreement on data that the two players go through.
        if (role == NetMode::Spectator) {
            fprintf(stderr, "qor: net: watching the match of %s...\n", join);
            NetSpec_Greet(sDialled, join);
            sConnectedAtMs = NetSession_NowMs() | 1;
            return;
        }
        fprintf(stderr, "qor: net: joining %s (player 2)...\n", join);
    }
    const char *punch = Port_GetEnv(Sw::NetPunch);
    sockaddr_in first{};
    bool unknownPunch = false;
    // The switch is used only when no punch target is set yet, so one that is already there isn't
    // overwritten.
    if (punch && *punch && !NetIo_PunchTarget().sin_port && ParseTarget(punch, &first, &unknownPunch))
        NetIo_SetPunchTarget(first);
    Greet(role, host);
    // Measuring comes before Configure because the configuration carries the delay and window it
    // settles.
    if (role == NetMode::Host) Measure();
    Configure(role);
    // With adaptive timing the delay and window come from this exchange, so a start without it
    // can't go on. Plain timing continues even when the configuration timed out.
    if (p.adaptive && (role == NetMode::Host ? !sStart.configAcked : sStart.config < 2)) {
        fprintf(stderr, "krv: net: adaptive timing setup did not finish\n");
        StartFails("Could not agree on connection settings. Try joining again.");
    }
    // Only now has the host's configuration had its chance to arrive; earlier there would be no
    // offer to take.
    if (role == NetMode::Joiner) TakeOffer();
    if (p.adaptive)
        fprintf(stderr, "krv: net: adaptive timing: rtt_p50_ms=%d rtt_p90_ms=%d missed=%u/%u delay=%d rollback=%d\n",
                p.quality.median, p.quality.p90, p.quality.missed, p.quality.sent, r.delay, r.rollMax);
    DataAgree();
    NetSession_IdleStart();
    if (p.fromLobby) p.relayed = Port_LobbyRelayed();
    fprintf(stderr, "qor: net: connected%s; input delay %d blanks, %s\n",
            p.fromLobby ? (p.relayed ? " through the relay" : " directly") : "", r.delay,
            r.rollMax ? "rollback" : "waiting for each other");
    fprintf(stderr, "qor: net: game speed %d%%\n", NetRules_Speed(p.rules));
    // An option word of 0 means that the player's options weren't received. The low byte is the
    // camera and the next one the shake: 0x0201 reads as camera 1, shake 2.
    if (p.options[0] && p.options[1])
        fprintf(stderr,
                "qor: net: each player's own options: player 1 camera %u shake %u, player 2 camera %u shake %u\n",
                p.options[0] & 0xFF, (p.options[0] >> 8) & 0xFF, p.options[1] & 0xFF, (p.options[1] >> 8) & 0xFF);
    else
        fprintf(stderr,
                "qor: net: the other copy does not send its player's options (0.1.25 or earlier): both sides use the "
                "defaults\n");
    if (r.rollMax) fprintf(stderr, "qor: net: rollback of up to %d blanks\n", r.rollMax);
    NetSession_NoteStats();
    sConnectedAtMs = NetSession_NowMs() | 1;
    Port_TestSlow(1);
}

void Decide() {
    // Set before anything else, because the start below takes a while and draws frames: a
    // Port_NetActive call made during it must not begin a second start.
    sDecided = true;
    NetPlay &p = P();
    const char *host = Port_GetEnv(Sw::NetHost), *join = Port_GetEnv(Sw::NetJoin),
               *watch = Port_GetEnv(Sw::NetSpectate);
    const bool hostSet = host && *host, joinSet = join && *join, watchSet = watch && *watch;
    // No session by switches: a mode another path set stays.
    if (!hostSet && !joinSet && !watchSet) return;
    // The switch only has to exist; an empty value counts too. It is read before the start because
    // ResetAll carries the flag over.
    p.session = Port_GetEnv(Sw::NetSession) != nullptr;
    // With several switches set, hosting goes before joining and joining before watching.
    if (hostSet) NetStartSession(NetMode::Host, host, nullptr);
    else if (joinSet) NetStartSession(NetMode::Joiner, nullptr, join);
    else NetStartSession(NetMode::Spectator, nullptr, watch);
}
}  // namespace

void NetSession_Start(NetMode role, const char *host, const char *join) { NetStartSession(role, host, join); }

u64 NetSession_NowMs() { return sClock ? sClock() : RealMs(); }

void NetSession_StartFails(const char *notice) { StartFails(notice); }

void NetSession_SetClockForTest(u64 (*ms)()) { sClock = ms; }

// Waits up to ms milliseconds but returns as soon as the socket has something to read. It reads
// nothing itself, so the caller's next NetSession_Receive takes the datagram.
void NetSession_IdleWait(int ms) {
    if (sClock) {
        // A test clock: the socket is only polled, the clock moves by itself.
        usleep(100);
        return;
    }
    const int fd = NetIo_Sock();
    // Without a socket, as during the data check before one is opened, this is a plain sleep.
    if (fd < 0) {
        usleep(static_cast<useconds_t>(ms) * 1000);
        return;
    }
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    // Splits the wait into seconds and microseconds: 1500 ms becomes 1 s and 500000 us.
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    select(fd + 1, &set, nullptr, nullptr, &tv);
}

NetStart &NetStart_State() { return sStart; }
int NetSession_EndKind() { return P().endKind; }

int NetSession_Dialled(const sockaddr_in &from) {
    // Only the address is compared, so an answer from another port of the dialled machine still
    // counts. The alternative target must match in its port as well.
    if (sHaveDialled && from.sin_addr.s_addr == sDialled.sin_addr.s_addr) return 1;
    const sockaddr_in alt = NetIo_AltTarget();
    return alt.sin_port && SameAddr(alt, from);
}

void NetSession_SetDialledForTest(const sockaddr_in &to) {
    sDialled = to;
    sHaveDialled = true;
}

void NetSession_Greeted(const sockaddr_in &from) {
    sGreeted = from;
    sHaveGreeted = true;
}
int NetSession_IsGreeted(const sockaddr_in &from) { return sHaveGreeted && SameAddr(sGreeted, from); }

void NetSession_ByeWhy(u32 reason) {
    // The first reason wins. NetSession_Meet relies on this: it records that the games are apart,
    // and the "lost" that NetSession_Ended adds afterwards has no effect.
    if (!sByeWhy) sByeWhy = reason;
}

void NetSession_ByeHeard(u32 reason) {
    NetPlay &p = P();
    // An ending that already has a note keeps it; a goodbye that comes later doesn't replace it.
    if (p.endKind >= kNetEndNoted) return;
    p.endKind = reason == kNetByeApart ? kNetEndDesync : kNetEndPeerLeft;
    sByeHeard = reason;
}

void NetSession_ArrivalHeard(u32 tick, u32 answer, const sockaddr_in &from) {
    sTheirArrival = tick;
    // Answers only once this copy has its own arrival tick. Before that the other side simply
    // repeats its announcement every 50 ms until there is something to say.
    if (answer == 0 && sArrived && sArriveTick != kArrivalUnknown)
        SendWord(NetKind::Arrived, static_cast<u32>(sArriveTick), 1, from);
}

void NetSession_Banner() {
    NetPlay &p = P();
    if (!p.session || sBannerKind == kBannerKindLatency) return;
    char rival[kNetNameSize];
    int n = 0;
    // Players are 0 and 1, so the exclusive or with 1 gives the other one.
    const char *src = p.name[R().me ^ 1];
    for (int i = 0; i < kNetNameMax && src[i]; i++) {
        const unsigned char c = static_cast<unsigned char>(src[i]);
        // Control characters are dropped, while bytes from 128 up stay, so names in UTF-8 come
        // through whole. A name made only of control characters counts as empty.
        if (c >= 32 && c != 127) rival[n++] = static_cast<char>(c);
    }
    rival[n] = 0;
    // A running ping is preferred to the figure from the setup. If both are still -1, the banner
    // is shown without a latency.
    const int latency = R().pingMs >= 0 ? R().pingMs : R().setupRttMs;
    const int kind = !n ? kBannerKindEmpty : latency >= 0 ? kBannerKindLatency : kBannerKindNoLatency;
    // The encounter is announced again only when its form or the name changes, and not on every
    // pass of the waiting loops.
    if (kind != sBannerKind || strcmp(rival, sBannerName) != 0) {
        sBannerKind = kind;
        snprintf(sBannerName, sizeof sBannerName, "%s", rival);
        Port_UiEncounter(p.name[R().me], rival, "", latency);
    }
    HeldFrame();
}

int NetSession_Arrived() { return sArrived; }

// The meeting of both copies at the character select. It does nothing until Port_NetArrived has
// been called, and it blocks until the other copy's tick is known, the session ends or the time
// runs out.
void NetSession_Meet(u32 tick) {
    NetPlay &p = P();
    if (!p.session || sMet || !sArrived) return;
    // Set before the first send and the first receive, since both the announcement and the answer
    // to the other copy carry it.
    sArriveTick = tick;
    const u64 start = NetSession_NowMs();
    u64 last = start;
    SendArrival();
    while (sTheirArrival == kArrivalUnknown) {
        const u64 now = NetSession_NowMs();
        if (now - last >= static_cast<u64>(kArriveEveryMs)) {
            last = now;
            SendArrival();
        }
        // Sleeps only when nothing came in, so a queue of datagrams is worked off without pauses.
        if (!NetSession_Receive()) NetSession_IdleWait(1);
        if (p.endKind) NetSession_Gone(tick);
        NetSession_Banner();
        if (NetSession_NowMs() - start >= static_cast<u64>(kNetArriveMs)) {
            NetSession_ByeWhy(kNetByeLost);
            NetSession_Ended(kLost, tick);
        }
    }
    sMet = true;
    p.met = 1;
    Port_UiBanner(nullptr, kBannerClearMs);
    fprintf(stderr, "qor: net: both at the character select (blank %u), %u ms after connecting\n", tick,
            static_cast<u32>(NetSession_NowMs() - sConnectedAtMs));
    // Both copies must get here on the same tick, since they are meant to run the same blanks in
    // step. An arrival at 812 on one side and 813 on the other ends the match.
    if (sTheirArrival != sArriveTick) {
        fprintf(stderr, "qor: net: the other copy reached the character select at blank %u\n",
                static_cast<u32>(sTheirArrival));
        NetSession_ByeWhy(kNetByeApart);
        NetSession_Ended(kApart, tick);
    }
}

// The common end for a match that can't go on. It doesn't return: it leaves the session or ends
// the process, so callers need no code for what follows.
void NetSession_Ended(const char *why, u32 tick) {
    // Only a fallback: a reason recorded earlier stays.
    NetSession_ByeWhy(kNetByeLost);
    Gs_NetworkWait(0);
    fprintf(stderr, "qor: net: %s (blank %u)\n", why, tick);
    Port_UiNotice(why);
    sMessageShown = true;
    if (P().session) Port_NetLeave();
    Port_ExitFlushed(ExitStatus::Fatal);
}

void NetSession_Gone(u32 tick) {
    const NetPlay &p = P();
    const char *why;
    // The order matters: a note from elsewhere goes before the kind of ending, and the heard
    // goodbye only decides the wording when neither of the first two applies.
    if (p.endKind >= kNetEndNoted) why = p.endNote[0] ? p.endNote : "Back to the lobby.";
    else if (p.endKind == kNetEndDesync) why = kApart;
    else if (sByeHeard == kNetByeQuit) why = "The other player's game was closed: the match has ended.";
    else if (sByeHeard == kNetByeLost)
        why =
            "The other player's game lost contact with yours (a connection problem on one side or between you): the "
            "match has ended.";
    else why = "The other player left the match.";
    if (p.endKind < kNetEndNoted) NetSession_ByeWhy(kNetByeLeft);
    NetSession_Ended(why, tick);
}

// The first call may carry out the whole start given by the switches, and so block until the other
// player is connected.
int Port_NetActive() {
    if (!sDecided) Decide();
    return P().mode != NetMode::None;
}

void Port_NetArrived() {
    // Only the first call counts; later ones neither log nor change anything.
    if (sArrived) return;
    sArrived = true;
    fprintf(stderr, "qor: net: the start-up is over at blank %u, %u ms after connecting: the character select\n",
            R().tick, static_cast<u32>(NetSession_NowMs() - sConnectedAtMs));
}

void Port_NetLeave() {
    NetPlay &p = P();
    if (p.mode == NetMode::None) return;  // no session to leave
    // The voice key is wiped first, so it doesn't stay in memory while the rest of the leaving
    // runs.
    memset(R().voiceKey, 0, sizeof R().voiceKey);
    fprintf(stderr, "qor: net: the session has ended\n");
    Lobby_SessionLeaving();
    if (R().apartAt)
        fprintf(stderr, "qor: net: the two games differed from blank %u on (%u comparisons differed)\n", R().apartAt,
                R().apartCount);
    // The goodbye must go out before the return to the menus or the exit below, since neither
    // comes back here. Setting the flag keeps ByeAtExit from sending a second one.
    if (p.mode != NetMode::Spectator && p.connected && !sByeSent) {
        sByeSent = true;
        for (int i = 0; i < kByeRepeats; i++) SendWord(NetKind::Bye, sByeWhy ? sByeWhy : kNetByeLeft, 0, p.peer);
    }
    NetSpec_Leave(sMessageShown);
    PortChat_Reset();
    // Back to the menus: a session started in this process puts the game back as it was; one that
    // could not be started here started the program again, which does so once more.
    if (Port_SessionAsked()) Port_SessionReturn();
    if (p.session && !Port_RollCan()) Port_NetRelaunch(0, nullptr, 0);
    Port_ExitFlushed(ExitStatus::Ok);
}

// Clears the decision as well, so the next Port_NetActive reads the switches afresh. A clock set
// by NetSession_SetClockForTest stays in place.
void NetSession_ResetForTest() {
    sDecided = false;
    ResetAll(NetMode::None);
    P().session = 0;
    // Has to follow ResetAll, which clears this flag.
    sByeSent = true;  // nothing is told at a test's exit
}
