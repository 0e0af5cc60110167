// The built game program, run as a user would.
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
std::string CopyGame(const std::string &dir) {
    std::string exe = dir + "/Zarnoth";
    fs::copy_file(ZARNOTH_GAME_EXE, exe, fs::copy_options::overwrite_existing);
    return exe;
}

TEST(GameProgram, WithoutDataNamesTheMissingFileAndExitsTwo) {
    std::string dir = Test_TempDir("game-nodata");
    std::string exe = CopyGame(dir);
    TestRunResult r = Test_Run({exe}, {"QOR_DATA", "QOR_SETTINGS="}, dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("qor: this program needs the file that came with it: " + dir + "/Zarnoth.dat\n"
                         "     The game's data comes from your own disc image; run the setup (Zarnoth-setup) to unpack it.\n"),
              std::string::npos)
        << r.err;
}

class GameArguments : public ::testing::TestWithParam<std::vector<std::string>> {};

// The game has no command line: any argument is refused, before the data is looked at, with the
// word it got and where a disc image belongs.
TEST_P(GameArguments, AreRefusedWithStatusTwo) {
    std::string dir = Test_TempDir("game-args");
    std::vector<std::string> argv = {ZARNOTH_GAME_EXE};
    argv.insert(argv.end(), GetParam().begin(), GetParam().end());
    TestRunResult r = Test_Run(argv, {"QOR_DATA", "QOR_SETTINGS="}, dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "qor: the game takes no arguments (got \"" + GetParam()[0] +
                         "\"); its switches are environment variables (README).\n"
                         "  To install the game's data from your disc image: Zarnoth-setup --install <disc image>\n");
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(CommandLines, GameArguments,
                         ::testing::Values(std::vector<std::string>{"--help"}, std::vector<std::string>{"disc.iso"},
                                           std::vector<std::string>{"--install", "disc.iso"},
                                           std::vector<std::string>{""}));

TEST(GameProgram, ListWithoutProgramsNamesTheProgram) {
    std::string dir = Test_TempDir("game-noprog");
    std::string exe = CopyGame(dir);
    std::string list = "QORD" + std::string(4, '\0') + "\x25\x23\x22\x84\xE4\x9C\xF2\xCB";
    Test_WriteFile(dir + "/Zarnoth.dat", list);
    TestRunResult r = Test_Run({exe}, {"QOR_DATA", "QOR_SETTINGS="}, dir);
    EXPECT_EQ(r.status, 2) << r.err;
    // With no language installed the start-up tries the other language's root below the base.
    EXPECT_NE(r.err.find("qor: the game's program was not found: gamedata/languages/en/disc/MDRV_512.40"),
              std::string::npos)
        << r.err;
}

// With an empty list and both programs present the start-up runs through to the game's entry,
// which now stops at the title screen, whose synthetic archive is empty.
TEST(GameProgram, StartsTheGameThreadWhenDataIsPresent) {
    const std::string dir = Test_InstallGame("game-start");
    const std::string exe = dir + "/Zarnoth";
    // Started from another folder: the program finds its data beside itself. The first boot's
    // logos and movie are skipped.
    const std::string settings = "QOR_SETTINGS=" + dir + "/settings.txt";
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    TestRunResult r = Test_Run({exe}, {"QOR_DATA", settings}, "/");
    EXPECT_NE(r.err.find("krv: game profile=Spanish data=gamedata\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("krv build identity: missing or unsupported base data"), std::string::npos) << r.err;
    EXPECT_EQ(r.signal, 0) << r.err;
    // The synthetic title archive is empty: the title screen says so and stops.
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("qor: the title screen's data (menu archive 1, section 1) is missing or damaged"),
              std::string::npos)
        << r.err;

    // The signing self-test runs instead of the game, after the memory image is built.
    r = Test_Run({exe}, {"QOR_DATA", "QOR_SETTINGS=", "QOR_SIGN_TEST=1"}, "/");
    EXPECT_NE(r.err.find("krv: game profile="), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("title screen"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("krv build identity"), std::string::npos) << r.err;
    // Its four known-answer lines, in order and alone, and success.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex("sign: sha256\\(abc\\) ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
                          "sign: text QOR-SIGN-1\\|POST\\|/v1/quick\\|134\\|1791900000\\|[0-9a-f]{64}\n"
                          "sign: dummy key [0-9a-f]{64}\n"
                          "sign: build key none\n")))
        << r.out;
}

// Every file under `dir` with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string &dir) {
    std::map<std::string, std::string> files;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().string()] = Test_ReadFile(e.path().string());
    return files;
}

struct StopCase {
    const char *name;
    const char *signal;            // for timeout -s
    std::vector<std::string> env;  // extra switches
};

class StopSignal : public ::testing::TestWithParam<StopCase> {};

// A headless demo run, stopped from the terminal or by a service manager, ends at its next frame
// and leaves the memory card as it was.
TEST_P(StopSignal, EndsAHeadlessRunWithinTwoSecondsAndKeepsTheCard) {
    const StopCase &c = GetParam();
    const std::string dir = Test_InstallGame(std::string("game-stop-") + c.name);
    const std::string saves = dir + "/saves";
    Test_WriteFile(saves + "/card1/BESLUS-00000/slot0", std::string("saved game\0\x7f", 12));
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    const auto before = FolderBytes(saves);
    std::vector<std::string> env = {"QOR_DATA",   "QOR_SETTINGS=" + dir + "/settings.txt",
                                    "QOR_GS=off", "QOR_PACED=1",
                                    "QOR_DEMO=1", "QOR_SAVES=" + saves,
                                    "QOR_REPLAY", "KRV_BATTLE_FRAMES=100000",
                                    // The synthetic data's duel.
                                    "KRV_RENDER_TEST=1", "QOR_PAD_PLAY",
                                    "QOR_CHARA=4", "KRV_TEST_OPP_CHARA=9",
                                    "KRV_TEST_STAGE=12"};
    env.insert(env.end(), c.env.begin(), c.env.end());
    constexpr int kRunSec = 5;
    const auto start = std::chrono::steady_clock::now();
    // --preserve-status: the game's own status, not timeout's; -k: a hung game is still killed.
    const TestRunResult r = Test_Run({"/usr/bin/timeout", "--preserve-status", "-k", "20", "-s", c.signal,
                                      std::to_string(kRunSec), dir + "/Zarnoth"},
                                     env, dir, 5);
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_TRUE(r.status == 0 || r.status == 130) << r.status << "\n" << r.out << r.err;
    EXPECT_GE(sec, kRunSec - 0.5) << "the run ended before the signal: " << r.err;
    EXPECT_LT(sec, kRunSec + 2.0) << r.err;
    EXPECT_EQ(FolderBytes(saves), before);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, StopSignal,
    ::testing::Values(StopCase{"Interrupt", "INT", {"QOR_NOSOUND=1"}},
                      StopCase{"Terminate", "TERM", {"QOR_NOSOUND=1"}},
                      // The sound library would turn the signals into window events nobody reads.
                      StopCase{"TerminateWithSound", "TERM", {"QOR_NOSOUND", "QOR_SOUND=1", "SDL_AUDIO_DRIVER=dummy"}},
                      StopCase{"InterruptWithSound", "INT", {"QOR_NOSOUND", "QOR_SOUND=1", "SDL_AUDIO_DRIVER=dummy"}}),
    [](const auto &info) { return info.param.name; });
}  // namespace
