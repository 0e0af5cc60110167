// The game program on a synthetic data root, drawing through OpenGL into a window on the test's
// X server: it presents its menu frames, and the window's first picture is kept as a PNG.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
// A binary PPM ("P6 w h 255") as RGBA rows; empty when it is not one.
std::vector<u8> ReadPpm(const std::string &path, int *w, int *h) {
    std::string data = Test_ReadFile(path);
    int maxv = 0, used = 0;
    if (sscanf(data.c_str(), "P6\n%d %d\n%d\n%n", w, h, &maxv, &used) != 3 || maxv != 255 || used <= 0) return {};
    size_t n = static_cast<size_t>(*w) * *h;
    if (data.size() != used + n * 3) return {};
    std::vector<u8> rgba(n * 4);
    for (size_t i = 0; i < n; i++) {
        memcpy(&rgba[i * 4], data.data() + used + i * 3, 3);
        rgba[i * 4 + 3] = 0xFF;
    }
    return rgba;
}

TEST(GameWindow, MenuFramesArePresentedInAnOpenGlWindow) {
    std::string dir = Test_InstallGame("game-window");
    TestRunResult r =
        Test_Run({dir + "/Zarnoth"},
                 {"QOR_DATA", "QOR_SETTINGS=", "QOR_PACED", "KRV_RENDER_TEST=1", "KRV_TEST_MENU_FRAMES=10",
                  "QOR_GS=gpu", "QOR_GPU_API=gl", "QOR_GL_WINSHOT=1", "QOR_SHOT=1"},
                 dir, 120);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("PASS menu frames: 10 frames"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qor: GL renderer: llvmpipe"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("software renderer"), std::string::npos) << r.err;

    std::vector<std::string> windows;
    for (const auto &e : fs::directory_iterator(dir + "/port/build/shots"))
        if (e.path().filename().string().rfind("window_", 0) == 0) windows.push_back(e.path().string());
    std::sort(windows.begin(), windows.end());
    ASSERT_GE(windows.size(), 5u) << "a window picture per presented frame";
    int w = 0, h = 0;
    std::vector<u8> first = ReadPpm(windows.front(), &w, &h);
    ASSERT_FALSE(first.empty()) << windows.front();
    EXPECT_EQ(w, 1194) << "the default 4:3 window";
    EXPECT_EQ(h, 896);
    std::string png = Test_TempDir("gl_game_window") + "/first_frame.png";
    ASSERT_TRUE(Test_WritePng(png, w, h, first.data()));
    printf("picture: %s\n", png.c_str());
}
}  // namespace
