// The board game in the whole program over a synthetic install: from the title into the challenge
// top menu, the board game's top screen (pictured), its start plate, the board-game fighter pick,
// the day screen (pictured twice) played day by day by a pad script of Crosses through a week, the
// week's battle against the synthetic duel's second fighter, the result, and back to the top.
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/board_screen_files.h"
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

std::vector<std::string> Env(const std::string &dir, const std::string &shots, const std::string &extra = "") {
    std::vector<std::string> env = {"QOR_DATA",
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
                                    "QOR_GS",
                                    "QOR_GPU_API=gl",
                                    "QOR_SCALE=1",
                                    "QOR_UNCAPPED=1",
                                    "KRV_PAD_END_QUIT=60",
                                    shots};
    if (!extra.empty()) env.push_back(extra);
    return env;
}

size_t Count(const std::string &e, const std::string &what) {
    size_t n = 0;
    for (size_t at = e.find(what); at != std::string::npos; at = e.find(what, at + 1)) n++;
    return n;
}

TEST(BoardRun, TheTopScreenStartsARunWhoseDaysPassUnderTheCrossesUpToTheWeeksBattleAndResult) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("board-run-road");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    boardfile::WriteBoardFiles(dir + "/gamedata", Write);
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    // The board game (the top menu's first entry), its start plate, the first fighter with its
    // set and colour, then Crosses through the days: training of the first kind while health
    // lasts, rest once it runs low; the lines, the week's intro and the result's pages.
    for (const char *p : {"wait",  "wait", "wait", "wait", "wait",  "wait",  "cross", "wait", "wait", "wait", "wait",
                          "cross", "wait", "wait", "wait", "cross", "cross", "cross", "wait", "wait", "wait"})
        presses.push_back(p);
    for (int i = 0; i < 110; i++) presses.push_back(i % 4 == 3 ? "wait" : "cross");
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 600));
    const std::string top = dir + "/board_top.png", day = dir + "/board_day.png", later = dir + "/board_day_later.png";
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        Env(dir, "QOR_UI_SHOT=420:" + top + ",700:" + day + ",1200:" + later, "KRV_BATTLE_FRAMES=900"), dir, 600);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t chose = e.find("krv: challenge menu chose mode 20\n");
    ASSERT_NE(chose, std::string::npos) << e;
    const size_t opened = e.find("krv: board game top opened\n", chose);
    ASSERT_NE(opened, std::string::npos) << e;
    const size_t started = e.find("krv: board game top answered 1\n", opened);
    ASSERT_NE(started, std::string::npos) << e;
    const size_t picked = e.find("krv: challenge single pick chose fighter ", started);
    ASSERT_NE(picked, std::string::npos) << e;
    const size_t board = e.find("krv: board game day screen opened on turn 0\n", picked);
    ASSERT_NE(board, std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the board game"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the challenge"), std::string::npos) << e;
    EXPECT_EQ(e.find("refused: not a clip file"), std::string::npos) << e;
    // The days pass one by one, each with its event and the stats after it.
    size_t at = board;
    for (int turn = 0; turn < kSimWeekDays; turn++) {
        const std::string event = "krv: board game turn " + std::to_string(turn) + " command ";
        const std::string stats = "krv: board game turn " + std::to_string(turn) + " level ";
        at = e.find(event, at);
        ASSERT_NE(at, std::string::npos) << event << e;
        at = e.find(stats, at);
        ASSERT_NE(at, std::string::npos) << stats << e;
    }
    // After the last day the week's battle is set up against the week's opponent and fought; the
    // result follows and (the frame limit quits the fight, no contest) ends the run.
    const size_t battle = e.find("krv: board game week 1 battle against fighter 9\n", at);
    ASSERT_NE(battle, std::string::npos) << e;
    const size_t left = e.find("krv: board game day screen answered 1\n", battle);
    ASSERT_NE(left, std::string::npos) << e;
    const size_t result = e.find("krv: board game result outcome ", left);
    ASSERT_NE(result, std::string::npos) << e;
    const size_t answered = e.find("krv: board game result answered ", result);
    ASSERT_NE(answered, std::string::npos) << e;
    // The family reloaded its archive after the day screen had freed it: the top screen opens again.
    EXPECT_NE(e.find("krv: board game top opened\n", answered), std::string::npos) << e;
    EXPECT_EQ(r.status, 0) << e;
    for (const std::string &png : {top, day, later}) {
        int w = 0, h = 0;
        EXPECT_GT(Test_DrawnShare(png, &w, &h), 0.1) << png;
        EXPECT_GT(w, 400) << png;
        EXPECT_GT(h, 300) << png;
    }
}

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

// The week's battle won by the pad: the week's opponent is fighter 11 (as strong as the player's),
// the rounds' limit index 3 is twenty seconds here. The days pass under Crosses given one at a time
// whenever the run has not moved for a while; once the fight begins the first pad walks at the
// opponent (Up held) and strings blows (Square), the clock ends the fight and the health left
// decides it. The result counts the win, "go on" is taken and week 2's board opens.
TEST(BoardRun, TheWeeksBattleIsWonByThePadAndTheRunGoesOnIntoWeekTwo) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("board-run-win");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    boardfile::Pack tables = boardfile::RoadTables();
    tables.bytes[kSimTblEnemy] = {11, 0, 3, 999, 999, 999, 999, 999, 999, 999, 999};
    boardfile::WriteBoardFiles(dir + "/gamedata", Write, tables);
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    constexpr s16 kShortRounds[8] = {0, 30, 45, 20, 90, 75, 120, 180};
    synth::WriteStartupData(dir, dir + "/Zarnoth", kShortRounds);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    for (const char *p : {"wait",  "wait", "wait", "wait", "wait",  "wait",  "cross", "wait", "wait", "wait", "wait",
                          "cross", "wait", "wait", "wait", "cross", "cross", "cross", "wait", "wait", "wait"})
        presses.push_back(p);
    const std::string pad = dir + "/pad.bin";
    Test_WriteFile(pad, Test_PadScript(presses, 140, 0));
    std::vector<std::string> env = Env(dir, "QOR_UI_SHOT", "KRV_PAD_STREAM=1");
    for (const char *more : {"KRV_SEQ_TRACE=1", "KRV_BATTLE_WATCH=1"}) env.push_back(more);
    for (std::string &v : env)
        if (v.rfind("KRV_PAD_END_QUIT", 0) == 0) v = "KRV_PAD_END_QUIT";
    const std::string errPath = dir + "/run.err", outPath = dir + "/run.out";
    bool fought = false;
    size_t lastLen = 0;
    auto lastMove = std::chrono::steady_clock::now();
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, outPath, errPath, 600, [&] {
        const std::string e = ReadIfThere(errPath);
        const auto now = std::chrono::steady_clock::now();
        if (e.size() != lastLen) lastLen = e.size(), lastMove = now;
        const auto crossWhenStill = [&] {
            if (now - lastMove > std::chrono::milliseconds(1200)) {
                Test_AppendBothPads(pad, {"cross"});
                lastMove = now;
            }
        };
        const size_t battle = e.find("krv: board game week 1 battle against fighter 11\n");
        if (battle == std::string::npos) {
            crossWhenStill();
            return false;
        }
        if (!fought) {
            // The week's lines before the battle may still wait for a Cross (input is shut until
            // the fight begins).
            if (e.find("battle sequence: state 3\n", battle) == std::string::npos) {
                if (e.find("battle sequence: state ", battle) == std::string::npos) crossWhenStill();
                return false;
            }
            Test_AppendFight(pad, kPadUp, kPadSquare, 1300);
            fought = true;
            return false;
        }
        if (e.find("krv: board game result outcome ", battle) == std::string::npos) return false;
        const size_t answered = e.find("krv: board game result answered ", battle);
        if (answered == std::string::npos || e.find("krv: board game day screen opened on turn ", answered) ==
                                                 std::string::npos) {
            crossWhenStill();
            return false;
        }
        return true;
    });
    const std::string e = ReadIfThere(errPath), o = ReadIfThere(outPath);
    ASSERT_TRUE(ok) << e;
    EXPECT_NE(o.find("battle watch: hit frame="), std::string::npos) << o;
    EXPECT_TRUE(std::regex_search(o, std::regex("battle watch: end frames=[1-9][0-9]* winner=1 reason=2 "))) << o;
    const size_t battle = e.find("krv: board game week 1 battle against fighter 11\n");
    ASSERT_NE(battle, std::string::npos) << e;
    const size_t result = e.find("krv: board game result outcome 0 cleared ", battle);
    ASSERT_NE(result, std::string::npos) << e;
    const size_t answered = e.find("krv: board game result answered 0 ", result);
    ASSERT_NE(answered, std::string::npos) << e;
    // The win is saved and the second week opens on the day after the first week's last.
    const size_t saved = e.find("krv: challenge autosave written\n", answered);
    EXPECT_NE(saved, std::string::npos) << e;
    EXPECT_NE(e.find("krv: board game day screen opened on turn " + std::to_string(kSimWeekDays) + "\n", answered),
              std::string::npos)
        << e;
    EXPECT_EQ(e.find("qor: the board game"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: battle load"), std::string::npos) << e;
}

// A damaged day pack (its weekly battles cut short): one "qor:" line, the main menu, and the
// card's save untouched.
TEST(BoardRun, ADamagedDayPackSaysOneLineAndLeavesForTheMainMenuWithoutSaving) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("board-run-damaged");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    boardfile::Pack tables = boardfile::RoadTables();
    tables.bytes[kSimTblRound].resize(10);
    boardfile::WriteBoardFiles(dir + "/gamedata", Write, tables);
    ubfile::WriteCardWithFighterNine(dir + "/saves", Write);
    const std::string card = dir + "/saves" + ubfile::kCardSave;
    const std::string before = Test_ReadFile(card);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    for (const char *p :
         {"wait", "wait", "wait",  "wait",  "wait",  "wait", "cross", "wait", "wait", "wait", "wait", "cross", "wait",
          "wait", "wait", "cross", "cross", "cross", "wait", "wait",  "wait", "wait", "wait", "wait", "down",  "cross"})
        presses.push_back(p);
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 400));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, Env(dir, "QOR_UI_SHOT=420:" + dir + "/top.png"), dir, 240);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t picked = e.find("krv: challenge single pick chose fighter ");
    ASSERT_NE(picked, std::string::npos) << e;
    EXPECT_EQ(Count(e, "qor: the board game"), 1u) << e;
    EXPECT_EQ(e.find("qor: the challenge"), std::string::npos) << e;
    const size_t line = e.find("qor: the board game's weekly battle table is short; back to the main menu\n", picked);
    EXPECT_NE(line, std::string::npos) << e;
    EXPECT_EQ(e.find("krv: board game day screen opened"), std::string::npos) << e;
    EXPECT_EQ(e.find("krv: challenge autosave written"), std::string::npos) << e;
    EXPECT_NE(e.find("krv: main menu has ", line), std::string::npos) << e;
    EXPECT_EQ(Test_ReadFile(card), before);
}

}  // namespace
