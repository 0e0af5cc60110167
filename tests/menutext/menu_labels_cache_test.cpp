// The label catalogue's cache file: the line rules, two-line texts, the table's limit, the texture
// sizes, the name styles, and the builder's hand-over (thread or synchronous) in the text module.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/menu_label.h"
#include "menutext/menu_text_state.h"
#include "port/menutext/menu_text.h"
#include "support/menu_text_state.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
// Feeds hand-made label lists to the menu text module and checks which lines it keeps, what
// records they become and when a build starts. In the list tests, Line joins default columns and a
// few overrides into one tab-separated line, Read parses it into a shared table with Texts as the
// source of texts, and the test looks at the records. The builder tests lay out folders and
// environment variables, put a fake maker in place of the real build and call MenuText_Start. The
// module's state is global, so those tests reset it before and after.
const char kHeader[] =
    "# QOR menu text v13: hash width height y row_height cap_height baseline center margin width_milli x row_width "
    "art_width top bottom middle_rgb has_middle outline italic outline_milli outer_milli outer_rgb shadow "
    "outline_bottom bevel_milli bevel_light bevel_dark depth_milli mid_gradient font_face label_id quick\n";

// Column names of a line in file order; a test changes some by name.
const char *const kNames[] = {"hash",      "width",       "height",      "y",           "row_height", "cap",
                              "baseline",  "center",      "margin",      "width_milli", "x",          "row_width",
                              "art_width", "top",         "bottom",      "middle",      "has_middle", "outline",
                              "italic",    "outline_milli", "outer_milli", "outer",     "shadow",     "outline_bottom",
                              "bevel_milli", "bevel_light", "bevel_dark", "depth_milli", "mid_gradient", "font_face",
                              "id",        "quick"};

std::string Line(std::map<std::string, std::string> set = {}) {
    std::map<std::string, std::string> v = {
        {"hash", "00000000000000ab"}, {"width", "256"},      {"height", "64"},       {"y", "0"},
        {"row_height", "32"},         {"cap", "16"},         {"baseline", "24"},     {"center", "0"},
        {"margin", "4"},              {"width_milli", "1000"}, {"x", "0"},           {"row_width", "256"},
        {"art_width", "100"},         {"top", "ffffff"},     {"bottom", "808080"},   {"middle", "000000"},
        {"has_middle", "0"},          {"outline", "102030"}, {"italic", "0"},        {"outline_milli", "-1"},
        {"outer_milli", "0"},         {"outer", "000000"},   {"shadow", "1"},        {"outline_bottom", "102030"},
        {"bevel_milli", "0"},         {"bevel_light", "000000"}, {"bevel_dark", "000000"}, {"depth_milli", "0"},
        {"mid_gradient", "0"},        {"font_face", "0"},    {"id", "a/0/0"},        {"quick", "0123456789abcdef"}};
    for (auto &kv : set) v[kv.first] = kv.second;
    std::string s;
    for (const char *n : kNames) {
        if (v[n] == "<none>") continue;
        if (!s.empty()) s += '\t';
        s += v[n];
    }
    return s;
}

// Texts by id: "two" is two words on two lines, "tr" a translation, "inf" the infinity sign, "bad:"
// ids carry a text of their own; every other id reads as itself.
int Texts(const char *id, int native, const char **text, const char **original) {
    // Static because *text points into this string after the return. The pointer holds until the
    // next "bad:" id is asked for.
    static std::string t;
    *original = id;
    if (!strcmp(id, "two")) *text = "ONE\nTWO";
    else if (!strcmp(id, "tr")) *text = "OTRO", *original = "OTHER";
    else if (!strcmp(id, "inf")) *text = "\xE2\x88\x9E";
    else if (!strncmp(id, "bad:", 4)) *text = (t = std::string(id + 4) == "tab" ? "A\tB" : std::string(id + 4) == "cr" ? "A\rB"
                                                 : std::string(id + 4) == "lead" ? "\nA" : std::string(id + 4) == "ctl" ? "A\x01" : "A\nB\nC").c_str();
    else if (!strcmp(id, "none")) return 0;
    else *text = id;
    return 1;
}

// Each call fills and returns the same static table, so a pointer from an earlier call shows the
// newest list. Finish with one result before reading the next. Clearing count keeps the records of
// the previous call from being counted.
MenuLabelTable *Read(const std::string &bytes) {
    static MenuLabelTable t;
    t.count = 0;
    MenuLabels_ReadList(bytes.data(), bytes.size(), 0, Texts, &t);
    return &t;
}

struct LineCase {
    const char *what;
    std::map<std::string, std::string> set;
    bool taken;
};
class LabelLineTest : public ::testing::TestWithParam<LineCase> {};
TEST_P(LabelLineTest, KeepsOnlyLinesInRange) {
    const LineCase &c = GetParam();
    EXPECT_EQ(Read(Line(c.set) + "\n")->count, c.taken ? 1 : 0) << c.what;
}
// A case that breaks one rule also moves the columns tied to it, so that no second rule refuses
// the line: row height 65 comes with texture height 128, width 48 with row width 48 and no art
// width. The margin must leave room between both sides: 2 * 39 = 78 fits in 80, 2 * 40 = 80 does
// not. The row must end inside the texture: 40 + 32 = 72 is past 64, and 1 + 256 = 257 is past
// 256. Baseline 60 in a 32-row band passes just for the infinity sign at row width 64.
INSTANTIATE_TEST_SUITE_P(
    Labels, LabelLineTest,
    ::testing::Values(
        LineCase{"the default line", {}, true}, LineCase{"no quick hash", {{"quick", "<none>"}}, true},
        LineCase{"width 48 is no power of two", {{"width", "48"}, {"row_width", "48"}, {"art_width", "0"}}, false},
        LineCase{"width 4 is too narrow", {{"width", "4"}, {"row_width", "4"}, {"margin", "0"}, {"art_width", "0"}}, false},
        LineCase{"margin 40 at row width 80", {{"margin", "40"}, {"row_width", "80"}, {"art_width", "0"}}, false},
        LineCase{"margin 39 at row width 80", {{"margin", "39"}, {"row_width", "80"}, {"art_width", "0"}}, true},
        LineCase{"row past the texture's foot", {{"y", "40"}}, false},
        LineCase{"row past the texture's side", {{"x", "1"}}, false},
        LineCase{"row height 65", {{"row_height", "65"}, {"height", "128"}}, false},
        LineCase{"baseline below the row", {{"baseline", "33"}}, false},
        LineCase{"art wider than the row", {{"art_width", "257"}}, false},
        LineCase{"width scale 499", {{"width_milli", "499"}}, false},
        LineCase{"outline -2", {{"outline_milli", "-2"}}, false},
        LineCase{"outline 8000", {{"outline_milli", "8000"}}, true},
        LineCase{"colour over ffffff", {{"top", "1000000"}}, false},
        LineCase{"shadow 4", {{"shadow", "4"}}, false}, LineCase{"bevel 4001", {{"bevel_milli", "4001"}}, false},
        LineCase{"font face 2", {{"font_face", "2"}}, false},
        LineCase{"a number with a sign", {{"cap", "+16"}}, false},
        LineCase{"a number with trailing text", {{"cap", "16x"}}, false},
        LineCase{"id of 64 bytes", {{"id", std::string(64, 'a')}}, false},
        LineCase{"id of 63 bytes", {{"id", std::string(63, 'a')}}, true},
        LineCase{"bytes after the quick hash", {{"quick", "0123456789abcdef\tx"}}, false},
        LineCase{"a Windows line end", {{"quick", "0123456789abcdef\r"}}, true},
        LineCase{"no text for the id", {{"id", "none"}}, false},
        LineCase{"text with a tab", {{"id", "bad:tab"}}, false}, LineCase{"text with a CR", {{"id", "bad:cr"}}, false},
        LineCase{"text starting with LF", {{"id", "bad:lead"}}, false},
        LineCase{"text with a control byte", {{"id", "bad:ctl"}}, false},
        LineCase{"text of three lines", {{"id", "bad:three"}}, false},
        LineCase{"the timer's infinity sign below its row", {{"id", "inf"}, {"row_width", "64"}, {"baseline", "60"}, {"art_width", "0"}}, true},
        LineCase{"another text below its row", {{"row_width", "64"}, {"baseline", "60"}, {"art_width", "0"}}, false},
        LineCase{"infinity below a wider row", {{"id", "inf"}, {"baseline", "60"}}, false}));

// Of the four lines, the header and the "#" line are comments, and the third has an id of 1101
// bytes. It must go as a whole: if the reader took up its tail as a new line, the count or the
// first record would change. The last line has no line end and is still read.
TEST(LabelList, CommentsAndLongLinesAreSkippedWhole) {
    const std::string longLine = Line({{"id", "x" + std::string(1100, 'y')}});
    const MenuLabelTable *t = Read(std::string(kHeader) + "#" + Line() + "\n" + longLine + "\n" + Line({{"id", "b/0/1"}}));
    ASSERT_EQ(t->count, 1);
    EXPECT_STREQ(t->rec[0].text, "b/0/1");
    // Both digests are read as hexadecimal digits, here with leading zeros.
    EXPECT_EQ(t->rec[0].hash, 0xabu);
    EXPECT_EQ(t->rec[0].quick, 0x0123456789abcdefull);
    EXPECT_EQ(t->rec[0].outline, 0x102030u);
    EXPECT_EQ(t->rec[0].outlineMilli, -1);
}

// The first label has 32 rows from y 8, so each word gets 32 / 2 = 16 rows, at y 8 and y 24. The
// second label has 16 rows in all and is refused whole, not cut down to its first word.
TEST(LabelList, TwoLineTextsSplitIntoHalfRows) {
    const MenuLabelTable *t = Read(Line({{"id", "two"}, {"y", "8"}, {"cap", "12"}}) + "\n" +
                                   Line({{"id", "two"}, {"row_height", "16"}, {"cap", "12"}, {"baseline", "14"}}) + "\n");
    ASSERT_EQ(t->count, 2) << "the 16-row label cannot hold two lines";
    EXPECT_STREQ(t->rec[0].text, "ONE");
    EXPECT_STREQ(t->rec[1].text, "TWO");
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(t->rec[k].rowHeight, 16);
        EXPECT_EQ(t->rec[k].y, 8 + 16 * k);
        // With a half of 16 rows the limit is 16 - 7 = 9. The cap of 12 reaches it and becomes 16
        // - 8 = 8.
        EXPECT_EQ(t->rec[k].cap, 8) << "a cap of half - 7 or more becomes half - 8";
        EXPECT_EQ(t->rec[k].baseline, 12);
        EXPECT_EQ(t->rec[k].artWidth, 0);
    }
    // A cap of 6 is under the limit of 9 and stays. Both expected baselines equal (16 + cap) / 2:
    // 12 for cap 8 and 11 for cap 6.
    t = Read(Line({{"id", "two"}, {"cap", "6"}}));
    ASSERT_EQ(t->count, 2);
    EXPECT_EQ(t->rec[0].cap, 6);
    EXPECT_EQ(t->rec[0].baseline, 11);
}

// The art width of 100 belongs to the original wording. "OTRO" differs from its original "OTHER",
// so the width goes to 0, while the default line reads as its own original and keeps it.
TEST(LabelList, ATranslatedTextLosesTheArtWidth) {
    const MenuLabelTable *t = Read(Line({{"id", "tr"}}) + "\n" + Line() + "\n");
    ASSERT_EQ(t->count, 2);
    EXPECT_EQ(t->rec[0].artWidth, 0);
    EXPECT_EQ(t->rec[1].artWidth, 100);
}

TEST(LabelList, The641stLineIsDroppedAndTwoLinesNeedRoomForBoth) {
    std::string s;
    // The lines carry the same hash and differ by id alone. Equal hashes are not merged, so it is
    // the table's limit that stops the count.
    for (int i = 0; i < kLabelsMax + 1; i++) s += Line({{"id", "n/" + std::to_string(i)}}) + "\n";
    const MenuLabelTable *t = Read(s);
    ASSERT_EQ(t->count, kLabelsMax);
    EXPECT_STREQ(t->rec[kLabelsMax - 1].text, "n/639");
    s.clear();
    // 639 lines leave one free record. The two-word label needs two and is dropped whole, and the
    // line after it still takes the free record.
    for (int i = 0; i < kLabelsMax - 1; i++) s += Line({{"id", "n/" + std::to_string(i)}}) + "\n";
    t = Read(s + Line({{"id", "two"}}) + "\n" + Line({{"id", "last"}}) + "\n");
    EXPECT_EQ(t->count, kLabelsMax);
    EXPECT_STREQ(t->rec[kLabelsMax - 1].text, "last");
}

// Heights 33 to 64 give 32 different sizes at width 256, each tall enough for the default 32-row
// band. Passing the list twice over shows that a repeated size takes no new place.
TEST(LabelList, ThirtyThreeSizesSwitchTheFilterOff) {
    MenuLabels_ResetForTest();
    std::string s;
    for (int i = 1; i <= 32; i++) s += Line({{"height", std::to_string(32 + i)}}) + "\n";
    MenuLabels_AddSizes(Read(s + s));
    int count = 0;
    const int *sizes;
    {
        MenuTextLock g;
        sizes = MenuLabels_SizesLocked(&count);
    }
    EXPECT_EQ(count, 32);
    EXPECT_EQ(sizes[0], 256);
    // 512 x 64 differs from the stored sizes by its width. The pointer taken earlier is read again
    // without asking anew, so the list must be changed in place, and a first entry of 0 is how it
    // tells that there is no filter.
    MenuLabels_AddSizes(Read(Line({{"height", "64"}, {"width", "512"}, {"row_width", "256"}})));
    EXPECT_EQ(sizes[0], 0) << "a 33rd size: no filter";
    // Without this, later tests would start with the filter switched off.
    MenuLabels_ResetForTest();
}

// Of the four style lines just the first is accepted. A refused line changes nothing, so kinds 1
// and 2 keep their built-in values.
TEST(NameStyles, DefaultsAndAcceptedLines) {
    const std::string text =
        "# kind (0 song, 1 selected song, 2 stage) cap_height baseline margin width_milli top bottom outline\n"
        "0\t20\t26\t6\t1000\t112233\t445566\t778899\n"
        "2\t65\t44\t8\t1000\t112233\t445566\t778899\n"   // cap above the stage's 64 rows
        "1\t20\t26\t6\t1000\t112233\t445566\n"           // seven fields
        "1 18 20 300 1000 112233 445566 778899\n";       // margin over 255
    MenuLabels_ReadNameStyles(text.data(), text.size());
    MenuTextLock g;
    const MenuLabel *song = MenuLabels_NameStyleLocked(0), *sel = MenuLabels_NameStyleLocked(1),
                    *stage = MenuLabels_NameStyleLocked(2);
    EXPECT_EQ(song->cap, 20);
    // The line has a single outline colour, which also becomes the lower outline colour.
    EXPECT_EQ(song->outlineBottom, 0x778899u);
    EXPECT_EQ(song->rowWidth, 512);
    EXPECT_EQ(song->rowHeight, 32);
    // The built-in cap: both lines for kind 1 were refused, one for its missing eighth field and
    // one for its margin of 300.
    EXPECT_EQ(sel->cap, 16);
    EXPECT_EQ(sel->top, 0xF4EF89u);
    EXPECT_EQ(stage->cap, 21);
    EXPECT_EQ(stage->rowHeight, 64);
    EXPECT_EQ(stage->center, 1);
    // Kinds run from 0 to 2; past them there is no style to fall back on.
    EXPECT_EQ(MenuLabels_NameStyleLocked(3), nullptr);
}

// The builder in the text module: a fake build writes a current list.
std::atomic<int> sBuilds;
// A plain string beside the atomic counter: it is read just in the synchronous test, after the
// build has ended.
std::string sFolderSeen;
// Stands in for the real build by writing a list with the current header and one label into the
// folder it is given, so that the module has something to load afterwards.
int FakeMake(const char *, const char *labelDir, int, char *msg, int size) {
    sBuilds++;
    sFolderSeen = labelDir;
    Test_WriteFile(std::string(labelDir) + "/labels.tsv", std::string(kHeader) + Line({{"id", "stage/0/0"}}) + "\n");
    snprintf(msg, static_cast<size_t>(size), "1 labels");
    return MENU_LABELS_MADE;
}
// Reports a failure and touches no file, so a list that was there before stays as it was.
int FailedMake(const char *, const char *, int, char *msg, int size) {
    sBuilds++;
    snprintf(msg, static_cast<size_t>(size), "no disc");
    return MENU_LABELS_FAILED;
}

class LabelBuilderTest : public ::testing::Test {
protected:
    std::string base, labels;
    // The folders and variables come before the reset, so that what the module looks up afterwards
    // is this test's. The label folder has no labels.tsv yet, which makes a build due; a test that
    // wants a list writes one itself. The build counter is shared by the tests and starts again at
    // 0.
    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        labels = base + "/gamedata/game-text";
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        Test_WriteFile(base + "/fonts/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
        // The third column is what the font may be used for: with 1 it takes part in the menus,
        // while the last test puts 2 here to get no build.
        Test_WriteFile(base + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t1\n");
        Test_WriteFile(labels + "/translations/labels/en.json", trfile::Labels("en", "English", ""));
        setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        setenv("QOR_FONTS", (base + "/fonts").c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        Test_MenuTextResetAll();
        sBuilds = 0;
        MenuLabels_MakeSeamForTest(FakeMake);
    }
    // Also removes the two switches that single tests set, which would otherwise decide how the
    // next test builds.
    void TearDown() override {
        for (const char *v : {"QOR_DATA", "QOR_SETTINGS", "QOR_FONTS", "QOR_MENU_LANG", "QOR_SYNCTEST",
                              "QOR_TEST_LABELS_SLOW"})
            unsetenv(v);
        Test_MenuTextResetAll();
        MenuLabels_MakeSeamForTest(nullptr);
    }
};

// With QOR_SYNCTEST set the build runs inside MenuText_Start, so the checks need no waiting: one
// build, state 0 and a list that is ready to use.
TEST_F(LabelBuilderTest, SyncTestBuildsBeforeTheFirstUseReturns) {
    setenv("QOR_SYNCTEST", "1", 1);
    unsigned epoch;
    {
        // The epoch is read before the start, as the later check counts the rise from this value.
        MenuTextLock g;
        epoch = MenuLabels_EpochLocked();
    }
    MenuText_Start();
    EXPECT_EQ(sBuilds.load(), 1);
    EXPECT_EQ(MenuLabels_MakeState(), 0);
    EXPECT_EQ(sFolderSeen, labels);
    MenuText_SetFont(1);
    EXPECT_EQ(MenuText_GetFont(), 1) << "the new list is loaded at once";
    MenuTextLock g;
    int count = 0;
    const MenuLabel *t = MenuLabels_TableLocked(&count);
    ASSERT_EQ(count, 1);
    // The list holds ids and no texts. The text comes from the English catalogue written in SetUp.
    EXPECT_STREQ(t[0].text, "EN stage/0/0");
    EXPECT_EQ(MenuLabels_EpochLocked(), epoch + 1) << "a take raises the catalogue epoch";
}

// The slow switch outweighs QOR_SYNCTEST: the build goes to its thread, and MenuText_Start returns
// while the state is still 1.
TEST_F(LabelBuilderTest, TheThreadHandsOverThroughThePoll) {
    setenv("QOR_SYNCTEST", "1", 1);
    setenv("QOR_TEST_LABELS_SLOW", "300", 1);
    MenuText_Start();
    EXPECT_EQ(MenuLabels_MakeState(), 1) << "a slow build runs on its thread";
    // Font 1 cannot be used before its list exists, so the current font stays 0 and the choice is
    // remembered. The id to save is the remembered one; saving the current font here would lose
    // the player's choice.
    MenuText_SetFontId(MenuText_FontId(1));
    EXPECT_EQ(MenuText_GetFont(), 0);
    EXPECT_EQ(MenuText_FontIdToSave(), MenuText_FontId(1)) << "wanted while building";
    Test_MenuTextSettleBuild();
    EXPECT_EQ(sBuilds.load(), 1);
    EXPECT_EQ(MenuText_GetFont(), 1) << "the wanted font is chosen when the list arrives";
}

TEST_F(LabelBuilderTest, AnOlderListStartsABuildAndStaysWhenItFails) {
    setenv("QOR_SYNCTEST", "1", 1);
    MenuLabels_MakeSeamForTest(FailedMake);
    // The version in the first line decides: v12 is not current, so a build starts although the
    // label line itself can be read.
    Test_WriteFile(labels + "/labels.tsv", "# QOR menu text v12: old\n" + Line({{"id", "stage/0/1"}}) + "\n");
    testing::internal::CaptureStderr();
    MenuText_Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sBuilds.load(), 1);
    EXPECT_NE(err.find("qor: menu text: no list of labels was made: no disc. The older list is used.\n"), std::string::npos)
        << err;
    // The old list was loaded after the failed build, which is why the font can be chosen.
    MenuText_SetFont(1);
    EXPECT_EQ(MenuText_GetFont(), 1);
    EXPECT_NE(Test_ReadFile(labels + "/labels.tsv").find("v12"), std::string::npos);
}

// The same failure with no older list to fall back on: font 1 is not offered for the menus.
TEST_F(LabelBuilderTest, AFailedBuildWithoutAListLeavesOnlyTheOriginal) {
    setenv("QOR_SYNCTEST", "1", 1);
    MenuLabels_MakeSeamForTest(FailedMake);
    testing::internal::CaptureStderr();
    MenuText_Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The Menu font setting offers only \"Original\".\n"), std::string::npos) << err;
    EXPECT_EQ(MenuText_FontAvailable(1, MENU_TEXT_MENU), 0);
}

TEST_F(LabelBuilderTest, ACurrentListOrADialogueOnlyFontBuildsNothing) {
    // A current header is enough, even with no label under it.
    Test_WriteFile(labels + "/labels.tsv", std::string(kHeader));
    MenuText_Start();
    EXPECT_EQ(sBuilds.load(), 0);
    // Lets MenuText_Start do its work a second time within one test.
    MenuText_StartResetForTest();
    // The emptied list has no version line and would call for a build, so it is the font's use of
    // 2 alone that prevents one.
    Test_WriteFile(labels + "/labels.tsv", "");
    Test_WriteFile(base + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t2\n");
    MenuText_Start();
    EXPECT_EQ(sBuilds.load(), 0);
}
}  // namespace
