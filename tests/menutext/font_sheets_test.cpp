// Dialogue glyph sheets: registration, the taller layout, calibration, the redraw and the sprite
// mapping, with DejaVu Sans as the dialogue font.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/ui_text_extract.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/ui_text.h"
#include "support/menu_text_state.h"
#include "support/test_support.h"

namespace {
// Sheet k starts at cbp 10752 + 520 * k, so sheet 6 is at 13872. The tests pair each cbp with tbp
// = cbp + 8.
const unsigned kCbp0 = 10752, kCbpStep = 520;

struct Glyph {
    unsigned short code, u, v;
};
// Packs a cell into two 16-bit words: position in bits 0-9, size in bits 10-14, and one bit of the
// plane number in bit 15 of each. G('x', 24, 0, 8, 10, 1) gives u = 24 + 8192 + 32768 = 40984 and
// v = 10240. Nothing is masked, so a width or height above 31 would spill into the plane bit.
Glyph G(unsigned code, int x, int y, int w, int h, int plane = 0) {
    return Glyph{static_cast<unsigned short>(code), static_cast<unsigned short>(x | w << 10 | (plane & 1) << 15),
                 static_cast<unsigned short>(y | h << 10 | (plane >> 1) << 15)};
}

class FontSheetsTest : public ::testing::Test {
protected:
    std::string base;
    // The variables are set before Reset, so that what is read afterwards comes from this test's
    // own folders. A failed assertion here keeps the test body from running, since without the
    // chosen font its results would mean nothing.
    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const std::string fonts = base + "/fonts";
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        Test_WriteFile(fonts + "/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
        Test_WriteFile(fonts + "/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t2\n");
        setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        setenv("QOR_FONTS", fonts.c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        Reset();
        MenuText_SetSharedFont(1);
        ASSERT_EQ(MenuText_GetSharedFont(), 1);
    }
    // The variables go first, so that the state left by Reset cannot pick up this test's folders
    // again.
    void TearDown() override {
        for (const char *v : {"QOR_DATA", "QOR_SETTINGS", "QOR_FONTS", "QOR_MENU_LANG"}) unsetenv(v);
        Reset();
    }
    static void Reset() { Test_MenuTextResetAll(); }
    static void Register(int k, const std::vector<Glyph> &g, int lineHeight) {
        const unsigned cbp = kCbp0 + kCbpStep * static_cast<unsigned>(k);
        MenuText_RegisterGlyphs(cbp + 8, cbp, g.data(), static_cast<int>(g.size()), lineHeight);
    }
    // The tests read r[0] and r[1] as the cell's place in the new layout, r[3] as its height
    // there, r[4] and r[5] as the rows added above and below, and r[6] and r[7] as the layout's
    // width and height.
    struct Mapped {
        int ok;
        float r[8];
    };
    // The plane is added to cbp only; tbp stays that of the sheet. The corners are in texels, and
    // the exact ones lie half a texel past the cell's edges: a cell at 0 that is 30 wide runs from
    // 0.5 to 30.5.
    static Mapped Map(int k, int plane, unsigned w, unsigned h, float u0, float v0, float u1, float v1) {
        Mapped m{};
        const unsigned cbp = kCbp0 + kCbpStep * static_cast<unsigned>(k);
        m.ok = MenuText_MapGlyph(cbp + 8, cbp + static_cast<unsigned>(plane), w, h, u0, v0, u1, v1, m.r);
        return m;
    }
};

struct Registration {
    const char *what;
    unsigned tbpMinusCbp;
    int k, count, lineHeight;
    bool taken;
};
// The refused rows differ from the accepted "sheet 0" in one value each, so a wrong result points
// at one check.
const Registration kRegistrations[] = {
    {"sheet 0", 8, 0, 1, 16, true},       {"sheet 6", 8, 6, 1, 16, true},
    {"sheet 7", 8, 7, 1, 16, false},      {"tbp not cbp + 8", 16, 0, 1, 16, false},
    {"no glyphs", 8, 0, 0, 16, false},    {"line height 0", 8, 0, 1, 0, false},
    {"line height 65", 8, 0, 1, 65, false},
};

TEST_F(FontSheetsTest, RegistrationsOutsideTheSevenSheetsAreIgnored) {
    const Glyph g = G('H', 0, 0, 8, 12);
    for (const Registration &r : kRegistrations) {
        // Several refused rows use the address of sheet 0, which the first row registers. Without
        // a reset on each pass that earlier registration could answer for them.
        MenuText_StartResetForTest();
        const unsigned cbp = kCbp0 + kCbpStep * static_cast<unsigned>(r.k);
        MenuText_RegisterGlyphs(cbp + r.tbpMinusCbp, cbp, &g, r.count, r.lineHeight);
        EXPECT_EQ(MenuText_IsSharedTexture(cbp + r.tbpMinusCbp, cbp), r.taken ? 1 : 0) << r.what;
        if (!r.taken) continue;
        EXPECT_EQ(MenuText_IsSharedTexture(cbp + 8, cbp + 3), 1) << "the fourth plane";
        EXPECT_EQ(MenuText_IsSharedTexture(cbp + 8, cbp + 4), 0);
    }
    // The last row of the table was refused after a reset, so sheet 0 is free here and the 0 below
    // is the answer to the null table alone.
    MenuText_RegisterGlyphs(kCbp0 + 8, kCbp0, nullptr, 1, 16);
    EXPECT_EQ(MenuText_IsSharedTexture(kCbp0 + 8, kCbp0), 0);
}

TEST_F(FontSheetsTest, TheSameTableTwiceKeepsTheGeneration) {
    std::vector<Glyph> g = {G('H', 0, 0, 8, 12), G('a', 8, 0, 8, 12)};
    Register(0, g, 16);
    const unsigned gen = MenuText_SharedGeneration();
    const unsigned key = MenuText_TexKey(64, 64, 1, kCbp0 + 8, kCbp0, 2);
    EXPECT_NE(key, 0u);
    EXPECT_EQ(MenuText_WantsTexture(64, 64, 1, kCbp0 + 8, kCbp0), 1);
    EXPECT_EQ(MenuText_WantsTexture(64, 64, 1, kCbp0 + 16, kCbp0), 0);
    // Registering equal contents again must leave both the generation and the texture key as they
    // were.
    Register(0, g, 16);
    EXPECT_EQ(MenuText_SharedGeneration(), gen);
    EXPECT_EQ(MenuText_TexKey(64, 64, 1, kCbp0 + 8, kCbp0, 2), key);
    // One changed code is enough for a new generation and key, even though the cells keep their
    // places.
    g[1].code = 'b';
    Register(0, g, 16);
    EXPECT_NE(MenuText_SharedGeneration(), gen);
    EXPECT_NE(MenuText_TexKey(64, 64, 1, kCbp0 + 8, kCbp0, 2), key);
    // Without a dialogue font the key is 0 and the texture is not wanted, although the sheet was
    // registered.
    MenuText_SetSharedFont(0);
    EXPECT_EQ(MenuText_TexKey(64, 64, 1, kCbp0 + 8, kCbp0, 2), 0u);
    EXPECT_EQ(MenuText_WantsTexture(64, 64, 1, kCbp0 + 8, kCbp0), 0);
}

TEST_F(FontSheetsTest, PackedRowsPastTheSheetGiveTheNextPowerOfTwo) {
    // 30-wide cells, two a shelf, 22 rows a shelf: 28 glyphs need 308 rows.
    std::vector<Glyph> g(28, G(0x7F, 0, 0, 30, 20));
    // The 28 entries name the same source cell, yet each takes its own room: 14 shelves of 22 rows
    // are 308, past the sheet's 256, so the height becomes 512. The result at 1, 1 is the first
    // place, one texel in from the corner.
    Register(1, g, 20);
    const Mapped m = Map(1, 0, 64, 256, 0.5f, 0.5f, 30.5f, 20.5f);
    ASSERT_EQ(m.ok, 1);
    EXPECT_EQ(m.r[6], 64);
    EXPECT_EQ(m.r[7], 512);
    EXPECT_EQ(m.r[0], 1);
    EXPECT_EQ(m.r[1], 1);
}

TEST_F(FontSheetsTest, LettersAboveOrBelowTheCellGetRoomAndMapToIt) {
    // Cap and baseline 10 (the H cell): "É" rises above the cell, "g" hangs below it.
    Register(2, {G('H', 0, 0, 8, 10), G(0xC9, 8, 0, 8, 10), G('g', 16, 0, 8, 10), G('x', 24, 0, 8, 10, 1)}, 12);
    const Mapped h = Map(2, 0, 64, 64, 0.5f, 0.5f, 8.5f, 10.5f);
    ASSERT_EQ(h.ok, 1);
    EXPECT_EQ(h.r[3], 10);
    EXPECT_EQ(h.r[4], 0);
    EXPECT_EQ(h.r[5], 0);
    // How many rows are added depends on the font's outlines, so only the bounds and the sum are
    // checked: the new height is the old 10 plus the rows above and below.
    const Mapped e = Map(2, 0, 64, 64, 8.5f, 0.5f, 16.5f, 10.5f);
    ASSERT_EQ(e.ok, 1);
    EXPECT_GT(e.r[4], 0) << "room above";
    EXPECT_LE(e.r[4], 64);
    EXPECT_EQ(e.r[3], 10 + e.r[4] + e.r[5]);
    const Mapped gl = Map(2, 0, 64, 64, 16.5f, 0.5f, 24.5f, 10.5f);
    ASSERT_EQ(gl.ok, 1);
    EXPECT_GT(gl.r[5], 0) << "room below";
    // The rectangle and sheet are right but the cell was registered on plane 1, so plane 0 must
    // not find it. The next line asks for the same rectangle on plane 1.
    EXPECT_EQ(Map(2, 0, 64, 64, 24.5f, 0.5f, 32.5f, 10.5f).ok, 0) << "another plane's glyph";
    EXPECT_EQ(Map(2, 1, 64, 64, 24.5f, 0.5f, 32.5f, 10.5f).ok, 1);
}

// Offsets in texels from the exact corners of the cell, with the expected answer.
struct Uv {
    float du0, dv0, du1, dv1;
    bool mapped;
};
TEST_F(FontSheetsTest, SpritesMatchTheirCellWithinAHundredthOfATexel) {
    Register(3, {G('H', 4, 6, 8, 10)}, 12);
    // The exact corners are 4.5, 6.5, 12.5 and 16.5. A shift of 0.009 still matches and one of
    // 0.02 does not, be it at both corners or at one; the last row is a sprite one row too tall.
    const Uv uvs[] = {{0, 0, 0, 0, true},         {0.009f, 0, 0.009f, 0, true}, {0.02f, 0, 0.02f, 0, false},
                      {0, -0.02f, 0, -0.02f, false}, {0, 0, 0.02f, 0, false},      {0, 0, 0, 1, false}};
    for (const Uv &uv : uvs)
        EXPECT_EQ(Map(3, 0, 64, 64, 4.5f + uv.du0, 6.5f + uv.dv0, 12.5f + uv.du1, 16.5f + uv.dv1).ok, uv.mapped ? 1 : 0)
            << uv.du0 << " " << uv.dv0 << " " << uv.du1 << " " << uv.dv1;
    // The first call fails for its null result pointer. The second passes a real array, so its
    // failure comes from the width of 2048.
    float r[8];
    EXPECT_EQ(MenuText_MapGlyph(kCbp0 + kCbpStep * 3 + 8, kCbp0 + kCbpStep * 3, 64, 64, 4.5f, 6.5f, 12.5f, 16.5f, nullptr),
              0);
    EXPECT_EQ(MenuText_MapGlyph(kCbp0 + kCbpStep * 3 + 8, kCbp0 + kCbpStep * 3, 2048, 64, 4.5f, 6.5f, 12.5f, 16.5f, r),
              0);
}

// A 64 x 32 sheet whose H cell (8 x 12 at 0,0) has ink on rows 2..9.
std::vector<unsigned> InkedSheet(unsigned w, unsigned h) {
    std::vector<unsigned> px(static_cast<size_t>(w) * h, 0);
    // The ink stays inside the H cell: 8 rows ending above row 10, which is where the cap height
    // of 8 and the baseline of 10 come from. The other pixels stay fully transparent.
    for (unsigned y = 2; y < 10; y++)
        for (unsigned x = 1; x < 7; x++) px[y * w + x] = 0x80u << 24 | 0x203040;
    return px;
}

TEST_F(FontSheetsTest, TheRedrawCalibratesAndDrawsInTheInkColour) {
    Register(4, {G('H', 0, 0, 8, 12), G('a', 8, 0, 8, 12)}, 12);
    // Taken after the registration, so the one step that follows is due to the calibration in the
    // first redraw.
    const unsigned gen = MenuText_SharedGeneration();
    const std::vector<unsigned> px = InkedSheet(64, 32);
    const unsigned tbp = kCbp0 + kCbpStep * 4 + 8, cbp = kCbp0 + kCbpStep * 4;
    unsigned w = 0, h = 0;
    unsigned *out = MenuText_RenderGlyphs(px.data(), 64, 32, tbp, cbp, 2, &w, &h);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(MenuText_SharedGeneration(), gen + 1) << "calibrated once";
    EXPECT_EQ(w, 128u);
    // Calibrated: cap 8, baseline 10; the H rect.
    const Mapped m = Map(4, 0, 64, 32, 0.5f, 0.5f, 8.5f, 12.5f);
    ASSERT_EQ(m.ok, 1);
    EXPECT_EQ(h, static_cast<unsigned>(m.r[7]) * 2);
    // Pixels with alpha 0 are skipped, as their colour does not show. The others must carry the
    // sheet's ink colour, with only the alpha varying up to 128.
    unsigned inked = 0, maxA = 0;
    for (unsigned i = 0; i < w * h; i++) {
        const unsigned a = out[i] >> 24;
        if (a > maxA) maxA = a;
        if (a) {
            inked++;
            EXPECT_EQ(out[i] & 0xFFFFFF, 0x203040u);
        }
    }
    EXPECT_GT(inked, 20u);
    EXPECT_LE(maxA, 128u) << "console alpha";
    // The returned picture belongs to the caller, who releases it with free.
    free(out);
    unsigned *again = MenuText_RenderGlyphs(px.data(), 64, 32, tbp, cbp, 2, &w, &h);
    EXPECT_EQ(MenuText_SharedGeneration(), gen + 1) << "calibration is once a registration";
    free(again);

    for (int scale : {0, 5})
        EXPECT_EQ(MenuText_RenderGlyphs(px.data(), 64, 32, tbp, cbp, scale, &w, &h), nullptr) << scale;
    // cbp + 4 is one past the fourth plane, so it belongs to no sheet.
    EXPECT_EQ(MenuText_RenderGlyphs(px.data(), 64, 32, tbp, cbp + 4, 2, &w, &h), nullptr);
    MenuText_SetSharedFont(0);
    EXPECT_EQ(MenuText_RenderGlyphs(px.data(), 64, 32, tbp, cbp, 2, &w, &h), nullptr) << "no dialogue font";
}

TEST_F(FontSheetsTest, ARedrawTooLargeForItsScaleIsRefused) {
    // 31 cells a 33-row shelf on a 1,024-wide sheet: 2,000 cells need a 4,096-row layout.
    std::vector<Glyph> g = {G('H', 0, 0, 8, 12)};
    // 31 is the largest size that fits the five bits in G. With a border the cells take 33 texels,
    // so 31 fit across 1,024; about 65 shelves of 33 rows pass 2,048, and the next power of two is
    // 4,096.
    for (int i = 0; i < 2000; i++) g.push_back(G(0x7F, 0, 0, 31, 31));
    Register(5, g, 12);
    const std::vector<unsigned> px = InkedSheet(1024, 64);
    const unsigned tbp = kCbp0 + kCbpStep * 5 + 8, cbp = kCbp0 + kCbpStep * 5;
    unsigned w = 0, h = 0;
    // Scale 4 would mean a picture of 4,096 x 16,384. The same sheet at scale 1 is 1,024 x 4,096
    // and is drawn, so it is the size that is refused and not the sheet.
    EXPECT_EQ(MenuText_RenderGlyphs(px.data(), 1024, 64, tbp, cbp, 4, &w, &h), nullptr);
    unsigned *out = MenuText_RenderGlyphs(px.data(), 1024, 64, tbp, cbp, 1, &w, &h);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 4096u);
    free(out);
}
}  // namespace
