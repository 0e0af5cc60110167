// The input exchange: every tick this side's pad goes out for tick + delay, the peer's inputs
// come in, missing ones are predicted (the last one repeats), a wrong prediction rolls the game
// back and re-runs it, and both copies compare state checks every 32 ticks.
#include <sys/select.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netplay/net_session_internal.h"
#include "netplay/net_watch_internal.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/gs/gpu_services.h"
#include "port/gs/gs_core.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_timing.h"
#include "port/netplay/state.h"
#include "port/online/replay_clip.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/vblank.h"
#include "port/voice/voice_chat.h"

namespace {
constexpr int kResendMs = 4;            // a wait sends the inputs again this often
constexpr int kNetworkWaitShowMs = 33;  // a longer wait shows the waiting display
constexpr int kWaitLogMs = 100;
constexpr int kWaitLinesMax = 200;
// The balance is kept in sixteenths of a blank, so the threshold of 23 is a lead of a little under
// one and a half blanks.
constexpr int kBalanceScale = 16;
constexpr int kBalanceSlowAt = 23;
constexpr u32 kBalanceShiftNs = 1000000;
constexpr u32 kSkewTick = 1500;
constexpr int kStatTicks = 60;
constexpr int kVerboseTicks = 600;
constexpr int kHudEveryMs = 1000;
constexpr int kTheirRttFreshMs = 4000;
constexpr int kVoiceKeyEveryMs = 1000;
constexpr int kStartupSendMs = 100;
// Each side's latency has 13 bits of one word, stored plus one so that 0 can mean unknown.
constexpr int kHudBits = 13;
constexpr u32 kHudMask = (1u << kHudBits) - 1;
constexpr int kLongWaitMs = 30;
constexpr int kCauseBehind = 1, kCauseSilent = 2;
// The development block lies in bytes 8 to 15 of a pad record.
constexpr int kDevBlockAt = 8, kDevBlockBytes = 8;
constexpr u8 kDevBlockMark = 0xD3, kDevBlockXor = 0x5A;
constexpr int kDevBlockLayouts = 32;
// A script record holds both sides' pads for one tick, side 0 first, so one file can drive both
// copies.
constexpr int kScriptRecord = 2 * kNetPad;

NetRoll sR;
// Both latencies share one atomic word, so a reader never sees one side's new value beside the
// other side's old one.
std::atomic<u32> sHudWord;
// The game is reached through these pointers so that tests and benchmarks can put their own
// functions in place.
u64 (*sDigest)() = Port_NetDigest;
int (*sPad)(int, u8 *) = Port_PadRead;
void (*sRunAgainEnds)(u32, u32) = PortSe_RunAgainEnds;
int (*sRollSave)() = Port_RollSave;
FILE *sScript;
bool sScriptOpened;
u32 sLastStatTick;

NetPlay &P() { return NetPlay_State(); }
int Other() { return sR.me ^ 1; }
// `have[side]` is one past the last tick known for that side. The ring keeps only the latest
// kNetRing ticks, and an older tick would silently read a newer one's row.
u8 *In(int side, u32 tick) { return sR.in[side][tick % kNetRing]; }
u8 *Used(u32 tick) { return sR.used[tick % kNetRing]; }
// Neighbouring checks get neighbouring slots, and a slot is used again after kNetSyncSlots checks.
// That is why each note carries its own tick, to be compared before its value is used.
int Slot(u32 tick) { return static_cast<int>((tick / kNetSyncEvery) % kNetSyncSlots); }

// Reads a switch as a number in any C base; `fallback` when unset or empty.
long NumberOr(Sw sw, long fallback) {
    const char *v = Port_GetEnv(sw);
    return v && *v ? strtol(v, nullptr, 0) : fallback;
}

bool DesyncEnds() {
    // A switch that is set wins over the stored setting, even when it says 0.
    const char *v = Port_GetEnv(Sw::NetDesyncEnd);
    if (v && *v) return strtol(v, nullptr, 0) != 0;
    return Port_Setting("net_desync_end", 0) != 0;
}

// The script's record of this side for `tick`; 0 when the script has none.
bool ScriptPad(u32 tick, u8 *pad) {
    if (!sScriptOpened) {
        // Marked before the attempt, so a file that cannot be opened is reported once and not on
        // every tick.
        sScriptOpened = true;
        const char *path = Port_GetEnv(Sw::NetScript);
        if (path && *path) {
            sScript = fopen(path, "rb");
            if (!sScript) fprintf(stderr, "qor: net: cannot read the input script %s\n", path);
        }
    }
    if (!sScript) return false;
    u8 rec[kScriptRecord];
    if (fseek(sScript, static_cast<long>(tick) * kScriptRecord, SEEK_SET) != 0 ||
        fread(rec, 1, sizeof rec, sScript) != sizeof rec)
        return false;
    memcpy(pad, rec + sR.me * kNetPad, kNetPad);
    return true;
}

void SampleLocal(u32 tick) {
    const u32 at = tick + static_cast<u32>(sR.delay);
    // An input already in the ring is never replaced: it may have been sent, and the other copy
    // would then play something else. With delay 3, tick 100 fills row 103 and `have` becomes 104.
    if (at < sR.have[sR.me]) return;
    u8 pad[kNetPad];
    // The script goes first, then the real pad. When neither gives anything, the idle input is
    // used.
    if (!ScriptPad(tick, pad) && NetSession_PadRead(pad) == 0) memcpy(pad, kNetIdleInput, kNetPad);
    // Rows past the one wanted stay as they are: the ring never holds a gap.
    for (u32 t = sR.have[sR.me]; t <= at; t++) memcpy(In(sR.me, t), t == at ? pad : kNetIdleInput, kNetPad);
    sR.have[sR.me] = at + 1;
}

void HudRefresh() {
    // Until a round trip is measured during play, the one from the connection setup stands in.
    int own = sR.pingMs >= 0 ? sR.pingMs : sR.setupRttMs;
    if (own >= kNetRttUnknown) own = -1;
    int theirs = -1;
    const u64 now = NetSession_NowMs();
    if (sR.theirRttMs >= 0 && now - sR.theirRttAtMs <= static_cast<u64>(kTheirRttFreshMs)) theirs = sR.theirRttMs;
    int side[2];
    // Filed by player side and not by own and other, so both copies show the two numbers in the
    // same places.
    side[sR.me] = own;
    side[sR.me ^ 1] = theirs;
    // 45 ms for side 0 and nothing for side 1 are stored as 46 in the low field and 0 in the high
    // one; Port_NetHudLatency takes the one off again and gives 45 and -1.
    const u32 w = (side[0] >= 0 ? static_cast<u32>(side[0] + 1) & kHudMask : 0) |
                  (side[1] >= 0 ? (static_cast<u32>(side[1] + 1) & kHudMask) << kHudBits : 0);
    sHudWord.store(w, std::memory_order_relaxed);
    if (P().connected && own >= 0 && now - sR.hudSentMs >= static_cast<u64>(kHudEveryMs)) {
        sR.hudSentMs = now;
        u8 buf[32];
        const int n = NetWire_EncodeHudLatency({P().seed, ++sR.hudSeq, static_cast<u32>(own)}, buf, sizeof buf);
        if (n > 0) NetIo_SendToPeer(buf, n);
    }
}

void NoteRtt(int ms) {
    if (ms < 0 || ms >= kNetRttUnknown) return;
    sR.rtt[sR.rttNext] = ms;
    sR.rttNext = (sR.rttNext + 1) % kNetRttSamples;
    sR.rttCount = std::min(sR.rttCount + 1, static_cast<int>(kNetRttSamples));
    // The smallest of the recent samples counts as the ping, because a packet held up somewhere
    // can only make a sample longer. Samples of 40, 95 and 42 give 40.
    sR.pingMs = *std::min_element(sR.rtt, sR.rtt + sR.rttCount);
}

void TakeInput(const NetInput &in, const sockaddr_in &from) {
    NetPlay &p = P();
    const u64 now = NetSession_NowMs();
    if (sR.lastInputAtMs) sR.inputGapMs = std::max(sR.inputGapMs, now - sR.lastInputAtMs);
    sR.lastInputAtMs = now;
    sR.theirAhead = in.ahead;
    // Before the connection stands, Accepted lets an input through only from an address the host
    // has greeted, so the sender can be taken as the peer.
    if (!p.connected) p.peer = from;
    // Tick 0 means that the packet carries no check. The note waits in its slot until SyncCheck
    // has a confirmed digest of its own for that tick.
    if (in.checkTick) sR.theirs[Slot(in.checkTick)] = {in.checkTick, in.check};
    p.connected = 1;
    sR.clockHeard = in.clockMs;
    sR.clockHeardAtMs = now;
    if (in.echoMs) {
        const u64 own = now | 1;
        // Own clock now, less the own clock the peer sent back, less the time the peer held it:
        // 1031 - 1001 - 7 gives 23 ms. The subtraction is done in 32 bits, so it survives the
        // clock wrapping, and the range test below drops impossible results.
        const s64 rtt = static_cast<s64>(static_cast<u32>(own) - in.echoMs) - static_cast<s64>(in.echoAgeMs);
        if (rtt >= 0 && rtt < kNetRttUnknown) NoteRtt(static_cast<int>(rtt));
    }
    const int other = Other();
    // Packets repeat inputs already sent, so known ones are skipped. With `have` at 50, a packet
    // of 46 to 53 stores 50 to 53 and leaves `have` at 54; one starting at 52 stores nothing,
    // since 50 is still missing and a later packet must bring it.
    for (u32 i = 0; i < in.count; i++) {
        const u32 n = in.first + i;
        if (n < sR.have[other]) continue;
        if (n > sR.have[other]) break;  // a gap ends the packet
        memcpy(In(other, n), in.inputs[i], kNetPad);
        sR.have[other] = n + 1;
    }
}

// The answer to a greeting (host): name, options, capabilities.
void TakeHello(const u8 *pkt, int n, const sockaddr_in &from) {
    NetPlay &p = P();
    NetHello h;
    if (!NetWire_DecodeHello(pkt, n, &h) || h.version != kNetVersion) {
        static bool logged;
        if (!logged)
            fprintf(stderr, "qor: net: a copy of another version tried to join; both players need the same release\n");
        logged = true;
        return;
    }
    // A repeated greeting from the peer is answered again, because the first answer may have been
    // lost. Once connected, other addresses get nothing.
    if (p.connected && !(p.peer.sin_addr.s_addr == from.sin_addr.s_addr && p.peer.sin_port == from.sin_port)) return;
    u8 buf[96];
    int len;
    // In a lobby the short greeting gets a short answer, without names, rules or seed.
    if (p.fromLobby && h.shortForm) {
        NetHelloAck a{};
        a.shortForm = 1;
        a.version = kNetVersion;
        len = NetWire_EncodeHelloAck(a, buf, sizeof buf);
    } else {
        // Index 0 of names and options is the host, 1 the joiner, on both copies.
        if (h.hasName) memcpy(p.name[1], h.name, kNetNameSize);
        if (h.hasOptions) p.options[1] = h.options;
        if (h.hasCaps) {
            if (!p.connected) {
                // Decided by the first greeting only.
                p.adaptive = NetStart_State().offer && NetPlay_Options().rollback == kNetRollAuto && sR.autoDelay &&
                             (h.caps & kNetCapAdaptive);
                p.peerRequeue = (h.caps & kNetCapRequeue) && Port_RankedActive();
            }
            // Speed rules the joiner does not announce support for are taken out before the rules
            // are sent back, so both play by the same ones.
            if (!(h.caps & kNetCapSpeedByte)) p.rules &= ~kNetRulesSpeedMask;
            if (!(h.caps & kNetCapSpeed120)) p.rules &= ~kNetRulesSpeed120;
        } else if (p.connected) {
            p.rules &= ~(kNetRulesSpeedMask | kNetRulesSpeed120);
        }
        NetHelloAck a{};
        a.version = kNetVersion;
        a.delay = static_cast<u32>(sR.delay);
        a.rollback = static_cast<u32>(sR.rollMax);
        a.rules = p.rules;
        memcpy(a.name, p.name[0], kNetNameSize);
        a.options = p.options[0];
        a.seed = p.seed;
        a.caps = kNetCapTag << 16 | (p.adaptive ? static_cast<u32>(kNetCapAdaptive) : 0u) |
                 (p.peerRequeue ? static_cast<u32>(kNetCapRequeue) : 0u);
        // Capabilities go out only when at least one was agreed; otherwise the answer leaves the
        // field out.
        a.hasCaps = p.adaptive || p.peerRequeue;
        a.hasRules = a.hasName = a.hasOptions = a.hasSeed = 1;
        len = NetWire_EncodeHelloAck(a, buf, sizeof buf);
    }
    p.peer = from;
    p.connected = 1;
    NetSession_Greeted(from);
    if (len > 0) NetIo_Send(buf, len, &from);
}

void TakeHelloAck(const u8 *pkt, int n, const sockaddr_in &from) {
    NetPlay &p = P();
    NetStart &s = NetStart_State();
    // Only the first full answer counts; later copies must not change rules or seed.
    if (p.connected) return;
    NetHelloAck a;
    if (!NetWire_DecodeHelloAck(pkt, n, &a)) {
        if (!p.fromLobby) s.otherVersion = 1;
        return;
    }
    if (a.version != kNetVersion) {
        s.otherVersion = 1;
        return;
    }
    // A short answer leaves `connected` unset, so a full one can still follow.
    if (a.shortForm) return;
    // What the host offers; the start decides what this side plays once configured.
    s.offered = 1;
    s.offerDelay = a.delay;
    s.offerWindow = a.rollback;
    p.peer = from;
    if (a.hasRules) p.rules = a.rules;
    if (a.hasName) memcpy(p.name[0], a.name, kNetNameSize);
    if (a.hasOptions) p.options[0] = a.options;
    if (a.hasSeed) p.seed = a.seed;
    if (a.hasCaps) {
        // The adaptive mode needs both sides: the host granted it and this side offered it.
        p.adaptive = (a.caps & kNetCapAdaptive) && s.offer;
        p.peerRequeue = (a.caps & kNetCapRequeue) && Port_RankedActive();
    }
    p.connected = 1;
    // 1 means connected but not yet configured; TakeConfig makes it 2.
    s.config = 1;
}

void TakeConfig(const u8 *pkt, int n, const sockaddr_in &from) {
    NetPlay &p = P();
    NetStart &s = NetStart_State();
    NetConfig c;
    // The layout depends on `adaptive`, so the greeting answer that sets it must have been taken
    // before.
    if (!NetWire_DecodeConfig(pkt, n, p.adaptive, &c)) return;
    u8 buf[16];
    const int len = NetWire_EncodeHeader(NetKind::ConfigAck, buf, sizeof buf);
    // Acknowledged before the repeat test: a second copy of the configuration may mean that the
    // first acknowledgement was lost. The contents are applied only once.
    if (len > 0) NetIo_Send(buf, len, &from);
    if (s.config == 2) return;
    s.config = 2;
    s.offered = 1;
    s.offerDelay = c.delay;
    s.offerWindow = c.rollback;
    if (c.hasRules) p.rules = c.rules;
    if (c.hasName) memcpy(p.name[0], c.name, kNetNameSize);
    if (c.hasOptions) p.options[0] = c.options;
    if (c.hasSeed) p.seed = c.seed;
    if (p.adaptive && c.hasQuality) {
        // The host's measurement: its median is this side's round trip too.
        p.quality = c.quality;
        sR.setupRttMs = c.quality.median;
        sR.autoDelay = 1;
    }
}

// The answer to one of the host's round-trip probes.
void TakePong(const u8 *pkt, int n) {
    NetWord w;
    if (!NetWire_DecodeWord(NetKind::Pong, pkt, n, &w)) return;
    const u32 now = static_cast<u32>(NetSession_NowMs()) | 1;
    NetTiming_Receive(&NetStart_State().probes, w.value, now, &sR.setupRttMs);
}

void TakeHudLatency(const u8 *pkt, int n) {
    NetHudLatency h;
    if (!NetWire_DecodeHudLatency(pkt, n, &h)) return;
    // The seed ties the report to this session, and the rising number drops reports that come late
    // or twice.
    if (h.seed != P().seed || h.seq <= sR.hudTakenSeq || h.rttMs >= static_cast<u32>(kNetRttUnknown)) return;
    sR.hudTakenSeq = h.seq;
    sR.theirRttMs = static_cast<int>(h.rttMs);
    sR.theirRttAtMs = NetSession_NowMs();
}

// Side 1 joins the duel's voice room named by the host's key (a new key, or the first).
void TakeVoiceKey(const u8 *pkt, int n) {
    u8 key[kNetVoiceKeySize];
    if (!NetWire_DecodeVoiceKey(pkt, n, key)) return;
    // The host repeats its key every second, so the same key again must not join the room again.
    if (sR.voiceKeyMade > 0 && memcmp(key, sR.voiceKey, sizeof key) == 0) return;
    memcpy(sR.voiceKey, key, sizeof key);
    sR.voiceKeyMade = 1;
    PortVoice_DuelKey(sR.voiceKey, 1, P().name[1]);
}

// Which player packets count: while connected only the peer's; before, the host takes a
// greeting from anyone and inputs only from the address it greeted, the joiner a greeting
// answer only from the address it dialled.
bool Accepted(NetKind kind, const sockaddr_in &from) {
    const NetPlay &p = P();
    if (p.mode == NetMode::Spectator) return false;
    if (p.connected) {
        if (kind == NetKind::Hello && p.mode == NetMode::Host) return true;  // a repeat; checked in TakeHello
        return p.peer.sin_addr.s_addr == from.sin_addr.s_addr && p.peer.sin_port == from.sin_port;
    }
    // The host takes its first greeting from any address; the joiner, by contrast, takes an answer
    // only from the address it dialled.
    if (p.mode == NetMode::Host)
        return kind == NetKind::Hello || (kind == NetKind::Input && NetSession_IsGreeted(from));
    if (p.mode == NetMode::Joiner)
        return (kind == NetKind::HelloAck && NetSession_Dialled(from)) || kind == NetKind::Fprint;
    return false;
}

// Sends the voice room key (side 0) and its repeat.
void VoiceKey() {
    if (sR.me != 0 || !P().connected || P().mode != NetMode::Host) return;
    if (!sR.voiceKeyMade) {
        // Tried once: -1 records a failure and keeps later calls from trying again.
        sR.voiceKeyMade = PortVoice_NewKey(sR.voiceKey) ? 1 : -1;
        if (sR.voiceKeyMade > 0) PortVoice_DuelKey(sR.voiceKey, 0, P().name[0]);
    }
    const u64 now = NetSession_NowMs();
    // Sent again every second because a datagram can be lost and no answer confirms the key.
    if (sR.voiceKeyMade > 0 && now - sR.voiceSentMs >= static_cast<u64>(kVoiceKeyEveryMs)) {
        sR.voiceSentMs = now;
        u8 buf[48];
        const int n = NetWire_EncodeVoiceKey(sR.voiceKey, buf, sizeof buf);
        if (n > 0) NetIo_SendToPeer(buf, n);
    }
}

// --- waits ---
void WaitEnd(u64 startMs, u32 tick, int packetsMeanwhile) {
    Gs_NetworkWait(0);
    const u64 waited = NetSession_NowMs() - startMs;
    Port_PaceNetworkResume(waited * 1000000u);
    Port_NetWaitNs() += waited * 1000000u;
    // Tells the two causes apart by the longest silence during the wait. After 100 ms with a gap
    // of 20 ms, packets kept coming without the needed input, so the peer is behind; with a gap of
    // 90 ms the line or the peer was silent. The border is 80 percent of the wait.
    const bool behind = sR.inputGapMs * 10 < waited * 8;
    if (waited >= 1) {
        sR.waits++;
        sR.logWaits++;
        sR.waitedMs += static_cast<u32>(waited);
        sR.logWaitedMs += static_cast<u32>(waited);
        if (waited > sR.longestWaitMs) {
            sR.longestWaitMs = static_cast<u32>(waited);
            // Waits under 30 ms are too short to blame on either cause and get 0.
            sR.longestCause = waited < static_cast<u64>(kLongWaitMs) ? 0 : behind ? kCauseBehind : kCauseSilent;
        }
    }
    if (waited >= static_cast<u64>(kWaitLogMs) && sR.waitLines < kWaitLinesMax) {
        sR.waitLines++;
        if (behind)
            fprintf(
                stderr,
                "qor: net: waited %u ms at blank %u for the other player's input: %d packets came meanwhile without it "
                "(their game is behind this one; they say they are %d blanks ahead); ping %d ms\n",
                static_cast<u32>(waited), tick, packetsMeanwhile, sR.theirAhead, sR.pingMs);
        else
            fprintf(stderr,
                    "qor: net: waited %u ms at blank %u for the other player's input: nothing came from them for %u ms "
                    "(the "
                    "line held it back, or their game stood still); ping %d ms\n",
                    static_cast<u32>(waited), tick, static_cast<u32>(sR.inputGapMs), sR.pingMs);
    }
}

// How long without the other player's input before the connection counts as lost. Test runs may
// stretch it: a copy starved of processor time on a loaded machine is not a lost connection.
u64 LostMs() {
    const char *test = Port_GetEnv(Sw::RenderTest), *v = Port_GetEnv(Sw::NetLostMs);
    const long ms = test && strcmp(test, "1") == 0 && v ? atol(v) : 0;
    return ms > 0 ? static_cast<u64>(ms) : static_cast<u64>(kNetLostMs);
}

// Waits while the peer's inputs stop short of `need` (the tick may not go on before the peer's
// input `need` - 1 arrived).
void WaitFor(u32 need, u32 tick) {
    if (sR.have[Other()] >= need) return;
    const u64 start = NetSession_NowMs();
    u64 lastSend = start;
    bool shown = false;
    int packets = 0;
    // Restarted here so that the gap WaitEnd judges belongs to this wait alone.
    sR.inputGapMs = 0;
    sR.lastInputAtMs = start;
    while (sR.have[Other()] < need) {
        const u64 now = NetSession_NowMs();
        // The peer may be waiting for an input of ours that was lost, so ours go out again while
        // we wait; otherwise both copies could stand still.
        if (now - lastSend >= static_cast<u64>(kResendMs)) {
            lastSend = now;
            NetSession_SendInputs();
        }
        const int got = NetSession_Receive();
        packets += got;
        if (NetSession_EndKind()) {
            Gs_NetworkWait(0);
            NetSession_Gone(tick);
        }
        // Sleeps only when nothing useful came, so inputs that arrive in a row are taken without
        // delay.
        if (!got) NetSession_IdleWait(1);
        const u64 after = NetSession_NowMs();
        if (!shown && after - start >= static_cast<u64>(kNetworkWaitShowMs)) {
            shown = true;
            Gs_NetworkWait(1);
        }
        // Any input packet that decodes restarts this clock, even one without the tick we need: a
        // slow peer is waited for, a silent one is given up.
        if (after - sR.lastInputAtMs >= LostMs() && after - start >= LostMs()) {
            NetSession_ByeWhy(kNetByeLost);
            NetSession_Ended("The connection to the other player was lost.", tick);
        }
    }
    WaitEnd(start, tick, packets);
}

void StatsEvery60(u32 tick) {
    if (tick - sLastStatTick < static_cast<u32>(kStatTicks)) return;
    sLastStatTick = tick;
    int *s = P().stats;
    s[kStatRollbacks] = static_cast<int>(sR.rollbacks);
    // The average depth in tenths of a blank: 7 blanks over 2 rollbacks give 35.
    s[kStatDepth] = sR.rollbacks ? static_cast<int>(sR.rollDepth * 10 / sR.rollbacks) : 0;
    s[kStatWaits] = static_cast<int>(sR.waits);
    s[kStatWaitedMs] = static_cast<int>(sR.waitedMs);
    s[kStatCause] = sR.longestCause;
    // Called before the counters are cleared. The `log` counters are separate because VerboseLine
    // clears them at its own, longer interval.
    NetSession_NoteStats();
    sR.rollbacks = sR.rollDepth = sR.waits = sR.waitedMs = sR.longestWaitMs = 0;
    sR.longestCause = 0;
}

// `sure` is the tick up to which every input is confirmed. A digest is taken before its tick runs,
// so the one for tick `sure` already rests on real inputs only.
void SyncCheck(u32 sure, u32 tick) {
    (void)tick;
    if (sure >= static_cast<u32>(kNetSyncEvery)) {
        // The latest check at or before `sure`: with a check every 32 ticks, 100 gives 96. Digests
        // of predicted ticks are never published, since a rollback may still change them.
        const u32 t = sure / kNetSyncEvery * kNetSyncEvery;
        const NetSyncNote &own = sR.mine[Slot(t)];
        if (own.tick == t && sR.published.tick != t) {
            sR.published = own;
            NetSpec_HostNote(t, own.value);
            const long apart = NumberOr(Sw::TestApart, -1);
            // For render tests: flips one bit of the published value only, so the other copy sees
            // a difference while the game itself is unchanged.
            if (Port_EnvOn(Sw::RenderTest) && apart >= 0 && static_cast<u32>(apart) == t) sR.published.value ^= 1;
        }
    }
    for (int i = 0; i < kNetSyncSlots; i++) {
        NetSyncNote &their = sR.theirs[i];
        // A note from a peer that is further on stays in its slot until our own tick is confirmed.
        if (!their.tick || their.tick > sure) continue;
        const NetSyncNote &own = sR.mine[i];
        if (own.tick == their.tick) {
            sR.compared++;
            sR.logChecks++;
            const u64 mine = own.value;
            if (mine != their.value) {
                sR.apartCount++;
                // Only the first difference is reported; `apartAt` keeps its tick, while
                // `apartCount` goes on counting.
                if (!sR.apartAt) {
                    sR.apartAt = their.tick;
                    fprintf(stderr,
                            "qor: net: the two games differ at blank %u (this copy %016llx, the other %016llx)\n",
                            their.tick, static_cast<unsigned long long>(mine),
                            static_cast<unsigned long long>(their.value));
                    if (DesyncEnds()) {
                        NetSession_ByeWhy(kNetByeApart);
                        NetSession_Ended("The two games no longer agree (desync): the match has ended.", sR.tick);
                    }
                    Port_UiNotice(
                        "The two games no longer agree (desync): your screen and the other player's may now show "
                        "different fights.");
                }
            }
        }
        // Cleared whether or not it could be compared, so no note is counted twice.
        their = {};
    }
}

void NoteCheck(u32 tick) {
    // Also runs on re-run ticks, where it replaces the digest of a wrongly predicted state with
    // the corrected one.
    if (tick % kNetSyncEvery == 0) sR.mine[Slot(tick)] = {tick, NetSession_Digest()};
}

void Balance(u32 tick) {
    // A running average of how much further ahead this copy is than the other, where each tick
    // closes a sixteenth of the distance. A steady lead of 3 pulls it toward 48, past the
    // threshold, and every tick then adds 1 ms to the pace shift; a lead of 1 pulls it toward 16
    // and adds none. Only the copy in front slows down.
    sR.balance += ((sR.ownAhead - sR.theirAhead) * kBalanceScale - sR.balance) / kBalanceScale;
    if (sR.balance > kBalanceSlowAt && !Port_GetEnv(Sw::NetNoBalance)) gPortPaceShiftNs += kBalanceShiftNs;
    if (tick != kSkewTick) return;
    const long skew = NumberOr(Sw::NetSkew, 0);
    if (skew) gPortPaceShiftNs += static_cast<u32>(skew * 1000000);
}

void VerboseLine(u32 tick, bool rollback) {
    if (tick % kVerboseTicks != 0 || !Port_EnvOn(Sw::GsVerbose)) return;
    if (rollback)
        fprintf(stderr,
                "net: blank %u: %u rollbacks (%.1f blanks each), %u waits in the last 600 blanks; ahead %d, they %d, "
                "slowed %u ms; %u checks against the other copy\n",
                tick, sR.logRollbacks, sR.logRollbacks ? static_cast<double>(sR.logRollDepth) / sR.logRollbacks : 0.0,
                sR.logWaits, sR.ownAhead, sR.theirAhead, sR.logWaitedMs, sR.logChecks);
    else
        fprintf(stderr,
                "net: blank %u: waited for the other player %.2f ms per blank on average; %u checks against the other "
                "copy\n",
                tick, static_cast<double>(sR.logWaitedMs) / kVerboseTicks, sR.logChecks);
    sR.logRollbacks = sR.logRollDepth = sR.logWaits = sR.logWaitedMs = sR.logChecks = 0;
}

void RollbackTick(u32 tick) {
    // A re-run ends on the tick that found the wrong prediction. That tick itself then goes on as
    // a live one, with the network work below.
    if (sR.resim && tick >= sR.live) {
        sR.resim = 0;
        sRunAgainEnds(sR.resimFrom, sR.live);
    }
    NoteCheck(tick);
    // Re-run ticks skip all sampling, sending and receiving: their inputs are already in the
    // rings.
    if (!sR.resim) {
        PortSe_BlankBegins(tick);
        Port_TestSlow(2);
        SampleLocal(tick);
        NetSession_SendInputs();
        NetSession_Receive();
        if (NetSession_EndKind()) NetSession_Gone(tick);
        // Limits the prediction to `rollMax` ticks. With rollMax 7, the peer's inputs known up to
        // 92 (`have` 93) and tick 100, it waits for input 93, which leaves 94 to 100 predicted.
        if (tick + 1 > sR.have[Other()] + static_cast<u32>(sR.rollMax))
            WaitFor(tick + 1 - static_cast<u32>(sR.rollMax), tick);
        Balance(tick);
        // Compares only ticks that have run already and whose real input has come.
        const u32 upTo = std::min(sR.have[Other()], tick);
        for (u32 i = sR.checked; i < upTo; i++) {
            // A prediction that turned out right costs nothing; the first wrong one decides where
            // the re-run starts.
            if (memcmp(Used(i), In(Other(), i), kNetPad) == 0) continue;
            sR.rollbacks++;
            sR.rollbacksTotal++;
            sR.logRollbacks++;
            sR.rollDepth += tick - i;
            sR.logRollDepth += tick - i;
            // All of this is set before Port_RollBack so that the re-run finds it in place. A
            // wrong input 97 found at tick 100 gives a depth of 3, `resimFrom` 97 and `live` 100.
            // `checked` goes back to 97, so the repeated ticks are compared again afterwards.
            sR.checked = i;
            sR.live = tick;
            sR.resimFrom = i;
            sR.resim = 1;
            gPortResim = 1;
            Port_RollBack(static_cast<int>(tick - i));
        }
        sR.checked = std::max(sR.checked, upTo);
        SyncCheck(sR.checked, tick);
        VerboseLine(tick, true);
        StatsEvery60(tick);
    }
    // Must follow the rollback check and come before this tick's input is chosen. When the save
    // returns 1, `sR.tick` is set to this tick again, because TickRecord and the sending code read
    // it.
    if (sRollSave() == 1) sR.tick = tick;
    gPortResim = sR.resim || (P().session && !P().met);
    const int other = Other();
    // The real input if it is here, otherwise the last known one repeated. Writing it to `used` is
    // what lets a later tick find a wrong prediction. `have` is at least 1 after
    // NetSession_IdleStart, so the index never falls below 0.
    memcpy(Used(tick), tick < sR.have[other] ? In(other, tick) : In(other, sR.have[other] - 1), kNetPad);
}

void DelayTick(u32 tick) {
    SampleLocal(tick);
    const long lag = Port_EnvOn(Sw::RenderTest) ? NumberOr(Sw::NetLag, 0) : 0;
    if (lag > 0) NetSession_IdleWait(static_cast<int>(lag));
    NetSession_SendInputs();
    NetSession_Receive();
    // An end of this kind is acted on at once. Any other end waits until the peer's input runs
    // out, so inputs that already came are still played.
    if (NetSession_EndKind() >= kNetEndNoted) NetSession_Gone(tick);
    if (tick >= sR.have[Other()]) {
        if (NetSession_EndKind()) NetSession_Gone(tick);
        // Nothing is predicted here: tick 100 needs input 100, so `have` must reach 101.
        WaitFor(tick + 1, tick);
    }
    NoteCheck(tick);
    // Every input before this tick was real, so the tick itself counts as confirmed.
    SyncCheck(tick, tick);
    StatsEvery60(tick);
    VerboseLine(tick, false);
}

// Runs while a session's copies have not both arrived. Both sides play idle inputs whatever the
// pads do, so neither copy waits for the other and both games reach the meeting by the same path.
void StartupTick(u32 tick) {
    static u64 lastSend;
    for (int side = 0; side < 2; side++) {
        for (u32 t = sR.have[side]; t <= tick + static_cast<u32>(sR.delay); t++)
            memcpy(In(side, t), kNetIdleInput, kNetPad);
        // Never lowered: inputs that came from the peer early stay counted.
        sR.have[side] = std::max(sR.have[side], tick + static_cast<u32>(sR.delay) + 1);
    }
    memcpy(Used(tick), kNetIdleInput, kNetPad);
    sR.checked = tick;
    NoteCheck(tick);
    SyncCheck(tick, tick);
    const u64 now = NetSession_NowMs();
    if (now - lastSend >= static_cast<u64>(kStartupSendMs)) {
        lastSend = now;
        NetSession_SendInputs();
    }
    NetSession_Receive();
    if (NetSession_EndKind()) NetSession_Gone(tick);
    NetSession_Banner();
    gPortResim = 1;
}
}  // namespace

// Declared in net_session.cpp's part: the meeting at the character select and whether it is over.
void NetSession_Meet(u32 tick);
int NetSession_Arrived();

NetRoll &NetRoll_State() { return sR; }

void NetSession_NoteStats() {
    int *s = P().stats;
    // The ping measured in play, or the setup's round trip while there is none.
    s[kStatPing] = sR.pingMs >= 0 ? sR.pingMs : sR.setupRttMs;
    s[kStatWindow] = sR.rollMax;
    s[kStatDelay] = sR.delay;
    s[kStatAutoDelay] = sR.autoDelay;
    s[kStatApartAt] = static_cast<int>(sR.apartAt);
}

void NetSession_SetGameForTest(u64 (*digest)(), int (*pad)(int, u8 *), void (*runAgainEnds)(u32, u32)) {
    // A null pointer puts the game's own function back.
    sDigest = digest ? digest : Port_NetDigest;
    sPad = pad ? pad : Port_PadRead;
    sRunAgainEnds = runAgainEnds ? runAgainEnds : PortSe_RunAgainEnds;
}
void NetSession_SetSaveForBench(int (*save)()) { sRollSave = save ? save : Port_RollSave; }
u64 NetSession_Digest() { return sDigest(); }
// The local player uses pad 0 on either side; which player it drives is decided by `me`.
int NetSession_PadRead(u8 *pad) { return sPad(0, pad); }

// Needs `sR.delay` set. The first delay + 1 ticks have no sampled input on either copy, so both
// fill them with idle ones: with delay 2, ticks 0 to 2 are idle and the pad read at tick 1 is the
// first to count, at tick 3.
void NetSession_IdleStart() {
    for (int side = 0; side < 2; side++) {
        for (int t = 0; t <= sR.delay; t++) memcpy(In(side, static_cast<u32>(t)), kNetIdleInput, kNetPad);
        sR.have[side] = static_cast<u32>(sR.delay) + 1;
    }
    for (auto &u : sR.used) memcpy(u, kNetIdleInput, kNetPad);
    // Closed and forgotten, so the next session opens its script anew.
    if (sScript) fclose(sScript);
    sScript = nullptr;
    sScriptOpened = false;
    sLastStatTick = 0;
}

void NetSession_SendInputs() {
    NetInput in{};
    const u32 have = sR.have[sR.me];
    // Each packet repeats the latest inputs, so the next one makes up for one that was lost. With
    // `have` at 104 and a count of 8 it carries ticks 96 to 103.
    in.count = std::min<u32>(have, kNetRedundant);
    in.first = have - in.count;
    for (u32 i = 0; i < in.count; i++) memcpy(in.inputs[i], In(sR.me, in.first + i), kNetPad);
    // Signed, because the peer's inputs may reach past our tick; the value is then negative.
    sR.ownAhead = static_cast<s32>(sR.tick) - static_cast<s32>(sR.have[Other()]);
    in.ahead = sR.ownAhead;
    const u64 now = NetSession_NowMs();
    // The lowest bit is forced on so that a real clock is never 0, which stands for no clock in
    // the echo.
    in.clockMs = static_cast<u32>(now) | 1;
    in.echoMs = sR.clockHeard;
    // How long the peer's clock lay here before going back; the peer takes it off, so waiting
    // between ticks does not count as line time.
    in.echoAgeMs = sR.clockHeard ? static_cast<u32>(now - sR.clockHeardAtMs) : 0;
    in.checkTick = sR.published.tick;
    in.check = sR.published.value;
    u8 buf[kNetInputMaxBytes];
    const int n = NetWire_EncodeInput(in, buf, sizeof buf);
    if (n > 0) NetIo_SendToPeer(buf, n);
    HudRefresh();
}

// Returns 1 only for an input that decoded, which WaitFor reads as progress. Spectator and lobby
// packets go to their own layers before Accepted is asked, since they do not come from the peer of
// the duel.
int NetSession_Handle(const u8 *pkt, int n, const sockaddr_in &from) {
    NetPlay &p = P();
    NetStart &s = NetStart_State();
    int handled = 0;
    NetKind kind;
    if (!NetWire_Header(pkt, n, &kind)) return 0;
    if (NetWire_Class(kind) == NetClass::Spectator) {
        NetSpec_Handle(pkt, n, from);
        return 0;
    }
    if (NetWire_Class(kind) == NetClass::Lobby) {
        Lobby_Packet(pkt, n, &from, static_cast<int>(kind));
        return 0;
    }
    // A stranger's greeting while the lobby's owner hosts: the lobby answers it.
    if (kind == NetKind::Hello && p.mode == NetMode::Host && !p.connected && Lobby_ServesSpectators() &&
        !Lobby_IsMember(&from)) {
        Lobby_Stranger(pkt, n, &from, static_cast<int>(kind));
        return 0;
    }
    if (NetWire_Class(kind) != NetClass::Player || !Accepted(kind, from)) return 0;
    switch (kind) {
    case NetKind::Hello:
        if (p.mode == NetMode::Host) TakeHello(pkt, n, from);
        break;
    case NetKind::HelloAck:
        if (p.mode == NetMode::Joiner) TakeHelloAck(pkt, n, from);
        break;
    case NetKind::Input: {
        NetInput in;
        if (!NetWire_DecodeInput(pkt, n, &in)) break;
        TakeInput(in, from);
        handled = 1;
        break;
    }
    case NetKind::Config:
        if (p.mode == NetMode::Joiner && p.connected) TakeConfig(pkt, n, from);
        break;
    case NetKind::ConfigAck:
        if (p.mode == NetMode::Host) s.configAcked = 1;
        break;
    case NetKind::Ping: {
        NetWord w;
        u8 buf[16];
        if (!NetWire_DecodeWord(kind, pkt, n, &w)) break;
        // The probe's word goes back unchanged, so the host can match it to the probe it sent.
        const int len = NetWire_EncodeWord(NetKind::Pong, w, buf, sizeof buf);
        if (len > 0 && p.connected) NetIo_SendToPeer(buf, len);
        break;
    }
    case NetKind::Pong:
        if (p.mode == NetMode::Host) TakePong(pkt, n);
        break;
    case NetKind::Bye: {
        NetWord w;
        if (p.connected && NetWire_DecodeWord(kind, pkt, n, &w)) NetSession_ByeHeard(w.value);
        break;
    }
    case NetKind::Fprint: {
        u64 fp;
        if (!NetWire_DecodeFprint(pkt, n, &fp)) break;
        s.fpHeard = 1;
        if (!NetIo_FingerprintHeard(fp)) s.dataDiffer = 1;
        break;
    }
    case NetKind::HudLatency:  // the HUD latency (20 bytes) and the voice room key (40) share the kind
        if (p.connected) TakeHudLatency(pkt, n);
        // Only side 1 takes a key, because side 0 is the one that makes it.
        if (p.connected && sR.me == 1) TakeVoiceKey(pkt, n);
        break;
    case NetKind::Arrived: {
        NetWord w;
        if (p.connected && NetWire_DecodeWord(kind, pkt, n, &w)) NetSession_ArrivalHeard(w.value, w.second, from);
        break;
    }
    case NetKind::Chat: {
        NetChat c;
        if (p.connected && NetWire_DecodeChat(pkt, n, &c))
            PortChat_Heard(c.seq, c.text, static_cast<int>(c.length));
        break;
    }
    default: break;  // voice and punches are taken by their own layers
    }
    return handled;
}

// Own chat lines that are due go to the peer.
void SendChat() {
    const NetPlay &p = P();
    if (!p.connected || p.mode == NetMode::Spectator) return;
    NetChat c{};
    // Runs until no line is due, which a negative length says; a length of 0 is still sent.
    for (int len; (len = PortChat_Outgoing(NetSession_NowMs(), &c.seq, c.text)) >= 0;) {
        c.length = static_cast<u32>(len);
        u8 buf[kNetDatagramMax];
        const int n = NetWire_EncodeChat(c, buf, sizeof buf);
        if (n > 0) NetIo_SendToPeer(buf, n);
    }
}

// Empties the socket and runs the timed sends that go with it. The result says whether any input
// came, not how many, so it can be called as often as a wait needs.
int NetSession_Receive() {
    NetIo_SendDelayed();
    VoiceKey();
    SendChat();
    int handled = 0;
    u8 pkt[kNetDatagramMax];
    sockaddr_in from{};
    for (;;) {
        const int n = NetIo_Recv(pkt, sizeof pkt, &from);
        if (n <= 0) break;
        handled |= NetSession_Handle(pkt, n, from);
    }
    NetSpec_PlayerService();
    if (Lobby_Active()) Lobby_Tick();
    return handled;
}

void Port_NetBeginTick(u32 tick) {
    const NetPlay &p = P();
    // Without a socket there is no other copy to exchange inputs with (a mode set by itself).
    if (p.mode == NetMode::None || NetIo_Sock() < 0) return;
    // Set before any branch, since TickRecord reads the game's inputs for this tick whichever way
    // it is played.
    sR.tick = tick;
    if (p.mode == NetMode::Spectator) {
        NetSpec_Tick(tick);
        return;
    }
    if (p.session && !NetSession_Arrived()) {
        StartupTick(tick);
        return;
    }
    NetSession_Meet(tick);
    // A window of 0 means no rollback: the game then waits for each input instead of predicting
    // it.
    if (sR.rollMax > 0) RollbackTick(tick);
    else DelayTick(tick);
}

namespace {
// The record of `player` for the current tick as it came (a development block still in it).
void TickRecord(int player, u8 *data) {
    const NetPlay &p = P();
    if (player < 0 || player > 1 || p.mode == NetMode::None) {
        memcpy(data, kNetIdleInput, kNetPad);
        return;
    }
    const u32 t = sR.tick;
    // In rollback play the peer's pad comes from `used`, the very bytes RollbackTick compares
    // later. Reading the input ring instead could give the game an input that the comparison does
    // not know of.
    if (p.mode == NetMode::Spectator) NetSpec_Input(player, t, data);
    else if (sR.rollMax > 0 && player != sR.me) memcpy(data, Used(t), kNetPad);
    else if (t < sR.have[player]) memcpy(data, In(player, t), kNetPad);
    else memcpy(data, kNetIdleInput, kNetPad);
}
}  // namespace

int Port_NetDevRulesPad(int player, u8 *out) {
    if (player < 0 || player > 1 || P().mode == NetMode::None) return 0;
    u8 rec[kNetPad];
    TickRecord(player, rec);
    // Handed out as it came, without the checks Port_NetInput makes, so the reader has to
    // recognise the block itself.
    memcpy(out, rec + kDevBlockAt, kDevBlockBytes);
    return 1;
}

void Port_NetInput(int player, u8 *data) {
    TickRecord(player, data);
    // A development rules block is recognised and removed.
    u8 *b = data + kDevBlockAt;
    // Byte 7 must equal the start value XORed with bytes 0 to 6. For D3 01 02 00 00 00 01 that is
    // 8B.
    u8 x = kDevBlockXor;
    for (int i = 0; i < kDevBlockBytes - 1; i++) x ^= b[i];
    if (b[0] == kDevBlockMark && b[1] == 1 && b[2] < kDevBlockLayouts && b[7] == x) {
        const u32 flags = b[3] | b[4] << 8 | static_cast<u32>(b[5]) << 16;
        // The block is blanked only when byte 6 or one of the 24 flag bits is set; one with
        // neither stays in the pad data.
        if (b[6] || flags) memset(b, 0, kDevBlockBytes);
    }
}

// Gives a reference, so WaitEnd can add to the total and a reader can also reset it.
u64 &Port_NetWaitNs() {
    static u64 waited;
    return waited;
}

int Port_NetResim() { return sR.resim; }
u32 Port_NetTick() { return sR.tick; }

void Port_NetHudLatency(int out[2]) {
    const u32 w = sHudWord.load(std::memory_order_relaxed);
    out[0] = static_cast<int>(w & kHudMask) - 1;
    out[1] = static_cast<int>((w >> kHudBits) & kHudMask) - 1;
}
