// Text lines, headings and name strips through the text module, with DejaVu Sans and the small test
// font as the listed fonts.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/menutext/menu_text.h"
#include "port/menutext/menu_text_lines.h"
#include "support/menu_text_state.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"
#include "support/ttf_file.h"

namespace {
// Checks measuring and drawing of single lines through the MenuText functions against fonts in a
// temporary folder. The fixture builds that folder, points the QOR_ environment variables at it
// and resets the module's state. Each test then writes its own font list before the first measure
// or render call. Expected sizes are mostly relations, such as padding added to the advance, so
// they hold without fixing the font's exact widths.
const char kCurrent[] = "# QOR menu text v13: test\n";

class TextLinesTest : public ::testing::Test {
protected:
    std::string base, fonts, labels;
    // The variables are set before the reset, so whatever the module loads afterwards comes from
    // this test's own folder. No fonts.tsv is written here; a test calls List() for that.
    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fonts = base + "/fonts";
        labels = base + "/gamedata/game-text";
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::string dejavu(std::istreambuf_iterator<char>(in), {});
        Test_WriteFile(fonts + "/DejaVuSans.ttf", dejavu);
        // The same bytes under a second name: switching between the two fonts changes the choice
        // but not a single glyph shape.
        Test_WriteFile(fonts + "/Copy.ttf", dejavu);
        Test_WriteFile(labels + "/translations/labels/en.json", trfile::Labels("en", "English", ""));
        setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        setenv("QOR_FONTS", fonts.c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        Test_MenuTextResetAll();
    }
    // Environment variables belong to the whole process, so they are removed first and the module
    // is reset after that. Otherwise the next test could start with state read from this test's
    // folder.
    void TearDown() override {
        for (const char *v : {"QOR_DATA", "QOR_SETTINGS", "QOR_FONTS", "QOR_MENU_LANG"}) unsetenv(v);
        Test_MenuTextResetAll();
    }
    void List(const std::string &text) { Test_WriteFile(fonts + "/fonts.tsv", text); }
    // A current catalogue of one label, so menu fonts and name strips are available.
    void Catalogue() {
        std::string line = "00000000000000ab\t256\t64\t0\t32\t16\t24\t0\t4\t1000\t0\t256\t0\tffffff\t808080\t000000\t0\t"
                           "102030\t0\t-1\t0\t000000\t1\t102030\t0\t000000\t000000\t0\t0\t0\tstage/0/0\n";
        // The header line has to come first, with the tab-separated label row after it.
        Test_WriteFile(labels + "/labels.tsv", kCurrent + line);
    }
    // Copies the returned image, one byte per pixel and w * h bytes long, into a vector and frees
    // the original, which the caller owns. A refused line gives an empty vector, so a test that
    // compares two results should also know that one of them is not empty.
    static std::vector<unsigned char> Render(int kind, const std::string &text, int cap = 22, int pad = 2) {
        int w = 0, h = 0, b = 0;
        unsigned char *p = MenuText_LineRender(kind, text.c_str(), cap, pad, &w, &h, &b);
        std::vector<unsigned char> out;
        if (p) out.assign(p, p + static_cast<size_t>(w) * h);
        free(p);
        return out;
    }
};

TEST_F(TextLinesTest, NoFontMeansNoLineAndAStableGeneration) {
    List("");
    // The outputs start at 1 so that the zero width checked below proves the failing call wrote
    // it.
    int w = 1, h = 1, b = 1;
    EXPECT_EQ(MenuText_LineMeasure(MENU_TEXT_LINE_MENU, "Hello", 22, 0, &w, &h, &b), 0);
    EXPECT_EQ(w, 0);
    const unsigned g = MenuText_LineGeneration();
    EXPECT_EQ(MenuText_LineGeneration(), g);
}

TEST_F(TextLinesTest, LinesDrawWhileTheChoiceIsOriginal) {
    List("DejaVuSans.ttf\tDejaVu Sans\t2\n");
    int w, h, b;
    const int adv = MenuText_LineMeasure(MENU_TEXT_LINE_MENU, "Hello", 22, 3, &w, &h, &b);
    EXPECT_GT(adv, 30);
    // Padding is added on both sides: with pad 3 the image is 2 x 3 = 6 pixels wider than the
    // advance. The baseline b counts from the top of the padded image, hence the 3 in its lower
    // bound.
    EXPECT_EQ(w, adv + 6);
    EXPECT_GE(h, 22 + 6);
    EXPECT_GT(b, 3 + 16);
    EXPECT_EQ(MenuText_GetFont(), 0);
    const std::vector<unsigned char> img = Render(MENU_TEXT_LINE_DIALOGUE, "Hello");
    EXPECT_FALSE(img.empty());
    EXPECT_EQ(*std::max_element(img.begin(), img.end()), 255);
}

// One call that must be refused. The rows start from kind 0, cap 22, pad 0 and "A" and spoil one
// argument, except the last, which joins a large cap with a long text to make the line too wide.
struct Arg {
    const char *what;
    int kind, cap, pad;
    const char *text;
};
class LineArgTest : public TextLinesTest, public ::testing::WithParamInterface<Arg> {};
// Measuring and rendering must refuse the same arguments, so a caller that measured 0 can't get an
// image for that line.
TEST_P(LineArgTest, RefusesArgumentsOutOfRange) {
    List("DejaVuSans.ttf\tDejaVu Sans\t2\n");
    int w, h, b;
    const Arg &a = GetParam();
    EXPECT_EQ(MenuText_LineMeasure(a.kind, a.text, a.cap, a.pad, &w, &h, &b), 0) << a.what;
    EXPECT_EQ(MenuText_LineRender(a.kind, a.text, a.cap, a.pad, &w, &h, &b), nullptr) << a.what;
}
INSTANTIATE_TEST_SUITE_P(Lines, LineArgTest,
                         ::testing::Values(Arg{"kind 2", 2, 22, 0, "A"}, Arg{"cap 3", 0, 3, 0, "A"},
                                           Arg{"cap 257", 0, 257, 0, "A"}, Arg{"pad 65", 0, 22, 65, "A"},
                                           Arg{"pad -1", 0, 22, -1, "A"}, Arg{"empty", 0, 22, 0, ""},
                                           Arg{"null", 0, 22, 0, nullptr},
                                           Arg{"over 4,096 pixels", 0, 256, 0, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"}));

TEST_F(TextLinesTest, BadCharactersDrawAQuestionMarkAndLinesStopAt160Glyphs) {
    List("DejaVuSans.ttf\tDejaVu Sans\t2\n");
    const std::vector<unsigned char> q = Render(MENU_TEXT_LINE_DIALOGUE, "A?B");
    // The literal is split because B is a hex digit: written together, "\x01B" would be read as
    // one escape.
    EXPECT_EQ(Render(MENU_TEXT_LINE_DIALOGUE, "A\x01" "B"), q);
    // C0 announces a two-byte sequence, but B is no continuation byte. B must survive as its own
    // character, giving "A?B" and not "A?".
    EXPECT_EQ(Render(MENU_TEXT_LINE_DIALOGUE, "A\xC0" "B"), q) << "the broken sequence's next byte is read again";
    // These three bytes decode to U+D800, a surrogate, which is not valid in UTF-8. The whole
    // sequence becomes one question mark, not three.
    EXPECT_EQ(Render(MENU_TEXT_LINE_DIALOGUE, "A\xED\xA0\x80" "B"), q);
    int w1, h1, b1, w2, h2, b2;
    // Equal advances for 200 and 160 letters show that the rest is dropped; the next check, 160
    // against 159, shows that the cut does not come earlier. The small cap keeps the line well
    // below the width limit.
    EXPECT_EQ(MenuText_LineMeasure(MENU_TEXT_LINE_MENU, std::string(200, 'i').c_str(), 8, 0, &w1, &h1, &b1),
              MenuText_LineMeasure(MENU_TEXT_LINE_MENU, std::string(160, 'i').c_str(), 8, 0, &w2, &h2, &b2));
    EXPECT_GT(MenuText_LineMeasure(MENU_TEXT_LINE_MENU, std::string(160, 'i').c_str(), 8, 0, &w2, &h2, &b2),
              MenuText_LineMeasure(MENU_TEXT_LINE_MENU, std::string(159, 'i').c_str(), 8, 0, &w1, &h1, &b1));
}

TEST_F(TextLinesTest, ALineIsAtLeastCapHigh) {
    ttffile::Options o;
    // These metrics are small enough that the line height they give falls below the cap, so with
    // no padding the result must be the cap itself, 22.
    o.ascender = 300;
    o.descender = -100;
    Test_WriteFile(fonts + "/small.ttf", ttffile::Build(o));
    List("small.ttf\tSmall\t2\n");
    int w, h, b;
    ASSERT_GT(MenuText_LineMeasure(MENU_TEXT_LINE_MENU, "HI", 22, 0, &w, &h, &b), 0);
    EXPECT_EQ(h, 22);
}

TEST_F(TextLinesTest, ChangingTheDialogueFontChangesTheGeneration) {
    List("DejaVuSans.ttf\tDejaVu Sans\t2\nCopy.ttf\tCopy\t2\n");
    // Both listed fonts hold the same bytes, so the new generation must come from the changed
    // choice and not from different glyphs. Reading it twice first shows that a read does not
    // advance it.
    MenuText_SetSharedFont(1);
    const unsigned g1 = MenuText_LineGeneration();
    EXPECT_EQ(MenuText_LineGeneration(), g1);
    MenuText_SetSharedFont(2);
    EXPECT_NE(MenuText_LineGeneration(), g1);
}

TEST_F(TextLinesTest, HeadingsMeasureAtFourTimesAndStopPast1000Pixels) {
    List("DejaVuSans.ttf\tDejaVu Sans\t1\n");
    int w, h, b;
    const int one = MenuText_LineMeasure(MENU_TEXT_LINE_MENU, "W", 22, 0, &w, &h, &b);
    // The loop below ends only if a W has a positive advance, so a font that fails to load must
    // stop the test here.
    ASSERT_GT(one, 0);
    // Find the shortest run of W whose advance passes 1,000 pixels.
    std::string text = "W";
    int adv = one;
    while (adv <= 1000) {
        text += "W";
        adv = MenuText_LineMeasure(MENU_TEXT_LINE_MENU, text.c_str(), 22, 0, &w, &h, &b);
    }
    int cap, hw, hh, base, pad;
    EXPECT_EQ(MenuText_HeadingMeasure(text.c_str(), &cap, &hw, &hh, &base, &pad), 0);
    // The loop left the first text that is too wide, so dropping one W gives the longest that
    // fits. If a W were 30 pixels wide, 34 of them (1,020) would be refused and 33 (990) would
    // give a heading advance of 3,960.
    text.pop_back();
    const int fits = MenuText_LineMeasure(MENU_TEXT_LINE_MENU, text.c_str(), 22, 0, &w, &h, &b);
    EXPECT_EQ(MenuText_HeadingMeasure(text.c_str(), &cap, &hw, &hh, &base, &pad), 4 * fits);
    EXPECT_EQ(cap, 88);
    EXPECT_EQ(hw, 4 * (fits + 26));
    EXPECT_EQ(hh, 168);
    EXPECT_EQ(base, 120);
    EXPECT_EQ(pad, 32);
    int rw, rh;
    unsigned char *img = MenuText_HeadingRender("Online", &rw, &rh);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(rh, 168);
    int most = 0;
    // Heading pixels have four bytes with alpha last, hence i * 4 + 3. The peak is 127 here,
    // whereas the name strips below reach 253.
    for (int i = 0; i < rw * rh; i++) most = std::max<int>(most, img[i * 4 + 3]);
    EXPECT_EQ(most, 127);
    free(img);
    EXPECT_EQ(MenuText_HeadingRender("", &rw, &rh), nullptr);
}

TEST_F(TextLinesTest, NameStripsNeedACatalogueAndUseOverlayAlpha) {
    List("DejaVuSans.ttf\tDejaVu Sans\t1\n");
    int w, h;
    EXPECT_EQ(MenuText_RenderSong("Song", 0, 1, &w, &h), nullptr) << "no catalogue";
    // The call above ran without a labels.tsv, so the start state is reset before one is written
    // and the calls below can find it.
    MenuText_StartResetForTest();
    Catalogue();
    EXPECT_EQ(MenuText_RenderSong("Song", 2, 1, &w, &h), nullptr);
    EXPECT_EQ(MenuText_RenderSong("Song", 0, 5, &w, &h), nullptr);
    EXPECT_EQ(MenuText_RenderSong(std::string(256, 'a').c_str(), 0, 1, &w, &h), nullptr);
    // One accepted strip. Kinds 0 and 1 are passed on to the song renderer, while 2 is this test's
    // own mark for the stage renderer. The height h is the expected value after scaling: a song
    // strip is 32 high per scale step, a stage strip 64.
    struct Strip {
        int kind, scale, h;
    };
    for (const Strip s : {Strip{0, 1, 32}, Strip{1, 2, 64}, Strip{2, 1, 64}}) {
        unsigned char *img = s.kind == 2 ? MenuText_RenderStage("Stage Name", s.scale, &w, &h)
                                         : MenuText_RenderSong("Song Name", s.kind, s.scale, &w, &h);
        ASSERT_NE(img, nullptr) << s.kind;
        EXPECT_EQ(w, 512 * s.scale);
        EXPECT_EQ(h, s.h);
        int most = 0;
        for (int i = 0; i < w * h; i++) most = std::max<int>(most, img[i * 4 + 3]);
        // 127 x 255 is 32,385, and shifting right by 7 divides by 128 and drops the fraction,
        // leaving 253. An alpha of 128 would be needed to reach 255.
        EXPECT_EQ(most, 253) << "127 becomes 127 x 255 >> 7";
        free(img);
    }
    EXPECT_EQ(MenuText_GetFont(), 0) << "strips draw with a private face while the menu choice is Original";
}
}  // namespace
