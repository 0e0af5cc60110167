// The whole battle of the synthetic data set pictured under a private X server, on the software
// renderer and on OpenGL. The fighters' boxes fill the middle of the picture and the stage's ground
// band the lowest fifth. The HUD's gauges are checked by the disabled case below: today they draw
// nothing, so their area stays dark.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

using Picture = TestPicture;

// The share of pixels that are not the background (black) in the box [x0, x1) x [y0, y1), given in
// hundredths of the picture.
double DrawnShare(const Picture &p, int x0, int y0, int x1, int y1) {
    size_t lit = 0, all = 0;
    for (int y = p.h * y0 / 100; y < p.h * y1 / 100; y++)
        for (int x = p.w * x0 / 100; x < p.w * x1 / 100; x++) {
            const u8 *c = &p.rgb[3 * (static_cast<size_t>(y) * p.w + x)];
            all++;
            lit += (c[0] | c[1] | c[2]) > 16;
        }
    return all ? static_cast<double>(lit) / static_cast<double>(all) : -1;
}

// The last picture (by name) of the folder.
std::string LastShot(const std::string &dir) {
    std::vector<std::string> names;
    if (fs::is_directory(dir))
        for (const auto &e : fs::directory_iterator(dir))
            if (e.path().extension() == ".ppm") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names.empty() ? "" : names.back();
}

class WholeBattlePicture : public BattleFixture, public ::testing::WithParamInterface<const char *> {};

// The battle run on renderer `gs` with a picture every 25 frames; the last one (the battle's last
// frames: the program leaves once the battle is quit) is returned and written beside as a PNG.
Picture RunBattle(const std::string &gs, std::string *png) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("whole-battle-picture-" + gs);
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(2, 29, 9000, 0, false, 3, 2));
    // The software chip writes its shots under port/build/shots of the working folder, the GPU
    // back ends into QOR_SHOT_DIR.
    const std::string shots = dir + "/port/build/shots";
    fs::create_directories(shots);
    // Frame numbers count from the program's start, and how many the loading takes changes with
    // the data: no window, the last picture is the battle's.
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=150", "QOR_PAD_PLAY", "QOR_DEMO",
         "QOR_REPLAY=" + dir + "/duel.rep", gs == "soft" ? "QOR_GS=soft" : "QOR_GS=gpu", "QOR_GPU_API=gl", "QOR_SCALE=1",
         "QOR_SHOT=25", "QOR_SHOT_FROM", "QOR_SHOT_TO", "QOR_SHOT_DIR=" + shots, "QOR_UI_SHOT", "QOR_SHOT_VBLANK"},
        dir, 600);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished"), std::string::npos) << r.out << r.err;
    const std::string last = LastShot(shots);
    if (last.empty()) {
        ADD_FAILURE() << "no picture written\n" << r.err;
        return Picture{};
    }
    const Picture p = Test_ReadPpm(last);
    if (p.w <= 400) {
        ADD_FAILURE() << "not a whole picture: " << last;
        return Picture{};
    }
    std::vector<u8> rgba(static_cast<size_t>(p.w) * p.h * 4, 0xFF);
    for (size_t i = 0; i < static_cast<size_t>(p.w) * p.h; i++) std::memcpy(&rgba[4 * i], &p.rgb[3 * i], 3);
    *png = dir + "/battle-" + gs + ".png";
    Test_WritePng(*png, p.w, p.h, rgba.data());
    fs::remove_all(shots);  // near a megabyte a picture
    return p;
}

TEST_P(WholeBattlePicture, TheFightersAndTheStageAreDrawn) {
    std::string png;
    const Picture p = RunBattle(GetParam(), &png);
    if (p.rgb.empty()) return;
    // The camera stands behind the first fighter: its box fills the middle, its opponent's stands
    // to the left; above the middle the picture is still lit where the box is.
    const double fighters = DrawnShare(p, 35, 35, 65, 70);
    // The ground band across the bottom fifth, left of the first fighter's box; above the band,
    // beside the boxes, the picture stays dark (the band is where the stage put it).
    const double stage = DrawnShare(p, 0, 85, 30, 100), aboveBand = DrawnShare(p, 0, 65, 10, 78);
    std::printf("fighters' share (%s): %.3f, stage's %.3f\n", GetParam(), fighters, stage);
    EXPECT_GT(fighters, 0.5) << "see " << png;
    EXPECT_GT(stage, 0.5) << "see " << png;
    EXPECT_LT(aboveBand, 0.05) << "see " << png;
}

// The HUD's gauges along the top, away from the fighters' boxes (left corner). Disabled: they
// draw nothing on the synthetic set.
TEST_P(WholeBattlePicture, DISABLED_TheGaugesAreDrawn) {
    std::string png;
    const Picture p = RunBattle(GetParam(), &png);
    if (p.rgb.empty()) return;
    EXPECT_GT(DrawnShare(p, 2, 3, 30, 15), 0.05) << "gauges; see " << png;
}

INSTANTIATE_TEST_SUITE_P(Renderers, WholeBattlePicture, ::testing::Values("soft", "gl"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
