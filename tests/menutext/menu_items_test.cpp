// Main-menu item lettering: the cutter's sheets from menu archives, the second disc's online
// entries lettered from its own main-menu and stage sheets, and pictures turned into palette
// indices.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/label_cutter.h"
#include "port/core/env.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "support/menu_text_state.h"
#include "support/name_sheet_files.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
using Bytes = std::vector<uint8_t>;

const char *const kStageNames[] = {"HIDDEN TEMPLE", "Mire Port", "RED DUNES", "Lost Harbor", "PRIME TOWER",
                                   "Iron Bridge", "DEEP WOODS", "Quiet Valley"};
// Band texts of the fixture's main-menu sheets: no lowercase h anywhere, so the cutter makes it.
const char *const kEnBands[] = {"STORY", "VERSUS", "Practice", "Options", "UNUSED", "Data Center",
                                "Ranked", "Rover", "Vault", "Arcade", "Exit"};
const char *const kEsBands[] = {"Arcade", "Versus", "Opciones", "Rover", "Vault", "Salir"};
const int kEsBandRows[] = {1, 2, 3, 6, 7, 9};
const int kEsStageRows[] = {2, 3, 5, 6, 7, 12, 13, 15, 16, 17, 18, 19, 20};

const nffix::Face &Dv() {
    static nffix::Face f;
    return f;
}

std::string TexFile(const std::vector<Bytes> &sheets) {
    std::vector<mlfix::Texture> t(sheets.size());
    for (size_t i = 0; i < sheets.size(); i++) EXPECT_TRUE(nffix::Indexed(sheets[i], &t[i]));
    return mlfix::TextureFile(t);
}

// Screen 2 of an archive whose parts `at` hold texture files.
std::string MainArchive(const std::vector<std::pair<int, std::string>> &parts) {
    std::vector<std::string> p(7, "pad!");
    for (const auto &[k, file] : parts) p[static_cast<size_t>(k - 1)] = file;
    return mlfix::Archive({"one!", mlfix::Table(p)}, false);
}

// Run on the English and on the Spanish disc's data (the profile follows the data folder).
class MenuItemsTest : public ::testing::TestWithParam<bool> {
protected:
    std::string root;
    bool en = true;
    void SetUp() override {
        ASSERT_TRUE(Dv().ok) << "DejaVu Sans (fonts-dejavu-core) is needed";
        Test_ClearSwitches();
        NameFont_ResetForTest();
        root = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Test_WriteFile(root + "/data/.krv-language", GetParam() ? "en" : "es");
        setenv("QOR_DATA", (root + "/data").c_str(), 1);
        Port_EnvResetForTest();
        Port_GameProfileResetForTest();
        en = Port_GameProfileEnglish() != 0;
        ASSERT_EQ(en, GetParam());
        std::vector<std::string> names;
        const int n = en ? 24 : 13;
        std::vector<std::string> rows(36, "ZZZZ");
        for (int i = 0; i < n; i++) {
            names.push_back(kStageNames[i % 8]);
            rows[static_cast<size_t>(en ? i : kEsStageRows[i])] = names.back();
        }
        stageNames = names;
        std::vector<const char *> p;
        for (const std::string &s : stageNames) p.push_back(s.c_str());
        NameFont_SetNativeNamesForTest(en, p.data(), n);
        MenuLabels_SetBandTextsForTest(en, en ? kEnBands : kEsBands, en ? 11 : 6);
        std::vector<Bytes> strips;
        for (const std::string &r : rows) strips.push_back(nffix::Strip(Dv(), r, 64));
        stageSheets = nffix::Sheets(strips, 64, 9);
        std::vector<Bytes> bands(16, Bytes(static_cast<size_t>(512) * 32 * 4, 0));
        for (int i = 0; i < (en ? 11 : 6); i++)
            bands[static_cast<size_t>(en ? i : kEsBandRows[i])] = nffix::Strip(Dv(), en ? kEnBands[i] : kEsBands[i], 32);
        menuSheets = nffix::Sheets(bands, 32, 2);
    }
    void TearDown() override {
        unsetenv("QOR_DATA");
        Port_EnvResetForTest();
        Port_GameProfileResetForTest();
        MenuLabels_SetBandTextsForTest(1, nullptr, 0);
        MenuLabels_SetBandTextsForTest(0, nullptr, 0);
        NameFont_ResetForTest();
    }
    std::vector<std::string> stageNames;
    std::vector<Bytes> stageSheets, menuSheets;

    void WriteDisc(bool with449) {
        const std::string dir = root + "/phnvus1";
        Test_WriteFile(dir + "/00448.bin", MainArchive({{6, TexFile(stageSheets)}}));
        if (with449) Test_WriteFile(dir + "/00449.bin", MainArchive({{5, TexFile(menuSheets)}, {6, TexFile(menuSheets)}}));
        else remove((dir + "/00449.bin").c_str());
    }
};

int InkColumns(const unsigned char *px) {
    int n = 0;
    for (int x = 0; x < kMlItemW; x++)
        for (int y = 0; y < kMlItemH; y++)
            if (px[4 * (y * kMlItemW + x) + 3] > 200) {
                n++;
                break;
            }
    return n;
}

TEST_P(MenuItemsTest, OnlineEntriesAreLetteredFromTheSecondDiscsSheets) {
    WriteDisc(true);
    for (const char *label : {"Rar Aver", "Rhea Rover"}) {  // the second needs the made-up h
        unsigned char *pics[2] = {};
        testing::internal::CaptureStderr();
        const int ok = MenuLabels_KrvMainItem(root.c_str(), label, pics);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(ok, 1) << label << "\n" << err;
        for (unsigned char *p : pics) {
            ASSERT_NE(p, nullptr);
            EXPECT_GT(InkColumns(p), 40) << label;
            free(p);
        }
    }
    // Nothing of the cutter is left behind.
    for (int s = 0; s < kNfStyles; s++) EXPECT_EQ(ml_cutter()->sheet[s][0], nullptr);
    // A label with a letter neither the menu nor the stage lettering has.
    unsigned char *pics[2] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(MenuLabels_KrvMainItem(root.c_str(), "Rar Kwiz", pics), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("krv lettering: compose unavailable 0\n"), std::string::npos);
    EXPECT_EQ(pics[0], nullptr);
    EXPECT_EQ(pics[1], nullptr);
}

TEST_P(MenuItemsTest, MissingFilesAndBandTextsLetterNothing) {
    struct Case {
        const char *what;
        bool with449, bands;
        const char *line;  // expected log line, "" for none
    };
    const Case cases[] = {
        {"no file 449", false, true, ""},
        {"band texts not known", true, false, "krv lettering: menu unavailable 0\n"},
    };
    for (const Case &c : cases) {
        WriteDisc(c.with449);
        if (!c.bands) MenuLabels_SetBandTextsForTest(en, nullptr, 0);
        unsigned char *pics[2] = {};
        testing::internal::CaptureStderr();
        EXPECT_EQ(MenuLabels_KrvMainItem(root.c_str(), "Rar Aver", pics), 0) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        if (*c.line) EXPECT_NE(err.find(c.line), std::string::npos) << c.what << ": " << err;
        else EXPECT_EQ(err, "") << c.what;
        EXPECT_EQ(pics[0], nullptr);
    }
    // Without the built-in stage names there is no stage lettering to lend from.
    WriteDisc(true);
    MenuLabels_SetBandTextsForTest(en, en ? kEnBands : kEsBands, en ? 11 : 6);
    NameFont_SetNativeNamesForTest(en, nullptr, 0);
    unsigned char *pics[2] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(MenuLabels_KrvMainItem(root.c_str(), "Rar Aver", pics), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("krv lettering: stage unavailable\n"), std::string::npos);
}

// The USA data: the item of the catalogue's main-menu line lettered from files 448 and 449 with
// the catalogue's stage and main-menu texts, then handed to the game's main menu.
const char *const kMainEntries[] = {"STORY", "VERSUS", "Practice", "Options", "UNUSED", "Data Center",
                                    "Ranked", "Rover", "Vault", "Arcade", "Exit", "Rare Rover"};

// A texture record and its image's palette where the game's records lie.
struct MenuTexture {
    alignas(16) u8 entry[64];
    alignas(16) u8 image[96 + 1024];
    alignas(16) u8 out[kMlItemPixels];
};
MenuTexture gMenuTex;

TEST_P(MenuItemsTest, UsaItemIsLetteredAndHandedToTheMenu) {
    // The catalogue: its own stage and main-menu texts over the usual rows.
    std::vector<std::string> stage;
    for (int i = 0; i < 36; i++) stage.push_back(std::string(kStageNames[i % 8]) + (i < 8 ? "" : " " + std::to_string(i)));
    std::vector<trfile::Entry> rows = trfile::LabelRows("");
    for (trfile::Entry &e : rows) {
        int a = 0, b = 0;
        if (sscanf(e.id.c_str(), "stage/%d/%d", &a, &b) == 2) e.original = stage[static_cast<size_t>(a * 4 + b)];
        if (sscanf(e.id.c_str(), "main-6/%d/%d", &a, &b) == 2) e.original = kMainEntries[a * 8 + b];
    }
    Test_WriteFile(root + "/data/game-text/translations/labels/en.json", trfile::Catalog("en", "English", rows));
    setenv("QOR_MENU_LANG", "en", 1);
    setenv("QOR_SETTINGS", (root + "/qor_settings.txt").c_str(), 1);
    Test_MenuTextResetAll();
    std::vector<Bytes> strips, bands;
    for (const std::string &n : stage) strips.push_back(nffix::Strip(Dv(), n, 64));
    for (const char *n : kMainEntries) bands.push_back(nffix::Strip(Dv(), n, 32));
    const std::string f448 = MainArchive({{6, TexFile(nffix::Sheets(strips, 64, 9))}});
    const std::string sheets = TexFile(nffix::Sheets(bands, 32, 2));
    const std::string f449 = MainArchive({{5, sheets}, {6, sheets}});
    Test_WriteFile(root + "/data/phnqus1/00448.bin", f448);
    Test_WriteFile(root + "/data/phnqus1/00449.bin", f449);
    ml_set_file_for_test(ml_slot_of(448), static_cast<u32>(f448.size()), 0, false);
    ml_set_file_for_test(ml_slot_of(449), static_cast<u32>(f449.size()), 0, false);

    unsigned char *pics[2] = {};
    ASSERT_EQ(MenuLabels_MainItem((root + "/data").c_str(), pics), 1);
    for (unsigned char *p : pics) {
        EXPECT_GT(InkColumns(p), 60);
        free(p);
    }

    // The menu's texture: its palette holds the lettering's ink colours near the top.
    MenuText_PollResetForTest();
    GAddr image = Port_Addr(gMenuTex.image);
    memcpy(gMenuTex.entry + 60, &image, 4);
    for (unsigned j = 0; j < 256; j++) {
        const unsigned c = (j * 0x010101u) | (j ? 128u : 0u) << 24;
        memcpy(gMenuTex.image + 96 + 4 * j, &c, 4);
    }
    const GAddr entry = Port_Addr(gMenuTex.entry), out = Port_Addr(gMenuTex.out);
    {
        // The worker waits for the cutter meanwhile: the menu is answered at once and keeps its
        // own picture.
        std::lock_guard<std::mutex> busy(ml_cutter_lock());
        EXPECT_EQ(Port_MainItemLabel(entry, 0, out), 0);
        EXPECT_EQ(MenuText_ItemStateForTest(), 1);
    }
    for (int i = 0; i < 2000 && MenuText_ItemStateForTest() != 2; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(MenuText_ItemStateForTest(), 2);
    memset(gMenuTex.out, 0xEE, sizeof gMenuTex.out);
    EXPECT_EQ(Port_MainItemLabel(entry, 1, out), 1);
    int inked = 0;
    for (u8 v : gMenuTex.out) inked += v != 0;
    EXPECT_GT(inked, 500);
    EXPECT_EQ(Port_MainItemLabel(entry, 2, out), 0);
    EXPECT_EQ(Port_MainItemLabel(0x7FFFFFF0u, 0, out), 0);  // a record outside the memory image
    EXPECT_EQ(Port_MainItemLabel(entry, 0, 0x7FFFFFF0u), 0);
    MenuText_PollResetForTest();
    ml_reset_files_for_test();
    unsetenv("QOR_MENU_LANG");
    unsetenv("QOR_SETTINGS");
    Test_MenuTextResetAll();
}

TEST_P(MenuItemsTest, CutterTakesOnlyWholeWidthSheets) {
    // A narrow texture and a tall one are passed over; the rest are taken up to the wanted count.
    mlfix::Texture narrow = mlfix::Pattern(mlfix::kPsmT8, 256, 256, 3);
    mlfix::Texture wide;
    ASSERT_TRUE(nffix::Indexed(stageSheets[0], &wide));
    mlfix::Texture tall = mlfix::Pattern(mlfix::kPsmT8, 512, 512, 5);
    const std::string file = mlfix::TextureFile({narrow, tall, wide, wide, wide});
    const std::string screen = mlfix::Table({"pad!", file});
    MlCtx *ctx = ml_ctx_new();
    ASSERT_NE(ctx, nullptr);
    const MlBuf buf{reinterpret_cast<const u8 *>(screen.data()), screen.size()};
    std::lock_guard<std::mutex> lock(ml_cutter_lock());
    EXPECT_EQ(ml_cutter_sheets(ctx, buf, 2, 1, 2), 2);
    EXPECT_EQ(ml_cutter()->sheetCount[1], 2);
    EXPECT_EQ(0, memcmp(ml_cutter()->sheet[1][0], stageSheets[0].data(), stageSheets[0].size()));
    EXPECT_EQ(ml_cutter_sheets(ctx, buf, 1, 2, 2), 0);  // a part that is no texture file
    EXPECT_EQ(ml_cutter_sheets(ctx, buf, 9, 2, 2), 0);  // past the table
    ml_cutter_clear();
    ml_ctx_free(ctx);
}

INSTANTIATE_TEST_SUITE_P(Discs, MenuItemsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "English" : "Spanish"; });

TEST(MenuItemPixelsTest, TexelsTakeTheNearestPaletteEntryInClutOrder) {
    std::vector<unsigned> palette(256);
    for (unsigned j = 0; j < 256; j++) palette[j] = (j * 0x030507u & 0xFFFFFFu) | (j < 8 ? 0u : 128u) << 24;
    palette[3] = 0x00112233;  // the first entry with alpha 0 is entry 0
    struct Case {
        const char *what;
        uint32_t rgba;  // the texel, alpha 0..255
        int stored;
    };
    const uint32_t e12 = palette[12] & 0xFFFFFFu;
    const Case cases[] = {
        {"opaque, equal to entry 12", e12 | 0xFFu << 24, 20},
        {"clear, any colour", 0x00ABCDEFu, 0},
        {"opaque, equal to entry 200", (palette[200] & 0xFFFFFFu) | 0xFFu << 24, 208},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> pic(static_cast<size_t>(kMlItemBytes), 0), out(static_cast<size_t>(kMlItemPixels), 0xEE);
        memcpy(&pic[4 * 77], &c.rgba, 4);
        MenuLabels_ItemPixels(pic.data(), palette.data(), out.data());
        EXPECT_EQ(out[77], c.stored) << c.what;
        EXPECT_EQ(out[0], 0) << c.what;
    }
}
}  // namespace
