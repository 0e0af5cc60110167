// Request signing: SHA-256 (FIPS 180-4), HMAC-SHA256 (RFC 2104), the canonical text and the self
// test. A real signing key would come from a setting, never from the source; this build has none,
// so Sign_Request never signs and the self test's key is only a test vector.
#include "port/netplay/net_sign.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/exit_status.h"
#include "port/netplay/net_session.h"

namespace {
constexpr int kDigest = 32;
constexpr int kHexSize = 2 * kDigest + 1;
constexpr int kSelfTestText = 320;

constexpr u32 kK[64] = {0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
                        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
                        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
                        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
                        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
                        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
                        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
                        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

struct Sha256 {
    u32 h[8];
    u8 block[64];
    u64 len;
    int fill;
};

u32 Ror(u32 x, int n) { return (x >> n) | (x << (32 - n)); }

void Block(Sha256 &s, const u8 *p) {
    u32 w[64];
    for (int i = 0; i < 16; i++)
        w[i] = static_cast<u32>(p[4 * i]) << 24 | static_cast<u32>(p[4 * i + 1]) << 16 |
               static_cast<u32>(p[4 * i + 2]) << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; i++) {
        const u32 s0 = Ror(w[i - 15], 7) ^ Ror(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const u32 s1 = Ror(w[i - 2], 17) ^ Ror(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    u32 a = s.h[0], b = s.h[1], c = s.h[2], d = s.h[3], e = s.h[4], f = s.h[5], g = s.h[6], h = s.h[7];
    for (int i = 0; i < 64; i++) {
        const u32 t1 = h + (Ror(e, 6) ^ Ror(e, 11) ^ Ror(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
        const u32 t2 = (Ror(a, 2) ^ Ror(a, 13) ^ Ror(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    s.h[0] += a;
    s.h[1] += b;
    s.h[2] += c;
    s.h[3] += d;
    s.h[4] += e;
    s.h[5] += f;
    s.h[6] += g;
    s.h[7] += h;
}

void Init(Sha256 &s) {
    s = {{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}, {}, 0, 0};
}

void Add(Sha256 &s, const void *msg, size_t len) {
    const u8 *p = static_cast<const u8 *>(msg);
    s.len += len;
    while (len) {
        const size_t take = std::min(len, static_cast<size_t>(64 - s.fill));
        memcpy(s.block + s.fill, p, take);
        s.fill += static_cast<int>(take);
        p += take;
        len -= take;
        if (s.fill == 64) {
            Block(s, s.block);
            s.fill = 0;
        }
    }
}

void End(Sha256 &s, u8 out[kDigest]) {
    const u64 bits = s.len * 8;
    const u8 one = 0x80, zero = 0;
    Add(s, &one, 1);
    while (s.fill != 56) Add(s, &zero, 1);
    u8 tail[8];
    for (int i = 0; i < 8; i++) tail[i] = static_cast<u8>(bits >> (56 - 8 * i));
    Add(s, tail, sizeof tail);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 4; j++) out[4 * i + j] = static_cast<u8>(s.h[i] >> (24 - 8 * j));
}

void Hex(const u8 *p, int n, char *out) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < n; i++) {
        out[2 * i] = kDigits[p[i] >> 4];
        out[2 * i + 1] = kDigits[p[i] & 15];
    }
    out[2 * n] = 0;
}

// The self test's fixed request and its test-vector key (not a key of this program).
constexpr char kTestBody[] =
    "{\"v\":4,\"rel\":134,\"name\":\"Test\",\"addrs\":[\"203.0.113.5:7000\"],\"queue\":\"S\",\"who\":"
    "\"abcdefghijklmnop\"}";
constexpr char kTestKey[] = "plain-demo-word-abcdefghij-for-selfchk";
constexpr int kTestRelease = 134;
constexpr long long kTestWhen = 1791900000;
}  // namespace

void Sign_Sha256(const void *msg, size_t len, u8 out[32]) {
    Sha256 s;
    Init(s);
    Add(s, msg, len);
    End(s, out);
}

void Sign_Hmac256(const void *key, size_t keyLen, const void *msg, size_t len, u8 out[32]) {
    u8 k[64] = {};
    if (keyLen > sizeof k) Sign_Sha256(key, keyLen, k);
    else if (keyLen) memcpy(k, key, keyLen);
    u8 pad[64];
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x36;
    Sha256 s;
    Init(s);
    Add(s, pad, sizeof pad);
    Add(s, msg, len);
    u8 inner[kDigest];
    End(s, inner);
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x5C;
    Init(s);
    Add(s, pad, sizeof pad);
    Add(s, inner, sizeof inner);
    End(s, out);
}

int Sign_Canonical(const char *method, const char *path, int release, long long when, const char *body, char *out,
                   int size) {
    if (!method || !path || !body || !out || size <= 0) return 0;
    u8 digest[kDigest];
    Sign_Sha256(body, strlen(body), digest);
    char hex[kHexSize];
    Hex(digest, kDigest, hex);
    const int n =
        snprintf(out, static_cast<size_t>(size), "QOR-SIGN-1\n%s\n%s\n%d\n%lld\n%s", method, path, release, when, hex);
    // A text cut short is never signed: nothing of it is left either.
    if (n <= 0 || n >= size) {
        out[0] = 0;
        return 0;
    }
    return n;
}

int Sign_HasKey() { return 0; }

int Sign_Request(const char *, const char *, int, long long, const char *, char *) { return 0; }

void Sign_SelfTest() {
    u8 digest[kDigest];
    char hex[kHexSize];
    Sign_Sha256("abc", 3, digest);
    Hex(digest, kDigest, hex);
    printf("sign: sha256(abc) %s\n", hex);
    char text[kSelfTestText];
    const int n = Sign_Canonical("POST", "/v1/quick", kTestRelease, kTestWhen, kTestBody, text, sizeof text);
    char shown[kSelfTestText];
    for (int i = 0; i <= n; i++) shown[i] = text[i] == '\n' ? '|' : text[i];
    printf("sign: text %s\n", shown);
    Sign_Hmac256(kTestKey, strlen(kTestKey), text, static_cast<size_t>(n), digest);
    Hex(digest, kDigest, hex);
    printf("sign: dummy key %s\n", hex);
    printf("sign: build key none\n");
    fflush(stdout);
}

// The program's signing check (QOR_SIGN_TEST): the self test.
ExitStatus Match_SignTest() {
    Sign_SelfTest();
    return ExitStatus::Ok;
}
