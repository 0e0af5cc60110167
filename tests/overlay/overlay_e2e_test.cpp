// The overlay in the whole program on a private X server, over the synthetic data's title and
// main menu: a notice handed over by the game thread is pictured as the online panel near the top
// of the window, and with nothing to show the picture is the one the game draws without the
// overlay. OpenGL, and the same on SDL GPU where a Vulkan device exists.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {
// The title idles (nothing of the overlay shows) at kTitleShot; the pad script then starts a new
// game and the main menu fades in; the notice goes out at kNoticeFrame and is pictured at
// kMenuShot (it shows for six seconds of wall time, far longer than these frames take).
constexpr int kPressFrom = 1700;
constexpr int kTitleShot = 1650;
constexpr int kNoticeFrame = 1860;
constexpr int kMenuShot = 1880;

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata",
                                  [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); });
    fs::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\n");
    Test_WriteFile(dir + "/pad.bin", Test_PadScript({"start", "cross", "cross"}, kPressFrom));
    return dir;
}

// Pixels within `tol` of the colour, by rows [y0, y1).
int CountNear(const Test_RgbaPicture &p, int r, int g, int b, int tol, int y0, int y1) {
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(p.h, y1); y++)
        for (int x = 0; x < p.w; x++) {
            const unsigned char *px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 4];
            count += std::abs(px[0] - r) <= tol && std::abs(px[1] - g) <= tol && std::abs(px[2] - b) <= tol;
        }
    return count;
}

// One run to the last shot; the pictures (empty when missing).
std::vector<Test_RgbaPicture> RunGame(const std::string &dir, const std::string &name, const char *api,
                             const std::vector<int> &frames, std::vector<std::string> extra, std::string *log) {
    std::string shots;
    std::vector<std::string> pngs;
    for (int f : frames) {
        pngs.push_back(dir + "/" + name + "-" + std::to_string(f) + ".png");
        std::remove(pngs.back().c_str());
        shots += (shots.empty() ? "" : ",") + std::to_string(f) + ":" + pngs.back();
    }
    fs::remove_all(dir + "/saves");
    const std::string errPath = dir + "/" + name + ".err";
    std::vector<std::string> env = {"QOR_DATA",           "QOR_SETTINGS=" + dir + "/settings.txt",
                                    "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1",  "QOR_GS",
                                    std::string("QOR_GPU_API=") + api,
                                    "QOR_SCALE=1",        "QOR_UNCAPPED=1",
                                    "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD",
                                    "QOR_MENU_MODE",      "QOR_MKO",
                                    "QOR_DEMO",           "QOR_REPLAY",
                                    "QOR_UI_OPEN",        "QOR_METER",
                                    "KRV_UI_NOTICE_TEST", "KRV_UI_OFF",
                                    "QOR_UI_SHOT=" + shots};
    env.insert(env.end(), extra.begin(), extra.end());
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 300,
                                  [&] { return Test_DrawnShare(pngs.back()) >= 0; });
    *log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    EXPECT_TRUE(ok) << name << ": " << *log;
    std::vector<Test_RgbaPicture> out;
    for (const std::string &png : pngs) out.push_back(Test_LoadPng(png));
    return out;
}

class OverlayE2e : public ::testing::TestWithParam<const char *> {};

TEST_P(OverlayE2e, GameThreadNoticeShowsAndNothingVisibleLeavesThePicture) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const char *api = GetParam();
    const std::string dir = Install(std::string("overlay-e2e-") + api);
    std::string log;
    const std::vector<Test_RgbaPicture> on = RunGame(dir, "on", api, {kTitleShot, kMenuShot},
                                            {"KRV_UI_NOTICE_TEST=" + std::to_string(kNoticeFrame)}, &log);
    if (std::string(api) == "vulkan" && on[1].w == 0 && log.find("qor: gpu:") != std::string::npos)
        GTEST_SKIP() << "no SDL GPU device here: " << log;
    const Test_RgbaPicture &notice = on[1];
    ASSERT_GT(notice.w, 0) << log;
    // The panel's body and inner panel, centred at 0.12 of the height, and nothing of it below.
    const int mid = static_cast<int>(0.12 * notice.h);
    const int near = CountNear(notice, 12, 43, 55, 10, mid - notice.h / 20, mid + notice.h / 20) +
                     CountNear(notice, 19, 52, 65, 10, mid - notice.h / 20, mid + notice.h / 20);
    EXPECT_GT(near, 500) << log;
    // Nothing shown at the title: the same picture as a run without the overlay.
    const std::vector<Test_RgbaPicture> off = RunGame(dir, "off", api, {kTitleShot}, {"KRV_UI_OFF=1"}, &log);
    EXPECT_NE(log.find("the settings window"), std::string::npos) << log;  // it really did not start
    ASSERT_GT(on[0].w, 0);
    ASSERT_EQ(on[0].w, off[0].w);
    ASSERT_EQ(on[0].h, off[0].h);
    EXPECT_TRUE(on[0].rgba == off[0].rgba);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, OverlayE2e, ::testing::Values("gl", "vulkan"));
}  // namespace
