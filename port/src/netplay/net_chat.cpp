// The duel's text chat: cleaned lines kept in a ring of 32 that the overlay reads from its own
// thread, each own line sent three times 120 ms apart, repeats dropped by sequence number, and
// both directions rate-limited. Received text is data, never a format.
#include <SDL3/SDL_atomic.h>
#include <SDL3/SDL_timer.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "port/core/settings.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_wire.h"

namespace {
constexpr int kLines = 32;
constexpr int kOutSlots = 4;
constexpr int kSeen = 8;
constexpr int kSends = 3;
constexpr u32 kResendMs = 120;
constexpr u64 kSayEveryMs = 1000;
constexpr u64 kHearEveryMs = 500;
constexpr int kTextMax = 160;
constexpr int kSenderMax = 31;

struct Outgoing {
    u32 seq;
    u32 next;  // ms (low 32 bits) when it may go again
    int left;
    int len;
    int fresh;
    char text[kTextMax];
};

SDL_SpinLock sLock;
PortChatLine sLines[kLines];
int sCount;
Outgoing sOut[kOutSlots];
u32 sSeq;
u32 sSeenRing[kSeen];
int sSeenNext;
u64 sSaidMs, sHeardMs;
bool sSaid, sHeard;
int sEnabled = -1;
int sMuted;
u64 (*sClock)();

u64 Now() { return sClock ? sClock() : SDL_GetTicks(); }

struct Locked {
    Locked() { SDL_LockSpinlock(&sLock); }
    ~Locked() { SDL_UnlockSpinlock(&sLock); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;
};

bool Continuation(u8 b) { return b >= 0x80 && b <= 0xBF; }

// Length of the well-formed sequence starting at in[i] (1 for printable ASCII), 0 when the byte
// starts nothing valid here.
int SequenceAt(const u8 *in, int len, int i) {
    const u8 b = in[i];
    if (b < 0x80) return b >= 32 && b != 127 ? 1 : 0;
    int need;
    u8 lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        need = 2;
        if (b == 0xC2) lo = 0xA0;  // C2 80..9F are the C1 controls
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no surrogate halves
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + need > len) return 0;
    if (in[i + 1] < lo || in[i + 1] > hi) return 0;
    for (int k = 2; k < need; k++)
        if (!Continuation(in[i + k])) return 0;
    return need;
}

// The name shown with a line: the own side's or the rival's, with fallbacks.
void SenderOf(bool mine, char out[kSenderMax + 1]) {
    char own[kNetNameSize] = "", rival[kNetNameSize] = "";
    const int me = Port_NetMe();
    Port_NetName(me, own, sizeof own);
    Port_NetName(me ^ 1, rival, sizeof rival);
    if (!mine) {
        snprintf(out, kSenderMax + 1, "%s", rival[0] ? rival : "Rival");
        return;
    }
    if (!own[0]) snprintf(out, kSenderMax + 1, "%s", "You");
    else if (strcmp(own, rival) == 0) snprintf(out, kSenderMax + 1, "%s (you)", own);
    else snprintf(out, kSenderMax + 1, "%s", own);
}

// Under the lock.
void Keep(const char *text, bool mine, const char *sender, u64 now) {
    PortChatLine &l = sLines[sCount % kLines];
    snprintf(l.text, sizeof l.text, "%s", text);
    snprintf(l.sender, sizeof l.sender, "%s", sender);
    l.atMs = now;
    l.mine = mine ? 1 : 0;
    sCount++;
}

u32 NextSeq() {
    if (!sSeq) {
        const u64 ns = static_cast<u64>(std::chrono::steady_clock::now().time_since_epoch().count());
        sSeq = static_cast<u32>(((ns ^ SDL_GetPerformanceCounter()) >> 4) + 1);
        if (!sSeq) sSeq = 1;
        return sSeq;
    }
    sSeq = sSeq == 0xFFFFFFFFu ? 1 : sSeq + 1;
    return sSeq;
}
}  // namespace

int PortChat_Clean(const char *in, int len, char out[kTextMax + 1]) {
    const u8 *b = reinterpret_cast<const u8 *>(in);
    int i = 0, n = 0;
    if (!in || len < 0) len = 0;
    while (i < len) {
        const int s = SequenceAt(b, len, i);
        // A bad byte is dropped alone; a space before any kept text too (also one that followed a
        // dropped control byte).
        if (!s || (!n && b[i] == ' ')) {
            i++;
            continue;
        }
        if (n + s > kTextMax) break;
        memcpy(out + n, b + i, static_cast<size_t>(s));
        n += s;
        i += s;
    }
    while (n > 0 && out[n - 1] == ' ') n--;
    out[n] = 0;
    return n;
}

int PortChat_Enabled() {
    if (sEnabled < 0) sEnabled = Port_Setting("chat", 1) ? 1 : 0;
    return sEnabled;
}

void PortChat_EnabledSet(int on) {
    sEnabled = on ? 1 : 0;
    Port_SettingSave("chat", sEnabled);
    Port_SettingsWrite();
}

int PortChat_Muted() { return sMuted; }
void PortChat_SetMuted(int on) { sMuted = on ? 1 : 0; }

int PortChat_Say(const char *text) {
    if (!text || !PortChat_Enabled()) return 0;
    char clean[kTextMax + 1];
    const int len = PortChat_Clean(text, static_cast<int>(strnlen(text, 4 * kTextMax)), clean);
    if (!len) return 0;
    const u64 now = Now();
    if (sSaid && now - sSaidMs < kSayEveryMs) return 0;
    char sender[kSenderMax + 1];
    SenderOf(true, sender);
    Locked lock;
    sSaid = true;
    sSaidMs = now;
    Keep(clean, true, sender, now);
    Outgoing *slot = nullptr;
    for (Outgoing &o : sOut)
        if (o.left <= 0) {
            slot = &o;
            break;
        }
    if (!slot) {
        slot = &sOut[0];
        for (Outgoing &o : sOut)
            if (static_cast<s32>(o.seq - slot->seq) < 0) slot = &o;
    }
    slot->seq = NextSeq();
    slot->left = kSends;
    slot->fresh = 1;
    slot->next = 0;
    slot->len = len;
    memcpy(slot->text, clean, static_cast<size_t>(len));
    return 1;
}

int PortChat_Outgoing(u64 nowMs, u32 *seq, char text[kTextMax]) {
    Locked lock;
    const u32 now = static_cast<u32>(nowMs);
    for (Outgoing &o : sOut) {
        if (o.left <= 0 || !(o.fresh || static_cast<s32>(now - o.next) >= 0)) continue;
        o.next = now + kResendMs;
        o.left--;
        o.fresh = 0;
        *seq = o.seq;
        memcpy(text, o.text, static_cast<size_t>(o.len));
        return o.len;
    }
    return -1;
}

void PortChat_Heard(u32 seq, const char *text, int len) {
    if (!seq || len <= 0 || !text || !PortChat_Enabled() || sMuted) return;
    char clean[kTextMax + 1];
    const int n = PortChat_Clean(text, len, clean);
    char sender[kSenderMax + 1];
    SenderOf(false, sender);
    const u64 now = Now();
    Locked lock;
    for (u32 s : sSeenRing)
        if (s == seq) return;  // a repeat of a line already heard
    sSeenRing[sSeenNext] = seq;
    sSeenNext = (sSeenNext + 1) % kSeen;
    if (sHeard && now - sHeardMs < kHearEveryMs) return;  // faster than the peer may talk
    if (!n) return;
    sHeard = true;
    sHeardMs = now;
    Keep(clean, false, sender, now);
}

int PortChat_Count() {
    Locked lock;
    return sCount;
}

int PortChat_Line(int i, PortChatLine *out) {
    Locked lock;
    if (!out || i < 0 || i >= sCount || sCount - i > kLines) return 0;
    *out = sLines[i % kLines];
    return 1;
}

void PortChat_Reset() {
    Locked lock;
    memset(sLines, 0, sizeof sLines);
    sCount = 0;
    memset(sOut, 0, sizeof sOut);
    sSeq = 0;
    memset(sSeenRing, 0, sizeof sSeenRing);
    sSeenNext = 0;
    sSaid = sHeard = false;
    sSaidMs = sHeardMs = 0;
}

void PortChat_SetClockForTest(u64 (*ms)()) { sClock = ms; }
