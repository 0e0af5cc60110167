// The whole battle of the synthetic data set pictured under a private X server, on the software
// renderer and on OpenGL. The fighters' boxes fill the middle of the picture and the stage's ground
// band the lowest fifth. A replay shows no gauges (only its caption), so the gauges are pictured in
// the computer-against-computer duel itself, played in battle mode 0: the HUD file's palettes are
// all one colour, which the gauges' corner then shows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/synthetic_data.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

using Picture = TestPicture;

// A box of the picture, [x0, x1) x [y0, y1) in hundredths of its size.
struct Box {
    int x0, y0, x1, y1;
};
// The first side's gauges along the top, left of the fighters' boxes; the second side's, mirrored
// on the right over the top of the first fighter's box (only the HUD's colour tells them there);
// the middle, where the camera puts the first fighter's box with its opponent's to the left; the
// stage's ground band across the bottom fifth, left of the first box, and the strip just above it,
// beside the boxes.
constexpr Box kGauges{2, 3, 30, 15}, kGauges2{52, 3, 78, 15}, kFighters{35, 35, 65, 70}, kGround{0, 85, 30, 100},
    kAboveGround{0, 65, 10, 78};

// The share of the box's pixels for which `is(rgb)` holds.
template <class Is>
double Share(const Picture &p, Box b, Is is) {
    size_t hit = 0, all = 0;
    for (int y = p.h * b.y0 / 100; y < p.h * b.y1 / 100; y++)
        for (int x = p.w * b.x0 / 100; x < p.w * b.x1 / 100; x++) {
            all++;
            hit += is(&p.rgb[3 * (static_cast<size_t>(y) * p.w + x)]);
        }
    return all ? static_cast<double>(hit) / static_cast<double>(all) : -1;
}

// Pixels that are not the background (black).
double DrawnShare(const Picture &p, Box b) {
    return Share(p, b, [](const u8 *c) { return (c[0] | c[1] | c[2]) > 16; });
}

// Pixels of the HUD's colour (a channel may be off by a little: the renderers round differently).
double HudShare(const Picture &p, Box b) {
    return Share(p, b, [](const u8 *c) {
        for (int k = 0; k < 3; k++)
            if (std::abs(c[k] - static_cast<int>(synth::kHudColour >> (8 * k) & 0xFF)) > 8) return false;
        return true;
    });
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

// What the program plays: the replay of a computer-against-computer duel, or such a duel itself
// (the attract demo's battle of the set's fighters on its stage, in battle mode 0: the demo's own
// mode shows only a caption of the HUD).
enum class Play { Replay, Duel };

// The battle run on renderer `gs` with a picture every 25 frames; the last one (the battle's last
// frames: the program leaves once the battle is quit) is returned and written beside as a PNG.
Picture RunBattle(const std::string &gs, Play play, std::string *png) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("whole-battle-picture-" + gs);
    if (play == Play::Replay) Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(2, 29, 9000, 0, false, 3, 2));
    const std::vector<std::string> what =
        play == Play::Replay ? std::vector<std::string>{"QOR_DEMO", "QOR_REPLAY=" + dir + "/duel.rep"}
                             : std::vector<std::string>{"QOR_DEMO=1",
                                                        "KRV_NATIVE_DUEL_TEST=1",
                                                        "QOR_REPLAY",
                                                        "QOR_CHARA=" + std::to_string(synth::kCharas[0]),
                                                        "KRV_TEST_OPP_CHARA=" + std::to_string(synth::kCharas[1]),
                                                        "KRV_TEST_STAGE=" + std::to_string(synth::kStage)};
    // The software chip writes its shots under port/build/shots of the working folder, the GPU
    // back ends into QOR_SHOT_DIR.
    const std::string shots = dir + "/port/build/shots";
    fs::create_directories(shots);
    // Frame numbers count from the program's start, and how many the loading takes changes with
    // the data: no window, the last picture is the battle's.
    std::vector<std::string> env = {"QOR_DATA",
                                    "QOR_SETTINGS=",
                                    "KRV_RENDER_TEST=1",
                                    "KRV_BATTLE_FRAMES=150",
                                    "KRV_SEQ_TRACE=1",
                                    "QOR_PAD_PLAY",
                                    gs == "soft" ? "QOR_GS=soft" : "QOR_GS=gpu",
                                    "QOR_GPU_API=gl",
                                    "QOR_SCALE=1",
                                    "QOR_SHOT=25",
                                    "QOR_SHOT_FROM",
                                    "QOR_SHOT_TO",
                                    "QOR_SHOT_DIR=" + shots,
                                    "QOR_UI_SHOT",
                                    "QOR_SHOT_VBLANK"};
    env.insert(env.end(), what.begin(), what.end());
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 600);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The 150 frames reach past the opening into the fight.
    EXPECT_NE(r.err.find("battle sequence: state 3"), std::string::npos) << "the fight never began\n" << r.err;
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
    const Picture p = RunBattle(GetParam(), Play::Replay, &png);
    if (p.rgb.empty()) return;
    // The camera stands behind the first fighter: its box fills the middle, its opponent's stands
    // to the left; above the middle the picture is still lit where the box is.
    const double fighters = DrawnShare(p, kFighters);
    // Above the ground band, beside the boxes, the picture stays dark (the band is where the stage
    // put it).
    const double stage = DrawnShare(p, kGround), aboveBand = DrawnShare(p, kAboveGround);
    std::printf("fighters' share (%s): %.3f, stage's %.3f\n", GetParam(), fighters, stage);
    EXPECT_GT(fighters, 0.5) << "see " << png;
    EXPECT_GT(stage, 0.5) << "see " << png;
    EXPECT_LT(aboveBand, 0.05) << "see " << png;
    // A replay shows the caption alone: the gauges' corner stays dark.
    EXPECT_LT(DrawnShare(p, kGauges), 0.05) << "see " << png;
}

// The HUD's gauges drawn over the fight: the fighters and the ground band are in the same picture.
TEST_P(WholeBattlePicture, TheGaugesAreDrawn) {
    std::string png;
    const Picture p = RunBattle(GetParam(), Play::Duel, &png);
    if (p.rgb.empty()) return;
    const double gauges = DrawnShare(p, kGauges), hud = HudShare(p, kGauges), hud2 = HudShare(p, kGauges2);
    std::printf("gauges' share (%s): %.3f, of the HUD's colour %.3f; the second side's %.3f\n", GetParam(), gauges, hud,
                hud2);
    EXPECT_GT(gauges, 0.5) << "see " << png;
    EXPECT_GT(hud, 0.5) << "see " << png;
    EXPECT_GT(hud2, 0.5) << "the second side's gauges; see " << png;
    EXPECT_GT(DrawnShare(p, kFighters), 0.5) << "fighters; see " << png;
    EXPECT_GT(DrawnShare(p, kGround), 0.5) << "stage; see " << png;
    // The colour tells the HUD apart: the fighters' boxes are not of it.
    EXPECT_LT(HudShare(p, kFighters), 0.05) << "see " << png;
}

INSTANTIATE_TEST_SUITE_P(Renderers, WholeBattlePicture, ::testing::Values("soft", "gl"),
                         [](const auto &info) { return std::string(info.param); });

}  // namespace
