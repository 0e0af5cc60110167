// The team battle in the whole program over a synthetic install: a two-a-side battle plays
// headless to its end; from the title, the main menu's Duel, team battle, two teams of two picked
// on the team select, the stage, the battle and the team select again.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/team_files.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"
#include "test_paths.h"

namespace {
namespace fs = std::filesystem;

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

// A fresh install with the title, main menu and versus family files, the team section and a new
// card; the pad runs from the title through the team select.
std::string InstallRoad(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    teamfile::WriteTeamFiles(dir + "/gamedata");
    // The road's frames were measured with battles that end on the clock as soon as the fight
    // begins (every time limit zero); the result menu and the select again are what it shows.
    constexpr s16 kEndAtOnce[8] = {};
    EXPECT_TRUE(teamfile::WriteResultMenuList(dir, kEndAtOnce));
    fs::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = teamfile::TitleToTeamSelectPresses();
    const std::vector<std::string> onSelect = teamfile::TeamSelectPresses();
    presses.insert(presses.end(), onSelect.begin(), onSelect.end());
    // After the picks, Cross every 12 frames: the fight ignores it, the result menu takes it.
    for (int i = 0; i < 150; i++) presses.push_back("cross");
    // The first boot's card check takes about 140 frames.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 60));
    return dir;
}

// Under a window (OpenGL at the console's size, unpaced): the road from the title through the
// team select and its battle back to the team select, whose second opening ends the run. The
// window is pictured at frame 650 (the team select, its second team being picked) and at frames
// 880 to 970 (the battle, which begins near frame 850; its loads may move it a little).
TEST(TeamRun, FromTheTitleTwoTeamsOfTwoFightAndTheTeamSelectOpensAgain) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = InstallRoad("team-run-road");
    const std::string select = dir + "/team_select.png";
    std::string shots = "QOR_UI_SHOT=650:" + select;
    std::vector<std::string> battle;
    for (int frame = 880; frame <= 970; frame += 30) {
        battle.push_back(dir + "/team_battle_" + std::to_string(frame) + ".png");
        shots += "," + std::to_string(frame) + ":" + battle.back();
    }
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
         "KRV_MAINMENU_REVIEW", "KRV_BATTLE_FRAMES=600", "KRV_SEQ_TRACE=1", "KRV_TEAM_SELECT_VISITS=2", "QOR_GS",
         "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", shots},
        dir, 240);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    EXPECT_NE(e.find("krv: main menu chose mode 38\n"), std::string::npos) << e;
    EXPECT_NE(e.find("krv: duel menu chose mode 40\n"), std::string::npos) << e;
    const size_t opened = e.find("krv: team select opened\n");
    ASSERT_NE(opened, std::string::npos) << e;
    for (const char *pick : {"side 0 member 0 is fighter 4", "side 0 member 1 is fighter 11",
                             "side 1 member 0 is fighter 11", "side 1 member 1 is fighter 4"})
        EXPECT_NE(e.find(std::string("krv: team select ") + pick + "\n", opened), std::string::npos) << pick << "\n" << e;
    // Both teams of two and the stage reach the battle's set-up; the fight runs and ends.
    const size_t handed = e.find("krv: team select handed off teams 4,11 and 11,4 on stage 12\n", opened);
    ASSERT_NE(handed, std::string::npos) << e;
    EXPECT_NE(e.find("battle sequence: state 4\n", handed), std::string::npos) << e;
    const size_t end = e.find("battle sequence: state 99\n", handed);
    ASSERT_NE(end, std::string::npos) << e;
    // The result menu's "to the select" leads back to the team select (mode 40 kept).
    EXPECT_NE(e.find("krv: team select opened\n", end), std::string::npos) << e;
    EXPECT_NE(e.find("krv: team select visit 2 ends the run\n", end), std::string::npos) << e;
    EXPECT_EQ(r.status, 0) << e;
    // The generated team section is whole: every clip it names is one.
    EXPECT_EQ(e.find("refused: not a clip file"), std::string::npos) << e;
    // Every picture decodes to a whole window; the select is drawn and the battle's show the
    // stage's clear colour.
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(select, &w, &h), 0.1) << e;
    EXPECT_GT(w, 400);
    EXPECT_GT(h, 300);
    double lit = -1;
    for (const std::string &b : battle) {
        lit = std::max(lit, Test_DrawnShare(b, &w, &h));
        EXPECT_GT(w, 400) << b;
        EXPECT_GT(h, 300) << b;
    }
    EXPECT_GT(lit, 0.5) << e;
}

TEST(TeamRun, ATwoASideBattlePlaysToItsEnd) {
    const std::string dir = Test_InstallGame("team-run-replay");
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    const std::vector<int> teams[2] = {{4, 11}, {11, 4}};
    Test_WriteFile(dir + "/team.rep", Test_TeamReplayFile(teams, 2, 300));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=3000",
                                      "KRV_SEQ_TRACE=1", "QOR_GS=off", "QOR_PAD_PLAY", "QOR_DEMO",
                                      "QOR_REPLAY=" + dir + "/team.rep"},
                                     dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out << r.err;
    // The fight itself ran and the sequence left through its end state.
    const size_t fight = r.err.find("battle sequence: state 4\n");
    EXPECT_NE(fight, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("battle sequence: state 99\n", fight), std::string::npos) << r.err;
    // Every member's files were found: none of the four fighters' loads failed.
    EXPECT_EQ(r.err.find("qor: battle load"), std::string::npos) << r.err;
    // Battle_Term gave back every heap block the battle took.
    const size_t term = r.err.find("battle: term: ");
    ASSERT_NE(term, std::string::npos) << r.err;
    unsigned inUse = 0, before = 1;
    ASSERT_EQ(std::sscanf(r.err.c_str() + term, "battle: term: %u heap bytes in use, %u before", &inUse, &before), 2);
    EXPECT_EQ(inUse, before) << r.err;
}

}  // namespace
