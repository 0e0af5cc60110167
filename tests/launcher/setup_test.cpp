// The setup program: its command line, its root folder, the program a "@done" line may start,
// and headless installs of a synthetic disc run as a user would.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/setup.h"
#include "support/test_support.h"
#include "synth_disc.h"
#include "test_paths.h"

namespace {
namespace fs = std::filesystem;

// One row of the command-line table: the words given, whether a release folder was found, and each
// field expected in the SetupCommand. usage defaults to empty, so rows for accepted lines leave it
// out. The args pointers are not owned; they point at string literals or at kLong, which live as
// long as the tests.
struct ArgsCase {
    const char *name;
    std::vector<const char *> args;  // after the program name
    bool release;
    SetupMode mode;
    std::string iso;
    int mask;
    bool badLanguage;
    int uiLanguage;
    std::string usage = "";  // a refused line: what is said above the usage
};

class Args : public ::testing::TestWithParam<ArgsCase> {};

// Rebuilds an argv from the row and compares the whole SetupCommand, so a refused line is also
// checked for leaving iso, mask and the language fields at their empty values.
TEST_P(Args, ChooseTheMode) {
    const ArgsCase &c = GetParam();
    std::vector<const char *> argv = {"Zarnoth-setup"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The vector ends with the last word and has no null pointer after it as main's argv has, so
    // the parser must stop by the count.
    SetupCommand got = Setup_ParseArgs(static_cast<int>(argv.size()), argv.data(), c.release);
    EXPECT_EQ(got.mode, c.mode);
    EXPECT_EQ(got.iso, c.iso);
    EXPECT_EQ(got.mask, c.mask);
    EXPECT_EQ(got.badLanguage, c.badLanguage);
    EXPECT_EQ(got.uiLanguage, c.uiLanguage);
    EXPECT_EQ(got.usage, c.usage);
}

// At 1500 characters this is longer than the 1023 that the LongPathCut row expects to be kept. It
// must stay defined above the table, because that row calls c_str() and substr() on it while the
// table is being built.
const std::string kLong(1500, 'p');

// The rows together fix how options combine. The last --language wins: en then fr gives mask 0 and
// badLanguage, fr then both gives mask 3 with the flag clear. A bad word still yields Headless
// with its image, while a missing word or unknown option yields Usage with the image dropped.
// --ui-language is clamped to 0..2, so 7 becomes 2 and -3 becomes 0. Outside a release,
// --update-textures is taken as a path for the window. Row names become test names, so they must
// be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Args,
    ::testing::Values(
        ArgsCase{"NoArguments", {}, true, SetupMode::Window, "", 0, false, 0},
        ArgsCase{"InstallAlone",
                 {"--install"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "--install needs a disc image."},
        ArgsCase{"InstallOptionForImage",
                 {"--install", "--language", "en"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "--install needs a disc image."},
        ArgsCase{"InstallImage", {"--install", "a.iso"}, true, SetupMode::Headless, "a.iso", 0, false, 0},
        ArgsCase{
            "Spanish", {"--install", "a.iso", "--language", "es"}, true, SetupMode::Headless, "a.iso", 1, false, 0},
        ArgsCase{
            "Both", {"--install", "a.iso", "--language", "both"}, true, SetupMode::Headless, "a.iso", 3, false, 0},
        ArgsCase{"StrayWordAfterImage",
                 {"--install", "a.iso", "x", "--language", "both"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "unknown argument \"x\" after the disc image."},
        ArgsCase{"UnknownInstallOption",
                 {"--install", "a.iso", "--lang", "en"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "unknown argument \"--lang\" after the disc image."},
        ArgsCase{"LanguageWithoutWord",
                 {"--install", "a.iso", "--language"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "--language needs a word: es, en or both."},
        ArgsCase{"LanguageWithoutWordAfterGood",
                 {"--install", "a.iso", "--language", "en", "--language"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "--language needs a word: es, en or both."},
        ArgsCase{"BadWord", {"--install", "a.iso", "--language", "xx"}, true, SetupMode::Headless, "a.iso", 0, true, 0},
        ArgsCase{"BadAfterGood",
                 {"--install", "a.iso", "--language", "en", "--language", "fr"},
                 true,
                 SetupMode::Headless,
                 "a.iso",
                 0,
                 true,
                 0},
        ArgsCase{"GoodAfterBad",
                 {"--install", "a.iso", "--language", "fr", "--language", "both"},
                 true,
                 SetupMode::Headless,
                 "a.iso",
                 3,
                 false,
                 0},
        ArgsCase{"ImageOutsideRelease", {"--install", "a.iso"}, false, SetupMode::Headless, "a.iso", 0, false, 0},
        ArgsCase{"Textures", {"--update-textures"}, true, SetupMode::TextureMaintenance, "", 0, false, 0},
        ArgsCase{"TexturesClampHigh",
                 {"--update-textures", "--ui-language", "1", "--ui-language", "7"},
                 true,
                 SetupMode::TextureMaintenance,
                 "",
                 0,
                 false,
                 2},
        ArgsCase{"TexturesClampLow",
                 {"--update-textures", "--ui-language", "-3"},
                 true,
                 SetupMode::TextureMaintenance,
                 "",
                 0,
                 false,
                 0},
        ArgsCase{"TexturesLanguageLast",
                 {"--update-textures", "--ui-language", "1", "--ui-language"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "--ui-language needs a number: 0, 1 or 2."},
        ArgsCase{"TexturesLanguageNotANumber",
                 {"--update-textures", "--ui-language", "pt"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "--ui-language needs a number: 0, 1 or 2."},
        ArgsCase{"TexturesUnknownOption",
                 {"--update-textures", "--fast"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "unknown argument \"--fast\" after --update-textures."},
        ArgsCase{"UnknownFirstOption",
                 {"--help-me", "disc.iso"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "unknown option \"--help-me\"."},
        ArgsCase{"LanguageWithoutInstall",
                 {"--language", "en"},
                 true,
                 SetupMode::Usage,
                 "",
                 0,
                 false,
                 0,
                 "unknown option \"--language\"."},
        ArgsCase{
            "TexturesInCheckout", {"--update-textures"}, false, SetupMode::Window, "--update-textures", 0, false, 0},
        ArgsCase{"ImageForTheWindow", {"disc.iso", "more"}, true, SetupMode::Window, "disc.iso", 0, false, 0},
        ArgsCase{"LongPathCut", {kLong.c_str()}, true, SetupMode::Window, kLong.substr(0, 1023), 0, false, 0}),
    [](const auto &info) { return info.param.name; });

// Builds four small trees and asks for the root from a starting folder in each. An empty result
// means no root, and the flag tells a release folder from a checkout. Roots found further up come
// back with their "../" steps still in them, so the expected strings are spelled that way.
TEST(SetupRoot, ReleaseCheckoutOrNothing) {
    std::string dir = Test_TempDir("setup-root");
    bool release = false;
    // The game with its list beside the program: a release folder.
    Test_WriteFile(dir + "/rel/Zarnoth", "game");
    // The list turns the folder into a release: the game and the list must both be there as
    // regular files.
    Test_WriteFile(dir + "/rel/Zarnoth.dat", "list");
    EXPECT_EQ(Setup_FindRoot(dir + "/rel/", &release), dir + "/rel/");
    EXPECT_TRUE(release);

    // "Zarnoth.exe" without its list, no setup script within three levels up: no root.
    release = false;
    // From e, three steps up reach d, c and b, so the script in a is one step too far. From d the
    // same three steps reach c, b and a, and it is found.
    Test_WriteFile(dir + "/a/b/c/d/e/Zarnoth.exe", "game");
    Test_WriteFile(dir + "/a/install.py", "script");
    EXPECT_EQ(Setup_FindRoot(dir + "/a/b/c/d/e/", &release), "");
    // Three levels up is the last place looked at.
    EXPECT_EQ(Setup_FindRoot(dir + "/a/b/c/d/", &release), dir + "/a/b/c/d/../../../");
    // The flag was cleared before both lookups, so this shows that finding a checkout's script
    // does not mark the folder as a release.
    EXPECT_FALSE(release);
    // A folder named like the game is not the game.
    fs::create_directories(dir + "/dirs/Zarnoth");
    // The list is a proper file here, which leaves the folder in the game's place as the one
    // reason for the refusal.
    Test_WriteFile(dir + "/dirs/Zarnoth.dat", "list");
    EXPECT_EQ(Setup_FindRoot(dir + "/dirs/", &release), "");
    // A release folder up the tree counts with "Zarnoth.exe" only.
    Test_WriteFile(dir + "/up/Zarnoth.exe", "game");
    Test_WriteFile(dir + "/up/Zarnoth.dat", "list");
    // The starting folder bin is empty, so the root can come only from its parent, one step up.
    fs::create_directories(dir + "/up/bin");
    EXPECT_EQ(Setup_FindRoot(dir + "/up/bin/", &release), dir + "/up/bin/../");
    EXPECT_TRUE(release);
}

// A "@done" path is accepted when it resolves to the game file directly in the root, and the
// resolved path is returned. Any other path tried here gives an empty string.
TEST(SetupDone, StartsOnlyTheReleasesGame) {
    std::string dir = Test_TempDir("setup-done");
    std::string root = dir + "/rel/";
    Test_WriteFile(root + "Zarnoth", "game");
    Test_WriteFile(root + "other", "something else");
    Test_WriteFile(dir + "/Zarnoth", "a game elsewhere");
    EXPECT_EQ(Setup_DoneProgram(root, root + "Zarnoth"), root + "Zarnoth");
    // Cancelling "sub/.." as plain text would give the game's path, so the empty result shows that
    // the path is resolved against the real folders. Once sub exists, the same text is accepted
    // and comes back without the detour.
    EXPECT_EQ(Setup_DoneProgram(root, root + "sub/../Zarnoth"), "");  // no such folder
    fs::create_directories(root + "sub");
    EXPECT_EQ(Setup_DoneProgram(root, root + "sub/../Zarnoth"), root + "Zarnoth");
    // In order: another file in the root, a file with the game's name outside it, an absolute
    // system program, an empty path, a bare relative name, and the root folder itself.
    for (std::string bad :
         {root + "other", dir + "/Zarnoth", std::string("/bin/sh"), std::string(""), std::string("Zarnoth"), root})
        EXPECT_EQ(Setup_DoneProgram(root, bad), "") << bad;
    EXPECT_EQ(Setup_DoneProgram("", root + "Zarnoth"), "");
    // The path text stays the same while a folder takes the file's place, so a match by name alone
    // would still accept it.
    fs::remove(root + "Zarnoth");
    fs::create_directories(root + "Zarnoth");
    EXPECT_EQ(Setup_DoneProgram(root, root + "Zarnoth"), "");
}

// --- Headless installs: the setup program in a release folder with a fake game. ---

void Executable(const std::string &path, const std::string &bytes) {
    Test_WriteFile(path, bytes);
    // Without the execute bits the system would refuse to start the copied setup program or the
    // script standing in for the game.
    chmod(path.c_str(), 0755);
}

// A release folder: the setup program (`program`), a fake game running `game` and the start-up list.
std::string Release(const std::string &name, const std::string &program, const std::string &game) {
    // The root ends in a slash, so callers append file names directly and can compare the result
    // with the paths the setup program prints.
    std::string root = Test_TempDir(name) + "/";
    // The bytes are copied so that the running program's own path lies in this folder. The tests
    // start it with "/" as the working folder, so that path is what leads it to the game and the
    // list.
    Executable(root + "Zarnoth-setup", Test_ReadFile(program));
    Executable(root + "Zarnoth", "#!/bin/sh\n" + game);
    Test_WriteFile(root + "Zarnoth.dat", Synth_StartupList());
    return root;
}

// Splits at each newline and leaves the newline out. Text after the last newline is dropped, so
// "a\nb" gives just "a", while an empty line in between is kept as an empty string. Output without
// a newline gives an empty vector, so callers check the size before using front() or back().
std::vector<std::string> Lines(const std::string &out) {
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = out.find('\n', start)) != std::string::npos) {
        lines.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Reads bytes 8 to 15 of the list in the machine's own byte order. The list must hold at least 16
// bytes. memcpy is used because the string's data need not be aligned for a u64.
u64 StoredHash(const std::string &list) {
    u64 h;
    memcpy(&h, &list[8], 8);
    return h;
}

// The full successful path: a fake game prints the lines that pass the self-test and saves its
// environment. The test then compares the protocol, the files written and the stamped list, and
// repeats the install over the result.
TEST(SetupHeadless, InstallsTheDiscAndStampsTheList) {
    std::string root = Release("headless-ok", ZARNOTH_SETUP_TEST_HOST,
                               "env > seen-env.txt\necho 'qor: attract-demo battle'\necho 'qor: battle finished'\n");
    SynthDisc disc = Synth_MakeDisc(Test_TempDir("headless-ok-disc"), true);
    // The profile has to be in the root before the setup program starts, since it describes the
    // synthetic disc that the run must recognise.
    Test_WriteFile(root + "test-profile.txt", Synth_ProfileText(disc));
    // Starting in "/" means that a path wrongly taken from the working folder would not land in
    // the release folder.
    TestRunResult r = Test_Run({root + "Zarnoth-setup", "--install", disc.iso}, {}, "/");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines.front(), "@step 1 4 Disc image");
    EXPECT_EQ(lines.back(), "@done " + root + "Zarnoth");
    std::vector<std::string> expected = {"@step 1 4 Disc image",
                                         "@note checking",
                                         "@ok KRV B14 Rev2 English: verified programs",
                                         "@step 2 4 Game data",
                                         "@activity extract",
                                         "@ok 15 KRV files extracted and verified with CRC-32",
                                         "@step 3 4 Native data tables",
                                         "@ok Native table matches the selected disc profile",
                                         "@step 4 4 Self-test",
                                         "@note the game's demo fight, no window",
                                         "@ok the demo fight ran to its end",
                                         "@activity finalize",
                                         "@done " + root + "Zarnoth"};
    std::vector<std::string> protocol;
    // Progress lines are left out of the comparison, so the expected list does not depend on how
    // many are printed. The prefix is 10 characters long with its space, and compare accepts lines
    // shorter than that.
    for (const std::string &l : lines)
        if (l.compare(0, 10, "@progress ") != 0) protocol.push_back(l);
    EXPECT_EQ(protocol, expected);

    // The marker in .installed-krv-b14rev2 stands for a finished install. The silent and cancelled
    // installs further down check that it is absent.
    EXPECT_EQ(Test_ReadFile(root + "gamedata/.installed-krv-b14rev2"),
              "KRV B14 Rev2 ENG; MDRV_512.40; native profile 7\n");
    EXPECT_EQ(Test_ReadFile(root + "KRV_VERSION.txt"), "KRV-v0.1.39.6-R3.7|KRV-B14-Rev2|54540009");
    EXPECT_EQ(Test_ReadFile(root + "mko/languages.ini"), "2\n");
    EXPECT_EQ(Test_ReadFile(root + "gamedata/.krv-language"), "en\n");
    std::string list = Test_ReadFile(root + "Zarnoth.dat");
    // The stamp changes the stored hash at byte 8; the next check shows that everything from byte
    // 16 on is as it was before the install.
    EXPECT_EQ(StoredHash(list), Synth_StartupHash(disc));
    EXPECT_EQ(list.substr(16), Synth_StartupList().substr(16));
    EXPECT_EQ(Test_ReadFile(root + "gamedata/disc/MDRV_512.40"), disc.files[0]);
    // The game gets the data folder as an absolute path with a closing slash. The newlines on both
    // sides make the search match a whole line, not part of a longer value.
    EXPECT_NE(Test_ReadFile(root + "seen-env.txt").find("\nQOR_DATA=" + root + "gamedata/\n"), std::string::npos);

    // A second run checks what is there and copies nothing again: the same lines and files.
    TestRunResult again = Test_Run({root + "Zarnoth-setup", "--install", disc.iso, "--language", "en"}, {}, "/");
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(Lines(again.out).back(), "@done " + root + "Zarnoth");
    // Stamping a list that is already stamped must give the same bytes, so an install can be
    // repeated.
    EXPECT_EQ(Test_ReadFile(root + "Zarnoth.dat"), list);
}

// The fake game exits with status 0 but prints nothing. The install must still fail, which shows
// that the self-test goes by the game's output and not by its exit status alone.
TEST(SetupHeadless, SilentGameFailsTheInstall) {
    std::string root = Release("headless-silent", ZARNOTH_SETUP_TEST_HOST, "env > seen-env.txt\nexit 0\n");
    SynthDisc disc = Synth_MakeDisc(Test_TempDir("headless-silent-disc"), false);
    Test_WriteFile(root + "test-profile.txt", Synth_ProfileText(disc));
    // The caller's environment holds a replay, another QOR_GS and QOR_DEMO=0. The saved
    // environment must show the last two replaced and the replay gone, so a user's settings cannot
    // change the self-test.
    TestRunResult r = Test_Run({root + "Zarnoth-setup", "--install", disc.iso, "--language", "es"},
                               {"QOR_REPLAY=/tmp/a.rpl", "QOR_GS=gpu", "QOR_DEMO=0"}, "/");
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::vector<std::string> lines = Lines(r.out);
    // Stops the test here if there are fewer than two lines; size() - 2 is unsigned and would wrap
    // to a huge index.
    ASSERT_GE(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[lines.size() - 2], "@fail");
    // The message has line breaks, but a protocol message must fit on one line, so they are sent
    // as a backslash and the letter n. The log and the error output carry real line breaks.
    EXPECT_EQ(lines.back(),
              "@stopped The game's demo fight did not finish. Its last line was:\\nno output"
              "\\nThe full output is in net_session/setup/install.log.");
    EXPECT_EQ(Test_ReadFile(root + "mko/setup/install.log"),
              "The game's demo fight did not finish. Its last line was:\nno output"
              "\nThe full output is in net_session/setup/install.log.");
    // The command line says the same reason in words, with real line breaks.
    EXPECT_NE(r.err.find("Zarnoth-setup: Installation could not complete.\nThe game's demo fight did not finish. "
                         "Its last line was:\nno output\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(Test_FileExists(root + "gamedata/.installed-krv-b14rev2"));
    // The newline put in front lets the first variable match the same "\nNAME=value\n" search as
    // the others.
    std::string env = "\n" + Test_ReadFile(root + "seen-env.txt");
    for (std::string line : {"QOR_DEMO=1", "QOR_GS=none", "QOR_NOSOUND=1"})
        EXPECT_NE(env.find("\n" + line + "\n"), std::string::npos) << line << env;
    EXPECT_EQ(env.find("QOR_REPLAY"), std::string::npos) << env;
}

class HeadlessStop : public ::testing::TestWithParam<const char *> {};

// A stop signal during the self-test cancels the install: the game is stopped with it, the run
// still ends with its failure lines and says why, and the status is the interrupted one.
TEST_P(HeadlessStop, CancelsTheInstallAndStopsTheGame) {
    // The name without "SIG" serves both as the argument of the shell's kill and as part of the
    // temporary folder names, which keeps the two runs apart.
    const std::string signal = GetParam();
    // The fake game is the setup program's child: it sends the signal itself, then would sleep on.
    std::string root = Release("headless-stop-" + signal, ZARNOTH_SETUP_TEST_HOST,
                               "echo $$ > game.pid\nkill -" + signal + " $PPID\nexec sleep 60\n");
    SynthDisc disc = Synth_MakeDisc(Test_TempDir("headless-stop-" + signal + "-disc"), true);
    Test_WriteFile(root + "test-profile.txt", Synth_ProfileText(disc));
    // The steady clock is not moved by changes to the system time. The fake game would sleep for
    // 60 seconds, so a run under 30 cannot have waited for it to end by itself.
    const auto start = std::chrono::steady_clock::now();
    TestRunResult r = Test_Run({root + "Zarnoth-setup", "--install", disc.iso}, {}, "/");
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 130 is 128 plus 2, the number of SIGINT. The same status is expected for TERM, so a caller
    // sees one value for a cancelled install.
    EXPECT_EQ(r.status, 130) << r.out << r.err;
    EXPECT_LT(sec, 30.0) << "the install waited for the game";
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 2u) << r.err;
    EXPECT_EQ(lines[lines.size() - 2], "@fail");
    EXPECT_EQ(lines.back(), "@stopped INSTALL_CANCELLED");
    EXPECT_NE(r.err.find("Zarnoth-setup: Installation cancelled.\n"), std::string::npos) << r.err;
    EXPECT_FALSE(Test_FileExists(root + "gamedata/.installed-krv-b14rev2"));
    // The script writes its pid before it sends the signal, because it may be stopped right after.
    // exec then keeps that pid for sleep, so the number names the process that would have slept
    // on.
    const pid_t game = static_cast<pid_t>(atoi(Test_ReadFile(root + "game.pid").c_str()));
    // atoi gives 0 for an empty file, and kill with pid 0 addresses the test's own process group,
    // so the check below would say nothing about the game.
    ASSERT_GT(game, 0);
    // Signal 0 delivers nothing and just asks whether the process exists. A dead process that
    // nobody has waited for still counts as existing, so the game must be reaped as well as
    // stopped.
    EXPECT_NE(kill(game, 0), 0) << "the self-test's game still runs";
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessStop, ::testing::Values("INT", "TERM"));

// A source build is a release folder: the build writes the start-up list beside its game, the
// setup program run there installs the synthetic disc to "@done" (the README's command), and the
// built game accepts the list the install stamped.
TEST(SourceBuild, IsAReleaseFolderThatInstallsAndStartsTheGame) {
    // The closing slash matters: the root is expected back exactly as it was passed in.
    const std::string build = std::string(ZARNOTH_BINARY_DIR) + "/";
    bool release = false;
    EXPECT_EQ(Setup_FindRoot(build, &release), build);
    EXPECT_TRUE(release) << "no Zarnoth.dat beside " << build << "Zarnoth";
    const std::string list = Test_ReadFile(build + "Zarnoth.dat");
    // 16 bytes is the header alone, with no records after it. This is why the install later in
    // this test is expected to leave the list unchanged.
    ASSERT_EQ(list.size(), 16u);
    // The length is given because a string built from the literal alone would end at the first
    // zero byte.
    EXPECT_EQ(list.substr(0, 8), std::string("QORD\0\0\0\0", 8));

    // The build folder's files in a folder of their own (the test host registers the synthetic disc
    // and stands for the setup program; the fake game passes the self-test).
    std::string root = Release("source-build", ZARNOTH_SETUP_TEST_HOST,
                               "[ -n \"$QOR_DEMO\" ] && echo 'qor: battle finished'\nexit 0\n");
    // Replaces the synthetic list written by Release, so the install stamps the list that the
    // build made.
    Test_WriteFile(root + "Zarnoth.dat", list);
    SynthDisc disc = Synth_MakeDisc(Test_TempDir("source-build-disc"), false);
    Test_WriteFile(root + "test-profile.txt", Synth_ProfileText(disc));
    TestRunResult r = Test_Run({root + "Zarnoth-setup", "--install", disc.iso}, {}, "/");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    EXPECT_EQ(lines.back(), "@done " + root + "Zarnoth");
    // No records: the stamp leaves the list as the build wrote it.
    EXPECT_EQ(Test_ReadFile(root + "Zarnoth.dat"), list);

    // The built game beside the stamped list reads it and starts on the installed programs.
    fs::copy_file(ZARNOTH_GAME_EXE, root + "Zarnoth", fs::copy_options::overwrite_existing);
    Test_WriteFile(root + "settings.txt", "skip_logos=1\nskip_intro=1\n");
    // The game runs with the root as its working folder, which fits the relative "data=gamedata"
    // expected in its output.
    TestRunResult game = Test_Run({root + "Zarnoth"}, {"QOR_DATA", "QOR_SETTINGS=" + root + "settings.txt"}, root);
    // Checks that no signal ended the game. Its exit status is not compared; the messages below
    // decide whether it accepted the list and the installed files.
    EXPECT_EQ(game.signal, 0) << game.err;
    // Each of these texts would mean that the game turned down a file, so none may appear, even if
    // the profile line is printed too.
    for (const char *refused : {"needs the file", "damaged file", "checksum differs", "program was not found"})
        EXPECT_EQ(game.err.find(refused), std::string::npos) << game.err;
    EXPECT_NE(game.err.find("krv: game profile=Spanish data=gamedata\n"), std::string::npos) << game.err;
}

// One refused command line with the exact error text. release false removes the list from the
// folder, and script true adds the install.py that changes the advice given.
struct RefusedCase {
    const char *name;
    std::vector<std::string> args;
    bool release;
    std::string err;
    bool script = false;  // the folder holds a checkout's setup script
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// The real setup program refuses before any work, with status 2.
TEST_P(Refused, WithStatusTwo) {
    const RefusedCase &c = GetParam();
    std::string root = Release(std::string("refused-") + c.name, ZARNOTH_SETUP_EXE, "exit 0\n");
    // Release has already written the list, so a case outside a release folder is made by taking
    // it away; the game itself stays.
    if (!c.release) fs::remove(root + "Zarnoth.dat");
    if (c.script) Test_WriteFile(root + "install.py", "script");
    std::vector<std::string> argv = {root + "Zarnoth-setup"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    TestRunResult r = Test_Run(argv, {}, "/");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // The whole error text is compared, so an extra line fails too. The empty output and the
    // absent gamedata folder show that no protocol line was printed and no data folder made.
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Test_FileExists(root + "gamedata"));
}

// Two kinds of refusal appear here. Lines the parser rejects get the program name, the reason and
// then the usage. A bad language word or a wrong folder gets its own message without the usage. No
// synth.iso is created for these runs, so the refusal has to come before the image is opened.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Refused,
    ::testing::Values(RefusedCase{"BadLanguage",
                                  {"--install", "synth.iso", "--language", "xx"},
                                  true,
                                  "--language must be es, en or both.\n"},
                      RefusedCase{"BadLanguageLast",
                                  {"--install", "synth.iso", "--language", "en", "--language", "de"},
                                  true,
                                  "--language must be es, en or both.\n"},
                      RefusedCase{"InstallWithoutImage",
                                  {"--install"},
                                  true,
                                  std::string("Zarnoth-setup: --install needs a disc image.\n") + kSetupUsage},
                      RefusedCase{"LanguageWithoutWord",
                                  {"--install", "synth.iso", "--language"},
                                  true,
                                  std::string("Zarnoth-setup: --language needs a word: es, en or both.\n") +
                                      kSetupUsage},
                      RefusedCase{"UnknownOption",
                                  {"--verbose"},
                                  true,
                                  std::string("Zarnoth-setup: unknown option \"--verbose\".\n") + kSetupUsage},
                      // A usage error is said before the folder is judged.
                      RefusedCase{"UnknownOptionOutsideRelease",
                                  {"--install", "synth.iso", "--quiet"},
                                  false,
                                  std::string("Zarnoth-setup: unknown argument \"--quiet\" after the disc image.\n") +
                                      kSetupUsage},
                      RefusedCase{"NotARelease",
                                  {"--install", "synth.iso"},
                                  false,
                                  "Zarnoth-setup --install works in a release folder (Zarnoth and Zarnoth.dat next "
                                  "to it).\nRun the Zarnoth-setup beside the game: build/Zarnoth-setup in a source "
                                  "build.\n"},
                      // Only where the setup script is does the program point at it.
                      RefusedCase{"NotAReleaseButACheckout",
                                  {"--install", "synth.iso"},
                                  false,
                                  "Zarnoth-setup --install works in a release folder (Zarnoth and Zarnoth.dat next "
                                  "to it).\nIn a source checkout: python3 install.py --iso <file>\n",
                                  true}),
    [](const auto &info) { return info.param.name; });
}  // namespace
