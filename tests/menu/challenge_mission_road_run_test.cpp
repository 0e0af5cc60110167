// The missions' whole road in the program over a synthetic install: from the title into the
// missions; a single-fighter mission picked by pad, its battle (every time limit zero: the even
// fight is judged on the clock at once, its winner drawn), the result counting and converting,
// the automatic save onto the card; a scripted mission won by its script as the thirtieth clear,
// whose result opens survival; and with survival open, the top menu's survival entry and its
// select (pictured).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/challenge_result_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/story_files.h"
#include "support/synthetic_data.h"
#include "support/team_files.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

// The frame of the team road at which its mission result is on the screen.
constexpr int kTeamResultFrame = 1200;

struct Road {
    std::string dir, card, before;
    TestRunResult r;
};

// From the title to the top menu, then `more` presses; `shots` as QOR_UI_SHOT takes them ("@" the
// install folder); the run ends at the top menu's visit `visits`.
Road RunRoad(const std::string &name, int cleared, int32_t flags, const std::vector<std::string> &more,
             std::string shots, int visits) {
    Road road;
    road.dir = Test_InstallGame(name);
    const std::string &dir = road.dir;
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    ubfile::WriteModeRoadFiles(dir + "/gamedata", Write);
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    Write(storyfile::DiscPath(dir + "/gamedata", 511), storyfile::EpisodeZeroScript());
    ubfile::WriteCardWithMissions(dir + "/saves", Write, cleared, flags);
    // Every time limit zero: the mission's fight ends on the clock as soon as it begins.
    constexpr s16 kLimits[8] = {};
    synth::WriteStartupData(dir, dir + "/Zarnoth", kLimits);
    road.card = dir + "/saves" + ubfile::kCardSave;
    road.before = Test_ReadFile(road.card);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    presses.insert(presses.end(), more.begin(), more.end());
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 600));
    for (size_t at = shots.find('@'); at != std::string::npos; at = shots.find('@')) shots.replace(at, 1, dir);
    std::vector<std::string> env = {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1", "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE",
                                    "QOR_MKO", "QOR_DEMO", "QOR_REPLAY", "KRV_MAINMENU_REVIEW",
                                    "KRV_CHALLENGE_MENU_VISITS=" + std::to_string(visits), "KRV_BATTLE_WATCH=1",
                                    "KRV_PAD_END_QUIT=60", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1"};
    if (!shots.empty()) env.push_back("QOR_UI_SHOT=" + shots);
    road.r = Test_Run({dir + "/Zarnoth"}, env, dir, 400);
    return road;
}

// Down from the board game to the missions, confirmed.
const std::vector<std::string> kToMissions = {"wait", "wait", "wait", "wait", "wait", "wait", "down",
                                              "cross", "wait", "wait", "wait"};

// `presses` after the missions are entered, then Cross, Triangle, Triangle over and over. How many
// frames a battle takes depends on the machine: the battle ignores these presses, the result
// takes each Cross as its next step and ignores Triangle, and the select behind it backs out to
// the top menu.
std::vector<std::string> ThenStepAndBackOut(std::vector<std::string> presses) {
    presses.insert(presses.begin(), kToMissions.begin(), kToMissions.end());
    for (int i = 0; i < 150; i++)
        for (const char *p : {"cross", "triangle", "triangle"}) presses.push_back(p);
    return presses;
}

TEST(ChallengeMissionRoadRun, ASingleFighterMissionIsPickedFoughtCountedAndSaved) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    // Mission 0 and its details; the pick's fighter, empty set and colour.
    const Road road = RunRoad(
        "challenge-mission-single", 0, 0,
        ThenStepAndBackOut({"cross", "wait", "cross", "wait", "wait", "wait", "wait", "cross", "cross", "cross"}), "", 2);
    const std::string &e = road.r.err, &o = road.r.out;
    EXPECT_EQ(road.r.signal, 0) << e;
    const size_t picked = e.find("krv: challenge single pick chose fighter 4 ");
    ASSERT_NE(picked, std::string::npos) << e;
    const size_t scored = e.find("krv: mission result mission 0 outcome ", picked);
    ASSERT_NE(scored, std::string::npos) << e << o;
    const size_t left = e.find("krv: mission result left in state 6 with money ", scored);
    ASSERT_NE(left, std::string::npos) << e << o;
    EXPECT_NE(e.find("krv: challenge autosave written\n", left), std::string::npos) << e;
    EXPECT_NE(e.find("krv: challenge menu visit 2 ends the run\n", left), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the mission result"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: battle load"), std::string::npos) << e;
    EXPECT_EQ(road.r.status, 0) << e;
    EXPECT_NE(Test_ReadFile(road.card), road.before);
}

// Mission 2 is fought by a team of two: the team pick takes fighters 4 and 11 (three Crosses each:
// the fighter, the empty set, the colour), the two-member battle ends on the clock, the result
// counts (pictured) and is saved, and the select opens again.
TEST(ChallengeMissionRoadRun, ATeamOfTwoIsPickedForItsMissionFoughtCountedAndSaved) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string shots = std::to_string(kTeamResultFrame) + ":@/mission_result.png";
    const Road road = RunRoad("challenge-mission-pair",
                              0, 0,
                              ThenStepAndBackOut({"down", "down", "cross", "wait", "cross", "wait", "wait", "wait", "wait", "cross",
                                                  "cross", "cross", "cross", "right", "cross", "cross", "cross",
                                                  "cross", "wait", "cross"}),
                              shots, 2);
    const std::string &e = road.r.err, &o = road.r.out;
    EXPECT_EQ(road.r.signal, 0) << e;
    const size_t opened = e.find("krv: challenge team pick opened\n");
    ASSERT_NE(opened, std::string::npos) << e;
    size_t at = opened;
    for (const char *member : {"krv: challenge team pick member 0 is fighter 4 ", "krv: challenge team pick member 1 is fighter 11 ",
                               "krv: challenge team pick confirmed 2 members\n"}) {
        at = e.find(member, at);
        ASSERT_NE(at, std::string::npos) << member << e;
    }
    const size_t scored = e.find("krv: mission result mission 2 outcome ", at);
    ASSERT_NE(scored, std::string::npos) << e << o;
    const size_t left = e.find("krv: mission result left in state 6 with money ", scored);
    ASSERT_NE(left, std::string::npos) << e << o;
    EXPECT_NE(e.find("krv: challenge autosave written\n", left), std::string::npos) << e;
    EXPECT_NE(e.find("krv: challenge menu visit 2 ends the run\n", left), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the mission"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: battle load"), std::string::npos) << e;
    EXPECT_EQ(road.r.status, 0) << e;
    EXPECT_NE(Test_ReadFile(road.card), road.before);
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(road.dir + "/mission_result.png", &w, &h), 0.1) << e;
    EXPECT_GT(w, 400);
}

// Mission 1 is scripted (no pick); its script wins the battle.
TEST(ChallengeMissionRoadRun, TheThirtiethClearIsWonRewardedWithSurvivalAndSavedToTheCard) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const Road road = RunRoad("challenge-mission-thirty", 29, 0, ThenStepAndBackOut({"down", "cross", "wait", "cross"}),
                              "", 2);
    const std::string &e = road.r.err, &o = road.r.out;
    EXPECT_EQ(road.r.signal, 0) << e;
    const size_t scored = e.find("krv: mission result mission 1 outcome 0 ");
    ASSERT_NE(scored, std::string::npos) << e << o;
    EXPECT_NE(e.find(" cleared 30 reward 1 item 0\n", scored), std::string::npos) << e;
    const size_t left = e.find("krv: mission result left in state 6 with money ", scored);
    ASSERT_NE(left, std::string::npos) << e << o;
    const size_t saved = e.find("krv: challenge autosave written\n", left);
    ASSERT_NE(saved, std::string::npos) << e;
    EXPECT_NE(e.find("krv: challenge menu visit 2 ends the run\n", saved), std::string::npos) << e;
    EXPECT_EQ(road.r.status, 0) << e;
    // The card holds the thirtieth clear and survival open.
    const std::string card = Test_ReadFile(road.card);
    ASSERT_EQ(card.size(), static_cast<size_t>(kSaveDataSize));
    std::vector<uint64_t> image(kSaveDataSize / 8);
    std::memcpy(image.data(), card.data(), card.size());
    const UbSave *ub = UbSave_Of(reinterpret_cast<SaveData *>(image.data()));
    EXPECT_EQ(ub->mission[1].cleared, 1);
    EXPECT_NE(ub->ubFlags & kUbSaveSurvivalOpen, 0);
}

// With survival open the top menu offers it; its select opens on the first course (pictured) and
// backs out.
TEST(ChallengeMissionRoadRun, WithSurvivalOpenItsSelectOpensAndBacksOut) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    std::vector<std::string> presses = {"wait", "wait", "wait", "wait", "wait", "wait", "down", "down", "cross"};
    for (int i = 0; i < 12; i++) presses.push_back("wait");
    presses.push_back("triangle");
    const Road road = RunRoad("challenge-survival-select", 30, kUbSaveSurvivalOpen, presses, "500:@/survival_select.png", 2);
    const std::string &e = road.r.err;
    EXPECT_EQ(road.r.signal, 0) << e;
    const size_t survival = e.find("krv: challenge menu chose mode 17\n");
    ASSERT_NE(survival, std::string::npos) << e;
    const size_t opened = e.find("krv: survival select opened on course 0\n", survival);
    ASSERT_NE(opened, std::string::npos) << e;
    EXPECT_NE(e.find("krv: challenge menu visit 2 ends the run\n", opened), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the survival"), std::string::npos) << e;
    EXPECT_EQ(road.r.status, 0) << e;
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(road.dir + "/survival_select.png", &w, &h), 0.1) << e;
    EXPECT_GT(w, 400);
}

}  // namespace
