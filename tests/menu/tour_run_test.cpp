// The tournament family in the whole program over a synthetic install: from the title, the main
// menu's tournament entry opens the menu; the free way, kind 0, one entrant; the entry select
// picks fighter 4; the bracket opens, its first match is fought by pad script (the test run quits
// the battle, which counts as the human side's loss); the bracket again plays the win animation,
// settles the match and ends the tournament in defeat, back to the menu. Pictured throughout.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/tour_files.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }
std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

// A picture the game has finished writing (it may be read while the file is still growing).
bool Written(const std::string &png) {
    int w = 0, h = 0;
    return Test_FileExists(png) && Test_DrawnShare(png, &w, &h) >= 0;
}

void Add(std::vector<std::string> &p, const char *press, int times = 1) {
    for (int k = 0; k < times; k++) p.push_back(press);
}

std::string Install(const std::string &name, bool damagedBracket) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    tourfile::WriteTourFiles(dir + "/gamedata", Write, {4, 11});
    if (damagedBracket)
        Write(dir + "/gamedata" + versusfile::DiscPath(tourfile::kBracketFile),
              tourfile::Str(tourfile::BracketArchive({4, 11}, true)));
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    // Kind 0's first rounds are fought on stage 4: the synthetic data's stage 12 stands in (its bank,
    // file 1424 + stage, and the stage, file 1523 + stage); the mirror match's second portrait.
    const std::string disc = dir + "/gamedata/phnvus1/";
    Test_WriteFile(disc + "01427.bin", Test_ReadFile(disc + "01435.bin"));
    Test_WriteFile(disc + "01526.bin", Test_ReadFile(disc + "01534.bin"));
    Test_WriteFile(dir + "/gamedata" + versusfile::MirrorPortraitPath(), std::string(2048, '\0'));
    return dir;
}

std::vector<std::string> Env(const std::string &dir, const std::string &shots) {
    return {"QOR_DATA",
            "QOR_SETTINGS=" + dir + "/settings.txt",
            "QOR_SAVES=" + dir + "/saves",
            "KRV_RENDER_TEST=1",
            "KRV_BATTLE_FRAMES=240",
            "QOR_PAD_PLAY=" + dir + "/pad.bin",
            "QOR_PAD",
            "QOR_MENU_MODE",
            "QOR_MKO",
            "QOR_DEMO",
            "QOR_REPLAY",
            "KRV_MAINMENU_REVIEW",
            "QOR_GS",
            "QOR_GPU_API=gl",
            "QOR_SCALE=1",
            "QOR_UNCAPPED=1",
            "QOR_UI_SHOT=" + shots};
}

// From the title to the tournament's entry select, its fighter chosen.
std::vector<std::string> TitleToTheBracket() {
    std::vector<std::string> p = {"start", "cross", "cross"};
    // Main menu: its third entry (the tournament).
    Add(p, "wait", 8);
    Add(p, "down", 2);
    Add(p, "cross");
    Add(p, "wait", 10);
    // Menu: the introduction, the invitation and its explanation are spoken (each line waits for
    // its end or a confirm); then the free way, kind 0 and its explanation, difficulty 0, one
    // entrant, and the last line.
    Add(p, "wait", 4);
    for (int k = 0; k < 6; k++) {
        Add(p, "cross");
        Add(p, "wait");
    }
    Add(p, "down");
    Add(p, "wait");
    for (int k = 0; k < 7; k++) {
        Add(p, "cross");
        Add(p, "wait");
    }
    Add(p, "wait", 4);
    // Entry select: the grid's first fighter, no item set, colour 0; the closing line.
    Add(p, "wait", 4);
    for (int k = 0; k < 4; k++) {
        Add(p, "cross");
        Add(p, "wait");
    }
    Add(p, "wait", 8);
    return p;
}

TEST(TourRun, FreeWayKindZeroOneEntrantToTheFirstMatchAndTheBracketAgain) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("tour-run-road", false);
    std::vector<std::string> p = TitleToTheBracket();
    // Bracket: the opening and the round's talk, then the first match and its talk.
    for (int k = 0; k < 8; k++) {
        Add(p, "cross");
        Add(p, "wait");
    }
    // The battle (quit by the test run), then the bracket again: after the battle, the defeat.
    Add(p, "wait", 30);
    for (int k = 0; k < 40; k++) {
        Add(p, "cross");
        Add(p, "wait", 2);
    }
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(p, 140, 120));
    std::vector<std::string> shots;
    std::string shotList;
    for (int frame : {400, 520, 640, 760, 900, 1100, 1400, 1700}) {
        shots.push_back(dir + "/tour" + std::to_string(frame) + ".png");
        shotList += (shotList.empty() ? "" : ",") + std::to_string(frame) + ":" + shots.back();
    }
    const std::vector<std::string> env = Env(dir, shotList);
    const std::string errPath = dir + "/run.err";
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, dir + "/run.out", errPath, 300, [&] {
        const std::string e = ReadIfThere(errPath);
        const size_t first = e.find("krv: tournament screen menu\n");
        return first != std::string::npos && e.find("krv: tournament screen menu\n", first + 1) != std::string::npos &&
               Written(shots.back());
    });
    const std::string e = ReadIfThere(errPath);
    EXPECT_TRUE(ok) << e;
    const size_t chose = e.find("krv: main menu chose mode 33\n");
    ASSERT_NE(chose, std::string::npos) << e;
    const size_t menu = e.find("krv: tournament menu chose way 1 kind 0 level 0 entrants 1\n", chose);
    ASSERT_NE(menu, std::string::npos) << e;
    const size_t entrant = e.find("krv: tournament entrant 0 is fighter 4 costume 0\n", menu);
    ASSERT_NE(entrant, std::string::npos) << e;
    const size_t bracket = e.find("krv: tournament screen bracket\n", entrant);
    ASSERT_NE(bracket, std::string::npos) << e;
    const size_t handed = e.find("handed over: fighters 4 and ", bracket);
    ASSERT_NE(handed, std::string::npos) << e;
    const size_t again = e.find("krv: tournament screen bracket after a battle\n", handed);
    ASSERT_NE(again, std::string::npos) << e;
    const size_t settled = e.find("settled, winner fighter", again);
    ASSERT_NE(settled, std::string::npos) << e;
    const size_t menuAgain = e.find("krv: tournament screen menu\n", settled);
    EXPECT_NE(menuAgain, std::string::npos) << e;
    // Nothing of the tournament's data is refused.
    EXPECT_EQ(e.find("qor: the tournament"), std::string::npos) << e;
    int drawn = 0;
    for (const std::string &png : shots) {
        int w = 0, h = 0;
        if (Test_FileExists(png) && Test_DrawnShare(png, &w, &h) > 0.1) drawn++;
    }
    EXPECT_GE(drawn, 6) << e;
}

// A bracket archive whose table block is damaged: one "qor:" line as the bracket opens, the main
// menu again, the card's save as it was.
TEST(TourRun, ADamagedBracketArchiveGoesBackToTheMainMenu) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("tour-run-damaged", true);
    std::vector<std::string> p = TitleToTheBracket();
    Add(p, "wait", 20);
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(p, 140, 120));
    const std::string shot = dir + "/main_menu_again.png";
    const int frame = 140 + 12 * static_cast<int>(p.size());
    const std::string errPath = dir + "/run.err";
    std::string cardBefore;
    const std::string card = dir + "/saves/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";
    const bool ok = Test_RunUntil(dir + "/Zarnoth", Env(dir, std::to_string(frame) + ":" + shot), dir, dir + "/run.out",
                                  errPath, 300, [&] {
                                      const std::string e = ReadIfThere(errPath);
                                      // The card as the main menu's own save left it, before the tournament.
                                      if (cardBefore.empty() && e.find("krv: tournament screen menu") != std::string::npos)
                                          cardBefore = ReadIfThere(card);
                                      return Written(shot);
                                  });
    const std::string e = ReadIfThere(errPath);
    EXPECT_TRUE(ok) << e;
    const size_t entrant = e.find("krv: tournament entrant 0 is fighter 4 costume 0\n");
    ASSERT_NE(entrant, std::string::npos) << e;
    const size_t fault = e.find("qor: the tournament bracket's data (section 455) is missing or damaged", entrant);
    ASSERT_NE(fault, std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the tournament", fault + 1), std::string::npos) << e;  // one line
    EXPECT_EQ(e.find("krv: tournament screen bracket"), std::string::npos) << e;
    const size_t again = e.find("krv: main menu has", fault);
    EXPECT_NE(again, std::string::npos) << e;
    EXPECT_EQ(ReadIfThere(card), cardBefore);
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(shot, &w, &h), 0.1) << e;
}

}  // namespace
