// The whole program from the title over a synthetic install with a generated title and main-menu
// archive: start, new game (a save on the card), the main menu, down to Duel and confirm, which
// chooses the versus family (mode 38); cancel from the main menu goes back to the title, whose
// second visit offers continue; the review fixture walks to the online entry.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    fs::remove_all(dir + "/saves");
    return dir;
}


// The run ends `after` frames past the script (the menus never end by themselves).
TestRunResult RunGame(const std::string &dir, const std::vector<std::string> &presses,
                      const std::vector<std::string> &more = {}, int after = 120) {
    // The first boot's card check takes about 70 frames; its logos and movie are skipped.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140));
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> env = {"QOR_DATA",
                                    "QOR_SETTINGS=" + dir + "/settings.txt",
                                    "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1",
                                    "QOR_GS=soft",
                                    "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                    "QOR_PAD",
                                    "QOR_MENU_MODE",
                                    "QOR_MKO",
                                    "QOR_DEMO",
                                    "QOR_REPLAY",
                                    "KRV_MAINMENU_REVIEW",
                                    "KRV_TAG_VIDEO_TEST",
                                    "KRV_PAD_END_QUIT=" + std::to_string(after)};
    env.insert(env.end(), more.begin(), more.end());
    return Test_Run({dir + "/Zarnoth"}, env, dir, 60);
}

std::string CardSave(const std::string &dir) {
    const std::string path = dir + "/saves/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";
    return Test_FileExists(path) ? Test_ReadFile(path) : "";
}

}  // namespace

TEST(TitleRun, NewGameThenDuelFromTheMainMenuChoosesTheVersusFamily) {
    const std::string dir = Install("title-run-duel");
    const TestRunResult r = RunGame(dir, {"start", "cross", "cross", "wait", "wait", "wait", "wait", "wait", "wait",
                                          "wait", "wait", "down", "down", "down", "cross"});
    EXPECT_NE(r.err.find("krv: main menu chose mode 38\n"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(CardSave(dir).size(), 16384u) << r.err;
}

TEST(TitleRun, CancelReturnsToTheTitleWhichThenOffersContinue) {
    const std::string dir = Install("title-run-cancel");
    const std::vector<std::string> presses = {"start",    "cross", "cross", "wait", "wait", "wait",
                                              "wait",     "wait",  "wait",  "wait", "wait",  // new game
                                              "triangle", "wait",  "wait",  "wait", "wait",  // back to the title
                                              "start",    "cross", "wait",  "wait", "wait", "wait",  // continue
                                              "down",     "down",  "down",  "cross"};
    const TestRunResult r = RunGame(dir, presses, {"KRV_MAINMENU_REVIEW=1"});
    const std::string entries = "main menu entries: 0 1 2 3 4 11 5 6 7 8 9\n";
    const size_t first = r.err.find(entries);
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(entries, first + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("krv: main menu chose mode 38\n"), std::string::npos) << r.err;
}

// Started on the main menu: the review fixture walks to the online entry and names its description
// (message line 32 + the guide; the synthetic data's profile is Spanish). The fixture steps one entry
// every 18 frames from frame 90 and names the online entry 60 frames after reaching it: the run ends
// 900 frames after the 140 of the (idle) script, well past that.
TEST(TitleRun, TheReviewFixtureWalksToTheOnlineEntry) {
    const std::string dir = Install("title-run-review");
    const TestRunResult r = RunGame(dir, {}, {"KRV_MAINMENU_REVIEW=1", "QOR_MENU_MODE=4"}, 900);
    EXPECT_EQ(r.status, 0) << "ended by itself: " << r.err;
    EXPECT_NE(r.err.find("main menu entries: 0 1 2 3 4 11 5 6 7 8 9\n"), std::string::npos) << r.err;
    const size_t at = r.err.find("main menu review: online selected, description=");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_NE(r.err.find(", English=0\n", at), std::string::npos) << r.err;
}
