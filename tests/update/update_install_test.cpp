// The install of a verified release archive into a temporary game folder: the player's files, the
// font list merge, modes, the roll-back to the exact old folder at every step, the journal of a
// cut-off install, clean-up, last result, relaunch and the texture maintenance start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "port/core/env.h"
#include "port/update/update.h"
#include "port/update/update_install.h"
#include "support/release_archive.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using relzip::Member;
using Clock = std::chrono::steady_clock;
// Upper limit for both polling loops, ReapChild and Install. A healthy run ends within
// milliseconds; the limit only turns a hang into a failed check.
constexpr auto kWait = std::chrono::seconds(20);
// Starts with a space because the tests append it directly to a failure sentence. It belongs to
// the status text; the line on stderr carries the bare reason.
constexpr const char *kPutBack = " Everything was put back: this version goes on as it was.";
constexpr const char *kUnreadable =
    "The downloaded archive could not be read again, or it changed since it was checked. Nothing was changed.";
// A player's log in capitals (joined so that it does not read as a switch name).
const std::string kUpperLog = std::string("QOR") + "_LOG_old.txt";
// Each start appends one "run" line beside the script itself, so relaunched.txt shows both that
// the program ran and how often. The path comes from $0, so it does not depend on the working
// directory.
constexpr const char *kStub = "#!/bin/sh\necho run >> \"$(dirname \"$0\")/relaunched.txt\"\n";

// Every entry below `root`: folders, links (with their target) and files (mode and contents).
std::map<std::string, std::string> Tree(const std::string &root) {
    // A sorted map, so two trees compare equal whatever order the file system lists the entries
    // in.
    std::map<std::string, std::string> out;
    // The iterator does not descend into linked folders by default. A link therefore appears as
    // one entry, and nothing behind it is mixed into the tree.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).string();
        struct stat st;
        // lstat describes the link itself. With stat, a link to a file would look like that file,
        // and a swap of one for the other could go unnoticed.
        lstat(it->path().c_str(), &st);
        if (S_ISLNK(st.st_mode)) out[rel] = "link " + fs::read_symlink(it->path()).string();
        else if (S_ISDIR(st.st_mode)) out[rel] = "folder";
        else out[rel] = std::to_string(st.st_mode & 07777) + " " + Test_ReadFile(it->path().string());
    }
    return out;
}

// The error value cannot be mistaken for a mode, since a real answer is at most 07777. lstat means
// that a link is not reported with its target's mode.
unsigned Mode(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xffffffffu;
}

// Reaps the one child a start made; false when none ended in time.
bool ReapChild() {
    auto start = Clock::now();
    while (Clock::now() - start < kWait) {
        int status;
        // WNOHANG gives 0 while the child still runs and -1 when there is no child; both keep the
        // loop going until kWait is over. The exit status is not looked at, so callers check the
        // file the child wrote.
        if (waitpid(-1, &status, WNOHANG) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The order matters to the tests. Without the folder entry and the five members left to the
// player, eight files are installed, numbered from 0: Zarnoth is 0, Zarnoth.dat 1 and
// textures/readme.txt 7, which the roll-back cases use. The NoProgram case erases index 1 of this
// list, the program itself.
std::vector<Member> ReleaseMembers() {
    return {
        {"Zarnoth/", "", 0, false, true},
        {"Zarnoth/Zarnoth", kStub, 0755},
        {"Zarnoth/Zarnoth.dat", "NEW-DATA-BYTES", 0600, false, false, true},
        {"Zarnoth/lib/libnew.so.1", "new library", 06755},
        {"Zarnoth/lib/libold.so", "replaced library"},
        {"Zarnoth/fonts/fonts.tsv", "menu\tnew-menu.ttf\tMenu\nbattle\tnew-battle.ttf\tBattle"},
        {"Zarnoth/qor_mods.txt", "release mods list"},
        {"Zarnoth/replays/a.bin", "release replay"},
        {"Zarnoth/" + kUpperLog, "release log"},
        {"Zarnoth/mods/new_mod/mod.lua", "return {}"},
        {"Zarnoth/mods/old_mod/mod.lua", "release copy"},
        {"Zarnoth/docs/readme.txt", "docs", 0664},
        {"Zarnoth/textures/readme.txt", "about textures"},
        {"Zarnoth/textures/pack.zip", "release pack"},
    };
}

class UpdateInstall : public ::testing::Test {
protected:
    // Builds an old installation with a player's own files in it, then points the updater at it.
    // The updater keeps its state in the process, so it is reset for every test before anything
    // else is called.
    void SetUp() override {
        dir_ = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        root_ = dir_ + "/game/";
        // A sibling of the game folder. Links planted in the game folder lead here, so a write
        // that followed one would show up as a change in this tree.
        outside_ = dir_ + "/outside/";
        fs::create_directories(root_ + "update");
        fs::create_directories(outside_);
        Test_WriteFile(outside_ + "victim", "outside");
        Test_WriteFile(root_ + "Zarnoth.dat", "old data");
        Test_WriteFile(root_ + "Zarnoth", "#!/bin/sh\nexit 0\n");
        chmod((root_ + "Zarnoth").c_str(), 0755);
        Test_WriteFile(root_ + "lib/libold.so", "old library");
        // Holds one case of each kind for the merge: a comment, a line with a carriage return, a
        // second line for "mine", a blank line, and a "battle" line that the release also has.
        // Only the first "mine" line survives.
        Test_WriteFile(root_ + "fonts/fonts.tsv",
                       "menu\tmenu.ttf\tMenu\n# mine\nmine\tmine.ttf\tMine\r\nmine\tdup.ttf\n\nbattle\tmy-battle.ttf\n");
        Test_WriteFile(root_ + "qor_settings.txt", "player settings");
        Test_WriteFile(root_ + "saves/slot1.bin", "save");
        Test_WriteFile(root_ + "mods/old_mod/mod.lua", "player's mod");
        // A value inherited from the shell or left by another test would make an ordinary install
        // fail at that step.
        unsetenv("QOR_UPDATE_FAIL_AT");
        Port_EnvResetForTest();
        Update_ResetForTest(root_.c_str());
    }
    void TearDown() override {
        // Lets go of the temporary root, so that the next test does not start with this one's
        // folder or state.
        Update_ResetForTest(nullptr);
        unsetenv("QOR_UPDATE_FAIL_AT");
        Port_EnvResetForTest();
    }
    // Puts the archive in the update folder as a verified download of `tag`.
    void Ready(const std::string &archive, const char *tag = "0.1.39.7") {
        // A fatal assertion in a helper leaves only the helper, not the test that called it. The
        // state is then not set to UPD_READY.
        ASSERT_FALSE(archive.empty());
        Test_WriteFile(root_ + "update/Zarnoth-linux-x64.zip", archive);
        char sha[kUpdSha256HexSize];
        // The sum is taken from the bytes passed in, not from the file. A test can thus replace
        // the file afterwards and have a mismatch, or damage the bytes beforehand and still have a
        // match.
        UpdSha256_Hex(archive.data(), archive.size(), sha);
        Update_SetStateForTest(UPD_READY, tag, sha);
    }
    // Runs the install to its end; its state, and what it printed in `err`.
    UpdateStatus Install(std::string *err = nullptr) {
        ::testing::internal::CaptureStderr();
        // The install goes on after this call, so its end is found by polling the status. The
        // capture of stderr begins before the call to catch the first messages too.
        Update_Install();
        UpdateStatus s;
        auto start = Clock::now();
        do {
            Update_Status(&s);
            // UPD_INSTALLING is the only state that keeps the loop going. After a timeout the
            // returned status still holds it, so the caller's check of the state fails instead of
            // the test hanging.
            if (s.state != UPD_INSTALLING) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() - start < kWait);
        // The capture ends as soon as the state has changed. The tests therefore rely on the final
        // message being printed before the new state can be seen.
        std::string text = ::testing::internal::GetCapturedStderr();
        if (err) *err = text;
        return s;
    }
    std::string dir_, root_, outside_;
};

TEST_F(UpdateInstall, InstallsTheReleaseAndLeavesThePlayersFiles) {
    Ready(relzip::Build(ReleaseMembers()));
    // Nothing starts before the install has ended.
    EXPECT_EQ(Update_Relaunch(), 0);
    std::string err;
    UpdateStatus s = Install(&err);
    ASSERT_EQ(s.state, UPD_INSTALLED) << s.why << err;
    // Four of these are left alone although the player has no such file: their names alone mark
    // them as the player's. mods/old_mod/mod.lua is the one that already exists in the game
    // folder.
    for (const std::string &kept : {std::string("qor_mods.txt"), std::string("replays/a.bin"), kUpperLog,
                                    std::string("mods/old_mod/mod.lua"), std::string("textures/pack.zip")})
        EXPECT_NE(err.find("qor: update: kept yours (the archive has it, it is not written): " + kept + "\n"),
                  std::string::npos)
            << kept;
    // The 14 members are one folder entry and 13 files; 13 less the 5 left alone gives 8.
    EXPECT_NE(err.find("qor: update: installed 0.1.39.7: 8 files (5 of the player's left alone)\n"), std::string::npos)
        << err;

    // The archive's modes are not taken over as they are: 0600 and 0664 both end as 0644, and
    // libold.so becomes 0755 though its member sets no mode. "replays" must be missing too, as no
    // folder is made for a member that is not written.
    struct {
        std::string rel;
        const char *bytes;  // null: must not exist
        unsigned mode;
    } files[] = {
        {"Zarnoth", kStub, 0755},
        {"Zarnoth.dat", "NEW-DATA-BYTES", 0644},
        {"lib/libnew.so.1", "new library", 0755},  // never set-id bits from the archive
        {"lib/libold.so", "replaced library", 0755},
        {"docs/readme.txt", "docs", 0644},
        {"textures/readme.txt", "about textures", 0644},
        {"mods/new_mod/mod.lua", "return {}", 0644},
        {"mods/old_mod/mod.lua", "player's mod", 0644},
        {"qor_settings.txt", "player settings", 0644},
        {"saves/slot1.bin", "save", 0644},
        {"qor_mods.txt", nullptr, 0},
        {"replays", nullptr, 0},
        {kUpperLog, nullptr, 0},
        {"textures/pack.zip", nullptr, 0},
        {"update/Zarnoth-linux-x64.zip", nullptr, 0},
        {"update/install-journal.txt", nullptr, 0},
        {"update/cleanup.txt", nullptr, 0},
    };
    for (auto &f : files) {
        SCOPED_TRACE(f.rel);
        if (!f.bytes) {
            EXPECT_FALSE(Test_FileExists(root_ + f.rel));
            continue;
        }
        EXPECT_EQ(Test_ReadFile(root_ + f.rel), f.bytes);
        EXPECT_EQ(Mode(root_ + f.rel), f.mode);
    }
    // "menu" and "battle" come from the release, even though the player had changed "battle". Of
    // the two "mine" lines the first is kept, without its carriage return, and the player's "#
    // mine" comment is dropped.
    EXPECT_EQ(Test_ReadFile(root_ + "fonts/fonts.tsv"),
              "menu\tnew-menu.ttf\tMenu\nbattle\tnew-battle.ttf\tBattle\n"
              "# Your own fonts (kept by the update):\nmine\tmine.ttf\tMine\n");
    EXPECT_EQ(Test_ReadFile(root_ + "update/result.txt"), "ok 0.1.39.7\n");
    // Old files wait as .bak in the update folder and new ones are staged as .new beside their
    // targets, hence one flat search and one through all folders.
    for (auto &e : fs::directory_iterator(root_ + "update"))
        EXPECT_EQ(e.path().string().find(".bak"), std::string::npos) << e.path();
    for (auto &e : fs::recursive_directory_iterator(root_))
        EXPECT_NE(e.path().extension(), ".new") << e.path();

    // The new program starts once, in the background.
    ASSERT_EQ(Update_Relaunch(), 1);
    // Waiting for the child before reading makes sure that the script has finished its write.
    ASSERT_TRUE(ReapChild());
    // The old Zarnoth script only exits, so this line also proves that the new program is the one
    // that ran.
    EXPECT_EQ(Test_ReadFile(root_ + "relaunched.txt"), "run\n");

    // The next process reports the update once and moves the result aside.
    Update_ResetForTest(root_.c_str());
    const char *version = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Update_LastResult(&version), 1);
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_STREQ(version, "0.1.39.7");
    // The version in brackets is that of the running test program; the install only replaced files
    // in the temporary folder, so it stays the old one.
    EXPECT_NE(err.find("qor: update: updated to 0.1.39.7 (this is 0.1.39.6-R3.7)\n"), std::string::npos) << err;
    EXPECT_FALSE(Test_FileExists(root_ + "update/result.txt"));
    EXPECT_EQ(Test_ReadFile(root_ + "update/result_seen.txt"), "ok 0.1.39.7\n");
    // result.txt is gone by now, yet the same process must keep giving the same answer.
    EXPECT_EQ(Update_LastResult(&version), 1);
    EXPECT_STREQ(version, "0.1.39.7");
    // An update found in the result file does not count as one installed by this process, so there
    // is nothing to relaunch.
    EXPECT_EQ(Update_Relaunch(), 0);
}

// One way for an install to fail. Empty functions and a null failAt mean that this part stays as
// in the ordinary install, so each case differs from a successful one in a single respect.
struct RollBackCase {
    const char *name;
    std::function<void(std::vector<Member> &)> members;
    std::function<void(const std::string &root, const std::string &outside)> tree;
    // Number of the installed file at which the replacement fails, counted from 0 without the
    // members left to the player.
    const char *failAt;
    // Compared twice: with kPutBack added for the status, and alone for the line on stderr.
    std::string why;  // without the put-back sentence
};

// GoogleTest finds this by its name and prints the case's name; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const RollBackCase &c, std::ostream *os) { *os << c.name; }

class UpdateRollBack : public UpdateInstall, public ::testing::WithParamInterface<RollBackCase> {};

TEST_P(UpdateRollBack, LeavesTheExactOldFolder) {
    // Runs one case: the archive and folder are changed first, then the trees are recorded, then
    // the install runs. Anything that differs afterwards was caused by the install.
    const RollBackCase &c = GetParam();
    std::vector<Member> members = ReleaseMembers();
    if (c.members) c.members(members);
    if (c.tree) c.tree(root_, outside_);
    if (c.failAt) {
        setenv("QOR_UPDATE_FAIL_AT", c.failAt, 1);
        // Must follow setenv, so that the updater reads the new value and not an earlier one.
        Port_EnvResetForTest();
    }
    Ready(relzip::Build(members));
    // Taken after Ready, so the downloaded archive is part of the old folder: a failed install
    // must leave it in place as well.
    auto before = Tree(root_);
    auto outside = Tree(outside_);
    std::string err;
    UpdateStatus s = Install(&err);
    EXPECT_EQ(s.state, UPD_FAILED);
    EXPECT_EQ(std::string(s.why), c.why + kPutBack) << err;
    EXPECT_NE(err.find("qor: update: install failed, everything put back: " + c.why + "\n"), std::string::npos) << err;
    EXPECT_EQ(Tree(root_), before);
    // A game folder that is put back would not reveal a write through a link, so the link's target
    // folder is compared separately.
    EXPECT_EQ(Tree(outside_), outside);
}

// The member keeps the default mode and type, so only its name can be the reason for a refusal.
void Add(std::vector<Member> &m, const std::string &name) { m.push_back({name, "x"}); }

// The first three cases stop at the first, second and last of the eight replacements, so the
// roll-back is tried with nothing, one file and nearly everything swapped. The next ones are
// refused for their members, and the folder cases for what stands in the way. The names may hold
// only letters, digits and underscores, as GoogleTest builds test names from them.
INSTANTIATE_TEST_SUITE_P(
    Steps, UpdateRollBack,
    ::testing::Values(
        RollBackCase{"FailAtFirst", nullptr, nullptr, "0", "Zarnoth could not be replaced (QOR_UPDATE_FAIL_AT, a test)."},
        RollBackCase{"FailAtSecond", nullptr, nullptr, "1",
                     "Zarnoth.dat could not be replaced (QOR_UPDATE_FAIL_AT, a test)."},
        RollBackCase{"FailAtLast", nullptr, nullptr, "7",
                     "textures/readme.txt could not be replaced (QOR_UPDATE_FAIL_AT, a test)."},
        RollBackCase{"DotDot", [](auto &m) { Add(m, "Zarnoth/a/../../x"); }, nullptr, nullptr,
                     "The archive has a file that would land outside the game's folder: a/../../x"},
        RollBackCase{"Backslash", [](auto &m) { Add(m, "Zarnoth/a\\b"); }, nullptr, nullptr,
                     "The archive has a file that would land outside the game's folder: a\\b"},
        RollBackCase{"Absolute", [](auto &m) { Add(m, "Zarnoth//etc/x"); }, nullptr, nullptr,
                     "The archive has a file that would land outside the game's folder: /etc/x"},
        RollBackCase{"LinkMember", [](auto &m) { m.push_back({"Zarnoth/lib/evil", "/etc", 0, true}); }, nullptr,
                     nullptr, "The archive has a file that would land outside the game's folder: lib/evil"},
        RollBackCase{"OutsideItsFolder", [](auto &m) { Add(m, "Other/x"); }, nullptr, nullptr,
                     "The archive is not a release of the game (a file outside its folder: Other/x)."},
        RollBackCase{"NoProgram", [](auto &m) { m.erase(m.begin() + 1); }, nullptr, nullptr,
                     "The archive is not a release for this system (it has no Zarnoth)."},
        RollBackCase{"FolderInPlace", nullptr,
                     [](const std::string &root, const std::string &) {
                         // Gives the folder the exact name of a file in the release. A rename of a
                         // file onto a folder fails, so this has to be found and reported.
                         fs::create_directories(root + "docs/readme.txt");
                     },
                     nullptr, "A folder is in the place of a file of the update: docs/readme.txt."},
        RollBackCase{"LinkedFolder", nullptr,
                     [](const std::string &root, const std::string &outside) {
                         // If the link were followed, docs/readme.txt would be created in the
                         // outside folder, which has no such file before.
                         fs::create_directory_symlink(outside, root + "docs");
                     },
                     nullptr, "The folder of docs/readme.txt could not be made (a symbolic link is in its way)."},
        RollBackCase{"LinkedStaging", nullptr,
                     [](const std::string &root, const std::string &outside) {
                         // Takes the name under which the new library is staged. An ordinary open
                         // for writing would follow the link and overwrite "victim".
                         fs::create_symlink(outside + "victim", root + "lib/libold.so.new");
                     },
                     nullptr, "lib/libold.so.new could not be written (a symbolic link is in its way)."},
        RollBackCase{"TooManyFiles",
                     [](auto &m) {
                         // This number alone would just fit; the release's own files push the
                         // total over kUpdItemsMax.
                         for (int i = 0; i < kUpdItemsMax; i++) Add(m, "Zarnoth/many/" + std::to_string(i));
                     },
                     nullptr, nullptr, "The archive has too many files."}),
    [](const ::testing::TestParamInfo<RollBackCase> &info) { return std::string(info.param.name); });

// The damaged member is a stored one whose bytes no longer match its check sum.
TEST_F(UpdateInstall, DamagedMemberAndChangedArchive) {
    std::string archive = relzip::Build(ReleaseMembers());
    // Finding the plain text works only because this member is stored without compression.
    size_t at = archive.find("NEW-DATA-BYTES");
    ASSERT_NE(at, std::string::npos);
    // Swaps one letter for another, so the length and all offsets in the archive stay right and
    // only the member's check sum is wrong.
    archive[at] = 'M';
    // The SHA-256 is taken after the damage, so the archive as a whole passes its check and the
    // fault is found only while unpacking.
    Ready(archive);
    auto before = Tree(root_);
    UpdateStatus s = Install();
    EXPECT_STREQ(s.why, (std::string("The archive's Zarnoth.dat could not be unpacked.") + kPutBack).c_str());
    EXPECT_EQ(Tree(root_), before);

    // An archive that changed after its check is not opened at all.
    Update_ResetForTest(root_.c_str());
    Ready(relzip::Build(ReleaseMembers()));
    // A well-formed archive, but not the one whose sum Ready recorded. Only the repeated
    // comparison of the sum can tell.
    Test_WriteFile(root_ + "update/Zarnoth-linux-x64.zip", relzip::Build({{"Zarnoth/Zarnoth", "other"}}));
    before = Tree(root_);
    s = Install();
    EXPECT_EQ(s.state, UPD_FAILED);
    // No put-back sentence here: the install stopped before it changed a file, and the message
    // says so itself.
    EXPECT_STREQ(s.why, kUnreadable);
    EXPECT_EQ(Tree(root_), before);
}

// A file with the owner's execute bit ends as 0755 and the others as 0644, whatever else is set.
// For example 06711 becomes 0755 and 02640 becomes 0644, so set-id and sticky bits do not reach
// the disk.
TEST(UpdateWriteFile, ModesAreProgramOrPlainOnly) {
    std::string dir = Test_TempDir("UpdateWriteFile");
    struct {
        unsigned mode, want;
    } cases[] = {{0644, 0644}, {0600, 0644}, {0755, 0755}, {04755, 0755}, {06711, 0755},
                 {01777, 0755}, {0100, 0755}, {02640, 0644}, {0, 0644}};
    for (auto &c : cases) {
        // The mode is in decimal in the name: 0644 gives f420, and the last case, mode 0, gives
        // the f0 used below.
        std::string path = dir + "/f" + std::to_string(c.mode);
        ASSERT_EQ(write_file(path.c_str(), "abc", 3, c.mode), 1);
        EXPECT_EQ(Mode(path), c.want) << std::oct << c.mode;
        EXPECT_EQ(Test_ReadFile(path), "abc");
    }
    // An existing file is truncated; a link is never written through.
    ASSERT_EQ(write_file((dir + "/f0").c_str(), "z", 1, 0644), 1);
    // Without truncation the old "abc" would now read "zbc".
    EXPECT_EQ(Test_ReadFile(dir + "/f0"), "z");
    Test_WriteFile(dir + "/target", "keep");
    fs::create_symlink(dir + "/target", dir + "/link");
    EXPECT_EQ(write_file((dir + "/link").c_str(), "x", 1, 0644), 0);
    EXPECT_EQ(Test_ReadFile(dir + "/target"), "keep");
    // write_file does not make missing folders; the caller has to do that first.
    EXPECT_EQ(write_file((dir + "/missing/f").c_str(), "x", 1, 0644), 0);
}

// A start after an install cut off between its swaps puts every file back.
TEST_F(UpdateInstall, CleanupRollsBackACutOffInstall) {
    Test_WriteFile(root_ + "a.txt", "A");
    Test_WriteFile(root_ + "b.txt", "B");
    Test_WriteFile(root_ + "c.txt", "C");
    // The folder as it was before the install: only a, b and c, and no newdir. The roll-back must
    // arrive at exactly this.
    auto before = Tree(root_);
    updinst::Journal j;
    j.transaction = 0x12345;
    j.folders = {"newdir"};
    // Each item has its number, whether an old file existed (1) or not (0), and its path. The flag
    // decides what undoing means: bring back the backup, or delete the new file.
    j.items = {{0, 1, "a.txt"}, {1, 1, "b.txt"}, {2, 1, "c.txt"}, {3, 0, "newdir/d.txt"}, {4, 0, "e.txt"}};
    // a: swapped; b: moved to its backup, the new file not yet in place; c: only staged; d: a
    // new file in place; e: a new file only staged.
    fs::rename(root_ + "a.txt", root_ + updinst::BackupRel(j.transaction, 0));
    Test_WriteFile(root_ + "a.txt", "A2");
    fs::rename(root_ + "b.txt", root_ + updinst::BackupRel(j.transaction, 1));
    Test_WriteFile(root_ + "b.txt.new", "B2");
    Test_WriteFile(root_ + "c.txt.new", "C2");
    Test_WriteFile(root_ + "newdir/d.txt", "D2");
    Test_WriteFile(root_ + "e.txt.new", "E2");
    // Written last, so the set-up is complete before Update_Cleanup can see it.
    Test_WriteFile(root_ + "update/install-journal.txt", updinst::JournalText(j));
    // Never while an install of this process runs.
    auto cutOff = Tree(root_);
    Update_SetStateForTest(UPD_INSTALLING, "", "");
    Update_Cleanup();
    // A running install has the same kind of journal, staged files and backups; cleaning them up
    // would pull its files from under it.
    EXPECT_EQ(Tree(root_), cutOff);
    Update_SetStateForTest(UPD_IDLE, "", "");
    ::testing::internal::CaptureStderr();
    Update_Cleanup();
    std::string err = ::testing::internal::GetCapturedStderr();
    // Equality also shows that newdir, the staged files and the journal itself are gone.
    EXPECT_EQ(Tree(root_), before);
    // Only a and b had been moved to backups. The old c never left its place, and d and e had no
    // old file, so they do not count.
    EXPECT_NE(err.find("qor: update: an install was cut off; its files were put back (2 restored)\n"), std::string::npos)
        << err;

    // A damaged journal is dropped without touching anything it names.
    Test_WriteFile(root_ + "a.txt.new", "keep");
    std::string text = updinst::JournalText(j);
    // Cuts off the closing "end" line with its newline. The rest still looks like a journal, just
    // as after an interrupted write.
    Test_WriteFile(root_ + "update/install-journal.txt", text.substr(0, text.size() - 4));
    before = Tree(root_);
    // The journal file itself is the only thing that may disappear.
    before.erase("update/install-journal.txt");
    ::testing::internal::CaptureStderr();
    Update_Cleanup();
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Tree(root_), before);
    EXPECT_NE(err.find("qor: update: the journal of a cut-off install is damaged"), std::string::npos) << err;
}

TEST(UpdateJournal, ReadsOnlyWholeSafeJournals) {
    updinst::Journal j;
    j.transaction = 0xfedcba9876543210ull;
    j.folders = {"a", "a/b c"};
    // 4095 is the highest number allowed. The second path has spaces in a folder and in the file
    // name, so the reader must take the rest of the line as the path.
    j.items = {{0, 1, "Zarnoth"}, {4095, 0, "a/b c/d e.txt"}};
    std::string text = updinst::JournalText(j);
    updinst::Journal back;
    ASSERT_TRUE(updinst::ReadJournal(text, &back));
    EXPECT_EQ(back.transaction, j.transaction);
    EXPECT_EQ(back.folders, j.folders);
    ASSERT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].number, 4095u);
    EXPECT_EQ(back.items[1].rel, "a/b c/d e.txt");
    // The transaction is padded to 16 lowercase hex digits and the number to four digits, a fixed
    // form that the clean-up can check strictly.
    EXPECT_EQ(updinst::BackupRel(j.transaction, 7), "update/rollback-fedcba9876543210-0007.bak");

    const std::string head = "zarnoth update journal 1\ntransaction 0000000000000001\n";
    // One broken rule per line: a path that climbs out, an absolute path, a folder that climbs
    // out, a number past 4095, a flag other than 0 or 1, a leading zero, a missing path and an
    // unknown word.
    const char *bad[] = {"item 0 1 ../x\n", "item 0 1 /etc/x\n", "folder a/../..\n", "item 4096 1 x\n",
                         "item 0 2 x\n",    "item 00 1 x\n",     "item 0 1\n",        "other\n"};
    // Each line sits between a valid head and a valid end, so it alone causes the refusal. A
    // single bad line rejects the whole journal.
    for (const char *line : bad) EXPECT_FALSE(updinst::ReadJournal(head + line + "end\n", &back)) << line;
    // The same frame with a good line passes, and the numbers need not begin at 0.
    EXPECT_TRUE(updinst::ReadJournal(head + "item 3 0 x\nend\n", &back));
    // Even the last newline is required. A journal cut at any point near its end is thus told
    // apart from a whole one.
    EXPECT_FALSE(updinst::ReadJournal(head + "item 3 0 x\nend", &back));
    EXPECT_FALSE(updinst::ReadJournal(head + "item 3 0 x\n", &back));
    // G is not a hex digit; the length of 16 is right.
    EXPECT_FALSE(updinst::ReadJournal("zarnoth update journal 1\ntransaction 000000000000000G\nend\n", &back));
}

TEST_F(UpdateInstall, CleanupRemovesOnlyListedBackups) {
    const std::string good = "update/rollback-00000000000000ab-0001.bak";
    const std::string missing = "update/rollback-00000000000000ab-0002.bak";
    const std::string stuck = "update/rollback-00000000000000ab-0003.bak";
    Test_WriteFile(root_ + good, "old");
    // Writing a file below the name turns the name itself into a folder, which gives a backup that
    // is listed but cannot be removed.
    Test_WriteFile(root_ + stuck + "/inside", "a folder cannot be unlinked");
    Test_WriteFile(root_ + "x", "player's");
    Test_WriteFile(root_ + "update/Zarnoth-linux-x64.zip.part", "partial");
    // The first name has a trailing space and a carriage return and must still be recognised. The
    // others to be refused lead out of the folder, are absolute, use capital hex digits, have a
    // three-digit number, or name the player's "x" directly.
    Test_WriteFile(root_ + "update/cleanup.txt", good + " \r\nupdate/../x\n/" + good + "\n" + missing + "\n" + stuck +
                                                    "\nupdate/rollback-00000000000000AB-0001.bak\n" +
                                                    "update/rollback-00000000000000ab-001.bak\n" + "x\n");
    Update_Cleanup();
    EXPECT_FALSE(Test_FileExists(root_ + good));
    EXPECT_FALSE(Test_FileExists(root_ + "update/Zarnoth-linux-x64.zip.part"));
    EXPECT_EQ(Test_ReadFile(root_ + "x"), "player's");
    // Only a valid name whose removal failed stays for another try. The missing backup counts as
    // done, and the malformed names are dropped.
    EXPECT_EQ(Test_ReadFile(root_ + "update/cleanup.txt"), stuck + "\n");
    fs::remove_all(root_ + stuck);
    Update_Cleanup();
    // Once the obstacle is gone the list becomes empty, and then the file itself is removed.
    EXPECT_FALSE(Test_FileExists(root_ + "update/cleanup.txt"));
}

TEST_F(UpdateInstall, LastResultReadsOnlyAnOkLine) {
    // The version is the first word after "ok ". It is cut to 31 characters, as the 40 nines show,
    // and an "ok" without a version counts as no update.
    struct {
        std::string text;
        int answer;
        std::string version;
    } cases[] = {
        {"ok 0.1.39.7\n", 1, "0.1.39.7"},
        {"ok 0.1.39.7 extra\r\n", 1, "0.1.39.7"},
        {"ok " + std::string(40, '9'), 1, std::string(31, '9')},
        {"ok \n", 0, ""},
        {"failed 0.1.39.7\n", 0, ""},
        {"", 0, ""},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The answer is remembered within a process, so without the reset every round would repeat
        // the first one's result.
        Update_ResetForTest(root_.c_str());
        Test_WriteFile(root_ + "update/result.txt", c.text);
        const char *version = nullptr;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Update_LastResult(&version), c.answer);
        ::testing::internal::GetCapturedStderr();
        // Building a string from a null pointer is not allowed, so this relies on the version
        // being set to an empty text even when the answer is 0.
        EXPECT_EQ(std::string(version), c.version);
        EXPECT_FALSE(Test_FileExists(root_ + "update/result.txt"));
        // A line that is not understood is moved aside as well, unchanged, so it is not read again
        // at every start.
        EXPECT_EQ(Test_ReadFile(root_ + "update/result_seen.txt"), c.text);
    }
    // Without a result file nothing was installed.
    Update_ResetForTest(root_.c_str());
    fs::remove(root_ + "update/result_seen.txt");
    const char *version = nullptr;
    EXPECT_EQ(Update_LastResult(&version), 0);
    EXPECT_FALSE(Test_FileExists(root_ + "update/result_seen.txt"));
}

TEST_F(UpdateInstall, TextureMaintenanceStartsOnlyForThePreviousPack) {
    // Records the working directory and all arguments in one line. The slash is added by hand
    // because pwd prints none at the end.
    const std::string setupStub = "#!/bin/sh\necho \"$(pwd)/ $*\" >> \"$(dirname \"$0\")/setup-args.txt\"\n";
    const std::string previous = std::string("textures/") + kUpdPreviousTexturePack;
    // One start of the game: tree lays out the files, env names a variable set to 1 for this round
    // only, and language is the argument expected when the setup program is started.
    struct Case {
        const char *name;
        std::function<void(const std::string &root)> tree;
        int locale;
        const char *env;
        bool starts;
        const char *language;
    } cases[] = {
        {"previous pack only", [&](const std::string &r) { Test_WriteFile(r + previous, std::string(20, 'p')); }, 1,
         nullptr, true, "1"},
        {"other locale", [&](const std::string &r) { Test_WriteFile(r + previous, std::string(20, 'p')); }, 7, nullptr,
         true, "0"},
        {"current pack of another size",
         [&](const std::string &r) {
             // 20 bytes is exactly the size set below for the previous pack, so the file is
             // recognised by name and size.
             Test_WriteFile(r + previous, std::string(20, 'p'));
             // One byte more than the current pack's size of 10. The name alone is not enough, so
             // the pack counts as not installed and the maintenance starts.
             Test_WriteFile(r + "textures/KRV-HD-Light-v1.0.zip", std::string(11, 'c'));
         },
         2, nullptr, true, "2"},
        {"current pack installed",
         [&](const std::string &r) {
             Test_WriteFile(r + previous, std::string(20, 'p'));
             // Exactly 10 bytes: the current pack is there, so there is nothing to do even though
             // the old one remains.
             Test_WriteFile(r + "textures/KRV-HD-Light-v1.0.zip", std::string(10, 'c'));
         },
         0, nullptr, false, ""},
        {"no previous pack", [](const std::string &) {}, 0, nullptr, false, ""},
        {"previous pack of another size",
         [&](const std::string &r) { Test_WriteFile(r + previous, std::string(21, 'p')); }, 0, nullptr, false, ""},
        {"no setup program",
         [&](const std::string &r) {
             Test_WriteFile(r + previous, std::string(20, 'p'));
             // Works because the loop writes the setup program before it calls tree.
             fs::remove(r + "Zarnoth-setup");
         },
         0, nullptr, false, ""},
        {"skipped", [&](const std::string &r) { Test_WriteFile(r + previous, std::string(20, 'p')); }, 0,
         "KRV_TEXTURE_UPDATE_SKIP", false, ""},
        {"replay run", [&](const std::string &r) { Test_WriteFile(r + previous, std::string(20, 'p')); }, 0,
         "QOR_REPLAY", false, ""},
    };
    const char *renderTest = getenv("KRV_RENDER_TEST");
    // Copied now, because the text getenv points to may no longer be valid after unsetenv.
    std::string keptRenderTest = renderTest ? renderTest : "";
    unsetenv("KRV_RENDER_TEST");
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All rounds share one game folder. A pack or an argument file left by the round before
        // would change the outcome of this one.
        fs::remove_all(root_ + "textures");
        fs::remove(root_ + "setup-args.txt");
        Test_WriteFile(root_ + "Zarnoth-setup", setupStub);
        chmod((root_ + "Zarnoth-setup").c_str(), 0755);
        c.tree(root_);
        if (c.env) setenv(c.env, "1", 1);
        Port_EnvResetForTest();
        Update_ResetForTest(root_.c_str());
        // The sizes are those of the current and the previous pack, in this order. Small numbers
        // let a few bytes stand for whole packs.
        updinst::SetPackSizesForTest(10, 20);
        // Locales 1 and 2 are passed on as they are, while 7 falls back to language 0.
        int started = Update_StartTextureMaintenance(c.locale);
        // Removed before any check, so a fatal assertion cannot leave it set for later tests.
        if (c.env) unsetenv(c.env);
        EXPECT_EQ(started, c.starts ? 1 : 0);
        if (!c.starts) {
            EXPECT_FALSE(Test_FileExists(root_ + "setup-args.txt"));
            continue;
        }
        ASSERT_TRUE(ReapChild());
        // Shows that the program starts inside the game folder. The path is made canonical because
        // the temporary folder may itself be reached through a link.
        EXPECT_EQ(Test_ReadFile(root_ + "setup-args.txt"),
                  fs::canonical(root_).string() + "/ --update-textures --ui-language " + c.language + "\n");
    }
    // Put back only if it was set before; otherwise it stays unset, as it was found.
    if (renderTest) setenv("KRV_RENDER_TEST", keptRenderTest.c_str(), 1);
    Port_EnvResetForTest();
}

TEST(UpdateScan, NamesModesAndPlayerFiles) {
    // In the first case programs and libraries get 0755 whatever the archive says, x.txt loses
    // only its set-id bit (04711 to 0711), and the folder entry gives no item. In the second, 12
    // members give 4 items and 8 kept: "Mods/m" is left alone but "mods/m" is installed, and
    // qor_log.txt is installed only because it lies in a subfolder. A path may have 503
    // characters; 504 is refused.
    struct {
        std::vector<Member> members;
        std::string error;
        std::vector<std::pair<std::string, unsigned>> items;  // rel, mode
        int kept;
    } cases[] = {
        {{{"Zarnoth/Zarnoth", "p"}, {"Zarnoth/Zarnoth-setup", "s", 0600}, {"Zarnoth/lib/a.so.2", "l", 0640},
          {"Zarnoth/lib/b.dylib", "d"}, {"Zarnoth/x.txt", "x", 04711}, {"Zarnoth/d/", "", 0, false, true}},
         "",
         {{"Zarnoth", 0755}, {"Zarnoth-setup", 0755}, {"lib/a.so.2", 0755}, {"lib/b.dylib", 0755}, {"x.txt", 0711}},
         0},
        {{{"Zarnoth/Zarnoth", "p"}, {"Zarnoth/SAVES/a", "s"}, {"Zarnoth/qor_crash.txt", "c"},
          {"Zarnoth/a11y_es_own.txt", "a"}, {"Zarnoth/a11y_own.txt", "short"}, {"Zarnoth/sub/qor_log.txt", "l"},
          {"Zarnoth/stages/readme.txt", "r"}, {"Zarnoth/stages/x/readme.txt", "r"}, {"Zarnoth/Mods/m/mod.lua", "m"},
          {"Zarnoth/mods/top.lua", "t"}, {"Zarnoth/mods/m/mod.lua", "m"}, {"Zarnoth/libprism.so", "p"}},
         "",
         {{"Zarnoth", 0755}, {"sub/qor_log.txt", 0644}, {"stages/readme.txt", 0644}, {"mods/m/mod.lua", 0644}},
         8},
        {{{"Zarnoth/Zarnoth", "p"}, {"Zarnoth/a/./b", "x"}}, "The archive has a file that would land outside the game's folder: a/./b", {}, 0},
        {{{"Zarnoth/Zarnoth", "p"}, {"Zarnoth/c:x", "x"}}, "The archive has a file that would land outside the game's folder: c:x", {}, 0},
        {{{"Zarnoth/Zarnoth", "p"}, {"Zarnoth/a\nb", "x"}}, "The archive has a file that would land outside the game's folder: a\nb", {}, 0},
        {{{"Zarnoth/Zarnoth", "p"}, {"Zarnoth/" + std::string(504, 'n'), "x"}},
         "The archive has a file that would land outside the game's folder: " + std::string(504, 'n'), {}, 0},
        {{{"Zarnoth/Zarnoth", "p"}, {"Zarnoth/" + std::string(503, 'n'), "x"}}, "",
         {{"Zarnoth", 0755}, {std::string(503, 'n'), 0644}}, 0},
        {{{"zarnoth/Zarnoth", "p"}}, "The archive is not a release of the game (a file outside its folder: zarnoth/Zarnoth).", {}, 0},
        {{{"Zarnoth/bin/Zarnoth", "p"}}, "The archive is not a release for this system (it has no Zarnoth).", {}, 0},
    };
    for (auto &c : cases) {
        std::string archive = relzip::Build(c.members);
        ASSERT_FALSE(archive.empty());
        updinst::Scan scan;
        updinst::ScanArchiveBytes(archive.data(), archive.size(), nullptr, &scan);
        // The last member is the one that sets a case apart. The cut at 40 keeps the names of over
        // 500 characters out of the trace.
        SCOPED_TRACE(c.members.back().name.substr(0, 40));
        EXPECT_EQ(scan.error, c.error);
        if (!c.error.empty()) continue;
        EXPECT_EQ(scan.kept, c.kept);
        // Fatal, because the loop below would otherwise index past the shorter list. The items
        // must come in the archive's order.
        ASSERT_EQ(scan.items.size(), c.items.size());
        for (size_t i = 0; i < c.items.size(); i++) {
            EXPECT_EQ(scan.items[i].rel, c.items[i].first);
            EXPECT_EQ(scan.items[i].mode, c.items[i].second) << scan.items[i].rel;
        }
    }
    updinst::Scan scan;
    // Only the four-byte signature of a zip file's end record, without the record itself: it looks
    // like an archive, but no list of files can be read.
    updinst::ScanArchiveBytes("PK\x05\x06", 4, nullptr, &scan);
    EXPECT_EQ(scan.error, "The archive's list of files is damaged.");
}

// The caps of a hostile archive, refused by the scan before anything is written: entries at all
// (folders count too), members it cannot unpack, and unpacked sizes claimed in the headers (the
// bytes are never there), each beside the largest archive that still passes.
TEST(UpdateScan, EntriesMethodsAndSizesPastTheCapsAreRefused) {
    constexpr uint32_t kGiB = 1u << 30;
    // Gives n + 1 entries, as the program comes first. With kUpdEntriesMax - 1 folders the archive
    // is exactly at the cap, and it still yields one item because folders are not items.
    auto folders = [](int n) {
        std::vector<Member> m = {{"Zarnoth/Zarnoth", "p"}};
        for (int i = 0; i < n; i++) m.push_back({"Zarnoth/d" + std::to_string(i) + "/", "", 0, false, true});
        return m;
    };
    // Zarnoth (one byte), a member "big<i>.bin" claiming each of `sizes`, then `last` (one byte).
    auto claimed = [](std::vector<uint32_t> sizes, std::string last) {
        std::vector<Member> m = {{"Zarnoth/Zarnoth", "p"}};
        // Every big member really holds one byte; its claimed size is written into the finished
        // archive later.
        for (size_t i = 0; i < sizes.size(); i++) m.push_back({"Zarnoth/big" + std::to_string(i) + ".bin", "b"});
        if (!last.empty()) m.push_back({"Zarnoth/" + last, "e"});
        return std::make_pair(m, sizes);
    };
    // The sum is 2^32, one more than 32 bits can hold. A total kept in 32 bits would wrap round to
    // 0 and let the next case, one byte larger, through as well.
    const std::vector<uint32_t> fourGiB = {kGiB, kGiB, kGiB, kGiB - 1};  // with Zarnoth: 4 GiB exactly
    struct {
        const char *name;
        std::pair<std::vector<Member>, std::vector<uint32_t>> archive;  // members, sizes claimed by big<i>.bin
        std::string error;
        size_t items;
    } cases[] = {
        {"16,384 entries", {folders(kUpdEntriesMax - 1), {}}, "", 1},
        {"16,385 entries", {folders(kUpdEntriesMax), {}}, "The archive has too many files.", 0},
        {"encrypted",
         {{{"Zarnoth/Zarnoth", "p"}, {.name = "Zarnoth/secret.txt", .bytes = "s", .encrypted = true}}, {}},
         "The archive's secret.txt could not be unpacked.",
         0},
        {"bzip2",
         {{{"Zarnoth/Zarnoth", "p"}, {.name = "Zarnoth/packed.txt", .bytes = "b", .method = ZIP_CM_BZIP2}}, {}},
         "The archive's packed.txt could not be unpacked.",
         0},
        {"1 GiB member", claimed({kGiB}, ""), "", 2},
        {"1 GiB and a byte", claimed({kGiB + 1}, ""), "The archive's big0.bin is too large to unpack.", 0},
        {"4 GiB in all", claimed(fourGiB, ""), "", 5},
        {"4 GiB and a byte", claimed(fourGiB, "e.txt"), "The archive's e.txt is too large to unpack.", 0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = relzip::Build(c.archive.first);
        ASSERT_FALSE(archive.empty());
        // The index ties each size to the member with the same number. Cases without sizes skip
        // the loop and are scanned as built.
        for (size_t i = 0; i < c.archive.second.size(); i++)
            ASSERT_TRUE(relzip::ClaimSize(archive, "Zarnoth/big" + std::to_string(i) + ".bin", c.archive.second[i]));
        updinst::Scan scan;
        updinst::ScanArchiveBytes(archive.data(), archive.size(), nullptr, &scan);
        // In the last case every big member is within its own limit, so the refusal names e.txt,
        // the member that takes the total over the cap.
        EXPECT_EQ(scan.error, c.error);
        // After a refusal the item count is taken as 0; what the scan may have left in its list is
        // not part of the test.
        EXPECT_EQ(scan.error.empty() ? scan.items.size() : 0u, c.items);
    }
}

TEST(UpdateFonts, PlayersOwnLinesAreKeptOnce) {
    // A line's key is the text before its first tab and is compared whole, so "ab" does not hide
    // "a". A player's line without a tab is its own key and blocks a later "bare", but a release
    // line without a tab claims no key. Comments, blank lines and empty keys are dropped. A
    // missing final newline is added to the release only when something follows it.
    struct {
        const char *release, *player, *merged;
    } cases[] = {
        {"a\t1\n", "b\t2\n", "a\t1\n# Your own fonts (kept by the update):\nb\t2\n"},
        {"a\t1", "b\t2\r\nb\t3\n", "a\t1\n# Your own fonts (kept by the update):\nb\t2\n"},
        {"a\t1\n", "a\tmine\n#c\t3\n\n\tx\n", "a\t1\n"},
        {"a\t1\n", "bare\nbare\nbare\t2\n", "a\t1\n# Your own fonts (kept by the update):\nbare\n"},
        {"ab\t1\n", "a\t2\n", "ab\t1\n# Your own fonts (kept by the update):\na\t2\n"},
        {"a\n", "a\t2\n", "a\n# Your own fonts (kept by the update):\na\t2\n"},
        {"", "b\t2", "# Your own fonts (kept by the update):\nb\t2\n"},
        {"a\t1", "", "a\t1"},
    };
    for (auto &c : cases) {
        // Starts as true, so a merge that forgets to set the flag fails in the cases where nothing
        // is added.
        bool merged = true;
        EXPECT_EQ(updinst::MergeFonts(c.release, c.player, &merged), c.merged) << c.player;
        // The flag must be true exactly when the text differs from the release's list. The
        // std::string makes this a comparison of contents, not of pointers.
        EXPECT_EQ(merged, std::string(c.merged) != c.release) << c.player;
    }
}

}  // namespace
