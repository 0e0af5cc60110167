// The game-data profile over temporary install trees: which profiles are installed, which one
// runs, what it points the environment at, the chooser rule and the switch with its restart.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/menutext/game_profile.h"
#include "support/test_support.h"

namespace {
// Each test builds an install tree in its own folder and works from inside it, since the profile
// names its data by relative paths such as "gamedata". Files are put in place first, then Init
// runs the start-up, then the environment and the answers are checked.
class GameProfileTest : public ::testing::Test {
protected:
    // The test's folder, the program folder inside it (with its closing slash, as the tests append
    // names directly), and the directory to return to afterwards.
    std::string base, program, cwd;

    void SetUp() override {
        Test_ClearSwitches();
        base = Test_TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        program = base + "/prog/";
        char here[4096];
        cwd = getcwd(here, sizeof here) ? here : ".";
        ASSERT_EQ(chdir(base.c_str()), 0);
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        Port_GameProfileProgramFolderForTest(program.c_str());
        Reset();
    }
    // Leaves the test's folder and drops the program folder override before the final Reset, so
    // the next test does not start from this one's paths.
    void TearDown() override {
        EXPECT_EQ(chdir(cwd.c_str()), 0);
        Port_GameProfileProgramFolderForTest(nullptr);
        Test_ClearSwitches();
        unsetenv("QOR_SETTINGS");
        Reset();
    }
    // A new start: no switches left from the last one.
    void Fresh() {
        // Only switches and remembered state are cleared. The files stay, the saved settings among
        // them, so a test that calls this must remove or overwrite what the next start should not
        // see.
        Test_ClearSwitches();
        setenv("QOR_SETTINGS", (base + "/qor_settings.txt").c_str(), 1);
        Reset();
    }
    // Drops what the program remembers of the environment, the settings and the profile. Tests
    // that call setenv after a start need at least the first of these before the change is seen.
    static void Reset() {
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        Port_GameProfileResetForTest();
    }
    void Put(const std::string &rel, const std::string &bytes) { Test_WriteFile(base + "/" + rel, bytes); }
    // A language's data: the two disc programs, and the marker when asked.
    void Data(const std::string &root, bool marker) {
        // Both disc programs must be there for the data to count. The marker is a separate matter:
        // the Spanish copy needs it, while the English base is accepted without it.
        Put(root + "/disc/MDRV_512.40", "x");
        Put(root + "/disc/BIN/KLXP.BIN", "x");
        if (marker) Put(root + "/.installed-krv-b14rev2", "KRV\n");
    }
    void EnglishBaseWithSpanish(bool spanishMarker) {
        Put("gamedata/.krv-language", "en\n");
        Data("gamedata", false);
        Data("gamedata/languages/es", spanishMarker);
    }
    // An empty JSON object is enough for the pack to count as installed.
    void Pack() { Put("prog/RODA/game-text/translations/labels/pt-BR.json", "{}"); }
    // Returns what the start wrote to stderr. The start itself sets variables such as QOR_DATA, so
    // the remembered environment is dropped once more afterwards.
    std::string Init() {
        testing::internal::CaptureStderr();
        Port_GameProfileInit();
        Port_EnvResetForTest();
        return testing::internal::GetCapturedStderr();
    }
    // Keeps a variable that is not set apart from one that is empty.
    static std::string Env(const char *name) {
        const char *v = getenv(name);
        return v ? v : "(unset)";
    }
    static std::string Setting(const char *name) {
        char buf[64];
        Port_SettingText(name, "(none)", buf, sizeof buf);
        return buf;
    }
    // Bit p is set when profile p can be chosen, the same form as the number in languages.ini.
    static int Available() {
        int mask = 0;
        for (int p = 0; p < kProfileCount; p++) mask |= Port_GameProfileAvailable(p) << p;
        return mask;
    }
};

TEST_F(GameProfileTest, SpanishCopyWithoutMarkerLeavesEnglishOnly) {
    EnglishBaseWithSpanish(false);
    EXPECT_EQ(Init(), "krv: game profile=English data=gamedata\n");
    EXPECT_EQ(Available(), 1 << kProfileEnglish);
    // With a single profile available there is nothing to ask.
    EXPECT_EQ(Port_GameProfilePrompt(), 0);
    EXPECT_EQ(Env("QOR_DATA"), "gamedata");
    EXPECT_EQ(Env("QOR_MENU_LANG"), "en");
    EXPECT_EQ(Env("KRV_CONTENT_ROOT"), program);
    EXPECT_EQ(Port_GameProfileEnglish(), 1);
}

TEST_F(GameProfileTest, AllowedMaskFromLanguagesIni) {
    const struct {
        const char *ini;  // null: no file
        // With all the data in place the result is the allowed mask itself. No file, 0, 8 (outside
        // the three bits) and text that is no number fall back to 3; a line break after the number
        // does no harm.
        int available;
    } cases[] = {
        {nullptr, 3}, {"3", 3}, {"8", 3}, {"0", 3}, {"x", 3}, {"1\n", 1}, {"7", 7}, {"4", 4}, {"6", 6},
    };
    for (const auto &c : cases) {
        Fresh();
        EnglishBaseWithSpanish(true);
        Pack();
        // The tree is kept between cases, so the case without a file has to delete any that is
        // there.
        if (c.ini) Put("prog/mko/languages.ini", c.ini);
        else unlink((program + "mko/languages.ini").c_str());
        Init();
        EXPECT_EQ(Available(), c.available) << (c.ini ? c.ini : "no file");
    }
    // The Portuguese pack needs the English data.
    Fresh();
    Put("prog/mko/languages.ini", "7");
    // One missing disc program is enough to rule out the English data, and the Portuguese profile
    // goes with it. Of the allowed 7 only Spanish is left, and it is chosen without a saved
    // language.
    unlink((base + "/gamedata/disc/MDRV_512.40").c_str());
    Init();
    EXPECT_EQ(Available(), 1 << kProfileSpanish);
    EXPECT_EQ(Port_GameProfileLanguage(), kProfileSpanish);
    EXPECT_EQ(Env("QOR_DATA"), "gamedata/languages/es");
}

TEST_F(GameProfileTest, PortugueseProfileSetsTheMenuText) {
    EnglishBaseWithSpanish(true);
    Pack();
    Put("prog/mko/languages.ini", "7");
    Port_SettingTextSave("game_language", "pt-BR");
    // Portuguese is a text pack on top of the English data, so the start reports English and both
    // questions, Portuguese and English, are answered with 1.
    EXPECT_EQ(Init(), "krv: game profile=English data=gamedata\n");
    EXPECT_EQ(Port_GameProfileLanguage(), kProfilePortuguese);
    EXPECT_EQ(Port_GameProfilePortuguese(), 1);
    EXPECT_EQ(Port_GameProfileEnglish(), 1);
    EXPECT_EQ(Env("QOR_MENU_LANG"), "pt-BR");
    EXPECT_EQ(Env("KRV_RODA_ROOT"), program + "RODA");
    EXPECT_EQ(Env("QOR_MENU_FONT"), program + "RODA/game-text");
    EXPECT_EQ(Env("QOR_DATA"), "gamedata");
}

TEST_F(GameProfileTest, ExternalDataRunsItsOwnLanguage) {
    EnglishBaseWithSpanish(true);
    Pack();
    Put("prog/mko/languages.ini", "5");  // English not allowed, but the folder given is English
    // A data folder given from outside decides the language: the saved "pt-BR" is passed over, and
    // no pack folder is set.
    setenv("QOR_DATA", (base + "/gamedata").c_str(), 1);
    Port_SettingTextSave("game_language", "pt-BR");
    EXPECT_EQ(Init(), "krv: game profile=English data=" + base + "/gamedata\n");
    EXPECT_EQ(Port_GameProfileLanguage(), kProfileEnglish);
    EXPECT_EQ(Env("QOR_MENU_LANG"), "en");
    EXPECT_EQ(Env("KRV_RODA_ROOT"), "(unset)");
    EXPECT_EQ(Port_GameProfilePrompt(), 0);  // an external root never asks
}

TEST_F(GameProfileTest, LauncherChoiceIsTakenOnceAndDeleted) {
    EnglishBaseWithSpanish(true);
    Pack();
    Put("prog/mko/languages.ini", "7");
    Put("prog/mko/setup/selected-game-language", "pt-BR");
    Init();
    EXPECT_EQ(Port_GameProfileLanguage(), kProfilePortuguese);
    EXPECT_EQ(Setting("game_language"), "pt-BR");
    EXPECT_NE(access((program + "mko/setup/selected-game-language").c_str(), F_OK), 0);
    // "pt-BR" with a line break is not the choice.
    Fresh();
    // The first half left "pt-BR" in the settings file. Without another language saved here, a
    // choice file that was wrongly accepted would look the same as one that was ignored.
    Port_SettingTextSave("game_language", "es");
    Put("prog/mko/setup/selected-game-language", "pt-BR\n");
    Init();
    EXPECT_EQ(Port_GameProfileLanguage(), kProfileSpanish);
    EXPECT_EQ(Env("QOR_DATA"), "gamedata/languages/es");
}

TEST_F(GameProfileTest, ChooserRule) {
    EnglishBaseWithSpanish(true);
    Init();
    EXPECT_EQ(Port_GameProfilePrompt(), 1);
    for (const char *sw : {"QOR_DEMO", "QOR_SYNCTEST", "QOR_NET_SESSION"}) {
        setenv(sw, "1", 1);
        // The switch was set after the start, so the remembered environment has to be dropped
        // before the rule can see it.
        Port_EnvResetForTest();
        EXPECT_EQ(Port_GameProfilePrompt(), 0) << sw;
        unsetenv(sw);
    }
    setenv("QOR_GS", "none", 1);
    Port_EnvResetForTest();
    EXPECT_EQ(Port_GameProfilePrompt(), 0);
    // The picker's test switch outweighs QOR_GS=none, which is still set here.
    setenv("KRV_PROFILE_PICKER_TEST", "1", 1);
    Port_EnvResetForTest();
    EXPECT_EQ(Port_GameProfilePrompt(), 1);
    unsetenv("KRV_PROFILE_PICKER_TEST");
    unsetenv("QOR_GS");

    // The restarted program skips the chooser once and removes the variable.
    setenv("KRV_PROFILE_SKIP_ONCE", "1", 1);
    Reset();
    Init();
    EXPECT_EQ(Port_GameProfilePrompt(), 0);
    EXPECT_EQ(Env("KRV_PROFILE_SKIP_ONCE"), "(unset)");

    // The alpha is held to 128 at most, so 300 comes back as 128, and the 5 for active comes back
    // as 1.
    Port_GameProfileMenuSet(5, 2, 300);
    EXPECT_EQ(Port_GameProfileMenuActive(), 1);
    EXPECT_EQ(Port_GameProfileMenuChoice(), 2);
    EXPECT_EQ(Port_GameProfileMenuAlpha(), 128);
}

TEST_F(GameProfileTest, ChoosingSavesAndRestartsOnce) {
    EnglishBaseWithSpanish(true);
    Init();
    // Results of a choice, as checked below: 1 when the profile already runs, 2 when it was saved
    // but the restart was held back, 0 when it failed.
    EXPECT_EQ(Port_GameProfileChoose(kProfileEnglish), 1);  // the running one: saved, no restart
    EXPECT_EQ(Setting("game_language"), "en");
    EXPECT_EQ(Setting("menu_lang"), "en");
    EXPECT_EQ(Port_GameProfileChoose(kProfilePortuguese), 0);
    EXPECT_STREQ(Port_GameProfileError(), "Install the English ISO once using the launcher.");
    EXPECT_EQ(Port_GameProfileChoose(3), 0);

    // The switch replaces the process by the program file, which starts without the chooser.
    Put("prog/Zarnoth", "#!/bin/sh\necho \"skip=$KRV_PROFILE_SKIP_ONCE data=${QOR_DATA-unset} args=$#\" > \"$0.ran\"\n");
    ASSERT_EQ(chmod((program + "Zarnoth").c_str(), 0755), 0);
    // A successful switch never returns, so it is made in a child process and the test goes on in
    // the parent.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Port_GameProfileChoose(kProfileSpanish);
        // _exit ends the child without running the test program's own exit work, and status 3
        // tells a failed switch from the script's 0.
        _exit(3);  // not reached when the program was replaced
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Test_ReadFile(program + "Zarnoth.ran"), "skip=1 data=unset args=0\n");
    // The child saved the language to the file; this process still holds its older copy until it
    // is dropped.
    Port_SettingsResetForTest();
    EXPECT_EQ(Setting("game_language"), "es");

    // Saved without a restart under the test switch.
    setenv("KRV_PROFILE_NO_SPAWN_TEST", "1", 1);
    Port_EnvResetForTest();
    EXPECT_EQ(Port_GameProfileChoose(kProfileSpanish), 2);
    unsetenv("KRV_PROFILE_NO_SPAWN_TEST");
    Port_EnvResetForTest();

    // When the program cannot be replaced everything goes back.
    unlink((program + "Zarnoth").c_str());
    // The steps above left "es" saved. Starting from "en" makes it visible that the failed switch
    // puts the old language back.
    Port_SettingTextSave("game_language", "en");
    EXPECT_EQ(Port_GameProfileChoose(kProfileSpanish), 0);
    EXPECT_STREQ(Port_GameProfileError(), "Could not restart the game. Please close it and try again.");
    EXPECT_EQ(Setting("game_language"), "en");
    EXPECT_EQ(Env("QOR_DATA"), "gamedata");
    EXPECT_EQ(Env("KRV_PROFILE_SKIP_ONCE"), "(unset)");
}

TEST_F(GameProfileTest, SpanishMusicForTheEnglishProfile) {
    EnglishBaseWithSpanish(true);
    // The length is given because the bytes contain a zero, at which a plain string literal would
    // end.
    Put("gamedata/languages/es/phnvus1/02069.bin", std::string("\x80\x00\x01", 3));
    Put("gamedata/languages/es/phnvus1/02070.bin", "RIFF");
    Init();
    char path[256];
    EXPECT_EQ(Port_GameProfileAltMusicPath(1, 2069, path, sizeof path), 0);  // "alt_music" off
    Port_SettingSave("alt_music", 1);
    EXPECT_EQ(Port_GameProfileAltMusicPath(1, 2069, path, sizeof path), 1);
    EXPECT_STREQ(path, "gamedata/languages/es/phnvus1/02069.bin");
    EXPECT_EQ(Port_GameProfileAltMusicPath(1, 2070, path, sizeof path), 0);  // not an ADX stream
    EXPECT_EQ(Port_GameProfileAltMusicPath(0, 2069, path, sizeof path), 0);
    EXPECT_EQ(Port_GameProfileAltMusicPath(1, 2068, path, sizeof path), 0);
    // The path is 39 characters and a closing zero, so 20 bytes cannot hold it; the call answers 0
    // instead of reporting a shortened path.
    EXPECT_EQ(Port_GameProfileAltMusicPath(1, 2069, path, 20), 0);
}
}  // namespace
