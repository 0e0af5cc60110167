// Label rows drawn with DejaVu Sans: console alpha, the empty colour around the drawn area, the
// automatic outline width, the soft shadow's offset, the fit to the disc art's width, refused texts,
// the paste and the distance transform.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/font_face.h"
#include "menutext/menu_label.h"
#include "menutext/menu_text_state.h"
#include "port/menutext/menu_text.h"
#include "support/menu_text_state.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
// Builds MenuLabel values, draws them with menu_text_row and checks the resulting MenuTextRow,
// which holds a drawn area, its pixels and the colour for everything around it. Most checks spread
// the row over its whole rectangle with row_paste and read the alpha from the top byte of each
// pixel; the digest tests hash the row itself. The menu tests share one open font face, while the
// battle tests pass a null face, set up a data folder of their own and draw under MenuTextLock.
// Whoever receives a drawn row frees its px.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FNV-1a over a row's placement, empty colour and pixels: the exact output, in one number.
unsigned long long RowDigest(const MenuTextRow &row) {
    // The xor comes before the multiplication, so the order of the bytes counts as well as their
    // values.
    unsigned long long h = 0xCBF29CE484222325ull;
    auto add = [&h](const void *p, size_t n) {
        for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const unsigned char *>(p)[i]) * 0x100000001B3ull;
    };
    // The five numbers go through one int array so that no struct padding reaches the hash. They
    // are hashed in the machine's own byte order, which the recorded digests therefore depend on.
    const int head[5] = {row.x, row.y, row.w, row.h, static_cast<int>(row.empty)};
    add(head, sizeof head);
    if (row.px) add(row.px, static_cast<size_t>(row.w) * row.h * 4);
    return h;
}

// The face is opened once for a whole suite. The parameterised fixtures below inherit this and run
// as suites of their own, so the shared static face is closed and opened again between them.
class RowTest : public ::testing::Test {
protected:
    static FontFace face;
    // FontFace_Open gives null on success and otherwise a value that makes this assertion fail.
    static void SetUpTestSuite() { ASSERT_EQ(FontFace_Open(&face, kDejaVu), nullptr) << "fonts-dejavu-core is needed"; }
    static void TearDownTestSuite() { FontFace_Close(&face); }

    // A plain label whose letter height and baseline follow the row height: 32 gives a cap of 16
    // and a baseline of 24. Fields not set here stay zero, so a test switches on only the effects
    // it names.
    static MenuLabel Label(const char *text, int rowWidth = 128, int rowHeight = 32) {
        MenuLabel l{};
        l.width = 256;
        l.height = 64;
        l.rowWidth = rowWidth;
        l.rowHeight = rowHeight;
        l.cap = rowHeight / 2;
        l.baseline = rowHeight * 3 / 4;
        l.margin = 2;
        l.widthMilli = 1000;
        l.top = 0xFFFFFF;
        l.bottom = 0xC08040;
        l.outline = 0x102030;
        // Differs from the upper outline colour on purpose for the checks: the empty colour has to
        // equal this one.
        l.outlineBottom = 0x302010;
        // -1 asks for the automatic outline width; zero or more is a fixed width.
        l.outlineMilli = -1;
        l.shadow = 1;
        snprintf(l.text, sizeof l.text, "%s", text);
        return l;
    }
    // The row pasted into its whole rectangle.
    static std::vector<unsigned> Full(const MenuLabel &l, int r, MenuTextRow *row = nullptr) {
        MenuTextRow local;
        MenuTextRow &rw = row ? *row : local;
        EXPECT_EQ(menu_text_row(&face, &l, r, &rw), 1) << l.text;
        // The filler is neither an empty colour nor a console alpha, so a pixel that row_paste
        // leaves out shows up in the comparisons.
        std::vector<unsigned> px(static_cast<size_t>(l.rowWidth * r) * l.rowHeight * r, 0xDEADBEEF);
        row_paste(px.data(), l.rowWidth * r, 0, 0, l.rowWidth * r, l.rowHeight * r, &rw);
        if (!row) free(rw.px);
        return px;
    }
    static int Alpha(unsigned p) { return static_cast<int>(p >> 24); }
};
FontFace RowTest::face;

TEST_F(RowTest, AlphaStaysConsoleAndOutsideTheDrawnAreaIsEmpty) {
    for (int r = 1; r <= 4; r++) {
        MenuLabel l = Label("Menu Wg");
        // Italic is drawn at r 3 only and the outer band at r 2 only; r 1 and r 4 draw the plain
        // style.
        l.italic = r == 3;
        l.outerMilli = r == 2 ? 1500 : 0;
        l.outerColor = 0x808080;
        MenuTextRow row;
        const std::vector<unsigned> px = Full(l, r, &row);
        ASSERT_NE(row.px, nullptr);
        EXPECT_EQ(row.empty, 0x302010u) << "the outline colour at alpha 0";
        int most = 0;
        for (int y = 0; y < l.rowHeight * r; y++)
            for (int x = 0; x < l.rowWidth * r; x++) {
                const unsigned p = px[static_cast<size_t>(y) * l.rowWidth * r + x];
                most = std::max(most, Alpha(p));
                // The drawn area is half open: with x 10 and w 5 it covers columns 10 to 14.
                const bool inside = x >= row.x && x < row.x + row.w && y >= row.y && y < row.y + row.h;
                if (!inside) {
                    // A fatal check, so that a wrong fill stops at its first pixel instead of
                    // reporting thousands.
                    ASSERT_EQ(p, row.empty) << x << "," << y << " at r " << r;
                }
            }
        // Equality checks both sides: some pixel reaches full opacity and none goes beyond it.
        EXPECT_EQ(most, 127) << "opaque is 127, never 128";
        free(row.px);
    }
}

TEST_F(RowTest, TheSameLabelDrawsTheSamePixels) {
    MenuLabel l = Label("Again");
    l.bevelMilli = 1000;
    l.bevelLight = 0xA86C5B;
    l.bevelDark = 0x180603;
    l.outerMilli = 2000;
    l.depthMilli = 1500;
    l.shadow = 2;
    // Both calls draw from scratch with bevel, depth, outer band and soft shadow on, so a result
    // that depended on leftover memory or earlier drawing could differ here.
    EXPECT_EQ(Full(l, 2), Full(l, 2));
}

// Exact pixels of rows in each style, recorded before the drawing was made faster: any change
// of output is a change of these numbers.
TEST_F(RowTest, StylesDrawTheirRecordedPixels) {
    struct Case {
        const char *name;
        int r;
        // The lambdas capture nothing, which lets them convert to this plain function pointer.
        // Each changes only some fields; the others keep the values from Label.
        void (*style)(MenuLabel &);
        unsigned long long digest;
    };
    const Case cases[] = {
        {"bevel, outer band, shadow (the benchmark's)", 4,
         [](MenuLabel &l) {
             // At r 4 this row's rectangle is 2048 by 256 pixels, the largest of the cases.
             l.rowWidth = 512, l.rowHeight = 64, l.cap = 30, l.baseline = 46, l.center = 1, l.margin = 8;
             l.top = 0xFFBE2F, l.bottom = 0xFF2222, l.outline = 0x7C3025, l.outlineBottom = 0x64180C;
             l.outlineMilli = 3000, l.outerMilli = 2000, l.outerColor = 0xFFEED8;
             l.bevelMilli = 1000, l.bevelLight = 0xA86C5B, l.bevelDark = 0x180603;
             snprintf(l.text, sizeof l.text, "Replacement lettering of a stage name");
         },
         0x1f9f85e41e4ab221},
        {"outline gradient, automatic border", 1, [](MenuLabel &) {}, 0x8e3c2200fa6d9551},
        {"italic, outer band, soft shadow", 3,
         [](MenuLabel &l) {
             l.italic = 1, l.outerMilli = 1500, l.outerColor = 0x808080, l.shadow = 2;
         },
         0x735c6b3679dca24f},
        {"middle colour, depth, bevel, soft shadow", 2,
         [](MenuLabel &l) {
             l.hasMiddle = 1, l.middleColor = 0x40E0A0, l.midGradient = 1, l.depthMilli = 1500, l.shadow = 2;
             l.bevelMilli = 1000, l.bevelLight = 0xA86C5B, l.bevelDark = 0x180603, l.outerMilli = 2000;
         },
         0x939e802673b14da2},
        {"art width, left aligned, no shadow", 2,
         [](MenuLabel &l) {
             l.artWidth = 90, l.center = 0, l.shadow = 0, l.outlineMilli = 500, l.depthMilli = 700;
         },
         0xf63ea5056f8fb918},
    };
    for (const Case &c : cases) {
        MenuLabel l = Label("Menu Wg 7!");
        c.style(l);
        MenuTextRow row;
        ASSERT_EQ(menu_text_row(&face, &l, c.r, &row), 1) << c.name;
        // The digest covers the placement too, so lettering that moves by one pixel fails even if
        // its pixels are the same. A failure prints the new digest in hex, in the form the table
        // uses.
        EXPECT_EQ(RowDigest(row), c.digest) << c.name << std::hex << " 0x" << RowDigest(row);
        free(row.px);
    }
}

// A row width and the fixed outline width that the automatic one has to match there.
struct Border {
    int rowWidth, milli;
};
class RowBorderTest : public RowTest, public ::testing::WithParamInterface<Border> {};
TEST_P(RowBorderTest, AutomaticOutlineFollowsTheWidth) {
    MenuLabel automatic = Label("I", GetParam().rowWidth);
    automatic.cap = 10;
    automatic.baseline = 20;
    MenuLabel fixed = automatic;
    fixed.outlineMilli = GetParam().milli;
    EXPECT_EQ(Full(automatic, 2), Full(fixed, 2));
    // The same label with a wider outline has to look different. Without this the equality above
    // would also hold if outlineMilli had no effect at all.
    fixed.outlineMilli = GetParam().milli + 1000;
    EXPECT_NE(Full(automatic, 2), Full(fixed, 2));
}
// The three pairs follow one rule, 1000 for each 16 of row width: 48 / 16 = 3 gives 3000. Wider
// rows are not covered here.
INSTANTIATE_TEST_SUITE_P(Rows, RowBorderTest, ::testing::Values(Border{48, 3000}, Border{32, 2000}, Border{16, 1000}));

// Centre of the alpha that the soft shadow adds, against the centre of the lettering itself.
TEST_F(RowTest, TheSoftShadowFallsRightAndDown) {
    for (int r = 1; r <= 2; r++) {
        MenuLabel l = Label("HI", 64, 32);
        l.shadow = 0;
        const std::vector<unsigned> plain = Full(l, r);
        l.shadow = 1;
        const std::vector<unsigned> shaded = Full(l, r);
        double sx = 0, sy = 0, sw = 0, px = 0, py = 0, pw = 0;
        for (int y = 0; y < 32 * r; y++)
            for (int x = 0; x < 64 * r; x++) {
                const size_t i = static_cast<size_t>(y) * 64 * r + x;
                const double a = Alpha(plain[i]), d = Alpha(shaded[i]) - a;
                // The shadow may only add alpha. A negative difference would count as negative
                // weight and falsify the centre.
                ASSERT_GE(d, 0);
                px += a * x, py += a * y, pw += a;
                sx += d * x, sy += d * y, sw += d;
            }
        // Without any added alpha the division below would be by zero.
        ASSERT_GT(sw, 0);
        // Dividing by r turns pixels into label units, so one set of limits serves both
        // resolutions: a centre 12 pixels further right at r 2 gives 6.
        const double dx = (sx / sw - px / pw) / r, dy = (sy / sw - py / pw) / r;
        // The letters hide the shadow's upper left part, which pushes its centre further out.
        EXPECT_GT(dx, 4.0) << "4r to the right";
        EXPECT_LT(dx, 8.5);
        EXPECT_GT(dy, 3.0) << "3r down";
        EXPECT_LT(dy, 7.0);
        // The offset to the right is larger than the one down, so swapped axes would fail here.
        EXPECT_GT(dx, dy);
    }
}

TEST_F(RowTest, InkIsFittedToTheArtWidth) {
    for (int art : {60, 100}) {
        MenuLabel l = Label("Wide", 128, 32);
        l.artWidth = art;
        // Without outline and shadow only the letters themselves count towards the measured width.
        l.outlineMilli = 0;
        l.shadow = 0;
        const int r = 2;
        const std::vector<unsigned> px = Full(l, r);
        // Start values beyond either end, so the first inked column replaces both.
        int lo = 1 << 30, hi = -1;
        for (int y = 0; y < 32 * r; y++)
            for (int x = 0; x < 128 * r; x++)
                if (Alpha(px[static_cast<size_t>(y) * 128 * r + x]) > 32) lo = std::min(lo, x), hi = std::max(hi, x);
        // The art width is in label units: 60 at r 2 should give 120 pixels, and 116 to 124 pass.
        // Alpha of 32 or less is ignored above, which keeps faint edge pixels out of the measure.
        EXPECT_NEAR(hi - lo + 1, art * r, 4) << art;
    }
}

TEST_F(RowTest, ATextWiderThanTheRoomShrinksTowardsTheMiddle) {
    // Ink box of alpha over 64 in the rectangle: left, right, bottom.
    auto ink = [](const MenuLabel &l) {
        MenuTextRow row;
        EXPECT_EQ(menu_text_row(&face, &l, 1, &row), 1);
        int lo = 1 << 30, hi = -1, bottom = -1;
        for (int y = 0; y < row.h; y++)
            for (int x = 0; x < row.w; x++)
                if (row.px[(static_cast<size_t>(y) * row.w + x) * 4 + 3] > 64)
                    lo = std::min(lo, x + row.x), hi = std::max(hi, x + row.x), bottom = std::max(bottom, y + row.y);
        free(row.px);
        return std::vector<int>{lo, hi, bottom};
    };
    MenuLabel l = Label("W", 64, 32);
    l.shadow = 0;
    const std::vector<int> one = ink(l);
    // Sixteen letters in place of one need far more than the room, while all other fields stay as
    // they were for the single letter.
    snprintf(l.text, sizeof l.text, "WWWWWWWWWWWWWWWW");
    const std::vector<int> many = ink(l);
    // Room: 64 - 2 x (4 + 2) = 52, plus the outline on both sides.
    EXPECT_LE(many[1] - many[0] + 1, 52 + 2 * 3 + 2);
    EXPECT_LT(many[2], one[2]) << "the baseline moves up towards the middle";
    // The row is 32 high and y grows downwards, so the shrunken letters still have to end below
    // the middle line at 16.
    EXPECT_GT(many[2], 16);
}

struct Refused {
    const char *what, *text;
};
// Runs each refused text as a test of its own, with the face shared by RowTest.
class RowTextTest : public RowTest, public ::testing::WithParamInterface<Refused> {};
TEST_P(RowTextTest, UndrawableTextGivesZero) {
    const MenuLabel l = Label(GetParam().text);
    MenuTextRow row;
    // A marker that is not null, so the check below proves that menu_text_row itself clears px
    // when it refuses. It must never be read or freed.
    row.px = reinterpret_cast<unsigned char *>(1);
    EXPECT_EQ(menu_text_row(&face, &l, 1, &row), 0) << GetParam().what;
    EXPECT_EQ(row.px, nullptr);
}
// Some texts begin with a drawable A, so one bad character has to refuse the whole text. ED A0 80
// would decode to U+D800 and F4 90 80 80 to U+110000. F4 8F BF BD is well formed, U+10FFFD, and is
// refused only because the font has no glyph for it.
INSTANTIATE_TEST_SUITE_P(Rows, RowTextTest,
                         ::testing::Values(Refused{"over-long", "A\xC0\x81"}, Refused{"surrogate", "\xED\xA0\x80"},
                                           Refused{"control", "A\x01"}, Refused{"C1 control", "\xC2\x85"},
                                           Refused{"past U+10FFFF", "\xF4\x90\x80\x80"}, Refused{"cut short", "A\xE2\x82"},
                                           Refused{"stray continuation", "\x80"}, Refused{"no glyph", "\xF4\x8F\xBF\xBD"},
                                           Refused{"empty", ""}));

TEST_F(RowTest, RoomAndResolutionLimits) {
    MenuLabel l = Label("A", 16, 16);
    l.margin = 7;  // 16 - 2 x (2 + 7) leaves no room
    MenuTextRow row;
    EXPECT_EQ(menu_text_row(&face, &l, 1, &row), 0);
    // Back to a label with enough room, so that the resolution of 5 is the only reason left to
    // refuse.
    l = Label("A");
    EXPECT_EQ(menu_text_row(&face, &l, 5, &row), 0);
    l.fontFace = 1;  // battle lettering without a battle face
    EXPECT_EQ(menu_text_row(&face, &l, 1, &row), 0);
}

// The canvas is 6 by 4 and the rectangle 4 by 3 at (1, 1). The row's own offset of (1, 1) counts
// from the rectangle's corner, so its two pixels land at (2, 2) and (3, 2). The border of 7s must
// stay untouched.
TEST(RowPaste, FillsTheRectangleAndCopiesTheDrawnLines) {
    unsigned char px[2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8};
    const MenuTextRow row{1, 1, 2, 1, px, 0x00ABCDEF};
    std::vector<unsigned> dst(6 * 4, 7);
    row_paste(dst.data(), 6, 1, 1, 4, 3, &row);
    // The pixel bytes 1, 2, 3, 4 read as one little-endian number give 0x04030201.
    const unsigned e = 0x00ABCDEF, a = 0x04030201, b = 0x08070605;
    const std::vector<unsigned> want = {7, 7, 7, 7, 7, 7, 7, e, e, e, e, 7, 7, e, a, b, e, 7, 7, e, e, e, e, 7};
    EXPECT_EQ(dst, want);
}

// Each result is the smallest src[j] + (i - j) squared over all j. In the first case index 2
// chooses between 0 + 4 and 0.25 + 1 and gets 1.25.
TEST(RowDistance, LowerEnvelopeOfParabolas) {
    // Stands for a point without a site. It is so large that adding a small squared distance is
    // lost in float rounding, which is why a line of only far values comes back exactly unchanged.
    const float far = 1e12f;
    struct Case {
        std::vector<float> src, want;
    };
    const Case cases[] = {
        {{0, far, far, 0.25f}, {0, 1, 1.25f, 0.25f}},
        {{far, far, far}, {far, far, far}},
        {{far, 0.5f, far, far}, {1.5f, 0.5f, 1.5f, 4.5f}},
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        const int n = static_cast<int>(c.src.size());
        std::vector<float> dst(c.src.size());
        std::vector<int> sites(c.src.size());
        // The work arrays belong to the caller: one site per element, and one bound more than
        // that.
        std::vector<float> bounds(c.src.size() + 1);
        menu_text_distance_line(c.src.data(), dst.data(), n, 1, sites.data(), bounds.data());
        EXPECT_EQ(dst, c.want);
    }
    // Strided: a column of a 2-wide canvas.
    const float col[] = {0, 9, far, 9, far, 9};
    float out[6] = {};
    int sites[3];
    float bounds[4];
    // With a stride of 2 only elements 0, 2 and 4 are read and written, as 0, far, far. The 9s
    // belong to the other column and must have no effect; the results are the squared distances 0,
    // 1 and 4.
    menu_text_distance_line(col, out, 3, 2, sites, bounds);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 1);
    EXPECT_EQ(out[4], 4);
}
}  // namespace

namespace {
// Battle lettering draws with the battle face of the text module, whatever face is passed.
class BattleRowTest : public ::testing::Test {
protected:
    // Order matters: the files and variables have to be in place before the module is reset, and
    // the battle font is chosen only after the reset.
    void SetUp() override {
        Test_ClearSwitches();
        const std::string base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const std::string labels = base + "/gamedata/game-text";
        std::ifstream in(kDejaVu, std::ios::binary);
        // The system font is copied byte for byte into the test's own font folder, where fonts.tsv
        // lists it by its file name.
        Test_WriteFile(base + "/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
        Test_WriteFile(base + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t4\n");
        Test_WriteFile(labels + "/translations/labels/en.json", trfile::Labels("en", "English", ""));
        Test_WriteFile(labels + "/labels.tsv",
                       "# QOR menu text v13: test\n00000000000000ab\t256\t64\t0\t32\t16\t24\t0\t4\t1000\t0\t256\t0\tffffff"
                       "\t808080\t000000\t0\t102030\t0\t-1\t0\t000000\t1\t102030\t0\t000000\t000000\t0\t0\t1\tstage/0/0\n");
        setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        setenv("QOR_FONTS", (base + "/fonts").c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        Test_MenuTextResetAll();
        MenuText_SetBattleFont(1);
        // Reading the choice back makes a font that was not accepted fail here, before any drawing
        // test runs.
        ASSERT_EQ(MenuText_GetBattleFont(), 1);
    }
    void TearDown() override {
        // The variables go before the reset, so that the module does not start again from this
        // test's folder.
        for (const char *v : {"QOR_DATA", "QOR_SETTINGS", "QOR_FONTS", "QOR_MENU_LANG"}) unsetenv(v);
        Test_MenuTextResetAll();
    }
    // A label whose row fills it completely, with a fixed outline. The parameter is the shadow
    // mode, and fontFace 1 selects the battle face.
    static MenuLabel Battle(int shadow) {
        MenuLabel l{};
        l.width = l.rowWidth = 64;
        l.height = l.rowHeight = 32;
        l.cap = 16;
        l.baseline = 24;
        l.center = 1;
        l.widthMilli = 1000;
        l.top = 0xFFE040;
        l.bottom = 0xE04010;
        l.outline = 0x200000;
        l.outerColor = 0xFFFFFF;
        l.outlineMilli = 1500;
        l.shadow = shadow;
        l.fontFace = 1;
        snprintf(l.text, sizeof l.text, "KO");
        return l;
    }
    // Draws at r 2 and returns the alphas of the 128 by 64 canvas line by line.
    static std::vector<int> Alphas(const MenuLabel &l) {
        MenuTextRow row;
        int ok;
        {
            // Held only while drawing, which uses the module's face. The paste afterwards needs
            // nothing but the row.
            MenuTextLock g;
            ok = menu_text_row(nullptr, &l, 2, &row);
        }
        EXPECT_EQ(ok, 1);
        std::vector<unsigned> px(static_cast<size_t>(l.rowWidth * 2) * l.rowHeight * 2);
        row_paste(px.data(), l.rowWidth * 2, 0, 0, l.rowWidth * 2, l.rowHeight * 2, &row);
        free(row.px);
        std::vector<int> a;
        for (unsigned p : px) a.push_back(static_cast<int>(p >> 24));
        return a;
    }
};

TEST_F(BattleRowTest, ReliefBevelAndDepthStayInConsoleAlpha) {
    for (int shadow = 0; shadow <= 3; shadow++) {
        MenuLabel l = Battle(shadow);
        // The loop mixes the effects with the shadow modes: shallow depth in mode 1 only, bevel in
        // modes 2 and 3, outer band in mode 3 only.
        l.depthMilli = shadow == 1 ? 600 : 1500;
        l.bevelMilli = shadow >= 2 ? 1000 : 0;
        l.outerMilli = shadow == 3 ? 1000 : 0;
        const std::vector<int> a = Alphas(l);
        EXPECT_EQ(*std::max_element(a.begin(), a.end()), 127) << shadow;
        EXPECT_EQ(a, Alphas(l)) << "deterministic";
    }
}

// As RowTest.StylesDrawTheirRecordedPixels, for battle lettering.
TEST_F(BattleRowTest, StylesDrawTheirRecordedPixels) {
    struct Case {
        const char *name;
        int r, shadow, depth, bevel, outer, middle;
        unsigned long long digest;
    };
    const Case cases[] = {
        {"relief, light depth, shadow", 2, 1, 600, 0, 0, 0, 0xf7d98244341bd14e},
        {"bevel, depth, soft shadow, middle colour", 2, 2, 1500, 1000, 0, 1, 0x4d43f4cf3ef4984a},
        {"bevel, outer band, weak soft shadow", 3, 3, 1500, 1000, 1000, 0, 0x35198955c76e324e},
        {"flat, no shadow", 1, 0, 0, 0, 0, 0, 0xac09632eaed7d28e},
    };
    for (const Case &c : cases) {
        MenuLabel l = Battle(c.shadow);
        l.depthMilli = c.depth, l.bevelMilli = c.bevel, l.outerMilli = c.outer;
        // The middle colour is set for all cases, but hasMiddle is 1 only in the second one.
        l.hasMiddle = c.middle, l.middleColor = 0x30A0FF;
        if (c.r == 1) l.top = l.bottom;  // no relief either
        MenuTextRow row;
        int ok;
        {
            // The inner block releases the lock before the fatal check below can leave the test.
            MenuTextLock g;
            ok = menu_text_row(nullptr, &l, c.r, &row);
        }
        ASSERT_EQ(ok, 1) << c.name;
        EXPECT_EQ(RowDigest(row), c.digest) << c.name << std::hex << " 0x" << RowDigest(row);
        free(row.px);
    }
}

TEST_F(BattleRowTest, TheSoftShadowFallsTwoAndTwo) {
    const int r = 2, W = 128;
    const std::vector<int> plain = Alphas(Battle(0)), shaded = Alphas(Battle(1));
    double sx = 0, sy = 0, sw = 0, px = 0, py = 0, pw = 0;
    for (size_t i = 0; i < plain.size(); i++) {
        const double x = static_cast<double>(i % W), y = static_cast<double>(i / W);
        // Battle shadows weigh 0.9 of the map in mode 1 and the lettering's own alpha stays.
        const double d = std::max(0, shaded[i] - plain[i]);
        px += plain[i] * x, py += plain[i] * y, pw += plain[i];
        sx += d * x, sy += d * y, sw += d;
    }
    ASSERT_GT(sw, 0);
    const double dx = (sx / sw - px / pw) / r, dy = (sy / sw - py / pw) / r;
    EXPECT_GT(dx, 2.0);
    EXPECT_LT(dx, 5.0) << "not the menu's 4r";
    EXPECT_GT(dy, 2.0);
    // Equal offsets move the centre about as far on both axes; the tolerance leaves room for what
    // the letters hide.
    EXPECT_LT(std::abs(dx - dy), 1.5) << "as far right as down";
}
}  // namespace
