// The text module's first use: it loads the menu language's catalogues, or waits for the boot
// language choice when the player is still to pick one, and then loads the chosen one.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "menutext/ui_text_extract.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_translation.h"
#include "port/menutext/ui_text.h"
#include "support/menu_text_state.h"
#include "support/test_support.h"
#include "support/tr_catalog_files.h"

namespace {
// Runs MenuText_Start on a temporary folder with English and Spanish labels and one Spanish ui
// text, and checks which language ends up loaded. With QOR_MENU_LANG set the start loads that
// language at once. Without it the start only waits, and the load follows when a choice is saved
// and MenuText_BootLanguageChosen is called. The locale and the translation of "Options" show the
// result.
class MenuTextStartTest : public ::testing::Test {
protected:
    std::string base, folder;
    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        folder = base + "/gamedata/game-text";
        setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        Reset();
        Test_WriteFile(folder + "/translations/labels/en.json", trfile::Labels("en", "English", ""));
        Test_WriteFile(folder + "/translations/labels/es.json", trfile::Labels("es", "Espa\xc3\xb1ol", "ES "));
        Test_WriteFile(folder + "/translations/ui/es.json",
                       trfile::Catalog("es", "Espa\xc3\xb1ol", {{"t/0", "Options", "Opciones"}}));
    }
    void TearDown() override {
        for (const char *v : {"QOR_DATA", "QOR_SETTINGS", "QOR_MENU_LANG"}) unsetenv(v);
        Reset();
    }
    static void Reset() { Test_MenuTextResetAll(); }
    static std::string Locale() {
        const char *l = MenuTranslation_Locale();
        return l ? l : "(none)";
    }
    // An untranslated string comes back as the very pointer that was passed, so comparing pointers
    // is enough.
    static bool Translates() {
        const std::vector<std::uint16_t> s = trfile::Game("Options");
        return UiText_TranslateString(s.data()) != s.data();
    }
};

TEST_F(MenuTextStartTest, TheMenuLanguageIsLoadedAtTheStart) {
    setenv("QOR_MENU_LANG", "es", 1);
    // The variable was set after the reset in SetUp, so the cached environment has to be dropped
    // once more before the start.
    Port_EnvResetForTest();
    MenuText_Start();
    EXPECT_EQ(MenuText_AwaitingLanguage(), 0);
    EXPECT_EQ(Locale(), "es");
    EXPECT_TRUE(Translates());
    EXPECT_EQ(MenuText_BootLanguageChosen(), 1) << "nothing awaited: nothing to do";
    EXPECT_EQ(Locale(), "es");
}

TEST_F(MenuTextStartTest, TheStartWaitsForTheBootLanguageChoice) {
    // Two languages and no saved choice: the player is asked first.
    MenuText_Start();
    EXPECT_EQ(MenuText_AwaitingLanguage(), 1);
    EXPECT_EQ(Locale(), "(none)");
    EXPECT_FALSE(Translates());
    MenuTranslation_SaveChoice("es");
    EXPECT_EQ(MenuText_BootLanguageChosen(), 1);
    EXPECT_EQ(MenuText_AwaitingLanguage(), 0);
    EXPECT_EQ(Locale(), "es");
    EXPECT_TRUE(Translates());
    // The start runs once per process.
    MenuTranslation_ResetForTest();
    MenuText_Start();
    EXPECT_EQ(Locale(), "(none)");
}
}  // namespace
