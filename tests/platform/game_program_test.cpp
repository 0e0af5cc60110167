// The built game program, run as a user would.
#include <filesystem>
#include <string>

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

TEST(GameProgram, ListWithoutProgramsNamesTheProgram) {
    std::string dir = Test_TempDir("game-noprog");
    std::string exe = CopyGame(dir);
    std::string list = "QORD" + std::string(4, '\0') + "\x25\x23\x22\x84\xE4\x9C\xF2\xCB";
    Test_WriteFile(dir + "/Zarnoth.dat", list);
    TestRunResult r = Test_Run({exe}, {"QOR_DATA", "QOR_SETTINGS="}, dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("qor: the game's program was not found: gamedata/disc/MDRV_512.40"), std::string::npos) << r.err;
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
    EXPECT_NE(r.err.find("krv: game profile=es data=gamedata\n"), std::string::npos) << r.err;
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
}
}  // namespace
