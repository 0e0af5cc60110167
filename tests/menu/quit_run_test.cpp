// The whole program on the main menu under a window: the window's close request reaches the
// overlay's quit path, which opens the game's own quit dialog (the message box of archive 0, made
// visible here) over the menu; moving to "yes" and confirming flashes the OK plate, then the
// process ends with status 0 after writing "qor_settings.txt" (with a setting changed by a hot key
// before the close).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/boot_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

constexpr uint32_t kBoxColour = 0xF03010FF;
constexpr int kBoxX = 136, kBoxY = 164, kBoxW = 240, kBoxH = 120;

// The boot archive (file 474) with a message box whose window is a flat 240 x 120 panel in the
// middle of the screen, so the picture shows where the box is; its clip takes input as it opens and
// ends as it closes, as the set's own box does.
std::string VisibleBootArchive() {
    using namespace clipfile;
    Clip c;
    c.shapes = {{{-1, kBoxColour, 0, kBoxW, 0, kBoxH}}};
    c.timelines = {{1, {{"", PlaceShape(1, 0, Matrix(0))}}}};
    c.instances = {0};
    c.main.depths = 1;
    Bytes open = ActCommand("pad", "true");
    Append(open, ActStop());
    Bytes close = ActCommand("pad", "false");
    Append(close, ActCommand("trigger", "end"));
    Append(close, ActStop());
    Bytes f0 = PlaceClip(1, 0, Move(kBoxX * 20, kBoxY * 20), "mc_window");
    Append(f0, Actions(open));
    c.main.frames = {{"", f0}, {"fl_window_s_in", Actions(open)}, {"fl_window_s_out", Actions(close)}};
    Bytes box(32, 0);
    box[20] = 32;
    Append(box, Build(c));
    const Bytes card = menupack::Pack({Bytes(16, 0), box});
    const Bytes arc = menupack::Pack({Bytes(16, 0), Bytes(16, 0), bootfile::ToBytes(Test_StoredBytePairs(card)),
                                      bootfile::ToBytes(Test_StoredBytePairs(bootfile::LogoPack()))});
    return bootfile::Sectors(std::string(arc.begin(), arc.end()));
}

// Pixels of the middle of the picture (the box's place) that are red with little green and blue.
int BoxPixels(const Test_RgbaPicture &p) {
    int n = 0;
    for (int y = p.h * (kBoxY + 20) / 448; y < p.h * (kBoxY + kBoxH - 20) / 448; y++)
        for (int x = p.w * (kBoxX + 20) / 512; x < p.w * (kBoxX + kBoxW - 20) / 512; x++) {
            const u8 *px = &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
            n += px[0] > 90 && px[0] > 2 * px[1] && px[0] > 2 * px[2];
        }
    return n;
}

// Share of the picture's pixels left of the box's place that are not black: the menu drawn there.
double MenuShare(const Test_RgbaPicture &p) {
    int n = 0, all = 0;
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w * kBoxX / 512; x++, all++) {
            const u8 *px = &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
            n += px[0] + px[1] + px[2] > 48;
        }
    return all ? static_cast<double>(n) / all : 0;
}

TEST(QuitRun, WindowCloseOpensTheGamesQuitDialogAndYesEndsWithTheSettingsWritten) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("quit-run");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    Test_WriteFile(dir + "/gamedata/phnvus1/00473.bin", VisibleBootArchive());
    Test_WriteFile(dir + "/qor_settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    // A fallback end long after the script, should the dialog never end the run.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(std::vector<std::string>{}, 100));
    const std::string before = dir + "/before.png", shown = dir + "/dialog.png";
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1", "QOR_MENU_MODE=4", "QOR_MKO",
         "QOR_DEMO", "QOR_REPLAY", "KRV_MAINMENU_REVIEW", "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD",
         "KRV_PAD_END_QUIT=1500", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", "QOR_ASPECT=4:3",
         "KRV_UI_SCRIPT=until:100;key:F9;until:110;key:F9;until:150;close;until:200;key:Left;until:240;"
         "key:Return",
         "QOR_UI_SHOT=140:" + before + ",190:" + shown},
        dir, 120);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    EXPECT_EQ(r.status, 0) << e;
    // Shown (the box opens in the draw after the request), the OK flash, closing, closed: quit.
    size_t at = 0;
    for (int state : {2, 4, 6, 8}) {
        at = e.find("krv: quit dialog state " + std::to_string(state) + "\n", at);
        ASSERT_NE(at, std::string::npos) << "state " << state << "\n" << e;
    }
    EXPECT_EQ(e.find("krv: quit dialog state 5\n"), std::string::npos) << "never the overlay's own prompt\n" << e;
    EXPECT_NE(e.find("ui script: done at frame"), std::string::npos) << e;
    // F9 twice (in-between pictures on and off again) left a change the quit wrote.
    EXPECT_NE(Test_ReadFile(dir + "/qor_settings.txt").find("interp="), std::string::npos) << e;

    const Test_RgbaPicture a = Test_LoadPng(before), b = Test_LoadPng(shown);
    ASSERT_GT(a.w, 0) << e;
    ASSERT_GT(b.w, 0) << e;
    const int boxArea = (b.w * (kBoxW - 40) / 512) * (b.h * (kBoxH - 40) / 448);
    EXPECT_LT(BoxPixels(a), boxArea / 20) << "no box before the close request";
    EXPECT_GT(BoxPixels(b), boxArea * 9 / 10) << "the box over the menu";
    EXPECT_GT(MenuShare(a), 0.05) << "the main menu is drawn";
    EXPECT_GT(MenuShare(b), 0.05) << "and still is beside the box";
}

}  // namespace
