// The challenge family in the whole program over a synthetic install: from the title, the main
// menu's challenge entry opens the challenge top menu (pictured), the missions are picked, their
// select is left with the back button and the top menu opens again, which ends the run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/challenge_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

TEST(ChallengeRun, FromTheTitleTheTopMenuOpensAndTakesAPick) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("challenge-run-road");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    ubfile::WriteChallengeModeFiles(dir + "/gamedata", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    for (const char *p : {"wait", "wait", "wait", "wait", "wait", "wait", "down", "cross", "wait", "wait", "wait",
                          "wait", "wait", "wait", "triangle", "wait", "wait", "wait", "triangle"})
        presses.push_back(p);
    // The first boot's card check takes about 140 frames.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 120));
    const std::string menu = dir + "/challenge_menu.png";
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
         "KRV_MAINMENU_REVIEW", "KRV_CHALLENGE_MENU_VISITS=2", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1",
         "QOR_UNCAPPED=1", "QOR_UI_SHOT=355:" + menu},
        dir, 240);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t chose = e.find("krv: main menu chose mode 13\n");
    ASSERT_NE(chose, std::string::npos) << e;
    const size_t opened = e.find("krv: challenge menu opened\n", chose);
    ASSERT_NE(opened, std::string::npos) << e;
    // Down from the board game lands on the missions; back leaves their select for the top menu.
    const size_t picked = e.find("krv: challenge menu chose mode 14\n", opened);
    ASSERT_NE(picked, std::string::npos) << e;
    EXPECT_NE(e.find("krv: challenge menu opened\n", picked), std::string::npos) << e;
    EXPECT_NE(e.find("krv: challenge menu visit 2 ends the run\n", picked), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the challenge"), std::string::npos) << e;
    EXPECT_EQ(e.find("refused: not a clip file"), std::string::npos) << e;
    EXPECT_EQ(r.status, 0) << e;
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(menu, &w, &h), 0.1) << e;
    EXPECT_GT(w, 400);
    EXPECT_GT(h, 300);
}

}  // namespace
