// The translation catalogues in a temporary text folder: what makes a labels file valid, the
// port texts and online-menu lines, the language list, the prompt and the fallbacks.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/ui_text.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
using trfile::Catalog;
using trfile::Entry;
using trfile::LabelRows;

// Writes small catalogues into a temporary text folder, loads or lists them and checks the
// lookups. A test picks the locale with Want, writes files with Put and calls Load, whose reason
// text tells why a catalogue was refused. The labels decide whether a load succeeds, while port
// texts and online-menu lines are checked entry by entry and a bad one is left out. Environment,
// settings and catalogues are cached between calls, so a test that changes its files or locale
// after a load calls Reset first.
class MenuTranslationTest : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override {
        Test_ClearSwitches();
        std::string base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder = base + "/game-text";
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        // Comes after the settings path is set, so the next read uses the file in this test's
        // folder.
        Reset();
    }
    void TearDown() override {
        unsetenv("QOR_SETTINGS");
        unsetenv("QOR_MENU_LANG");
        Reset();
    }
    // A loaded catalogue is kept by later loads, so tests with several loads need this between
    // them.
    static void Reset() {
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        MenuTranslation_ResetForTest();
        UiText_ResetForTest();
    }
    void Put(const std::string &rel, const std::string &bytes) { Test_WriteFile(folder + "/" + rel, bytes); }
    // The environment is cached, so setting the variable alone would not be enough.
    void Want(const char *locale) {
        setenv("QOR_MENU_LANG", locale, 1);
        Port_EnvResetForTest();
    }
    // Loads and gives the reason ("" on success).
    std::string Load() {
        char reason[240] = "";
        int ok = MenuTranslation_Load(folder.c_str(), reason, sizeof reason);
        return ok ? "" : reason;
    }
    // Gives each language as locale:name in the order of the list, which the tests check as well.
    std::vector<std::string> Listed() {
        MenuTranslationOption options[8];
        int n = MenuTranslation_List(folder.c_str(), options, 8);
        std::vector<std::string> out;
        for (int i = 0; i < n; i++) out.push_back(std::string(options[i].locale) + ":" + options[i].name);
        return out;
    }
};

// Works on its own copy of the rows, so the caller's list stays whole.
std::vector<Entry> Without(std::vector<Entry> rows, const std::string &id) {
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i].id == id) rows.erase(rows.begin() + static_cast<long>(i));
    return rows;
}

TEST_F(MenuTranslationTest, LabelsFileNeedsEveryNamedRowAndASoundChain) {
    Want("es");
    const std::string bad = folder + "/translations/labels/es.json is missing or is not a valid label catalog";
    std::vector<Entry> selfFrom = LabelRows("ES ");
    // A row that takes its text from itself would never reach a text.
    selfFrom[0].from = selfFrom[0].id;
    std::vector<Entry> longChain = LabelRows("ES ");
    // Rows 0 to 8 each point to the next, so row 0 needs nine steps to reach the text of row 9,
    // one more than is allowed.
    for (int i = 0; i < 9; i++) longChain[static_cast<size_t>(i)].from = longChain[static_cast<size_t>(i + 1)].id;
    std::vector<Entry> pipe = LabelRows("ES ");
    // Rows of a group are joined by "|", so a text containing one could not be told from two rows.
    pipe[3].text = "a|b";
    const struct {
        const char *what;
        std::vector<Entry> rows;
    } cases[] = {
        {"no stage name", Without(LabelRows("ES "), "stage/8/3")},
        {"no song name", Without(LabelRows("ES "), "song/2/7")},
        {"no battle label", Without(LabelRows("ES "), "combo-hits/0/0")},
        {"no main-menu row", Without(LabelRows("ES "), "main-6/1/2")},
        {"no main-menu item", Without(LabelRows("ES "), "main-6/1/3")},
        {"text_from naming itself", selfFrom},
        {"a text_from chain of nine", longChain},
        {"a \"|\" in a text", pipe},
    };
    for (const auto &c : cases) {
        Reset();
        Put("translations/labels/es.json", Catalog("es", "Espa\xc3\xb1ol", c.rows));
        EXPECT_EQ(Load(), bad) << c.what;
        // A refused file must leave no language loaded, not even in part.
        EXPECT_EQ(MenuTranslation_Locale(), nullptr) << c.what;
    }

    // A chain of eight resolves; an empty text shows the source; groups join rows 0..n by "|".
    Reset();
    std::vector<Entry> rows = LabelRows("ES ");
    // Eight steps lead from row 0 to row 8. With four rows per stage, row 8 is stage/2/0, the text
    // expected for stage/0/0 below.
    for (int i = 0; i < 8; i++) rows[static_cast<size_t>(i)].from = rows[static_cast<size_t>(i + 1)].id;
    rows[40].text = "";
    rows.push_back({"menu-a/0/0", "Play", "Jugar", ""});
    // Row 1 is left out on purpose: the joined group keeps an empty place for it, "Play||Quit".
    // The group holds the source texts, not the translations.
    rows.push_back({"menu-a/0/2", "Quit", "Salir", ""});
    Put("translations/labels/es.json", Catalog("es", "Espa\xc3\xb1ol", rows));
    ASSERT_EQ(Load(), "");
    EXPECT_STREQ(MenuTranslation_Locale(), "es");
    EXPECT_STREQ(MenuTranslation_Text("stage/0/0"), "ES stage/2/0");
    EXPECT_STREQ(MenuTranslation_Text(rows[40].id.c_str()), ("EN " + rows[40].id).c_str());
    EXPECT_STREQ(MenuTranslation_Group("menu-a"), "Play||Quit");
    // The names are a flat array of source texts with four per stage, so stage 8, row 3 is at
    // index 35. Songs below have eight per group.
    EXPECT_STREQ(MenuTranslation_StageNames()[8 * 4 + 3], "EN stage/8/3");
    EXPECT_STREQ(MenuTranslation_SongNames()[2 * 8 + 7], "EN song/2/7");
    EXPECT_STREQ(MenuTranslation_ItemOriginal(), "EN main-6/1/3");
    EXPECT_STREQ(MenuTranslation_Item(), "ES main-6/1/3");
    std::string main = MenuTranslation_Main();
    EXPECT_EQ(main.rfind("ES main-6/0/0|", 0), 0u);
    // The last 14 characters are exactly "|ES main-6/1/2", so the item main-6/1/3 is not part of
    // this list and is read through its own call.
    EXPECT_EQ(main.substr(main.size() - 14), "|ES main-6/1/2");
}

TEST_F(MenuTranslationTest, PortTextsAndOnlineLines) {
    Want("es");
    // The labels have to be valid for the load to succeed at all; the port catalogues only add to
    // them.
    Put("translations/labels/es.json", trfile::Labels("es", "Espa\xc3\xb1ol", "ES "));
    Put("translations/port/en.json", Catalog("en", "English", {{"region/NA", "North America", "N. America", ""}}));
    Put("translations/port/es.json",
        Catalog("es", "Espa\xc3\xb1ol",
                {
                    {"region/EU", "Europa", "Europa (mal)", ""},  // not the English text: ignored
                    {"region/AF", "Africa", "\xc3\x81" "frica", ""},
                    {"region/AF", "Africa", "Africa!", ""},  // a later entry replaces
                    {"net/round_trip", "Round trip: ~{ms} ms", "Ida y vuelta: ~{ms} ms", ""},
                    {"net/rival_here", "Your rival \"{name}\" is here! The match begins.", "Tu rival ha llegado", ""},
                    {"mko/points", "Ranked points: %d", "Puntos de clasificatoria: %d", ""},
                    {"mko/broken", "Wins: %d", "Victorias: %s", ""},
                    {"mko/named", "Hello {name}", "Hola", ""},
                    {"mko/extra", "Lobby", "Sala %d", ""},
                    {"mko/pct", "100%% ready %5.1lx", "listo al 100%% %5.1lx", ""},
                    {"mko/same", "Same", "Same", ""},
                    {"mko/wrap-fix/x", "Wrap", "Envolver", ""},
                }));
    // Refused translations are reported while loading, so the capture has to begin before Load.
    testing::internal::CaptureStderr();
    ASSERT_EQ(Load(), "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(MenuTranslation_PortText("region/EU"), nullptr);
    EXPECT_STREQ(MenuTranslation_PortText("region/AF"), "Africa!");
    EXPECT_STREQ(MenuTranslation_PortText("region/NA"), "N. America");  // English texts stay under
    EXPECT_EQ(MenuTranslation_PortText("no/such"), nullptr);
    EXPECT_STREQ(MenuTranslation_PortText("net/round_trip"), "Ida y vuelta: ~{ms} ms");
    EXPECT_EQ(MenuTranslation_PortText("net/rival_here"), nullptr);  // lost its {name}
    EXPECT_NE(err.find("qor: translation of \"Your rival \"{name}\" is here! The match begins.\" not used"),
              std::string::npos)
        << err;
    // Online-menu lines are looked up by their English text, not by an id.
    EXPECT_STREQ(MenuTranslation_Line("Ranked points: %d"), "Puntos de clasificatoria: %d");
    EXPECT_STREQ(MenuTranslation_Line("100%% ready %5.1lx"), "listo al 100%% %5.1lx");
    // Each breaks the placeholders in its own way: %d became %s, {name} was lost, and a %d was
    // added where the source has none.
    for (const char *refused : {"Wins: %d", "Hello {name}", "Lobby"}) {
        EXPECT_EQ(MenuTranslation_Line(refused), nullptr) << refused;
        EXPECT_NE(err.find(std::string("qor: translation of \"") + refused +
                           "\" not used: it has to keep the %d, %s and {name} parts\n"),
                  std::string::npos)
            << err;
    }
    // No translation comes back for a text equal to its source, for the entry under mko/wrap-fix/
    // or for an empty line.
    for (const char *none : {"Same", "Wrap", ""}) EXPECT_EQ(MenuTranslation_Line(none), nullptr) << none;
    // The two are the ranked points line and the 100%% line; refused and unused entries are not
    // counted.
    EXPECT_NE(err.find("qor: 2 lines of the online menus in es\n"), std::string::npos) << err;

    // Twelve bytes hold eleven characters and the terminator, which gives "Puntos de c" below. A
    // cut text still counts as found.
    char out[12];
    EXPECT_EQ(Port_TrLine("Ranked points: %d", out, sizeof out), 1);
    EXPECT_STREQ(out, "Puntos de c");  // cut to the buffer
    EXPECT_EQ(Port_TrLine("Unknown", out, sizeof out), 0);
    EXPECT_EQ(Port_TrLine("Ranked points: %d", out, 0), 0);
}

// Slots lists the conversion letters of a text in order and leaves out flags, width, precision and
// the l modifier: "%-+#05.2lx %X %u" gives "xXu". A doubled percent sign adds no letter.
TEST_F(MenuTranslationTest, SlotsAndFillBySubstitution) {
    const struct {
        const char *text;
        const char *letters;  // null: malformed
    } slots[] = {
        {"plain", ""},        {"%d of %s", "ds"},   {"%-+#05.2lx %X %u", "xXu"}, {"100%%", ""},
        {"%n", nullptr},      {"%*d", nullptr},     {"%f", nullptr},             {"trailing %", nullptr},
        {"%hd", nullptr},     {"%lld", nullptr},
    };
    for (const auto &c : slots) {
        char letters[32];
        EXPECT_EQ(MenuTranslation_Slots(c.text, letters, sizeof letters), c.letters != nullptr) << c.text;
        if (c.letters) {
            EXPECT_STREQ(letters, c.letters) << c.text;
        }
    }
    std::string many;
    for (int i = 0; i < 32; i++) many += "%d";
    // Room for all 32 letters, so the refusal comes from the number of slots and not from the
    // buffer.
    char letters[64];
    EXPECT_FALSE(MenuTranslation_Slots(many.c_str(), letters, sizeof letters));

    // A translated template takes already formatted values; what it says is never a format.
    const char *args[] = {"1,200", "%n%s"};
    char out[64];
    ASSERT_EQ(MenuTranslation_Fill("Pontos: %d (%s) 100%%", args, 2, out, sizeof out), 1);
    EXPECT_STREQ(out, "Pontos: 1,200 (%n%s) 100%");
    // Three slots and two values: refused, so no slot reads past the end of args.
    EXPECT_EQ(MenuTranslation_Fill("%d %d %d", args, 2, out, sizeof out), 0);
    EXPECT_EQ(MenuTranslation_Fill("%n", args, 2, out, sizeof out), 0);
}

TEST_F(MenuTranslationTest, ListingSkipsBadFilesAndKeepsTheRest) {
    // The order of 1 puts English first; the languages without one follow sorted by locale.
    Put("translations/labels/en.json", Catalog("en", "English", {{"a/0", "x", ""}}, "  \"order\": 1,\n"));
    Put("translations/labels/en_US.json", Catalog("en_US", "US", {{"a/0", "x", ""}}));
    Put("translations/labels/pt-br.json", Catalog("pt-br", "Portugu\xc3\xaas", {{"a/0", "x", ""}}));
    Put("translations/labels/de.json", Catalog("de", "Deutsch", {{"a/0", "x", ""}}) + "{}");  // trailing object
    Put("translations/labels/fr.json", Catalog("es", "Fran\xc3\xa7" "ais", {{"a/0", "x", ""}}));  // locale differs
    Put("translations/labels/it.json", Catalog("it", "", {{"a/0", "x", ""}}));                    // no name
    // A ui catalogue offers its language from the first 4,096 bytes; a port one from the whole file.
    std::vector<Entry> many(400, Entry{"", "long enough source text", "", ""});
    for (size_t i = 0; i < many.size(); i++) many[i].id = "t/" + std::to_string(i);
    Put("translations/ui/ca.json", Catalog("ca", "Catal\xc3\xa0", many) + "trailing bytes past the look");
    Put("translations/port/es.json", Catalog("es", "Espa\xc3\xb1ol", {}));
    Put("translations/port/en.json", Catalog("en", "Other English", {}));  // already listed
    // Older layouts move into translations/labels.
    Put("translations/nl.json", Catalog("nl", "Nederlands", {{"a/0", "x", ""}}));
    Put("sv.json", Catalog("sv", "Svenska", {{"a/0", "x", ""}}));

    testing::internal::CaptureStderr();
    std::vector<std::string> listed = Listed();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(listed, (std::vector<std::string>{"en:English", "ca:Catal\xc3\xa0", "es:Espa\xc3\xb1ol",
                                                "nl:Nederlands", "pt-br:Portugu\xc3\xaas", "sv:Svenska"}));
    EXPECT_NE(err.find("qor: translation catalog " + folder + "/translations/labels/de.json skipped: "),
              std::string::npos)
        << err;
    // The first line break is also the last character, so en_US, fr and it were left out without a
    // message.
    EXPECT_EQ(err.find("\n"), err.size() - 1) << "one line for the one broken file:\n" << err;
    // The file was written to the top of the text folder; finding it here shows that listing moved
    // it.
    EXPECT_EQ(Test_ReadFile(folder + "/translations/labels/sv.json").empty(), false);

    MenuTranslationOption two[2];
    // The count is limited to the room given, two of the six languages, and a size of zero gives
    // none.
    EXPECT_EQ(MenuTranslation_List(folder.c_str(), two, 2), 2);
    EXPECT_EQ(MenuTranslation_List(folder.c_str(), two, 0), 0);
}

TEST_F(MenuTranslationTest, PromptRuleAndSavedChoice) {
    MenuTranslationOption options[2] = {{"en", "English", 0}, {"es", "Espa\xc3\xb1ol", 1}};
    // With a single language there is nothing to choose, so the player is not asked.
    EXPECT_EQ(MenuTranslation_ShouldPrompt(options, 1), 0);
    EXPECT_EQ(MenuTranslation_ShouldPrompt(options, 2), 1);  // "menu_lang" names none of them
    Port_SettingTextSave("menu_lang", "es");
    EXPECT_EQ(MenuTranslation_ShouldPrompt(options, 2), 0);
    // This setting brings the question back although the saved language is one of the two.
    Port_SettingSave("language_prompt_always", 1);
    EXPECT_EQ(MenuTranslation_ShouldPrompt(options, 2), 1);
    // language_prompt_always is still on here, so each switch has to win over it by itself. The
    // environment is reset after setting and after unsetting, since it is cached.
    for (const char *sw : {"QOR_MENU_LANG", "QOR_SYNCTEST", "QOR_PAD_PLAY"}) {
        setenv(sw, "x", 1);
        Port_EnvResetForTest();
        EXPECT_EQ(MenuTranslation_ShouldPrompt(options, 2), 0) << sw;
        unsetenv(sw);
        Port_EnvResetForTest();
    }
    MenuTranslation_SaveChoice("pt-BR");
    // A choice just saved ends the prompt, even though language_prompt_always was turned on and
    // pt-BR is not among the two options.
    EXPECT_EQ(MenuTranslation_ShouldPrompt(options, 2), 0);
    char saved[16];
    Port_SettingText("menu_lang", "", saved, sizeof saved);
    EXPECT_STREQ(saved, "pt-BR");
}

TEST_F(MenuTranslationTest, FallbacksToEnglishLabels) {
    Put("translations/labels/en.json", trfile::Labels("en", "English", ""));
    // Only a port catalogue exists for pt-BR. That is enough for the locale to load, with the
    // label texts taken from English.
    Put("translations/port/pt-BR.json",
        Catalog("pt-BR", "Portugu\xc3\xaas",
                {{"quit/confirm", "Close the game?\nUnsaved progress will be lost.", "Fechar o jogo?", ""}}));
    Want("pt-BR");
    ASSERT_EQ(Load(), "");
    EXPECT_STREQ(MenuTranslation_Locale(), "pt-BR");
    EXPECT_STREQ(MenuTranslation_Text("stage/0/0"), "EN stage/0/0");
    EXPECT_STREQ(MenuTranslation_PortText("quit/confirm"), "Fechar o jogo?");
    EXPECT_EQ(Load(), "");  // loaded once: a second call keeps it

    // Without any catalogue of the wanted locale there is no fallback; a broken en.json loads nothing.
    Reset();
    // English labels are still in the folder, but no catalogue names fr, so the load fails instead
    // of turning to English.
    Want("fr");
    EXPECT_EQ(Load(), folder + "/translations/labels/fr.json is missing or is not a valid label catalog");
    Reset();
    Want("en");
    // The comma after the closing brace makes the whole file invalid.
    Put("translations/labels/en.json", trfile::Labels("en", "English", "") + ",");
    EXPECT_EQ(Load(), folder + "/translations/labels/en.json is missing or is not a valid label catalog");
    // Wrong case, too many letters, an underscore and a region that is too long: these are refused
    // as codes, before any file is blamed.
    for (const char *bad : {"EN", "english", "en_US", "pt-BRAZ"}) {
        Reset();
        Want(bad);
        EXPECT_EQ(Load(), "invalid menu language code") << bad;
    }
}

TEST_F(MenuTranslationTest, EnsureFollowsTheFolderRuleForAnEmptyMenuFont) {
    // The text folder's parent is the data folder that Ensure gets through QOR_DATA; no path is
    // passed to it.
    std::string data = folder.substr(0, folder.rfind('/'));
    Test_WriteFile(data + "/game-text/translations/labels/en.json", trfile::Labels("en", "English", ""));
    setenv("QOR_DATA", data.c_str(), 1);
    // Set but empty, which must not keep Ensure from finding the catalogues under QOR_DATA.
    setenv("QOR_MENU_FONT", "", 1);
    Port_EnvResetForTest();
    EXPECT_EQ(MenuTranslation_Ensure(), 1);
    EXPECT_STREQ(MenuTranslation_Locale(), "en");
    // TearDown does not clear these two variables, so they are removed here to keep them out of
    // later tests.
    unsetenv("QOR_DATA");
    unsetenv("QOR_MENU_FONT");
}
}  // namespace
