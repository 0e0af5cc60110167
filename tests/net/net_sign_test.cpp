// Request signing: the digests against libsodium for random inputs and the published vectors, the
// canonical text's fit rule, and no signature without a key. The relay's own digests (SHA-1,
// HMAC-SHA1, MD5) are held to OpenSSL here too.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <random>

#include "netplay/net_relay_internal.h"
#include "port/netplay/net_sign.h"

namespace {
// Digests are compared as text so that a failed check prints them readably. The high half of each
// byte comes first: 0xe3 gives "e3".
std::string Hex(const u8 *p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++) s += {kDigits[p[i] >> 4], kDigits[p[i] & 15]};
    return s;
}

// Takes the generator by reference so that successive calls go on through its sequence instead of
// repeating it. The tests seed it with constants, so a failing length fails again on the next run.
std::vector<u8> Random(std::mt19937 &rng, size_t n) {
    std::vector<u8> v(n);
    for (u8 &b : v) b = static_cast<u8>(rng());
    return v;
}

TEST(SignDigest, Sha256AndHmacEqualLibsodiumForEveryLength) {
    ASSERT_GE(sodium_init(), 0);
    std::mt19937 rng(1234);
    // Lengths 0 to 300 cross several 64-byte blocks and the padding edge at 55 and 56 bytes, where
    // SHA-256 needs one more block for the length field.
    for (size_t len = 0; len <= 300; len++) {
        const std::vector<u8> msg = Random(rng, len);
        u8 mine[32], theirs[32];
        Sign_Sha256(msg.data(), len, mine);
        crypto_hash_sha256(theirs, msg.data(), len);
        ASSERT_EQ(Hex(mine, 32), Hex(theirs, 32)) << "sha256 of " << len << " bytes";
        // Message length 200, for example, goes with a 68-byte key, which is longer than the
        // 64-byte block.
        const size_t keyLen = len % 132;  // 0 .. 131: short, block-sized and hashed keys
        const std::vector<u8> key = Random(rng, keyLen);
        Sign_Hmac256(key.data(), keyLen, msg.data(), len, mine);
        // The multi-part calls take a key of any length; libsodium's one-shot function expects
        // exactly 32 bytes.
        crypto_auth_hmacsha256_state st;
        crypto_auth_hmacsha256_init(&st, key.data(), keyLen);
        crypto_auth_hmacsha256_update(&st, msg.data(), len);
        crypto_auth_hmacsha256_final(&st, theirs);
        ASSERT_EQ(Hex(mine, 32), Hex(theirs, 32)) << "hmac of " << len << " bytes, key " << keyLen;
    }
}

TEST(SignDigest, PublishedVectors) {
    u8 d[32];
    Sign_Sha256("", 0, d);
    EXPECT_EQ(Hex(d, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Sign_Sha256("abc", 3, d);
    EXPECT_EQ(Hex(d, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The HMAC vectors with a 131-byte key: it is hashed before use.
    const std::string key(131, '\xaa');
    const std::string msg = "Test Using Larger Than Block-Size Key - Hash Key First";
    Sign_Hmac256(key.data(), key.size(), msg.data(), msg.size(), d);
    EXPECT_EQ(Hex(d, 32), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    // The opposite case: a four-byte key, which HMAC pads with zeros to the block size.
    const std::string key2 = "Jefe", msg2 = "what do ya want for nothing?";
    Sign_Hmac256(key2.data(), key2.size(), msg2.data(), msg2.size(), d);
    EXPECT_EQ(Hex(d, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(SignDigest, RelayDigestsEqualOpenSsl) {
    std::mt19937 rng(99);
    for (size_t len = 0; len <= 300; len++) {
        const std::vector<u8> msg = Random(rng, len);
        // Sized for the largest OpenSSL digest. Each call sets n, 20 for SHA-1 and 16 for MD5, so
        // comparing n bytes checks the digest length too.
        u8 mine[20], theirs[EVP_MAX_MD_SIZE];
        unsigned n = 0;
        RelayDigest_Sha1(msg.data(), len, mine);
        EVP_Digest(msg.data(), len, theirs, &n, EVP_sha1(), nullptr);
        ASSERT_EQ(Hex(mine, 20), Hex(theirs, n)) << "sha1 of " << len;
        RelayDigest_Md5(msg.data(), len, mine);
        EVP_Digest(msg.data(), len, theirs, &n, EVP_md5(), nullptr);
        ASSERT_EQ(Hex(mine, 16), Hex(theirs, n)) << "md5 of " << len;
        const size_t keyLen = len % 132;
        const std::vector<u8> key = Random(rng, keyLen);
        RelayDigest_HmacSha1(key.data(), keyLen, msg.data(), len, mine);
        static const u8 kNone = 0;  // the library refuses a null key, even an empty one
        HMAC(EVP_sha1(), keyLen ? key.data() : &kNone, static_cast<int>(keyLen), msg.data(), len, theirs, &n);
        ASSERT_EQ(Hex(mine, 20), Hex(theirs, n)) << "hmac-sha1 of " << len << " key " << keyLen;
    }
}

// The buffer size handed to Sign_Canonical and the length it should return, where 0 means the text
// did not fit.
struct CanonicalCase {
    int size;
    int want;
};
class SignCanonical : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(SignCanonical, FitsOnlyWithItsNul) {
    // Eight extra bytes of 'x' follow the size that is passed on, so a write past the end lands in
    // the vector and is seen by the last check.
    std::vector<char> out(static_cast<size_t>(GetParam().size) + 8, 'x');
    const int n = Sign_Canonical("GET", "/v1/hello", 139, 0, "", out.data(), GetParam().size);
    EXPECT_EQ(n, GetParam().want);
    if (n)
        EXPECT_EQ(std::string(out.data()),
                  "QOR-SIGN-1\nGET\n/v1/hello\n139\n0\n"
                  "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    else EXPECT_EQ(out[0], '\0') << "a text that does not fit leaves nothing";
    EXPECT_EQ(out[static_cast<size_t>(GetParam().size)], 'x') << "written past the size";
}
// The text is 11 + 4 + 10 + 4 + 2 + 64 = 95 characters, counting the five newlines. Size 96 just
// holds it with its NUL, 95 is one short, and 1 has room for the NUL alone.
INSTANTIATE_TEST_SUITE_P(Sizes, SignCanonical,
                         ::testing::Values(CanonicalCase{96, 95}, CanonicalCase{95, 0}, CanonicalCase{1, 0},
                                           CanonicalCase{320, 95}));

TEST(SignSelfTest, PrintsTheKnownAnswers) {
    // The expected lines are made with libsodium from the same request.
    const std::string body =
        R"({"v":4,"rel":134,"name":"Test","addrs":["203.0.113.5:7000"],"queue":"S","who":"abcdefghijklmnop"})";
    // Pins the length, so an accidental edit of the body is reported here and not as a puzzling
    // digest mismatch.
    ASSERT_EQ(body.size(), 97u);
    u8 d[32];
    crypto_hash_sha256(d, reinterpret_cast<const u8 *>(body.data()), body.size());
    // d holds the body's hash at this point and is overwritten by the HMAC below, so the text has
    // to be built first.
    const std::string text = "QOR-SIGN-1\nPOST\n/v1/quick\n134\n1791900000\n" + Hex(d, 32);
    const std::string key = "plain-demo-word-abcdefghij-for-selfchk";
    ASSERT_EQ(key.size(), 38u);
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const u8 *>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const u8 *>(text.data()), text.size());
    crypto_auth_hmacsha256_final(&st, d);
    std::string shown = text;
    // The self-test prints the text on one line, with '|' in place of each newline.
    std::replace(shown.begin(), shown.end(), '\n', '|');
    testing::internal::CaptureStdout();
    Sign_SelfTest();
    // The whole output is compared, so an added line fails too. The last line holds for a build
    // without a signing key, which the next test also requires.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "sign: sha256(abc) ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
              "sign: text " +
                  shown + "\n" + "sign: dummy key " + Hex(d, 32) + "\nsign: build key none\n");
}

TEST(SignRequest, NoKeyNoSignature) {
    EXPECT_EQ(Sign_HasKey(), 0);
    char sig[65];
    // Fills all 65 bytes, room for 64 hex digits and a NUL. A refused request must leave every one
    // untouched, unlike Sign_Canonical, which empties its buffer.
    memset(sig, '#', sizeof sig);
    EXPECT_EQ(Sign_Request("POST", "/v1/quick", 134, 1791900000, "{}", sig), 0);
    // The length is given explicitly because the filled array has no NUL to stop at.
    EXPECT_EQ(std::string(sig, sizeof sig), std::string(sizeof sig, '#'));
}
}  // namespace
