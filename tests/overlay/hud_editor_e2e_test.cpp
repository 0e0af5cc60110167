// The HUD placement editor in the whole program on a private X server: the attract demo's duel
// with the settings window open on its UI tab; a mouse script opens the HUD editor, picks the
// technique captions (the synthetic HUD's element drawn at the top centre; the demo shows no clock)
// and drags its handle 40 pixels right. The element is saved 20 units right (a 1024-pixel picture:
// two pixels a unit) and the next picture shows its sprite 40 pixels right.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/overlay/hud_placement.h"
#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

constexpr int kW = 1024, kH = 768;
constexpr int kBeforeShot = 430, kAfterShot = 480;

// The first column of [x0, x1) holding a pixel of the synthetic HUD's colour (96, 192, 208) in rows
// [y0, y1), or -1.
int FirstHudColumn(const Test_RgbaPicture &p, int x0, int x1, int y0, int y1) {
    for (int x = x0; x < x1; x++)
        for (int y = y0; y < y1; y++) {
            const unsigned char *c = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 4];
            if (std::abs(c[0] - 96) < 24 && std::abs(c[1] - 192) < 24 && std::abs(c[2] - 208) < 24) return x;
        }
    return -1;
}

TEST(HudEditorE2e, AnElementDraggedFortyPixelsRightIsSavedAndDrawnThere) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("hud-editor-e2e");
    const std::string settings = dir + "/settings.txt";
    Test_WriteFile(settings, "skip_copyright=1\n");
    std::vector<std::string> pngs;
    std::string shots;
    for (int f : {kBeforeShot, kAfterShot}) {
        pngs.push_back(dir + "/hud-" + std::to_string(f) + ".png");
        shots += (shots.empty() ? "" : ",") + std::to_string(f) + ":" + pngs.back();
    }
    const std::string errPath = dir + "/run.err";
    const std::vector<std::string> env = {
        "QOR_DATA", "QOR_SETTINGS=" + settings, "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
        "KRV_BATTLE_FRAMES=600", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1",
        "QOR_WINDOW=" + std::to_string(kW) + "x" + std::to_string(kH), "QOR_ASPECT=4:3", "QOR_PAD_PLAY", "QOR_DEMO=1",
        "QOR_CHARA=4", "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12", "QOR_REPLAY", "QOR_UI_OPEN=3",
        // The synthetic data is the Spanish release: the overlay speaks Spanish.
        "KRV_UI_SCRIPT=until:360;click:Personalizar HUD;clickleft:Restaurar elemento:40;click:Nombres de t\xc3\xa9" "cnicas;"
        "until:440;drag:hud-handle:40:0",
        "QOR_UI_SHOT=" + shots};
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 300,
                                  [&] { return Test_DrawnShare(pngs.back()) >= 0; });
    const std::string log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    ASSERT_TRUE(ok) << log;
    ASSERT_NE(log.find("ui script: done at frame "), std::string::npos) << log;
    EXPECT_NE(Test_ReadFile(settings).find("hud_pos_caption=" + std::to_string(HudPlacement_Pack(20, 0)) + "\n"),
              std::string::npos)
        << Test_ReadFile(settings);
    const Test_RgbaPicture before = Test_LoadPng(pngs[0]), after = Test_LoadPng(pngs[1]);
    ASSERT_EQ(before.w, kW) << log;
    ASSERT_EQ(after.w, kW) << log;
    // The captions' sprite sits alone at the top centre; the handle is lower, at the element's place.
    const int from = FirstHudColumn(before, 400, 640, 20, 80), to = FirstHudColumn(after, 400, 700, 20, 80);
    ASSERT_GE(from, 0) << "see " << pngs[0];
    EXPECT_NEAR(to - from, 40, 1) << "see " << pngs[0] << " and " << pngs[1];
}

}  // namespace
