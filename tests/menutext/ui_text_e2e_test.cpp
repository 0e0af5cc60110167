// The whole program on the options screen under a window (OpenGL on a private display): the
// English run writes the ui template from the disc's menu archives; a Spanish catalogue keyed by
// its ids then shows the options help line in Spanish.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/tr_catalog.h"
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
const std::vector<std::string> kHelp = {"Change the game's options.", "Sound levels and music.",
                                        "Save or load your options."};
const std::vector<std::string> kAyuda = {"Cambia las opciones del juego.", "Niveles de sonido y m\xc3\xbasica.",
                                         "Guarda o carga tus opciones."};

optfile::Bytes B(const std::string &s) { return optfile::Bytes(s.begin(), s.end()); }

// The options archive the game reads (word 1 the packed options section), its message window
// showing lines of the help table.
std::string OptionsArchive() {
    const optfile::Bytes res = optfile::Resource(optfile::Clip(), optfile::MusicList({1, 4, 9}), bootfile::DialogFile(),
                                                 {{31, menupack::MessageWindowPack()}, {33, B(trfile::LineArchive(kHelp))}});
    std::string arc(64, '\0');
    arc[4] = 64;
    arc += Test_StoredBytePairs(res);
    arc.resize((arc.size() + 2047) & ~size_t(2047), '\0');
    return arc;
}

// The disc's menu archive that holds the same help table: a nested section, packed.
std::string DiscArchive() {
    const std::string inner = trfile::Archive({std::string(64, '\x11'), trfile::LineArchive(kHelp)});
    return trfile::Archive({std::string(16, '\x22'), Test_PackedBytePairs(inner)});
}

struct Shown {
    TestRunResult run;
    std::string png;
};

Shown RunOptions(const std::string &dir, const std::string &name, const std::vector<std::string> &extra) {
    Shown s;
    s.png = dir + "/" + name + ".png";
    std::remove(s.png.c_str());
    Test_WriteFile(dir + "/idle.bin", Test_PadScript(std::vector<std::string>{}, 200));
    std::vector<std::string> env = {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1", "QOR_MENU_MODE=62", "QOR_GS", "QOR_PAD", "QOR_MENU_FONT",
                                    "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_PAD_PLAY=" + dir + "/idle.bin",
                                    "KRV_PAD_END_QUIT=60", "QOR_UI_SHOT=150:" + s.png};
    env.insert(env.end(), extra.begin(), extra.end());
    s.run = Test_Run({dir + "/Zarnoth"}, env, dir, 60);
    return s;
}

std::string Line(int i, const std::string &text) {
    return "ui text: line " + std::to_string(i) + " of 3: " + text + "\n";
}

TEST(UiTextEndToEnd, TheOptionsHelpLineReadsInSpanishFromACatalogueKeyedByTheExtractorsIds) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("ui-text-e2e");
    Test_WriteFile(dir + "/gamedata/phnvus1/00453.bin", OptionsArchive());
    Test_WriteFile(dir + "/gamedata/phnqus1/00453.bin", DiscArchive());
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    const std::string text = dir + "/gamedata/game-text/translations";
    Test_WriteFile(text + "/labels/es.json", trfile::Labels("es", "Espa\xc3\xb1ol", "ES "));

    // English: the help line as the disc has it; the start wrote the template in the background.
    const Shown english = RunOptions(dir, "english", {"QOR_MENU_LANG=en"});
    EXPECT_EQ(english.run.status, 0) << "ended by itself: " << english.run.err;
    EXPECT_NE(english.run.err.find(Line(0, kHelp[0])), std::string::npos) << english.run.err;
    ASSERT_TRUE(Test_FileExists(text + "/ui/en.json")) << english.run.err;
    const std::string en = Test_ReadFile(text + "/ui/en.json");
    TrFile file;
    TrReadLimits limits;
    limits.maxEntries = 65536;
    ASSERT_TRUE(TrCatalog_Parse(en.data(), en.size(), limits, file, nullptr)) << en.substr(0, 300);

    // Spanish: every template row of the help table gets its translation, by the template's id.
    std::vector<trfile::Entry> rows;
    for (const TrEntry &e : file.entries) {
        std::string t;
        for (size_t i = 0; i < kHelp.size(); i++)
            if (e.original == kHelp[i]) t = kAyuda[i];
        if (!t.empty()) rows.push_back({e.id, e.original, t});
    }
    ASSERT_EQ(rows.size(), kHelp.size()) << en.substr(0, 600);
    EXPECT_EQ(rows[0].id, "phnqus1/00453/2/2/0") << "the packed section's nested table";
    Test_WriteFile(text + "/ui/es.json", trfile::Catalog("es", "Espa\xc3\xb1ol", rows));
    const Shown spanish = RunOptions(dir, "spanish", {"QOR_MENU_LANG=es"});
    EXPECT_EQ(spanish.run.status, 0) << "ended by itself: " << spanish.run.err;
    EXPECT_NE(spanish.run.err.find(Line(0, kAyuda[0])), std::string::npos) << spanish.run.err;
    EXPECT_EQ(spanish.run.err.find(Line(0, kHelp[0])), std::string::npos) << spanish.run.err;

    for (const Shown *s : {&english, &spanish}) {
        const double share = Test_DrawnShare(s->png);
        EXPECT_GT(share, 0.001) << s->png << "\n" << s->run.err;
        EXPECT_LT(share, 0.9) << s->png;
    }
}
}  // namespace
