// The HD texture pack against a small pack table of its own (three ".dds" files): the archive's
// checks over archives written by libzip, the copy and move installs with their backups, the
// superseded pack, the two-part download from a loopback TLS server, and texture maintenance on the
// install worker.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/download.h"
#include "launcher/install_worker.h"
#include "launcher/stop.h"
#include "launcher/texture_pack.h"
#include "support/loop_server.h"
#include "support/optional_pack_files.h"
#include "support/test_support.h"

namespace {
using Strings = std::vector<std::string>;
// The tests add "1" or "2" to this, which gives the parts' names ending in .001 and .002.
const std::string kPiecePath = "/repo/releases/download/krv-hd-textures-v1.0-light/KRV-HD-Light-v1.0.zip.00";

// Progress lines; step lines as "@step <name>". Cancels at the first check after `cancelAfter`
// has been said (a line prefix), or at once with `cancel`.
struct Recorder {
    // Guards `lines` only. `cancel` is atomic instead, since check_cancel reads it without taking
    // the lock.
    std::mutex lock;
    Strings lines;
    std::atomic<bool> cancel{false};
    std::string cancelAfter;
    void Add(const std::string &line) {
        std::lock_guard<std::mutex> hold(lock);
        lines.push_back(line);
        // This only raises the flag. The line that set it off is already recorded, and the Stop
        // comes from the next check_cancel, so a test can count what was said up to the cancel.
        if (!cancelAfter.empty() && line.compare(0, cancelAfter.size(), cancelAfter) == 0) cancel = true;
    }
    // The callbacks hold a pointer to this recorder, so it must outlive any use of the sink.
    InstallSink Sink() {
        InstallSink sink;
        sink.say = [this](const std::string &l) { Add(l); };
        sink.step = [this](const std::string &n) { Add("@step " + n); };
        sink.check_cancel = [this] {
            if (cancel.load()) throw Stop("INSTALL_CANCELLED");
        };
        return sink;
    }
    // Returns copies of the matching lines in the order they were said. A line shorter than the
    // prefix does not match.
    Strings Only(const std::string &prefix) {
        std::lock_guard<std::mutex> hold(lock);
        Strings out;
        for (const std::string &l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }
    // Compares the whole line, where Only compares just its start.
    bool Has(const std::string &line) {
        std::lock_guard<std::mutex> hold(lock);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

// Runs the action and turns its outcome into text a test can compare: the message of the Stop, or
// "" when it ran to its end. Other exceptions pass through and fail the test.
std::string Failure(const std::function<void()> &run) {
    try {
        run();
    } catch (const Stop &e) {
        return e.what();
    }
    return "";
}

// An empty result is reported as a failure, but the test goes on with it.
std::string Zip(const std::vector<relzip::Member> &members) {
    std::string bytes = relzip::Build(members);
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

// Uses lstat, so a link is described itself and not what it points to. The struct starts zeroed,
// so a failed call gives mode and time 0, which match no file type or time expected here.
struct stat StatOf(const std::string &path) {
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

// Gives each test a folder of its own, a valid archive and a table in use that matches it. The
// table belongs to the whole process, so TearDown must reset it. `root` ends in a slash, and paths
// are made by adding names straight to it.
class TexturePack : public ::testing::Test {
protected:
    void SetUp() override {
        root = Test_TempDir(std::string("texture-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "/";
        Use(optpack::TextureMembers());
    }
    // The server setting is made only by TextureDownload, but it is cleared here, so both fixtures
    // leave the process as they found it.
    void TearDown() override {
        TexturePack_ResetForTest();
        Download_UseTestServerForTest("", "");
    }
    // The archive of `members` and the table that describes it.
    void Use(const std::vector<relzip::Member> &m, const std::string &legacyBytes = "legacy") {
        // The order matters: the archive is built from the members and the table from the archive.
        // A failed ASSERT in here leaves only this function, not the test that called it.
        members = m;
        archive = Zip(members);
        table = optpack::TextureTable(archive, members, legacyBytes);
        ASSERT_TRUE(TexturePack_SetTableForTest(table));
    }
    std::string Destination() const { return root + "textures/KRV-HD-Light-v1.0.zip"; }
    std::string Backups() const { return root + "mko/setup/texture-pack-v1.0-light-originals/"; }
    std::string root;
    std::vector<relzip::Member> members;
    std::string archive;
    TexturePackTable table;
};

// --- The table. ---

TEST_F(TexturePack, TablesAreTakenOnlyWhole) {
    TexturePackTable t = table;
    EXPECT_EQ(t.legacyName, "KRV-HD-v1.07.zip");
    t.legacyName.clear();
    ASSERT_TRUE(TexturePack_SetTableForTest(t));
    EXPECT_EQ(TexturePack_Table()->legacyName, "KRV-HD-v1.07.zip") << "the game's name when none is given";
    // Each entry spoils one thing in a copy of the good table, so a refusal can be put down to
    // that alone. "G" is no hex digit, and a digest less its last digit is too short. "empty part"
    // moves the first part's size into the second: the sum stays right and only the zero is wrong.
    struct {
        const char *name;
        void (*spoil)(TexturePackTable &);
    } const bad[] = {
        {"digest", [](TexturePackTable &x) { x.sha256[3] = 'G'; }},
        {"part digest", [](TexturePackTable &x) { x.pieceSha256[1].pop_back(); }},
        {"parts", [](TexturePackTable &x) { x.pieceSize[1]++; }},
        {"empty part", [](TexturePackTable &x) { x.pieceSize[1] += x.pieceSize[0], x.pieceSize[0] = 0; }},
        {"top folder", [](TexturePackTable &x) { x.topFolder = "a/b"; }},
        {"top folder ..", [](TexturePackTable &x) { x.topFolder = ".."; }},
        {"legacy name", [](TexturePackTable &x) { x.legacyName = "../KRV-HD-v1.07.zip"; }},
        {"legacy is the archive", [](TexturePackTable &x) { x.legacyName = "KRV-HD-Light-v1.0.zip"; }},
        {"no files", [](TexturePackTable &x) { x.files = 0; }},
    };
    for (const auto &c : bad) {
        TexturePackTable spoilt = table;
        c.spoil(spoilt);
        EXPECT_FALSE(TexturePack_SetTableForTest(spoilt)) << c.name;
        // Looks at the table in use after the refusal: a setter that stored first and checked
        // later would fail here.
        EXPECT_EQ(TexturePack_Table()->sha256, table.sha256) << c.name << ": the table in use stays";
    }
    EXPECT_TRUE(Native_PackInstallable(SetupPack::Textures));
    // An empty table is accepted, unlike the spoilt ones, and means there is none: the pointer
    // becomes null and the pack can no longer be installed.
    ASSERT_TRUE(TexturePack_SetTableForTest(TexturePackTable{}));
    EXPECT_EQ(TexturePack_Table(), nullptr);
    EXPECT_FALSE(Native_PackInstallable(SetupPack::Textures));
}

// --- The archive's checks. ---

TEST_F(TexturePack, ArchiveChecks) {
    using Members = std::vector<relzip::Member>;
    const std::string top = optpack::kTop;
    // Takes the list by value, so `good` stays as it is for the other cases. Replacing a member
    // keeps the number of entries; `plus` below adds one.
    auto with = [](Members m, size_t at, relzip::Member r) {
        m[at] = r;
        return m;
    };
    auto plus = [](Members m, relzip::Member r) {
        m.push_back(r);
        return m;
    };
    const Members good = optpack::TextureMembers();
    relzip::Member encrypted = good[2];
    encrypted.encrypted = true;
    relzip::Member link{top + "/chr/b.dds", "../../elsewhere", 0, true};
    // Both keep the name and bytes of a good member, so the file type is the only thing to refuse.
    relzip::Member fifo = good[2], device = good[2];
    fifo.fileType = S_IFIFO;
    device.fileType = S_IFCHR;
    struct Case {
        const char *name;
        Members members;
        long long totalOff = 0;  // the table's total differs from the members' by this
        bool valid = false;
        long long filesOff = 0;  // the table's file count differs by this
    };
    // A case without further values is expected to be refused. The offsets are added to the table,
    // not to the archive: filesOff -1 makes the table state one file fewer than the archive holds.
    // "the top folder's name as a prefix" needs a check that includes the slash, since "x/a.dds"
    // straight after the name still begins with it. One extra folder is accepted, four are too
    // many.
    const Case cases[] = {
        {"the pack", good, 0, true},
        {"a folder of the top folder only", plus(good, {top + "/more/", "", 0, false, true}), 0, true},
        {"dot dot", with(good, 1, {top + "/../a.dds", "x"})},
        {"T/../a.dds", with(good, 1, {"T/../a.dds", "x"})},
        {"leading slash", with(good, 1, {"/" + top + "/a.dds", "x"})},
        {"outside the top folder", with(good, 1, {"other/a.dds", "x"})},
        {"the top folder's name as a prefix", with(good, 1, {top + "x/a.dds", "x"})},
        {"a colon", with(good, 1, {top + "/c:a.dds", "x"})},
        {"a png among the dds", with(good, 1, {top + "/chr/a.png", std::string(300, 'a')})},
        {"no extension", with(good, 1, {top + "/chr/dds", std::string(300, 'a')})},
        {"a folder entry of size 1", plus(good, {top + "/d/", "x"})},
        {"an encrypted entry", with(good, 2, encrypted)},
        {"a link", with(good, 2, link)},
        {"a pipe", with(good, 2, fifo)},
        {"a device", with(good, 2, device)},
        {"a file that says it is a folder", plus(good, {top + "/e/", "", 0755, false, false})},
        {"one file too many", plus(good, {top + "/d.dds", ""}), 0, false, -1},
        {"one file too few", good, 0, false, 1},
        {"a total one byte more", good, 1},
        {"a total one byte less", good, -1},
        {"too many folders",
         plus(plus(plus(plus(good, {top + "/1/", "", 0, false, true}), {top + "/2/", "", 0, false, true}),
                   {top + "/3/", "", 0, false, true}),
              {top + "/4/", "", 0, false, true})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the table anew for the case's archive, so size and digest match even for a bad one
        // and the check must get as far as the members.
        Use(c.members);
        // Must come after Use, which puts a matching table in use. Only the copy is changed and
        // then set in its place.
        if (c.totalOff || c.filesOff) {
            TexturePackTable t = table;
            t.totalBytes += c.totalOff;
            t.files += c.filesOff;
            ASSERT_TRUE(TexturePack_SetTableForTest(t));
        }
        const std::string path = root + "pack.zip";
        Test_WriteFile(path, archive);
        Recorder rec;
        EXPECT_EQ(Failure([&] { validate_texture_archive(path, rec.Sink()); }), c.valid ? "" : "TEXTURE_PACK_INVALID");
        // The same verdict on the archive in memory.
        PackArchive a = PackArchive_OpenMemory(archive.data(), archive.size());
        EXPECT_EQ(Failure([&] { TexturePack_CheckArchive(a, *TexturePack_Table()); }),
                  c.valid ? "" : "TEXTURE_PACK_INVALID");
    }
    // The size and the digest come first; a link to a valid archive is not followed.
    Use(good);
    const std::string path = root + "pack.zip";
    Recorder rec;
    // One byte more changes the size. The flipped bit below keeps the size, so only the digest can
    // tell.
    Test_WriteFile(path, archive + "x");
    EXPECT_EQ(Failure([&] { validate_texture_archive(path, rec.Sink()); }), "TEXTURE_PACK_INVALID");
    std::string flipped = archive;
    flipped[flipped.size() / 2] ^= 1;
    Test_WriteFile(path, flipped);
    EXPECT_EQ(Failure([&] { validate_texture_archive(path, rec.Sink()); }), "TEXTURE_PACK_INVALID");
    Test_WriteFile(path, archive);
    ASSERT_EQ(symlink(path.c_str(), (root + "link.zip").c_str()), 0);
    EXPECT_EQ(Failure([&] { validate_texture_archive(root + "link.zip", rec.Sink()); }), "TEXTURE_PACK_INVALID");
    EXPECT_EQ(Failure([&] { validate_texture_archive(root + "none.zip", rec.Sink()); }), "TEXTURE_PACK_INVALID");
    // The file at `path` is the valid archive again, so without the flag this call would succeed.
    rec.cancel = true;
    EXPECT_EQ(Failure([&] { validate_texture_archive(path, rec.Sink()); }), "INSTALL_CANCELLED");
}

// --- Installing from a file. ---

TEST_F(TexturePack, CopyReplacesAnInvalidArchiveAndKeepsItAsABackup) {
    const std::string source = root + "download/pack.zip";
    Test_WriteFile(source, archive);
    // Two rounds show that a backup does not overwrite an earlier one: the first takes the plain
    // name, the second gets ".backup-1", and the spoilt archive further down gets ".backup-2".
    for (const std::string old : {"an older archive", "an even older archive"}) {
        Test_WriteFile(Destination(), old);
        Recorder rec;
        ASSERT_EQ(Failure([&] { install_texture_pack(root, source, rec.Sink()); }), "");
        EXPECT_EQ(Test_ReadFile(Destination()), archive);
        EXPECT_EQ(Test_ReadFile(source), archive) << "a copied source stays";
        EXPECT_FALSE(Test_FileExists(Destination() + ".part"));
        const std::string s = std::to_string(archive.size());
        // The archive is small, so even the first line reports all bytes done. The run says the
        // full count twice, where one that copies nothing says it once.
        EXPECT_EQ(rec.Only("@progress"),
                  (Strings{"@progress " + s + " " + s + " 1 1", "@progress " + s + " " + s + " 1 1"}));
        EXPECT_EQ(rec.Only("@step"), Strings{"@step Texture pack"});
        EXPECT_EQ(rec.Only("@ok"), Strings{"@ok KRV HD v1.0 Light copied to textures"});
    }
    EXPECT_EQ(Test_ReadFile(Backups() + "KRV-HD-Light-v1.0.zip"), "an older archive");
    EXPECT_EQ(Test_ReadFile(Backups() + "KRV-HD-Light-v1.0.zip.backup-1"), "an even older archive");

    // An invalid archive of the right size is checked, found wanting and replaced too.
    std::string spoilt = archive;
    spoilt[10] ^= 1;
    Test_WriteFile(Destination(), spoilt);
    Recorder rec;
    ASSERT_EQ(Failure([&] { install_texture_pack(root, source, rec.Sink()); }), "");
    EXPECT_EQ(Test_ReadFile(Destination()), archive);
    EXPECT_EQ(Test_ReadFile(Backups() + "KRV-HD-Light-v1.0.zip.backup-2"), spoilt);
}

TEST_F(TexturePack, AValidArchiveInPlaceIsNotCopiedAgain) {
    Test_WriteFile(Destination(), archive);
    const std::string other = root + "other.zip";
    Test_WriteFile(other, archive);
    // A time far in the past serves as a mark: rewriting the file would set the present time, so
    // finding 1000000000 again proves that it was left alone.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Destination().c_str(), old, 0), 0);
    const std::string s = std::to_string(archive.size());
    // The second source is the destination spelled with a double slash and must be recognised as
    // the same file. The third is another file with the same bytes, which gives a different
    // message.
    struct {
        std::string source, ok;
    } const cases[] = {
        {Destination(), "@ok HD texture pack is already in textures"},
        {root + "textures//KRV-HD-Light-v1.0.zip", "@ok HD texture pack is already in textures"},
        {other, "@skip KRV HD v1.0 Light is already installed"},
    };
    for (const auto &c : cases) {
        Recorder rec;
        ASSERT_EQ(Failure([&] { install_texture_pack(root, c.source, rec.Sink()); }), "") << c.source;
        EXPECT_TRUE(rec.Has(c.ok)) << c.source;
        EXPECT_EQ(rec.Only("@progress"), Strings{"@progress " + s + " " + s + " 1 1"});
        EXPECT_EQ(StatOf(Destination()).st_mtim.tv_sec, 1000000000) << "nothing copied";
    }
    EXPECT_TRUE(Test_FileExists(other)) << "a source named by the caller is never deleted";
    // Nothing was replaced, so not even the backup folder is made.
    EXPECT_FALSE(Test_FileExists(Backups()));
}

TEST_F(TexturePack, CancelMidCopyLeavesTheOldArchiveAsItWas) {
    Use(optpack::TextureMembers(3u << 20));  // three chunks of copying
    const std::string source = root + "pack.zip";
    Test_WriteFile(source, archive);
    Test_WriteFile(Destination(), "the archive the user had");
    Recorder rec;
    // The copy has more than one chunk to go when its first progress line raises the flag, so the
    // cancel falls in the middle of it.
    rec.cancelAfter = "@progress";
    EXPECT_EQ(Failure([&] { install_texture_pack(root, source, rec.Sink()); }), "INSTALL_CANCELLED");
    // Exactly one line shows that the copy stopped at the next check and did not run on.
    EXPECT_EQ(rec.Only("@progress").size(), 1u);
    EXPECT_EQ(Test_ReadFile(Destination()), "the archive the user had");
    EXPECT_FALSE(Test_FileExists(Destination() + ".part"));
    EXPECT_FALSE(Test_FileExists(Backups() + "KRV-HD-Light-v1.0.zip"));
    // Uncancelled, the copy reports each whole percentage once, rising, and ends complete.
    Recorder again;
    ASSERT_EQ(Failure([&] { install_texture_pack(root, source, again.Sink()); }), "");
    Strings progress = again.Only("@progress");
    ASSERT_GE(progress.size(), 3u);
    // The last line is left out because the final count may be said twice, as in the small copy
    // above. The + 10 skips "@progress " to reach the bytes done.
    for (size_t i = 1; i + 1 < progress.size(); i++)
        EXPECT_LT(atoll(progress[i - 1].c_str() + 10), atoll(progress[i].c_str() + 10));
    EXPECT_EQ(Test_ReadFile(Destination()), archive);
}

TEST_F(TexturePack, RefusesWhatIsNotAPlainFileOrLiesBehindALink) {
    const std::string source = root + "pack.zip";
    Test_WriteFile(source, archive);
    Recorder rec;
    // The cases share one destination, so each obstacle is removed before the next is set up.
    // First comes a folder under the archive's name, then a link.
    ASSERT_EQ(mkdir((root + "textures").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(Destination().c_str(), 0755), 0);
    EXPECT_EQ(Failure([&] { install_texture_pack(root, source, rec.Sink()); }),
              "A non-file already exists at the HD texture pack destination.");
    rmdir(Destination().c_str());
    // The link leads to a valid archive, so being a link is the only reason left to refuse it.
    ASSERT_EQ(symlink(source.c_str(), Destination().c_str()), 0);
    EXPECT_EQ(Failure([&] { install_texture_pack(root, source, rec.Sink()); }),
              "A non-file already exists at the HD texture pack destination.");
    unlink(Destination().c_str());
    rmdir((root + "textures").c_str());
    // A textures folder that is a link: nothing is written through it.
    const std::string elsewhere = Test_TempDir("texture-pack-elsewhere");
    ASSERT_EQ(symlink(elsewhere.c_str(), (root + "textures").c_str()), 0);
    EXPECT_EQ(Failure([&] { install_texture_pack(root, source, rec.Sink()); }),
              "A link blocks the required directory " + root + "textures.");
    // The real folder is looked at, for the archive and for the part file, since a write through
    // the link would end up there.
    EXPECT_FALSE(Test_FileExists(elsewhere + "/KRV-HD-Light-v1.0.zip"));
    EXPECT_FALSE(Test_FileExists(elsewhere + "/KRV-HD-Light-v1.0.zip.part"));
    unlink((root + "textures").c_str());
    // An invalid source writes nothing at all.
    Test_WriteFile(source, archive.substr(1));
    EXPECT_EQ(Failure([&] { install_texture_pack(root, source, rec.Sink()); }), "TEXTURE_PACK_INVALID");
    // The link was removed before, so a textures folder here could only come from the install. The
    // source is therefore checked before any folder is made.
    EXPECT_FALSE(Test_FileExists(root + "textures"));
}

TEST_F(TexturePack, OnlyTheExactSupersededPackIsRemoved) {
    const std::string legacy = "the v1.07 archive";
    // Makes a table whose superseded pack is described by exactly these bytes.
    Use(optpack::TextureMembers(), legacy);
    const std::string source = root + "pack.zip", old = root + "textures/KRV-HD-v1.07.zip";
    Test_WriteFile(source, archive);
    struct {
        std::string bytes;
        bool removed;
    } const cases[] = {
        {legacy + "!", false},                              // another size
        {std::string(legacy).replace(0, 3, "THE"), false},  // the size, another digest
        {legacy, true},
    };
    for (const auto &c : cases) {
        Test_WriteFile(old, c.bytes);
        // Without this the archive from the round before would still be in place, and the install
        // would skip the copy.
        unlink(Destination().c_str());
        Recorder rec;
        ASSERT_EQ(Failure([&] { install_texture_pack(root, source, rec.Sink()); }), "");
        EXPECT_EQ(Test_FileExists(old), !c.removed) << c.bytes;
        EXPECT_EQ(rec.Has("@note Superseded HD pack removed after verifying the new installation"), c.removed);
    }
    // A link of that name to the exact file is not the file.
    Test_WriteFile(root + "v107.zip", legacy);
    // The last case removed the old pack, so its name is free for the link.
    ASSERT_EQ(symlink((root + "v107.zip").c_str(), old.c_str()), 0);
    Recorder rec;
    retire_legacy_texture_pack(root, rec.Sink());
    // The link itself must still be there, and the next check wants its target too.
    EXPECT_EQ(StatOf(old).st_mode & S_IFMT, static_cast<unsigned>(S_IFLNK));
    EXPECT_TRUE(Test_FileExists(root + "v107.zip"));
}

// --- Downloads from the release. ---

class TextureDownload : public TexturePack {
protected:
    void SetUp() override {
        TexturePack::SetUp();
        // The server is given a bare pointer to the keys, so they are made first. They are also
        // declared first in the class, which destroys the server before them.
        pki = std::make_unique<loopkit::TestPki>(Test_TempDir("texture-download-ca"), "ca.pem");
        server = std::make_unique<loopkit::LoopServer>(loopkit::LoopServer::Kind::Http, pki.get());
        // Sends downloads to the loopback server and names the CA file its certificate is to be
        // checked against.
        Download_UseTestServerForTest(server->Url("https", "/repo"), pki->CaPath());
    }
    // Does not compare the bodies with the table, so tests can also serve wrong bytes. A later
    // call replaces the replies.
    void Serve(const std::string &first, const std::string &second) {
        server->SetReply(kPiecePath + "1", {200, first, "", -1, 0, "application/octet-stream"});
        server->SetReply(kPiecePath + "2", {200, second, "", -1, 0, "application/octet-stream"});
    }
    std::string Cache() const { return root + "mko/setup/cache/"; }
    // Nothing of a download in the cache: no archive, part file or downloaded part.
    bool CacheEmpty() const {
        for (const char *f :
             {"KRV-HD-Light-v1.0.zip", "KRV-HD-Light-v1.0.zip.part", "KRV-HD-Light-v1.0.zip.001",
              "KRV-HD-Light-v1.0.zip.001.part", "KRV-HD-Light-v1.0.zip.002", "KRV-HD-Light-v1.0.zip.002.part"})
            if (Test_FileExists(Cache() + f)) return false;
        return true;
    }
    std::unique_ptr<loopkit::TestPki> pki;
    std::unique_ptr<loopkit::LoopServer> server;
};

TEST_F(TextureDownload, TwoPartsCheckedThenJoinedAndACheckedCacheIsUsedAgain) {
    // The table says where the first part ends, so the served halves have the sizes and digests it
    // expects.
    const size_t cut = table.pieceSize[0];
    Serve(archive.substr(0, cut), archive.substr(cut));
    Recorder rec;
    std::string path;
    ASSERT_EQ(Failure([&] { path = download_optional(root, false, rec.Sink()); }), "");
    EXPECT_EQ(path, Cache() + "KRV-HD-Light-v1.0.zip");
    EXPECT_EQ(Test_ReadFile(path), archive);
    for (const char *f : {".part", ".001", ".002"}) EXPECT_FALSE(Test_FileExists(path + f)) << f;
    std::vector<loopkit::Request> requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, kPiecePath + "1");
    EXPECT_EQ(requests[1].path, kPiecePath + "2");

    // The package: 0..27 for the first part, 27..55 for the second, then the joined archive's check
    // (the third digest taken).
    std::vector<int> first, second, after;
    // Counting the announcements tells which stage a "@package" line belongs to: once three
    // digests have begun it is the joined archive's; before that it is the first part's until a
    // second download is announced, then the second part's.
    int downloads = 0, digests = 0;
    for (const std::string &l : rec.lines) {
        downloads += l == "@activity download";
        digests += l == "@activity verify-package";
        if (l.compare(0, 9, "@package ") == 0)
            (digests >= 3 ? after : downloads <= 1 ? first : second).push_back(atoi(l.c_str() + 9));
    }
    ASSERT_EQ(digests, 3);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(first.front(), 0);
    EXPECT_EQ(first.back(), 27);
    EXPECT_EQ(second.back(), 55);
    for (int p : first) EXPECT_LE(p, 27);
    // 27 is allowed on both sides, since the first part ends on the number the second starts from.
    for (int p : second) EXPECT_TRUE(p >= 27 && p <= 55) << p;
    for (int p : after) EXPECT_TRUE(p >= 55 && p <= 65) << p;
    for (size_t i = 1; i < second.size(); i++) EXPECT_LE(second[i - 1], second[i]);

    // A second call finds the checked archive in the cache and asks the server nothing.
    Recorder again;
    ASSERT_EQ(Failure([&] { path = download_optional(root, false, again.Sink()); }), "");
    EXPECT_EQ(server->Requests().size(), 2u);
    EXPECT_FALSE(again.Has("@activity download"));
}

TEST_F(TextureDownload, APartWithTheWrongDigestLeavesNothing) {
    const size_t cut = table.pieceSize[0];
    std::string second = archive.substr(cut);
    // The length stays the same, so the size is right and only the digest is wrong.
    second[0] ^= 1;
    struct {
        const char *name;
        std::string first, second;
    } const cases[] = {
        {"second part", archive.substr(0, cut), second},
        {"first part", second.substr(0, cut), archive.substr(cut)},
    };
    for (const auto &c : cases) {
        // The "first part" case takes its bytes from the second part. If those are fewer than
        // `cut`, the size would be wrong rather than the digest, so the case is left out.
        if (c.first.size() != cut) continue;
        Serve(c.first, c.second);
        Recorder rec;
        EXPECT_EQ(Failure([&] { download_optional(root, false, rec.Sink()); }), "LANGUAGE_VERIFY_FAILED") << c.name;
        EXPECT_TRUE(CacheEmpty()) << c.name;
    }
    // A missing part and a cancelled download leave nothing either; a wrong file in the cache is
    // replaced by the download.
    Serve(archive.substr(0, cut), "");
    server->SetReply(kPiecePath + "2", {404, "", "", -1, 0, "text/plain"});
    Recorder rec;
    // Only the 22 characters of the code are compared, because more text may follow it.
    EXPECT_EQ(Failure([&] { download_optional(root, false, rec.Sink()); }).compare(0, 22, "PUBLIC_DOWNLOAD_FAILED"), 0);
    EXPECT_TRUE(CacheEmpty());
    Recorder cancelled;
    // The first digest is taken once a part has arrived, so this cancel comes when there is
    // something to clear away.
    cancelled.cancelAfter = "@activity verify-package";
    Serve(archive.substr(0, cut), archive.substr(cut));
    EXPECT_EQ(Failure([&] { download_optional(root, false, cancelled.Sink()); }), "INSTALL_CANCELLED");
    EXPECT_TRUE(CacheEmpty());
    // The file has the right size, so it takes the digest to find it wrong. The replies set above
    // are still being served.
    Test_WriteFile(Cache() + "KRV-HD-Light-v1.0.zip", std::string(archive.size(), 'x'));
    Recorder fresh;
    ASSERT_EQ(Failure([&] { download_optional(root, false, fresh.Sink()); }), "");
    EXPECT_EQ(Test_ReadFile(Cache() + "KRV-HD-Light-v1.0.zip"), archive);
}

TEST_F(TextureDownload, ADownloadedArchiveIsMovedInPlaceWithItsBackupInTheTexturesFolder) {
    const size_t cut = table.pieceSize[0];
    Serve(archive.substr(0, cut), archive.substr(cut));
    Test_WriteFile(Destination(), "a damaged archive");
    Recorder rec;
    // "@download" in place of a path makes the install fetch the pack itself.
    ASSERT_EQ(Failure([&] { install_texture_pack(root, "@download", rec.Sink()); }), "");
    EXPECT_EQ(Test_ReadFile(Destination()), archive);
    // A moved archive's predecessor is kept one folder deeper, under "textures/", than the one
    // replaced by a copy.
    EXPECT_EQ(Test_ReadFile(Backups() + "textures/KRV-HD-Light-v1.0.zip"), "a damaged archive");
    EXPECT_TRUE(CacheEmpty()) << "the download was moved, not copied";
    EXPECT_EQ(rec.Only("@ok"), Strings{"@ok KRV HD v1.0 Light installed"});

    // A valid archive in place: the new download is checked, then deleted.
    Recorder again;
    ASSERT_EQ(Failure([&] { install_texture_pack(root, "@download", again.Sink()); }), "");
    EXPECT_TRUE(again.Has("@skip KRV HD v1.0 Light is already installed"));
    EXPECT_TRUE(CacheEmpty());
    // Two requests for each install: the first one left the cache empty, so the second had to
    // fetch both parts again.
    EXPECT_EQ(server->Requests().size(), 4u);
}

// --- Texture maintenance on the install worker. ---

Strings RunMaintenance(const std::string &root) {
    // Starts the worker and waits for it to stop before reading its lines, so none can be added
    // after the queue is found empty. The join comes last and lets the next call start a new run.
    Native_StartTextures(root);
    while (Native_Running()) usleep(2000);
    Strings lines;
    for (std::string line; Native_Poll(&line);) lines.push_back(line);
    Native_Join();
    return lines;
}

TEST_F(TextureDownload, MaintenanceTakesAValidArchiveInPlaceWithoutADownload) {
    Test_WriteFile(Destination(), archive);
    Strings lines = RunMaintenance(root);
    ASSERT_GE(lines.size(), 2u);
    // The worker puts the step's number and the count of steps before the name, which the sinks
    // above receive bare.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "@step 1 1 Texture pack"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "@ok HD texture pack is already in textures"), lines.end());
    EXPECT_EQ(lines.back(), "@done " + root + "Zarnoth");
    EXPECT_TRUE(server->Requests().empty());

    // A damaged one is replaced from the release; a failure is logged and reported as the run's end.
    Test_WriteFile(Destination(), "damaged");
    // Five bytes each are not the sizes in the table, so the run ends with the download error and
    // not with the one for a wrong digest.
    Serve("short", "parts");
    lines = RunMaintenance(root);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "@fail");
    // 31 characters are "@stopped " and the 22 of the code.
    EXPECT_EQ(lines.back().compare(0, 31, "@stopped PUBLIC_DOWNLOAD_FAILED"), 0) << lines.back();
    EXPECT_EQ(Test_ReadFile(Destination()), "damaged");
    EXPECT_EQ(Test_ReadFile(root + "mko/setup/install.log").compare(0, 22, "PUBLIC_DOWNLOAD_FAILED"), 0);
    // The same damaged file is still in place, and now the right parts are served: a failed run
    // does not stand in the way of the next.
    const size_t cut = table.pieceSize[0];
    Serve(archive.substr(0, cut), archive.substr(cut));
    lines = RunMaintenance(root);
    EXPECT_EQ(lines.back(), "@done " + root + "Zarnoth");
    EXPECT_EQ(Test_ReadFile(Destination()), archive);

    // Without a table the run stops at its one step.
    TexturePack_ResetForTest();
    lines = RunMaintenance(root);
    // The whole output is compared, so there must be no "@done" and no other message.
    EXPECT_EQ(lines, (Strings{"@step 1 1 Texture pack", "@fail", "@stopped TEXTURE_PACK_UNAVAILABLE"}));
}
}  // namespace
