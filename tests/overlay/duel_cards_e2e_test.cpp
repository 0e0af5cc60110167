// The duel cards in the whole program on a private X server: the attract demo's duel with the
// render-test preview of sample players. In the fight both cards sit under the HUD where the
// classic layout puts them (the left one in name colour 4, the mirrored right one in colour 5);
// before the battle neither shows.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

constexpr int kBeforeShot = 3, kFightShot = 420;
constexpr int kW = 1024, kH = 768;  // a 4:3 window: the picture fills it

// Pixels within 24 of (r, g, b) on every channel in the box [x0, x1) x [y0, y1).
int Near(const Test_RgbaPicture &p, int x0, int x1, int y0, int y1, int r, int g, int b) {
    int hits = 0;
    for (int y = std::max(0, y0); y < std::min(p.h, y1); y++)
        for (int x = std::max(0, x0); x < std::min(p.w, x1); x++) {
            const unsigned char *c = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 4];
            hits += std::abs(c[0] - r) < 24 && std::abs(c[1] - g) < 24 && std::abs(c[2] - b) < 24;
        }
    return hits;
}

TEST(DuelCardsE2e, PreviewCardsSitUnderTheHudInTheFight) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("duel-cards-e2e");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\n");
    std::vector<std::string> pngs;
    std::string shots;
    for (int f : {kBeforeShot, kFightShot}) {
        pngs.push_back(dir + "/duel-" + std::to_string(f) + ".png");
        shots += (shots.empty() ? "" : ",") + std::to_string(f) + ":" + pngs.back();
    }
    const std::string errPath = dir + "/run.err";
    const std::vector<std::string> env = {"QOR_DATA",
                                          "QOR_SETTINGS=" + dir + "/settings.txt",
                                          "QOR_SAVES=" + dir + "/saves",
                                          "KRV_RENDER_TEST=1",
                                          "KRV_BATTLE_FRAMES=600",
                                          "KRV_PROFILE_COMBAT_PREVIEW=1",
                                          "QOR_GS",
                                          "QOR_GPU_API=gl",
                                          "QOR_SCALE=1",
                                          "QOR_WINDOW=" + std::to_string(kW) + "x" + std::to_string(kH),
                                          "QOR_ASPECT=4:3",
                                          "QOR_PAD_PLAY",
                                          "QOR_DEMO=1",
                                          "QOR_CHARA=4",
                                          "KRV_TEST_OPP_CHARA=9",
                                          "KRV_TEST_STAGE=12",
                                          "QOR_REPLAY",
                                          "QOR_UI_SHOT=" + shots};
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 300,
                                  [&] { return Test_DrawnShare(pngs.back()) >= 0; });
    const std::string log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    ASSERT_TRUE(ok) << log;
    const Test_RgbaPicture before = Test_LoadPng(pngs[0]), fight = Test_LoadPng(pngs[1]);
    ASSERT_EQ(fight.w, kW) << log;
    ASSERT_EQ(fight.h, kH) << log;
    // The classic layout: inset 106 and row 49 of 512 x 448, cards 23 high.
    const double sx = kW / 512.0, sy = kH / 448.0, h = 23 * sy;
    const int top = static_cast<int>(49 * sy), bottom = static_cast<int>(49 * sy + h) + 1;
    const int leftAnchor = static_cast<int>(106 * sx), rightAnchor = static_cast<int>((512 - 106) * sx);
    const int photo = static_cast<int>(1.1 * h), nameFrom = static_cast<int>(1.1 * h), nameTo = static_cast<int>(111 * sx);
    struct Card {
        const char *side;
        int photoX0, photoX1, nameX0, nameX1;
        int r, g, b;  // the preview's name colour
    } const cards[] = {
        {"left", leftAnchor, leftAnchor + photo, leftAnchor + nameFrom, leftAnchor + nameTo, 241, 182, 255},
        {"right", rightAnchor - photo, rightAnchor, rightAnchor - nameTo, rightAnchor - nameFrom, 255, 233, 152},
    };
    for (const Card &c : cards) {
        // The photo's light ring and the name in its colour.
        EXPECT_GT(Near(fight, c.photoX0, c.photoX1, top, bottom, 214, 230, 229), 20) << c.side << "; see " << pngs[1];
        EXPECT_GT(Near(fight, c.nameX0, c.nameX1, top, bottom, c.r, c.g, c.b), 10) << c.side << "; see " << pngs[1];
        ASSERT_GT(before.w, 0) << log;
        EXPECT_EQ(Near(before, c.photoX0, c.photoX1, top, bottom, 214, 230, 229), 0) << c.side << "; see " << pngs[0];
    }
}

}  // namespace
