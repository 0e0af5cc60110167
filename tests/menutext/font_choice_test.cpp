// The font list and the three font choices: list lines, ids, uses, the check at selection time
// and the ids kept while a label catalogue is on its way.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "menutext/font_list.h"
#include "menutext/ui_text_extract.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/ui_text.h"
#include "support/menu_text_state.h"
#include "support/test_support.h"
#include "support/ttf_file.h"

namespace {
// Feeds font list text to FontList_Parse, then drives the MenuText font functions against a folder
// of test files. A list line becomes a choice number, with 0 for the original font, while settings
// hold an id hashed from the file name, so the tests go back and forth between the two. The
// MenuText functions share state that outlives a test, so the fixture points the environment at a
// fresh folder and resets that state before and after. Within a test the list is written before
// the first MenuText call, and a catalogue that appears later needs another reset to be seen.
struct Line {
    const char *text;
    bool taken;
    int menu, dialogue, battle;
};

// The optional third column is a sum of uses: 2 gives dialogue, 4 gives battle, and 7 gives both
// plus menu. Without the column a font serves menu and dialogue but not battle. Spaces and a
// carriage return after the number are harmless, while 0, 8, an empty column or a trailing letter
// drops the line. A path part that is exactly ".." is refused, but "..x.ttf" is an ordinary name
// that starts with dots.
const Line kLines[] = {
    {"a.ttf\tA\n", true, 1, 1, 0},
    {"a.ttf\tA\r\n", true, 1, 1, 0},
    {"a.ttf\tA", true, 1, 1, 0},
    {"a.ttf\tA\t4\n", true, 0, 0, 1},
    {"a.ttf\tA\t7  \r\n", true, 1, 1, 1},
    {"sub/a.ttf\tA\t2\n", true, 0, 1, 0},
    {"a.ttf\tA\t0\n", false, 0, 0, 0},
    {"a.ttf\tA\t8\n", false, 0, 0, 0},
    {"a.ttf\tA\t\n", false, 0, 0, 0},
    {"a.ttf\tA\t2x\n", false, 0, 0, 0},
    {"a.ttf\n", false, 0, 0, 0},
    {"#a.ttf\tA\n", false, 0, 0, 0},
    {"a.ttf\t\n", false, 0, 0, 0},
    {"\tA\n", false, 0, 0, 0},
    {"/x.ttf\tA\n", false, 0, 0, 0},
    {"../x.ttf\tA\n", false, 0, 0, 0},
    {"sub/../x.ttf\tA\n", false, 0, 0, 0},
    {"sub/..\tA\n", false, 0, 0, 0},
    {"..\tA\n", false, 0, 0, 0},
    {"c:\\x.ttf\tA\n", false, 0, 0, 0},
    {"sub/..x.ttf\tA\n", true, 1, 1, 0},
};

class FontListLineTest : public ::testing::TestWithParam<Line> {};

TEST_P(FontListLineTest, TakesOrSkipsTheLine) {
    const Line &l = GetParam();
    std::vector<MenuFont> fonts;
    const std::string text = l.text;
    FontList_Parse(text.data(), text.size(), fonts);
    // An assertion that ends the test here keeps the checks below from indexing an empty vector.
    ASSERT_EQ(fonts.size(), l.taken ? 1u : 0u) << l.text;
    if (!l.taken) return;
    EXPECT_STREQ(fonts[0].name, "A");
    // Slot 0 belongs to none of the three uses. It stays 0 even in the row with 7, where menu,
    // dialogue and battle are each 1.
    EXPECT_EQ(fonts[0].uses[0], 0);
    EXPECT_EQ(fonts[0].uses[FONT_MENU], l.menu);
    EXPECT_EQ(fonts[0].uses[FONT_DIALOGUE], l.dialogue);
    EXPECT_EQ(fonts[0].uses[FONT_BATTLE], l.battle);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontListLineTest, ::testing::ValuesIn(kLines));

TEST(FontListTest, IdsAreTheFileNamesHash) {
    // FNV-1a 32-bit of "" is the offset basis; masked to 31 bits.
    EXPECT_EQ(FontList_Id(""), static_cast<int>(2166136261u & 0x7FFFFFFFu));
    // The mask clears the top bit, so 0xE40C292C becomes 0x640C292C and the id is never negative
    // as an int.
    EXPECT_EQ(FontList_Id("a"), static_cast<int>(0xE40C292Cu & 0x7FFFFFFFu));
    EXPECT_EQ(FontList_Id("DejaVuSans.ttf"), FontList_Id("DejaVuSans.ttf"));
    EXPECT_NE(FontList_Id("a.ttf"), FontList_Id("b.ttf"));
}

// Both texts are parsed into one vector. The first must lose its 1200 character line and resume at
// b.ttf after the newline; the second must add nothing, although its end, cut off at the right
// place, looks like an entry for a.ttf.
TEST(FontListTest, ALineLongerThanTheBufferIsSkippedWhole) {
    // Its tail would read as a font line of its own.
    const std::string text = std::string(1200, 'x') + "\tname\nb.ttf\tB\n";
    std::string tailed = std::string(1190, '#') + "a.ttf\tA\n";
    std::vector<MenuFont> fonts;
    FontList_Parse(text.data(), text.size(), fonts);
    FontList_Parse(tailed.data(), tailed.size(), fonts);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_STREQ(fonts[0].file, "b.ttf");
}

// Gives each test a folder named after itself, so files left by one test cannot turn up in
// another.
class FontChoiceTest : public ::testing::Test {
protected:
    std::string base, fonts, labels;
    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fonts = base + "/fonts";
        labels = base + "/gamedata/game-text";
        setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        setenv("QOR_FONTS", fonts.c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        // Comes after the variables are set, so that whatever the test loads next is looked up
        // under the new paths.
        Reset();
    }
    void TearDown() override {
        for (const char *v : {"QOR_DATA", "QOR_SETTINGS", "QOR_FONTS", "QOR_MENU_LANG"}) unsetenv(v);
        // Drops the state built from this test's files, which would otherwise still be there for
        // the next test in the same process.
        Reset();
    }
    static void Reset() { Test_MenuTextResetAll(); }
    void List(const std::string &text) { Test_WriteFile(fonts + "/fonts.tsv", text); }
    void Font(const std::string &file, const std::string &bytes) { Test_WriteFile(fonts + "/" + file, bytes); }
    // A header line without a single label is enough for the menu and battle uses to become
    // available.
    void Catalogue() { Test_WriteFile(labels + "/labels.tsv", "# QOR menu text v13: test\n"); }
};

TEST_F(FontChoiceTest, NoListOffersOnlyTheOriginal) {
    EXPECT_EQ(MenuText_FontCount(), 1);
    EXPECT_STREQ(MenuText_FontName(0), "Original");
    // A choice past the end gets the original font's name instead of a null pointer.
    EXPECT_STREQ(MenuText_FontName(1), "Original");
    EXPECT_EQ(MenuText_FontId(0), 0);
    EXPECT_EQ(MenuText_FontChoice(0), 0);
    EXPECT_EQ(MenuText_FirstFontId(MENU_TEXT_DIALOGUE), 0);
    EXPECT_EQ(MenuText_FontAvailable(0, MENU_TEXT_MENU), 1);
}

TEST_F(FontChoiceTest, TheListGivesChoicesInFileOrder) {
    // Of these seven lines the comment, the two bad paths and the one with uses 0 fall away.
    // Small, Battle and Small again remain, and with the original font in front the count is 4.
    List("# fonts\nsmall.ttf\tSmall\nsub/../x.ttf\tBad\n/x.ttf\tBad\nz.ttf\tOff\t0\nbattle.ttf\tBattle\t4\n"
         "small.ttf\tSmall again\n");
    EXPECT_EQ(MenuText_FontCount(), 4);
    EXPECT_STREQ(MenuText_FontName(1), "Small");
    EXPECT_STREQ(MenuText_FontName(2), "Battle");
    EXPECT_STREQ(MenuText_FontName(3), "Small again");
    EXPECT_STREQ(MenuText_FontName(4), "Original");
    const int id = MenuText_FontId(1);
    EXPECT_EQ(id, FontList_Id("small.ttf"));
    // The id depends on the file and not on the displayed name, so choices 1 and 3 cannot be told
    // apart once saved.
    EXPECT_EQ(MenuText_FontId(3), id);
    EXPECT_EQ(MenuText_FontChoice(id), 1) << "the first of two lines naming one file";
    // An id that matches no listed font falls back to the original, which is what a saved setting
    // meets after its font has left the list.
    EXPECT_EQ(MenuText_FontChoice(12345), 0);
    // Small has no uses column and so is no battle font, which makes choice 2 the first match.
    EXPECT_EQ(MenuText_FirstFontId(MENU_TEXT_BATTLE), MenuText_FontId(2));
    // MENU_TEXT_USES and -1 both lie outside the valid uses and give id 0 instead of reading past
    // the array.
    EXPECT_EQ(MenuText_FirstFontId(MENU_TEXT_USES), 0);
    EXPECT_EQ(MenuText_FirstFontId(-1), 0);
}

TEST_F(FontChoiceTest, MenuUseWaitsForACatalogueAndDialogueDoesNot) {
    List("small.ttf\tSmall\nbattle.ttf\tBattle\t4\n");
    Font("small.ttf", ttffile::Build());
    EXPECT_EQ(MenuText_FontAvailable(1, MENU_TEXT_MENU), 0);
    EXPECT_EQ(MenuText_FontAvailable(1, MENU_TEXT_DIALOGUE), 1);
    EXPECT_EQ(MenuText_FontAvailable(1, MENU_TEXT_BATTLE), 0) << "not a battle font";
    // Battle is listed for this use, so here the missing catalogue alone holds it back; the same
    // call gives 1 at the end of the test.
    EXPECT_EQ(MenuText_FontAvailable(2, MENU_TEXT_BATTLE), 0);
    EXPECT_EQ(MenuText_FontAvailable(1, MENU_TEXT_USES), 0);
    EXPECT_EQ(MenuText_FontAvailable(3, MENU_TEXT_DIALOGUE), 0);
    MenuText_SetFont(1);
    // The menu font is refused while it is unavailable, and the choice stays on the original. The
    // shared font below needs no catalogue and changes at once.
    EXPECT_EQ(MenuText_GetFont(), 0);
    MenuText_SetSharedFont(1);
    EXPECT_EQ(MenuText_GetSharedFont(), 1);
    MenuText_SetSharedFontId(0);
    EXPECT_EQ(MenuText_GetSharedFont(), 0);
    MenuText_SetSharedFontId(MenuText_FontId(1));
    EXPECT_EQ(MenuText_GetSharedFont(), 1);

    // The calls above have already run without a catalogue, so the start is reset before the file
    // is written.
    MenuText_StartResetForTest();
    Catalogue();
    EXPECT_EQ(MenuText_FontAvailable(1, MENU_TEXT_MENU), 1);
    // No battle.ttf was ever written. A listed font counts as available until something opens it,
    // so the file is checked on selection and not while choices are offered.
    EXPECT_EQ(MenuText_FontAvailable(2, MENU_TEXT_BATTLE), 1);
}

TEST_F(FontChoiceTest, ARefusedFontIsLoggedOnceAndOffForEveryUse) {
    // Otto is listed for all three uses, so a 0 for any of them later can only come from the
    // refusal. Missing gets no file at all.
    List("otto.ttf\tOtto\t7\nfvar.ttf\tVar\ngood.ttf\tGood\nmissing.ttf\tMissing\n");
    ttffile::Options otto;
    otto.magic = "OTTO";
    Font("otto.ttf", ttffile::Build(otto));
    ttffile::Options var;
    var.extra["fvar"] = std::string(16, '\0');
    Font("fvar.ttf", ttffile::Build(var));
    Font("good.ttf", ttffile::Build());
    // With a catalogue present, the zeros expected for the menu and battle uses cannot be blamed
    // on its absence.
    Catalogue();
    ::testing::internal::CaptureStderr();
    MenuText_SetSharedFont(1);
    MenuText_SetSharedFont(2);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("qor: font \"Otto\" (" + fonts + "/otto.ttf) is not used: not a TrueType font (a .ttf with glyf "
                       "outlines is needed; .otf, collections and web fonts are not read). The setting is back on "
                       "\"Original\".\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("is not used: a variable font (a static one is needed)."), std::string::npos) << log;
    EXPECT_EQ(MenuText_GetSharedFont(), 0);
    for (int use : {MENU_TEXT_MENU, MENU_TEXT_DIALOGUE, MENU_TEXT_BATTLE}) {
        EXPECT_EQ(MenuText_FontAvailable(1, use), 0) << use;
        EXPECT_EQ(MenuText_FontAvailable(2, use), 0) << use;
    }
    ::testing::internal::CaptureStderr();
    // The refusal is remembered with the font, so choosing it again prints nothing.
    MenuText_SetSharedFont(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "logged once";

    char path[512];
    // Asking for the path also runs the check. Good passes without having been selected, Otto is
    // turned down from the remembered result, and Missing fails here for the first time and is
    // unavailable from then on.
    EXPECT_EQ(MenuText_FontFile(3, path, sizeof path), 1);
    EXPECT_EQ(std::string(path), fonts + "/good.ttf");
    EXPECT_EQ(MenuText_FontFile(1, path, sizeof path), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MenuText_FontFile(4, path, sizeof path), 0);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the file cannot be opened"), std::string::npos);
    EXPECT_EQ(MenuText_FontAvailable(4, MENU_TEXT_DIALOGUE), 0);

    ::testing::internal::CaptureStderr();
    MenuText_SetSharedFont(3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "qor: dialogue / UI font: Good\n");
    EXPECT_EQ(MenuText_GetSharedFont(), 3);
}

TEST_F(FontChoiceTest, AMenuIdChosenWhileTheCatalogueIsBuiltIsKeptToSave) {
    // Uses 5 is menu plus battle, the two uses that wait for a catalogue.
    List("small.ttf\tSmall\t5\n");
    Font("small.ttf", ttffile::Build());
    const int id = MenuText_FontId(1);
    Test_MenuTextSettleBuild();  // the first use's build (no builder here: it fails)
    MenuText_SetFontId(id);
    EXPECT_EQ(MenuText_GetFont(), 0);
    EXPECT_EQ(MenuText_FontIdToSave(), 0) << "no build pending: nothing is wanted";
    // Puts the state back to a build in progress, the one situation in which a chosen id is held
    // for later.
    MenuText_MakeStateForTest(1);
    MenuText_SetFontId(id);
    MenuText_SetBattleFontId(id);
    EXPECT_EQ(MenuText_GetFont(), 0);
    // The active choice is still 0, so saving that would wipe out the player's pick. The held id
    // is handed to the settings instead until the build settles.
    EXPECT_EQ(MenuText_FontIdToSave(), id);
    EXPECT_EQ(MenuText_BattleFontIdToSave(), id);
    MenuText_SetFontId(0);
    // Choosing the original during the build replaces the held id, so the earlier pick does not
    // come back.
    EXPECT_EQ(MenuText_FontIdToSave(), 0);
}

struct Scale {
    int internal, raster;
};
class RasterScaleTest : public ::testing::TestWithParam<Scale> {};
// Values below the range, even -1, rise to 2 and larger ones drop to 4, so an internal scale of 6
// gives 4 while 3 stays 3.
TEST_P(RasterScaleTest, ClampsToTwoToFour) { EXPECT_EQ(MenuText_RasterScale(GetParam().internal), GetParam().raster); }
INSTANTIATE_TEST_SUITE_P(Fonts, RasterScaleTest,
                         ::testing::Values(Scale{-1, 2}, Scale{1, 2}, Scale{2, 2}, Scale{3, 3}, Scale{4, 4},
                                           Scale{6, 4}));
}  // namespace
