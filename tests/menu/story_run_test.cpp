// The story family in the whole program over a synthetic install: from the title the main menu's
// story entry opens the saga select (first visit: the narrator's introduction), saga 0 is chosen
// (its guide's introduction, then a fade to white) and the episode menu opens on episode 0, whose
// question and narration run; the run ends there with its recorded input, or goes on with start
// into episode 0's battle and the result screen.
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/story_files.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

struct Road {
    TestRunResult r;
    std::string dir, sel, menu, battle;
};

// Frames of the battle road: the picture in the fight, and the idle input after start that carries
// the run through the episode's battle (its script gives side 0 the win after three seconds).
constexpr int kBattleShotFrame = 900, kBattleTail = 1500;

// From the title: the story entry, the introductions and saga 0, then the episode menu's question
// and narration; the run ends with its recorded input. With `battle`, start is pressed once the
// menu's picture is taken and the run follows episode 0's battle (battle watch lines, a picture).
Road RunRoad(const char *name, const std::vector<std::string> &extraEnv, bool battle = false) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    Road road;
    road.dir = Test_InstallGame(name);
    const std::string &dir = road.dir;
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    storyfile::WriteStoryFiles(dir + "/gamedata", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = storyfile::TitleToSagaSelectPresses();
    // The introductions wait for each line or a cross; the last crosses reach the episode menu's
    // question and narration, which wait for start.
    for (int i = 0; i < 26; i++) presses.push_back("cross");
    if (battle) {
        for (int i = 0; i < 10; i++) presses.push_back("wait");
        presses.push_back("start");
    }
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, battle ? kBattleTail : 200));
    road.sel = dir + "/story_sel.png";
    road.menu = dir + "/story_menu.png";
    road.battle = dir + "/story_battle.png";
    std::string shots = "330:" + road.sel + ",700:" + road.menu;
    if (battle) shots += "," + std::to_string(kBattleShotFrame) + ":" + road.battle;
    std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
        "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT=60", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1",
        "QOR_UI_SHOT=" + shots};
    if (battle) env.push_back("KRV_BATTLE_WATCH=1");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    road.r = Test_Run({dir + "/Zarnoth"}, env, dir, 400);
    return road;
}

TEST(StoryRun, FromTheTitleSagaZeroIsChosenAndItsEpisodeMenuOpens) {
    const Road road = RunRoad("story-run-road", {});
    const std::string &e = road.r.err;
    EXPECT_EQ(road.r.signal, 0) << e;
    const size_t chose = e.find("krv: main menu chose mode 6\n");
    ASSERT_NE(chose, std::string::npos) << e;
    const size_t opened = e.find("krv: story screen saga select\n", chose);
    ASSERT_NE(opened, std::string::npos) << e;
    EXPECT_NE(e.find("krv: story screen episode menu\n", opened), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the story"), std::string::npos) << e;
    EXPECT_EQ(road.r.status, 0) << e;
    for (const std::string &shot : {road.sel, road.menu}) {
        int w = 0, h = 0;
        EXPECT_GT(Test_DrawnShare(shot, &w, &h), 0.1) << shot;
        EXPECT_GT(w, 400);
    }
}

// Start on episode 0's narration leaves for its battle: the script (disc file 511) sets up stage 12
// with fighters 4 and 9, the fight runs and, three seconds in, the script gives side 0 the win.
TEST(StoryRun, EpisodeZerosBattleRunsOnItsScriptsStageToSideZerosWin) {
    const Road road = RunRoad("story-run-battle", {}, true);
    const std::string &e = road.r.err, &o = road.r.out;
    EXPECT_EQ(road.r.signal, 0) << e;
    const size_t menu = e.find("krv: story screen episode menu\n");
    ASSERT_NE(menu, std::string::npos) << e;
    EXPECT_EQ(e.find("qor: battle load"), std::string::npos) << e;
    // Every stage the battle is on is the script's (a rule left unread gives stage 0).
    const std::regex stageLine("battle watch: stage frame=[0-9]+ stage=([0-9]+) id=([0-9]+)\n");
    int stages = 0;
    for (auto it = std::sregex_iterator(o.begin(), o.end(), stageLine); it != std::sregex_iterator(); ++it, stages++) {
        EXPECT_EQ((*it)[1].str(), "12") << o;
        EXPECT_EQ((*it)[2].str(), "12") << o;
    }
    EXPECT_GT(stages, 0) << o << e;
    // The script's result (the rule has no time limit and side 0 stands idle): side 0 wins.
    EXPECT_TRUE(std::regex_search(o, std::regex("battle watch: end frames=[1-9][0-9]* winner=1 "))) << o << e;
    // The story family takes the battle's result.
    EXPECT_NE(e.find("krv: story screen result\n", menu), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the story"), std::string::npos) << e;
    EXPECT_EQ(road.r.status, 0) << e;
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(road.battle, &w, &h), 0.1) << road.battle;
    EXPECT_GT(w, 400);
}

// The menu fixture opens saga 4 fully open and checks its order and vertical input; the screen
// then runs on.
TEST(StoryRun, TheMenuFixtureChecksSagaFoursOrderInTheRunningMenu) {
    const Road road = RunRoad("story-run-menu-fixture", {"KRV_TEST_STORY_MENU=1"});
    EXPECT_NE(road.r.out.find("krv-story: chapter_order_and_vertical_input=PASS\n"), std::string::npos)
        << road.r.out << road.r.err;
    EXPECT_EQ(road.r.status, 0) << road.r.err;
}

// The guide preview opens the saga select on guide 2 with everything unlocked and, 120 frames in,
// starts its introduction; the screen stays there (the script is not stepped on).
TEST(StoryRun, TheGuidePreviewHoldsTheSagaSelectOnTheGuidesIntroduction) {
    const Road road = RunRoad("story-run-guide-fixture", {"KRV_TEST_STORY_GUIDE=2"});
    const std::string &e = road.r.err;
    EXPECT_NE(e.find("krv: story screen saga select\n"), std::string::npos) << e;
    EXPECT_EQ(e.find("krv: story screen episode menu\n"), std::string::npos) << e;
    EXPECT_EQ(road.r.status, 0) << e;
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(road.menu, &w, &h), 0.1);
}

}  // namespace
