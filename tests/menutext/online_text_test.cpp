// The online text table: the running profile picks the column, the raw bracket turns it off.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/online_text.h"
#include "support/test_support.h"

namespace {
// Checks how PortOnline_Text looks up a whole English text: which language column answers, what
// comes back without a match, and how the raw bracket suspends translation. The switches,
// environment, game profile and table rows are process-wide, so the fixture resets all of them
// both before and after each test. A test picks its language through a data folder's language file
// or through the test switch, then looks texts up in the compiled rows or in rows it injects.
class OnlineTextTest : public ::testing::Test {
protected:
    std::string base;
    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Port_EnvResetForTest();
        Port_GameProfileResetForTest();
        PortOnline_RowsForTest(nullptr);
    }
    void TearDown() override {
        Test_ClearSwitches();
        Port_EnvResetForTest();
        Port_GameProfileResetForTest();
        PortOnline_RowsForTest(nullptr);
    }
    // The data folder's language before the profile is decided: "en" English, else Spanish.
    void Language(const char *lang) {
        // The file is written before QOR_DATA names its folder, and the reset comes last so the
        // next lookup sees both. A second call writes the same path, which lets one test go from
        // es to en.
        Test_WriteFile(base + "/data/.krv-language", lang);
        setenv("QOR_DATA", (base + "/data").c_str(), 1);
        Port_EnvResetForTest();
    }
    // The switch outranks the data folder: the first test has an en folder in place when pt
    // already gives the Portuguese column.
    static void LanguageTest(const char *value) {
        setenv("KRV_RENDER_TEST", "1", 1);
        setenv("KRV_UI_LANGUAGE_TEST", value, 1);
        Port_EnvResetForTest();
    }
};

TEST_F(OnlineTextTest, CompiledTableByProfile) {
    Language("es");
    EXPECT_STREQ(PortOnline_Text("Ranked points: %d"), "Puntos de clasificatoria: %d");
    EXPECT_STREQ(PortOnline_Text("%+d points"), "%+d puntos");
    EXPECT_STREQ(PortOnline_Text("Ranked points: %d "), "Ranked points: %d ");  // whole texts only
    EXPECT_EQ(PortOnline_Text(nullptr), nullptr);
    Language("en");
    EXPECT_STREQ(PortOnline_Text("Ranked points: %d"), "Ranked points: %d");
    // The language test switch reaches the Portuguese column; an empty cell gives the Spanish one.
    LanguageTest("pt");
    EXPECT_STREQ(PortOnline_Text("Ranked points: %d"), "Pontos de ranqueada: %d");
    EXPECT_STREQ(PortOnline_Text("Cooperative fusion"), "Fus\xc3\xa3o cooperativa");
    LanguageTest("en");
    EXPECT_STREQ(PortOnline_Text("Ranked points: %d"), "Ranked points: %d");
    LanguageTest("es");
    EXPECT_STREQ(PortOnline_Text("Ranked points: %d"), "Puntos de clasificatoria: %d");
}

TEST_F(OnlineTextTest, EveryCompiledRowKeepsItsConversions) {
    int rows = 0;
    // A null English cell marks the end of the table. Rows are counted so an empty table cannot
    // pass by skipping the loop.
    for (int i = 0; PortOnline_RowForTest(i, 0); i++, rows++) {
        const char *en = PortOnline_RowForTest(i, 0);
        char want[32], got[32];
        ASSERT_TRUE(MenuTranslation_Slots(en, want, sizeof want)) << en;
        for (int column : {1, 2}) {
            const char *cell = PortOnline_RowForTest(i, column);
            // Only the Portuguese cell may be empty, because its lookup then gives the Spanish
            // one.
            if (column == 2 && !*cell) continue;
            EXPECT_TRUE(MenuTranslation_Slots(cell, got, sizeof got) && std::string(got) == want) << en << " / " << cell;
        }
    }
    EXPECT_GT(rows, 0);
}

TEST_F(OnlineTextTest, RawBracketAndInjectedRows) {
    Language("es");
    // Columns are English, Spanish and Portuguese, split by tabs. The comment line, the line
    // without a tab and Bye, which has no Spanish, give no usable row.
    PortOnline_RowsForTest("# a comment\nHello\tHola\tOl\xc3\xa1\nHello\tSegundo\t\nBye\t\t\nNo tab line\n"
                           "Training Settings\tAjustes de entrenamiento\t\n");
    EXPECT_STREQ(PortOnline_Text("Hello"), "Hola");  // the first equal row answers
    EXPECT_STREQ(PortOnline_Text("Training Settings"), "Ajustes de entrenamiento");
    LanguageTest("pt");
    EXPECT_STREQ(PortOnline_Text("Training Settings"), "Ajustes de entrenamiento");  // no Portuguese cell
    LanguageTest("es");
    EXPECT_STREQ(PortOnline_Text("Bye"), "Bye");     // a row without Spanish is no row
    EXPECT_STREQ(PortOnline_Text("Ranked points: %d"), "Ranked points: %d");  // the compiled rows are gone
    // Raw returns the nesting depth after the call, and any depth above 0 turns translation off.
    // Two opens reach 2, so the first close leaves 1 and Hello stays English; the second reaches 0
    // and Hola returns.
    EXPECT_EQ(PortOnline_Raw(0), 0);  // stays at 0
    EXPECT_EQ(PortOnline_Raw(1), 1);
    EXPECT_EQ(PortOnline_Raw(1), 2);
    EXPECT_STREQ(PortOnline_Text("Hello"), "Hello");
    EXPECT_EQ(PortOnline_Raw(0), 1);
    EXPECT_STREQ(PortOnline_Text("Hello"), "Hello");
    EXPECT_EQ(PortOnline_Raw(0), 0);
    EXPECT_STREQ(PortOnline_Text("Hello"), "Hola");
}
}  // namespace
