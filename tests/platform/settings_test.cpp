/*
 * Checks how lines of a settings file become integers and texts, which lines are ignored, and when
 * and in what form changes reach the disk. Each test works on a file in its own temporary folder,
 * chosen through QOR_SETTINGS. The store keeps what it has loaded, so a test that writes the file
 * by hand calls Use afterwards to have it read again. Saving a setting changes the store, and
 * Port_SettingsWrite then brings the file up to date.
 */
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "support/test_support.h"

namespace {
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        dir = Test_TempDir("settings");
        path = dir + "/qor_settings.txt";
        Use(path.c_str());
    }
    // The variable is changed first and the cached environment and settings are dropped after it,
    // so the next lookup sees the new file. Unsaved changes are dropped as well, which
    // UnchangedValueDoesNotTouchTheFile depends on. Null removes the variable.
    void Use(const char *file) {
        if (file) setenv("QOR_SETTINGS", file, 1);
        else unsetenv("QOR_SETTINGS");
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
    }
    // An entry that was ignored shows up as the default, "none". The buffer is larger than the
    // longest text the store accepts, 63 characters, so nothing is cut here.
    std::string Text(const char *name, const char *def = "none") {
        char buf[128];
        Port_SettingText(name, def, buf, sizeof buf);
        return buf;
    }
    std::string dir, path;
};

struct LineCase {
    const char *line;
    const char *name;
    int value;  // expected; -999 means "ignored"
};

// Spaces may stand before the name and after the equals sign, but not between the name and the
// sign. Names with capitals, names over 23 characters and values that are not numbers make the
// line count for nothing.
TEST_F(Settings, IntegerLineRules) {
    const LineCase cases[] = {
        {"game_speed=150", "game_speed", 150},
        {"game_speed= -3", "game_speed", -3},
        {"   late_input=2", "late_input", 2},
        {"game_speed = 150", "game_speed", -999},
        {"Game_speed=150", "Game_speed", -999},
        {"abcdefghijklmnopqrstuvwx=1", "abcdefghijklmnopqrstuvwx", -999},  // 24 characters
        {"abcdefghijklmnopqrstuvw=7", "abcdefghijklmnopqrstuvw", 7},       // 23 characters
        {"volume=abc", "volume", -999},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.line);
        Test_WriteFile(path, std::string(c.line) + "\n");
        Use(path.c_str());
        EXPECT_EQ(Port_Setting(c.name, -999), c.value);
    }
}

// A text ends at the next quote, so what follows it on the line is dropped, and a text without a
// closing quote is ignored. One of 64 characters is refused whole, not shortened.
TEST_F(Settings, TextLineRules) {
    Test_WriteFile(path,
                   "game_language=\"en\"x\"\n"
                   "open_quote=\"no end\n"
                   "too_long=\"" + std::string(64, 'a') + "\"\n"
                   "just_fits=\"" + std::string(63, 'b') + "\"\n"
                   "empty=\"\"\n");
    Use(path.c_str());
    EXPECT_EQ(Text("game_language"), "en");
    EXPECT_EQ(Text("open_quote"), "none");
    EXPECT_EQ(Text("too_long"), "none");
    EXPECT_EQ(Text("just_fits"), std::string(63, 'b'));
    EXPECT_EQ(Text("empty"), "");
    char small[4];
    // The caller's buffer is a different matter: the text is cut to fit, here three characters and
    // the terminator.
    Port_SettingText("just_fits", "", small, sizeof small);
    EXPECT_STREQ(small, "bbb");
}

TEST_F(Settings, LongLinesAreReadInPieces) {
    // The rest of a line past 127 characters is read as a line of its own.
    std::string line = std::string(127, ' ') + "tail_value=9\n";
    Test_WriteFile(path, line);
    Use(path.c_str());
    EXPECT_EQ(Port_Setting("tail_value", 0), 9);
}

// The text is saved first but written last. On the way out a name is cut to 23 characters, double
// quotes become single ones and a line break becomes a space, so each text stays on one line and
// reads back up to its closing quote.
TEST_F(Settings, SavedSettingsAreWrittenIntegersFirst) {
    Port_SettingTextSave("nick", "say \"hi\"\n");
    Port_SettingSave("game_speed", 120);
    Port_SettingSave("abcdefghijklmnopqrstuvwxyz", 5);
    Port_SettingsWrite();
    EXPECT_EQ(Test_ReadFile(path), "game_speed=120\nabcdefghijklmnopqrstuvw=5\nnick=\"say 'hi' \"\n");
    Use(path.c_str());
    EXPECT_EQ(Port_Setting("game_speed", 0), 120);
    EXPECT_EQ(Port_Setting("abcdefghijklmnopqrstuvw", 0), 5);
    EXPECT_EQ(Text("nick"), "say 'hi' ");
}

// Sixteen texts fit, t0 to t15. Once the store is full, a new name is dropped whether it comes
// from the file or from a save.
TEST_F(Settings, SeventeenthTextIsDropped) {
    std::string file;
    for (int i = 0; i < 17; i++) file += "t" + std::to_string(i) + "=\"v\"\n";
    Test_WriteFile(path, file);
    Use(path.c_str());
    EXPECT_EQ(Text("t15"), "v");
    EXPECT_EQ(Text("t16"), "none");
    Port_SettingTextSave("another", "x");
    EXPECT_EQ(Text("another"), "none");
}

TEST_F(Settings, UnchangedValueDoesNotTouchTheFile) {
    Test_WriteFile(path, "a=1\n");
    Use(path.c_str());
    Port_SettingSave("a", 1);
    Port_SettingTextSave("missing", nullptr);  // new entry: dirty
    Test_WriteFile(path, "a=1\n");
    Use(path.c_str());
    Port_SettingSave("a", 1);
    // Any write would put a=1 back over this line, so its survival shows that saving an equal
    // value left nothing to write.
    Test_WriteFile(path, "sentinel=1\n");  // changed behind the store's back
    Port_SettingsWrite();
    EXPECT_EQ(Test_ReadFile(path), "sentinel=1\n");
}

TEST_F(Settings, EmptyVariableMeansNoFile) {
    Test_WriteFile(path, "a=1\n");
    Use("");
    EXPECT_EQ(Port_Setting("a", 7), 7);
    Port_SettingSave("b", 2);
    Port_SettingsWrite();
    EXPECT_EQ(Test_ReadFile(path), "a=1\n");
    EXPECT_STREQ(Port_SettingsPath(), "");
}

TEST_F(Settings, DefaultFileIsInTheCurrentFolder) {
    Use(nullptr);
    EXPECT_STREQ(Port_SettingsPath(), "qor_settings.txt");
}

// A write that cannot complete keeps the old file and the unsaved changes.
TEST_F(Settings, FailedWriteKeepsOldFileAndChanges) {
    if (geteuid() == 0) {
        // Root ignores folder permissions: block the temporary file with a folder instead.
        Test_WriteFile(path, "a=1\n");
        Use(path.c_str());
        Port_SettingSave("a", 2);
        // A folder under the temporary file's name cannot be opened for writing, not even by root.
        mkdir((path + ".tmp").c_str(), 0755);
        Port_SettingsWrite();
        EXPECT_EQ(Test_ReadFile(path), "a=1\n");
        rmdir((path + ".tmp").c_str());
    } else {
        Test_WriteFile(path, "a=1\n");
        Use(path.c_str());
        Port_SettingSave("a", 2);
        // Without write permission on the folder the temporary file cannot be created. The
        // permission is given back before the last write, which has to succeed.
        chmod(dir.c_str(), 0555);
        Port_SettingsWrite();
        chmod(dir.c_str(), 0755);
        EXPECT_EQ(Test_ReadFile(path), "a=1\n");
    }
    Port_SettingsWrite();  // still dirty: the next write saves the change
    EXPECT_EQ(Test_ReadFile(path), "a=2\n");
}

}  // namespace
