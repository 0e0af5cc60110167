// The least of the self-update that online play needs until the release check and its install
// gate land: hex, version texts, signatures, digests and the must-update flag. Nothing here
// downloads or starts a check.
#include <sodium.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "port/core/pending.h"
#include "port/update/update.h"

namespace {
std::atomic<int> sOnlineRequired{0};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// More digits would overflow an int; no release number comes near.
constexpr int kVersionDigitsMax = 9;

// One run of decimal digits; false when there is none or it is too long.
bool Number(const char *&p, int &value) {
    int n = 0;
    value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (++n > kVersionDigitsMax) return false;
        value = value * 10 + (*p++ - '0');
    }
    return n > 0;
}

// "[v]N(.N){0,3}[(-| )(R|r)N[.N]]" with nothing after it.
bool ParseVersion(const char *text, bool allowPrefix, int *fields) {
    int f[kUpdVersionFields] = {};
    if (!text) return false;
    const char *p = text;
    if (allowPrefix && (*p == 'v' || *p == 'V')) p++;
    int parts = 0;
    for (;;) {
        if (!Number(p, f[parts])) return false;
        parts++;
        if (*p != '.' || parts == kUpdVersionParts) break;
        p++;
    }
    if (*p == '-' || *p == ' ') {
        p++;
        if (*p != 'R' && *p != 'r') return false;
        p++;
        if (!Number(p, f[kUpdVersionParts])) return false;
        if (*p == '.') {
            p++;
            if (!Number(p, f[kUpdVersionParts + 1])) return false;
        }
    }
    if (*p) return false;
    if (fields) memcpy(fields, f, sizeof f);
    return true;
}
}  // namespace

PENDING int Upd_HexBytes(const char *hex, uint8_t *out, size_t n) {
    if (!hex) return 0;
    for (size_t i = 0; i < n; i++) {
        int hi = HexValue(hex[2 * i]);
        if (hi < 0) return 0;
        int lo = HexValue(hex[2 * i + 1]);
        if (lo < 0) return 0;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return HexValue(hex[2 * n]) < 0;
}

PENDING int UpdCrypto_Check(const uint8_t *sig, const uint8_t *pub, const uint8_t *msg, size_t size) {
    if (!sig || !pub || (!msg && size)) return 0;
    if (sodium_init() < 0) return 0;
    return crypto_sign_verify_detached(sig, msg, size, pub) == 0;
}

PENDING void UpdSha256_Hex(const void *data, size_t size, char *hex) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    if (sodium_init() < 0) memset(digest, 0, sizeof digest);
    else crypto_hash_sha256(digest, static_cast<const unsigned char *>(data), size);
    sodium_bin2hex(hex, kUpdSha256HexSize, digest, sizeof digest);
}

PENDING int UpdateVer_Parse(const char *text, int *parts) { return ParseVersion(text, false, parts); }

PENDING int UpdateVer_Compare(const char *a, const char *b) {
    int x[kUpdVersionFields], y[kUpdVersionFields];
    if (!ParseVersion(a, true, x) || !ParseVersion(b, true, y)) return -2;
    for (int i = 0; i < kUpdVersionFields; i++)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

PENDING int Update_OnlineRequired() { return sOnlineRequired.load(); }

// The release check that would offer the update is not built yet: storing the flag is all.
PENDING int Update_SetOnlineRequired(int required) { return sOnlineRequired.exchange(required ? 1 : 0); }

PENDING int Update_BlocksOnline() { return Update_OnlineRequired(); }

PENDING const char *Update_OnlineNote() {
    if (Update_OnlineRequired())
        return "A game update is required for online play. Return to a menu to download it and restart.";
    return "An update is ready: online play resumes after it installs at the main menu.";
}

// No release channel yet: there is no route document to fetch.
PENDING int Update_FetchOnlineRoute(char *out, size_t capacity) { return 0; }
