// The story family in the whole program over a synthetic install: from the title the main menu's
// story entry opens the saga select (first visit: the narrator's introduction), saga 0 is chosen
// (its guide's introduction, then a fade to white) and the episode menu opens on episode 0, whose
// question and narration run; the run ends there with its recorded input.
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
    std::string dir, sel, menu;
};

// From the title: the story entry, the introductions and saga 0, then the episode menu's question
// and narration; the run ends with its recorded input.
Road RunRoad(const char *name, const std::vector<std::string> &extraEnv) {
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
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 200));
    road.sel = dir + "/story_sel.png";
    road.menu = dir + "/story_menu.png";
    std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
        "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT=60", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1",
        "QOR_UI_SHOT=330:" + road.sel + ",700:" + road.menu};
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
