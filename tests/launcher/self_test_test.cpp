// The self-test against fake games: shell scripts in a release folder's place of the game.
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <time.h>

#include <gtest/gtest.h>

#include "launcher/self_test.h"
#include "launcher/stop.h"
#include "support/test_support.h"

namespace {
const char kLog[] = "\nThe full output is in net_session/setup/install.log.";

// A release folder whose game is `script` (a shell script body); returns the root with its slash.
std::string Release(const std::string &name, const std::string &script) {
    std::string root = Test_TempDir(name) + "/";
    Test_WriteFile(root + "Zarnoth", "#!/bin/sh\n" + script);
    chmod((root + "Zarnoth").c_str(), 0755);
    return root;
}

// The Stop message, or "" when the self-test passed.
std::string SelfTest(const std::string &root, int limitSeconds = 20) {
    try {
        SelfTest_Game(root, root + "gamedata/", limitSeconds);
    } catch (const Stop &e) {
        return e.what();
    }
    return "";
}

struct GameCase {
    const char *name;
    const char *script;
    const char *lastLine;  // null: passes
};

class FakeGames : public ::testing::TestWithParam<GameCase> {};

TEST_P(FakeGames, PassOnlyWhenTheDemoFightEndsAsItShould) {
    const GameCase &c = GetParam();
    std::string root = Release(std::string("selftest-") + c.name, c.script);
    std::string got = SelfTest(root);
    if (!c.lastLine) EXPECT_EQ(got, "");
    else EXPECT_EQ(got, std::string("The game's demo fight did not finish. Its last line was:\n") + c.lastLine + kLog);
    std::string log = Test_ReadFile(root + "net_session/setup/install.log");
    EXPECT_NE(log.find("\n[setup] the game exited with code "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FakeGames,
    ::testing::Values(
        GameCase{"Finished", "echo 'qor: attract-demo battle'\necho 'qor: battle finished'\nexit 0\n", nullptr},
        GameCase{"FinishedWithCarriageReturnAndLogAfter",
                 "printf 'qor: battle finished\\r\\n'\necho 'qor: sound: closed' >&2\nexit 0\n", nullptr},
        // The line alone is not enough: the game must then end its run with status 0.
        GameCase{"CrashAfterTheLine", "echo 'qor: battle finished'\nkill -SEGV $$\n", "qor: battle finished"},
        GameCase{"FailingStatusAfterTheLine", "echo 'qor: battle finished'\nexit 3\n", "qor: battle finished"},
        GameCase{"LineOnlyInsideAnother", "echo 'qor: debug: not a battle finished line'\nexit 0\n",
                 "qor: debug: not a battle finished line"},
        GameCase{"LineWithTail", "echo 'qor: battle finished?'\nexit 0\n", "qor: battle finished?"},
        GameCase{"EndsWithoutTheLine", "echo 'qor: attract-demo battle'\nexit 0\n", "qor: attract-demo battle"},
        GameCase{"NoOutput", "exit 0\n", "no output"},
        // The game's stop says its cause, then an indented hint: the cause is quoted.
        GameCase{"HintBelowTheCause",
                 "echo 'qor: attract-demo battle'\necho 'qor: the needed file is missing: a.bin' >&2\n"
                 "printf '     Run the setup again.\\n\\n     It unpacks the data.\\n' >&2\nexit 2\n",
                 "qor: the needed file is missing: a.bin"},
        GameCase{"OnlyIndentedLines", "printf '  first\\n  second\\n'\nexit 2\n", "  first"},
        GameCase{"EmptyLinesAtTheEnd", "echo first\nprintf 'qor: stopped\\r\\n\\r\\n\\n\\n'\nexit 2\n",
                 "qor: stopped"}),
    [](const auto &info) { return info.param.name; });

TEST(SelfTest, GivesTheGameItsEnvironmentAndFolder) {
    std::string root = Release("selftest-env",
                               "env > seen-env.txt\npwd > seen-pwd.txt\n"
                               "if read x; then echo stdin-had-data > seen-stdin.txt; fi\n"
                               "echo 'qor: battle finished'\n");
    setenv("QOR_REPLAY", "/tmp/replay.bin", 1);
    setenv("QOR_PAD_PLAY", "/tmp/pads.bin", 1);
    setenv("QOR_DEMO", "0", 1);
    std::string got = SelfTest(root);
    unsetenv("QOR_REPLAY");
    unsetenv("QOR_PAD_PLAY");
    unsetenv("QOR_DEMO");
    EXPECT_EQ(got, "");
    std::string env = "\n" + Test_ReadFile(root + "seen-env.txt");
    for (std::string line : {"QOR_DEMO=1", "QOR_GS=none", "QOR_NOSOUND=1", "KRV_MUSIC_NO_CACHE=1", "QOR_SETTINGS="})
        EXPECT_NE(env.find("\n" + line + "\n"), std::string::npos) << line << env;
    EXPECT_NE(env.find("\nQOR_SAVES=" + root + "gamedata/.selftest\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nQOR_DATA=" + root + "gamedata/\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("\nQOR_DEMO=0"), std::string::npos) << env;
    EXPECT_EQ(env.find("QOR_REPLAY"), std::string::npos) << env;
    EXPECT_EQ(env.find("QOR_PAD_PLAY"), std::string::npos) << env;
    EXPECT_EQ(Test_ReadFile(root + "seen-pwd.txt"), root.substr(0, root.size() - 1) + "\n");
    EXPECT_FALSE(Test_FileExists(root + "seen-stdin.txt"));
}

// A game that never ends is stopped at the limit, with everything it started.
TEST(SelfTest, StopsAGameThatHangs) {
    std::string root =
        Release("selftest-hang", "echo 'qor: battle finished'\n(sleep 30; echo late > late.txt) &\nsleep 30\nexit 0\n");
    time_t start = time(nullptr);
    std::string got = SelfTest(root, 1);
    EXPECT_LT(time(nullptr) - start, 10);
    EXPECT_EQ(got, std::string("The game's demo fight did not end within 1 seconds. Its last line was:\n"
                               "qor: battle finished") +
                       kLog);
    std::string log = Test_ReadFile(root + "net_session/setup/install.log");
    EXPECT_NE(log.find("[setup] the game exited with code -1 (0xFFFFFFFF) (stopped: no end within 1 seconds)"),
              std::string::npos)
        << log;
}

// A game that ends while a process it started keeps the output open is judged when it ends.
TEST(SelfTest, DoesNotWaitForWhatTheGameLeftRunning) {
    std::string root = Release("selftest-orphan", "sleep 30 &\necho 'qor: battle finished'\nexit 0\n");
    time_t start = time(nullptr);
    EXPECT_EQ(SelfTest(root, 20), "");
    EXPECT_LT(time(nullptr) - start, 10);
}

TEST(SelfTest, KeepsOutputExitAndNewCrashReportInTheLog) {
    std::string root = Release("selftest-crash",
                               "echo 'qor: start'\necho 'qor: crashed: SIGSEGV' > qor_crash.txt\n"
                               "echo 'qor: crashed: SIGSEGV' >&2\nkill -SEGV $$\n");
    Test_WriteFile(root + "qor_crash.txt", "an old report\n");
    EXPECT_EQ(SelfTest(root), std::string("The game's demo fight did not finish. Its last line was:\n"
                                          "qor: crashed: SIGSEGV") +
                                  kLog);
    std::string log = Test_ReadFile(root + "net_session/setup/install.log");
    EXPECT_EQ(log,
              "qor: start\nqor: crashed: SIGSEGV\n"
              "\n[setup] the game exited with code -1 (0xFFFFFFFF) (ended by signal 11, Segmentation fault)\n"
              "[setup] qor_crash.txt:\nqor: crashed: SIGSEGV\n");

    // A report the run did not change is not added.
    root = Release("selftest-oldcrash", "echo 'qor: battle finished'\nexit 0\n");
    Test_WriteFile(root + "qor_crash.txt", "an old report\n");
    EXPECT_EQ(SelfTest(root), "");
    EXPECT_EQ(Test_ReadFile(root + "net_session/setup/install.log"),
              "qor: battle finished\n\n[setup] the game exited with code 0 (0x00000000)\n");
}

TEST(SelfTest, MissingGameCannotBeStarted) {
    std::string root = Test_TempDir("selftest-missing") + "/";
    EXPECT_EQ(SelfTest(root), "The game could not be started: No such file or directory");
}
}  // namespace

namespace {
// A cancelled install does not wait for the demo fight: the game is stopped at once, the log says
// why, and the stop is the cancellation's code.
TEST(SelfTestCancel, StopsTheGameAtOnce) {
    std::string root = Release("selftest-cancel", "echo 'qor: attract-demo battle'\nexec sleep 60\n");
    const auto start = std::chrono::steady_clock::now();
    int asked = 0;
    std::string got;
    try {
        SelfTest_Game(root, root + "gamedata/", 60, [&] { return ++asked > 3; });
    } catch (const Stop &e) {
        got = e.what();
    }
    const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(got, "INSTALL_CANCELLED");
    EXPECT_LT(sec, 20.0);
    std::string log = Test_ReadFile(root + "net_session/setup/install.log");
    EXPECT_NE(log.find("(stopped: the install was cancelled)"), std::string::npos) << log;
}
}  // namespace
