// The renderer's texture hooks over a small label catalogue: which textures are wanted, their cache
// keys, labels redrawn with the menu and battle fonts, the battle ink box, and the row cache.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/menu_label.h"
#include "menutext/menu_labels.h"
#include "menutext/menu_text_state.h"
#include "support/menu_text_state.h"
#include "support/name_sheet_files.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
constexpr unsigned kW = 128, kH = 32;
constexpr unsigned kWide = 3;  // sheets of eight 512 x 64 labels: more rows than the cache holds at scale 4
constexpr unsigned kGapW = 128, kGapH = 64;
constexpr unsigned kInk = 0x80C8C8C8u, kEdge = 0x80281010u;

// A texture with two blocks of lettering: the menu label's on the left, the battle label's on the
// right.
std::vector<unsigned> Sheet(unsigned seed) {
    std::vector<unsigned> px(kW * kH, 0);
    for (unsigned y = 8; y < 25; y++)
        for (unsigned x = 10; x < 41; x++) px[y * kW + x] = x == 10 || y == 8 ? kEdge : kInk;
    for (unsigned y = 10; y < 23; y++)
        for (unsigned x = 70; x < 101; x++) px[y * kW + x] = kInk;
    px[0] = seed;
    return px;
}

u64 Digest(const std::vector<unsigned> &px) {
    return ml_fnv(reinterpret_cast<const u8 *>(px.data()), px.size() * 4);
}

std::string Line(u64 hash, int w, int h, int y, int rowH, int x, int rowW, int art, int battle, const char *id) {
    char line[600];
    snprintf(line, sizeof line,
             "%016llx\t%d\t%d\t%d\t%d\t20\t26\t1\t8\t1000\t%d\t%d\t%d\tffffff\tc0c0c0\t000000\t0\t202020\t0\t2000\t0\t"
             "000000\t1\t202020\t0\tffffff\t202020\t0\t0\t%d\t%s\n",
             static_cast<unsigned long long>(hash), w, h, y, rowH, x, rowW, art, battle, id);
    return line;
}

class MenuTextRenderTest : public ::testing::Test {
protected:
    std::string base, labels;
    std::vector<unsigned> sheet = Sheet(0);
    void SetUp() override {
        ASSERT_TRUE(nffix::Face().ok) << "DejaVu Sans (fonts-dejavu-core) is needed";
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        labels = base + "/gamedata/game-text";
        setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        setenv("QOR_FONTS", (base + "/fonts").c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        Test_WriteFile(base + "/fonts/fonts.tsv", "dv.ttf\tDejaVu\t7\n");
        ASSERT_EQ(symlink(nffix::DejaVuPath(), (base + "/fonts/dv.ttf").c_str()), 0);
        std::vector<trfile::Entry> rows = trfile::LabelRows("");
        rows.push_back({"menu-x/0/0", "Menu", "Menu"});
        rows.push_back({"combo-x/0/0", "99", "42"});
        for (const char *id : {"gap/0/0", "gap/0/1", "gap/0/2", "gap/0/3", "gap/0/5", "gap/0/6"})
            rows.push_back({id, "Gap", "Gap 7"});
        rows.push_back({"gap/0/4", "Gap", "Dup 9"});
        for (int i = 0; i < 8 * static_cast<int>(kWide); i++) rows.push_back({"wide/0/" + std::to_string(i), "Wide label", "Wide lettering of the label number " + std::to_string(i)});
        Test_WriteFile(labels + "/translations/labels/en.json", trfile::Catalog("en", "English", rows));
        std::string list = "# QOR menu text v13: test\n";
        list += Line(Digest(sheet), kW, kH, 0, 32, 0, 64, 31, 0, "menu-x/0/0");
        list += Line(Digest(sheet), kW, kH, 0, 32, 64, 64, 31, 1, "combo-x/0/0");
        // Labels that leave some of their sheet as it is, overlap (the later drawn over the earlier),
        // one too narrow to be drawn (its art stays), a battle label fitted to its ink box, a later
        // label of the first one's rectangle and one inside a later larger one.
        const u64 gaps = Digest(gapSheet);
        list += Line(gaps, kGapW, kGapH, 4, 28, 8, 60, 0, 0, "gap/0/0");
        list += Line(gaps, kGapW, kGapH, 16, 32, 40, 64, 0, 0, "gap/0/1");
        list += Line(gaps, kGapW, kGapH, 32, 32, 2, 60, 50, 1, "gap/0/3");
        list += Line(gaps, kGapW, kGapH, 4, 28, 8, 60, 0, 0, "gap/0/4");
        list += Line(gaps, kGapW, kGapH, 0, 28, 104, 24, 0, 0, "gap/0/5");
        list += Line(gaps, kGapW, kGapH, 0, 32, 102, 26, 0, 0, "gap/0/6");
        list += Line(gaps, kGapW, kGapH, 38, 26, 108, 17, 0, 0, "gap/0/2");
        for (unsigned t = 0; t < kWide; t++) {
            wide[t] = Wide(t + 1);
            for (int i = 0; i < 8; i++)
                list += Line(Digest(wide[t]), 512, 512, 64 * i, 64, 0, 512, 480, 0, ("wide/0/" + std::to_string(t * 8 + i)).c_str());
        }
        Test_WriteFile(labels + "/labels.tsv", list);
        Test_MenuTextResetAll();
    }
    void TearDown() override {
        for (const char *v : {"QOR_DATA", "QOR_SETTINGS", "QOR_FONTS", "QOR_MENU_LANG"}) unsetenv(v);
        Test_MenuTextResetAll();
    }
    std::vector<unsigned> wide[kWide];
    std::vector<unsigned> gapSheet = Gaps();
    // Every texel a colour of its own (alpha up to 128), so each one left as it was shows.
    static std::vector<unsigned> Gaps() {
        std::vector<unsigned> px(kGapW * kGapH);
        unsigned v = 12345;
        for (unsigned &p : px) {
            v = v * 1103515245u + 12345u;
            p = (v >> 8 & 0xFFFFFF) | ((v >> 24) % 129) << 24;
        }
        return px;
    }
    static std::vector<unsigned> Wide(unsigned seed) {
        std::vector<unsigned> px(512 * 512, 0);
        for (unsigned y = 0; y < 512; y++)
            for (unsigned x = 20; x < 300; x++)
                if (y % 64 > 20 && y % 64 < 44) px[y * 512 + x] = kInk;
        px[0] = seed;
        return px;
    }
    struct Out {
        std::vector<unsigned> px;
        unsigned w = 0, h = 0;
    };
    static Out Render(const std::vector<unsigned> &in, unsigned w, unsigned h, int scale) {
        Out o;
        MenuText_NewTexture();
        unsigned *p = MenuText_Render(in.data(), w, h, 1, scale, &o.w, &o.h);
        if (p) o.px.assign(p, p + static_cast<size_t>(o.w) * o.h);
        free(p);
        return o;
    }
};

// The pixels of a rectangle of the output differ from the enlarged input.
bool Changed(const std::vector<unsigned> &out, const std::vector<unsigned> &in, int scale, unsigned x0, unsigned x1) {
    for (unsigned y = 0; y < kH * scale; y++)
        for (unsigned x = x0 * scale; x < x1 * scale; x++)
            if (out[y * kW * scale + x] != in[(y / scale) * kW + x / scale]) return true;
    return false;
}

TEST_F(MenuTextRenderTest, AllOriginalWantsNothingAndKeysByTheEpoch) {
    EXPECT_EQ(MenuText_WantsTexture(kW, kH, 1, 0, 0), 0);
    unsigned epoch = 0;
    {
        MenuTextLock g;
        epoch = MenuLabels_EpochLocked();
    }
    for (int indexed : {0, 1}) EXPECT_EQ(MenuText_TexKey(kW, kH, indexed, 0, 0, 2), indexed ? epoch * 0x9E3779B9u : 0u);
    EXPECT_EQ(Render(sheet, kW, kH, 2).px.size(), 0u);
}

TEST_F(MenuTextRenderTest, LabelsAreRedrawnWithTheirOwnUsesFont) {
    MenuText_SetFont(1);
    MenuText_SetBattleFont(1);
    ASSERT_EQ(MenuText_GetFont(), 1);
    ASSERT_EQ(MenuText_GetBattleFont(), 1);
    EXPECT_EQ(MenuText_WantsTexture(kW, kH, 1, 0, 0), 1);
    EXPECT_EQ(MenuText_WantsTexture(kW, kH, 0, 0, 0), 0) << "only indexed textures hold labels";
    EXPECT_EQ(MenuText_WantsTexture(kW * 2, kH, 1, 0, 0), 0) << "no label of this size";
    const unsigned key = MenuText_TexKey(kW, kH, 1, 0, 0, 2);
    EXPECT_NE(MenuText_TexKey(kW, kH, 1, 0, 0, 3), key);

    const Out both = Render(sheet, kW, kH, 2);
    ASSERT_EQ(both.w, kW * 2);
    ASSERT_EQ(both.h, kH * 2);
    EXPECT_TRUE(Changed(both.px, sheet, 2, 0, 64));
    EXPECT_TRUE(Changed(both.px, sheet, 2, 64, 128));
    // The battle lettering fills exactly the disc's ink box (70..100 x 10..22, doubled).
    unsigned x0 = 999, x1 = 0, y0 = 999, y1 = 0;
    for (unsigned y = 0; y < kH * 2; y++)
        for (unsigned x = 128; x < 256; x++)
            if ((both.px[y * 256 + x] >> 24) > 4) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    EXPECT_EQ(x0, 140u);
    EXPECT_EQ(x1, 201u);
    EXPECT_EQ(y0, 20u);
    EXPECT_EQ(y1, 45u);

    // A battle font alone changes the battle label only.
    MenuText_SetFont(0);
    EXPECT_NE(MenuText_TexKey(kW, kH, 1, 0, 0, 2), key);
    const Out battle = Render(sheet, kW, kH, 2);
    ASSERT_EQ(battle.w, kW * 2);
    EXPECT_FALSE(Changed(battle.px, sheet, 2, 0, 64));
    EXPECT_TRUE(Changed(battle.px, sheet, 2, 64, 128));

    // A texture of a catalogued size whose digest matches no label stays as it is.
    EXPECT_EQ(Render(Sheet(7), kW, kH, 2).px.size(), 0u);
    EXPECT_EQ(Render(sheet, kW, kH, 5).px.size(), 0u) << "scale out of range";
}

TEST_F(MenuTextRenderTest, BattleSheetsAreKnownByDigest) {
    struct Case {
        const char *what;
        std::vector<unsigned> px;
        unsigned w, h;
        int indexed, battle, may;
    };
    const Case cases[] = {
        {"the battle sheet", sheet, kW, kH, 1, 1, 1},
        {"another picture of the size", Sheet(3), kW, kH, 1, 0, 1},
        {"not indexed", sheet, kW, kH, 0, 0, 0},
        {"menu labels only", wide[0], 512, 512, 1, 0, 0},
    };
    for (const Case &c : cases) {
        MenuText_NewTexture();
        EXPECT_EQ(MenuText_IsBattleTexture(c.px.data(), c.w, c.h, c.indexed), c.battle) << c.what;
        EXPECT_EQ(MenuText_MayHaveBattleTexture(c.w, c.h, c.indexed), c.may) << c.what;
    }
}

u64 Digest(const std::vector<unsigned> &px, unsigned w, unsigned h) {
    u64 d = Digest(px);
    for (unsigned side : {w, h}) d = (d ^ side) * 0x100000001B3ull;
    return d;
}

// A sheet drawn again from cached rows equals its first drawing byte for byte, and the pixels of
// either are the ones recorded: enlarged texels around and under the labels, rows drawn over
// each other in catalogue order, the battle lettering in its ink box.
TEST_F(MenuTextRenderTest, CachedRedrawEqualsTheFirstAndItsRecordedPixels) {
    MenuText_SetFont(1);
    MenuText_SetBattleFont(1);
    ASSERT_EQ(MenuText_GetFont(), 1);
    ASSERT_EQ(MenuText_GetBattleFont(), 1);
    struct Case {
        const char *what;
        const std::vector<unsigned> &px;
        unsigned w, h;
        int scale;
        u64 digest;
    };
    const Case cases[] = {
        {"gaps at 1", gapSheet, kGapW, kGapH, 1, 0xf6bd3dab59421e8a},
        {"gaps at 2", gapSheet, kGapW, kGapH, 2, 0xac68cd9eebfb24a8},
        {"gaps at 3", gapSheet, kGapW, kGapH, 3, 0xadfeb963bf9c93b2},
        {"gaps at 4", gapSheet, kGapW, kGapH, 4, 0xe71b321e76dbb175},
        {"menu and battle at 3", sheet, kW, kH, 3, 0x86e55a59d39f54dc},
        {"eight wide rows at 4", wide[0], 512, 512, 4, 0x320c8fbd8cadd981},
    };
    for (const Case &c : cases) {
        const Out first = Render(c.px, c.w, c.h, c.scale);
        ASSERT_EQ(first.w, c.w * c.scale) << c.what;
        ASSERT_EQ(first.h, c.h * c.scale) << c.what;
        const Out again = Render(c.px, c.w, c.h, c.scale);
        EXPECT_TRUE(again.w == first.w && again.h == first.h && again.px == first.px) << c.what;
        EXPECT_EQ(Digest(first.px, first.w, first.h), c.digest)
            << c.what << std::hex << " 0x" << Digest(first.px, first.w, first.h);
    }
    // The label too narrow to draw keeps the enlarged art of its sheet; the others were redrawn.
    const Out gaps = Render(gapSheet, kGapW, kGapH, 2);
    ASSERT_EQ(gaps.w, kGapW * 2);
    auto redrawn = [&](unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
        int n = 0;
        for (unsigned y = 2 * y0; y < 2 * y1; y++)
            for (unsigned x = 2 * x0; x < 2 * x1; x++)
                n += gaps.px[y * gaps.w + x] != gapSheet[(y / 2) * kGapW + x / 2];
        return n;
    };
    EXPECT_GT(redrawn(8, 4, 40, 16), 0);
    EXPECT_GT(redrawn(40, 16, 104, 32), 0);
    EXPECT_GT(redrawn(2, 48, 62, 64), 0);
    EXPECT_EQ(redrawn(62, 48, 108, 64), 0);
    for (unsigned y = 76; y < 128; y++)
        for (unsigned x = 216; x < 250; x++)
            ASSERT_EQ(gaps.px[y * gaps.w + x], gapSheet[(y / 2) * kGapW + x / 2]) << x << "," << y;
}

TEST_F(MenuTextRenderTest, RowCacheKeepsItsBudgetAndAFontChangeEmptiesIt) {
    MenuText_SetFont(1);
    ASSERT_EQ(MenuText_GetFont(), 1);
    int rows = 0;
    ASSERT_EQ(Render(wide[0], 512, 512, 4).w, 2048u);
    MenuText_RowCacheBytesForTest(&rows);
    EXPECT_EQ(rows, 8);
    for (unsigned t = 1; t < kWide; t++) ASSERT_EQ(Render(wide[t], 512, 512, 4).w, 2048u);
    const size_t held = MenuText_RowCacheBytesForTest(&rows);
    EXPECT_LE(held, 24u << 20);
    EXPECT_LT(rows, static_cast<int>(8 * kWide)) << "some rows were evicted";
    // The oldest went first: the newest sheet again finds all its rows.
    ASSERT_EQ(Render(wide[kWide - 1], 512, 512, 4).w, 2048u);
    int rowsAgain = 0;
    EXPECT_EQ(MenuText_RowCacheBytesForTest(&rowsAgain), held);
    EXPECT_EQ(rowsAgain, rows);
    MenuText_SetFont(0);
    EXPECT_EQ(MenuText_RowCacheBytesForTest(&rows), 0u);
    EXPECT_EQ(rows, 0);
}
}  // namespace
