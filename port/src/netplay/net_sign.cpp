// Request signing: SHA-256 (the release checks' own, port/update/update_sign.h), HMAC-SHA256
// (RFC 2104), the canonical text and the self test. A real signing key would come from a setting,
// never from the source; this build has none, so Sign_Request never signs and the self test's key
// is only a test vector.
#include "port/netplay/net_sign.h"

#include <cstdio>
#include <cstring>

#include "common/exit_status.h"
#include "netplay/net_match_internal.h"
#include "port/core/env.h"
#include "port/netplay/net_session.h"
#include "port/update/update_sign.h"

namespace {
constexpr int kDigest = 32;
constexpr int kHexSize = 2 * kDigest + 1;
constexpr int kSelfTestText = 320;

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
    UpdSha256 s;
    UpdSha256_Init(&s);
    UpdSha256_Add(&s, msg, len);
    UpdSha256_End(&s, out);
}

void Sign_Hmac256(const void *key, size_t keyLen, const void *msg, size_t len, u8 out[32]) {
    u8 k[64] = {};
    if (keyLen > sizeof k) Sign_Sha256(key, keyLen, k);
    else if (keyLen) memcpy(k, key, keyLen);
    u8 pad[64];
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x36;
    UpdSha256 s;
    UpdSha256_Init(&s);
    UpdSha256_Add(&s, pad, sizeof pad);
    UpdSha256_Add(&s, msg, len);
    u8 inner[kDigest];
    UpdSha256_End(&s, inner);
    for (int i = 0; i < 64; i++) pad[i] = k[i] ^ 0x5C;
    UpdSha256_Init(&s);
    UpdSha256_Add(&s, pad, sizeof pad);
    UpdSha256_Add(&s, inner, sizeof inner);
    UpdSha256_End(&s, out);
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

// The program's signing check (QOR_SIGN_TEST): the self test; with "post", one hello request to a
// matchmaking service on this computer (plain http to 127.0.0.1 or localhost) and its answer.
ExitStatus Match_SignTest() {
    Sign_SelfTest();
    const char *mode = Port_GetEnv(Sw::SignTest);
    if (!mode || strcmp(mode, "post") != 0) return ExitStatus::Ok;
    const char *base = Port_GetEnv(Sw::MatchUrl);
    if (!base || (strncmp(base, "http://127.0.0.1", 16) != 0 && strncmp(base, "http://localhost", 16) != 0)) {
        printf("sign: post: QOR_MATCH_URL does not name this computer, nothing sent\n");
        fflush(stdout);
        return ExitStatus::SignPostRefused;
    }
    char body[32], answer[kMatchHelloAnswerMax];
    snprintf(body, sizeof body, "{\"rel\":%d}", kMatchRelease);
    const bool ok = MatchHttp_Post(base, "hello", body, answer, sizeof answer) != 0;
    printf("sign: post %s\n", ok ? answer : "no answer");
    fflush(stdout);
    return ExitStatus::Ok;
}
