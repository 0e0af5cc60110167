// The whole program started on the online hub (QOR_MKO) over a synthetic install with the versus
// archive (the hub's windows and name tables), a replacement font and plain one-colour menu art: the
// hub opens, its frame is drawn on the 4:3 page inside a 16:9 window, and triangle goes back to the
// main menu.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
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
constexpr Rgb kBackdrop = {16, 24, 72}, kPanel = {0, 200, 0}, kHost = {200, 0, 0}, kGold = {230, 200, 0},
              kButton = {128, 128, 128}, kBar = {90, 90, 200};

// A one-colour picture of the menu art folder beside the program.
void WriteArt(const std::string &dir, const char *stem, int w, int h, Rgb c) {
    std::vector<u8> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = 255;
    ASSERT_TRUE(Test_WritePng(dir + "/mko/ui/" + stem + ".png", w, h, px.data()));
}

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    std::filesystem::create_directories(dir + "/mko/ui");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    versusfile::WriteVersusFiles(dir + "/gamedata", Write);
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    Test_WriteFile(dir + "/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    Test_WriteFile(dir + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t3\n");
    WriteArt(dir, "bg", 64, 36, kBackdrop);
    WriteArt(dir, "kit_window", 93, 45, kPanel);
    WriteArt(dir, "hosts_puzzled", 64, 70, kHost);
    WriteArt(dir, "kit_gold", 61, 16, kGold);
    for (const char *b : {"btn_cross", "btn_triangle", "btn_square", "btn_circle"}) WriteArt(dir, b, 32, 32, kButton);
    // The hub page's host, bars, footer pill and emblem.
    WriteArt(dir, "hosts_mic_wave", 64, 70, kHost);
    for (const char *b : {"kit_sel", "kit_bar", "kit_steel"}) WriteArt(dir, b, 64, 16, kBar);
    WriteArt(dir, "discord", 32, 32, kButton);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\npad_glyph_style=1\n");
    return dir;
}

bool Near(const u8 *px, Rgb c) {
    return std::abs(px[0] - c.r) < 24 && std::abs(px[1] - c.g) < 24 && std::abs(px[2] - c.b) < 24;
}

// The first and last column of row `y` in colour `c`, as shares of the width; -1 when none.
std::pair<double, double> Span(const Test_RgbaPicture &p, int y, Rgb c) {
    int first = -1, last = -1;
    for (int x = 0; x < p.w; x++) {
        if (!Near(&p.rgba[(static_cast<size_t>(y) * p.w + x) * 4], c)) continue;
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) return {-1, -1};
    return {static_cast<double>(first) / p.w, static_cast<double>(last + 1) / p.w};
}

// Pixels of a window area (shares of the picture) that are not the backdrop.
int DrawnIn(const Test_RgbaPicture &p, double x0, double y0, double x1, double y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * p.h); y < static_cast<int>(y1 * p.h); y++)
        for (int x = static_cast<int>(x0 * p.w); x < static_cast<int>(x1 * p.w); x++)
            n += !Near(&p.rgba[(static_cast<size_t>(y) * p.w + x) * 4], kBackdrop);
    return n;
}

// Under a window (OpenGL at the console's size, unpaced, 16:9): the hub opens on the blocked page
// (the render tests' page choice), whose panel, host and bar sit on the 4:3 page; the first
// triangle goes back to the hub page, the second leaves the hub for the main menu. The window is
// pictured while the blocked page shows (the hub opens by frame 200 of the idle lead).
TEST(HubRun, QorMkoOpensTheHubOnThe43PageAndTriangleGoesBackToTheMainMenu) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("hub-run-page");
    const std::string shot = dir + "/hub_blocked.png";
    Test_WriteFile(dir + "/pad.bin",
                   Test_PadScript(std::vector<std::string>{"triangle", "wait", "wait", "triangle"}, 330));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA",
                                      "QOR_SETTINGS=" + dir + "/settings.txt",
                                      "QOR_SAVES=" + dir + "/saves",
                                      "KRV_RENDER_TEST=1",
                                      "QOR_MKO=1",
                                      "KRV_RENDER_MKO=8",
                                      "QOR_MENU_MODE",
                                      "QOR_DEMO",
                                      "QOR_REPLAY",
                                      "KRV_MAINMENU_REVIEW=1",
                                      "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                      "QOR_PAD",
                                      "KRV_PAD_END_QUIT=150",
                                      "QOR_GS",
                                      "QOR_GPU_API=gl",
                                      "QOR_SCALE=1",
                                      "QOR_UNCAPPED=1",
                                      "QOR_ASPECT=16:9",
                                      "QOR_MENU_WIDE=1",
                                      "QOR_FONTS=" + dir + "/fonts",
                                      "QOR_UI_SHOT=300:" + shot},
                                     dir, 120);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t opened = e.find("krv: online hub opened on page 8 (tag section 0)\n");
    ASSERT_NE(opened, std::string::npos) << e;
    const size_t left = e.find("krv: online hub left with result 0\n", opened);
    ASSERT_NE(left, std::string::npos) << e;
    EXPECT_NE(e.find("main menu entries:", left), std::string::npos) << "mode 4 follows the hub\n" << e;
    EXPECT_EQ(e.substr(opened, left - opened).find("cannot read"), std::string::npos)
        << "every picture the hub draws is there\n"
        << e;

    const Test_RgbaPicture p = Test_LoadPng(shot);
    ASSERT_GT(p.w, 0) << e;
    EXPECT_NEAR(static_cast<double>(p.w) / p.h, 16.0 / 9.0, 0.02);
    // The backdrop covers the pillars; the panel (page x 60..452 at page y 200) lies where the 4:3
    // page puts it: 384 of the 512 screen units wide from screen x 64.
    const auto bg = Span(p, p.h / 2, kBackdrop);
    EXPECT_LT(bg.first, 0.01);
    EXPECT_GT(bg.second, 0.99);
    const auto panel = Span(p, p.h * 200 / 448, kPanel);
    EXPECT_NEAR(panel.first, (64 + 60 * 0.75) / 512, 0.01);
    EXPECT_NEAR(panel.second, (64 + 452 * 0.75) / 512, 0.01);
    // The gold bar (page 206..306 at y 294) and the host (at x 404, under y 120) over the panel.
    const auto gold = Span(p, p.h * 294 / 448, kGold);
    EXPECT_NEAR(gold.first, (64 + 206 * 0.75) / 512, 0.01);
    EXPECT_NEAR(gold.second, (64 + 306 * 0.75) / 512, 0.01);
    EXPECT_GT(Span(p, p.h * 110 / 448, kHost).first, (64 + 360 * 0.75) / 512);
    // The title's heading over the backdrop at the page's top left, and the blocked page's heading
    // and lines inside the panel.
    EXPECT_GT(DrawnIn(p, (64 + 14 * 0.75) / 512, 10.0 / 448, (64 + 250 * 0.75) / 512, 55.0 / 448), 50) << e;
    int lettered = 0;
    for (int y = p.h * 100 / 448; y < p.h * 270 / 448; y++)
        for (int x = p.w * (64 + 80 * 0.75) / 512; x < p.w * (64 + 350 * 0.75) / 512; x++)
            lettered += !Near(&p.rgba[(static_cast<size_t>(y) * p.w + x) * 4], kPanel);
    EXPECT_GT(lettered, 200) << e;
}

}  // namespace

namespace {

constexpr Rgb kCheer = {200, 0, 200}, kBinoculars = {0, 200, 200}, kRadar = {250, 120, 0};

// Pixels of colour `c` in a page rectangle of the 4:3 page inside a 16:9 picture.
int PageColour(const Test_RgbaPicture &p, int x0, int y0, int x1, int y1, Rgb c) {
    int n = 0;
    for (int y = p.h * y0 / 448; y < p.h * y1 / 448; y++)
        for (int x = static_cast<int>(p.w * (64 + x0 * 0.75) / 512); x < static_cast<int>(p.w * (64 + x1 * 0.75) / 512);
             x++)
            n += Near(&p.rgba[(static_cast<size_t>(y) * p.w + x) * 4], c);
    return n;
}

// The front road under a window with the render tests' scripted matchmaking: up twice to Quick
// Match, cross opens its page on the Search row, cross starts the search; the matchmaking searches
// for 120 polls and then has a rival. The searching page in its found state is pictured (the
// cheering host instead of the one with binoculars, the radar, the panels with their lines), and
// the found match is launched once.
TEST(HubRun, QuickMatchSearchesAndTheFoundRivalIsLaunchedOnce) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("hub-run-search");
    WriteArt(dir, "hosts_cheer", 64, 70, kCheer);
    WriteArt(dir, "hosts_binoculars", 64, 70, kBinoculars);
    WriteArt(dir, "radar", 88, 88, kRadar);
    for (const char *b : {"kit_sel_compact", "kit_bar_compact"}) WriteArt(dir, b, 64, 16, kBar);
    for (const char *b : {"btn_leftright", "btn_start"}) WriteArt(dir, b, 32, 32, kButton);
    const std::string shot = dir + "/hub_found.png";
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(std::vector<std::string>{"up", "up", "cross", "cross"}, 330, 300));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA",
                                      "QOR_SETTINGS=" + dir + "/settings.txt",
                                      "QOR_SAVES=" + dir + "/saves",
                                      "KRV_RENDER_TEST=1",
                                      "KRV_RENDER_LOBBY=120x3,2",
                                      "KRV_RENDER_MKO",
                                      "QOR_MKO=1",
                                      "QOR_MENU_MODE",
                                      "QOR_DEMO",
                                      "QOR_REPLAY",
                                      "KRV_MAINMENU_REVIEW=1",
                                      "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                      "QOR_PAD",
                                      "KRV_PAD_END_QUIT=150",
                                      "QOR_GS",
                                      "QOR_GPU_API=gl",
                                      "QOR_SCALE=1",
                                      "QOR_UNCAPPED=1",
                                      "QOR_ASPECT=16:9",
                                      "QOR_MENU_WIDE=1",
                                      "QOR_FONTS=" + dir + "/fonts",
                                      "QOR_UI_SHOT=600:" + shot},
                                     dir, 120);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    const size_t opened = e.find("krv: online hub opened on page 0 (tag section 0)\n");
    ASSERT_NE(opened, std::string::npos) << e;
    const std::string started = "krv: online hub search started in queue 0\n";
    const size_t search = e.find(started, opened);
    ASSERT_NE(search, std::string::npos) << e;
    EXPECT_EQ(e.find(started, search + 1), std::string::npos) << "one search";
    const std::string launched = "krv: online hub launched the found match\n";
    const size_t launch = e.find(launched, search);
    ASSERT_NE(launch, std::string::npos) << e;
    EXPECT_EQ(e.find(launched, launch + 1), std::string::npos) << "the match is launched once\n" << e;
    EXPECT_EQ(e.substr(opened, launch - opened).find("cannot read"), std::string::npos)
        << "every picture the pages draw is there\n"
        << e;

    const Test_RgbaPicture p = Test_LoadPng(shot);
    ASSERT_GT(p.w, 0) << e;
    // The cheering host stands at page x 426 over y 434; the one with binoculars is gone.
    EXPECT_GT(PageColour(p, 360, 220, 500, 430, kCheer), 200) << e;
    EXPECT_EQ(PageColour(p, 0, 0, 512, 448, kBinoculars), 0);
    // The radar's sheet from page (183, 70) to (345, 282), partly under the left panel.
    EXPECT_GT(PageColour(p, 185, 72, 340, 280, kRadar), 500);
    // The two panels, the left one with the search's lines and the bottom one with its line.
    EXPECT_GT(PageColour(p, 12, 86, 178, 244, kPanel), 500);
    int lettered = 0;
    for (int y = p.h * 294 / 448; y < p.h * 326 / 448; y++)
        for (int x = static_cast<int>(p.w * (64 + 180 * 0.75) / 512);
             x < static_cast<int>(p.w * (64 + 344 * 0.75) / 512); x++) {
            const u8 *px = &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
            lettered += !Near(px, kPanel) && !Near(px, kBackdrop) && !Near(px, kRadar);
        }
    EXPECT_GT(lettered, 30) << "the found line in the bottom panel";
}

}  // namespace
