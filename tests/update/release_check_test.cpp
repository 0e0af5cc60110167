// The release check, its reply scanner and notes, the transfers and the verified download, run
// against the fake release service on the loopback address.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "port/core/env.h"
#include "port/update/update.h"
#include "port/update/update_net.h"
#include "support/release_service.h"
#include "support/test_support.h"

namespace {

using loopkit::ReleaseService;
using loopkit::ReleaseSpec;
using Clock = std::chrono::steady_clock;
// Feeds the updater known inputs and checks what it answers. Literal tables go straight into the
// signature and reply-scanning helpers. The ReleaseCheck fixture then gives each test its own
// folder and release service, starts a check or download through the public calls, and polls the
// status until the work settles. What the updater logs is captured from stderr and compared too.
// The updater's state and the environment belong to the whole process, so variables are set first,
// then the environment is reset, and only then is the updater reset or asked to work.
constexpr int kWaitMs = 20000;

// The output is half as long as the text, so "af82" gives two bytes. A bad digit is reported by
// EXPECT and the buffer is still returned, because ASSERT cannot be used in a function that
// returns a value.
std::vector<uint8_t> FromHex(const char *hex) {
    std::vector<uint8_t> out(strlen(hex) / 2);
    EXPECT_EQ(Upd_HexBytes(hex, out.data(), out.size()), 1);
    return out;
}

TEST(UpdateSignatures, StandardVectorsAndChangedBytes) {
    struct {
        const char *pub, *msg, *sig;
    } cases[] = {
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    };
    for (auto &c : cases) {
        auto pub = FromHex(c.pub), msg = FromHex(c.msg), sig = FromHex(c.sig);
        EXPECT_EQ(UpdCrypto_Check(sig.data(), pub.data(), msg.data(), msg.size()), 1) << c.msg;
        // Flipping the lowest bit of the first message byte, for example 0x72 to 0x73, must be
        // enough to turn an accepted signature into a refused one.
        msg[0] ^= 1;
        EXPECT_EQ(UpdCrypto_Check(sig.data(), pub.data(), msg.data(), msg.size()), 0) << c.msg;
    }
    EXPECT_EQ(UpdCrypto_Check(nullptr, nullptr, nullptr, 0), 0);
}

TEST(UpdateSignatures, SignatureText) {
    // Two hex digits for each of 64 signature bytes make 128. White space around them is skipped,
    // but 127 digits, 129 digits or a stray leading letter refuse the whole text.
    std::string digits(128, 'a');
    struct {
        std::string text;
        int ok;
    } cases[] = {{digits, 1},           {"\n\n  " + digits + "\n", 1}, {digits + "a", 0},
                 {digits.substr(1), 0}, {"x" + digits, 0},             {"", 0}};
    uint8_t sig[kUpdSignatureBytes];
    for (auto &c : cases) EXPECT_EQ(updnet::SignatureFromText(c.text.c_str(), sig), c.ok) << c.text;
    EXPECT_EQ(updnet::SignatureFromText(nullptr, sig), 0);
}

std::string Str(const char *json) {
    char out[64];
    if (!updnet::js_string(json, out, sizeof out)) return "<none>";
    return out;
}

TEST(UpdateReply, StringsAndEscapes) {
    struct {
        const char *json, *text;
    } cases[] = {
        {R"("plain")", "plain"},
        {R"(  "a\"b\\c\/")", "a\"b\\c/"},
        {R"("\n\t\r\b\f")", "\n\t\r\b\f"},
        {R"("\u00e9")", "\xc3\xa9"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {R"("\ud83dx")", "\xed\xa0\xbdx"},       // a lone surrogate keeps its three-byte form
        {R"("\u01zz")", "\xc4\x80"},              // a non-hex digit counts as 0: U+0100
        {R"("ab\u00)", "ab"},                     // cut short by the end of the reply
        {R"("ab\)", "ab"},
        {R"("open)", "open"},
        {"12", "<none>"},
    };
    for (auto &c : cases) EXPECT_EQ(Str(c.json), c.text) << c.json;
    EXPECT_EQ(Str(nullptr), "<none>");
    // Output that does not fit is dropped a whole character at a time.
    char small[4];
    // Four bytes hold "a", one two-byte character and the terminator, so the second one is
    // dropped. The call still returns 1: a shortened text is not a failure.
    ASSERT_EQ(updnet::js_string(R"("a\u00e9\u00e9")", small, sizeof small), 1);
    EXPECT_STREQ(small, "a\xc3\xa9");
    // After "ab" one byte is free besides the terminator. The two-byte character needs both, so
    // none of it is written, and the text stays valid UTF-8.
    ASSERT_EQ(updnet::js_string(R"("ab\u00e9")", small, sizeof small), 1);
    EXPECT_STREQ(small, "ab");
}

TEST(UpdateReply, MembersAndAssets) {
    // The members before the wanted one are there to mislead a simple search: a brace inside a
    // string, nested values, a space before a colon and a signed number with an exponent. The
    // asset list likewise starts with another name, so the match has to be made by name and not by
    // position.
    std::string text = R"({"skip":{"a":[1,{"b":"}"}],"c":null},"tag_name" : "v1.0","n":-1.5e3,)"
                        R"("assets":[{"name":"other"},{"name":"Zarnoth-linux-x64.zip","size":12,)"
                        R"("browser_download_url":"https://h/z","digest":"sha256:)" +
                        std::string(64, 'A') + R"("}]})";
    EXPECT_EQ(Str(updnet::js_get(text.c_str(), "tag_name")), "v1.0");
    EXPECT_EQ(updnet::js_get(text.c_str(), "missing"), nullptr);
    EXPECT_EQ(updnet::js_get("[1]", "a"), nullptr);
    EXPECT_EQ(updnet::js_get(R"({"a" 1})", "a"), nullptr);
    // The literal is split so that \x01 becomes a real control byte, which a raw string would keep
    // as four characters. The damaged value ends the scan, even though "a" follows it.
    EXPECT_EQ(updnet::js_get(R"({"x":tr)" "\x01" R"(ue,"a":1})", "a"), nullptr);
    // The member "a" sits behind 5000 brackets that are not closed. The scan must return null
    // instead of finding it at that depth.
    std::string deep = R"({"x":)" + std::string(5000, '[') + R"(,"a":1})";
    EXPECT_EQ(updnet::js_get(deep.c_str(), "a"), nullptr);

    UpdAsset asset;
    updnet::js_asset(text.c_str(), "Zarnoth-linux-x64.zip", &asset);
    EXPECT_STREQ(asset.url, "https://h/z");
    EXPECT_EQ(asset.size, 12);
    // The digest comes out with its letters as the reply wrote them: upper case is not folded
    // here.
    EXPECT_EQ(std::string(asset.sha), std::string(64, 'A'));

    // A digest of the wrong kind or length costs only the digest and keeps the size. A missing
    // size, a missing address, or a size beyond 64 bits (twenty nines, where the largest value has
    // 19 digits) leaves both size and digest empty.
    struct {
        std::string members;
        int64_t size;
        bool sha;
    } cases[] = {
        {R"("size":5,"browser_download_url":"u","digest":"sha512:)" + std::string(64, 'a') + "\"", 5, false},
        {R"("size":5,"browser_download_url":"u","digest":"sha256:)" + std::string(63, 'a') + "\"", 5, false},
        {R"("size":5,"browser_download_url":"u","digest":"sha256:)" + std::string(65, 'a') + "\"", 5, false},
        {R"("browser_download_url":"u","digest":"sha256:)" + std::string(64, 'a') + "\"", 0, false},
        {R"("size":99999999999999999999,"browser_download_url":"u")", 0, false},
        {R"("size":5,"digest":"sha256:)" + std::string(64, 'a') + "\"", 0, false},
    };
    for (auto &c : cases) {
        std::string json = R"({"assets":[{"name":"z",)" + c.members + "}]}";
        // The same asset is reused without being cleared, so js_asset has to empty it itself. The
        // first row would otherwise still show the 64 digits from the check above, and the fourth
        // row the size 5 of the row before.
        updnet::js_asset(json.c_str(), "z", &asset);
        EXPECT_EQ(asset.size, c.size) << c.members;
        EXPECT_EQ(asset.sha[0] != 0, c.sha) << c.members;
    }
    updnet::js_asset(R"({"assets":[{"name":"z","size":1,"browser_download_url":"u"})", "y", &asset);
    EXPECT_EQ(asset.url[0], 0);
}

// A release folder under the test's temporary folder, the service, and the switches that point
// the game at both.
class ReleaseCheck : public ::testing::Test {
protected:
    // The service is created before the variables because its certificate path and address are
    // only known then. The environment reset follows the last variable, and the updater reset
    // comes after that, so the updater starts from this test's settings.
    void SetUp() override {
        dir_ = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        root_ = dir_ + "/game/";
        mkdir(root_.c_str(), 0755);
        Test_WriteFile(root_ + "Zarnoth.dat", "data");
        // Installing depends on a program of this name in the release folder; CannotInstallReasons
        // removes it to see the offer turn into a refusal.
        Test_WriteFile(root_ + "Zarnoth", "program");
        service_ = std::make_unique<ReleaseService>(dir_);
        setenv("KRV_RENDER_TEST", "1", 1);
        setenv("KRV_SIGNAL_TEST_CA", service_->CaPath().c_str(), 1);
        setenv("QOR_UPDATE_API", service_->ApiBase().c_str(), 1);
        // These two may be inherited from the shell or left by an earlier test. The first would
        // send transfers through the curl program, the second would replace the real status with a
        // preview.
        unsetenv("QOR_MATCH_CURL");
        unsetenv("KRV_UPDATE_NOTICE_TEST");
        Port_EnvResetForTest();
        Update_ResetForTest(root_.c_str());
    }
    // The updater is reset first, while the service still exists, since service_ is destroyed only
    // after TearDown returns. QOR_MATCH_CURL is cleared here for the tests that set it and do not
    // clear it themselves.
    void TearDown() override {
        Update_ResetForTest(nullptr);
        unsetenv("QOR_UPDATE_API");
        unsetenv("QOR_MATCH_CURL");
        Port_EnvResetForTest();
    }
    UpdateStatus Status() {
        UpdateStatus s;
        Update_Status(&s);
        return s;
    }
    // Waits until the state leaves the working states (checking, downloading, verifying).
    UpdateStatus Settled() {
        // The result of the wait is not used. If the time runs out, the caller gets the working
        // state as it stands and its own comparison fails, showing where the updater got stuck.
        loopkit::LoopServer::WaitFor(
            [&] {
                int s = Status().state;
                return s != UPD_CHECKING && s != UPD_DOWNLOADING && s != UPD_VERIFYING;
            },
            kWaitMs);
        return Status();
    }
    // Settled counts an idle updater as settled, so this relies on Update_Check having changed the
    // state by the time it returns.
    UpdateStatus Check() {
        Update_Check();
        return Settled();
    }
    bool InUpdate(const char *name) { return Test_FileExists(root_ + "update/" + name); }

    std::string dir_, root_;
    // Held by pointer so that a test can swap in a fresh service with nothing published, as States
    // does for each row.
    std::unique_ptr<ReleaseService> service_;
};

TEST_F(ReleaseCheck, States) {
    const std::string notSigned =
        "The release is not signed (no Zarnoth-linux-x64.zip.sig), so the game will not install it. Download it by hand.";
    struct Case {
        const char *name;
        std::function<void(ReleaseService &)> publish;
        int state;
        const char *latest;
        int canInstall;
        std::string reason;  // `cannot`, or `why` when failed
        // Looked for as a part of the captured output. The newline at the end of the "older" row
        // demands that the line stops after the version, while the "word tag" row expects a remark
        // behind it.
        const char *log;
    } cases[] = {
        {"newer", [](ReleaseService &s) { s.Publish({}); }, UPD_AVAILABLE, "0.1.39.7", 1, "",
         "the newest release is v0.1.39.7, this is 0.1.39.6-R3.7: an update is available"},
        {"word tag", [](ReleaseService &s) { ReleaseSpec r; r.tag = "beta"; s.Publish(r); }, UPD_NONE, "", 0, "",
         "the newest release is beta, this is 0.1.39.6-R3.7 (no update is offered)"},
        {"older", [](ReleaseService &s) { ReleaseSpec r; r.tag = "0.1.39.6-R3.6"; s.Publish(r); }, UPD_NONE, "", 0, "",
         "this is 0.1.39.6-R3.7\n"},
        {"not signed", [](ReleaseService &s) { ReleaseSpec r; r.listSignature = false; s.Publish(r); }, UPD_AVAILABLE,
         "0.1.39.7", 0, notSigned, "qor: update: The release is not signed"},
        {"no tag", [](ReleaseService &s) { s.SetLatestReply(R"({"name":"v9.0"})"); }, UPD_FAILED, "", 0,
         "Could not check for updates. Check your connection and try again.", "qor: update: Could not check"},
        {"oversized reply",
         [](ReleaseService &s) {
             // The filler alone is kUpdReplyMax characters, so the JSON around it takes the reply
             // over the limit. The tag is a good one, which leaves the size as the reason to fail.
             s.SetLatestReply(R"({"tag_name":"v0.1.39.7","body":")" + std::string(kUpdReplyMax, 'x') + "\"}");
         },
         UPD_FAILED, "", 0, "Could not check for updates. Check your connection and try again.",
         "qor: update: Could not check"},
        {"not found", [](ReleaseService &) {}, UPD_FAILED, "", 0,
         "Could not check for updates. Check your connection and try again.", "qor: update: Could not check"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service keeps one row's replies out of the next; the "not found" row depends on
        // that, as it publishes nothing. The path and address have to be read again because they
        // belong to the new service.
        service_ = std::make_unique<ReleaseService>(dir_);
        setenv("KRV_SIGNAL_TEST_CA", service_->CaPath().c_str(), 1);
        setenv("QOR_UPDATE_API", service_->ApiBase().c_str(), 1);
        Port_EnvResetForTest();
        // Needed for each row, because Update_Check does its work only once until the updater is
        // reset.
        Update_ResetForTest(root_.c_str());
        c.publish(*service_);
        ::testing::internal::CaptureStderr();
        // The capture ends once the state has settled, so the updater must write its log line
        // before it shows the final state.
        UpdateStatus s = Check();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.state, c.state);
        EXPECT_STREQ(s.current, "0.1.39.6 R3.7");
        EXPECT_NE(err.find(c.log), std::string::npos) << err;
        // When no update is offered, the remaining columns are not compared; those rows only fill
        // them with empty values.
        if (c.state == UPD_NONE) continue;
        EXPECT_STREQ(s.latest, c.latest);
        EXPECT_EQ(s.canInstall, c.canInstall);
        // The explanation is in a different field for each outcome: `why` for a failed check,
        // `cannot` for a release that was found but cannot be installed.
        EXPECT_EQ(c.state == UPD_FAILED ? s.why : s.cannot, c.reason);
    }
}

TEST_F(ReleaseCheck, CannotInstallReasons) {
    service_->Publish({});
    remove((root_ + "Zarnoth").c_str());
    UpdateStatus s = Check();
    EXPECT_EQ(s.state, UPD_AVAILABLE);
    EXPECT_EQ(s.canInstall, 0);
    EXPECT_STREQ(s.cannot, "The program is not named Zarnoth: update it by hand.");
    // Without the right to install, a download is never started.
    Update_Download();
    // The state is read at once, without waiting: a refused download must not have entered a
    // working state at all.
    EXPECT_EQ(Status().state, UPD_AVAILABLE);
}

TEST_F(ReleaseCheck, CheckStartsOnceAndRechecksOnlyWhenSettled) {
    ReleaseSpec r;
    // The tag equals the running version, so the check ends with no offer and each check costs
    // exactly one request. That lets the request counts below stand for the number of checks.
    r.tag = "0.1.39.6-R3.7";
    service_->Publish(r);
    EXPECT_EQ(Check().state, UPD_NONE);
    Update_Check();  // never again after the first
    EXPECT_EQ(Settled().state, UPD_NONE);
    EXPECT_EQ(service_->Server().Requests().size(), 1u);
    Update_Recheck();
    EXPECT_EQ(Settled().state, UPD_NONE);
    EXPECT_EQ(service_->Server().Requests().size(), 2u);
}

TEST_F(ReleaseCheck, NotesByLocale) {
    ReleaseSpec r;
    // The text before the first marker is the fallback for a locale without a block, such as "fr".
    // One block uses CRLF and the other LF, and neither kind of line end may show up in the chosen
    // text.
    r.body = "English text.\r\n\r\n<!-- krv-update:pt-BR\r\nTexto em portugu\xc3\xaas.\n-->\n"
             "<!-- krv-update:es\nTexto en espa\xc3\xb1ol.\n-->";
    service_->Publish(r);
    ASSERT_EQ(Check().state, UPD_AVAILABLE);
    char out[256];
    struct {
        const char *locale;
        size_t size;
        const char *text;
    } cases[] = {
        {"pt-BR", sizeof out, "Texto em portugu\xc3\xaas."}, {"es", sizeof out, "Texto en espa\xc3\xb1ol."},
        {"en", sizeof out, "English text."},                {"fr", sizeof out, "English text."},
        {"pt-BR", 18, "Texto em portugu"},                  {"es", 1, ""},
    };
    // With 18 bytes for pt-BR, "Texto em portugu" takes 16. The next character needs two more plus
    // the terminator, 19 in all, so it is left out whole. A size of 1 leaves room for the
    // terminator only.
    for (auto &c : cases) {
        Update_NotesFor(c.locale, out, c.size);
        EXPECT_STREQ(out, c.text) << c.locale << " " << c.size;
    }
    // Update_Notes gives the body as published, markers and carriage returns included; picking a
    // locale is left to Update_NotesFor.
    Update_Notes(out, sizeof out);
    EXPECT_EQ(std::string(out), r.body);
}

struct DownloadCase {
    const char *name;
    // Gets a default release and alters it, so a row names only what differs from a good one.
    std::function<void(ReleaseSpec &)> change;
    int state;
    const char *why;
    // Sends the check and the download of this row through the curl program instead of the
    // library.
    bool program = false;
};

class ReleaseDownload : public ReleaseCheck, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(ReleaseDownload, EndsVerifiedOrLeavesNothing) {
    const DownloadCase &c = GetParam();
    ReleaseSpec r;
    c.change(r);
    service_->Publish(r);
    if (c.program) {
        setenv("QOR_MATCH_CURL", "1", 1);
        Port_EnvResetForTest();
    }
    // The broken releases must pass the check and be offered as installable too. Their faults may
    // only come to light during the download, which is the part under test.
    ASSERT_EQ(Check().state, UPD_AVAILABLE);
    ASSERT_EQ(Status().canInstall, 1);
    ::testing::internal::CaptureStderr();
    Update_Download();
    UpdateStatus s = Settled();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.state, c.state) << err;
    // Checked for both outcomes: the partial file must be gone after a good download as well as
    // after a failed one.
    EXPECT_FALSE(InUpdate("Zarnoth-linux-x64.zip.part"));
    if (c.state == UPD_READY) {
        EXPECT_EQ(Test_ReadFile(root_ + "update/Zarnoth-linux-x64.zip"), r.archive);
        EXPECT_EQ(s.got, s.total);
        EXPECT_NE(err.find("qor: update: Zarnoth-linux-x64.zip downloaded and verified (signature good, sha256 "),
                  std::string::npos)
            << err;
    } else {
        // The archive may carry its final name only once it is verified, so a failed download must
        // leave nothing under that name.
        EXPECT_FALSE(InUpdate("Zarnoth-linux-x64.zip"));
        EXPECT_EQ(std::string(s.why), c.why);
        EXPECT_NE(err.find(std::string("qor: update: ") + c.why), std::string::npos) << err;
    }
}

std::string Incomplete(long long got, long long listed) {
    return "The download is incomplete (" + std::to_string(got) + " of " + std::to_string(listed) +
           " bytes). Try again later.";
}

const char *kBadSignature =
    "The archive's signature is NOT valid: it was not signed with this game's release key, so nothing was installed. "
    "Download the release from its page only if you trust where it comes from.";
const char *kFailed = "The download failed (no connection, or it was cut off). Try again later.";
const char *kUnreadableSignature =
    "The release's signature (Zarnoth-linux-x64.zip.sig) could not be downloaded or read. Try again later.";
// The table keeps only a pointer to this text, so the string has to live as long as the program. A
// temporary returned by Incomplete would be gone before the tests run.
const std::string kShortBy1 = Incomplete(70000, 70001);

// A listed digest is optional but binding: without one the signature is enough, while one that
// differs fails the download. An archive one byte under the listed size is reported as incomplete,
// but one byte over fails the transfer itself. The row names use underscores because GoogleTest
// accepts only letters, digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(
    States, ReleaseDownload,
    ::testing::Values(
        DownloadCase{"signed", [](ReleaseSpec &) {}, UPD_READY, ""},
        DownloadCase{"redirected", [](ReleaseSpec &r) { r.serve = ReleaseSpec::Serve::Redirect; }, UPD_READY, ""},
        DownloadCase{"no_digest", [](ReleaseSpec &r) { r.digest = "none"; }, UPD_READY, ""},
        DownloadCase{"curl_program", [](ReleaseSpec &r) { r.serve = ReleaseSpec::Serve::Redirect; }, UPD_READY, "",
                     true},
        DownloadCase{"other_key", [](ReleaseSpec &r) { r.signerSeed = 0x11; }, UPD_FAILED, kBadSignature},
        DownloadCase{"shorter_than_listed", [](ReleaseSpec &r) { r.listedSize = 70001; }, UPD_FAILED,
                     kShortBy1.c_str()},
        DownloadCase{"longer_than_listed", [](ReleaseSpec &r) { r.listedSize = 69999; }, UPD_FAILED, kFailed},
        DownloadCase{"cut_off", [](ReleaseSpec &r) { r.serve = ReleaseSpec::Serve::Short; }, UPD_FAILED, kFailed},
        DownloadCase{"missing_archive", [](ReleaseSpec &r) { r.serve = ReleaseSpec::Serve::Missing; }, UPD_FAILED,
                     kFailed},
        DownloadCase{"digest_differs",
                     [](ReleaseSpec &r) { r.digest = "sha256:" + std::string(64, '0'); }, UPD_FAILED,
                     "The download is damaged: its SHA-256 is not the digest the release page lists. Try again later."},
        DownloadCase{"signature_too_long", [](ReleaseSpec &r) { r.signatureText = std::string(129, 'a'); },
                     UPD_FAILED, kUnreadableSignature},
        DownloadCase{"signature_over_limit", [](ReleaseSpec &r) { r.signatureText = std::string(4096, ' '); },
                     UPD_FAILED, kUnreadableSignature}),
    [](const ::testing::TestParamInfo<DownloadCase> &info) { return std::string(info.param.name); });

TEST_F(ReleaseCheck, RecheckWhileDownloadingDoesNothingAndStopEndsTheTransfer) {
    ReleaseSpec r;
    r.serve = ReleaseSpec::Serve::Slow;
    service_->Publish(r);
    ASSERT_EQ(Check().state, UPD_AVAILABLE);
    Update_Download();
    ASSERT_TRUE(loopkit::LoopServer::WaitFor(
        [&] {
            // The signature's path contains ".zip" as well, so it is excluded. The wait has to end
            // on the archive's own request, which proves that the slow transfer has begun.
            for (auto &q : service_->Server().Requests())
                if (q.path.find(".zip") != std::string::npos && q.path.find(".sig") == std::string::npos) return true;
            return false;
        },
        kWaitMs));
    size_t seen = service_->Server().Requests().size();
    Update_Recheck();
    Update_Check();
    EXPECT_EQ(Status().state, UPD_DOWNLOADING);
    EXPECT_EQ(service_->Server().Requests().size(), seen);
    auto start = Clock::now();
    ::testing::internal::CaptureStderr();
    Update_ResetForTest(root_.c_str());
    ::testing::internal::GetCapturedStderr();
    // The slow reply is still running here, so the reset has to break the transfer off and not
    // wait for its end.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(InUpdate("Zarnoth-linux-x64.zip"));
}

TEST_F(ReleaseCheck, TransfersRefuseOtherAddressesAndBodiesOverTheLimit) {
    struct {
        std::string url;
        bool allowed;
    } urls[] = {
        {"https://releases.example/x", true}, {"http://127.0.0.1:9/x", true},   {"http://releases.example/x", false},
        {"ftp://releases.example/x", false},  {"file:///etc/passwd", false},    {"https://a b", false},
        {"https://", false},                  {"https://x/" + std::string(2100, 'a'), false}, {"", false},
    };
    for (auto &u : urls) EXPECT_EQ(updnet::UrlAllowed(u.url.c_str()), u.allowed) << u.url;
    EXPECT_FALSE(updnet::UrlAllowed(nullptr));

    service_->Server().SetReply("/ten", {200, "0123456789"});
    // The target is a loopback address, which UrlAllowed accepts when it is asked for directly.
    service_->Server().SetReply("/to-http", {302, "", "http://127.0.0.1:" + std::to_string(service_->Server().Port()) + "/ten"});
    // The library goes first because the variable, once set, stays set until TearDown.
    for (bool program : {false, true}) {
        SCOPED_TRACE(program ? "curl program" : "library");
        if (program) setenv("QOR_MATCH_CURL", "1", 1);
        Port_EnvResetForTest();
        char *mem = nullptr;
        size_t len = 0;
        ::testing::internal::CaptureStderr();
        // The limit itself is already too much: ten bytes pass with a limit of 11 and are refused
        // with 10. On success the caller owns the buffer and releases it with free.
        ASSERT_EQ(updnet::http_get(service_->Url("/ten").c_str(), 1, nullptr, &mem, &len, 11), 1);
        EXPECT_EQ(std::string(mem, len), "0123456789");
        free(mem);
        EXPECT_EQ(updnet::http_get(service_->Url("/ten").c_str(), 1, nullptr, &mem, &len, 10), 0);
        // mem still held the address freed above, so http_get must set it to null itself when it
        // fails. Nothing is left to free in that case.
        EXPECT_EQ(mem, nullptr);
        // A redirect to plain http is never followed.
        EXPECT_EQ(updnet::http_get(service_->Url("/to-http").c_str(), 0, nullptr, &mem, &len, 100), 0);
        EXPECT_EQ(updnet::http_get(service_->Url("/nothing").c_str(), 0, nullptr, &mem, &len, 100), 0);
        ::testing::internal::GetCapturedStderr();
    }
}

// Only a test program trusts the tests' key, and only while its service says so; otherwise the
// program has its built-in key alone (none yet): a signed release is offered by hand only, and
// plain http is never fetched, not even from the loopback address.
TEST_F(ReleaseCheck, WithoutTheTestServiceNoKeyIsTrustedAndOnlyHttpsIsFetched) {
    uint8_t key[kUpdPublicKeyBytes];
    ASSERT_EQ(updnet::ReleaseKey(key), 1);
    const loopkit::ReleaseSigner signer;
    EXPECT_EQ(std::vector<uint8_t>(key, key + sizeof key), std::vector<uint8_t>(signer.pub, signer.pub + sizeof key))
        << "release_test_key.h no longer holds the signer's public half";
    EXPECT_TRUE(updnet::UrlAllowed("http://127.0.0.1:9/x"));

    for (const char *rules : {static_cast<const char *>(nullptr), "not a key", "0d75"}) {
        SCOPED_TRACE(rules ? rules : "null");
        // Trust is given back before each row, so it is the refused value of that row that takes
        // it away. "0d75" is good hex but only two bytes long.
        updnet::TrustTestService(kReleaseTestKeyHex);
        EXPECT_EQ(updnet::TrustTestService(rules), 0);
        EXPECT_FALSE(updnet::TestService());
        EXPECT_EQ(updnet::ReleaseKey(key), 0);
        EXPECT_FALSE(updnet::UrlAllowed("http://127.0.0.1:9/x"));
        EXPECT_FALSE(updnet::UrlAllowed("http://[::1]:9/x"));
        EXPECT_TRUE(updnet::UrlAllowed("https://releases.example/x"));
    }
    service_->Publish({});
    UpdateStatus s = Check();
    EXPECT_EQ(s.state, UPD_AVAILABLE);
    EXPECT_EQ(s.canInstall, 0);
    EXPECT_STREQ(s.cannot,
                 "This build has no update key: it cannot install updates itself. Download the release by hand.");
    Update_Download();
    EXPECT_EQ(Status().state, UPD_AVAILABLE);
    EXPECT_FALSE(InUpdate("Zarnoth-linux-x64.zip.part"));
    // Trust is shared by the whole process, so later tests need it back. Since it was dropped only
    // EXPECT has been used, which does not leave the test early, so this line is reached even
    // after a failure.
    EXPECT_EQ(updnet::TrustTestService(kReleaseTestKeyHex), 1);
}

TEST_F(ReleaseCheck, NoticePreview) {
    setenv("KRV_UPDATE_NOTICE_TEST", "1", 1);
    Test_WriteFile(dir_ + "/notes.txt", "Preview notes.\n<!-- krv-update:es\nNotas.\n-->");
    setenv("KRV_UPDATE_NOTES_FILE", (dir_ + "/notes.txt").c_str(), 1);
    Port_EnvResetForTest();
    // No check is started: with the variable set, the status itself reports a ready update, under
    // the running version's own number.
    UpdateStatus s = Status();
    EXPECT_EQ(s.state, UPD_READY);
    EXPECT_EQ(s.canInstall, 1);
    EXPECT_STREQ(s.latest, "0.1.39.6 R3.7");
    char out[64];
    Update_NotesFor("es", out, sizeof out);
    EXPECT_STREQ(out, "Notas.");
    // TearDown does not clear these two, so they are removed here before the next test can pick
    // them up.
    unsetenv("KRV_UPDATE_NOTICE_TEST");
    unsetenv("KRV_UPDATE_NOTES_FILE");
    Port_EnvResetForTest();
}

}  // namespace
