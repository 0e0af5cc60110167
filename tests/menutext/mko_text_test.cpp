// The online-menu text lines: ids per text and kind, slots reused once no longer asked for, lines
// measured anew (new version, same id) when the menu font changes, and their two-part textures.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/mko_text.h"
#include "port/gs/gs_entry.h"
#include "support/menu_text_state.h"
#include "support/name_sheet_files.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
// Each test gets its own directory, named after the running test, with its own data, settings and
// fonts. The module keeps its state in globals, so both SetUp and TearDown reset it; otherwise
// slots and frame times would leak from one test into the next.
class MkoTextTest : public ::testing::Test {
protected:
    std::string base;
    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        const std::string labels = base + "/gamedata/game-text";
        setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        setenv("QOR_FONTS", (base + "/fonts").c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        Test_WriteFile(base + "/fonts/fonts.tsv", "dv.ttf\tDejaVu\t7\nbold.ttf\tDejaVu Bold\t7\n");
        // symlink fails when the link already exists, so the assertion also demands a fresh
        // directory. The two links give fonts.tsv real files behind its names.
        ASSERT_EQ(symlink(nffix::DejaVuPath(), (base + "/fonts/dv.ttf").c_str()), 0);
        ASSERT_EQ(symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", (base + "/fonts/bold.ttf").c_str()), 0);
        std::vector<trfile::Entry> rows = trfile::LabelRows("");
        // The label row in labels.tsv ends with this id, so the catalogue must hold an entry for
        // it.
        rows.push_back({"menu-x/0/0", "Menu", "Menu"});
        Test_WriteFile(labels + "/translations/labels/en.json", trfile::Catalog("en", "English", rows));
        Test_WriteFile(labels + "/labels.tsv",
                       "# QOR menu text v13: test\n0000000000000001\t128\t32\t0\t32\t20\t26\t1\t8\t1000\t0\t64\t31\tffffff\t"
                       "c0c0c0\t000000\t0\t202020\t0\t2000\t0\t000000\t1\t202020\t0\tffffff\t202020\t0\t0\t0\tmenu-x/0/0\n");
        Test_MenuTextResetAll();
        MkoText_ResetForTest();
        // Time and frame start from fixed values, 10000 ms and frame 100. The slot tests count
        // their ages from these, so changing either one shifts their arithmetic.
        MkoText_SetNowForTest(10000);
        gGsFrame = 100;
    }
    void TearDown() override {
        // Environment variables belong to the process, so they would otherwise point later tests
        // at this test's directory.
        for (const char *v : {"QOR_DATA", "QOR_SETTINGS", "QOR_FONTS", "QOR_MENU_LANG"}) unsetenv(v);
        MkoText_SetNowForTest(-1);
        MkoText_ResetForTest();
        Test_MenuTextResetAll();
    }
};

TEST_F(MkoTextTest, EachTextAndKindHasItsOwnId) {
    const int large = PortMko_TextIdLiteral("Quick match", 0), small = PortMko_TextIdLiteral("Quick match", 1);
    ASSERT_GE(large, 256);
    ASSERT_GE(small, 256);
    EXPECT_NE(large, small);
    EXPECT_EQ(PortMko_TextIdLiteral("Quick match", 0), large);
    // Ids run from 256 to 383, one for each of 128 slots. Values below 256 never name a text line,
    // and -1 stands for a refusal.
    EXPECT_LT(large, 384);
    // Translated texts share the slot of their translation.
    MenuTranslation_LineForTest([](const char *e) -> const char * { return strcmp(e, "Lobby") == 0 ? "Sala" : nullptr; });
    // The literal call skips translation and takes a slot for "Sala" first. PortMko_TextId then
    // turns "Lobby" into "Sala" through the hook and must find that same slot instead of filling a
    // second one.
    const int sala = PortMko_TextIdLiteral("Sala", 0);
    EXPECT_EQ(PortMko_TextId("Lobby", 0), sala);
    MenuTranslation_LineForTest(nullptr);
    // A text longer than 127 bytes is known by its first 127.
    const std::string longText(130, 'i');
    const int cut = PortMko_TextIdLiteral(longText.c_str(), 1);
    ASSERT_GE(cut, 256);
    // Both strings are 130 bytes long and differ only from byte 128 on, so the cut to 127 bytes
    // makes them the same text.
    EXPECT_EQ(PortMko_TextIdLiteral((longText.substr(0, 127) + "xyz").c_str(), 1), cut);
    struct Bad {
        const char *text;
        int kind;
    };
    for (const Bad &b : {Bad{"", 0}, Bad{"Text", 3}, Bad{"Text", -1}, Bad{nullptr, 0}})
        EXPECT_EQ(PortMko_TextIdLiteral(b.text, b.kind), -1) << (b.text ? b.text : "null") << " " << b.kind;
    // Measures are in thousandths of the kind's cap.
    const int advance = PortMko_TextInfo(large, 0);
    EXPECT_GT(advance, 1000);
    EXPECT_EQ(PortMko_TextMeasureLiteral("Quick match", 0), advance) << "the same advance without padding";
    EXPECT_EQ(PortMko_TextMeasureLiteral("Quick match", 2), 0);
    EXPECT_EQ(PortMko_TextInfo(large, 5), 0);
    EXPECT_EQ(PortMko_TextInfo(255, 0), 0);
    // Id 300 is in the valid range, but only four pairs of text and kind have been given a slot by
    // now.
    EXPECT_EQ(PortMko_TextInfo(300, 0), 0) << "a free slot";
    // All five items in one lookup, as TextInfo gives them one by one.
    int items[kPortMkoTextItems];
    ASSERT_EQ(PortMko_TextItems(large, items), 1);
    for (int k = 0; k < kPortMkoTextItems; k++) EXPECT_EQ(items[k], PortMko_TextInfo(large, k)) << k;
    // One id below the range, one free slot and one id just past the end. The array still holds
    // the values of the previous lookup, so the zeros prove that a failed lookup clears its
    // output.
    for (int id : {255, 300, 384}) {
        EXPECT_EQ(PortMko_TextItems(id, items), 0) << id;
        for (int v : items) EXPECT_EQ(v, 0) << id;
    }
    EXPECT_EQ(PortMko_TextItems(large, nullptr), 0);
}

TEST_F(MkoTextTest, SlotsAreReusedOnceNoLongerAsked) {
    std::vector<int> ids;
    // 128 different texts fill the table exactly, all asked for at 10000 ms in frame 100.
    for (int i = 0; i < 128; i++) ids.push_back(PortMko_TextIdLiteral(("Room " + std::to_string(i)).c_str(), 1));
    for (int id : ids) ASSERT_GE(id, 256);
    EXPECT_EQ(PortMko_TextIdLiteral("Room 128", 1), -1) << "every slot asked for this frame";
    struct Later {
        long long ms;
        u32 frames;
        bool free;
    };
    // A slot is given up only after at least 1000 ms and at least 3 frames: 999 ms with 3 frames
    // fails, and so does 1000 ms with 2 frames. The case that succeeds must stay last, because
    // from then on "Room 128" has a slot of its own and would be found again.
    for (const Later &l : {Later{1000, 1, false}, Later{999, 3, false}, Later{1000, 2, false}, Later{1000, 3, true}}) {
        MkoText_SetNowForTest(10000 + l.ms);
        gGsFrame = 100 + l.frames;
        const int id = PortMko_TextIdLiteral("Room 128", 1);
        EXPECT_EQ(id >= 256, l.free) << l.ms << " ms, " << l.frames << " frames";
    }
}

TEST_F(MkoTextTest, ALineAskedAgainInItsFrameKeepsTheTimeOfItsFirstAsk) {
    std::vector<int> ids;
    for (int i = 0; i < 128; i++) ids.push_back(PortMko_TextIdLiteral(("Room " + std::to_string(i)).c_str(), 1));
    struct Ask {
        long long ms;
        u32 frame;
        int room;
    };
    // Room 1 is asked again only in the frame of its 10500 ask; room 0 once more a frame later.
    for (const Ask &a : {Ask{10500, 101, 0}, Ask{10500, 101, 1}, Ask{10900, 101, 1}, Ask{10900, 102, 0}}) {
        MkoText_SetNowForTest(a.ms);
        gGsFrame = a.frame;
        EXPECT_EQ(PortMko_TextIdLiteral(("Room " + std::to_string(a.room)).c_str(), 1), ids[a.room]);
    }
    // 700 ms after room 0's last ask and 1100 ms after room 1's: a new text takes room 1's slot.
    MkoText_SetNowForTest(11600);
    // Frame 105 is 3 frames after room 0's last ask and 4 after room 1's, so both have passed the
    // frame limit. Time alone decides between them.
    gGsFrame = 105;
    // Rooms 2 to 127 have been idle for 1600 ms, longer than room 1, and are free as well. Getting
    // room 1's slot shows that the choice does not go to the longest idle one.
    EXPECT_EQ(PortMko_TextIdLiteral("Room 128", 1), ids[1]);
    EXPECT_EQ(PortMko_TextIdLiteral("Room 0", 1), ids[0]);
}

TEST_F(MkoTextTest, ANewMenuFontKeepsTheIdAndRaisesTheVersion) {
    const int id = PortMko_TextIdLiteral("Lobby", 0);
    ASSERT_GE(id, 256);
    const unsigned v1 = MkoText_Version(static_cast<unsigned>(id));
    unsigned version = 0, w = 0, h = 0;
    unsigned char *px = MkoText_Pixels(static_cast<unsigned>(id), &version, &w, &h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(version, v1);
    EXPECT_EQ(w & (w - 1), 0u);
    // Kind 0 is drawn with 80 pixels to the cap, so a texture 512 pixels wide reports 512 * 1000 /
    // 80 = 6400. Item 2 is the height of one half in the same unit, hence the doubling below.
    EXPECT_EQ(static_cast<int>(w) * 1000 / 80, PortMko_TextInfo(id, 1));
    EXPECT_EQ(h, 2 * static_cast<unsigned>(PortMko_TextInfo(id, 2)) * 80 / 1000);
    // Text above, its wider outline below, white in console alpha.
    int text = 0, outline = 0, opaque = 0;
    const unsigned *t = reinterpret_cast<const unsigned *>(px);
    // The alpha is the top byte and 128 means opaque. The first w * h / 2 texels are the text half
    // and the rest the outline half.
    for (unsigned i = 0; i < w * h; i++) {
        EXPECT_EQ(t[i] & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_LE(t[i] >> 24, 128u);
        (i < w * h / 2 ? text : outline) += (t[i] >> 24) > 0;
        opaque += (t[i] >> 24) == 128;
    }
    // The caller owns the pixels that MkoText_Pixels returns.
    free(px);
    EXPECT_GT(text, 50);
    EXPECT_GT(outline, text);
    EXPECT_GT(opaque, 0);

    MenuText_SetFont(2);
    // If the font were refused, the version could not rise and the check below would fail for the
    // wrong reason.
    ASSERT_EQ(MenuText_GetFont(), 2);
    // The line is asked for again before its version is read, and it keeps its slot although its
    // measures belong to another font.
    EXPECT_EQ(PortMko_TextIdLiteral("Lobby", 0), id);
    EXPECT_GT(MkoText_Version(static_cast<unsigned>(id)), v1);
    EXPECT_EQ(MkoText_Version(255), 0u);
    EXPECT_EQ(MkoText_Pixels(255, &version, &w, &h), nullptr);
}

TEST(MkoTextTexture, TextAboveOutlineBelowInPowersOfTwo) {
    struct Case {
        const char *what;
        int w, h, r;
        std::vector<u8> cov;
        u32 W, H;
        std::vector<u32> alpha;  // per texel of the texture, row after row
    };
    // In the last case a 3 x 2 bitmap is widened to 4 and doubled to 4 rows. The pixel at column 2
    // of row 0 spreads by one to column 1 and row 1, diagonal included, but column 3 stays empty
    // because the outline ends at the bitmap's own width. Coverage 255 becomes alpha 128, and 128
    // becomes 64.
    const Case cases[] = {
        {"one pixel", 1, 1, 2, {255}, 1, 2, {128, 128}},
        {"half coverage", 1, 1, 0, {128}, 1, 2, {64, 64}},
        {"outline reaches its radius", 3, 2, 1, {0, 0, 255, 0, 0, 0}, 4, 4,
         {0, 0, 128, 0, 0, 0, 0, 0, 0, 128, 128, 0, 0, 128, 128, 0}},
    };
    for (const Case &c : cases) {
        u32 W = 0, H = 0;
        u32 *px = MkoText_Texture(c.cov.data(), c.w, c.h, c.r, &W, &H);
        ASSERT_NE(px, nullptr) << c.what;
        EXPECT_EQ(W, c.W) << c.what;
        ASSERT_EQ(H, c.H) << c.what;
        for (size_t i = 0; i < c.alpha.size(); i++) EXPECT_EQ(px[i] >> 24, c.alpha[i]) << c.what << " texel " << i;
        free(px);
    }
    u32 W = 0, H = 0;
    EXPECT_EQ(MkoText_Texture(nullptr, 1, 1, 0, &W, &H), nullptr);
}
}  // namespace
