// The whole program on the online hub's replay catalogue page (QOR_MKO, the render tests' page
// choice) over the clip service's fixture: the page shows its tiles, a clip chosen with right and
// cross leaves the hub for the replay battle, the battle plays to its end, and the hub comes back
// on the catalogue page with the same clip selected.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/synthetic_data.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

struct Rgb {
    u8 r, g, b;
};
constexpr Rgb kStudio = {16, 24, 72}, kBezel = {0, 200, 0};

void WriteArt(const std::string &dir, const char *stem, int w, int h, Rgb c) {
    std::vector<u8> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = 255;
    ASSERT_TRUE(Test_WritePng(dir + "/mko/ui/" + stem + ".png", w, h, px.data()));
}

bool Near(const u8 *px, Rgb c) {
    return std::abs(px[0] - c.r) < 24 && std::abs(px[1] - c.g) < 24 && std::abs(px[2] - c.b) < 24;
}

// Pixels of colour `c` in a window area given in 4:3 page units of a 16:9 picture.
int ColourIn(const Test_RgbaPicture &p, int x0, int y0, int x1, int y1, Rgb c) {
    auto px = [&](int x) { return static_cast<int>((64 + x * 0.75) / 512 * p.w); };
    int n = 0;
    for (int y = y0 * p.h / 448; y < y1 * p.h / 448; y++)
        for (int x = px(x0); x < px(x1); x++) n += Near(&p.rgba[(static_cast<size_t>(y) * p.w + x) * 4], c);
    return n;
}

TEST(HubCatalogueRun, AClipIsWatchedAndTheHubComesBackOnIt) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("hub-catalogue-run");
    std::filesystem::create_directories(dir + "/mko/ui");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    versusfile::WriteVersusFiles(dir + "/gamedata", Write);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    Test_WriteFile(dir + "/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    Test_WriteFile(dir + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t3\n");
    WriteArt(dir, "quelm_tube_studio", 64, 36, kStudio);
    WriteArt(dir, "quelm_tube_crt", 64, 40, kBezel);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\npad_glyph_style=1\n");
    const std::string shot = dir + "/catalogue.png";
    // Right selects clip 1, cross opens it; the tail leaves time for the battle and the way back.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(std::vector<std::string>{"right", "wait", "cross"}, 330, 900));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA",
                                      "QOR_SETTINGS=" + dir + "/settings.txt",
                                      "QOR_SAVES=" + dir + "/saves",
                                      "KRV_RENDER_TEST=1",
                                      "QOR_MKO=1",
                                      "KRV_RENDER_MKO=26",
                                      "KRV_QUELM_TUBE_FIXTURE=" + std::to_string(synth::kStage) + "," +
                                          std::to_string(synth::kCharas[0]) + "," + std::to_string(synth::kCharas[1]),
                                      "QOR_MENU_MODE",
                                      "QOR_DEMO",
                                      "QOR_REPLAY",
                                      "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                      "QOR_PAD",
                                      "KRV_PAD_END_QUIT=60",
                                      "QOR_GS",
                                      "QOR_GPU_API=gl",
                                      "QOR_SCALE=1",
                                      "QOR_UNCAPPED=1",
                                      "QOR_ASPECT=16:9",
                                      "QOR_MENU_WIDE=1",
                                      "QOR_FONTS=" + dir + "/fonts",
                                      "QOR_UI_SHOT=300:" + shot,
                                      "QOR_A11Y_LANG=en",
                                      "QOR_A11Y_LOG=" + dir + "/speech.log"},
                                     dir, 300);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t opened = e.find("krv: online hub opened on page 26 (tag section 0)\n");
    ASSERT_NE(opened, std::string::npos) << e;
    const size_t fetch = e.find("krv: replay catalogue fetches clip 1 (fixture-1)\n", opened);
    ASSERT_NE(fetch, std::string::npos) << e;
    const size_t left = e.find("krv: online hub left with result 6\n", fetch);
    ASSERT_NE(left, std::string::npos) << e;
    const size_t back = e.find("krv: online hub opened on page 26 (tag section 0)\n", left);
    ASSERT_NE(back, std::string::npos) << "the replay battle ends and the hub comes back\n" << e;
    EXPECT_NE(e.find("krv: replay catalogue entered on clip 1 of 3 (fixture-1)\n", back), std::string::npos) << e;
    EXPECT_EQ(e.find("replay: shared clip refused"), std::string::npos) << e;
    // The speech log: the page and its focus are said as the hub opens on it, both times.
    const std::string speech = Test_FileExists(dir + "/speech.log") ? Test_ReadFile(dir + "/speech.log") : "";
    const size_t said = speech.find("Quelm Tube. Name: ");
    ASSERT_NE(said, std::string::npos) << speech;
    EXPECT_NE(speech.find("Quelm Tube. Name: ", said + 1), std::string::npos) << speech;
    // The page as pictured: three tiles' bezels in the top row over the studio.
    const Test_RgbaPicture p = Test_LoadPng(shot);
    ASSERT_GT(p.w, 0) << e;
    for (int c = 0; c < 3; c++)
        EXPECT_GT(ColourIn(p, 26 + 156 * c, 89, 26 + 156 * c + 149, 89 + 91, kBezel), 100) << "tile " << c << "\n" << e;
    EXPECT_GT(ColourIn(p, 0, 300, 512, 320, kStudio), 100) << e;
}

}  // namespace
