// The overlay in the whole program on a private X server, over the synthetic data's first boot
// and title: a notice handed over by the game thread is pictured as the online panel near the
// top of the window, and with nothing to show the picture is the one the game draws without the
// overlay. OpenGL, and the same on SDL GPU where a Vulkan device exists.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {
// The notice goes out at this blank; the pictures are taken a few frames later (the notice shows
// for six seconds of wall time, far longer than these frames take).
constexpr int kNoticeBlank = 600;
constexpr int kShotFrame = 640;

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata",
                                  [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); });
    fs::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\n");
    return dir;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

Picture Load(const std::string &png) {
    Picture p;
    int n = 0;
    if (unsigned char *px = stbi_load(png.c_str(), &p.w, &p.h, &n, 4)) {
        p.rgba.assign(px, px + static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4);
        stbi_image_free(px);
    }
    return p;
}

// Pixels within `tol` of the colour, by rows [y0, y1).
int CountNear(const Picture &p, int r, int g, int b, int tol, int y0, int y1) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(p.h, y1); y++)
        for (int x = 0; x < p.w; x++) {
            const unsigned char *px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 4];
            count += std::abs(px[0] - r) <= tol && std::abs(px[1] - g) <= tol && std::abs(px[2] - b) <= tol;
        }
    return count;
}

// One run to the shot frame; the picture, or an empty one.
Picture RunGame(const std::string &dir, const std::string &name, const char *api, std::vector<std::string> extra,
            std::string *log) {
    const std::string png = dir + "/" + name + ".png";
    std::remove(png.c_str());
    fs::remove_all(dir + "/saves");
    const std::string errPath = dir + "/" + name + ".err";
    std::vector<std::string> env = {"QOR_DATA",           "QOR_SETTINGS=" + dir + "/settings.txt",
                                    "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1",  "QOR_GS",
                                    std::string("QOR_GPU_API=") + api,
                                    "QOR_SCALE=1",        "QOR_UNCAPPED=1",
                                    "QOR_PAD_PLAY",       "QOR_PAD",
                                    "QOR_MENU_MODE",      "QOR_MKO",
                                    "QOR_DEMO",           "QOR_REPLAY",
                                    "QOR_UI_OPEN",        "QOR_METER",
                                    "KRV_UI_NOTICE_TEST", "KRV_UI_OFF",
                                    "QOR_UI_SHOT=" + std::to_string(kShotFrame) + ":" + png};
    env.insert(env.end(), extra.begin(), extra.end());
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 240,
                                  [&] { return Test_DrawnShare(png) >= 0; });
    *log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    EXPECT_TRUE(ok) << name << ": " << *log;
    return Load(png);
}

class OverlayE2e : public ::testing::TestWithParam<const char *> {};

TEST_P(OverlayE2e, GameThreadNoticeShowsAndNothingVisibleLeavesThePicture) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const char *api = GetParam();
    const std::string dir = Install(std::string("overlay-e2e-") + api);
    std::string log;
    const Picture notice = RunGame(dir, "notice", api, {"KRV_UI_NOTICE_TEST=" + std::to_string(kNoticeBlank)}, &log);
    if (std::string(api) == "vulkan" && log.find("qor: gpu:") != std::string::npos && notice.w == 0)
        GTEST_SKIP() << "no SDL GPU device here: " << log;
    ASSERT_GT(notice.w, 0) << log;
    // The panel's body and inner panel, centred at 0.12 of the height, and nothing of it below.
    const int mid = static_cast<int>(0.12 * notice.h);
    const int near = CountNear(notice, 12, 43, 55, 10, mid - notice.h / 20, mid + notice.h / 20) +
                     CountNear(notice, 19, 52, 65, 10, mid - notice.h / 20, mid + notice.h / 20);
    EXPECT_GT(near, 500) << log;
    EXPECT_LT(CountNear(notice, 19, 52, 65, 3, notice.h / 2, notice.h), 50) << log;
    // Nothing shown: the same frame as a run without the overlay.
    const Picture plain = RunGame(dir, "plain", api, {}, &log);
    const Picture off = RunGame(dir, "off", api, {"KRV_UI_OFF=1"}, &log);
    EXPECT_NE(log.find("the settings window"), std::string::npos) << log;  // it really did not start
    ASSERT_EQ(plain.w, off.w);
    ASSERT_EQ(plain.h, off.h);
    EXPECT_TRUE(plain.rgba == off.rgba);
    EXPECT_FALSE(plain.rgba == notice.rgba);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, OverlayE2e, ::testing::Values("gl", "vulkan"));
}  // namespace
