// Game strings translated by string and by text table and line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/menutext/menu_text.h"
#include "port/menutext/ui_text.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
using trfile::Catalog;
using trfile::Entry;
using trfile::Game;
using trfile::TextTable;
using G = std::vector<std::uint16_t>;

G Of(const std::uint16_t *s) {
    G out;
    for (size_t i = 0; i < 4096; i++) {
        out.push_back(s[i]);
        if (!s[i]) break;
    }
    return out;
}

std::string Top() { return "{\"schema_version\": 1, \"locale\": \"es\", \"labels\": {\"t/0\": {}}}"; }

class UiTextTest : public ::testing::Test {
protected:
    std::string folder;
    void SetUp() override {
        folder = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        UiText_ResetForTest();
    }
    void TearDown() override { UiText_ResetForTest(); }
    int Load(const std::string &json, const char *locale = "es") {
        Test_WriteFile(folder + "/translations/ui/" + locale + ".json", json);
        return UiText_Load(folder.c_str(), locale);
    }
};

// Two menus that share the English "Start" but translate it differently.
const std::vector<std::string> kMenuA = {"Start", "Options", "Ranked points: %d"};
const std::vector<std::string> kMenuB = {"Start", "Back"};
std::vector<Entry> TwoMenus() {
    return {
        {"menu/a/0", "Start", "Empezar", ""},
        {"menu/a/1", "Options", "Opciones", ""},
        {"menu/a/2", "Ranked points: %d", "Puntos de clasificatoria: %d", ""},
        {"menu/b/0", "Start", "Iniciar", ""},
        {"menu/b/1", "Back", "", ""},  // empty: stays English
    };
}

TEST_F(UiTextTest, OneSourceTwoTranslations) {
    ASSERT_EQ(Load(Catalog("es", "", TwoMenus())), 1);
    ASSERT_TRUE(UiText_Active());
    const G start = Game("Start");
    // By string alone the two are ambiguous: the English stays.
    EXPECT_EQ(UiText_TranslateString(start.data()), start.data());
    // By table and line each table gets its own.
    trfile::Table a = TextTable(kMenuA), b = TextTable(kMenuB);
    EXPECT_EQ(Of(UiText_TranslateLine(a.data(), 0, a.line(0))), Game("Empezar"));
    EXPECT_EQ(Of(UiText_TranslateLine(b.data(), 0, b.line(0))), Game("Iniciar"));
    const G points = Game("Ranked points: %d");
    const std::uint16_t *t = UiText_TranslateString(points.data());
    EXPECT_EQ(Of(t), Game("Puntos de clasificatoria: %d"));
    // A translation printed and then measured again is not translated twice.
    EXPECT_EQ(UiText_TranslateString(t), t);
    EXPECT_EQ(UiText_TranslateLine(a.data(), 2, t), t);
    // An empty "text" keeps the English.
    EXPECT_EQ(UiText_TranslateLine(b.data(), 1, b.line(1)), b.line(1));
    // Edge inputs: no table, a negative line, a line past the table, no mark, null.
    EXPECT_EQ(UiText_TranslateLine(nullptr, 0, start.data()), start.data());
    EXPECT_EQ(UiText_TranslateLine(a.data(), -1, start.data()), start.data());
    EXPECT_EQ(UiText_TranslateLine(a.data(), 3, points.data()), t);
    const std::uint16_t bare[] = {'S', 0};
    EXPECT_EQ(UiText_TranslateString(bare), bare);
    EXPECT_EQ(UiText_TranslateString(nullptr), nullptr);
}

TEST_F(UiTextTest, EditedTableFallsBackToTheStringTable) {
    ASSERT_EQ(Load(Catalog("es", "", TwoMenus())), 1);
    // Every line but one matches menu/a: no table match, so the string table answers.
    trfile::Table edited = TextTable({"Start", "Options", "Ranked points: %i"});
    EXPECT_EQ(Of(UiText_TranslateLine(edited.data(), 1, edited.line(1))), Game("Opciones"));
    EXPECT_EQ(UiText_TranslateLine(edited.data(), 0, edited.line(0)), edited.line(0));  // ambiguous alone

    // The same table edited in place is looked at again, not taken from the last lookup.
    trfile::Table a = TextTable(kMenuA);
    EXPECT_EQ(Of(UiText_TranslateLine(a.data(), 0, a.line(0))), Game("Empezar"));
    const_cast<std::uint16_t *>(a.line(1))[1] = 'o';
    EXPECT_EQ(UiText_TranslateLine(a.data(), 0, a.line(0)), a.line(0));

    // A table whose offsets leave it (or whose end lies before its lines) is not read past its end.
    const G start = Game("Start");
    for (int broken : {0, 1, 2}) {
        trfile::Table t = TextTable(kMenuB);
        if (broken == 0) t.words[2] = 0x7FFFFFF0;  // line 1 far past the end
        if (broken == 1) t.words[3] = 4;           // the end inside the offsets
        if (broken == 2) t.words[1] = 0;           // line 0 inside the count
        EXPECT_EQ(UiText_TranslateLine(t.data(), 0, start.data()), start.data()) << broken;
    }
}

TEST_F(UiTextTest, TitleCorrectionWithAndWithoutCatalogue) {
    const G wrong = Game("La Barrara a Superar");
    EXPECT_EQ(Of(UiText_TranslateString(wrong.data())), Game("La Barrera a Superar"));
    trfile::Table t = TextTable({"La Barrara a Superar"});
    EXPECT_EQ(Of(UiText_TranslateLine(t.data(), 0, t.line(0))), Game("La Barrera a Superar"));
    ASSERT_EQ(Load(Catalog("es", "", TwoMenus())), 1);
    EXPECT_EQ(Of(UiText_TranslateString(wrong.data())), Game("La Barrera a Superar"));
}

TEST_F(UiTextTest, CatalogueRules) {
    testing::internal::CaptureStderr();
    const struct {
        const char *what;
        std::string json;
        int result;
        bool active;
    } cases[] = {
        {"line 16,383", Catalog("es", "", {{"t/16383", "A", "B", ""}}), 1, true},
        {"line 16,384", Catalog("es", "", {{"t/16384", "A", "B", ""}}), 0, false},
        {"nothing after the slash", Catalog("es", "", {{"t/", "A", "B", ""}}), 0, false},
        {"no group", Catalog("es", "", {{"/3", "A", "B", ""}}), 0, false},
        {"no slash", Catalog("es", "", {{"t3", "A", "B", ""}}), 0, false},
        {"a signed line", Catalog("es", "", {{"t/+3", "A", "B", ""}}), 0, false},
        {"a line filled twice", Catalog("es", "", {{"t/03", "A", "B", ""}, {"t/3", "C", "D", ""}}), 0, false},
        {"every text empty", Catalog("es", "", {{"t/0", "A", "", ""}, {"t/1", "B", "B", ""}}), 1, false},
        {"another locale", Catalog("pt", "", {{"t/0", "A", "B", ""}}), 0, false},
        {"no rows", Catalog("es", "", {}), 0, false},
        {"an entry with no keys", Top(), 0, false},
        {"U+FEFF in a text", Catalog("es", "", {{"t/0", "A", "\xef\xbb\xbf" "B", ""}}), 0, false},
        {"a text past 12,288 bytes", Catalog("es", "", {{"t/0", "A", std::string(12289, 'x'), ""}}), 0, false},
        {"4,095 units", Catalog("es", "", {{"t/0", "A", std::string(4095, 'x'), ""}}), 1, true},
        {"4,096 units", Catalog("es", "", {{"t/0", "A", std::string(4096, 'x'), ""}}), 0, false},
        {"a pair starting at unit 4,095",
         Catalog("es", "", {{"t/0", "A", std::string(4094, 'x') + "\xf0\x9f\x98\x80", ""}}), 1, true},
        {"trailing bytes", Catalog("es", "", {{"t/0", "A", "B", ""}}) + "]", 0, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Load(c.json), c.result) << c.what;
        EXPECT_EQ(UiText_Active(), c.active) << c.what;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qor: invalid UI translation catalog: " + folder + "/translations/ui/es.json\n"),
              std::string::npos);
    EXPECT_EQ(UiText_Load(folder.c_str(), "es/../x"), 0);
}

TEST_F(UiTextTest, ANewLoadForgetsTheOldOne) {
    ASSERT_EQ(Load(Catalog("es", "", TwoMenus())), 1);
    const G options = Game("Options");
    EXPECT_NE(UiText_TranslateString(options.data()), options.data());
    ASSERT_EQ(Load("{", "es"), 0);
    EXPECT_EQ(UiText_TranslateString(options.data()), options.data());
}
}  // namespace
