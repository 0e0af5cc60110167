// Spectators: the host keeps the log of every tick whose two inputs are final and streams it,
// run-length coded, to up to six watchers at each one's pace, with its confirmed state checks;
// a spectator greets the host, takes the match's set-up and runs the same game from the log a
// little behind the live match, catching up without picture when it falls far behind and
// comparing checks so that it notices when its copy no longer shows the players' fight.
// Everything received is hostile: decoders stay inside the datagram, names are data.
#include <arpa/inet.h>
#include <emmintrin.h>
#include <sys/select.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "netplay/net_session_internal.h"
#include "netplay/net_watch_internal.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/video.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "port/pacing/vblank.h"

// The session's own parts this module drives.
int NetSession_Arrived();

namespace {
constexpr u32 kLogFirstCap = 65536;
constexpr u32 kNotesFirstCap = 1024;
constexpr u32 kNoteEvery = 32;
// Checks for later ticks are refused by NotePut, which bounds how far a tick number taken from a
// packet can grow the note arrays: index 999999 / 32 = 31249 fits in 32768 entries.
constexpr u32 kNoteLastTick = 999999;
constexpr int kHelloMin = 48;
constexpr int kHelloAsking = 52;
constexpr u32 kFlagFirst = 3;
// Keeps run bytes apart from change flags: a byte with this bit set carries a run length less one
// in its low seven bits, a byte without it is a flag from 1 to 3.
constexpr u8 kRunBit = 0x80;
// Host.
constexpr u64 kServiceMs = 16;
constexpr u64 kPauseMs = 1000;
constexpr u64 kSilentMs = 8000;
constexpr u64 kBehindMs = 60000;
constexpr u32 kBehindTicks = 3600;
constexpr u64 kRewindStillMs = 500;
// Must be shorter than kRewindStillMs to be of use: a reported gap sends the host back after 150
// ms, a mere lack of progress only after 500 ms.
constexpr u64 kGapRewindMs = 150;
constexpr u32 kBurstAbove = 240;
constexpr int kBurst = 2;
constexpr u64 kDataEveryMs = 30;
// Empty packets keep a spectator's silence timer fresh while no tick is due: at one per 500 ms,
// about 16 would have to go missing in a row before the 8 s limit is reached.
constexpr u64 kIdleDataMs = 500;
constexpr u64 kListEveryMs = 2000;
constexpr int kByeToWatchers = 2;
constexpr int kByeToHost = 3;
// Spectator.
constexpr u64 kHelloEveryMs = 200;
constexpr u64 kWaitLimitMs = 120000;
constexpr u64 kNoAnswerMs = 10000;
constexpr u64 kAckEveryMs = 50;
constexpr u64 kGapAckEveryMs = 50;
// In ticks. The lead grows 24, 36, 48, 60 when the log runs dry and shrinks by 2 at a time down to
// 18, so it reacts quickly to trouble and relaxes slowly.
constexpr int kLeadStart = 24, kLeadMin = 18, kLeadStep = 12, kLeadMax = 60, kLeadShrink = 2;
constexpr u32 kLeadQuiet = 900;
constexpr u32 kLeadGrowAfter = 1800;
constexpr int kBufferTicks = 60;
constexpr int kNudgeAbove = 12;
constexpr u32 kNudgeEvery = 16;
constexpr u32 kReportEvery = 1800;
constexpr u64 kWaitBannerMs = 250;
constexpr u64 kWaitSettleMs = 2000;
constexpr u64 kStuckMs = 20000;
constexpr int kWaitStepUs = 500;
constexpr u64 kBannerEveryMs = 100;
constexpr u64 kHeldFrameEveryMs = 50;
constexpr int kBannerMs = 1000;
constexpr int kPercent = 100;
constexpr int kTargetText = 80;
constexpr int kViewPairsMax = 32;

// Refusal reasons.
enum : u32 {
    kNoVersion = 1,
    kNoData = 2,
    kNoFull = 3,
    kNoOff = 4,
    kNoPlain = 5,
    kNoPlayer = 6,
    kNoLobby = 7,
};

const char *RefusalText(u32 reason) {
    switch (reason) {
    case kNoData:
        return "The host's game data are not the same as yours (a modified disc image or mods on one side): you "
               "cannot watch this match.";
    case kNoFull: return "This match already has as many spectators as it can take (6).";
    case kNoOff: return "The host does not let anyone watch its matches.";
    case kNoPlain: return "This match cannot be watched (it was not started from the online menus).";
    case kNoPlayer:
        return "That is the address of the player who joined, not of the host: spectators connect to the host.";
    case kNoLobby: return "This match is a lobby's: join the lobby (its code, or its owner's address) to watch it.";
    // Takes in kNoVersion and also any number this build does not know, since the reason may come
    // straight from a packet.
    default: return "The host's game is a different version: watching needs the same release as the host's.";
    }
}

// Check values by tick, one per 32 ticks; has: 0 none, 1 present, 2 already compared.
struct NoteLog {
    u64 *v;
    u8 *has;
    u32 cap;
};

u32 NoteIndex(u32 tick) { return tick / kNoteEvery; }

u8 NoteHas(const NoteLog &l, u32 tick) {
    const u32 i = NoteIndex(tick);
    return i < l.cap ? l.has[i] : 0;
}

// Stores a value not yet held; false when the tick is not kept or memory runs out.
bool NotePut(NoteLog &l, u32 tick, u64 value) {
    if (tick > kNoteLastTick) return false;
    const u32 i = NoteIndex(tick);
    if (i >= l.cap) {
        u32 cap = l.cap ? l.cap : kNotesFirstCap;
        while (cap <= i) cap *= 2;
        u64 *v = static_cast<u64 *>(realloc(l.v, cap * sizeof(u64)));
        if (!v) return false;
        // Stored at once because realloc may have freed the old block. The capacity is raised only
        // after both arrays have grown, so a failure on the second leaves the old capacity valid
        // for both.
        l.v = v;
        u8 *has = static_cast<u8 *>(realloc(l.has, cap));
        if (!has) return false;
        l.has = has;
        // Only the new flags are cleared, since NoteHas reads them before any value is put there;
        // the old ones must survive the growth.
        memset(l.has + l.cap, 0, cap - l.cap);
        l.cap = cap;
    }
    if (l.has[i]) return true;
    l.v[i] = value;
    l.has[i] = 1;
    return true;
}

struct Watcher {
    bool on;
    sockaddr_in addr;
    char name[kNetNameSize];
    // acked counts the ticks the watcher has confirmed, next is the first tick not yet sent,
    // noteNext is where the search for the next due check starts. After an ack next is never below
    // acked, and Rewind puts it back to acked.
    u32 acked, next, noteNext;
    // heardMs moves with any hello or ack, movedMs only when acked rises. The first decides that a
    // watcher is gone, the second that it does not keep up or needs a resend.
    u64 heardMs, movedMs, rewoundMs, sentMs, sinceMs;
};

struct Spectator {
    sockaddr_in host;
    char target[kTargetText];
    // The longest log length the host has announced. It may be ahead of what has arrived, so it
    // serves for progress figures and for deciding whether a wait can end early.
    u32 head;
    int waiting;
    u32 refused;
    int hostEnded;
    u64 startMs, heardMs, ackMs, gapAckMs, serviceMs, bannerMs, heldMs;
    // 0 means no difference yet. That works because tick 0 is never noted, neither by OwnNote nor
    // by SpecData.
    u32 diffTick, compares;
    int lead;
    int skipping, nudge;
    u32 skipped, lastWaitTick;
    int rejoin;
    u32 differed;
    bool atSelect, apartDone;
    u32 lossState;
};

// One log for both roles: the host fills it from the input ring in AppendLog, a spectator from
// decoded packets. In both it has no holes, and n is the next tick wanted.
SpecLog sLog;
// sNotesSure holds the host's checks, stored by NetSpec_HostNote there and by SpecData on a
// spectator. sNotesOwn holds what a spectator computes itself.
NoteLog sNotesSure, sNotesOwn;
Watcher sWatch[kSpecMax];
// sSpecOpen is set once the players are connected and stays set until NetSpec_Reset, so a later
// change of p.connected does not send new watchers back to waiting.
bool sSpecOpen, sListDirty;
u64 sServiceMs, sListMs;
int sVisit;
bool sByesSent;
Spectator sS;
// Rejoins after a desync outside lobbies, kept across the sessions they start: one is allowed
// until the spectator starts watching anew from the menus.
int sResyncs;
bool sRejoinAsked;  // the next start is the rejoin's

NetPlay &P() { return NetPlay_State(); }
u64 Now() { return NetSession_NowMs(); }
bool SameAddr(const sockaddr_in &a, const sockaddr_in &b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}
using byte_order::Le32;

void SendWordTo(NetKind kind, u32 value, const sockaddr_in &to) {
    u8 buf[16];
    const int n = NetWire_EncodeWord(kind, {value, 0}, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &to);
}

void SendHeaderTo(NetKind kind, const sockaddr_in &to) {
    u8 buf[kNetHeader];
    const int n = NetWire_EncodeHeader(kind, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &to);
}

// ---- host ----
bool Allowed() {
    if (Lobby_InMatch()) return true;
    const char *v = Port_GetEnv(Sw::NetSpectators);
    if (v && *v) return strtol(v, nullptr, 0) != 0;
    const int allow = NetPlay_Options().spectatorsAllow;
    if (allow >= 0) return allow != 0;
    return Port_Setting("net_spectators", 1) != 0;
}

u32 Check(const NetSpecHello &h) {
    if (h.specVersion != kNetSpecVersion || h.version != kNetVersion) return kNoVersion;
    u64 own;
    if (h.fpMark == kNetFpMark) {
        // A mismatch can only be told when this side has a fingerprint of its own; without one the
        // hello passes here.
        if (NetIo_Fingerprint(&own) && own != h.fp) return kNoData;
    } else if (NetIo_FingerprintRequired()) {
        return kNoData;
    }
    return Allowed() ? 0u : static_cast<u32>(kNoOff);
}

void Event(int slot, const char *what) {
    fprintf(stderr, "qor: net: spectator %d (%s) %s\n", slot + 1, sWatch[slot].name, what);
}

// Packs the names of the occupied slots together, so an index in p.watcher is not a slot number.
// Marking the list dirty makes the next SendList pass it to the other player without waiting for
// the interval.
void RebuildList() {
    NetPlay &p = P();
    p.watchers = 0;
    for (const Watcher &w : sWatch)
        if (w.on) memcpy(p.watcher[p.watchers++], w.name, kNetNameSize);
    sListDirty = true;
}

// Empties the slot in place. The other watchers keep their slot numbers, which lets VisitWatchers
// call this in the middle of its loop.
void Free(int slot) {
    sWatch[slot] = {};
    RebuildList();
}

void SendSetup(const sockaddr_in &to) {
    const NetPlay &p = P();
    NetSpecSetup s{};
    s.version = kNetVersion;
    s.delay = static_cast<u32>(NetRoll_State().delay);
    s.rules = p.rules;
    s.seed = p.seed;
    s.options[0] = p.options[0];
    s.options[1] = p.options[1];
    s.logTicks = sLog.n;
    memcpy(s.name[0], p.name[0], kNetNameSize);
    memcpy(s.name[1], p.name[1], kNetNameSize);
    // Ends both names whatever the copied bytes hold, so the receiver gets terminated strings.
    s.name[0][kNetNameMax] = s.name[1][kNetNameMax] = 0;
    u8 buf[128];
    const int n = NetWire_EncodeSpecSetup(s, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &to);
}

int FindWatcher(const sockaddr_in &from) {
    for (int i = 0; i < kSpecMax; i++)
        if (sWatch[i].on && SameAddr(sWatch[i].addr, from)) return i;
    return -1;
}

// Runs the refusals from general to specific and takes a slot only at the end. The same hello may
// arrive many times, as the spectator repeats it until the set-up comes, so a known address is not
// entered twice but is answered with the set-up again.
void HostHello(const u8 *pkt, int n, const sockaddr_in &from) {
    const NetPlay &p = P();
    if (Lobby_Active() && !Lobby_IsMember(&from)) {
        Lobby_Stranger(pkt, n, &from, static_cast<int>(NetKind::SpecHello));  // the lobby answers strangers
        return;
    }
    if (p.mode != NetMode::Host) {
        SendWordTo(NetKind::SpecNo, kNoPlayer, from);
        return;
    }
    if (n < kHelloMin) {
        SendWordTo(NetKind::SpecNo, kNoVersion, from);
        return;
    }
    // A 48..51-byte hello has no asking word: read as 0.
    u8 whole[kHelloAsking] = {};
    memcpy(whole, pkt, static_cast<size_t>(std::min(n, static_cast<int>(kHelloAsking))));
    NetSpecHello h;
    if (!NetWire_DecodeSpecHello(whole, kHelloAsking, &h)) return;
    // Bytes past the received length are padding, so an asking word that did not arrive whole must
    // not count: with 50 bytes, two of its four would be real.
    if (n < kHelloAsking) h.probe = 0;
    if (const u32 why = Check(h)) {
        SendWordTo(NetKind::SpecNo, why, from);
        return;
    }
    if (!p.session) {
        SendWordTo(NetKind::SpecNo, kNoPlain, from);
        return;
    }
    if (Lobby_Active() && !Lobby_MaySpectate(&from)) {
        SendWordTo(NetKind::SpecNo, kNoLobby, from);
        return;
    }
    if (p.connected) sSpecOpen = true;
    if (!sSpecOpen) {
        SendWordTo(NetKind::SpecWait, 1, from);
        return;
    }
    const int known = FindWatcher(from);
    int slot = known;
    // A free slot is looked for only when the address is not already watching, so a full table
    // still answers its own watchers.
    if (slot < 0)
        for (int i = 0; i < kSpecMax && slot < 0; i++)
            if (!sWatch[i].on) slot = i;
    // An asking hello learns whether there is room without taking the slot, so asking costs the
    // host nothing and does not change the list.
    if (h.probe == 1) {
        SendWordTo(slot >= 0 ? NetKind::SpecReady : NetKind::SpecNo, slot >= 0 ? 1u : static_cast<u32>(kNoFull), from);
        return;
    }
    if (slot < 0) {
        SendWordTo(NetKind::SpecNo, kNoFull, from);
        return;
    }
    const u64 now = Now();
    // The assignment clears whatever the slot held, so acked and next start at 0 and the new
    // watcher is sent the match from its first tick.
    if (known < 0) {
        Watcher &w = sWatch[slot];
        w = {};
        w.on = true;
        w.addr = from;
        memcpy(w.name, h.name, kNetNameSize);
        w.heardMs = w.movedMs = w.sinceMs = now;
        fprintf(stderr, "qor: net: spectator %d (%s) is watching from blank %u of %u\n", slot + 1, w.name, 0u, sLog.n);
        RebuildList();
    } else {
        sWatch[slot].heardMs = now;
    }
    SendSetup(from);
}

// Goes back to the first unconfirmed tick, and the checks to the start of its block of 32: with
// acked at 100 the checks resume at 96. Ticks that did arrive are sent again, and the decoder
// skips them.
void Rewind(Watcher &w, u64 now) {
    w.next = w.acked;
    w.noteNext = w.acked / kNoteEvery * kNoteEvery;
    w.rewoundMs = now;
}

void HostAck(const u8 *pkt, int n, const sockaddr_in &from) {
    const int slot = FindWatcher(from);
    if (slot < 0) return;
    Watcher &w = sWatch[slot];
    const u64 now = Now();
    w.heardMs = now;
    NetSpecAck a;
    if (!NetWire_DecodeSpecAck(pkt, n, &a)) return;
    // A count beyond the log cannot be true and is ignored, as is one that does not advance, which
    // covers acks that arrive late or twice.
    if (a.logTicks > w.acked && a.logTicks <= sLog.n) {
        w.acked = a.logTicks;
        w.movedMs = now;
    }
    // After a rewind an ack for the earlier packets may still come in; sending then jumps ahead
    // instead of repeating confirmed ticks.
    if (w.next < w.acked) w.next = w.acked;
    else if (a.gap && w.acked < w.next && now - w.rewoundMs > kGapRewindMs) Rewind(w, now);
}

// Ticks from the watcher's next one, coded, with the host's checks that are due.
void SendData(Watcher &w, u64 now) {
    u8 payload[kNetSpecPayloadMax];
    u32 ticks = 0;
    const u32 avail = sLog.n - w.next;
    const int len = avail ? SpecCodec_EncodeLog(sLog, w.next, payload, sizeof payload, &ticks) : 0;
    NetSpecData d{};
    d.first = w.next;
    d.ticks = ticks;
    d.logTicks = sLog.n;
    d.payloadLength = static_cast<u32>(len);
    d.payload = payload;
    // Never looks for checks in blocks before the one where this packet starts.
    w.noteNext = std::max(w.noteNext, w.next / kNoteEvery * kNoteEvery);
    const u32 end = w.next + ticks;
    // Rounds up to a multiple of 32, for example 70 to 96, and leaves 96 as it is. Tick 0 has no
    // check, so the first one is 32.
    u32 t = (w.noteNext + kNoteEvery - 1) / kNoteEvery * kNoteEvery;
    if (!t) t = kNoteEvery;
    for (; t < end && d.notes < static_cast<u32>(kNetSpecNotesMax); t += kNoteEvery) {
        // A check the host does not have yet ends the search. noteNext stays on it, and the next
        // packet tries again unless its first tick already lies in a later block.
        if (NoteHas(sNotesSure, t) == 0) break;
        d.note[d.notes++] = {t, sNotesSure.v[NoteIndex(t)]};
    }
    w.noteNext = t;
    u8 buf[kNetDatagramMax];
    const int n = NetWire_EncodeSpecData(d, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &w.addr);
    w.next += ticks;
    w.sentMs = now;
}

void AppendLog() {
    const NetRoll &r = NetRoll_State();
    // A tick is final for the log only when both sides' inputs are here, hence the smaller of the
    // two counts, capped at the length the log may reach.
    const u32 upTo = std::min({r.have[0], r.have[1], kSpecMaxTicks});
    // Inputs older than the ring are gone: such a gap is never filled.
    if (upTo <= sLog.n || std::max(r.have[0], r.have[1]) - sLog.n >= static_cast<u32>(kNetRing)) return;
    if (!SpecLog_Reserve(sLog, upTo)) return;
    // The ring's ticks in at most two stretches, to its end and from its start.
    while (sLog.n < upTo) {
        // The first stretch ends where the ring does: with the position 3 short of the ring's end
        // and 10 ticks due, the loop appends 3 and then 7 from the ring's start.
        const u32 at = sLog.n % kNetRing, count = std::min(upTo - sLog.n, static_cast<u32>(kNetRing) - at);
        SpecLog_Append(sLog, r.in[0] + at, r.in[1] + at, count);
    }
}

void VisitWatchers(u64 now) {
    // Shared by all the watchers that are far behind: one of them gets up to two packets per visit
    // and the rest wait for a later visit, which bounds the data sent at once.
    int budget = kBurst;
    for (int k = 0; k < kSpecMax; k++) {
        const int i = (sVisit + k) % kSpecMax;
        Watcher &w = sWatch[i];
        if (!w.on) continue;
        if (now - w.heardMs > kSilentMs) {
            Event(i, "stopped answering: no longer sent the match");
            Free(i);
            continue;
        }
        // Both conditions are needed. During a halt of the match nothing is confirmed for a long
        // time, but the backlog stays small and the watcher is kept.
        if (now - w.movedMs > kBehindMs && sLog.n - w.acked > kBehindTicks) {
            Event(i, "does not keep up (a minute behind): no longer sent the match");
            Free(i);
            continue;
        }
        // Covers losses that no gap report can reveal, such as the last packet sent: nothing later
        // arrives to show the hole. The second timer gives each resend half a second to be
        // confirmed.
        if (w.acked < w.next && now - w.movedMs > kRewindStillMs && now - w.rewoundMs > kRewindStillMs) Rewind(w, now);
        const u32 behind = sLog.n - w.next;
        if (behind > kBurstAbove) {
            if (budget > 0) {
                const int was = budget;
                SendData(w, now);
                // The second packet goes out only if the budget was untouched and ticks remain
                // after the first.
                if (was == kBurst && w.next < sLog.n) SendData(w, now);
                budget = 0;
            }
        } else if (behind > 0) {
            if (now - w.sentMs >= kDataEveryMs) SendData(w, now);
        } else if (now - w.sentMs >= kIdleDataMs) {
            SendData(w, now);
        }
    }
    // Starts the next visit one slot further on, so that the burst does not go to the same watcher
    // each time when several are far behind.
    sVisit = (sVisit + 1) % kSpecMax;
}

void SendList(u64 now) {
    const NetPlay &p = P();
    // Sent at once after a change and again every 2 s while somebody watches, which makes up for a
    // list that got lost on the way.
    if (!p.connected || !(sListDirty || (p.watchers > 0 && now - sListMs >= kListEveryMs))) return;
    sListDirty = false;
    sListMs = now;
    NetSpecList l{};
    l.count = static_cast<u32>(p.watchers);
    for (int i = 0; i < p.watchers; i++) memcpy(l.name[i], p.watcher[i], kNetNameSize);
    u8 buf[kNetDatagramMax];
    const int n = NetWire_EncodeSpecList(l, buf, sizeof buf);
    if (n > 0) NetIo_SendToPeer(buf, n);
}

void TakeList(const u8 *pkt, int n, const sockaddr_in &from) {
    NetPlay &p = P();
    // Only the connected opponent may set the list; the same packet from another address is
    // dropped before it is decoded.
    if (!p.connected || !SameAddr(from, p.peer)) return;
    NetSpecList l;
    if (!NetWire_DecodeSpecList(pkt, n, &l)) return;
    if (static_cast<int>(l.count) != p.watchers)
        fprintf(stderr, "qor: net: %d watching this match%s%s\n", static_cast<int>(l.count),
                l.count ? ", the first " : "", l.count ? l.name[0] : "");
    p.watchers = static_cast<int>(l.count);
    for (u32 i = 0; i < l.count; i++) memcpy(p.watcher[i], l.name[i], kNetNameSize);
}

// ---- spectator ----
void SpecBanner(const char *text) { Port_UiBanner(text, kBannerMs); }

// Holds the picture at most once per 50 ms, as the waiting loops that call this turn far more
// often than that.
void HeldFrameEvery(u64 now) {
    if (!P().session || now - sS.heldMs < kHeldFrameEveryMs) return;
    sS.heldMs = now;
    Gs_HoldFrame();
}

[[noreturn]] void GreetFails(const char *text) {
    fprintf(stderr, "qor: net: spectating: %s\n", text);
    Port_UiBanner(nullptr, 0);
    NetSession_StartFails(text);
}

// Called after either value is stored, by SpecData for the host's and by OwnNote for this copy's,
// and does its work on whichever comes second. Both entries are then marked 2, so a tick is
// counted once.
void Compare(u32 tick) {
    if (NoteHas(sNotesOwn, tick) != 1 || NoteHas(sNotesSure, tick) != 1) return;
    const u32 i = NoteIndex(tick);
    sNotesOwn.has[i] = sNotesSure.has[i] = 2;
    sS.compares++;
    const u64 mine = sNotesOwn.v[i], theirs = sNotesSure.v[i];
    if (mine == theirs) return;
    sS.differed++;
    // Only the first difference is reported and acted on. A game that has diverged will probably
    // differ at later checks too, and those are just counted.
    if (sS.diffTick) return;
    sS.diffTick = tick;
    P().specDiffTick = static_cast<int>(tick);
    fprintf(
        stderr,
        "qor: net: spectating: this game differs from the host's at blank %u (this copy %016llx, the host %016llx)\n",
        tick, static_cast<unsigned long long>(mine), static_cast<unsigned long long>(theirs));
    // Following the match again means a new session from the game's start: only a session started
    // in this process can be left for the menus it was asked from and asked for again (a session
    // started by switches alone would end the program instead).
    const bool lobby = Lobby_Active() != 0;
    // Outside a lobby one rejoin is allowed, counted in sResyncs, which outlives the session.
    // Without such a limit a copy that diverges at the same place each time would start over
    // endlessly.
    const bool retry = lobby ? Lobby_SpectatorMayRetry() != 0 : sResyncs == 0;
    const char *noResync = Port_GetEnv(Sw::SpecNoResync);
    if (retry && Port_SessionCan() && Port_SessionAsked() && !noResync) {
        Port_UiNotice(
            "Spectating: this screen no longer shows the players' fight (desync). Following the match again from the "
            "start...");
        sS.rejoin = 1;
        if (!lobby) sResyncs++;
        return;
    }
    Port_UiNotice(
        "Spectating: this screen no longer shows the players' fight (desync). The players' match is not affected.");
    // In a lobby the spectator leaves the match at the next call of Ends; outside one it goes on
    // watching with the notice shown.
    if (lobby) P().specLeave = 1;
}

u32 LossPercent() {
    const char *test = Port_GetEnv(Sw::RenderTest), *v = Port_GetEnv(Sw::NetLoss);
    if (!test || strcmp(test, "1") != 0 || !v) return 0;
    const long pct = atol(v);
    return pct > 0 ? static_cast<u32>(std::min(pct, 100L)) : 0;
}

bool Lost() {
    const u32 pct = LossPercent();
    if (!pct) return false;
    // A linear congruential step. The result is taken from the upper bits because the low bits of
    // such a generator repeat after short periods. NetSpec_Reset sets a fixed seed, so a test
    // session draws the same sequence each time.
    sS.lossState = sS.lossState * 1103515245u + 12345u;
    return (sS.lossState >> 16) % 100 < pct;
}

void SpecData(const u8 *pkt, int n) {
    NetPlay &p = P();
    if (Lost()) return;
    const u64 now = Now();
    // Set before anything is checked, so even a packet that is of no use shows that the host is
    // there.
    sS.heardMs = now;
    if (!p.specSetup) return;
    NetSpecData d;
    if (!NetWire_DecodeSpecData(pkt, n, &d)) return;
    sS.head = std::max(sS.head, d.logTicks);
    // Checks are taken before the test for a gap, so a packet whose ticks cannot be used yet still
    // delivers them. Tick 0, ticks that are not multiples of 32 and ticks already held are passed
    // over.
    for (u32 i = 0; i < d.notes; i++) {
        const u32 t = d.note[i].tick;
        if (!t || t % kNoteEvery || NoteHas(sNotesSure, t)) continue;
        if (NotePut(sNotesSure, t, d.note[i].check)) Compare(t);
    }
    // The log takes ticks only in order, so a packet that starts beyond its end is dropped and the
    // host is told where to resume. With 300 ticks held and a packet starting at 400, the ack says
    // 300 with the gap mark.
    if (d.first > sLog.n) {
        if (now - sS.gapAckMs >= kGapAckEveryMs) {
            sS.gapAckMs = now;
            u8 buf[32];
            const int len = NetWire_EncodeSpecAck({sLog.n, 1}, buf, sizeof buf);
            if (len > 0) NetIo_Send(buf, len, &sS.host);
        }
        return;
    }
    // A host never sends more than 512 ticks in a packet: a header naming more is not believed.
    SpecCodec_Decode(d.payload, static_cast<int>(d.payloadLength), d.first, std::min<u32>(d.ticks, kSpecTicksPerPacket),
                     sLog);
}

void SpecSetup(const u8 *pkt, int n) {
    NetPlay &p = P();
    NetSpecSetup s;
    if (!NetWire_DecodeSpecSetup(pkt, n, &s)) return;
    sS.heardMs = Now();
    // The spectator protocol's version is read straight from the packet, as the first word after
    // the header; the game's version comes from the decoded fields.
    if (Le32(pkt + kNetHeader) != kNetSpecVersion || s.version != kNetVersion) {
        sS.refused = kNoVersion;
        return;
    }
    // Repeated hellos can bring several set-ups; the first one stands, so rules and seed do not
    // change under a running game.
    if (p.specSetup) return;
    NetRoll &r = NetRoll_State();
    // The value is unsigned, so one comparison also catches what would be a negative delay.
    // Anything out of range becomes 2.
    r.delay = s.delay <= static_cast<u32>(kNetDelayMax) ? static_cast<int>(s.delay) : 2;
    p.rules = s.rules;
    p.seed = s.seed;
    p.options[0] = s.options[0];
    p.options[1] = s.options[1];
    memcpy(p.name[0], s.name[0], kNetNameSize);
    memcpy(p.name[1], s.name[1], kNetNameSize);
    sS.head = std::max(sS.head, s.logTicks);
    p.peer = sS.host;
    // Ends the loop in NetSpec_Greet and lets SpecData accept ticks, so it comes after the values
    // the game starts from.
    p.specSetup = 1;
    p.connected = 1;
}

void SpecHandle(NetKind kind, const u8 *pkt, int n, const sockaddr_in &from) {
    if (!SameAddr(from, sS.host)) return;
    NetWord w;
    switch (kind) {
    case NetKind::SpecData: SpecData(pkt, n); break;
    case NetKind::SpecSetup: SpecSetup(pkt, n); break;
    case NetKind::SpecWait:
        sS.heardMs = Now();
        if (!sS.waiting)
            fprintf(stderr, "qor: net: spectating: The host's match has not begun yet. Waiting for it...\n");
        sS.waiting = 1;
        break;
    case NetKind::SpecNo:
        if (!NetWire_DecodeWord(kind, pkt, n, &w)) break;
        sS.heardMs = Now();
        // Ignored once the set-up is here, so a late refusal cannot end a match being watched. A
        // reason of 0 is turned into kNoVersion, because refused at 0 means that nobody refused.
        if (!P().specSetup) sS.refused = w.value ? w.value : kNoVersion;
        break;
    case NetKind::SpecBye:
        sS.heardMs = Now();
        sS.hostEnded = 1;
        break;
    default: sS.heardMs = Now(); break;
    }
}

void SendAck(u64 now) {
    sS.ackMs = now;
    u8 buf[32];
    // Reports the total held, not single packets, so a lost ack needs no repeat: the next one, 50
    // ms later, says at least as much.
    const int n = NetWire_EncodeSpecAck({sLog.n, 0}, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &sS.host);
}

void Service() {
    const u64 now = Now();
    // Must come before the receive and before Ends looks at the silence: time in which this
    // program did not listen is not held against the host.
    if (sS.serviceMs && now - sS.serviceMs > kPauseMs) sS.heardMs = now;  // a pause of ours (loading)
    sS.serviceMs = now;
    NetSession_Receive();
    if (now - sS.ackMs >= kAckEveryMs) SendAck(now);
}

// The order decides which reason is shown when several hold: a noted end, the host's goodbye, the
// viewer's wish to leave, silence, and last the rejoin.
void Ends(u32 tick) {
    NetPlay &p = P();
    // Any other end comes first, and then the match is not followed again.
    const int rejoin = sS.rejoin;
    sS.rejoin = 0;
    if (p.endKind >= kNetEndNoted) NetSession_Gone(tick);
    if (sS.hostEnded) NetSession_Ended(Lobby_Active() ? "Back to the lobby." : "The players' match has ended.", tick);
    if (p.specLeave) {
        fprintf(stderr, "qor: net: spectating: stopped watching at blank %u\n", tick);
        Port_NetLeave();
    }
    if (Now() - sS.heardMs > kSilentMs) NetSession_Ended("The connection to the host was lost.", tick);
    if (rejoin) {
        // Set again before leaving because NetSpec_Leave reads it to hold back the notice of the
        // match's end, and NetSpec_Rejoin needs it afterwards.
        sS.rejoin = 1;
        fprintf(stderr, "qor: net: spectating: following the match again from the start\n");
        Port_NetLeave();
    }
}

void TestHooks(u32 tick) {
    NetPlay &p = P();
    const char *views = Port_GetEnv(Sw::SpecViews);
    if (views && *views) {
        // Pairs "tick:view" separated by anything else.
        const char *c = views;
        // Each turn reads one pair. With "600:1,1200:0" view 1 is chosen at tick 600 and view 0 at
        // tick 1200; a number without a colon right after it is skipped. Only an exact tick match
        // acts.
        for (int pairs = 0; *c && pairs < kViewPairsMax; pairs++) {
            while (*c && (*c < '0' || *c > '9')) c++;
            if (!*c) break;
            char *end;
            const unsigned long at = strtoul(c, &end, 10);
            c = end;
            if (*c != ':') continue;
            const long view = strtol(++c, &end, 10);
            c = end;
            if (at == tick && view >= 0 && view <= kNetSpecViewBoth) {
                p.specView = static_cast<int>(view);
                fprintf(stderr, "qor: net: spectating: view %d from blank %u\n", p.specView, tick);
            }
        }
    }
    const char *leave = Port_GetEnv(Sw::SpecLeaveAt);
    if (leave && *leave && strtoul(leave, nullptr, 10) == tick) {
        fprintf(stderr, "qor: net: spectating: leaving at blank %u (QOR_SPEC_LEAVE)\n", tick);
        p.specLeave = 1;
    }
}

void OwnNote(u32 tick) {
    // The digest is taken once for each tick that is a multiple of 32, leaving out 0, the same
    // ticks for which SpecData accepts the host's values.
    if (!tick || tick % kNoteEvery || NoteHas(sNotesOwn, tick)) return;
    u64 v = NetSession_Digest();
    const char *apart = Port_GetEnv(Sw::TestSpecApart);
    if (Port_EnvOn(Sw::RenderTest) && apart && *apart && !sS.apartDone && tick >= strtoul(apart, nullptr, 10)) {
        sS.apartDone = true;
        // Flips one bit of one check, which makes Compare see a difference while the game itself
        // stays as it was.
        v ^= 1;
    }
    if (NotePut(sNotesOwn, tick, v)) Compare(tick);
}

// Sleeps on the socket for up to 500 microseconds and wakes early when a packet is there. Without
// a socket it is a plain pause.
void PollWait() {
    const int fd = NetIo_Sock();
    timeval tv{0, kWaitStepUs};
    fd_set set;
    FD_ZERO(&set);
    if (fd >= 0) FD_SET(fd, &set);
    select(fd >= 0 ? fd + 1 : 0, fd >= 0 ? &set : nullptr, nullptr, nullptr, &tv);
}

// Out of inputs: waits for the lead, or, after 2 s, for anything beyond the tick once the host's
// whole log is here.
void WaitForLog(u32 tick) {
    const u64 start = Now();
    u64 lastNew = start;
    u32 seen = sLog.n;
    bool shown = false;
    for (;;) {
        const u32 have = sLog.n;
        // Waiting for the whole lead, not just one tick, keeps the game from stopping again
        // straight away: at tick 1000 with a lead of 24 it resumes once 1024 ticks are held.
        if (have >= tick + static_cast<u32>(sS.lead)) break;
        const u64 now = Now();
        // Near the end of a match, or when the host stands still, the full lead may never come.
        // After 2 s any input beyond the tick is enough, provided everything the host has
        // announced has arrived.
        if (now - start >= kWaitSettleMs && have > tick && have >= sS.head) break;
        if (have != seen) {
            seen = have;
            lastNew = now;
        }
        if (!shown && now - start >= kWaitBannerMs) {
            shown = true;
            SpecBanner("Waiting for the match...");
        }
        if (shown) HeldFrameEvery(now);
        // Measured from the last growth of the log, not from the start of the wait, so a slow but
        // moving stream does not run into the 20 s limit.
        if (now - lastNew >= kStuckMs)
            NetSession_Ended("Spectating could not catch up. You can watch the next match from the lobby.", tick);
        PollWait();
        // The game's own calls stand still during this loop, so it has to receive, acknowledge and
        // look for an end by itself.
        Service();
        Ends(tick);
    }
    const u64 waited = Now() - start;
    if (shown) Port_UiBanner(nullptr, 0);
    // Milliseconds to nanoseconds: a wait of 250 ms is passed on as 250,000,000. The pacing is
    // told of the time spent here, and the same amount is added to the network wait total.
    Port_PaceNetworkResume(waited * 1000000u);
    Port_NetWaitNs() += waited * 1000000u;
    fprintf(
        stderr,
        "qor: net: spectating: waited %u ms for the host's blanks at blank %u (running %d blanks behind from now)\n",
        static_cast<u32>(waited), tick, static_cast<int>(sLog.n - tick));
}

// Sets the distance kept behind the host and whether this tick is shown. Running dry widens the
// lead, 900 ticks without a wait narrow it by 2, and the surplus in hand then picks normal speed,
// a nudge or catching up.
void Lead(u32 tick) {
    NetPlay &p = P();
    sS.nudge = 0;
    if (tick >= sLog.n) {
        // Waits in the first 1800 ticks do not widen the lead, so the unsettled start of a match
        // does not add lasting delay.
        if (tick > kLeadGrowAfter) sS.lead = std::min(sS.lead + kLeadStep, kLeadMax);
        WaitForLog(tick);
        sS.lastWaitTick = tick;
    } else if (tick - sS.lastWaitTick >= kLeadQuiet) {
        sS.lead = std::max(sS.lead - kLeadShrink, kLeadMin);
        sS.lastWaitTick = tick;
    }
    const u32 inHand = sLog.n > tick ? sLog.n - tick : 0;
    const u64 now = Now();
    // Starts well above where it stops: at a lead of 24 it begins with 85 or more ticks in hand
    // and ends at 24 or fewer, so it does not flicker between the two states.
    if (!sS.skipping && inHand > static_cast<u32>(sS.lead + kBufferTicks)) {
        sS.skipping = 1;
        sS.skipped = 0;
        fprintf(stderr, "qor: net: spectating: %u blanks behind the host at blank %u: catching up without picture\n",
                inHand, tick);
    }
    if (sS.skipping) {
        if (tick + static_cast<u32>(sS.lead) >= sLog.n) {
            sS.skipping = 0;
            p.specCatchUp = -1;
            Port_UiBanner(nullptr, 0);
            fprintf(stderr, "qor: net: spectating: caught up at blank %u (%u blanks run without picture)\n", tick,
                    sS.skipped);
        } else {
            sS.skipped++;
            const u32 head = std::max(sS.head, sLog.n);
            // Computed in 64 bits so that the product cannot overflow: tick 900 of 3600 gives 25.
            // head is not 0 here, because the log is longer than tick plus the lead.
            const int pct = static_cast<int>(std::min<u64>(static_cast<u64>(tick) * kPercent / head, kPercent));
            p.specCatchUp = pct;
            if (now - sS.bannerMs >= kBannerEveryMs) {
                sS.bannerMs = now;
                char text[64];
                snprintf(text, sizeof text, "Catching up with the match... %d%%", pct);
                SpecBanner(text);
            }
        }
    } else if (inHand > static_cast<u32>(sS.lead + kNudgeAbove) && tick % kNudgeEvery == 0) {
        // A small surplus, 37 or more ticks at a lead of 24, is worked off by running one tick in
        // 16 without picture. The flag is cleared at the start of each call, so it holds for that
        // tick alone.
        sS.nudge = 1;
    }
    p.specSkip = sS.skipping || sS.nudge;
    p.specAtEnd = static_cast<int>(inHand);
    if (tick && tick % kReportEvery == 0)
        fprintf(stderr, "qor: net: spectating: blank %u, %u blanks behind the host's latest (lead %d)\n", tick,
                std::max(sS.head, sLog.n) - tick, sS.lead);
}
}  // namespace

void NetSpec_SendHello(const sockaddr_in &to, bool probe) {
    NetSpecHello h{};
    h.specVersion = kNetSpecVersion;
    h.version = kNetVersion;
    u64 fp;
    // Without a fingerprint the mark stays 0, and the host's Check then decides by whether it
    // requires one.
    if (NetIo_Fingerprint(&fp)) {
        h.fpMark = kNetFpMark;
        h.fp = fp;
    }
    snprintf(h.name, sizeof h.name, "%s", NetIo_MyName());
    h.probe = probe ? 1 : 0;
    u8 buf[64];
    const int n = NetWire_EncodeSpecHello(h, buf, sizeof buf);
    if (n > 0) NetIo_Send(buf, n, &to);
}

// ---- the log and its codec ----
namespace {
const bool kHasWideCoder =
    (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("bmi") &&
                               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt"));
bool sWideCoder = kHasWideCoder;
}  // namespace

// Can switch the vector coder off, but on only where the processor supports it. The result tells
// whether it does, not whether it is now in use.
bool SpecCodec_UseWide(bool on) {
    sWideCoder = on && kHasWideCoder;
    return kHasWideCoder;
}

namespace {
constexpr u32 kWordTicks = 64;

// A bit for each of the 64 ticks from `sides` that changed.
inline u64 ChangedBits(const u8 *sides) {
    const __m128i zero = _mm_setzero_si128();
    u64 still = 0;
    for (int i = 0; i < 4; i++) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sides + 16 * i));
        still |= static_cast<u64>(static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * i);
    }
    // The comparison marks the bytes that are 0, the unchanged ticks; inverting gives the changed
    // ones, with bit 0 for the first tick at sides.
    return ~still;
}

}  // namespace

// Makes room for need ticks without changing n. Capacity doubles from 65536 and is clipped to
// kSpecMaxTicks; the limit is tested first, so the doubling loop is sure to end.
bool SpecLog_Reserve(SpecLog &log, u32 need) {
    if (need <= log.cap) return true;
    if (need > kSpecMaxTicks) return false;
    u32 cap = log.cap ? log.cap : kLogFirstCap;
    while (cap < need) cap = std::min(cap * 2, kSpecMaxTicks);
    u8 *rec = static_cast<u8 *>(realloc(log.rec, static_cast<size_t>(cap + 1) * kSpecRecord));
    if (!rec) return false;
    // Kept even if the second allocation fails, since the old block may be gone. cap then still
    // has its old value, which both buffers satisfy.
    log.rec = rec;
    // One zeroed record past the capacity, so that copying 36 bytes from the middle of the last
    // record stays inside the buffer.
    memset(rec + static_cast<size_t>(cap) * kSpecRecord, 0, kSpecRecord);
    // The coder reads the sides of 64 ticks at a time.
    u8 *sides = static_cast<u8 *>(realloc(log.sides, cap + kWordTicks));
    if (!sides) return false;
    memset(sides + cap, 0, kWordTicks);
    log.sides = sides;
    log.cap = cap;
    return true;
}

void SpecLog_Free(SpecLog &log) {
    free(log.rec);
    free(log.sides);
    log = {};
}

namespace {
// A side's input as one 16-byte and one 2-byte part.
struct Pad {
    __m128i head;
    u16 tail;
};

inline Pad PadAt(const u8 *p) {
    Pad v;
    v.head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    memcpy(&v.tail, p + 16, 2);
    return v;
}

inline void PadPut(u8 *p, const Pad &v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v.head);
    memcpy(p + 16, &v.tail, 2);
}

inline u32 PadChanged(const Pad &x, const Pad &y) {
    // Gives 0 or 1, so that the caller can shift it into place. The single bar evaluates both
    // parts without a branch.
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(x.head, y.head)) != 0xFFFF) | (x.tail != y.tail);
}
}  // namespace

// The caller must have reserved room for n + count ticks; nothing is checked here. Besides the
// inputs it writes for each tick which sides changed, the table SpecCodec_EncodeLog relies on.
void SpecLog_Append(SpecLog &log, const u8 (*side0)[kNetPad], const u8 (*side1)[kNetPad], u32 count) {
    if (!count) return;
    const u32 from = log.n;
    u8 *rec = log.rec + static_cast<size_t>(from) * kSpecRecord, *sides = log.sides + from;
    u32 i = 0;
    Pad before0, before1;
    if (from) {
        before0 = PadAt(rec - kSpecRecord);
        // Side 1 is the second half of a record, so the previous tick's copy lies just one pad
        // before the current record.
        before1 = PadAt(rec - kNetPad);
    } else {
        before0 = PadAt(side0[0]);
        before1 = PadAt(side1[0]);
        PadPut(rec, before0);
        PadPut(rec + kNetPad, before1);
        // The first tick has no predecessor and counts as changed on both sides.
        // SpecLog_FirstWrongSides expects the same 3.
        sides[0] = 3;
        rec += kSpecRecord;
        i = 1;
    }
    // Each tick is compared with the inputs of the one before as they are held here.
    for (; i < count; i++, rec += kSpecRecord) {
        const Pad in0 = PadAt(side0[i]), in1 = PadAt(side1[i]);
        PadPut(rec, in0);
        PadPut(rec + kNetPad, in1);
        sides[i] = static_cast<u8>(PadChanged(in0, before0) | PadChanged(in1, before1) << 1);
        before0 = in0;
        before1 = in1;
    }
    log.n = from + count;
}

namespace {
// Which inputs of the record at `rec` differ from the record before it (bit 0 side 0, bit 1 side 1).
inline u32 RecordSides(const u8 *rec) {
    return (memcmp(rec, rec - kSpecRecord, kNetPad) != 0 ? 1u : 0u) |
           (memcmp(rec + kNetPad, rec - kNetPad, kNetPad) != 0 ? 2u : 0u);
}

// The plain coder from tick k of `limit` on, after `at` bytes of `out`: a run byte for ticks equal
// to the one before, else a flag and the changed inputs, each tick only where it fits.
// `sidesOf(k)` tells which inputs of tick k changed. *ticks is the tick it stopped before.
template <class SidesOf>
int CodePlain(const u8 *recs, u32 k, u32 limit, u8 *out, int cap, int at, u32 *ticks, const SidesOf &sidesOf) {
    while (k < limit) {
        const u32 f = sidesOf(k);
        if (!f) {
            if (at + 1 > cap) break;
            u32 r = 1;
            while (r < kSpecRunMax && k + r < limit && !sidesOf(k + r)) r++;
            // Stores the length less one, so that seven bits cover 1 to 128: five unchanged ticks
            // become 0x84, and a full run 0xFF.
            out[at++] = static_cast<u8>(kRunBit | (r - 1));
            k += r;
            continue;
        }
        const int size = 1 + ((f & 1) ? kNetPad : 0) + ((f & 2) ? kNetPad : 0);
        // Tested before the flag is written, so the output never ends in half a tick; the caller
        // sends the rest in a later packet.
        if (at + size > cap) break;
        out[at++] = static_cast<u8>(f);
        const u8 *rec = recs + static_cast<size_t>(k) * kSpecRecord;
        if (f & 1) {
            memcpy(out + at, rec, kNetPad);
            at += kNetPad;
        }
        if (f & 2) {
            memcpy(out + at, rec + kNetPad, kNetPad);
            at += kNetPad;
        }
        k++;
    }
    *ticks = k;
    return at;
}
}  // namespace

// Recomputes the change table from the records and returns the first tick that disagrees, or n
// when the whole table is right.
u32 SpecLog_FirstWrongSides(const SpecLog &log) {
    for (u32 t = 0; t < log.n; t++)
        if (log.sides[t] != (t == 0 ? 3u : RecordSides(log.rec + static_cast<size_t>(t) * kSpecRecord))) return t;
    return log.n;
}

int SpecCodec_Encode(const u8 *recs, u32 count, u8 *out, int cap, u32 *ticks) {
    *ticks = 0;
    const u32 limit = std::min<u32>(count, kSpecTicksPerPacket);
    if (!limit || cap < 1 + kSpecRecord) return 0;
    // The first tick is written whole even if nothing changed, so each packet can be decoded
    // without the one before it.
    out[0] = kFlagFirst;
    memcpy(out + 1, recs, kSpecRecord);
    int at = 1 + kSpecRecord;
    u32 k = 1;
    // The vector coder takes what it can; the rest (the packet's last bytes, the log's last tick)
    // goes on here from the tick after the last it coded, as if this loop had coded all of it.
    if (sWideCoder) k = SpecCodec_EncodeWide(recs, count, limit, out, cap, &at);
    return CodePlain(recs, k, limit, out, cap, at, ticks,
                     [recs](u32 t) { return RecordSides(recs + static_cast<size_t>(t) * kSpecRecord); });
}

// Gives the same form as SpecCodec_Encode but takes the changes from the log's table, so it can
// jump from one changed tick to the next without comparing records.
int SpecCodec_EncodeLog(const SpecLog &log, u32 first, u8 *out, int cap, u32 *ticks) {
    *ticks = 0;
    if (first >= log.n) return 0;
    const u32 limit = std::min<u32>(log.n - first, kSpecTicksPerPacket);
    if (cap < 1 + kSpecRecord) return 0;
    const u8 *recs = log.rec + static_cast<size_t>(first) * kSpecRecord;
    const u8 *sides = log.sides + first;
    out[0] = kFlagFirst;
    memcpy(out + 1, recs, kSpecRecord);
    // The changed ticks, while one with the longest run byte before it fits with room to spare:
    // each writes its run byte, its flag and 36 bytes of data (from past side 0 when only side 1
    // changed; the spare record after the log covers the last tick's), and a following tick
    // overwrites what is not its own.
    static constexpr u8 kFrom[4] = {0, 0, kNetPad, 0}, kSize[4] = {1, 1 + kNetPad, 1 + kNetPad, 1 + 2 * kNetPad};
    constexpr int kTickMost = 2 + kSpecRecord;
    u8 *o = out + 1 + kSpecRecord;
    // The last place where a run byte, a flag and 36 bytes of inputs, 38 bytes in all, still fit.
    // Beyond it the fixed-size copies could pass the end of out, and the plain coder takes over.
    u8 *const fast = out + std::max(cap - kTickMost, 0);
    u32 last = 0;  // the last tick coded
    bool room = true;
    for (u32 base = 1; base < limit && room; base += kWordTicks) {
        u64 changed = ChangedBits(sides + base);
        // Drops the bits of ticks at or past the limit: with a limit of 100 and base 65, only the
        // low 35 bits, ticks 65 to 99, remain.
        if (limit - base < kWordTicks) changed &= (1ull << (limit - base)) - 1;
        for (; changed; changed &= changed - 1) {
            const u32 k = base + static_cast<u32>(__builtin_ctzll(changed));
            // The unchanged ticks between the last one coded and this one: after tick 4, a change
            // at tick 10 leaves 5.
            u32 still = k - last - 1;
            if (__builtin_expect(still > kSpecRunMax, 0)) {
                // Leaves 1 to 128 ticks for the ordinary run byte: 300 gives two full runs and 44
                // over, while 256 gives one full run and 128 over.
                const u32 full = (still - 1) / kSpecRunMax;
                // Testing the place after the full runs means the check further down cannot fail
                // once they are written. Otherwise run bytes would be in the output with last
                // still before them, and the plain coder would code those ticks twice.
                if (o + full > fast) {
                    room = false;
                    break;
                }
                memset(o, 0xFF, full);
                o += full;
                still -= full * kSpecRunMax;
            }
            if (__builtin_expect(o > fast, 0)) {
                room = false;
                break;
            }
            *o = static_cast<u8>(kRunBit + still - 1);
            // With no unchanged ticks the pointer stays, and the flag overwrites the run byte just
            // written.
            o += still != 0;
            const u32 f = sides[k];
            *o = static_cast<u8>(f);
            const u8 *src = recs + static_cast<size_t>(k) * kSpecRecord + kFrom[f];
            // The size is fixed at 36 bytes whatever the flag says; kSize then moves on only past
            // the bytes that belong to this tick.
            memcpy(o + 1, src, 32);
            memcpy(o + 33, src + 32, 4);
            o += kSize[f];
            last = k;
        }
    }
    // The rest as the plain coder does, each tick only where it fits.
    return CodePlain(recs, last + 1, limit, out, cap, static_cast<int>(o - out), ticks,
                     [sides](u32 t) { return static_cast<u32>(sides[t]); });
}

// Returns the number of ticks added to the log, or -1 if the payload starts with something other
// than a whole tick, in which case nothing was added. Damage further on ends the decoding but
// keeps the ticks before it.
int SpecCodec_Decode(const u8 *payload, int len, u32 first, u32 ticks, SpecLog &log) {
    u8 prev[kSpecRecord];
    bool havePrev = false;
    u32 done = 0;
    int appended = 0, i = 0;
    // One decoded tick: kept only when it is exactly the log's next one.
    auto emit = [&](const u8 *rec) {
        const u32 t = first + done++;
        // Ticks already held are counted but not stored, so a resent packet that overlaps the log
        // adds just its new part: one starting at 90 with 100 held contributes from tick 100 on.
        if (t != log.n) return true;
        if (!SpecLog_Reserve(log, log.n + 1)) return false;
        u8 side[2][kNetPad];
        memcpy(side, rec, kSpecRecord);
        SpecLog_Append(log, &side[0], &side[1]);
        appended++;
        return true;
    };
    while (i < len && done < ticks) {
        const u8 flag = payload[i];
        if (flag & kRunBit) {
            if (!havePrev) return -1;  // a run may not start a packet
            i++;
            // Cut to the ticks the header announced, so one run byte cannot add more than that.
            const u32 r = std::min<u32>((flag & 0x7F) + 1u, ticks - done);
            for (u32 k = 0; k < r; k++)
                if (!emit(prev)) return appended;
            continue;
        }
        if (flag == 0 || flag > kFlagFirst) break;
        if (!havePrev && flag != kFlagFirst) return -1;
        const int size = ((flag & 1) ? kNetPad : 0) + ((flag & 2) ? kNetPad : 0);
        // The whole tick must lie inside the payload before any of it is copied; a flag of 1 needs
        // 19 bytes counting itself.
        if (i + 1 + size > len) break;  // truncated
        i++;
        if (flag & 1) {
            // prev keeps the side that the flag does not name, which is how an unchanged side
            // carries over to the next tick.
            memcpy(prev, payload + i, kNetPad);
            i += kNetPad;
        }
        if (flag & 2) {
            memcpy(prev + kNetPad, payload + i, kNetPad);
            i += kNetPad;
        }
        havePrev = true;
        if (!emit(prev)) break;
    }
    return appended;
}

// ---- the session's calls ----
void NetSpec_Reset() {
    // The buffers stay for the next session: only their contents are forgotten.
    sLog.n = 0;
    for (NoteLog *l : {&sNotesSure, &sNotesOwn})
        if (l->cap) memset(l->has, 0, l->cap);
    for (Watcher &w : sWatch) w = {};
    sSpecOpen = sListDirty = false;
    sServiceMs = sListMs = 0;
    sVisit = 0;
    sByesSent = false;
    // A rejoin keeps its count; watching anew from the menus allows one again.
    if (!sRejoinAsked) sResyncs = 0;
    sRejoinAsked = false;
    sS = {};
    sS.lead = kLeadStart;
    sS.lossState = 0x5EC7A70Bu;
}

void NetSpec_Handle(const u8 *pkt, int n, const sockaddr_in &from) {
    NetKind kind;
    if (!NetWire_Header(pkt, n, &kind) || NetWire_Class(kind) != NetClass::Spectator) return;
    const NetPlay &p = P();
    if (p.mode == NetMode::Spectator) {
        SpecHandle(kind, pkt, n, from);
        return;
    }
    if (p.mode == NetMode::None) return;
    switch (kind) {
    // Not limited to the host's mode: HostHello tells a spectator who reached the joining player
    // that this is the wrong address.
    case NetKind::SpecHello: HostHello(pkt, n, from); break;
    case NetKind::SpecAck:
        if (p.mode == NetMode::Host) HostAck(pkt, n, from);
        break;
    case NetKind::SpecBye:
        if (p.mode == NetMode::Host) {
            const int slot = FindWatcher(from);
            if (slot >= 0) {
                Event(slot, "left");
                Free(slot);
            }
        }
        break;
    case NetKind::SpecList:
        if (p.mode == NetMode::Joiner) TakeList(pkt, n, from);
        break;
    default: break;
    }
}

void NetSpec_HostNote(u32 tick, u64 value) {
    if (P().mode == NetMode::Host) NotePut(sNotesSure, tick, value);
}

void NetSpec_PlayerService() {
    const NetPlay &p = P();
    if (p.mode != NetMode::Host) return;
    const u64 now = Now();
    // The game may call this as often as it likes; the work is done at most once per 16 ms.
    if (sServiceMs && now - sServiceMs < kServiceMs) return;
    if (sServiceMs && now - sServiceMs > kPauseMs)
        for (Watcher &w : sWatch) w.heardMs = now;  // our own pause (loading) silenced nobody
    sServiceMs = now;
    if (p.connected) sSpecOpen = true;
    // Comes before the visits, so that ticks which have just become final go out in the same
    // round.
    AppendLog();
    if (p.fromLobby) NetIo_WatchService();
    VisitWatchers(now);
    SendList(now);
}

// Returns only once the set-up has arrived; each failure goes through GreetFails, which does not
// return.
void NetSpec_Greet(const sockaddr_in &target, const char *targetText) {
    NetPlay &p = P();
    sS.host = target;
    snprintf(sS.target, sizeof sS.target, "%s", targetText ? targetText : "");
    sS.startMs = Now();
    u64 lastHello = 0;
    bool first = true;
    while (!p.specSetup) {
        const u64 now = Now();
        if (first || now - lastHello >= kHelloEveryMs) {
            first = false;
            lastHello = now;
            NetSpec_SendHello(target, false);
        }
        NetSession_Receive();
        if (sS.refused) GreetFails(RefusalText(sS.refused));
        if (sS.hostEnded) GreetFails("The match has ended.");
        if (p.specSetup) break;
        if (sS.waiting) {
            SpecBanner("The host's match has not begun yet. Waiting for it...");
            if (Now() - sS.startMs >= kWaitLimitMs) GreetFails("The host's match did not begin in two minutes.");
        } else if (!sS.heardMs && Now() - sS.startMs >= kNoAnswerMs) {
            GreetFails(
                "No answer from the host. Check the address and port. Watching a match needs a release newer than "
                "0.1.38.7 on the host as well (an older host does not answer spectators).");
        }
        HeldFrameEvery(Now());
        NetSession_IdleWait(2);
    }
    Port_UiBanner(nullptr, 0);
    // Starts the silence and ack timers from here, so that time spent greeting counts towards
    // neither.
    sS.heardMs = sS.ackMs = Now();
    fprintf(stderr, "qor: net: spectating %s: the host has %u blanks\n", sS.target, sS.head);
}

void NetSpec_Tick(u32 tick) {
    NetPlay &p = P();
    // Taken before packets are received, from the state as the game enters this tick.
    OwnNote(tick);
    Service();
    TestHooks(tick);
    Ends(tick);
    if (p.session && !NetSession_Arrived()) {
        const u64 now = Now();
        if (now - sS.bannerMs >= kBannerEveryMs) {
            sS.bannerMs = now;
            SpecBanner("Joining the match as a spectator...");
            if (p.session) Gs_HoldFrame();
        }
    } else if (!sS.atSelect) {
        sS.atSelect = true;
        p.met = 1;
        Port_UiBanner(nullptr, 0);
        fprintf(stderr,
                "qor: net: spectating: at the character select (blank %u), %u ms after connecting; the host has %u "
                "blanks\n",
                tick, static_cast<u32>(Now() - sS.startMs), std::max(sS.head, sLog.n));
    }
    // Last, because it may wait for inputs. When it returns, the log reaches past this tick, so
    // NetSpec_Input finds a real input for it.
    Lead(tick);
}

void NetSpec_Input(int side, u32 tick, u8 *out) {
    if (side < 0 || side > 1 || tick >= sLog.n) {
        memcpy(out, kNetIdleInput, kNetPad);
        return;
    }
    // Records lie one after another with side 0 first: at 36 bytes a record, tick 10 of side 1
    // starts at byte 378.
    memcpy(out, sLog.rec + static_cast<size_t>(tick) * kSpecRecord + side * kNetPad, kNetPad);
}

void NetSpec_Leave(bool messageShown) {
    const NetPlay &p = P();
    // Goodbyes go out once per session, however many of the ways to end it call this.
    if (sByesSent) return;
    sByesSent = true;
    if (p.mode == NetMode::Spectator) {
        fprintf(stderr, "qor: net: spectating: %u check values compared with the host's, %u differed\n", sS.compares,
                sS.differed);
        if (sS.host.sin_port)
            for (int i = 0; i < kByeToHost; i++) SendHeaderTo(NetKind::SpecBye, sS.host);
        if (!messageShown && !sS.rejoin) Port_UiNotice("The players' match has ended.");
        Port_UiBanner(nullptr, 0);
        return;
    }
    for (Watcher &w : sWatch)
        if (w.on)
            for (int i = 0; i < kByeToWatchers; i++) SendHeaderTo(NetKind::SpecBye, w.addr);
}

int NetSpec_Rejoining() { return sS.rejoin; }

void NetSpec_ForgetRejoin() { sS.rejoin = 0; }

void NetSpec_Rejoin() {
    // Works only after the old session is gone, and clears the mark first so that one desync asks
    // for one new start.
    if (!sS.rejoin || P().mode != NetMode::None) return;
    sS.rejoin = 0;
    // The target as it was dialled: "address:port" (the address may hold colons of its own).
    char address[kTargetText];
    snprintf(address, sizeof address, "%s", sS.target);
    char *colon = strrchr(address, ':');
    if (!colon) return;
    *colon = 0;
    const long port = strtol(colon + 1, nullptr, 10);
    if (port <= 0 || port > 65535) return;
    // Tells the NetSpec_Reset of the coming session to keep sResyncs, so the one rejoin allowed
    // outside lobbies stays used up.
    sRejoinAsked = true;
    Port_SessionRequest(static_cast<int>(NetMode::Spectator), address, static_cast<int>(port));
}

// Answers a hello with a refusal or a request to wait, by the same Check as HostHello, but enters
// no watcher: the spectator keeps greeting and gets its slot later.
void NetSpec_AnswerEarly(const u8 *pkt, int n, const sockaddr_in &from) {
    if (n < kHelloMin) {
        SendWordTo(NetKind::SpecNo, kNoVersion, from);
        return;
    }
    u8 whole[kHelloAsking] = {};
    memcpy(whole, pkt, static_cast<size_t>(std::min(n, static_cast<int>(kHelloAsking))));
    NetSpecHello h;
    if (!NetWire_DecodeSpecHello(whole, kHelloAsking, &h)) return;
    const u32 why = Check(h);
    if (why) SendWordTo(NetKind::SpecNo, why, from);
    else SendWordTo(NetKind::SpecWait, 1, from);
}

int NetSpec_Allowed() { return Allowed() ? 1 : 0; }
const char *NetSpec_RefusalText(u32 reason) { return RefusalText(reason); }

const SpecLog &NetSpec_Log() { return sLog; }

void NetSpec_SetHostForTest(const sockaddr_in &host) {
    sS.host = host;
    // Counts as having just heard from the host, so the 8 s silence limit does not strike at once.
    sS.heardMs = Now();
}
