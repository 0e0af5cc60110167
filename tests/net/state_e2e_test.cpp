// The whole program over the title and the main menu with the sync test rolling back four blanks
// at a time through the rollback ring: the program's own region list is read and every re-run
// ends as the first run did. The card write of a new game changes files outside the game's
// memory (a re-run would write again), so a first run without the test makes the save and the
// tested run continues from it: card reads re-run the same.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"

namespace {
void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

TestRunResult RunMenus(const std::string &dir, const std::vector<std::string> &presses, int tail,
                       const std::vector<std::string> &more) {
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, tail));
    std::vector<std::string> env = {"QOR_DATA",
                                    "QOR_SETTINGS=" + dir + "/settings.txt",
                                    "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1",
                                    "QOR_GS=soft",
                                    "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                    "QOR_PAD",
                                    "QOR_MENU_MODE",
                                    "QOR_DEMO",
                                    "QOR_REPLAY",
                                    "KRV_PAD_END_QUIT=30"};
    env.insert(env.end(), more.begin(), more.end());
    return Test_Run({dir + "/Zarnoth"}, env, dir, 120);
}
}  // namespace

TEST(SyncTestRun, TitleAndMainMenuReRunTheSameFourBlanksAtATime) {
    const std::string dir = Test_InstallGame("state-sync-run");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    // New game: the save on the card.
    const TestRunResult made =
        RunMenus(dir, {"start", "cross", "cross", "wait", "wait", "wait", "wait", "wait", "wait", "wait", "wait"}, 0, {});
    ASSERT_EQ(made.status, 0) << made.err;
    // Continue from it to the main menu, which then idles until the run has seen 1,200 tested blanks.
    const TestRunResult r = RunMenus(dir, {"start", "cross", "wait", "wait", "wait", "wait", "down", "down"}, 1500,
                                     {"QOR_SYNCTEST=60", "QOR_SYNCTEST_ROLL=1", "QOR_SYNCTEST_DEPTH=4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("qor: state:"), std::string::npos) << r.err;  // the list was read: rollback can run
    const size_t first = r.err.find("sync: 600 blanks each run twice, rewinding 4 at a time; 0 ended differently\n");
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("sync: 1200 blanks each run twice, rewinding 4 at a time; 0 ended differently\n", first),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ends differently"), std::string::npos) << r.err;
}

// A replay battle with the rolling sync test on from the first blank: the game reads the replay
// into its static buffer after tracking has protected it (the read touches the pages first, else
// the kernel's write would fail), and the battle plays to its end.
TEST(SyncTestRun, AReplayIsReadIntoProtectedStaticDataAndPlays) {
    const std::string dir = Test_InstallGame("state-sync-replay");
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(2, 29, 200));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=120",
                                      "QOR_GS=off", "QOR_PAD_PLAY", "QOR_DEMO", "QOR_REPLAY=" + dir + "/duel.rep",
                                      "QOR_SYNCTEST=1", "QOR_SYNCTEST_ROLL=1", "QOR_SYNCTEST_DEPTH=2"},
                                     dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("cannot read replay"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out << r.err;
}
