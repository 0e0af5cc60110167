// The whole program on the online hub (QOR_MKO) over a synthetic install whose base programs the
// test table accepts, loopback only, with plain one-colour menu art under a private display:
// from the hub's "Create Match" row the create page makes a lobby by address on a free port and the lobby page shows
// its places panel and "PORT"; the tournament review's 16-entrant lobby opens on the tournament page's first bracket
// page and "Change Bracket" (down) shows page B.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../net/net_copies.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

struct Rgb {
    u8 r, g, b;
};
constexpr Rgb kBackdrop = {16, 24, 72}, kPanel = {0, 200, 0}, kBar = {0, 0, 200}, kSel = {200, 0, 200},
              kGold = {230, 200, 0}, kSteel = {120, 120, 120}, kHost = {200, 0, 0}, kButton = {128, 128, 128};

void WriteArt(const std::string &dir, const char *stem, int w, int h, Rgb c) {
    std::vector<u8> px(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = 255;
    ASSERT_TRUE(Test_WritePng(dir + "/mko/ui/" + stem + ".png", w, h, px.data()));
}

// A release whose base programs the test table accepts, with a font, the hub's art and settings.
std::string Install(const std::string &name, const std::string &settings) {
    const std::string dir = Test_InstallGame(name);
    netcopies::PrepareRelease(dir, settings);
    std::filesystem::create_directories(dir + "/mko/ui");
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    Test_WriteFile(dir + "/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
    Test_WriteFile(dir + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t3\n");
    WriteArt(dir, "bg", 64, 36, kBackdrop);
    WriteArt(dir, "kit_window", 93, 45, kPanel);
    WriteArt(dir, "kit_bar", 61, 16, kBar);
    WriteArt(dir, "kit_sel", 61, 16, kSel);
    WriteArt(dir, "kit_bar_compact", 16, 16, kBar);
    WriteArt(dir, "kit_sel_compact", 16, 16, kSel);
    WriteArt(dir, "kit_gold", 61, 16, kGold);
    WriteArt(dir, "kit_steel", 61, 16, kSteel);
    for (const char *h : {"hosts_arms_crossed", "hosts_puzzled"}) WriteArt(dir, h, 64, 70, kHost);
    for (const char *b : {"btn_cross", "btn_triangle", "btn_square", "btn_circle", "btn_start", "btn_leftright"})
        WriteArt(dir, b, 32, 32, kButton);
    return dir;
}

std::vector<std::string> Env(const std::string &dir, const std::vector<std::string> &more) {
    std::vector<std::string> env = netcopies::BaseEnv(dir);
    const std::vector<std::string> common = {
        "QOR_MKO=1",           "KRV_MAINMENU_REVIEW=1", "QOR_GS",         "QOR_GPU_API=gl",
        "QOR_SCALE=1",         "QOR_UNCAPPED=1",        "QOR_ASPECT=4:3", "QOR_FONTS=" + dir + "/fonts",
        "KRV_PAD_END_QUIT=150"};
    env.insert(env.end(), common.begin(), common.end());
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

bool Near(const u8 *px, Rgb c) {
    return std::abs(px[0] - c.r) < 24 && std::abs(px[1] - c.g) < 24 && std::abs(px[2] - c.b) < 24;
}

// Pixels of colour `c` in a page rectangle (a 4:3 window: the page fills it).
int CountIn(const Test_RgbaPicture &p, int x0, int y0, int x1, int y1, Rgb c) {
    int n = 0;
    for (int y = y0 * p.h / 448; y < y1 * p.h / 448; y++)
        for (int x = x0 * p.w / 512; x < x1 * p.w / 512; x++)
            n += Near(&p.rgba[(static_cast<size_t>(y) * p.w + x) * 4], c);
    return n;
}
int Area(const Test_RgbaPicture &p, int x0, int y0, int x1, int y1) {
    return ((x1 - x0) * p.w / 512) * ((y1 - y0) * p.h / 448);
}

// By address on a free port: cross on the hub's first row ("Create Match", where the cursor
// starts), down from "Create Room" to "Connection", right to "By address", then start.
// The lobby opens (its view logs state 2 with this game its owner) and the lobby page's picture
// has the places panel on the left and lettering ("PORT", the port, the address) in the code box.
TEST(HubLobbyRun, CreatingARoomByAddressOpensTheLobbyPageWithItsPort) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const int port = netcopies::FreeUdpPort();
    const std::string dir = Install(
        "hub-lobby-run",
        "skip_copyright=1\nskip_logos=1\nskip_intro=1\npad_glyph_style=1\nnet_port=" + std::to_string(port) + "\n");
    const std::string shot = dir + "/lobby.png";
    Test_WriteFile(
        dir + "/pad.bin",
        Test_PadScript(std::vector<std::string>{"cross", "wait", "down", "right", "wait", "start"}, 330, 200));
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        Env(dir, {"QOR_LOBBY_VIEW_LOG=1", "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_UI_SHOT=520:" + shot}), dir, 120);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    ASSERT_NE(e.find("krv: online hub opened on page 0 (tag section 0)\n"), std::string::npos) << e;
    EXPECT_NE(e.find("qor: lobby: made, on port " + std::to_string(port)), std::string::npos) << e;
    EXPECT_NE(e.find("qor: lobby: view: state 2"), std::string::npos) << e;
    const Test_RgbaPicture p = Test_LoadPng(shot);
    ASSERT_GT(p.w, 0) << e;
    // The places panel (page 12..250, 52..316): the panel's colour, the owner's place a bar.
    EXPECT_GT(CountIn(p, 12, 52, 250, 316, kPanel), Area(p, 12, 52, 250, 316) / 3) << e;
    EXPECT_GT(CountIn(p, 20, 76, 242, 98, kSel) + CountIn(p, 20, 76, 242, 98, kBar), 100) << "the first place";
    // The code box (page 258..502, 52..98) holds lettering over its panel: "PORT" and the port.
    const int box = Area(p, 262, 56, 498, 94);
    const int panel = CountIn(p, 262, 56, 498, 94, kPanel);
    EXPECT_GT(box - panel, 200) << "lettering in the code box";
    EXPECT_GT(panel, box / 3);
}

// The review's 16-entrant tournament lobby on the tournament page: the bracket's tabs (page units
// 196.5 + 25p .. +22 for the letters, y 71..86) show page A selected, and after down page B.
TEST(HubLobbyRun, ASixteenEntrantBracketShowsPageBAfterChangeBracket) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("hub-bracket-run", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    const std::string before = dir + "/bracket_a.png", after = dir + "/bracket_b.png";
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(std::vector<std::string>{"down"}, 330, 200));
    const TestRunResult r =
        Test_Run({dir + "/Zarnoth"},
                 Env(dir, {"KRV_RENDER_MKO=13", "KRV_TOURNAMENT_REVIEW=16", "QOR_PAD_PLAY=" + dir + "/pad.bin",
                           "QOR_UI_SHOT=300:" + before + ",400:" + after}),
                 dir, 120);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    ASSERT_NE(e.find("krv: online hub opened on page 13 (tag section 0)\n"), std::string::npos) << e;
    EXPECT_NE(e.find("fixture-entrants=16"), std::string::npos) << e;
    const Test_RgbaPicture a = Test_LoadPng(before), b = Test_LoadPng(after);
    ASSERT_GT(a.w, 0) << e;
    ASSERT_GT(b.w, 0) << e;
    const auto selected = [](const Test_RgbaPicture &p, int tab) {
        const int x0 = 197 + 25 * tab;
        return CountIn(p, x0 + 3, 74, x0 + 19, 84, kSel) > Area(p, x0 + 3, 74, x0 + 19, 84) / 3;
    };
    EXPECT_TRUE(selected(a, 0)) << "page A first";
    EXPECT_FALSE(selected(a, 1));
    EXPECT_TRUE(selected(b, 1)) << "page B after Change Bracket";
    EXPECT_FALSE(selected(b, 0));
    // Both pictures show the bracket's panel.
    EXPECT_GT(CountIn(b, 12, 52, 500, 316, kPanel), Area(b, 12, 52, 500, 316) / 4);
}

}  // namespace
