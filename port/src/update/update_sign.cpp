// Release versions, SHA-256 and hex. Host code with no dependency: the setup program links the
// same objects (cmake/parts/update.cmake), so both programs read versions and digests alike.
#include "port/update/update_sign.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Turns version texts into number fields that can be compared and shown, computes SHA-256 over
// memory or a file, and converts between bytes and hex. Comparing and displaying both go through
// ParseVersion, so they agree on what a valid version is. A hash takes Init, then Add for each
// piece in order, then End; the UpdSha256 object carries the chaining state, the byte count and an
// unfinished block between those calls. File hashing reads through one static buffer, so two such
// calls must not overlap.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nine digits always fit an int; a tenth fails the text.
constexpr int kVersionDigitsMax = 9;
enum { kFieldRevision = 4, kFieldPatch = 5 };

// Digits at p (at least one, at most nine); false when none or a tenth follows.
bool Number(const char *&p, int &value) {
    int n = 0;
    value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Counted before the digit is added, so the value stays at or below 999999999. Leading
        // zeros count as digits too.
        if (++n > kVersionDigitsMax) return false;
        value = value * 10 + (*p++ - '0');
    }
    return n > 0;
}

bool ParseVersion(const char *text, int *out) {
    int f[kUpdVersionFields] = {};
    // `out` may be null for a mere check; otherwise it must hold kUpdVersionFields ints, and a
    // refused text leaves them all 0.
    if (out) memset(out, 0, sizeof f);
    if (!text) return false;
    const char *p = text;
    if (*p == 'v' || *p == 'V') p++;
    int parts = 0;
    for (;;) {
        // Tested before Number writes, so one dotted number too many is refused instead of landing
        // beyond its fields.
        if (parts == kUpdVersionParts) return false;
        if (!Number(p, f[parts])) return false;
        parts++;
        if (*p == '.') {
            p++;
            continue;
        }
        break;
    }
    if (*p == ' ' || *p == '-') {
        p++;
        if (*p != 'R' && *p != 'r') return false;
        p++;
        if (!Number(p, f[kFieldRevision])) return false;
        if (*p == '.') {
            p++;
            if (!Number(p, f[kFieldPatch])) return false;
        }
        // Nothing may follow the suffix, and a lone number such as "7" is no version.
        if (*p || parts < 2) return false;
    } else {
        if (*p || parts < 2) return false;
        // Releases before the revision suffix were numbered 0.1.39.2 and .3.
        if (f[0] == 0 && f[1] == 1 && f[2] == 39 && (f[3] == 2 || f[3] == 3)) {
            f[kFieldRevision] = f[3] - 1;
            f[kFieldPatch] = 0;
            f[3] = 1;
        }
    }
    if (out) memcpy(out, f, sizeof f);
    return true;
}

// The revision-1 patch numbers of 0.1.39.6 skipped two runs when shown.
int ShownPatch(int p) {
    if (p <= 8) return p - 1;
    if (p <= 16) return p - 2;
    return p - 8;
}

// Compress uses word i in round i, so order and values are fixed by SHA-256.
const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};
const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31, since a shift by 32 is undefined; the calls here use 2 to 25.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
inline uint32_t Load32(const uint8_t *p) {
    // Built by shifts, the word is big-endian on every host. The casts come first because a byte
    // of 0x80 or more shifted by 24 would overflow an int.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Mixes one whole block into the eight state words. The eighth working variable is called k
// because h is the state itself.
void Compress(uint32_t *h, const uint8_t *block) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++) w[i] = Load32(block + 4 * i);
    // The block's 16 words are stretched to 64, each from four earlier ones, so this must run
    // upwards.
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; i++) {
        uint32_t t1 = k + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Moved from the last variable to the first, so each takes its neighbour's old value.
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Added to the old state, not stored over it: this chains each block to those before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

// `hex` needs 2 * n + 1 bytes. The digits are lower case, which matters wherever digests are
// compared as text.
void ToHex(const uint8_t *bytes, size_t n, char *hex) {
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; i++) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    hex[2 * n] = 0;
}

constexpr size_t kFileChunk = 65536;
// Static, to keep 64 KiB off the stack.
uint8_t sFileBuffer[kFileChunk];

}  // namespace

// Reads exactly 2 * n digits: with n = 2, "ab12" passes and "ab123" fails. On 0, `out` may be
// partly written.
int Upd_HexBytes(const char *hex, uint8_t *out, size_t n) {
    if (!hex) return 0;
    for (size_t i = 0; i < n; i++) {
        int hi = HexValue(hex[2 * i]);
        // Returning here keeps the low digit from being read beyond a terminator.
        if (hi < 0) return 0;
        int lo = HexValue(hex[2 * i + 1]);
        if (lo < 0) return 0;
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return HexValue(hex[2 * n]) < 0;
}

int UpdateVer_Parse(const char *text, int *parts) { return ParseVersion(text, parts); }

int UpdateVer_Compare(const char *a, const char *b) {
    int x[kUpdVersionFields], y[kUpdVersionFields];
    // -2 means a text could not be read, so a caller must not take every negative result for
    // "older".
    if (!ParseVersion(a, x) || !ParseVersion(b, y)) return -2;
    for (int i = 0; i < kUpdVersionFields; i++)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

void UpdateVer_Display(const char *text, char *out, size_t size) {
    if (!out || !size) return;
    int f[kUpdVersionFields];
    if (!ParseVersion(text, f)) {
        snprintf(out, size, "%s", text ? text : "");
        return;
    }
    int r = f[kFieldRevision], p = f[kFieldPatch];
    bool c39 = f[0] == 0 && f[1] == 1 && f[2] == 39;
    if (c39 && f[3] == 6 && r == 1 && p > 0) snprintf(out, size, "0.1.39.6 R1 1.%d", ShownPatch(p));
    else if (c39 && f[3] == 2 && (r == 7 || r == 8) && p == 1) snprintf(out, size, "0.1.39.2 R%d Hotfix", r);
    else if (c39 && f[3] == 5 && r == 5 && p == 5) snprintf(out, size, "0.1.39.5 R5 1.4");
    else if (p) snprintf(out, size, "%d.%d.%d.%d R%d.%d", f[0], f[1], f[2], f[3], r, p);
    else if (r) snprintf(out, size, "%d.%d.%d.%d R%d", f[0], f[1], f[2], f[3], r);
    else snprintf(out, size, "%s", text);
}

void UpdSha256_Init(UpdSha256 *s) {
    memcpy(s->h, kInitial, sizeof kInitial);
    s->bytes = 0;
    s->used = 0;
}

// Tops up a held block, hashes whole blocks straight from `data`, then keeps the rest. With 10
// bytes held, adding 100 uses 54 to fill the block and holds the last 46.
void UpdSha256_Add(UpdSha256 *s, const void *data, size_t size) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    s->bytes += size;
    if (s->used) {
        size_t take = kUpdSha256Block - s->used;
        if (take > size) take = size;
        memcpy(s->block + s->used, p, take);
        s->used += take;
        p += take;
        size -= take;
        // All input is used up here; going on would set `used` to 0 and lose the held bytes.
        if (s->used < kUpdSha256Block) return;
        Compress(s->h, s->block);
        s->used = 0;
    }
    for (; size >= kUpdSha256Block; p += kUpdSha256Block, size -= kUpdSha256Block) Compress(s->h, p);
    if (size) memcpy(s->block, p, size);
    s->used = size;
}

void UpdSha256_End(UpdSha256 *s, uint8_t *out) {
    uint64_t bits = s->bytes * 8;
    // Add leaves `used` below a full block, so the marker byte has room.
    s->block[s->used++] = 0x80;
    // The last 8 bytes are for the length. A 55-byte message still fits with its marker; at 56 the
    // padding needs another block.
    if (s->used > kUpdSha256Block - 8) {
        memset(s->block + s->used, 0, kUpdSha256Block - s->used);
        Compress(s->h, s->block);
        s->used = 0;
    }
    memset(s->block + s->used, 0, kUpdSha256Block - 8 - s->used);
    // The message length in bits, highest byte first, without the padding.
    for (int i = 0; i < 8; i++) s->block[kUpdSha256Block - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    Compress(s->h, s->block);
    for (int i = 0; i < 8; i++) {
        out[4 * i] = static_cast<uint8_t>(s->h[i] >> 24);
        out[4 * i + 1] = static_cast<uint8_t>(s->h[i] >> 16);
        out[4 * i + 2] = static_cast<uint8_t>(s->h[i] >> 8);
        out[4 * i + 3] = static_cast<uint8_t>(s->h[i]);
    }
    // The state is now final, so the object needs Init before another message.
    s->used = 0;
}

void UpdSha256_Hex(const void *data, size_t size, char *hex) {
    UpdSha256 s;
    uint8_t digest[kUpdSha256Bytes];
    UpdSha256_Init(&s);
    UpdSha256_Add(&s, data, size);
    UpdSha256_End(&s, digest);
    ToHex(digest, sizeof digest, hex);
}

int UpdSha256_File(const char *path, char *hex) {
    // Emptied first, so every failure leaves an empty text.
    hex[0] = 0;
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f) return 0;
    UpdSha256 s;
    UpdSha256_Init(&s);
    size_t n;
    while ((n = fread(sFileBuffer, 1, sizeof sFileBuffer, f)) > 0) UpdSha256_Add(&s, sFileBuffer, n);
    // fread returns 0 at the end and on an error alike, so ferror must tell them apart before the
    // file is closed. An empty file succeeds, with the digest of no bytes.
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) return 0;
    uint8_t digest[kUpdSha256Bytes];
    UpdSha256_End(&s, digest);
    ToHex(digest, sizeof digest, hex);
    return 1;
}
