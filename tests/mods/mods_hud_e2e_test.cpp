// The mods' HUD in the whole program on a private X server: the attract demo's duel in battle
// mode 0 (its HUD with gauges and clock, the clock placed lower, clear of the gauges) with a mod
// that fills (10, 10, 40, 20) of the HUD in red and hides the game's clock. The overlay's picture
// is red on that rectangle scaled by the picture's height / 448, and where the clock's sprites
// stand in the same run without the hiding there is none of the HUD's colour.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/overlay/hud_placement.h"
#include "support/game_run.h"
#include "support/synthetic_data.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

constexpr int kW = 1024, kH = 768;  // a 4:3 window: the picture fills it
constexpr int kShot = 420;

struct Box {
    int x0, y0, x1, y1;
};

// Pixels of the box [x0, x1) x [y0, y1) for which `is(r, g, b)` holds.
template <class Is>
int Count(const Test_RgbaPicture &p, Box b, Is is) {
    int n = 0;
    for (int y = std::max(0, b.y0); y < std::min(p.h, b.y1); y++)
        for (int x = std::max(0, b.x0); x < std::min(p.w, b.x1); x++) {
            const unsigned char *c =
                &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 4];
            n += is(c[0], c[1], c[2]);
        }
    return n;
}
bool Red(int r, int g, int b) { return r > 240 && g < 16 && b < 16; }
// The synthetic HUD's one colour (its palettes are all of it); the renderers round a little.
bool HudColour(int r, int g, int b) {
    const int want[3] = {static_cast<int>(synth::kHudColour & 0xFF), static_cast<int>(synth::kHudColour >> 8 & 0xFF),
                         static_cast<int>(synth::kHudColour >> 16 & 0xFF)};
    return std::abs(r - want[0]) < 24 && std::abs(g - want[1]) < 24 && std::abs(b - want[2]) < 24;
}

// One run of the duel with the mod's on_hud `body`; the overlay's picture at kShot and the log.
Test_RgbaPicture RunDuel(const std::string &name, const std::string &body, std::string *log, std::string *png) {
    const std::string dir = Test_InstallGame("mods-hud-e2e-" + name);
    // The clock moved 200 units down, clear of the gauges it stands between at the top.
    Test_WriteFile(dir + "/settings.txt",
                   "skip_copyright=1\nhud_pos_clock=" + std::to_string(HudPlacement_Pack(0, 200)) + "\n");
    Test_WriteFile(dir + "/my-mods/paint/mod.lua",
                   "local said\nreturn { on_hud = function(h, g)\n" + body +
                       "\n  if g.timer and not said then said = true; print('clock', g.timer.value) end\nend }\n");
    Test_WriteFile(dir + "/my-mods.txt", "paint=1\n");
    *png = dir + "/mods-" + std::to_string(kShot) + ".png";
    const std::string errPath = dir + "/run.err";
    const std::vector<std::string> env = {"QOR_DATA",
                                          "QOR_SETTINGS=" + dir + "/settings.txt",
                                          "QOR_SAVES=" + dir + "/saves",
                                          "QOR_MODS=" + dir + "/my-mods",
                                          "QOR_MODS_SETTINGS=" + dir + "/my-mods.txt",
                                          "KRV_RENDER_TEST=1",
                                          "KRV_BATTLE_FRAMES=600",
                                          "KRV_NATIVE_DUEL_TEST=1",
                                          "QOR_GS",
                                          "QOR_GPU_API=gl",
                                          "QOR_SCALE=1",
                                          "QOR_WINDOW=" + std::to_string(kW) + "x" + std::to_string(kH),
                                          "QOR_ASPECT=4:3",
                                          "QOR_PAD_PLAY",
                                          "QOR_DEMO=1",
                                          "QOR_CHARA=" + std::to_string(synth::kCharas[0]),
                                          "KRV_TEST_OPP_CHARA=" + std::to_string(synth::kCharas[1]),
                                          "KRV_TEST_STAGE=" + std::to_string(synth::kStage),
                                          "QOR_REPLAY",
                                          "QOR_UI_SHOT=" + std::to_string(kShot) + ":" + *png};
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 300,
                                  [&] { return Test_DrawnShare(*png) >= 0; });
    *log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    EXPECT_TRUE(ok) << *log;
    return Test_LoadPng(*png);
}

TEST(ModsHudE2e, AModsRectangleIsDrawnOverTheFightAndTheClockItHidesIsGone) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string fill = "  h.fill(10, 10, 40, 20, 0xFF0000FF)";
    std::string shownLog, hiddenLog, shownPng, hiddenPng;
    const Test_RgbaPicture shown = RunDuel("shown", fill, &shownLog, &shownPng);
    const Test_RgbaPicture hidden = RunDuel("hidden", fill + "\n  h.hide_game('timer')", &hiddenLog, &hiddenPng);
    ASSERT_EQ(hidden.w, kW) << hiddenLog;
    ASSERT_EQ(hidden.h, kH) << hiddenLog;
    ASSERT_EQ(shown.w, kW) << shownLog;
    EXPECT_NE(hiddenLog.find("qor: mod paint: loaded: on_hud\n"), std::string::npos) << hiddenLog;
    EXPECT_EQ(hiddenLog.find("qor: mod paint: stopped"), std::string::npos) << hiddenLog;
    ASSERT_NE(shownLog.find("qor: mod paint: clock "), std::string::npos) << "the battle runs its clock\n" << shownLog;
    // The rectangle in picture pixels: the HUD is 448 units high and as wide as the picture.
    const double v = kH / 448.0;
    const Box rect{static_cast<int>(10 * v), static_cast<int>(10 * v), static_cast<int>(50 * v),
                   static_cast<int>(30 * v)};
    const Box inside{rect.x0 + 2, rect.y0 + 2, rect.x1 - 2, rect.y1 - 2};
    const int area = (inside.x1 - inside.x0) * (inside.y1 - inside.y0);
    for (const Test_RgbaPicture *p : {&shown, &hidden}) {
        EXPECT_EQ(Count(*p, inside, Red), area) << "see " << hiddenPng;
        EXPECT_EQ(Count(*p, Box{rect.x1 + 3, rect.y0, rect.x1 + 40, rect.y1}, Red), 0) << "see " << hiddenPng;
        EXPECT_EQ(Count(*p, Box{rect.x0, rect.y1 + 3, rect.x1, rect.y1 + 40}, Red), 0) << "see " << hiddenPng;
    }
    // The clock stands at the centre, 200 units below its place at the top (x 256 and y 25 of
    // 512 x 448).
    const Box clock{kW / 2 - 100, static_cast<int>(kH * 180 / 448.0), kW / 2 + 100, static_cast<int>(kH * 290 / 448.0)};
    const int clockShown = Count(shown, clock, HudColour), clockHidden = Count(hidden, clock, HudColour);
    std::printf("the clock's pixels: %d shown, %d hidden\n", clockShown, clockHidden);
    EXPECT_GT(clockShown, 100) << "see " << shownPng;
    EXPECT_EQ(clockHidden, 0) << "see " << hiddenPng;
    // The gauges are not the clock: they stay.
    const Box gauges{kW * 2 / 100, kH * 3 / 100, kW * 30 / 100, kH * 15 / 100};
    EXPECT_GT(Count(hidden, gauges, HudColour), 1000) << "see " << hiddenPng;
}

}  // namespace
