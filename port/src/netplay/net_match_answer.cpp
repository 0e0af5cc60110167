// The matchmaking client's readers of outside data: the service's answers, read as text rather
// than parsed as JSON (the items the client needs are few and flat), the candidate address texts,
// and STUN Binding answers. Answers are hostile: every read stays inside the terminated text or
// the datagram, and what is read is data, never a format.
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/byte_order.h"
#include "netplay/net_match_internal.h"

namespace {
constexpr u32 kStunCookie = 0x2112A442u;
constexpr u16 kBindingRequest = 0x0001, kBindingIndication = 0x0011, kBindingSuccess = 0x0101;
constexpr u16 kMappedAddress = 0x0001, kXorMappedAddress = 0x0020;
constexpr u8 kFamilyIpv4 = 0x01;
constexpr int kAddressValueMin = 8;
constexpr int kNeedleMax = 64;
constexpr const char *kRelayPrefix = "relay=";
constexpr const char *kSeenPrefix = "seen=";

// `"key":` (with `tail` after it) in the answer; the position after it, or null.
const char *Find(const char *answer, const char *key, const char *tail) {
    if (!answer || !key) return nullptr;
    char needle[kNeedleMax];
    const int n = snprintf(needle, sizeof needle, "\"%s\":%s", key, tail);
    if (n <= 0 || n >= static_cast<int>(sizeof needle)) return nullptr;
    const char *at = strstr(answer, needle);
    return at ? at + n : nullptr;
}

const char *SkipSpace(const char *p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    return p;
}

// A string at p (which must be a double quote) into out: its characters up to the next double
// quote. The position after the closing quote, or null when unterminated or not shorter than size.
const char *String(const char *p, char *out, int size) {
    if (*p != '"') return nullptr;
    p++;
    const char *end = strchr(p, '"');
    if (!end || end - p >= size) return nullptr;
    memcpy(out, p, static_cast<size_t>(end - p));
    out[end - p] = 0;
    return end + 1;
}

// The end of the object or array opening at p ('{' or '['): the position after its closing
// bracket, strings skipped; null when it does not close.
const char *Close(const char *p) {
    int depth = 0;
    for (; *p; p++) {
        if (*p == '"') {
            const char *end = strchr(p + 1, '"');
            if (!end) return nullptr;
            p = end;
        } else if (*p == '{' || *p == '[') {
            depth++;
        } else if (*p == '}' || *p == ']') {
            if (--depth == 0) return p + 1;
        }
    }
    return nullptr;
}

void Clean(char *text) {
    for (char *c = text; *c; c++)
        if (static_cast<unsigned char>(*c) < 32 || *c == 127) *c = '?';
}

using byte_order::Be16;
using byte_order::Be32;
using byte_order::PutBe16;
using byte_order::PutBe32;

bool Ipv4(const char *text, in_addr *out) { return inet_pton(AF_INET, text, out) == 1; }

// "a.b.c.d:port" with a port 1..65535.
bool AddrPort(const char *text, sockaddr_in *out) {
    const char *colon = strrchr(text, ':');
    char host[INET_ADDRSTRLEN];
    if (!colon || colon == text || colon - text >= static_cast<long>(sizeof host)) return false;
    memcpy(host, text, static_cast<size_t>(colon - text));
    host[colon - text] = 0;
    const char *digits = colon + 1;
    long port = 0;
    if (!*digits || strlen(digits) > 5) return false;
    for (const char *d = digits; *d; d++) {
        if (*d < '0' || *d > '9') return false;
        port = port * 10 + (*d - '0');
    }
    if (port <= 0 || port > 0xFFFF) return false;
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<u16>(port));
    return Ipv4(host, &out->sin_addr);
}
}  // namespace

int MatchAnswer_Str(const char *answer, const char *key, char *out, int size) {
    if (!out || size <= 0) return 0;
    const char *p = Find(answer, key, "\"");
    if (!p) return 0;
    const char *end = strchr(p, '"');
    if (!end || end - p >= size) return 0;
    memcpy(out, p, static_cast<size_t>(end - p));
    out[end - p] = 0;
    return 1;
}

long long MatchAnswer_Int(const char *answer, const char *key, long long fallback) {
    const char *p = Find(answer, key, "");
    if (!p) return fallback;
    p = SkipSpace(p);
    bool negative = *p == '-';
    if (negative) p++;
    if (*p < '0' || *p > '9') return fallback;
    long long v = 0;
    constexpr long long kCap = 1000000000000000000ll;  // far beyond any count or time read here
    for (; *p >= '0' && *p <= '9'; p++) v = v < kCap / 10 ? v * 10 + (*p - '0') : kCap;
    return negative ? -v : v;
}

int MatchAnswer_Has(const char *answer, const char *word) { return answer && word && strstr(answer, word) != nullptr; }

int MatchAnswer_Peer(const char *answer, MatchPeer *out) {
    *out = {};
    const char *p = Find(answer, "peer", "{");
    if (!p) return 0;
    const char *end = Close(p - 1);
    if (!end) return 0;
    // Only the peer object's own text is read.
    const size_t span = static_cast<size_t>(end - p);
    char *object = static_cast<char *>(malloc(span + 1));
    if (!object) return 0;
    memcpy(object, p, span);
    object[span] = 0;
    char name[sizeof out->name];
    if (MatchAnswer_Str(object, "name", name, sizeof name)) {
        Clean(name);
        memcpy(out->name, name, sizeof name);
    }
    int ok = 0;
    const char *a = Find(object, "addrs", "[");
    if (a) {
        a = SkipSpace(a);
        if (*a == '"') {
            ok = 1;
            while (out->count < kMatchPeersMax) {
                char text[64];
                const char *next = String(a, text, sizeof text);
                if (!next) break;
                memcpy(out->addr[out->count++], text, sizeof text);
                a = SkipSpace(next);
                if (*a != ',') break;
                a = SkipSpace(a + 1);
            }
            if (!out->count) ok = 0;
        }
    }
    free(object);
    return ok;
}

int MatchAnswer_Watchers(const char *answer, char (*out)[kMatchWatcherText], int max) {
    const char *p = Find(answer, "watchers", "[");
    if (!p) return -1;
    int count = 0;
    p = SkipSpace(p);
    if (*p == ']') return 0;
    // An array of arrays of strings; a malformed string ends the reading without a list.
    for (;;) {
        if (*p != '[') return -1;
        p = SkipSpace(p + 1);
        if (*p != ']') {
            for (;;) {
                char text[kMatchWatcherText];
                const char *next = String(p, text, sizeof text);
                if (!next) return -1;
                if (count < max) memcpy(out[count++], text, sizeof text);
                p = SkipSpace(next);
                if (*p != ',') break;
                p = SkipSpace(p + 1);
            }
            if (*p != ']') return -1;
        }
        p = SkipSpace(p + 1);
        if (*p == ']') return count;
        if (*p != ',') return -1;
        p = SkipSpace(p + 1);
    }
}

int MatchAddr_Parse(const char *text, sockaddr_in *out) {
    if (!text || !out) return kMatchAddrNone;
    if (strncmp(text, kSeenPrefix, strlen(kSeenPrefix)) == 0) {
        const char *rest = text + strlen(kSeenPrefix);
        if (AddrPort(rest, out)) return kMatchAddrSeen;
        *out = {};
        out->sin_family = AF_INET;
        return Ipv4(rest, &out->sin_addr) ? kMatchAddrSeen : kMatchAddrNone;
    }
    if (strncmp(text, kRelayPrefix, strlen(kRelayPrefix)) == 0)
        return AddrPort(text + strlen(kRelayPrefix), out) ? kMatchAddrRelay : kMatchAddrNone;
    return AddrPort(text, out) ? kMatchAddrPlain : kMatchAddrNone;
}

void MatchStun_Request(u8 out[kMatchStunHeader], const u8 txn[kMatchStunTxn]) {
    PutBe16(out, kBindingRequest);
    PutBe16(out + 2, 0);
    PutBe32(out + 4, kStunCookie);
    memcpy(out + 8, txn, kMatchStunTxn);
}

void MatchStun_Indication(u8 out[kMatchStunHeader]) {
    PutBe16(out, kBindingIndication);
    PutBe16(out + 2, 0);
    PutBe32(out + 4, kStunCookie);
    memset(out + 8, 0, kMatchStunTxn);
}

int MatchStun_Read(const u8 *msg, int n, const u8 txn[kMatchStunTxn], char *out, int size) {
    if (!msg || n < kMatchStunHeader + 4 || !out || size <= 0) return 0;
    if (Be16(msg) != kBindingSuccess || Be32(msg + 4) != kStunCookie || memcmp(msg + 8, txn, kMatchStunTxn) != 0)
        return 0;
    // The attributes the message length names, as far as the datagram holds them.
    int end = kMatchStunHeader + Be16(msg + 2);
    if (end > n) end = n;
    for (int at = kMatchStunHeader; at + 4 <= end;) {
        const u16 type = Be16(msg + at), len = Be16(msg + at + 2);
        const u8 *v = msg + at + 4;
        if (at + 4 + len > end) break;
        if ((type == kXorMappedAddress || type == kMappedAddress) && len >= kAddressValueMin && v[1] == kFamilyIpv4) {
            u16 port = Be16(v + 2);
            u32 ip = Be32(v + 4);
            if (type == kXorMappedAddress) {
                port ^= static_cast<u16>(kStunCookie >> 16);
                ip ^= kStunCookie;
            }
            const int w = snprintf(out, static_cast<size_t>(size), "%u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 255,
                                   (ip >> 8) & 255, ip & 255, port);
            return w > 0 && w < size;
        }
        at += 4 + ((len + 3) & ~3);
    }
    return 0;
}
