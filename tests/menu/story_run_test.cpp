// The story family in the whole program over a synthetic install: from the title the main menu's
// story entry opens the saga select (first visit: the narrator's introduction), saga 0 is chosen
// (its guide's introduction, then a fade to white) and the episode menu opens on episode 0, whose
// question and narration run; the run ends there with its recorded input, or goes on with start
// into episode 0's battle, its result and rewards, the save on the card and the episode menu again.
// The scenario and loss fixtures take a battle straight to the result; the audit goes through every
// saga's menu and outro.
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <regex>
#include <string>
#include <unistd.h>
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

// The frame of the battle road's picture in the fight.
constexpr int kBattleShotFrame = 900;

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
    const std::string shots = "330:" + road.sel + ",700:" + road.menu;
    std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
        "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT=60", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1",
        "QOR_UI_SHOT=" + shots};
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

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

constexpr int kShotFirst = 1200, kShotEvery = 90, kShots = 260;

// Start on episode 0's narration leaves for its battle: the script (disc file 511) sets up stage 12
// with fighters 4 and 9, grants 100 points, item 200 and two episodes of saga 1, the fight runs
// and, three seconds in, the script gives side 0 the win. The result counts and pays the points and
// shows the rewards one by one, the save screen writes the card, and the episode menu opens again
// with its cursor on the episode played. The result and the menu are pictured once they are up.
TEST(StoryRun, EpisodeZerosBattleRunsOnItsScriptsStageToSideZerosWin) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("story-run-battle");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    storyfile::WriteStoryFiles(dir + "/gamedata", Write);
    const std::string before = storyfile::WriteNewGameCard(dir + "/saves", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = storyfile::TitleToSagaSelectPresses();
    for (int i = 0; i < 26; i++) presses.push_back("cross");
    for (int i = 0; i < 10; i++) presses.push_back("wait");
    presses.push_back("start");
    const std::string pad = dir + "/pad.bin";
    Test_WriteFile(pad, Test_PadScript(presses, 140, 0));
    const std::string battle = dir + "/story_battle.png";
    std::string shots = std::to_string(kBattleShotFrame) + ":" + battle;
    const Test_ShotSeries road{dir, "road", kShotFirst, kShotEvery, kShots};
    shots += "," + road.List();
    std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "QOR_PAD_PLAY=" + pad, "KRV_PAD_STREAM=1", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
        "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1",
        "KRV_BATTLE_WATCH=1", "QOR_UI_SHOT=" + shots};
    const std::string errPath = dir + "/run.err", outPath = dir + "/run.out";
    // The result waits for Cross at each of its steps, and so do the card's questions: one Cross at a
    // time, the next only when a while has passed without the run moving on, so that none is left
    // over for the episode menu.
    int resultShot = -1, menuShot = -1, shotAtResult = -1, shotAtMenu = -1;
    size_t lastLen = 0;
    auto lastMove = std::chrono::steady_clock::now();
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, outPath, errPath, 400, [&] {
        const std::string e = ReadIfThere(errPath);
        const auto now = std::chrono::steady_clock::now();
        if (e.size() != lastLen) lastLen = e.size(), lastMove = now;
        const size_t result = e.find("krv: story screen result\n");
        if (result == std::string::npos) return false;
        if (shotAtResult < 0) shotAtResult = road.Newest();
        // Two shots after the screen began: past its fade-in, counted and waiting for Cross.
        if (resultShot < 0) {
            if (road.Newest() < shotAtResult + 2) return false;
            resultShot = road.Newest();
        }
        const size_t saved = e.find("krv: story save flow ended", result);
        if (saved == std::string::npos) {
            if (now - lastMove > std::chrono::milliseconds(1500)) {
                Test_AppendBothPads(pad, {"cross"});
                lastMove = now;
            }
            return false;
        }
        const size_t menu = e.find("krv: story episode menu saga ", saved);
        if (menu == std::string::npos) return false;
        if (shotAtMenu < 0) shotAtMenu = road.Newest();
        if (road.Newest() < shotAtMenu + 2) return false;
        menuShot = road.Newest();
        return true;
    });
    const std::string e = ReadIfThere(errPath), o = ReadIfThere(outPath);
    ASSERT_TRUE(ok) << e;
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
    EXPECT_EQ(e.find("qor: the story"), std::string::npos) << e;
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(battle, &w, &h), 0.1) << battle;
    EXPECT_GT(w, 400);

    // The result: the win's sheet (file 8 for saga 0), the points (doubled when the new game owns
    // item 136) and four rewards in the order they are granted: the item, saga 1, its two episodes.
    std::vector<uint64_t> image(kSaveDataSize / 8);
    ASSERT_EQ(before.size(), static_cast<size_t>(kSaveDataSize));
    std::memcpy(image.data(), before.data(), before.size());
    const SaveData *old = reinterpret_cast<const SaveData *>(image.data());
    const int points = storyfile::kRewardPoints << (old->item[136] & kSaveItemOwned ? 1 : 0);
    const std::string opened = "krv: story result saga 0 episode 0 won: sheet file 8, " + std::to_string(points) +
                               " points, 4 rewards\n";
    const size_t result = e.find(opened, menu);
    ASSERT_NE(result, std::string::npos) << e;
    size_t at = result;
    const std::vector<std::string> rewards = {"kind 2 id 200", "kind 7 id 1", "kind 8 id 3", "kind 8 id 4"};
    for (size_t k = 0; k < rewards.size(); k++) {
        at = e.find("krv: story result reward " + std::to_string(k) + ": " + rewards[k] + "\n", at);
        ASSERT_NE(at, std::string::npos) << rewards[k] << "\n" << e;
    }
    const std::string left =
        "krv: story result left with 1, money " + std::to_string(old->money + points) + "\n";
    at = e.find(left, at);
    ASSERT_NE(at, std::string::npos) << e;
    // Then the save screen writes the card, and the episode menu opens on the episode played.
    at = e.find("krv: story screen save\n", at);
    ASSERT_NE(at, std::string::npos) << e;
    at = e.find("krv: story save flow ended (saved)\n", at);
    ASSERT_NE(at, std::string::npos) << e;
    at = e.find("krv: story screen episode menu\n", at);
    ASSERT_NE(at, std::string::npos) << e;
    EXPECT_NE(e.find("krv: story episode menu saga 0 with 1 entries, cursor on episode 0\n", at), std::string::npos)
        << e;
    EXPECT_EQ(e.find("qor:", result), std::string::npos) << e;

    // The card holds what the result wrote: episode 0 cleared, saga 1 open and new with its two
    // episodes opened and marked new, the new-saga announcement, the item and the money.
    const std::string card = Test_ReadFile(dir + "/saves" + storyfile::kCardSave);
    ASSERT_EQ(card.size(), static_cast<size_t>(kSaveDataSize));
    EXPECT_NE(card, before);
    std::vector<uint64_t> after(kSaveDataSize / 8);
    std::memcpy(after.data(), card.data(), card.size());
    const SaveData *now = reinterpret_cast<const SaveData *>(after.data());
    EXPECT_EQ(now->slot[0].val[1] & 1, 1);
    EXPECT_EQ(now->slot[1].flags & 0x43, 0x43);
    EXPECT_EQ(now->slot[1].val[0] & 3, 3);
    EXPECT_EQ(now->slot[1].val[2] & 3, 3);
    EXPECT_NE(now->unlockFlags & 0x200, 0);
    EXPECT_NE(now->item[storyfile::kRewardItem] & kSaveItemOwned, 0);
    EXPECT_EQ(now->money, old->money + points);
    EXPECT_EQ(now->slot[0].flags & 0x4, 0);  // saga 0 is not complete: no outro

    for (int shot : {resultShot, menuShot}) {
        ASSERT_GE(shot, 0);
        EXPECT_GT(Test_DrawnShare(road.Path(shot), &w, &h), 0.1) << road.Path(shot);
        EXPECT_GT(w, 400);
    }
}

// The scenario fixture plays one script's battle straight from the story family, and its result
// screen ends the run after 120 drawn frames. With the loss fixture on, a battle its script wins
// (episode 0's, before the fixture's blow at 180 fight ticks) fails the check: status 3.
TEST(StoryRun, TheLossCheckFailsWhenTheScenariosBattleIsWon) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("story-run-loss");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    storyfile::WriteStoryFiles(dir + "/gamedata", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(storyfile::TitleToSagaSelectPresses(), 140, 0));
    const std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "QOR_PAD_PLAY=" + dir + "/pad.bin", "KRV_PAD_STREAM=1", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO",
        "QOR_REPLAY", "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1",
        "QOR_UNCAPPED=1", "KRV_STORY_LOSS_TEST=1", "KRV_STORY_SCENARIO_TEST=0"};
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 400);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    const size_t scenario = r.out.find("story-scenario script=0 saga=0 episode=0\n");
    ASSERT_NE(scenario, std::string::npos) << r.out << r.err;
    const size_t enter = r.out.find("story-result enter saga=0 episode=0 flags=", scenario);
    ASSERT_NE(enter, std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("story-result PASS saga=0 episode=0 lost=0 frames=120\n", enter), std::string::npos)
        << r.out << r.err;
}

// A scenario whose script would give side 0 the win only after two minutes: the loss fixture's blow
// (after 360 fight blanks, the script holding the clock) knocks fighter 0 out first, the script's
// knock-out trigger gives side 1 the win, and the result screen shows the loss (status 0). The script's rule set-up clears the battle work while the battle
// loads; the fixture still sees the fight.
TEST(StoryRun, TheLossFixtureKnocksOutSideZeroBeforeALongScriptsWin) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("story-run-lost");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    storyfile::WriteStoryFiles(dir + "/gamedata", Write);
    Write(storyfile::DiscPath(dir + "/gamedata", 511), storyfile::EpisodeZeroScript(true, 120.0f, true));
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(storyfile::TitleToSagaSelectPresses(), 140, 0));
    const std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "QOR_PAD_PLAY=" + dir + "/pad.bin", "KRV_PAD_STREAM=1", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO",
        "QOR_REPLAY", "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1",
        "QOR_UNCAPPED=1", "KRV_STORY_LOSS_TEST=1", "KRV_STORY_SCENARIO_TEST=0"};
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 400);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("story-loss damage injected with KO events\n"), std::string::npos) << r.err;
    const size_t enter = r.out.find("story-result enter saga=0 episode=0 flags=");
    ASSERT_NE(enter, std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("story-result PASS saga=0 episode=0 lost=1 frames=120\n", enter), std::string::npos)
        << r.out << r.err;
}

// The story audit goes through every saga's episode menu and outro before the saga select. The
// synthetic install has every picture but no music or voice: every chapter is listed once with its
// picture, and each music and voice line that cannot play counts as a failure (status 3).
TEST(StoryRun, TheAuditListsEveryChapterWithItsPictureAndCountsTheSilentStreams) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("story-run-audit");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    storyfile::WriteStoryFiles(dir + "/gamedata", Write);
    const std::string before = storyfile::WriteNewGameCard(dir + "/saves", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(storyfile::TitleToSagaSelectPresses(), 140, 0));
    const std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST",
        "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
        "KRV_MAINMENU_REVIEW", "KRV_PAD_END_QUIT", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1",
        "KRV_STORY_AUDIT=1"};
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 400);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    const std::regex chapter("story-chapter saga=([0-9]+) episode=([0-9]+) script=([0-9]+) image=([01]) "
                             "voice=([0-9a-f]+) peak=(-?[0-9]+)\n");
    std::vector<int> seen(48, 0);
    int chapters = 0;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), chapter); it != std::sregex_iterator();
         ++it, chapters++) {
        const int saga = std::stoi((*it)[1]), episode = std::stoi((*it)[2]), script = std::stoi((*it)[3]);
        ASSERT_GE(script, 0);
        ASSERT_LT(script, 48);
        seen[script]++;
        EXPECT_EQ((*it)[4].str(), "1") << "saga " << saga << " episode " << episode;
        EXPECT_LT(std::stoi((*it)[6]), 0);
    }
    EXPECT_EQ(chapters, 48) << r.out;
    for (int s = 0; s < 48; s++) EXPECT_EQ(seen[s], 1) << "script " << s;
    // Saga 4 plays its chapters in the order 21, 22, 23, 20 and lists episode 1 last.
    EXPECT_NE(r.out.find("story-chapter saga=4 episode=1 script=21 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("story-chapter saga=4 episode=4 script=20 "), std::string::npos) << r.out;
    // 17 musics (the saga select's, each saga's menu and outro) and 49 voice lines do not play.
    EXPECT_NE(r.out.find("story-audit failures=66 chapters=48 images=48 voice_files=0 original_silent_files=0 "
                         "sagas=8 outros=8\n"),
              std::string::npos)
        << r.out << r.err;
    EXPECT_EQ(Test_ReadFile(dir + "/saves" + storyfile::kCardSave), before);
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
