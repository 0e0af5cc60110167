// The bonus battles in the whole program over a synthetic install: from the title through the
// challenge top menu into the bonus select (pictured), the ranking battle with fighter 4 from the
// single pick, the ladder (pictured) and a challenge of the place above, its battle, the result
// (pictured) and the automatic save on the emulated card, the ladder after the battle, then the
// course list (pictured) and back to the top menu.
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bonus_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/synthetic_data.h"
#include "support/team_files.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

void Add(std::vector<std::string> &presses, std::initializer_list<const char *> more) {
    for (const char *p : more) presses.push_back(p);
}
void Wait(std::vector<std::string> &presses, int n) { presses.insert(presses.end(), static_cast<size_t>(n), "wait"); }

// From the title to the ranking battle against place 98, up to the Cross over the fight-start
// picture.
std::vector<std::string> PressesToTheRankingBattle() {
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    // Top menu: up from the board game wraps past the locked survival plate to the bonus battles.
    Wait(presses, 6);
    Add(presses, {"up", "cross"});
    // Bonus select: the ranking battle.
    Wait(presses, 8);
    Add(presses, {"cross"});
    // Single pick: fighter 4, the empty set, the colour, a Cross over the closing line.
    Wait(presses, 6);
    Add(presses, {"cross", "cross", "cross", "wait", "cross"});
    // Ladder at place 99: up to place 98, challenged; Cross over the fight-start picture.
    Wait(presses, 8);
    Add(presses, {"up", "cross"});
    Wait(presses, 8);
    Add(presses, {"cross"});
    return presses;
}

TEST(ChallengeBonusRun, ARankingBattleFromTheLadderIsFoughtScoredAndSavedThenTheCoursesOpen) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("challenge-bonus-road");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    bonusfile::WriteBonusFiles(dir + "/gamedata", Write);
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    ubfile::WriteCardWithFighterNine(dir + "/saves", Write);
    const std::string card = dir + "/saves" + ubfile::kCardSave;
    const std::string before = Test_ReadFile(card);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = PressesToTheRankingBattle();
    // The battle, then Crosses through the result (extra ones are refused on the player's place).
    Wait(presses, 150);
    for (int i = 0; i < 8; i++) Add(presses, {"cross", "wait", "wait"});
    // The ladder after the battle, left for the bonus select; the course list, left; the top menu.
    Wait(presses, 10);
    Add(presses, {"triangle"});
    Wait(presses, 8);
    Add(presses, {"down", "cross"});
    Wait(presses, 8);
    Add(presses, {"triangle"});
    Wait(presses, 8);
    Add(presses, {"triangle"});
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 600));
    const std::string bonus = dir + "/bonus_select.png", ladder = dir + "/ladder.png", result = dir + "/result.png",
                      courses = dir + "/courses.png";
    const TestRunResult r =
        Test_Run({dir + "/Zarnoth"},
                 {"QOR_DATA",
                  "QOR_SETTINGS=" + dir + "/settings.txt",
                  "QOR_SAVES=" + dir + "/saves",
                  "KRV_RENDER_TEST=1",
                  "QOR_PAD_PLAY=" + dir + "/pad.bin",
                  "QOR_PAD",
                  "QOR_MENU_MODE",
                  "QOR_MKO",
                  "QOR_DEMO",
                  "QOR_REPLAY",
                  "KRV_MAINMENU_REVIEW",
                  "KRV_CHALLENGE_MENU_VISITS=2",
                  "KRV_PAD_END_QUIT=300",
                  "KRV_BATTLE_FRAMES=300",
                  "KRV_SEQ_TRACE=1",
                  "QOR_GS",
                  "QOR_GPU_API=gl",
                  "QOR_SCALE=1",
                  "QOR_UNCAPPED=1",
                  "QOR_UI_SHOT=455:" + bonus + ",750:" + ladder + ",1310:" + result + ",3320:" + courses},
                 dir, 300);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    size_t at = 0;
    for (const char *line :
         {"krv: challenge menu chose mode 24\n", "krv: challenge bonus select opened\n",
          "krv: challenge single pick chose fighter 4 colour 0 set 0\n",
          "krv: challenge ranking ladder opened at place 99, view from 95\n",
          "krv: challenge ranking challenge of place 98 against fighter 11 (intruder ", "battle sequence: state 3\n",
          "krv: challenge result kind 0 outcome 2 total 0 item -1\n", "krv: challenge autosave written\n",
          "krv: challenge ranking ladder opened at place 99, view from 95\n",
          "krv: challenge ranking ladder after the battle: won 0, place 99\n", "krv: challenge bonus select opened\n",
          "krv: challenge course list opened\n", "krv: challenge menu visit 2 ends the run\n"}) {
        at = e.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << e;
    }
    EXPECT_EQ(e.find("qor: the challenge"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the ranking"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the course"), std::string::npos) << e;
    EXPECT_EQ(e.find("refused: not a clip file"), std::string::npos) << e;
    EXPECT_EQ(r.status, 0) << e;
    // The card holds the save the automatic save wrote.
    EXPECT_EQ(Test_ReadFile(card).size(), before.size());
    for (const std::string &png : {bonus, ladder, result, courses}) {
        int w = 0, h = 0;
        EXPECT_GT(Test_DrawnShare(png, &w, &h), 0.1) << png;
        EXPECT_GT(w, 400) << png;
    }
}

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

constexpr int kShotFirst = 1200, kShotEvery = 90, kShots = 200;

// The place above is won by the pad: once the fight begins the first pad walks at the foe (Up held)
// and strings blows (Square); the clock (the rule's limit index 3, twenty seconds here) ends the
// fight and the health left decides it. The result counts the win and saves, and the ladder after
// it moves the player up to place 98 (pictured).
TEST(ChallengeBonusRun, TheRankingBattleIsWonByThePadAndThePlayerTakesThePlaceAbove) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("challenge-bonus-win");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    bonusfile::WriteBonusFiles(dir + "/gamedata", Write);
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    ubfile::WriteCardWithFighterNine(dir + "/saves", Write);
    constexpr s16 kShortRanking[8] = {0, 30, 45, 20, 90, 75, 120, 180};
    synth::WriteStartupData(dir, dir + "/Zarnoth", kShortRanking);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = PressesToTheRankingBattle();
    const std::string pad = dir + "/pad.bin";
    Test_WriteFile(pad, Test_PadScript(presses, 140, 0));
    const Test_ShotSeries ladder{dir, "ladder", kShotFirst, kShotEvery, kShots};
    const std::string shots = ladder.List();
    const std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "QOR_PAD_PLAY=" + pad, "KRV_PAD_STREAM=1", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
        "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT", "KRV_SEQ_TRACE=1", "KRV_BATTLE_WATCH=1", "QOR_GS",
        "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", "QOR_UI_SHOT=" + shots};
    const std::string errPath = dir + "/run.err", outPath = dir + "/run.out";
    // The fight's input goes in when the fight begins (twenty seconds and a little more); the
    // result then takes one Cross at a time, the next only when the run has not moved for a while.
    bool fought = false;
    int ladderShot = -1, shotAtLadder = -1;
    size_t lastLen = 0;
    auto lastMove = std::chrono::steady_clock::now();
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, outPath, errPath, 400, [&] {
        const std::string e = ReadIfThere(errPath);
        const auto now = std::chrono::steady_clock::now();
        if (e.size() != lastLen) lastLen = e.size(), lastMove = now;
        const size_t challenged = e.find("krv: challenge ranking challenge of place 98 ");
        if (challenged == std::string::npos) return false;
        if (!fought) {
            if (e.find("battle sequence: state 3\n", challenged) == std::string::npos) return false;
            Test_AppendFight(pad, kPadUp, kPadSquare, 1300);
            fought = true;
            return false;
        }
        if (e.find("krv: challenge result kind 0 ", challenged) == std::string::npos) return false;
        const size_t after = e.find("krv: challenge ranking ladder after the battle: ", challenged);
        if (after == std::string::npos) {
            if (now - lastMove > std::chrono::milliseconds(1500)) {
                Test_AppendBothPads(pad, {"cross"});
                lastMove = now;
            }
            return false;
        }
        if (shotAtLadder < 0) shotAtLadder = ladder.Newest();
        if (ladder.Newest() < shotAtLadder + 2) return false;
        ladderShot = ladder.Newest();
        return true;
    });
    const std::string e = ReadIfThere(errPath), o = ReadIfThere(outPath);
    ASSERT_TRUE(ok) << e;
    // Blows landed on the foe, and the clock's judgement went to side 0 (winner 1, reason 2).
    EXPECT_NE(o.find("battle watch: hit frame="), std::string::npos) << o;
    EXPECT_TRUE(std::regex_search(o, std::regex("battle watch: end frames=[1-9][0-9]* winner=1 reason=2 "))) << o;
    size_t at = 0;
    for (const char *line :
         {"krv: challenge ranking challenge of place 98 against fighter 11 (intruder 0)\n",
          "krv: challenge result kind 0 outcome 0 ", "krv: challenge autosave written\n",
          "krv: challenge ranking ladder after the battle: won 1, place 98\n"}) {
        at = e.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << e;
    }
    EXPECT_EQ(e.find("qor: the ranking"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: battle load"), std::string::npos) << e;
    ASSERT_GE(ladderShot, 0);
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(ladder.Path(ladderShot), &w, &h), 0.1) << ladder.Path(ladderShot);
    EXPECT_GT(w, 400);
}

// A course battle: the course list's first course, confirmed twice, fighter 4 from the single
// pick, the battle against the course's foes from the member pool, the result of a course battle
// and the automatic save, back on the course list and out to the top menu.
TEST(ChallengeBonusRun, ACourseBattleIsFoughtFromThePoolScoredAndSaved) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("challenge-course-road");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    bonusfile::WriteBonusFiles(dir + "/gamedata", Write);
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    ubfile::WriteCardWithFighterNine(dir + "/saves", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    Wait(presses, 6);
    Add(presses, {"up", "cross"});
    // Bonus select: down to the course battles.
    Wait(presses, 8);
    Add(presses, {"down", "cross"});
    // Course list: the first course shown, then chosen.
    Wait(presses, 8);
    Add(presses, {"cross", "wait", "wait", "cross"});
    Wait(presses, 6);
    Add(presses, {"cross", "cross", "cross", "wait", "cross"});
    // The battle (quit by the frame limit), its result left at the first input, then back out of
    // the course list and the bonus select.
    Wait(presses, 175);
    Add(presses, {"triangle"});
    Wait(presses, 8);
    Add(presses, {"triangle"});
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 600));
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
         "KRV_MAINMENU_REVIEW", "KRV_CHALLENGE_MENU_VISITS=2", "KRV_PAD_END_QUIT=300", "KRV_BATTLE_FRAMES=300",
         "KRV_SEQ_TRACE=1", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1"},
        dir, 300);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    size_t at = 0;
    for (const char *line :
         {"krv: challenge bonus select opened\n", "krv: challenge course list opened\n",
          "krv: challenge single pick chose fighter 4 colour 0 set 0\n", "battle sequence: state 0\n",
          "krv: challenge result kind 1 outcome ", "krv: challenge autosave written\n",
          "krv: challenge course list opened\n", "krv: challenge menu visit 2 ends the run\n"}) {
        at = e.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << e;
    }
    EXPECT_EQ(e.find("qor: the c"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: battle load"), std::string::npos) << e;
    EXPECT_EQ(r.status, 0) << e;
}

// A ranking file whose ladder is short of rules: one line names the tables, the screen reports its
// data and the player is back on the main menu with the card untouched.
TEST(ChallengeBonusRun, AShortLadderSendsThePlayerToTheMainMenuWithoutASave) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("challenge-rank-damaged");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    bonusfile::WriteBonusFiles(dir + "/gamedata", Write, 40);
    ubfile::WriteCardWithFighterNine(dir + "/saves", Write);
    const std::string card = dir + "/saves" + ubfile::kCardSave;
    const std::string before = Test_ReadFile(card);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    Wait(presses, 6);
    Add(presses, {"up", "cross"});
    Wait(presses, 8);
    Add(presses, {"cross"});
    Wait(presses, 6);
    Add(presses, {"cross", "cross", "cross", "wait", "cross"});
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 200));
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
         "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT=60", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1"},
        dir, 120);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t picked = e.find("krv: challenge single pick chose fighter 4 colour 0 set 0\n");
    ASSERT_NE(picked, std::string::npos) << e;
    const size_t tables = e.find("qor: the ranking data holds 40 rules, 37 intruders", picked);
    ASSERT_NE(tables, std::string::npos) << e;
    const size_t fault = e.find(
        "qor: the ranking ladder's data (menu file 476) is missing or damaged; "
        "back to the main menu\n",
        tables);
    ASSERT_NE(fault, std::string::npos) << e;
    EXPECT_EQ(e.find("krv: challenge ranking ladder opened"), std::string::npos) << e;
    EXPECT_EQ(e.find("krv: challenge autosave written"), std::string::npos) << e;
    EXPECT_EQ(r.status, 0) << e;
    EXPECT_EQ(Test_ReadFile(card), before);
}

}  // namespace
