// The fight side panels in the whole program on a private X server: the attract demo's duel (fighter
// 4 against 9) with a 4:3 picture in a 16:9 window and the side bars in fighter-panel mode. Both
// fighters have fixture portraits (4 a red body, 9 a blue one): in the fight each margin shows its
// fighter's panel tinted by that portrait's theme colour; before the battle neither shows.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>


#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/portrait_file.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// The share of the pixels in columns [x0, x1) of the top half for which `is(r, g, b)` holds.
template <class Is>
double TopShare(const Test_RgbaPicture &p, int x0, int x1, Is is) {
    int hit = 0, all = 0;
    for (int y = 0; y < p.h / 2; y++)
        for (int x = x0; x < x1; x++) {
            const unsigned char *c = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 4];
            hit += is(c[0], c[1], c[2]);
            all++;
        }
    return all ? static_cast<double>(hit) / all : 0;
}
bool Red(int r, int g, int b) { return r > 40 && r > 2.5 * g && r > 2.5 * b; }
bool Blue(int r, int g, int b) { return b > 40 && b > r + 40 && b > g + 40; }

// Frames from the program's start: the demo's battle loads within the first; the fight is on by
// the second and third.
constexpr int kBeforeShot = 3, kFightShot = 420, kLaterShot = 480;

TEST(FightPanelsE2e, BothMarginsShowTheirFightersPanelInItsThemeColour) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("fight-panels-e2e");
    Test_WriteFile(dir + "/gamedata/phnvus1/01823.bin", portraitfile::RedFigure());
    Test_WriteFile(dir + "/gamedata/phnvus1/01828.bin", portraitfile::BlueFigure());
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nside_bars=2\n");
    const std::string dumps = dir + "/dumps";
    fs::create_directories(dumps);
    std::vector<std::string> pngs;
    std::string shots;
    for (int f : {kBeforeShot, kFightShot, kLaterShot}) {
        pngs.push_back(dir + "/panels-" + std::to_string(f) + ".png");
        shots += (shots.empty() ? "" : ",") + std::to_string(f) + ":" + pngs.back();
    }
    const std::string errPath = dir + "/run.err";
    const std::vector<std::string> env = {"QOR_DATA",
                                          "QOR_SETTINGS=" + dir + "/settings.txt",
                                          "QOR_SAVES=" + dir + "/saves",
                                          "KRV_RENDER_TEST=1",
                                          "KRV_SEQ_TRACE=1",
                                          "KRV_BATTLE_FRAMES=600",
                                          "KRV_UI_OFF",
                                          "QOR_GS",
                                          "QOR_GPU_API=gl",
                                          "QOR_SCALE=1",
                                          "QOR_WINDOW=1280x720",
                                          "QOR_ASPECT=4:3",
                                          "QOR_WIDE",
                                          "QOR_PAD_PLAY",
                                          "QOR_DEMO=1",
                                          "QOR_CHARA=4",
                                          "KRV_TEST_OPP_CHARA=9",
                                          "KRV_TEST_STAGE=12",
                                          "QOR_REPLAY",
                                          "KRV_PORTRAIT_DUMP=" + dumps,
                                          "QOR_UI_SHOT=" + shots};
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 300,
                                  [&] { return Test_DrawnShare(pngs.back()) >= 0; });
    const std::string log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    ASSERT_TRUE(ok) << log;
    // Both portraits were decoded (and dumped) from the fixture files.
    for (const char *file : {"01823.bin", "01828.bin"})
        EXPECT_NE(log.find(std::string("portrait crop: gamedata/phnvus1/") + file), std::string::npos)
            << file << "\n" << log;
    EXPECT_TRUE(Test_FileExists(dumps + "/portrait-00.png")) << log;

    const Test_RgbaPicture before = Test_LoadPng(pngs[0]), fight = Test_LoadPng(pngs[1]), later = Test_LoadPng(pngs[2]);
    ASSERT_EQ(fight.w, 1280) << log;
    ASSERT_EQ(fight.h, 720) << log;
    // The margins are 160 wide; the panels end half a trim (17) before the picture.
    for (const Test_RgbaPicture *p : {&fight, &later}) {
        EXPECT_GT(TopShare(*p, 8, 136, Red), 0.5) << "left: fighter 4's red; see " << pngs[1];
        EXPECT_GT(TopShare(*p, 1144, 1272, Blue), 0.5) << "right: fighter 9's blue; see " << pngs[1];
        EXPECT_LT(TopShare(*p, 8, 136, Blue), 0.05);
        EXPECT_LT(TopShare(*p, 1144, 1272, Red), 0.05);
    }
    ASSERT_GT(before.w, 0) << log;
    EXPECT_LT(TopShare(before, 8, 136, Red), 0.01) << "no panel before the battle; see " << pngs[0];
    EXPECT_LT(TopShare(before, 1144, 1272, Blue), 0.01) << "see " << pngs[0];
}

}  // namespace
