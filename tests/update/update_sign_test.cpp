// Release versions, their display, SHA-256 and hex: the unit both programs carry.
#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "port/update/update_sign.h"
#include "support/test_support.h"

namespace {

// Checks version display, comparison and parsing, then the SHA-256 and hex helpers, mostly through
// tables of inputs and expected results. Digests are compared with published vectors or with
// libsodium's result for the same bytes, so the hash under test is not its own reference. The same
// hash is reached by three routes: one call over a buffer, the Init, Add, End sequence, and a file
// read. Shown, Hex and SodiumHex turn the caller-supplied C buffers into strings that can be
// compared.
std::string Shown(const char *text) {
    char out[64];
    UpdateVer_Display(text, out, sizeof out);
    return out;
}

TEST(UpdateVersions, DisplayRules) {
    struct {
        const char *text, *shown;
    } cases[] = {
        {"0.1.39.2 R7.1", "0.1.39.2 R7 Hotfix"},   {"0.1.39.2-R8.1", "0.1.39.2 R8 Hotfix"},
        {"0.1.39.6-R1.9", "0.1.39.6 R1 1.7"},      {"0.1.39.6-R1.17", "0.1.39.6 R1 1.9"},
        {"v0.1.39.6-R1.3", "0.1.39.6 R1 1.2"},     {"0.1.39.6-R1.12", "0.1.39.6 R1 1.10"},
        {"0.1.39.6-R1.20", "0.1.39.6 R1 1.12"},    {"0.1.39.5-R5.5", "0.1.39.5 R5 1.4"},
        {"2.0.0.1-R3", "2.0.0.1 R3"},              {"0.1.39.6-R3.7", "0.1.39.6 R3.7"},
        {"0.1.39.2", "0.1.39.1 R1"},               {"nightly", "nightly"},
        {"v1.0.0.0", "v1.0.0.0"},                  {"", ""},
    };
    for (auto &c : cases) EXPECT_EQ(Shown(c.text), c.shown) << c.text;
    EXPECT_EQ(Shown(nullptr), "");
    char small[8];
    UpdateVer_Display("0.1.39.6-R1.9", small, sizeof small);
    EXPECT_STREQ(small, "0.1.39.");
}

TEST(UpdateVersions, CompareAndParse) {
    struct {
        const char *a, *b;
        int order;
    } cases[] = {
        {"v2.0", "2.0.0.0", 0},          {"V2.0", "2.0", 0},               {"1.2", "1.2.0.1", -1},
        {"1.2-R1", "1.2", 1},            {"0.1.39.2", "0.1.39.1-R1", 0},   {"0.1.39.3", "0.1.39.1 R2", 0},
        {"0.1.40.0", "0.1.39.6-R3.7", 1}, {"0.1.39.6-R3.7", "0.1.39.6-R3.10", -1},
        {"1.2.3.4.5", "1.2", -2},        {"1.2x", "1.2", -2},              {"1234567890.0", "1.0", -2},
        {"2.0-R1.x", "2.0", -2},         {"5", "5.0", -2},                 {"5-R1", "5.0", -2},
        {"1.0-R123456789012", "1.0", -2}, {"1.0-R", "1.0", -2},            {"1.0-R1.", "1.0", -2},
        {"1..0", "1.0", -2},             {"1.0 ", "1.0", -2},              {nullptr, "1.0", -2},
    };
    for (auto &c : cases) EXPECT_EQ(UpdateVer_Compare(c.a, c.b), c.order) << (c.a ? c.a : "null") << " vs " << c.b;
    int f[kUpdVersionFields];
    ASSERT_TRUE(UpdateVer_Parse("v0.1.39.6-R1.3", f));
    EXPECT_EQ(std::vector<int>(f, f + kUpdVersionFields), (std::vector<int>{0, 1, 39, 6, 1, 3}));
    // Nine digits are the longest number accepted here; the ten-digit 1234567890 in the table
    // above is refused.
    ASSERT_TRUE(UpdateVer_Parse("999999999.1", f));
    EXPECT_EQ(f[0], 999999999);
    // The failed parse must clear the array itself, since f[0] still holds 999999999 from the call
    // before.
    EXPECT_FALSE(UpdateVer_Parse("1.2.3.4.5", f));
    EXPECT_EQ(std::vector<int>(f, f + kUpdVersionFields), std::vector<int>(kUpdVersionFields, 0));
}

std::string Hex(const std::string &bytes) {
    char hex[kUpdSha256HexSize];
    UpdSha256_Hex(bytes.data(), bytes.size(), hex);
    return hex;
}

std::string SodiumHex(const std::string &bytes) {
    uint8_t raw[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(raw, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    char hex[kUpdSha256HexSize];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return hex;
}

TEST(UpdateDigests, StandardVectors) {
    EXPECT_EQ(Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Hex(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // sodium_init returns 1 when the library is already initialised, so any result from 0 up is a
    // success.
    ASSERT_EQ(sodium_init() >= 0, true);
    // Block edges and the padding's two-block case.
    for (size_t n : {55, 56, 63, 64, 65, 119, 127, 128, 129}) {
        // Padding adds at least nine bytes, a marker and an 8-byte length: 55 + 9 fills one
        // 64-byte block, while 56 spills into a second. 119 + 9 = 128 is the same edge one block
        // later.
        std::string bytes(n, '\0');
        for (size_t i = 0; i < n; i++) bytes[i] = static_cast<char>(i * 7 + 1);
        EXPECT_EQ(Hex(bytes), SodiumHex(bytes)) << n;
    }
}

TEST(UpdateDigests, PiecesOfAnySizeGiveTheSameDigest) {
    std::string bytes(1000, '\0');
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<char>(i * 31 + 5);
    // 63 and 65 leave a partly filled block between calls, 64 stays aligned, and 200 spans several
    // blocks in one call.
    for (size_t piece : {1, 3, 63, 64, 65, 200}) {
        UpdSha256 s;
        UpdSha256_Init(&s);
        for (size_t at = 0; at < bytes.size(); at += piece)
            UpdSha256_Add(&s, bytes.data() + at, std::min(piece, bytes.size() - at));
        uint8_t out[kUpdSha256Bytes];
        UpdSha256_End(&s, out);
        char hex[kUpdSha256HexSize];
        sodium_bin2hex(hex, sizeof hex, out, sizeof out);
        EXPECT_EQ(hex, SodiumHex(bytes)) << piece;
    }
}

TEST(UpdateDigests, FilesAroundTheReadChunk) {
    std::string dir = Test_TempDir("UpdateDigestFiles");
    for (size_t n : {0, 65535, 65536, 65537}) {
        std::string bytes(n, '\0');
        // Mixing in the higher bits makes successive 256-byte runs differ, so a lost or repeated
        // run would change the digest.
        for (size_t i = 0; i < n; i++) bytes[i] = static_cast<char>(i ^ (i >> 8));
        std::string path = dir + "/f" + std::to_string(n);
        Test_WriteFile(path, bytes);
        char hex[kUpdSha256HexSize];
        ASSERT_EQ(UpdSha256_File(path.c_str(), hex), 1);
        EXPECT_EQ(hex, SodiumHex(bytes)) << n;
    }
    // The filler shows that a failed call empties the caller's text instead of leaving it as it
    // was.
    char hex[kUpdSha256HexSize] = "x";
    EXPECT_EQ(UpdSha256_File((dir + "/missing").c_str(), hex), 0);
    EXPECT_STREQ(hex, "");
    EXPECT_EQ(UpdSha256_File(dir.c_str(), hex), 0);  // a folder fails its read
    EXPECT_STREQ(hex, "");
}

TEST(UpdateHex, Bytes) {
    struct {
        const char *hex;
        // Counts output bytes, not digits: 2 needs exactly four hex digits. A colon may follow
        // them, but a fifth digit is refused.
        size_t n;
        int result;
        uint8_t b0, b1;
    } cases[] = {{"0A0b", 2, 1, 0x0a, 0x0b}, {"0aFF", 2, 1, 0x0a, 0xff}, {"0aFF:", 2, 1, 0x0a, 0xff},
                 {"0A0", 2, 0, 0, 0},        {"0aFFc", 2, 0, 0, 0},      {"0g00", 2, 0, 0, 0},
                 {nullptr, 2, 0, 0, 0}};
    for (auto &c : cases) {
        uint8_t out[2] = {};
        ASSERT_EQ(Upd_HexBytes(c.hex, out, c.n), c.result) << (c.hex ? c.hex : "null");
        if (c.result) {
            EXPECT_EQ(out[0], c.b0);
            EXPECT_EQ(out[1], c.b1);
        }
    }
}

}  // namespace
