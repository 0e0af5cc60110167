// The route policy: signed documents, replay protection, version rules, and the release helpers
// (hex, versions, digests, signatures, the must-update flag) it stands on.
#include <functional>
#include <string>

#include "online_fixture.h"
#include "port/signal/route.h"
#include "port/update/update.h"
#include "route_signer.h"

namespace {

// Handed to `decode` as the current time, so the results do not depend on the machine's clock.
// `RoutePayload(kNow)` is issued 10 seconds before it and expires 3600 seconds after it.
constexpr uint64_t kNow = 1900000000;

// Installs the test signer's public key for each test, then returns to the built-in key so that
// later tests are not affected.
class RoutePolicy : public OnlineTest {
protected:
    void SetUp() override {
        OnlineTest::SetUp();
        krvroute::SetKeyForTest(signer.pub);
    }
    void TearDown() override {
        krvroute::SetKeyForTest(nullptr);
        OnlineTest::TearDown();
    }
    // Signs the payload exactly as given, so a refusal comes from its content or from `previous`,
    // not from a bad signature. The default `previous` stands for having no trusted document yet.
    bool Decode(const nlohmann::json &payload, const krvroute::Policy &previous = {}) {
        return krvroute::decode(signer.Envelope(payload.dump()), kNow, previous, out);
    }
    RouteSigner signer;
    krvroute::Policy out;
};

// `change` edits an otherwise valid payload in place, so each row isolates the rule its name
// mentions.
struct PayloadCase {
    const char *name;
    std::function<void(nlohmann::json &)> change;
    bool accepted;
};

class RoutePayloadTable : public RoutePolicy, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(RoutePayloadTable, DecodesOrRejects) {
    nlohmann::json p = RoutePayload(kNow);
    GetParam().change(p);
    EXPECT_EQ(Decode(p), GetParam().accepted);
}

using J = nlohmann::json;
// Limits are mostly tested from both sides. A minimum version may have 40 characters but not 41,
// and an epoch runs from 1 to 2147483647. The issue time may lie 300 seconds ahead, not 301.
// Lifetime counts from the issue time, here `kNow - 10`: 86400 seconds pass and 86401 fail. Expiry
// equal to the current time is already too late. The payload has exactly eight members, so both an
// extra and a missing one are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, RoutePayloadTable,
    ::testing::Values(
        PayloadCase{"Plain", [](J &) {}, true},
        PayloadCase{"Tertiary", [](J &p) { p["active"] = "tertiary"; }, false},
        PayloadCase{"Secondary", [](J &p) { p["active"] = "secondary"; }, true},
        PayloadCase{"Minimum41", [](J &p) { p["minimum"] = "00000001.000000001.000000001.000000001-R1"; }, false},
        PayloadCase{"Minimum40", [](J &p) { p["minimum"] = "0000001.000000001.000000001.000000001-R1"; }, true},
        PayloadCase{"MinimumNotVersion", [](J &p) { p["minimum"] = "latest"; }, false},
        PayloadCase{"EpochOverInt", [](J &p) { p["epoch"] = 2147483648ull; }, false},
        PayloadCase{"EpochIntMax", [](J &p) { p["epoch"] = 2147483647ull; }, true},
        PayloadCase{"EpochZero", [](J &p) { p["epoch"] = 0; }, false},
        PayloadCase{"EpochNegative", [](J &p) { p["epoch"] = -1; }, false},
        PayloadCase{"Capability0", [](J &p) { p["capability"] = 0; }, false},
        PayloadCase{"Capability101", [](J &p) { p["capability"] = 101; }, false},
        PayloadCase{"Schema2", [](J &p) { p["schema"] = 2; }, false},
        PayloadCase{"NinthMember", [](J &p) { p["extra"] = 1; }, false},
        PayloadCase{"MissingMember", [](J &p) { p.erase("require_update"); }, false},
        PayloadCase{"FlagAsNumber", [](J &p) { p["require_update"] = 1; }, false},
        PayloadCase{"IssuedIn301", [](J &p) { p["issued_at"] = kNow + 301; p["expires_at"] = kNow + 3600; }, false},
        PayloadCase{"IssuedIn300", [](J &p) { p["issued_at"] = kNow + 300; p["expires_at"] = kNow + 3600; }, true},
        PayloadCase{"LivesADayAndASecond", [](J &p) { p["expires_at"] = kNow - 10 + 86401; }, false},
        PayloadCase{"LivesADay", [](J &p) { p["expires_at"] = kNow - 10 + 86400; }, true},
        PayloadCase{"ExpiresNow", [](J &p) { p["expires_at"] = kNow; }, false}),
    [](const auto &info) { return std::string(info.param.name); });

// `make` returns the whole envelope text. It receives the signer because several rows need a
// genuine signature with one thing spoiled.
struct EnvelopeCase {
    const char *name;
    std::function<std::string(const RouteSigner &, const std::string &payload)> make;
};

class RouteEnvelopeTable : public RoutePolicy, public ::testing::WithParamInterface<EnvelopeCase> {};

// The payload is the one accepted as "Plain" above, so the envelope alone is responsible for each
// refusal.
TEST_P(RouteEnvelopeTable, Rejects) {
    std::string payload = RoutePayload(kNow).dump();
    EXPECT_FALSE(krvroute::decode(GetParam().make(signer, payload), kNow, {}, out));
    EXPECT_FALSE(out.trusted);  // untouched
}

INSTANTIATE_TEST_SUITE_P(
    Table, RouteEnvelopeTable,
    ::testing::Values(
        EnvelopeCase{"NonHexDigit",
                     [](const RouteSigner &s, const std::string &p) {
                         // Replacing one character keeps the length at 128, so the digit check is
                         // reached rather than the length check.
                         std::string sig = s.SignatureHex(p);
                         sig[5] = 'g';
                         return J{{"payload", p}, {"signature", sig}}.dump();
                     }},
        EnvelopeCase{"PayloadChangedAfterSigning",
                     [](const RouteSigner &s, const std::string &p) {
                         // The signature belongs to the original text while the envelope carries
                         // the altered copy. The change of one letter leaves the payload valid
                         // JSON.
                         std::string changed = p;
                         changed[changed.find("primary")] = 'P';
                         return J{{"payload", changed}, {"signature", s.SignatureHex(p)}}.dump();
                     }},
        EnvelopeCase{"Digits127",
                     [](const RouteSigner &s, const std::string &p) {
                         // An Ed25519 signature has 64 bytes, hence 128 hex digits; dropping the
                         // first leaves 127.
                         return J{{"payload", p}, {"signature", s.SignatureHex(p).substr(1)}}.dump();
                     }},
        EnvelopeCase{"Digits129",
                     [](const RouteSigner &s, const std::string &p) {
                         // The first 128 digits are still a correct signature, so a decoder that
                         // ignored the surplus digit would wrongly accept this.
                         return J{{"payload", p}, {"signature", s.SignatureHex(p) + "0"}}.dump();
                     }},
        EnvelopeCase{"ThirdMember",
                     [](const RouteSigner &s, const std::string &p) {
                         // Payload and signature are both genuine here; the extra member is the
                         // sole reason to refuse.
                         return J{{"payload", p}, {"signature", s.SignatureHex(p)}, {"x", 1}}.dump();
                     }},
        EnvelopeCase{"OtherKey",
                     [](const RouteSigner &, const std::string &p) { return RouteSigner(9).Envelope(p); }},
        EnvelopeCase{"NotJson", [](const RouteSigner &, const std::string &) { return std::string("{\"payload\""); }},
        EnvelopeCase{"Empty", [](const RouteSigner &, const std::string &) { return std::string(); }},
        EnvelopeCase{"TooLong",
                     [](const RouteSigner &s, const std::string &p) {
                         // Trailing spaces are legal after a JSON value, so without the length
                         // limit this envelope would still parse and verify.
                         return s.Envelope(p) + std::string(kRouteEnvelopeMax, ' ');
                     }}),
    [](const auto &info) { return std::string(info.param.name); });

// Traces each payload member into the decoded record. "secondary" becomes `active` 1, and the
// epoch of 8 is the one `RoutePayload` supplies by default.
TEST_F(RoutePolicy, DecodedRecordHoldsThePayload) {
    J p = RoutePayload(kNow);
    p["active"] = "secondary";
    p["capability"] = 5;
    p["require_update"] = true;
    ASSERT_TRUE(Decode(p));
    EXPECT_TRUE(out.trusted);
    EXPECT_EQ(out.epoch, 8u);
    EXPECT_EQ(out.issued, kNow - 10);
    EXPECT_EQ(out.expires, kNow + 3600);
    EXPECT_EQ(out.active, 1);
    EXPECT_EQ(out.capability, 5);
    EXPECT_TRUE(out.requireUpdate);
    // Freshness excludes the expiry second itself: with expiry at `kNow + 3600`, the document
    // holds at 3599 and no longer at 3600. This agrees with the "ExpiresNow" row.
    EXPECT_TRUE(out.fresh(kNow + 3599));
    EXPECT_FALSE(out.fresh(kNow + 3600));
}

// Describes a second document that arrives after one with epoch 7 for "primary" has been trusted.
struct ReplayCase {
    const char *name;
    uint64_t epoch;
    const char *active;
    int64_t issuedShift;  // against the trusted document's
    const char *minimum;
    bool accepted;
};

class RouteReplayTable : public RoutePolicy, public ::testing::WithParamInterface<ReplayCase> {};

// The first document is decoded without a predecessor, and its record then serves as `previous`.
// The second goes into a separate `result`, so the two records cannot be mixed up.
TEST_P(RouteReplayTable, AgainstTrustedEpochSeven) {
    J first = RoutePayload(kNow);
    first["epoch"] = 7;
    krvroute::Policy previous;
    ASSERT_TRUE(Decode(first));
    previous = out;
    const ReplayCase &c = GetParam();
    J next = RoutePayload(kNow);
    next["epoch"] = c.epoch;
    next["active"] = c.active;
    // The trusted document was issued at `kNow - 10`, so a shift of -1 gives `kNow - 11`, one
    // second before it.
    next["issued_at"] = kNow - 10 + c.issuedShift;
    next["minimum"] = c.minimum;
    krvroute::Policy result;
    EXPECT_EQ(krvroute::decode(signer.Envelope(next.dump()), kNow, previous, result), c.accepted);
}

// An older epoch is refused, and the project may change only with a higher epoch. A higher epoch
// does not excuse an earlier issue time or a lower minimum version. Equal values pass: the same
// epoch, project, issue time and minimum are accepted again, so fetching an unchanged document
// does no harm.
INSTANTIATE_TEST_SUITE_P(Table, RouteReplayTable,
                         ::testing::Values(ReplayCase{"EarlierIssue", 8, "primary", -1, "0.1.39.6-R3.7", false},
                                           ReplayCase{"LowerMinimum", 8, "primary", 0, "0.1.39.5", false},
                                           ReplayCase{"NewerRelease", 8, "primary", 5, "0.1.40.0-R1", true},
                                           ReplayCase{"OlderEpoch", 6, "primary", 5, "0.1.39.6-R3.7", false},
                                           ReplayCase{"SameEpochOtherProject", 7, "secondary", 5, "0.1.39.6-R3.7", false},
                                           ReplayCase{"SameEpochSameProject", 7, "primary", 0, "0.1.39.6-R3.7", true},
                                           ReplayCase{"NextEpochOtherProject", 8, "secondary", 0, "0.1.39.6-R3.7", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Uses no fixture, so it resets the online state and drops any test key itself; otherwise the
// first refusal would prove nothing about the built-in key.
TEST(RouteKey, TheBuiltInKeyRejectsTestSignatures) {
    Online_Reset();
    krvroute::SetKeyForTest(nullptr);
    RouteSigner signer;
    krvroute::Policy out;
    EXPECT_FALSE(krvroute::decode(signer.Envelope(RoutePayload(kNow).dump()), kNow, {}, out));
    // The key is a setting: a deployment may name its own publisher.
    char b64[64];
    // Base64 turns a 32-byte key into 44 characters plus the terminator, which fits the 64-byte
    // buffer. The variant matters, as the reader of the setting must use the same alphabet and
    // padding.
    sodium_bin2base64(b64, sizeof b64, signer.pub, sizeof signer.pub, sodium_base64_VARIANT_ORIGINAL);
    Port_SettingTextSave("online_route_key", b64);
    EXPECT_TRUE(krvroute::decode(signer.Envelope(RoutePayload(kNow).dump()), kNow, {}, out));
    // An unreadable setting must not leave the previously configured key in force, so the signer
    // accepted a moment ago is refused again.
    Port_SettingTextSave("online_route_key", "not a key");
    EXPECT_FALSE(krvroute::decode(signer.Envelope(RoutePayload(kNow).dump()), kNow, {}, out));
    // Clears the saved key so that it does not reach later tests.
    Port_SettingsResetForTest();
}

struct UpdateCase {
    bool requireUpdate;
    int capability;
    const char *minimum;
    bool needsUpdate;
};

class RouteNeedsUpdate : public ::testing::TestWithParam<UpdateCase> {};

// Without the flag no update is needed, whatever the other two say. With it, either a capability
// above the supported one or a minimum above the running version is enough. The rows rely on a
// version that satisfies R3.7 but not R3.8 and on capability 1 being supported, so they have to
// move with those. A minimum that cannot be parsed also demands an update.
TEST_P(RouteNeedsUpdate, FollowsFlagCapabilityAndVersion) {
    krvroute::Policy p;
    p.requireUpdate = GetParam().requireUpdate;
    p.capability = GetParam().capability;
    p.minimum = GetParam().minimum;
    EXPECT_EQ(p.needsUpdate(), GetParam().needsUpdate);
}

INSTANTIATE_TEST_SUITE_P(Table, RouteNeedsUpdate,
                         ::testing::Values(UpdateCase{false, 5, "9.9", false}, UpdateCase{true, 2, "0.1", true},
                                           UpdateCase{true, 1, "0.1.39.6-R3.7", false},
                                           UpdateCase{true, 1, "0.1.39.6-R3.8", true},
                                           UpdateCase{true, 1, "garbage", true}));

// A code belongs to project 1 when it has exactly six characters and starts with '0'. "0ABCDEF"
// has seven and "01234" five, so both fall back to project 0, as does the empty text.
TEST(RouteCodes, ProjectOfARoomCode) {
    struct {
        const char *code;
        int project;
    } cases[] = {{"012345", 1}, {"A0BCDE", 0}, {"0ABCDEF", 0}, {"01234", 0}, {"", 0}, {"0abcde", 1}};
    for (auto &c : cases) EXPECT_EQ(krvroute::codeProject(c.code), c.project) << c.code;
    // A default policy carries no expiry and counts as fresh at both ends of the time range, so
    // having no document does not look like an outdated one.
    EXPECT_TRUE(krvroute::Policy{}.fresh(0));
    EXPECT_TRUE(krvroute::Policy{}.fresh(UINT64_MAX));
}

// `n` is the number of bytes wanted, so 2n digits must be present and no further hex digit may
// follow. "00ff0" therefore fails for two bytes, while "00ff-" passes because the hyphen ends the
// run. For zero bytes the empty text passes and "0" fails.
TEST(UpdateHelpers, HexBytes) {
    struct {
        const char *hex;
        size_t n;
        int result;
    } cases[] = {{"00ff", 2, 1}, {"A0bC", 2, 1}, {"a0b", 1, 0}, {"0g", 1, 0},   {"00ff0", 2, 0},
                 {"00ff-", 2, 1}, {"", 0, 1},    {"0", 0, 0},   {nullptr, 1, 0}, {"f", 1, 0}};
    for (auto &c : cases) {
        uint8_t out[4] = {};
        EXPECT_EQ(Upd_HexBytes(c.hex, out, c.n), c.result) << (c.hex ? c.hex : "null");
    }
    // Digits of either case are accepted, high half first: "A0bC" gives 0xa0 and then 0xbc.
    uint8_t out[2];
    ASSERT_EQ(Upd_HexBytes("A0bC", out, 2), 1);
    EXPECT_EQ(out[0], 0xa0);
    EXPECT_EQ(out[1], 0xbc);
}

// The result is -1, 0 or 1 for the order and -2 when either text is not a version. Fields compare
// as numbers, so R3.7 comes before R3.10. A text without a release part sorts before R1, and a
// missing last number counts as zero, which makes "r3" equal to "R3.0". Refused forms include a
// single number, five dotted fields, an "R" without digits, an empty field and a ten-digit field.
TEST(UpdateHelpers, VersionTexts) {
    struct {
        const char *a, *b;
        int order;
    } cases[] = {{"0.1.39.6-R3.7", "0.1.39.6-R3.7", 0}, {"v0.1.40", "0.1.39.6-R3.7", 1},
                 {"0.1.39.6", "0.1.39.6-R1", -1},       {"0.1.39.6 r3", "0.1.39.6-R3.0", 0},
                 {"0.1.39.6-R3.7", "0.1.39.6-R3.10", -1}, {"1", "0.9.9.9", -2},
                 {"0.1.39.6.1", "0.1", -2},             {"0.1-R", "0.1", -2},
                 {"", "0.1", -2},                       {"0.1", nullptr, -2},
                 {"1234567890", "1", -2},               {"0..1", "0.1", -2}};
    for (auto &c : cases) EXPECT_EQ(UpdateVer_Compare(c.a, c.b), c.order) << c.a;
    int parts[kUpdVersionFields];
    ASSERT_TRUE(UpdateVer_Parse("0.1.39.6-R3.7", parts));
    EXPECT_EQ(parts[2], 39);
    EXPECT_EQ(parts[4], 3);
    EXPECT_EQ(parts[5], 7);
    EXPECT_TRUE(UpdateVer_Parse("v0.1", parts));
    EXPECT_FALSE(UpdateVer_Parse("1", parts));
}

TEST(UpdateHelpers, DigestsSignaturesAndTheFlag) {
    char hex[kUpdSha256HexSize];
    UpdSha256_Hex("abc", 3, hex);
    EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    RouteSigner signer;
    // The signature covers this prefix line followed by the payload, not the payload alone.
    // `SignatureHex("hello")` adds the prefix itself, so the raw check has to be given the full
    // text.
    std::string text = "KRV-ONLINE-ROUTE-V1\nhello";
    uint8_t sig[kUpdSignatureBytes];
    ASSERT_EQ(Upd_HexBytes(signer.SignatureHex("hello").c_str(), sig, sizeof sig), 1);
    auto msg = reinterpret_cast<const uint8_t *>(text.data());
    EXPECT_EQ(UpdCrypto_Check(sig, signer.pub, msg, text.size()), 1);
    EXPECT_EQ(UpdCrypto_Check(sig, RouteSigner(9).pub, msg, text.size()), 0);
    // Leaving out the last byte must fail, which shows that the whole message length is covered.
    EXPECT_EQ(UpdCrypto_Check(sig, signer.pub, msg, text.size() - 1), 0);

    // With a verified update waiting, setting the flag starts no release check (no network here).
    Update_SetStateForTest(UPD_READY, "", "");
    // Brings the flag to a known 0, since the next call is checked for the value it replaces.
    Update_SetOnlineRequired(0);
    // The setter returns the previous flag, and a nonzero argument is stored as 1: passing 5
    // returns 0 and then reads back as 1.
    EXPECT_EQ(Update_SetOnlineRequired(5), 0);
    EXPECT_EQ(Update_OnlineRequired(), 1);
    EXPECT_EQ(Update_BlocksOnline(), 1);
    EXPECT_STREQ(Update_OnlineNote(),
                 "A game update is required for online play. Return to a menu to download it and restart.");
    EXPECT_EQ(Update_SetOnlineRequired(0), 1);
    EXPECT_EQ(Update_OnlineRequired(), 0);
    // Drops the forced READY state so that it does not carry over into other tests.
    Update_ResetForTest(nullptr);
}

}  // namespace
