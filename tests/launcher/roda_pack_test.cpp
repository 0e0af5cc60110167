// The Brazilian Portuguese pack against a small pack table of its own, beside an English base
// written by hand: the container's header, the member checks (before anything is written), where
// members go, identical files left alone, the roll-back of a failed run, the marker, the download
// and the install worker's Portuguese run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base_data.h"
#include "launcher/download.h"
#include "launcher/install_worker.h"
#include "launcher/installed.h"
#include "launcher/roda_pack.h"
#include "launcher/stop.h"
#include "support/loop_server.h"
#include "support/optional_pack_files.h"
#include "support/test_support.h"

namespace {
using Strings = std::vector<std::string>;
using Members = std::vector<relzip::Member>;

// Collects what an installation reports and can cancel it part way. The sink's callbacks hold a
// pointer to this object, so it must stay in place and outlive the run.
struct Recorder {
    Strings lines;
    bool cancel = false;
    std::string cancelAfter;  // cancel at the first check after a line with this prefix
    InstallSink Sink() {
        InstallSink sink;
        sink.say = [this](const std::string &l) {
            lines.push_back(l);
            // Only sets the flag; the run stops when it next calls check_cancel. The flag is not
            // cleared again, so a cancelled recorder cancels every later run too.
            if (!cancelAfter.empty() && l.compare(0, cancelAfter.size(), cancelAfter) == 0) cancel = true;
        };
        // Steps go into the same list as the other lines, which keeps their relative order for the
        // checks on the first and last line.
        sink.step = [this](const std::string &n) { lines.push_back("@step " + n); };
        sink.check_cancel = [this] {
            if (cancel) throw Stop("INSTALL_CANCELLED");
        };
        return sink;
    }
    Strings Only(const std::string &prefix) const {
        Strings out;
        for (const std::string &l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }
};

// Returns the text of the Stop that `run` throws, or an empty string when it finishes. Other
// exception types pass through and fail the test.
std::string Failure(const std::function<void()> &run) {
    try {
        run();
    } catch (const Stop &e) {
        return e.what();
    }
    return "";
}

// Every path below `dir`, relative, folders with a trailing slash.
void Tree(const std::string &dir, const std::string &rel, Strings &out) {
    DIR *d = opendir((dir + rel).c_str());
    // A folder that cannot be opened counts as empty, so a missing folder and an empty one give
    // the same list. `dir` must end in a slash because names are appended directly.
    while (dirent *e = d ? readdir(d) : nullptr) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // lstat does not follow links, so a link to a folder is listed as a plain name and never
        // entered.
        lstat((dir + rel + name).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            out.push_back(rel + name + "/");
            Tree(dir, rel + name + "/", out);
        } else {
            out.push_back(rel + name);
        }
    }
    if (d) closedir(d);
    // readdir promises no order. The outermost call sorts the whole list last, so the result can
    // be compared with a literal one.
    std::sort(out.begin(), out.end());
}
Strings Tree(const std::string &dir) {
    Strings out;
    Tree(dir, "", out);
    return out;
}

const char *const kPrograms[3] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};

// Gives each test a root with a recognised English installation and a matching pack and table. The
// tables and the download server are set through free functions, not held by the fixture, so
// TearDown must put them back for the next test.
class RodaPack : public ::testing::Test {
protected:
    void SetUp() override {
        root =
            Test_TempDir(std::string("roda-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/";
        // An English base: its three programs as the base data table has them.
        for (int i = 0; i < 3; i++) {
            const std::string bytes = std::string("English program ") + kPrograms[i];
            Test_WriteFile(root + "gamedata/" + kPrograms[i], bytes);
            const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
            // The second value of each pair is the real size and CRC-32 of the bytes just written,
            // so the files on disk agree with the table.
            programs[i] = {kPrograms[i], {1, size}, {1, Crc32(0, bytes.data(), bytes.size())}};
        }
        BaseData_SetProgramsForTest(programs);
        Test_WriteFile(root + "gamedata/.krv-language", "en\n");
        Test_WriteFile(root + "gamedata/.installed-krv-b14rev2", "KRV B14 Rev2 ENG; MDRV_512.40; native profile 7\n");
        // Every later result rests on this base being recognised, so setup stops here if it is
        // not.
        ASSERT_TRUE(installed_language(root, true));
        Use(optpack::RodaMembers());
    }
    void TearDown() override {
        RodaPack_ResetForTest();
        Download_UseTestServerForTest("", "");
        BaseData_SetProgramsForTest(nullptr);
    }
    // The pack file of `members` (its header's length `length` when not -1) in root + `name`, and
    // its table.
    void Use(const Members &members, std::int64_t length = -1, const std::string &name = "pack.krvlang") {
        // The order matters: the archive is wrapped into the pack, the table is derived from the
        // finished pack, and the file is written from the same bytes. Size and digest therefore
        // agree unless a test changes one of them afterwards. A failed assertion leaves only this
        // function, not the calling test.
        zip = relzip::Build(members);
        ASSERT_FALSE(zip.empty());
        pack = optpack::RodaPack(zip, length);
        table = optpack::RodaTable(pack);
        ASSERT_TRUE(RodaPack_SetTableForTest(table));
        source = root + name;
        Test_WriteFile(source, pack);
    }
    std::string Install(Recorder &rec) {
        return Failure([&] { install_roda_pack(root, source, rec.Sink()); });
    }
    // Nothing of the pack is in the root: no RODA tree, no marker, no backup.
    void NothingWritten(const std::string &why) {
        EXPECT_FALSE(Test_FileExists(root + "RODA")) << why;
        EXPECT_FALSE(Test_FileExists(root + kRodaMarker)) << why;
        EXPECT_FALSE(Test_FileExists(root + "mko/setup/roda-v1.2-originals")) << why;
    }
    // `zip` is the bare archive, `pack` the same archive behind its header, and `source` the path
    // of the file that gets installed.
    std::string root, zip, pack, source;
    RodaPackTable table;
    BaseProgram programs[3];
};

TEST_F(RodaPack, TablesAreTakenOnlyWhole) {
    EXPECT_TRUE(Native_PackInstallable(SetupPack::Portuguese));
    struct {
        const char *name;
        // Each entry spoils one value in a copy of the good table, so a refusal can only come from
        // that value.
        void (*spoil)(RodaPackTable &);
    } const bad[] = {
        {"digest", [](RodaPackTable &t) { t.sha256[0] = 'A'; }},
        {"no bigger than its header", [](RodaPackTable &t) { t.size = 64; }},
        {"above the container limit", [](RodaPackTable &t) { t.containerMax = t.size - 1; }},
        {"entry limits reversed", [](RodaPackTable &t) { t.entriesMin = t.entriesMax + 1; }},
    };
    for (const auto &c : bad) {
        RodaPackTable t = table;
        c.spoil(t);
        EXPECT_FALSE(RodaPack_SetTableForTest(t)) << c.name;
    }
    // A refused table must leave the one set before in force.
    EXPECT_EQ(RodaPack_Table()->sha256, table.sha256);
    // An empty table is accepted, unlike a faulty one, and means that there is no pack to install.
    ASSERT_TRUE(RodaPack_SetTableForTest(RodaPackTable{}));
    EXPECT_FALSE(Native_PackInstallable(SetupPack::Portuguese));
}

TEST_F(RodaPack, MembersGoWhereTheTableSaysAndTheMarkerRecordsIt) {
    Recorder rec;
    ASSERT_EQ(Install(rec), "");
    EXPECT_EQ(Tree(root + "RODA/"),
              (Strings{"fontes-sem-conflito.txt", "fonts/", "fonts/a.ttf", "fonts/b.ttf", "game-text/",
                       "game-text/menu.json", "gamedata/", "gamedata/mods/", "gamedata/mods/menu.lua", "textures/",
                       "textures/x.png", "textures/y.png"}));
    EXPECT_EQ(Test_ReadFile(root + "RODA/fonts/a.ttf"), "font a");
    EXPECT_EQ(Test_ReadFile(root + "RODA/textures/x.png"), "texture x");
    EXPECT_EQ(Test_ReadFile(root + "RODA/gamedata/mods/menu.lua"), "return {}");
    // Counted, not written: a game text outside RODA and the read-me.
    EXPECT_FALSE(Test_FileExists(root + "gamedata/game-text"));
    EXPECT_FALSE(Test_FileExists(root + "leia-me - portugues.txt"));
    EXPECT_FALSE(Test_FileExists(root + "fonts"));
    const std::string marker = Test_ReadFile(root + kRodaMarker);
    // The size is in bytes: the text has 109 characters, and the ê takes two bytes in UTF-8.
    EXPECT_EQ(marker.size(), 110u);
    EXPECT_EQ(marker,
              "Português (Brasil) v1.2\nRequires KRV B14 Rev2 English data. Select Portuguese in the game "
              "language settings.\n");
    Strings progress = rec.Only("@progress");
    ASSERT_EQ(progress.size(), 8u) << "seven written files and the complete line";
    // The numbers are bytes done, bytes in all, files done and files in all. "font a" has 6 bytes,
    // hence 6 of 54 and 1 of 9.
    EXPECT_EQ(progress[0], "@progress 6 54 1 9");
    EXPECT_EQ(progress[6], "@progress 48 54 7 9");
    // Seven files are written, which accounts for 48 bytes. The two that are only counted bring
    // the other 6, so the closing line reaches 54 and 9.
    EXPECT_EQ(progress[7], "@progress 54 54 9 9");
    EXPECT_EQ(rec.lines.front(), "@step Portuguese (Brazil) language pack");
    EXPECT_EQ(rec.lines.back(),
              "@ok Português (Brasil) v1.2 installed; select Portuguese in the game language settings");
    EXPECT_EQ(rec.Only("@activity roda-unpack").size(), 2u);
}

TEST_F(RodaPack, TheContainerNeedsItsHeaderSizeAndDigest) {
    const Members good = optpack::RodaMembers();
    struct Case {
        const char *name;
        std::function<void()> make;
        bool valid;
    };
    const Case cases[] = {
        {"the pack", [&] { Use(good); }, true},
        {"a length one short of the file", [&] { Use(good, static_cast<std::int64_t>(zip.size()) - 1); }, false},
        {"a length one too long", [&] { Use(good, static_cast<std::int64_t>(zip.size()) + 1); }, false},
        {"version 2",
         [&] {
             pack[8] = 2;
             // The table is made again from the altered pack, so size and digest match and only
             // the version byte is left to be refused.
             table = optpack::RodaTable(pack);
             ASSERT_TRUE(RodaPack_SetTableForTest(table));
             Test_WriteFile(source, pack);
         },
         false},
        {"a header of 63 bytes",
         [&] {
             pack[12] = 63;
             // As above, the new table keeps the digest right, so the refusal must come from the
             // header length itself.
             table = optpack::RodaTable(pack);
             ASSERT_TRUE(RodaPack_SetTableForTest(table));
             Test_WriteFile(source, pack);
         },
         false},
        {"another digest",
         [&] {
             RodaPackTable t = table;
             t.sha256 = optpack::Sha256("another pack");
             ASSERT_TRUE(RodaPack_SetTableForTest(t));
         },
         false},
        {"another size", [&] { Test_WriteFile(source, pack + "x"); }, false},
        {"the magic alone", [&] { Test_WriteFile(source, pack.substr(0, 40)); }, false},
        {"above the container limit",
         [&] {
             RodaPackTable t = table;
             t.containerMax = t.size;
             t.size = t.size - 1;
             ASSERT_TRUE(RodaPack_SetTableForTest(t));
         },
         false},
        {"a plain archive", [&] { Test_WriteFile(source, zip); }, false},
        {"a plain archive named .zip", [&] { Use(good, -1, "pack.zip"), Test_WriteFile(source, zip); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Restores pack, table and source path before each case, since the previous one may have
        // changed all three.
        Use(good);
        c.make();
        // A failed assertion inside `make` leaves only the lambda, so the test has to stop here
        // itself.
        if (HasFatalFailure()) return;
        Recorder rec;
        EXPECT_EQ(Install(rec), c.valid ? "" : "RODA_ARCHIVE_INVALID");
        if (!c.valid) NothingWritten(c.name);
        // The valid case does install. Its files and marker must go, or NothingWritten would find
        // them in the next case.
        std::filesystem::remove_all(root + "RODA");
        unlink((root + kRodaMarker).c_str());
    }
    // A test program's switch reads a plain archive, with no digest, unless it is named as a pack.
    RodaPack_AllowPlainZipForTest(true);
    // Use writes the full pack under the new name and sets the table; the next line then replaces
    // the file with the bare archive.
    Use(good, -1, "pack.zip");
    Test_WriteFile(source, zip);
    Recorder rec;
    EXPECT_EQ(Install(rec), "");
    EXPECT_EQ(Test_ReadFile(root + "RODA/fonts/a.ttf"), "font a");
    // The same bytes under the pack's own extension still need the header, even with the switch
    // on.
    Use(good, -1, "plain.krvlang");
    Test_WriteFile(source, zip);
    EXPECT_EQ(Install(rec), "RODA_ARCHIVE_INVALID");
}

TEST_F(RodaPack, MemberChecksRejectBeforeAnythingIsWritten) {
    const Members good = optpack::RodaMembers();
    // The extra member is appended after all the good ones. An installer that checked each member
    // just before writing it would already have written files by then, which NothingWritten would
    // show.
    auto plus = [&](relzip::Member m) {
        Members all = good;
        all.push_back(m);
        return all;
    };
    relzip::Member link{"RODA/fonts/c.ttf", "../../../../etc/passwd", 0, true};
    relzip::Member encrypted{"RODA/fonts/c.ttf", "font c"};
    encrypted.encrypted = true;
    relzip::Member pipe{"RODA/fonts/c.ttf", "font c"};
    pipe.fileType = S_IFIFO;
    struct Case {
        const char *name;
        Members members;
        void (*table)(RodaPackTable &) = nullptr;
    };
    // The limits in the lower half are one off what the good pack holds. It has 54 bytes, so a
    // total of 53 is too small and a minimum of 55 too large; its ten entries fail against a
    // minimum of 11 and a maximum of 9. The longest texture text has 9 bytes, against a file limit
    // of 8.
    const Case cases[] = {
        {"a file directly under gamedata", plus({"gamedata/a", "x"})},
        {"a file elsewhere in gamedata", plus({"gamedata/mods/a.lua", "x"})},
        {"a link under an allowed name", plus(link)},
        {"a pipe", plus(pipe)},
        {"an encrypted member", plus(encrypted)},
        {"dot dot", plus({"RODA/../x", "x"})},
        {"a leading slash", plus({"/RODA/fonts/x.ttf", "x"})},
        {"a read-me folder", plus({"leia-me - portugues.txt/", "", 0755, false, true})},
        {"a name of 511 bytes", plus({"RODA/fonts/" + std::string(500, 'f'), "x"})},
        {"a file above its limit", good, [](RodaPackTable &t) { t.fileBytesMax = 8; }},
        {"files above the total", good, [](RodaPackTable &t) { t.totalMax = 53; }},
        {"too few entries", good, [](RodaPackTable &t) { t.entriesMin = 11; }},
        {"too many entries", good, [](RodaPackTable &t) { t.entriesMax = 9; }},
        {"too few files", good, [](RodaPackTable &t) { t.filesMin = 10; }},
        {"too few bytes", good, [](RodaPackTable &t) { t.bytesMin = 55; }},
        {"too few under roda", good, [](RodaPackTable &t) { t.rodaMin = 6; }},
        {"too few fonts", good, [](RodaPackTable &t) { t.fontsMin = 3; }},
        {"too few game texts", good, [](RodaPackTable &t) { t.gameTextMin = 3; }},
        {"too few textures", good, [](RodaPackTable &t) { t.texturesMin = 3; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.members);
        if (c.table) {
            c.table(table);
            // The tightened table must still be accepted as a table, so that the refusal comes
            // from the archive's contents.
            ASSERT_TRUE(RodaPack_SetTableForTest(table));
        }
        Recorder rec;
        EXPECT_EQ(Install(rec), "RODA_ARCHIVE_INVALID");
        NothingWritten(c.name);
        EXPECT_TRUE(rec.Only("@progress").empty());
        // Runs the member check directly on the bare archive as well, so the verdict does not
        // depend on the container around it.
        PackArchive archive = PackArchive_OpenMemory(zip.data(), zip.size());
        EXPECT_EQ(Failure([&] { RodaPack_CheckArchive(archive, table); }), "RODA_ARCHIVE_INVALID");
    }
}

TEST_F(RodaPack, AnIdenticalTargetKeepsItsTimeButCountsAndADifferentOneIsBackedUp) {
    Test_WriteFile(root + "RODA/fonts/a.ttf", "font a");
    Test_WriteFile(root + "RODA/fonts/b.ttf", "an older font b");
    // An old fixed time makes a rewrite visible: writing the same bytes again would give the file
    // a current time.
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "RODA/fonts/a.ttf").c_str(), old, 0), 0);
    Recorder rec;
    ASSERT_EQ(Install(rec), "");
    struct stat st;
    ASSERT_EQ(stat((root + "RODA/fonts/a.ttf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // The file left alone still counts with its 6 bytes, so progress reaches the total however
    // many files are already there.
    EXPECT_EQ(rec.Only("@progress").front(), "@progress 6 54 1 9");
    EXPECT_EQ(Test_ReadFile(root + "RODA/fonts/b.ttf"), "font b");
    // Only the font that differed is backed up, under its full relative path, so that it can be
    // matched to its place.
    EXPECT_EQ(Tree(root + "mko/setup/roda-v1.2-originals/"), (Strings{"RODA/", "RODA/fonts/", "RODA/fonts/b.ttf"}));
    EXPECT_EQ(Test_ReadFile(root + "mko/setup/roda-v1.2-originals/RODA/fonts/b.ttf"), "an older font b");
}

TEST_F(RodaPack, AFailedRunTakesBackWhatItWroteAndRestoresEveryBackup) {
    // Written in archive order: fonts/a.ttf over a file of the user's, textures/RODA/x.png afresh,
    // then the mods script, whose place a folder blocks.
    Test_WriteFile(root + "RODA/fonts/a.ttf", "the user's font a");
    ASSERT_EQ(mkdir((root + "RODA/gamedata").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "RODA/gamedata/mods").c_str(), 0755), 0);
    // A folder with the script's own name cannot be replaced by a file, which makes the run fail
    // after two files are written.
    ASSERT_EQ(mkdir((root + "RODA/gamedata/mods/menu.lua").c_str(), 0755), 0);
    Recorder rec;
    EXPECT_EQ(Install(rec), "A folder blocks Portuguese language data at " + root + "RODA/gamedata/mods/menu.lua.");
    EXPECT_EQ(rec.Only("@progress").size(), 2u);
    EXPECT_EQ(Tree(root + "RODA/"),
              (Strings{"fonts/", "fonts/a.ttf", "gamedata/", "gamedata/mods/", "gamedata/mods/menu.lua/", "textures/"}))
        << "the folders stay, the files written are gone";
    EXPECT_EQ(Test_ReadFile(root + "RODA/fonts/a.ttf"), "the user's font a");
    // The backup of a.ttf has gone back to its place; only the folders made for it remain.
    EXPECT_EQ(Tree(root + "mko/setup/roda-v1.2-originals/"), (Strings{"RODA/", "RODA/fonts/"}));
    EXPECT_FALSE(Test_FileExists(root + kRodaMarker));

    // The marker that cannot be written undoes the run too; so does a cancel while writing.
    rmdir((root + "RODA/gamedata/mods/menu.lua").c_str());
    // The marker is written after the members, so a folder in its place fails the run at the
    // latest point, when every file has to be taken back.
    ASSERT_EQ(mkdir((root + kRodaMarker).c_str(), 0755), 0);
    Recorder marker;
    EXPECT_EQ(Install(marker), "Could not save the Portuguese language pack installation marker.");
    EXPECT_EQ(Test_ReadFile(root + "RODA/fonts/a.ttf"), "the user's font a");
    EXPECT_FALSE(Test_FileExists(root + "RODA/textures/x.png"));
    EXPECT_FALSE(Test_FileExists(root + "RODA/gamedata/mods/menu.lua"));
    rmdir((root + kRodaMarker).c_str());
    Recorder cancelled;
    // The first progress line comes after a.ttf has replaced the user's file, so the cancel
    // arrives with a backup to restore.
    cancelled.cancelAfter = "@progress";
    EXPECT_EQ(Install(cancelled), "INSTALL_CANCELLED");
    EXPECT_EQ(Test_ReadFile(root + "RODA/fonts/a.ttf"), "the user's font a");
    // Folders may stay behind, but the only file allowed is the user's own font.
    for (const std::string &path : Tree(root + "RODA/"))
        EXPECT_TRUE(path.back() == '/' || path == "fonts/a.ttf") << path;
    for (const std::string &path : Tree(root + "mko/setup/roda-v1.2-originals/"))
        EXPECT_EQ(path.back(), '/') << "no backup left: " << path;
}

TEST_F(RodaPack, NothingGoesThroughALinkOnTheWay) {
    const std::string elsewhere = Test_TempDir("roda-elsewhere");
    ASSERT_EQ(mkdir((root + "RODA").c_str(), 0755), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), (root + "RODA/textures").c_str()), 0);
    Recorder rec;
    EXPECT_EQ(Install(rec), "A link blocks the required directory " + root + "RODA/textures.");
    EXPECT_TRUE(Tree(elsewhere + "/").empty());
    // The fonts come before the textures in the archive, so a.ttf was already written when the
    // link was met and had to be rolled back.
    EXPECT_FALSE(Test_FileExists(root + "RODA/fonts/a.ttf")) << "the file written before is gone";
}

TEST_F(RodaPack, NeedsTheEnglishDataFirst) {
    // One missing program out of three is enough for the English data not to count as installed.
    unlink((root + "gamedata/disc/BIN/KLXP.BIN").c_str());
    Recorder rec;
    EXPECT_EQ(Failure([&] { install_roda_pack(root, "@download", rec.Sink()); }), "RODA_REQUIRES_ENGLISH");
    // No cache folder shows that the check comes before the download begins.
    EXPECT_FALSE(Test_FileExists(root + "mko/setup/cache"));
    NothingWritten("no English data");
}

// The worker's run with the Portuguese pack from the release on an English installation.
TEST_F(RodaPack, TheWorkerFetchesInstallsAndRecordsThePortugueseChoice) {
    loopkit::TestPki pki(Test_TempDir("roda-worker-ca"), "ca.pem");
    loopkit::LoopServer server(loopkit::LoopServer::Kind::Http, &pki);
    server.SetReply("/repo/releases/download/krv-language-packs-b14rev2-v1/portuguese-b14rev2.krvlang",
                    {200, pack, "", -1, 0, "application/octet-stream"});
    // Sends the downloader to the local server and gives it the test's own certificate authority
    // for the https connection. TearDown clears both with empty strings.
    Download_UseTestServerForTest(server.Url("https", "/repo"), pki.CaPath());
    Native_Start(root, "", "", 2, "", "@download");
    while (Native_Running()) usleep(2000);
    Strings lines;
    // The worker has finished by now, so a single pass through the queue collects every line it
    // reported.
    for (std::string line; Native_Poll(&line);) lines.push_back(line);
    Native_Join();
    Strings steps;
    for (const std::string &l : lines)
        if (l.compare(0, 6, "@step ") == 0 || l.compare(0, 4, "@ok ") == 0 || l.compare(0, 6, "@skip ") == 0)
            steps.push_back(l);
    // The first two steps are skipped because the fixture's English base already passes; only the
    // pack is left to do. Other lines, such as progress, are filtered out above because their
    // number is not the point here.
    EXPECT_EQ(
        steps,
        (Strings{"@step 1 3 Language package", "@skip verified language is installed", "@step 2 3 Self-test",
                 "@skip verified language needs no additional self-test", "@step 3 3 Portuguese (Brazil) language pack",
                 "@ok Português (Brasil) v1.2 installed; select Portuguese in the game language settings"}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "@done " + root + "Zarnoth");
    EXPECT_EQ(Test_ReadFile(root + "RODA/fonts/a.ttf"), "font a");
    EXPECT_EQ(Test_ReadFile(root + "mko/languages.ini"), "6\n");
    EXPECT_EQ(Test_ReadFile(root + "mko/setup/selected-game-language"), "pt-BR");
    EXPECT_FALSE(Test_FileExists(root + "mko/setup/cache/portuguese-b14rev2.krvlang")) << "not kept once installed";
    // One request means the pack was fetched in one go, with no retry and nothing else asked of
    // the server.
    EXPECT_EQ(server.Requests().size(), 1u);
}
}  // namespace
