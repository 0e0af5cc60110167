// The whole program under a window on the synthetic data with the generated title and main-menu
// archive: the first boot (card check, six logos, the opening movie the data lacks), the title,
// start, new game (a save on the card), the main menu, cancel and the title again. Two runs of the
// same script picture the main menu and the title it returns to.
#include <cstdio>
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

// Frames of the script (one frame reads pad 0, then pad 1). The first boot takes about 1,520
// frames (card check 70, six logos of 242); the presses come well inside the title's 1,800 idle
// frames, and the pictures after the main menu's fade in and after the title's return.
constexpr int kPressFrom = 1700;
constexpr int kMenuShot = 1880, kTitleShot = 2250;

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata",
                                  [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); });
    fs::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\n");
    return dir;
}

// Idle until frame `from`, then each named button held 4 of 12 frames.
std::string PadScript(int from, const std::vector<std::string> &presses) { return Test_PadScript(presses, from); }

std::string CardSave(const std::string &dir) {
    const std::string path = dir + "/saves/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";
    return Test_FileExists(path) ? Test_ReadFile(path) : "";
}

TEST(BootToTitleRun, FirstBootTitleNewGameMainMenuAndBackArePictured) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("boot-to-title");
    // Start and new game (its card question answered), the main menu's fade in, cancel back to
    // the title, then the title's own menu again (start).
    Test_WriteFile(dir + "/pad.bin", PadScript(kPressFrom, {"start", "cross", "cross", "wait", "wait", "wait", "wait",
                                                            "wait", "wait", "wait", "wait", "wait", "wait", "wait",
                                                            "wait", "triangle"}));
    struct Shot {
        const char *name;
        int frame;
    };
    const Shot shots[] = {{"menu", kMenuShot}, {"title", kTitleShot}};
    std::string log;
    for (const Shot &s : shots) {
        const std::string png = dir + "/" + s.name + ".png";
        std::remove(png.c_str());
        fs::remove_all(dir + "/saves");
        const std::string errPath = dir + "/" + s.name + ".err";
        // The picture is written (and complete: the writer renames nothing, so wait for the save too).
        const auto written = [&] { return Test_DrawnShare(png) >= 0 && CardSave(dir).size() == 16384u; };
        const bool ok = Test_RunUntil(
            dir + "/Zarnoth",
            {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
             "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD",
             "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
             "QOR_UI_SHOT=" + std::to_string(s.frame) + ":" + png},
            dir, "/dev/null", errPath, 240, written);
        log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
        EXPECT_TRUE(ok) << s.name << ": " << log;
        // A whole window, a good part of it the screen's sky, clouds and plates.
        int w = 0, h = 0;
        const double drawn = Test_DrawnShare(png, &w, &h);
        EXPECT_GT(drawn, 0.1) << s.name << ": " << log;
        EXPECT_LT(drawn, 0.95) << s.name;
        EXPECT_GT(w, 400) << s.name;
        EXPECT_GT(h, 300) << s.name;
        // the new game's save on the card
        EXPECT_EQ(CardSave(dir).size(), 16384u) << s.name << ": " << log;
    }
    EXPECT_NE(log.find("qor: movie: hnvusop.pss cannot be opened; skipped\n"), std::string::npos) << log;
}
}  // namespace
