// The challenge family in the whole program over a synthetic install: from the title, the main
// menu's challenge entry opens the challenge top menu (pictured), the missions are picked, their
// select is left with the back button and the top menu opens again, which ends the run; and the
// test mission for a team of three, whose team pick takes a member under the cost limit (pictured);
// and that mission's whole road: three members, their battle fought to the clock's end, the score
// and the automatic save.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/challenge_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/synthetic_data.h"
#include "support/team_files.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

// The three-a-side battle's time limit.
constexpr s16 kFightSeconds = 5;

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

TEST(ChallengeRun, ATestMissionForThreeOpensTheTeamPickWhichTakesAMemberAndBacksOut) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("challenge-run-team");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    ubfile::WriteChallengeFiles(dir + "/gamedata", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    for (const char *p : {"wait", "wait", "wait", "wait", "wait", "wait", "down", "cross", "wait", "wait", "wait",
                          "cross", "cross", "cross", "wait", "wait", "triangle", "triangle"})
        presses.push_back(p);
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 120));
    const std::string pick = dir + "/team_pick.png", member = dir + "/team_pick_member.png";
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
         "KRV_MAINMENU_REVIEW", "KRV_CHALLENGE_MENU_VISITS=2", "KRV_CHALLENGE_TEAM_TEST=3", "QOR_GS",
         "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", "QOR_UI_SHOT=425:" + pick + ",475:" + member},
        dir, 240);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t chose = e.find("krv: challenge menu chose mode 14\n");
    ASSERT_NE(chose, std::string::npos) << e;
    const size_t mission = e.find("krv: challenge test mission for a team of 3 against 3\n", chose);
    ASSERT_NE(mission, std::string::npos) << e;
    const size_t opened = e.find("krv: challenge team pick opened\n", mission);
    ASSERT_NE(opened, std::string::npos) << e;
    // Fighter 4 (the grid's first cell) joins as member 0 within the limit of 10.
    const size_t joined = e.find("krv: challenge team pick member 0 is fighter 4 (cost ", opened);
    ASSERT_NE(joined, std::string::npos) << e;
    EXPECT_NE(e.find(" of 10)\n", joined), std::string::npos) << e;
    // Backing out of the emptied team leaves the pick; the stand-in hands back to the top menu.
    EXPECT_EQ(e.find("krv: challenge team pick confirmed"), std::string::npos) << e;
    EXPECT_NE(e.find("krv: challenge menu visit 2 ends the run\n", joined), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the challenge"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the team pick"), std::string::npos) << e;
    EXPECT_EQ(r.status, 0) << e;
    for (const std::string &png : {pick, member}) {
        int w = 0, h = 0;
        EXPECT_GT(Test_DrawnShare(png, &w, &h), 0.1) << png;
        EXPECT_GT(w, 400);
    }
}

// The whole road of a team mission: the test mission for three, the team pick taking fighters 4,
// 11 and 9 under the limit (pictured), the three-a-side battle from its introduction through the
// fight to the clock's end (pictured), the test result counting that battle, the automatic save
// onto the card, and back to the top menu.
TEST(ChallengeRun, ATeamOfThreeIsPickedItsThreeASideBattleRunsAndTheResultIsSavedToTheCard) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("challenge-run-battle");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    ubfile::WriteChallengeFiles(dir + "/gamedata", Write);
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    ubfile::WriteCardWithFighterNine(dir + "/saves", Write);
    // The test mission takes time-limit index 3; here it lasts seconds, not a minute (no blow of
    // the synthetic fighters comes near their health).
    constexpr s16 kShortFight[8] = {0, 30, 45, kFightSeconds, 90, 75, 120, 180};
    synth::WriteStartupData(dir, dir + "/Zarnoth", kShortFight);
    const std::string card = dir + "/saves" + ubfile::kCardSave;
    const std::string before = Test_ReadFile(card);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    // Missions; then fighter 4, slot 1 with 11, slot 2 with 9 (three Crosses each: the fighter,
    // the empty set, the colour), the done plate and a Cross over the closing line.
    for (const char *p : {"wait", "wait", "wait", "wait", "wait", "wait", "down", "cross", "wait", "wait", "wait",
                          "cross", "cross", "cross", "cross", "right", "cross", "cross", "cross", "cross", "right",
                          "right", "cross", "cross", "cross", "cross", "wait", "cross"})
        presses.push_back(p);
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 1800));
    const std::string pick = dir + "/team_pick_three.png";
    std::string shots = "QOR_UI_SHOT=560:" + pick;
    std::vector<std::string> battle;
    for (int frame = 800; frame <= 1100; frame += 100) {
        battle.push_back(dir + "/team_battle_" + std::to_string(frame) + ".png");
        shots += "," + std::to_string(frame) + ":" + battle.back();
    }
    // The frame limit only guards against a battle that never ends.
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
         "KRV_MAINMENU_REVIEW", "KRV_CHALLENGE_MENU_VISITS=2", "KRV_CHALLENGE_TEAM_TEST=3", "KRV_BATTLE_FRAMES=1500",
         "KRV_SEQ_TRACE=1", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", shots},
        dir, 300);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t opened = e.find("krv: challenge team pick opened\n");
    ASSERT_NE(opened, std::string::npos) << e;
    size_t at = opened;
    for (int i = 0; i < 3; i++) {
        const std::string member = "krv: challenge team pick member " + std::to_string(i) + " is fighter " +
                                   std::to_string(i == 0 ? 4 : (i == 1 ? 11 : 9));
        at = e.find(member, at);
        ASSERT_NE(at, std::string::npos) << member;
    }
    const size_t confirmed = e.find("krv: challenge team pick confirmed 3 members\n", at);
    ASSERT_NE(confirmed, std::string::npos);
    // Both sides of three are loaded; the fight starts, the clock ends it (the frame limit would
    // skip the finish), the finish and the winner's pose lead to the end and out of the battle.
    size_t step = confirmed;
    for (const char *state : {"3", "4", "5", "6", "99"}) {
        step = e.find(std::string("battle sequence: state ") + state + "\n", step);
        ASSERT_NE(step, std::string::npos) << "state " << state << "\n" << e;
    }
    EXPECT_EQ(e.find("qor: battle load"), std::string::npos) << e;
    // The score is that of a finished battle, won or lost: its three lines, no quit.
    const size_t result = e.find("krv: challenge test result outcome ", step);
    ASSERT_NE(result, std::string::npos) << e;
    int outcome = -1, lines = -1;
    ASSERT_EQ(std::sscanf(e.c_str() + result, "krv: challenge test result outcome %d lines %d", &outcome, &lines), 2);
    EXPECT_TRUE(outcome == 0 || outcome == 1) << outcome;
    EXPECT_EQ(lines, 3);
    const size_t saved = e.find("krv: challenge autosave written\n", result);
    ASSERT_NE(saved, std::string::npos);
    EXPECT_NE(e.find("krv: challenge menu visit 2 ends the run\n", saved), std::string::npos);
    EXPECT_EQ(e.find("qor: the challenge"), std::string::npos);
    EXPECT_EQ(r.status, 0);
    const std::string after = Test_ReadFile(card);
    EXPECT_EQ(after.size(), before.size());
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(pick, &w, &h), 0.1);
    EXPECT_GT(w, 400);
    for (const std::string &b : battle) {
        int bw = 0, bh = 0;
        Test_DrawnShare(b, &bw, &bh);
        EXPECT_GT(bw, 400) << b;
        EXPECT_GT(bh, 300) << b;
    }
}

}  // namespace
