// The whole program on the options screen of a synthetic install under a window: a saved dialogue
// font is checked and chosen at the start, a damaged one is refused with its reason.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/font_list.h"
#include "support/boot_files.h"
#include "support/byte_pair_file.h"
#include "support/game_run.h"
#include "support/menu_pack_file.h"
#include "support/option_files.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"
#include "support/window_run.h"
#include "test_paths.h"

namespace {
optfile::Bytes B(const std::string &s) { return optfile::Bytes(s.begin(), s.end()); }

// The options archive (word 1 the packed options section), its message window showing a line of
// the help table: text the game's text engine draws from its glyph sheets.
std::string OptionsArchive() {
    const std::vector<std::string> help = {"Change the game's options.", "Sound levels and music.",
                                           "Save or load your options."};
    const optfile::Bytes res = optfile::Resource(optfile::Clip(), optfile::MusicList({1, 4}), bootfile::DialogFile(),
                                                 {{31, menupack::MessageWindowPack()}, {33, B(trfile::LineArchive(help))}});
    std::string arc(64, '\0');
    arc[4] = 64;
    arc += Test_StoredBytePairs(res);
    arc.resize((arc.size() + 2047) & ~size_t(2047), '\0');
    return arc;
}

std::string Install(const std::string &name, bool font) {
    const std::string dir = Test_InstallGame(name);
    Test_WriteFile(dir + "/gamedata/phnvus1/00453.bin", OptionsArchive());
    std::string settings = "skip_logos=1\nskip_intro=1\n";
    if (font) {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        Test_WriteFile(dir + "/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
        Test_WriteFile(dir + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t2\n");
        settings += "text_font_id=" + std::to_string(FontList_Id("DejaVuSans.ttf")) + "\n";
    }
    Test_WriteFile(dir + "/settings.txt", settings);
    return dir;
}

// Replacement fonts serve the GPU renderer's textures: every run is under a window, with OpenGL at
// the console's size as the other window tests.
TestRunResult RunOptions(const std::string &dir, const std::string &shot = "", const std::vector<std::string> &extra = {}) {
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(std::vector<std::string>{}, 200));
    std::vector<std::string> env = {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1", "QOR_MENU_MODE=62", "QOR_PAD", "QOR_GS", "QOR_GPU_API=gl",
                                    "QOR_SCALE=1", "QOR_FONTS=" + dir + "/fonts", "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                    "KRV_PAD_END_QUIT=30"};
    if (!shot.empty()) env.push_back("QOR_UI_SHOT=150:" + shot);
    env.insert(env.end(), extra.begin(), extra.end());
    return Test_Run({dir + "/Zarnoth"}, env, dir, 120);
}

class FontsRun : public ::testing::Test {
protected:
    void SetUp() override { Test_StartPrivateDisplay(&display_); }
    pid_t display_ = -1;
};

TEST_F(FontsRun, ADamagedDialogueFontLeavesTheOriginalLettering) {
    const std::string dir = Install("fonts-run-damaged", true);
    Test_WriteFile(dir + "/fonts/DejaVuSans.ttf", "OTTO and nothing else");
    const TestRunResult r = RunOptions(dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_NE(r.err.find("qor: font \"DejaVu Sans\" (" + dir + "/fonts/DejaVuSans.ttf) is not used: not a TrueType font"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("qor: dialogue / UI font:"), std::string::npos) << r.err;
}

// The synthetic data's dialogue font has no glyph table yet (its sheets register with no glyphs), so
// the help line keeps the game's own drawing: the run shows the start-up choosing the saved font.
TEST_F(FontsRun, TheSavedDialogueFontIsChosenAtTheStart) {
    const std::string dir = Install("fonts-run-font", true);
    const std::string shot = dir + "/options.png";
    std::remove(shot.c_str());
    const TestRunResult r = RunOptions(dir, shot);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_NE(r.err.find("qor: dialogue / UI font: DejaVu Sans\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ui text: line 0 of 3: Change the game's options.\n"), std::string::npos) << r.err;
    EXPECT_GT(Test_DrawnShare(shot), 0.001) << r.err;
}

// A menu font and no label list: the start builds the list at once (a recorded pad run), once,
// before the first frame, and the run goes on with whatever the build gave.
TEST_F(FontsRun, AMenuFontWithoutALabelListBuildsOneAtTheStart) {
    const std::string dir = Install("fonts-run-labels", true);
    Test_WriteFile(dir + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t3\n");
    const TestRunResult r = RunOptions(dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    const std::string made = "qor: menu text: the list of labels was made from the disc (";
    const std::string failed = "qor: menu text: no list of labels was made: ";
    const size_t at = std::min(r.err.find(made), r.err.find(failed));
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(made, at + 1), std::string::npos) << "one build per run";
    EXPECT_EQ(r.err.find(failed, at + 1), std::string::npos) << "one build per run";
    EXPECT_NE(r.err.find("qor: dialogue / UI font: DejaVu Sans\n"), std::string::npos) << r.err;
}

// With a dialogue font in the boot file whose glyph table registers, the Spanish help line is drawn
// from its sheet redrawn in DejaVu Sans: the shot differs from the run with the disc's lettering.
TEST_F(FontsRun, TheSpanishHelpLineIsDrawnFromRedrawnSheets) {
    const std::string ayuda = "Cambia las opciones del juego.";
    const std::vector<std::string> help = {"Change the game's options.", "Sound levels and music.",
                                           "Save or load your options."};
    const std::vector<std::string> es = {ayuda, "Niveles de sonido y musica.", "Guarda o carga tus opciones."};
    std::string chars = "H?";
    for (const std::string &t : es) chars += t;
    struct Shot {
        TestRunResult run;
        std::string png;
    };
    auto run = [&](const std::string &name, bool font) {
        const std::string dir = Install(name, font);
        Test_WriteFile(dir + "/gamedata/phnvus1/00004.bin", bootfile::Sectors(bootfile::DialogueFontBoot(chars)));
        const std::string text = dir + "/gamedata/game-text/translations";
        Test_WriteFile(text + "/labels/es.json", trfile::Labels("es", "Espa\xc3\xb1ol", "ES "));
        std::vector<trfile::Entry> rows;
        for (size_t i = 0; i < help.size(); i++)
            rows.push_back({"phnqus1/00453/2/2/" + std::to_string(i), help[i], es[i]});
        Test_WriteFile(text + "/ui/es.json", trfile::Catalog("es", "Espa\xc3\xb1ol", rows));
        Test_WriteFile(dir + "/settings.txt", Test_ReadFile(dir + "/settings.txt") + "menu_lang=es\n");
        Shot s;
        s.png = dir + "/options.png";
        std::remove(s.png.c_str());
        s.run = RunOptions(dir, s.png, {"QOR_FONT_LOG=1", "QOR_MENU_LANG=es"});
        return s;
    };
    const Shot redrawn = run("fonts-run-sheets", true), original = run("fonts-run-sheets-original", false);
    for (const Shot *s : {&redrawn, &original}) {
        EXPECT_EQ(s->run.signal, 0) << s->run.err;
        EXPECT_NE(s->run.err.find("ui text: line 0 of 3: " + ayuda + "\n"), std::string::npos) << s->run.err;
    }
    EXPECT_NE(redrawn.run.err.find("x64 drawn"), std::string::npos) << "the sheet is redrawn: " << redrawn.run.err;
    EXPECT_EQ(original.run.err.find(" drawn "), std::string::npos) << original.run.err;
    EXPECT_NE(redrawn.run.err.find("dialogue glyphs: a sprite of a redrawn sheet is mapped\n"), std::string::npos)
        << redrawn.run.err;
    EXPECT_EQ(redrawn.run.err.find("dialogue glyphs: a sprite of a redrawn sheet is not mapped\n"), std::string::npos)
        << "every glyph finds its cell: " << redrawn.run.err;
    const Test_RgbaPicture a = Test_LoadPng(redrawn.png), b = Test_LoadPng(original.png);
    ASSERT_FALSE(a.rgba.empty()) << redrawn.run.err;
    ASSERT_FALSE(b.rgba.empty()) << original.run.err;
    EXPECT_NE(a.rgba, b.rgba) << "the redrawn lettering shows";
}

TEST_F(FontsRun, WithoutAFontListOnlyTheOriginalLetteringIsUsed) {
    const std::string dir = Install("fonts-run-original", false);
    const TestRunResult r = RunOptions(dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.err.find("qor: dialogue / UI font:"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("qor: font \""), std::string::npos) << r.err;
}
}  // namespace
