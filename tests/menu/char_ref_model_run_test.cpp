// The character reference's model viewer as a whole program under a window: a generated model of
// fighter 4 (a box of seam triangles with one bright texture) is pictured in the viewer, and the
// same run without the model pictures no such shape.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/viewer_model_files.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

using Picture = TestPicture;

// The last frame captured: the viewer holds the model until the run ends.
std::string LastShot(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".ppm") names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names.empty() ? "" : names.back();
}

// The share of the model's area (round the picture's centre, where the viewer's camera frames
// the box) whose colour is the model's texture: red well above blue. The viewer's stage
// and the synthetic menu draw nothing of that hue.
double ModelShare(const Picture &p) {
    size_t hit = 0, all = 0;
    for (int y = p.h * 35 / 100; y < p.h * 65 / 100; y++)
        for (int x = p.w * 42 / 100; x < p.w * 58 / 100; x++) {
            const u8 *c = &p.rgb[3 * (static_cast<size_t>(y) * p.w + x)];
            all++;
            hit += c[0] > 96 && c[0] > c[2] + 64;
        }
    return all ? static_cast<double>(hit) / static_cast<double>(all) : -1;
}

// One run of the model test; the captured frames go to `shots`, the last one also to `png`.
Picture RunViewer(const std::string &dir, const std::string &shots, const std::string &png, TestRunResult *r) {
    fs::remove_all(shots);
    fs::create_directories(shots);
    *r = Test_Run({dir + "/Zarnoth"},
                  {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves",
                   "KRV_RENDER_TEST=1", "QOR_GS", "QOR_PAD_PLAY", "QOR_PAD", "QOR_DEMO", "QOR_REPLAY", "QOR_MENU_MODE=60",
                   "KRV_CHARREF_MODEL_TEST=4", "KRV_CHARREF_VIEW_SIDE", "KRV_CHARREF_COSTUME_TEST",
                   "KRV_CHARREF_DAMAGE_TEST", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_SHOT=20", "QOR_SHOT_FROM=100",
                   "QOR_SHOT_TO", "QOR_SHOT_VBLANK", "QOR_SHOT_DIR=" + shots, "QOR_UI_SHOT"},
                  dir, 240);
    const std::string last = LastShot(shots);
    Picture p = last.empty() ? Picture{} : Test_ReadPpm(last);
    if (!p.rgb.empty()) {
        std::vector<u8> rgba(static_cast<size_t>(p.w) * p.h * 4, 0xFF);
        for (size_t i = 0; i < static_cast<size_t>(p.w) * p.h; i++) memcpy(&rgba[4 * i], &p.rgb[3 * i], 3);
        Test_WritePng(png, p.w, p.h, rgba.data());
    }
    fs::remove_all(shots);  // a picture of a fifth of a megabyte every 20 frames
    return p;
}

TEST(CharRefModelRun, TheViewerPicturesTheGeneratedModelAndNothingWithoutIt) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("charref-model-run");
    const std::string zeros(2048, '\0');
    // The reference's archive (file 464), the first fighter picture (1820), the viewer stage (1561)
    // and fighter 4's viewer motion (3904).
    for (const char *f : {"phnvus1/00463.bin", "phnvus1/01819.bin", "phnvus1/01560.bin", "phnvus2/00504.bin"})
        Test_WriteFile(dir + "/gamedata/" + f, zeros);
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    Test_WriteFile(dir + "/gamedata/phnvus1/00003.bin", viewermodel::FighterTable());

    // Fighter 4's model (file 5650) zero-filled: nothing to draw.
    Test_WriteFile(dir + "/gamedata/phnvus2/02250.bin", zeros);
    TestRunResult bareRun;
    const Picture bare = RunViewer(dir, dir + "/shots-bare", dir + "/viewer_without_model.png", &bareRun);
    EXPECT_EQ(bareRun.status, 0) << bareRun.out << bareRun.err;

    Test_WriteFile(dir + "/gamedata/phnvus2/02250.bin", viewermodel::Package());
    TestRunResult modelRun;
    const Picture shown = RunViewer(dir, dir + "/shots-model", dir + "/viewer_model.png", &modelRun);
    EXPECT_EQ(modelRun.status, 0) << modelRun.out << modelRun.err;
    EXPECT_NE(modelRun.out.find("model viewer probe: chara=4 costume=0 visible=1\n"), std::string::npos)
        << modelRun.out << modelRun.err;

    ASSERT_GT(shown.w, 400) << modelRun.err;
    ASSERT_GT(bare.w, 400) << bareRun.err;
    EXPECT_GT(ModelShare(shown), 0.5) << "see " << dir << "/viewer_model.png\n" << modelRun.err;
    EXPECT_LT(ModelShare(bare), 0.01) << "see " << dir << "/viewer_without_model.png\n" << bareRun.err;
}
}  // namespace
