// The whole program from the main menu's tag-team entry to the tag draft over a synthetic install
// (title menu, the versus family's archive with the team section, a replacement font, plain menu
// art): the tag-team menu opens on its local section, a health multiplier is set on the fighter
// settings page, "Select Fighters" starts a 2 vs 2 local room, the hub leaves with result 2, the
// health rules reach the battle's table, and the tag draft select opens.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/team_files.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

void WriteArt(const std::string &dir, const char *stem, int w, int h, u8 r, u8 g, u8 b) {
    std::vector<u8> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    ASSERT_TRUE(Test_WritePng(dir + "/mko/ui/" + stem + ".png", w, h, px.data()));
}

// Under a window: the main menu opens on the tag-team entry and confirms it (its test driver);
// the tag-team menu's local section takes the recorded presses: seven rows down to "Fighter
// settings", into it, one row down and a multiplier step, back, two rows down to "Select
// Fighters" and confirm. The defaults make it 2 vs 2.
TEST(HubTagRun, TheTagTeamEntrysLocalTwoVersusTwoOpensTheTagDraft) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("hub-tag-run");
    std::filesystem::create_directories(dir + "/mko/ui");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    teamfile::WriteTeamFiles(dir + "/gamedata");
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    Test_WriteFile(dir + "/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    Test_WriteFile(dir + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t3\n");
    WriteArt(dir, "kit_window", 93, 45, 0, 200, 0);
    WriteArt(dir, "kit_bar", 61, 16, 60, 60, 160);
    WriteArt(dir, "kit_sel", 61, 16, 230, 200, 0);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses(7, "down");
    for (const char *p : {"cross", "down", "right", "triangle", "down", "down", "cross"}) presses.push_back(p);
    const int lead = 900;
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, lead, 400));
    const std::string shot = dir + "/tag_draft.png";
    const int shotAt = lead + 12 * static_cast<int>(presses.size()) + 300;
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA",
                                      "QOR_SETTINGS=" + dir + "/settings.txt",
                                      "QOR_SAVES=" + dir + "/saves",
                                      "KRV_RENDER_TEST=1",
                                      "QOR_MENU_MODE=4",
                                      "QOR_MKO",
                                      "QOR_DEMO",
                                      "QOR_REPLAY",
                                      "KRV_MAINMENU_REVIEW",
                                      "KRV_MAINMENU_TAG_TEST=1",
                                      "KRV_TAG_MENU_CAPTURE=1",
                                      "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                      "QOR_PAD",
                                      "KRV_PAD_END_QUIT=60",
                                      "QOR_GS",
                                      "QOR_GPU_API=gl",
                                      "QOR_SCALE=1",
                                      "QOR_UNCAPPED=1",
                                      "QOR_FONTS=" + dir + "/fonts",
                                      "QOR_UI_SHOT=" + std::to_string(shotAt) + ":" + shot},
                                     dir, 240);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t opened = e.find("krv: online hub opened on page 9 (tag section 1)\n");
    ASSERT_NE(opened, std::string::npos) << e;
    const size_t handed = e.find("krv: tag health rules handed to the battle: fighter 1 x2 max 0 start 100%\n", opened);
    ASSERT_NE(handed, std::string::npos) << "the multiplier set on the fighter settings page\n" << e;
    const size_t left = e.find("krv: online hub left with result 2\n", handed);
    ASSERT_NE(left, std::string::npos) << e;
    EXPECT_EQ(e.find("krv: online hub opened", left), std::string::npos) << "the tag draft runs; the hub stays shut\n"
                                                                         << e;

    const Test_RgbaPicture p = Test_LoadPng(shot);
    ASSERT_GT(p.w, 0) << e;
    // The draft's picture, not the hub's: its title band (the kit's window picture) runs across the
    // top, and its two team bands sit side by side at the bottom.
    auto green = [&p](int x, int y) {
        const u8 *px = &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
        return px[0] < 40 && px[1] > 160 && px[2] < 40;
    };
    int top = 0;
    for (int x = 0; x < p.w; x++) top += green(x, p.h * 3 / 100);
    EXPECT_GT(top, p.w * 7 / 10) << e;
    const int y = p.h * 98 / 100;
    EXPECT_TRUE(green(p.w / 4, y) && green(p.w * 3 / 4, y) && !green(p.w / 2, y)) << e;
    if (!::testing::Test::HasFailure()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

}  // namespace
