// Release asset downloads from a loopback TLS server (the test CA handed to curl), the package
// digest, and language packs installed beside a base installation of the synthetic disc: the pack's
// listed files inflated, the others linked or copied from the base, every failure with its text.
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/base_data.h"
#include "common/sha1.h"
#include "launcher/download.h"
#include "launcher/extract.h"
#include "launcher/install_worker.h"
#include "launcher/installed.h"
#include "launcher/language_pack.h"
#include "launcher/profile.h"
#include "launcher/stop.h"
#include "port/update/update_sign.h"
#include "support/language_pack_file.h"
#include "support/loop_server.h"
#include "support/test_support.h"
#include "synth_disc.h"

namespace {
using Strings = std::vector<std::string>;
// Must equal the "/repo" base handed to the downloader plus "/releases/download/", the tag in
// kLanguagePackTag and a slash. The loopback server answers by exact path, so a changed tag makes
// the download tests miss their replies.
const char kTagPath[] = "/repo/releases/download/krv-language-packs-b14rev2-v1/";

// Progress lines from any thread; step lines as "@step <name>".
struct Recorder {
    std::mutex lock;
    Strings lines;
    // Atomic because check_cancel may read it on a worker thread while the test thread sets it.
    std::atomic<bool> cancel{false};
    void Add(const std::string &line) {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
    }
    // Returns a copy taken under the lock, so a test can walk it while other threads still add
    // lines. Lines pile up over the recorder's life: a second run with the same Recorder appends
    // to the first run's.
    Strings Lines() {
        std::lock_guard<std::mutex> hold(lock);
        return lines;
    }
    // The three callbacks hold a pointer to this Recorder, which therefore has to outlive the sink
    // and each thread using it. Cancellation arrives as a Stop thrown from inside check_cancel, so
    // it unwinds the code that asked.
    InstallSink Sink() {
        InstallSink sink;
        sink.say = [this](const std::string &l) { Add(l); };
        sink.step = [this](const std::string &n) { Add("@step " + n); };
        sink.check_cancel = [this] {
            if (cancel.load()) throw Stop("INSTALL_CANCELLED");
        };
        return sink;
    }
};

// Catches Stop alone; another exception type escapes to the test framework. The success text is a
// phrase rather than an empty string, so a Stop with no text still differs from success. A fatal
// assertion inside `run` leaves just that lambda, and this then returns "(no failure)" although
// the test has already failed.
std::string Failure(const std::function<void()> &run) {
    try {
        run();
    } catch (const Stop &e) {
        return e.what();
    }
    return "(no failure)";
}

std::string Sha256Hex(const std::string &bytes) {
    char hex[kUpdSha256HexSize];
    UpdSha256_Hex(bytes.data(), bytes.size(), hex);
    return hex;
}

// A line shorter than the prefix compares unequal and is dropped. The match is on the prefix
// alone, so "@package 1" would also select "@package 100".
Strings Only(const Strings &lines, const std::string &prefix) {
    Strings out;
    for (const std::string &l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

// Uses lstat so that a symbolic link reports its own inode and not its target's: a link to a base
// file cannot pass for a hard link. When the path is missing the struct stays zeroed, and a link
// count of 0 fails the tests' expected 1 or 2.
struct stat StatOf(const std::string &path) {
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

// The test process's curl children, zombies too.
int CurlChildren() {
    int found = 0;
    DIR *proc = opendir("/proc");
    // If /proc can't be opened the loop body is skipped and the count is 0.
    while (dirent *d = proc ? readdir(proc) : nullptr) {
        if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + d->d_name + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The stat line reads "pid (name) state ppid ...", and the name may itself hold spaces or
        // brackets, so the fields are parsed after the last ')'. For "4242 (curl) Z 4200 ..." that
        // gives state Z and parent 4200.
        size_t close = stat.rfind(')');
        // A process that ended between the directory read and the open leaves an empty string,
        // which has no ')' and is skipped here.
        if (close == std::string::npos || stat.find("(curl)") == std::string::npos) continue;
        int ppid = 0;
        char state;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid()) found++;
    }
    if (proc) closedir(proc);
    return found;
}

// --- Downloads. ---

class Downloads : public ::testing::Test {
protected:
    // The certificates come first because the server is given a raw pointer to them, and the
    // server before the override because its address is needed there.
    void SetUp() override {
        dir = Test_TempDir("downloads");
        pki = std::make_unique<loopkit::TestPki>(dir, "ca.pem");
        server = std::make_unique<loopkit::LoopServer>(loopkit::LoopServer::Kind::Http, pki.get());
        Download_UseTestServerForTest(server->Url("https", "/repo"), pki->CaPath());
    }
    // The address and program overrides are set through free functions, not on the fixture, so
    // they are handed back here instead of carrying into the next test of the same process.
    void TearDown() override {
        Download_UseTestServerForTest("", "");
        Download_SetProgramForTest("");
    }
    // Downloads `asset` of `size` bytes into the folder; the failure text or "".
    std::string Get(const std::string &asset, std::uint64_t size, Recorder &rec) {
        // The 0 and 55 are the progress span: a finished download ends on "@package 55". On
        // success this gives Failure's "(no failure)", which is what the tests compare with.
        return Failure(
            [&] { download_public_asset(dir + "/", kLanguagePackTag, asset, dest, size, 0, 55, rec.Sink()); });
    }
    // Checks the final name and the ".part" name the download is written under, since a failure
    // has to clear both.
    bool NothingLeft() { return !Test_FileExists(dest) && !Test_FileExists(dest + ".part"); }
    std::string dir, dest = Test_TempDir("downloads-dest") + "/pack.krvlang";
    // Declared before the server so that it is destroyed after it; the server was given its raw
    // pointer.
    std::unique_ptr<loopkit::TestPki> pki;
    std::unique_ptr<loopkit::LoopServer> server;
};

TEST(DownloadAddress, PercentEncodesAllButTheUnreservedBytes) {
    EXPECT_EQ(Download_Encode("pack (1).krvlang"), "pack%20%281%29.krvlang");
    EXPECT_EQ(Download_Encode("a~b-c_d.e"), "a~b-c_d.e");
    EXPECT_EQ(Download_Encode("a+b/c?d#%"), "a%2Bb%2Fc%3Fd%23%25");
    // Encoding works byte by byte with upper-case hex: the two UTF-8 bytes of one letter become
    // two escapes, and the control byte 0x01 keeps its leading zero.
    EXPECT_EQ(Download_Encode("\xC3\xA9\x01"), "%C3%A9%01");
    EXPECT_EQ(Download_AssetUrl("t", "x y"),
              "https://releases.example/zarnoth-project/zarnoth/releases/download/t/x%20y");
}

TEST_F(Downloads, AsksForTheEncodedNameAndClimbsToItsSpan) {
    const std::string body(300000, 'p');
    server->SetReply(std::string(kTagPath) + "pack%20%281%29.krvlang",
                     {200, body, "", -1, 0, "application/octet-stream"});
    server->SetReply(std::string(kTagPath) + "a~b", {200, "tilde", "", -1, 0, "application/octet-stream"});
    Recorder rec;
    ASSERT_EQ(Get("pack (1).krvlang", body.size(), rec), "(no failure)");
    EXPECT_EQ(Test_ReadFile(dest), body);
    EXPECT_FALSE(Test_FileExists(dest + ".part"));
    Strings package = rec.Lines();
    ASSERT_FALSE(package.empty());
    EXPECT_EQ(package.back(), "@package 55");
    // "@package " is 9 characters, so offset 9 is where the number begins. The comparison is
    // strict: a percentage reported twice in a row fails as well as one that goes back.
    for (size_t i = 1; i < package.size(); i++)
        EXPECT_LT(atoi(package[i - 1].c_str() + 9), atoi(package[i].c_str() + 9));
    // Same destination as before, so this download also has to replace a finished file. The path
    // checks below show the space and brackets escaped on the wire and the tilde left alone.
    ASSERT_EQ(Get("a~b", 5, rec), "(no failure)");
    EXPECT_EQ(Test_ReadFile(dest), "tilde");
    std::vector<loopkit::Request> requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, std::string(kTagPath) + "pack%20%281%29.krvlang");
    EXPECT_EQ(requests[1].path, std::string(kTagPath) + "a~b");
}

TEST_F(Downloads, FailuresLeaveNoFileBehind) {
    const std::string body(5000, 'b');
    const std::string path = kTagPath;
    // One byte under the expected 5000, and the next reply one byte over. The short one fails with
    // the bare text, the long one with curl's message after it.
    server->SetReply(path + "short", {200, body.substr(0, body.size() - 1), "", -1, 0, "application/octet-stream"});
    server->SetReply(path + "long", {200, body + "x", "", -1, 0, "application/octet-stream"});
    // "plain" and "moved" redirect to the same good file and differ in the scheme alone, so the
    // failure of "plain" comes from the step down from https to http and not from following a
    // redirect.
    server->SetReply(path + "plain", {302, "", server->Url("http", path + "ok"), -1, 0, "text/plain"});
    server->SetReply(path + "ok", {200, body, "", -1, 0, "application/octet-stream"});
    server->SetReply(path + "moved", {302, "", server->Url("https", path + "ok"), -1, 0, "text/plain"});
    struct {
        const char *asset;
        std::string failure;  // "" none; a text ending in ": " is followed by curl's own words
    } const cases[] = {
        {"missing", "PUBLIC_DOWNLOAD_FAILED: "},
        {"short", "PUBLIC_DOWNLOAD_FAILED"},
        {"long", "PUBLIC_DOWNLOAD_FAILED: "},
        {"plain", "PUBLIC_DOWNLOAD_FAILED: "},
        {"moved", ""},
    };
    for (const auto &c : cases) {
        // Older files are planted under both names so that NothingLeft proves their removal; with
        // an empty folder it would also hold for a download that cleaned up nothing.
        Test_WriteFile(dest, "an older file");
        Test_WriteFile(dest + ".part", "an older part");
        Recorder rec;
        std::string got = Get(c.asset, body.size(), rec);
        if (c.failure.empty()) {
            EXPECT_EQ(got, "(no failure)") << c.asset;
            EXPECT_EQ(Test_ReadFile(dest), body) << c.asset;
            continue;
        }
        EXPECT_TRUE(NothingLeft()) << c.asset;
        // The trailing space of the expected text selects the check: with it, the text is a prefix
        // and curl's "curl: (" must follow; without it, the whole text must match.
        if (c.failure.back() == ' ') {
            EXPECT_EQ(got.compare(0, c.failure.size(), c.failure), 0) << c.asset << ": " << got;
            EXPECT_NE(got.find("curl: ("), std::string::npos) << c.asset << ": " << got;
        } else {
            EXPECT_EQ(got, c.failure) << c.asset;
        }
    }
    Recorder rec;
    EXPECT_NE(Get("missing", 1, rec).find("404"), std::string::npos);
}

TEST_F(Downloads, OnlyHttpsOrATestServersLoopbackHttpAndTheCurlProgram) {
    Recorder rec;
    // Taken so that the last check can show the TLS server of the fixture was not contacted by any
    // of these attempts.
    const size_t before = server->Requests().size();
    Download_UseTestServerForTest("http://downloads.example/repo", "");
    EXPECT_EQ(Get("x", 1, rec), "PUBLIC_DOWNLOAD_FAILED: the download address is not https.");
    // A plain http server on the loopback address: a test program's only.
    loopkit::LoopServer plain(loopkit::LoopServer::Kind::Http);
    plain.SetReply(std::string(kTagPath) + "x", {200, "y", "", -1, 0, "application/octet-stream"});
    Download_UseTestServerForTest(plain.Url("http", "/repo"), "");
    EXPECT_EQ(Get("x", 1, rec), "(no failure)");
    // The successful download just above left its file in place, so the NothingLeft check after
    // this also shows that a missing tool clears an earlier result.
    Download_SetProgramForTest(dir + "/no-such-program");
    EXPECT_EQ(Get("x", 1, rec), "PUBLIC_DOWNLOAD_TOOL_MISSING");
    EXPECT_TRUE(NothingLeft());
    EXPECT_EQ(server->Requests().size(), before);
}

// --- The package digest. ---

TEST(PackageDigest, ReportsItsRangeOnceAndMatchesLibsodium) {
    // sodium_init gives 0 the first time, 1 when already initialised and -1 on failure, hence the
    // test for not negative.
    ASSERT_GE(sodium_init(), 0);
    const std::string dir = Test_TempDir("digest");
    std::string big(3u << 20, '\0');
    // The product is taken before the shift, and the cast keeps the low byte. The bytes vary over
    // the 3 MiB, so a block skipped or read out of order would change the digest, which a constant
    // fill could hide in part.
    for (size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i * 2654435761u >> 13);
    Test_WriteFile(dir + "/big", big);
    Test_WriteFile(dir + "/empty", "");
    for (const std::string &bytes : {big, std::string()}) {
        unsigned char raw[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(raw, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        char hex[2 * crypto_hash_sha256_BYTES + 1];
        sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
        Recorder rec;
        EXPECT_EQ(sha256_file(dir + (bytes.empty() ? "/empty" : "/big"), rec.Sink()), hex);
        Strings expected = {"@activity verify-package"};
        // The three values fit one report per MiB over a span from 55 to 65: 55 + 10 * 1/3 gives
        // 58, 55 + 10 * 2/3 gives 61, and the end is 65. The empty file reports the activity and
        // no percentage.
        if (!bytes.empty()) expected.insert(expected.end(), {"@package 58", "@package 61", "@package 65"});
        EXPECT_EQ(rec.Lines(), expected);
    }
    Recorder rec;
    // A missing package gives the text for an incomplete download, not a separate one for a file
    // that can't be opened.
    EXPECT_EQ(Failure([&] { sha256_file(dir + "/none", rec.Sink()); }), "LANGUAGE_DOWNLOAD_INCOMPLETE");
    rec.cancel = true;
    EXPECT_EQ(Failure([&] { sha256_file(dir + "/big", rec.Sink()); }), "INSTALL_CANCELLED");
}

// --- Packs. ---

const char *Name(bool english) { return english ? "English" : "Spanish"; }

// A base installation of one language made from the synthetic disc (its files where an install
// leaves them) and the other language, whose table shares the base's files but for its three
// programs and the files in `differ`: those its pack carries.
class Packs : public ::testing::Test {
protected:
    // programsTable is a member of the fixture and its address was handed out, so it is replaced
    // with null before the fixture is destroyed.
    void TearDown() override {
        LanguagePack_ResetForTest();
        Download_UseTestServerForTest("", "");
        BaseData_SetProgramsForTest(nullptr);
        Profile_ResetForTest();
        Extract_ResetForTest();
    }

    // The base gets the opposite language of the pack. A test may call this twice, with a new name
    // for a fresh folder: the profiles and the spec are rebuilt from nothing. `differ` is taken by
    // value because the program indices are appended to it.
    void Make(const std::string &name, bool packEnglish, std::vector<size_t> differ = {}) {
        english = packEnglish;
        disc = Synth_MakeDisc(Test_TempDir(name + "-disc"), !english);
        root = Test_TempDir(name) + "/";
        base = root + "gamedata/";
        folder = base + (english ? "languages/en/" : "languages/es/");
        const size_t files = disc.table.size();
        other = disc.table;
        // The order here must match `paths` below, as both are read with the same k.
        const size_t programs[3] = {files - 1, files - 8, files - 7};  // MDRV_512.40, KLX4.BIN, KLXP.BIN
        for (size_t p : programs) differ.push_back(p);
        // The prefix changes both the size and the CRC: "English " adds 8 bytes. The other
        // language thus differs from the base in each check made on these files.
        for (size_t i : differ) other[i] = std::string(Name(english)) + " " + other[i];
        DiscProfile profile = disc.profile;
        profile.name = english ? "English" : "LATINO";
        profile.marker = english ? "ENG" : "LATINO";
        profile.english = english;
        // The last table entry is the main program, whose bytes were just changed, so the hash
        // copied from the base's profile no longer fits and is taken again.
        profile.imageSha1 = Sha1_Of(other[files - 1].data(), other[files - 1].size());
        profile.verify.clear();
        // Written in table order, since a file's index is what ties its size and CRC here to its
        // path and its pack entry.
        for (const std::string &f : other) profile.verify.push_back({static_cast<std::uint32_t>(f.size()), Crc(f)});
        Profile_ResetForTest();
        ASSERT_TRUE(Profile_Add(disc.profile));
        ASSERT_TRUE(Profile_Add(profile));
        const char *paths[3] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};
        for (int k = 0; k < 3; k++) {
            const std::string &mine = disc.table[programs[k]], &theirs = other[programs[k]];
            // Column 1 holds the English values and column 0 the Spanish, whichever of the two is
            // the pack. For a Spanish pack col is 0, so the English base's values go to column 1.
            int col = english ? 1 : 0;
            programsTable[k] = {paths[k], {}, {}};
            programsTable[k].size[col] = static_cast<std::uint32_t>(theirs.size());
            programsTable[k].crc[col] = Crc(theirs);
            programsTable[k].size[1 - col] = static_cast<std::uint32_t>(mine.size());
            programsTable[k].crc[1 - col] = Crc(mine);
        }
        BaseData_SetProgramsForTest(programsTable);
        for (size_t i = 0; i < files; i++) Test_WriteFile(base + Path(i), disc.table[i]);
        Test_WriteFile(base + ".krv-language", english ? "es\n" : "en\n");
        Test_WriteFile(base + ".installed-krv-b14rev2", std::string("KRV B14 Rev2 ") + (english ? "LATINO" : "ENG") +
                                                            "; MDRV_512.40; native profile 7\n");
        // Checks the starting point: the base's language counts as installed and the pack's does
        // not. A fatal failure here returns from Make alone, not from the test that called it.
        ASSERT_TRUE(installed_language(root, !english));
        ASSERT_FALSE(installed_language(root, english));
        spec = packfile::Spec{};
        spec.english = english;
        spec.files = files;
        // Walking the table upwards gives entries in increasing file index, the order the index
        // reader insists on. With no extra `differ` there are three entries, at files - 8, files -
        // 7 and files - 1.
        for (size_t i = 0; i < files; i++)
            if (other[i] != disc.table[i]) spec.entries.push_back({static_cast<std::uint32_t>(i), other[i]});
    }

    static std::uint32_t Crc(const std::string &s) { return Crc32(0, s.data(), s.size()); }
    std::string Path(size_t i) const { return LanguagePack_Path(i, disc.profile.groupCount); }
    // The cache lies under the root, beside gamedata and not in it. The name has to agree with the
    // asset name in the row that Cache sets.
    std::string CachePath() const { return root + "mko/setup/cache/" + Name(english) + ".krvlang"; }

    // Puts the pack in the cache under its row, as a finished download leaves it.
    void Cache(const std::string &pack) {
        // Size and digest are taken from the bytes given, so a deliberately damaged pack still
        // passes the package check and fails later, at the rule under test.
        ASSERT_TRUE(LanguagePack_SetRowForTest(
            english, {std::string(Name(english)) + ".krvlang", pack.size(), Sha256Hex(pack)}));
        Test_WriteFile(CachePath(), pack);
    }

    // Runs the pack phase; records the data root and language its self-test saw.
    std::string Install(Recorder &rec, const std::function<void()> &selfTest = {}) {
        return Failure([&] {
            LanguagePack_Install(root, english, rec.Sink(), [&] {
                seenRoot = Extract_DataRoot();
                seenEnglish = Profile_English();
                // Puts the self-test in the same list as the progress lines, so that a test can
                // check what was said before and after it.
                rec.Add("(self-test)");
                if (selfTest) selfTest();
            });
        });
    }

    // Every file of the other language is in place with its bytes.
    void ExpectInstalled() {
        for (size_t i = 0; i < other.size(); i++) EXPECT_EQ(Test_ReadFile(folder + Path(i)), other[i]) << Path(i);
        EXPECT_TRUE(installed_language(root, english));
    }

    // The language of the pack; the base installation has the other one.
    bool english = true;
    SynthDisc disc;
    Strings other;
    // Kept in the fixture and not in Make, because its address has to stay valid after Make
    // returns.
    BaseProgram programsTable[3];
    std::string root, base, folder;
    packfile::Spec spec;
    std::string seenRoot;
    bool seenEnglish = false;
};

TEST_F(Packs, ListedFilesAreUnpackedAndTheOthersLinkedFromTheBase) {
    Make("packs-linked", true);
    ASSERT_EQ(spec.entries.size(), 3u);
    Cache(packfile::Build(spec));
    // Sets a known data root before the install, so the checks below can tell that it was put back
    // after the self-test.
    Extract_SetDataRoot(base, "");
    Recorder rec;
    ASSERT_EQ(Install(rec), "(no failure)");
    ExpectInstalled();
    const size_t files = other.size();
    for (size_t i = 0; i < files; i++) {
        struct stat st = StatOf(folder + Path(i));
        bool shared = other[i] == disc.table[i];
        // A hard link to the base's file makes the count 2, the base's name and the language
        // folder's; an unpacked file has 1. The inode check then shows the second name is the
        // base's own file.
        EXPECT_EQ(st.st_nlink, shared ? 2u : 1u) << Path(i);
        EXPECT_EQ(st.st_ino == StatOf(base + Path(i)).st_ino, shared) << Path(i);
    }
    EXPECT_EQ(Test_ReadFile(folder + ".krv-language"), "en\n");
    EXPECT_EQ(Test_ReadFile(folder + ".installed-krv-b14rev2"), "KRV B14 Rev2 ENG; MDRV_512.40; native profile 7\n");
    EXPECT_FALSE(Test_FileExists(CachePath()));
    // The self-test ran on the language folder in its language; both were put back.
    EXPECT_EQ(seenRoot, folder);
    EXPECT_TRUE(seenEnglish);
    EXPECT_EQ(Extract_DataRoot(), base);
    EXPECT_FALSE(Profile_English());

    Strings lines = rec.Lines();
    Strings head(lines.begin(), lines.begin() + 5);
    // A cached pack still announces the download activity, then goes to the digest check and to
    // 65. No server is set up here, so the bytes come from the cache alone.
    EXPECT_EQ(head, (Strings{"@step Language package", "@package 0", "@activity download", "@activity verify-package",
                             "@package 65"}));
    Strings tail(lines.end() - 3, lines.end());
    // The "installed and verified" line comes before the self-test and 100 after it, so the former
    // does not mean the install is complete.
    EXPECT_EQ(tail, (Strings{"@ok English text and voices installed and verified", "(self-test)", "@package 100"}));
    // The count covers the whole table, linked files as well as unpacked ones.
    EXPECT_EQ(Only(lines, "@files ").back(), "@files " + std::to_string(files) + " " + std::to_string(files));
    EXPECT_EQ(Only(lines, "@package 100").size(), 1u);

    // Another run over the folder finds every file in place and writes none.
    const ino_t program = StatOf(folder + "disc/MDRV_512.40").st_ino;
    // Cached again because the first run deleted the pack once it was installed.
    Cache(packfile::Build(spec));
    ASSERT_EQ(Install(rec), "(no failure)");
    // An unchanged inode shows the file was not replaced by a newly written one.
    EXPECT_EQ(StatOf(folder + "disc/MDRV_512.40").st_ino, program);
    ExpectInstalled();
}

TEST_F(Packs, SharedFilesAreCopiedWhenLinksFail) {
    Make("packs-copied", false, {2});
    Cache(packfile::Build(spec));
    // Forces the copy path, which a temporary folder on one file system would otherwise not reach.
    // A count of 1 on each file below then means separate copies, shared files included.
    LanguagePack_FailLinksForTest(true);
    Recorder rec;
    ASSERT_EQ(Install(rec), "(no failure)");
    ExpectInstalled();
    for (size_t i = 0; i < other.size(); i++) EXPECT_EQ(StatOf(folder + Path(i)).st_nlink, 1u) << Path(i);
    EXPECT_EQ(Test_ReadFile(folder + ".installed-krv-b14rev2"), "KRV B14 Rev2 LATINO; MDRV_512.40; native profile 7\n");
    EXPECT_EQ(Only(rec.Lines(), "@ok "), Strings{"@ok Spanish text and voices installed and verified"});
}

TEST_F(Packs, PackedSizeMayExceedTheUnpackedByOneMebibyteAtMost) {
    Make("packs-slack", true);
    packfile::Entry &e = spec.entries.back();
    const size_t deflated = packfile::Deflate(e.bytes, spec.level).size();
    // Pads the deflated data to exactly the unpacked size plus 1 MiB. With 100 bytes unpacked and
    // 60 deflated, the padding is 100 + 1048576 - 60 = 1048616 and the packed size 1048676, the
    // largest accepted.
    e.padding = e.bytes.size() + (1u << 20) - deflated;
    Cache(packfile::Build(spec));
    Recorder rec;
    ASSERT_EQ(Install(rec), "(no failure)");
    ExpectInstalled();

    // A fresh installation, as the files unpacked above would otherwise be found in place. The
    // padding below is one byte more, which is enough to be refused.
    Make("packs-slack-over", true);
    packfile::Entry &over = spec.entries.back();
    over.padding = over.bytes.size() + (1u << 20) - packfile::Deflate(over.bytes, spec.level).size() + 1;
    Cache(packfile::Build(spec));
    EXPECT_EQ(Install(rec), "English language pack does not match KRV B14 Rev2.");
    // Nothing was unpacked, and the pack stays for the next run.
    EXPECT_FALSE(Test_FileExists(folder + "disc/MDRV_512.40"));
    EXPECT_TRUE(Test_FileExists(CachePath()));
}

// The header and index over bytes in memory, each rule broken once.
TEST_F(Packs, HeaderAndIndexRulesEachFailWithTheirText) {
    Make("packs-index", false);
    PackLanguage language;
    ASSERT_TRUE(LanguagePack_Language(false, &language));
    const std::string good = packfile::Build(spec);
    const size_t entries = spec.entries.size();
    // A 24-byte header (magic at 0, version at 8, entry count at 12, file count at 16) and 24
    // bytes for each entry. With three entries the data can begin at 24 + 72 = 96, so an offset of
    // 95 lies inside the index.
    const std::uint64_t start = 24 + 24 * entries;
    const std::string header = "Invalid Spanish language pack. Run the setup program again.";
    const std::string index = "Invalid Spanish language pack index.";
    const std::string mismatch = "Spanish language pack does not match KRV B14 Rev2.";
    using Edit = std::function<void(std::string &)>;
    // The position and value are captured by copy, so the returned edit stays usable after the
    // call that made it.
    auto put32 = [](size_t at, std::uint32_t v) -> Edit { return [=](std::string &p) { packfile::Put32(p, at, v); }; };
    auto put64 = [](size_t at, std::uint64_t v) -> Edit { return [=](std::string &p) { packfile::Put64(p, at, v); }; };
    const size_t last = packfile::EntryAt(entries - 1);
    // The three texts follow the stage that fails: the header, the index as a whole, or one entry.
    // The offset near 2^64 is there for wrap-around: 2^64 - 3 plus a packed size of 10 comes to 7
    // in 64 bits, which a plain sum compared with the pack's size would accept.
    struct {
        const char *name;
        Edit edit;
        std::string failure;
    } const cases[] = {
        {"good", [](std::string &) {}, ""},
        {"short header", [](std::string &p) { p.resize(20); }, header},
        {"English magic", [](std::string &p) { p.replace(0, 8, "KRVENP01"); }, header},
        {"version 2", put32(8, 2), header},
        {"file count", put64(16, spec.files + 1), header},
        {"more entries than files", put32(12, static_cast<std::uint32_t>(spec.files + 1)), index},
        {"pack shorter than its index", [&](std::string &p) { p.resize(start - 1); }, index},
        {"repeated file index", put32(packfile::EntryAt(1), spec.entries[0].file), mismatch},
        {"decreasing file index", put32(packfile::EntryAt(1), spec.entries[0].file - 1), mismatch},
        {"file index past the table", put32(last, static_cast<std::uint32_t>(spec.files)), mismatch},
        {"data inside the index", put64(last + packfile::kOffset, start - 1), mismatch},
        {"data past the end", put64(last + packfile::kOffset, good.size() + 1), mismatch},
        {"packed 0", put32(last + packfile::kPacked, 0), mismatch},
        {"packed past the end", put32(last + packfile::kPacked, static_cast<std::uint32_t>(good.size())), mismatch},
        {"offset near 2^64", put64(last + packfile::kOffset, ~0ull - 2), mismatch},
        {"unpacked size",
         put32(last + packfile::kUnpacked, static_cast<std::uint32_t>(spec.entries.back().bytes.size() + 1)), mismatch},
        {"CRC", put32(last + packfile::kCrc, 1), mismatch},
    };
    for (const auto &c : cases) {
        // Each case edits its own copy, so one broken rule can't hide another.
        std::string pack = good;
        c.edit(pack);
        PackRead read = [&](std::uint64_t at, void *out, std::size_t n) -> std::size_t {
            // Without this a position past the end would make the unsigned subtraction below wrap
            // to a huge length. At the end of the pack the reader gets fewer bytes than it asked
            // for, or 0.
            if (at >= pack.size()) return 0;
            n = std::min<std::uint64_t>(n, pack.size() - at);
            memcpy(out, pack.data() + at, n);
            return n;
        };
        std::string got = Failure([&] {
            std::vector<PackSlot> slots = LanguagePack_ReadIndex(read, pack.size(), language);
            ASSERT_EQ(slots.size(), spec.files);
            for (const packfile::Entry &e : spec.entries) EXPECT_EQ(slots[e.file].unpacked, e.bytes.size());
            // The result has one slot per table file, listed or not. File 0 is not in this pack,
            // and its packed size of 0 says so.
            EXPECT_EQ(slots[0].packed, 0u);
        });
        EXPECT_EQ(got, c.failure.empty() ? "(no failure)" : c.failure) << c.name;
    }
}

// The parameter is the pack's language, so `true` means an English pack over a Spanish base.
class PackBase : public Packs, public ::testing::WithParamInterface<bool> {};

// A base file off the language's table stops every worker with the text naming it and the base's
// language; no marker, no language file and no part file are left.
TEST_P(PackBase, FileOffTheTableStopsTheWorkers) {
    const bool packEnglish = GetParam();
    Make(std::string("packs-base-") + Name(packEnglish), packEnglish);
    Cache(packfile::Build(spec));
    // Changed after Make has checked the base, whose marker files still claim a complete
    // installation. The damage is therefore found when the file itself is checked, not at the
    // start.
    Test_WriteFile(base + Path(3), "changed");
    Recorder rec;
    const std::string b = Name(!packEnglish);
    EXPECT_EQ(Install(rec), b + " base data is missing or incompatible: " + Path(3) + ". Repair it with your " + b +
                                " KRV B14 Rev2 ISO.");
    EXPECT_TRUE(Only(rec.Lines(), "@ok ").empty());
    EXPECT_FALSE(Test_FileExists(folder + ".installed-krv-b14rev2"));
    EXPECT_FALSE(Test_FileExists(folder + ".krv-language"));
    for (size_t i = 0; i < other.size(); i++) EXPECT_FALSE(Test_FileExists(folder + Path(i) + ".part")) << Path(i);
    // The pack was not at fault, so it stays cached and a run after the repair needs no new
    // download.
    EXPECT_TRUE(Test_FileExists(CachePath()));
}

INSTANTIATE_TEST_SUITE_P(Languages, PackBase, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &i) { return std::string(Name(i.param)); });

TEST_F(Packs, OtherStopsNameThePacksLanguage) {
    // File 1 is added so that the pack's first entry is a known, early one; the corrupt stream
    // below belongs to it.
    Make("packs-stops", true, {1});
    Recorder rec;
    EXPECT_EQ(Install(rec), "LANGUAGE_PACK_UNAVAILABLE");  // no row
    // A corrupt stream under a right index entry; the part file goes with the failure.
    std::string pack = packfile::Build(spec);
    // Two bytes into the first entry's data: with four entries, 24 + 96 + 2 = 122. Cache then
    // takes the digest of the altered pack, so the failure comes from unpacking and not from the
    // package check.
    const std::uint64_t at = 24 + 24 * spec.entries.size() + 2;
    pack[at] = static_cast<char>(pack[at] ^ 0x55);
    Cache(pack);
    EXPECT_EQ(Install(rec), "Corrupt English language pack entry: " + Path(1));
    EXPECT_FALSE(Test_FileExists(folder + Path(1) + ".part"));
    // The self-test's failure is the install's; the data root and the language are put back.
    Cache(packfile::Build(spec));
    Extract_SetDataRoot(base, "");
    EXPECT_EQ(Install(rec, [] { throw Stop("The game's demo fight did not finish."); }),
              "The game's demo fight did not finish.");
    EXPECT_EQ(seenRoot, folder);
    EXPECT_EQ(Extract_DataRoot(), base);
    EXPECT_FALSE(Profile_English());
    // The files are unpacked by now, but the marker is missing after a failed self-test, so the
    // language does not count as installed.
    EXPECT_FALSE(Test_FileExists(folder + ".installed-krv-b14rev2"));
    EXPECT_FALSE(installed_language(root, true));
    // Cancelled: the workers stop at their next file.
    rec.cancel = true;
    EXPECT_EQ(Install(rec), "INSTALL_CANCELLED");
    rec.cancel = false;
    // No base installation: the pack is not even fetched.
    remove((base + "disc/MDRV_512.40").c_str());
    // The base's marker files are still there; removing its main program is enough for it not to
    // count. The text names both languages, the base to install and the pack that was asked for.
    EXPECT_EQ(Install(rec),
              "Install your Spanish KRV B14 Rev2 ISO first. The English language pack adds a language to that "
              "installation.");
}

// The download of a pack: a cached one is checked, a wrong one fetched again and checked.
TEST_F(Packs, CachedPackWithAWrongDigestIsDeletedAndFetchedAgain) {
    Make("packs-fetch", true);
    const std::string pack = packfile::Build(spec);
    loopkit::TestPki pki(Test_TempDir("packs-fetch-ca"), "ca.pem");
    loopkit::LoopServer server(loopkit::LoopServer::Kind::Http, &pki);
    server.SetReply(std::string(kTagPath) + "English.krvlang", {200, pack, "", -1, 0, "application/octet-stream"});
    Download_UseTestServerForTest(server.Url("https", "/repo"), pki.CaPath());
    Cache(pack);
    std::string wrong = pack;
    // One flipped bit keeps the size right, so the digest alone can tell this pack from the good
    // one.
    wrong[wrong.size() / 2] ^= 1;
    Test_WriteFile(CachePath(), wrong);
    Recorder rec;
    EXPECT_EQ(download_language(root, true, rec.Sink()), CachePath());
    EXPECT_EQ(Test_ReadFile(CachePath()), pack);
    EXPECT_EQ(server.Requests().size(), 1u);
    Strings lines = rec.Lines();
    Strings head(lines.begin(), lines.begin() + 7);
    // The first 65 ends the check of the cached pack; the second download activity and the return
    // to 0 show that the pack was refused and the step began again.
    EXPECT_EQ(head, (Strings{"@step Language package", "@package 0", "@activity download", "@activity verify-package",
                             "@package 65", "@activity download", "@package 0"}));
    // An accepted pack gives 65 twice, where the refused one above gave it once before the new
    // download.
    EXPECT_EQ(Strings(lines.end() - 2, lines.end()), (Strings{"@package 65", "@package 65"}));
    // Now cached and right: no request.
    EXPECT_EQ(download_language(root, true, rec.Sink()), CachePath());
    EXPECT_EQ(server.Requests().size(), 1u);
    // A server's pack that is not the row's: deleted, with the verify failure.
    Test_WriteFile(CachePath(), "");
    server.SetReply(std::string(kTagPath) + "English.krvlang", {200, wrong, "", -1, 0, "application/octet-stream"});
    // The row still describes the good pack, so the served bytes have the right size and fail on
    // the digest after the fetch.
    EXPECT_EQ(Failure([&] { download_language(root, true, rec.Sink()); }), "LANGUAGE_VERIFY_FAILED");
    EXPECT_FALSE(Test_FileExists(CachePath()));
}

// --- The install worker's language phase. ---

// Polls the worker to its end, cancelling it once `cancelWhen` holds; *afterCancel: the time from
// the cancel to the line `awaited`.
Strings RunWorker(const std::function<bool()> &cancelWhen, const std::string &awaited,
                  std::chrono::milliseconds *afterCancel) {
    using Clock = std::chrono::steady_clock;
    Strings lines;
    Clock::time_point cancelled{};
    bool running;
    do {
        // Read before the lines are drained, not after: if the worker ends in between, the loop
        // still makes one more pass and collects its last lines.
        running = Native_Running();
        std::string line;
        while (Native_Poll(&line)) {
            // Timed only once a cancel was sent. If the line came without one, or not at all, the
            // caller's value stays as it was.
            if (line == awaited && cancelled != Clock::time_point{})
                *afterCancel = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelled);
            lines.push_back(line);
        }
        // The unset time point doubles as the "not yet cancelled" flag, so the worker is cancelled
        // once at most.
        if (cancelled == Clock::time_point{} && cancelWhen()) {
            Native_Cancel();
            cancelled = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (running);
    Native_Join();
    return lines;
}

TEST_F(Packs, CancelDuringTheDownloadEndsItAtOnce) {
    Make("packs-cancel", true);
    const std::string pack = packfile::Build(spec);
    // Sets the row without putting a pack in the cache, so the worker has to start a download.
    ASSERT_TRUE(LanguagePack_SetRowForTest(true, {"English.krvlang", pack.size(), Sha256Hex(pack)}));
    loopkit::TestPki pki(Test_TempDir("packs-cancel-ca"), "ca.pem");
    loopkit::LoopServer server(loopkit::LoopServer::Kind::Http, &pki);
    loopkit::Reply slow(200, pack, "", -1, 30000, "application/octet-stream");
    // Half of the pack is sent, then the reply stalls for 30 seconds. The part file exists while
    // curl waits, so the cancel falls in the middle of a transfer.
    slow.leadBytes = pack.size() / 2;
    server.SetReply(std::string(kTagPath) + "English.krvlang", slow);
    Download_UseTestServerForTest(server.Url("https", "/repo"), pki.CaPath());

    const std::string part = CachePath() + ".part";
    Native_Start(root, "", "", 3, "", "");
    // Stays -1 if the stop line was not seen after a cancel, which the check for at least 0 then
    // reports.
    std::chrono::milliseconds after{-1};
    Strings lines = RunWorker([&] { return Test_FileExists(part); }, "@stopped INSTALL_CANCELLED", &after);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "@stopped INSTALL_CANCELLED");
    EXPECT_GE(after.count(), 0);
    // Far below the 30-second stall, so waiting for the transfer to finish can't pass. The time
    // includes the polling interval of 2 ms.
    EXPECT_LE(after.count(), 200);
    // Ended but unreaped children count too, so the worker must have waited for curl as well as
    // stopped it.
    EXPECT_EQ(CurlChildren(), 0);
    EXPECT_FALSE(Test_FileExists(part));
    EXPECT_FALSE(Test_FileExists(CachePath()));
    // The worker puts the step's number and the total before the name, unlike the bare "@step"
    // lines that Recorder writes.
    EXPECT_EQ(lines.front(), "@step 1 2 Language package");
}
}  // namespace
