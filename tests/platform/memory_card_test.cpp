// Memory-card emulation over a host folder: commands, results, names and safe saves.
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "port/console/memory_card.h"
#include "port/core/env.h"
#include "support/test_support.h"

namespace {
struct Done {
    int cmd, result;
};

// The command's completion as the save layer sees it: one poll.
Done Poll() {
    Done d{-99, -99};
    EXPECT_EQ(func_002A2498(0, &d.cmd, &d.result), 1);
    return d;
}
int Result(int call) {
    EXPECT_EQ(call, 0);
    return Poll().result;
}

class CardTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = Test_TempDir("card");
        saves = root + "/saves";
        card = saves + "/card1";
        Test_ClearSwitches();
        setenv("QOR_SAVES", saves.c_str(), 1);
        Port_EnvResetForTest();
        Port_McResetForTest();
    }
    void TearDown() override {
        Port_McResetForTest();
        Test_ClearSwitches();
    }
    int Open(const char *name, int mode) { return Result(func_002A1E58(0, 0, name, mode)); }
    int Write(int h, const std::string &s) { return Result(func_002A2320(h, s.data(), static_cast<int>(s.size()))); }
    std::string Read(int h, int n) {
        std::string s(static_cast<size_t>(n), '\0');
        int got = Result(func_002A2208(h, s.data(), n));
        return got < 0 ? "<" + std::to_string(got) + ">" : s.substr(0, static_cast<size_t>(got));
    }
    int Close(int h) { return Result(func_002A1FB8(h)); }
    std::string root, saves, card;
};

TEST_F(CardTest, CardInfoByPortAndFirstLook) {
    int type = -1, free = -1, formatted = -1;
    EXPECT_EQ(func_002A25B8(1, 0, &type, &free, &formatted), 0);
    Done d = Poll();
    EXPECT_EQ(d.cmd, kMcCmdInfo);
    EXPECT_EQ(d.result, -10);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(free, 0);
    EXPECT_EQ(formatted, 0);
    EXPECT_EQ(Result(func_002A25B8(0, 1, nullptr, nullptr, nullptr)), -10);

    EXPECT_EQ(Result(func_002A25B8(0, 0, &type, &free, &formatted)), -1);  // a new card, once
    EXPECT_EQ(type, 2);
    EXPECT_EQ(free, 8000);
    EXPECT_EQ(formatted, 1);
    EXPECT_EQ(Result(func_002A25B8(0, 0, nullptr, nullptr, nullptr)), 0);
}

TEST_F(CardTest, PollGivesEachResultOnce) {
    EXPECT_EQ(func_002A2498(0, nullptr, nullptr), -1);
    EXPECT_EQ(func_002A1A48(), 0);  // set-up leaves nothing pending
    EXPECT_EQ(func_002A2498(0, nullptr, nullptr), -1);
    func_002A2AC8(0);
    func_002A2AC8(1);  // replaces the unpolled result
    Done d = Poll();
    EXPECT_EQ(d.cmd, kMcCmdFormat);
    EXPECT_EQ(d.result, -10);
    EXPECT_EQ(func_002A2498(0, nullptr, nullptr), -1);
}

TEST_F(CardTest, OpenCreatesOnlyWithTheCreateBit) {
    EXPECT_EQ(Open("SAVE.DAT", 1), -4);
    EXPECT_FALSE(Test_FileExists(card + "/SAVE.DAT"));
    int h = Open("/SAVE.DAT", 1 | kMcModeCreate);  // leading slashes dropped
    EXPECT_EQ(h, 0);
    EXPECT_TRUE(Test_FileExists(card + "/SAVE.DAT"));
    EXPECT_EQ(Test_ReadFile(card + "/SAVE.DAT"), "");
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Close(h), -4);
}

TEST_F(CardTest, OpenRefusesAFolder) {
    EXPECT_EQ(Result(func_002A1F80(0, 0, "DIR")), 0);
    EXPECT_EQ(Open("DIR", 3 | kMcModeCreate), -4);
}

TEST_F(CardTest, NamesThatCouldLeaveTheCardAreRefused) {
    Test_WriteFile(saves + "/outside", "keep");
    const char *names[] = {"..", "../outside", "a/../../outside", "/../outside", "x..y", nullptr};
    for (const char *name : names) {
        EXPECT_EQ(Open(name, 3 | kMcModeCreate), -10) << (name ? name : "null");
        EXPECT_EQ(Result(func_002A1F80(0, 0, name)), -10);
        EXPECT_EQ(Result(func_002A27A8(0, 0, name, 0, 0, nullptr)), -10);
    }
    EXPECT_EQ(Test_ReadFile(saves + "/outside"), "keep");
    EXPECT_EQ(Open(std::string(700, 'n').c_str(), 3 | kMcModeCreate), -10);  // too long to keep
    EXPECT_EQ(Open("SAVE", 3 | kMcModeCreate), 0);
    EXPECT_EQ(Result(func_002A1E58(1, 0, "SAVE", 3)), -10);
}

TEST_F(CardTest, EightHandlesAtMost) {
    for (int i = 0; i < kMcHandles; i++) EXPECT_EQ(Open(("F" + std::to_string(i)).c_str(), 3 | kMcModeCreate), i);
    EXPECT_EQ(Open("F9", 3 | kMcModeCreate), -7);
    EXPECT_EQ(Close(3), 0);
    EXPECT_EQ(Open("F9", 3 | kMcModeCreate), 3);  // the lowest free handle
}

TEST_F(CardTest, SeekReadAndWrite) {
    Test_WriteFile(card + "/DATA", "0123456789");
    int h = Open("DATA", 3);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(Read(h, 4), "0123");
    EXPECT_EQ(Result(func_002A2078(h, 2, 1)), 6);
    EXPECT_EQ(Read(h, 10), "6789");
    EXPECT_EQ(Result(func_002A2078(h, -3, 2)), 7);
    EXPECT_EQ(Write(h, "abcde"), 5);
    EXPECT_EQ(Result(func_002A2078(h, 0, 2)), 12);
    EXPECT_EQ(Result(func_002A2078(h, 1, 0)), 1);
    EXPECT_EQ(Read(h, 3), "123");  // the handle sees its own writes before the close
    EXPECT_EQ(Result(func_002A2078(h, -20, 1)), -4);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Test_ReadFile(card + "/DATA"), "0123456abcde");
    EXPECT_EQ(Result(func_002A2208(h, nullptr, 0)), -4);  // closed
    EXPECT_EQ(Result(func_002A2078(9, 0, 0)), -4);
}

TEST_F(CardTest, WriteNeedsAWriteHandle) {
    Test_WriteFile(card + "/DATA", "old");
    int h = Open("DATA", 1);
    EXPECT_EQ(Write(h, "new"), -4);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Test_ReadFile(card + "/DATA"), "old");
}

TEST_F(CardTest, MakeFolderAndList) {
    EXPECT_EQ(Result(func_002A27A8(0, 0, "*", 0, 0, nullptr)), 0);  // empty card
    EXPECT_EQ(Result(func_002A1F80(0, 0, "BASE")), 0);
    EXPECT_EQ(Result(func_002A1F80(0, 0, "BASE")), -4);  // exists
    EXPECT_EQ(Result(func_002A1F80(1, 0, "OTHER")), -10);
    Test_WriteFile(card + "/BASE/FILE", "x");
    Test_WriteFile(card + "/ICON", "x");
    Test_WriteFile(card + "/.hidden", "x");
    EXPECT_EQ(Result(func_002A27A8(0, 0, "*", 0, 0, nullptr)), 2);
    EXPECT_EQ(Result(func_002A27A8(0, 0, "/*", 0, 0, nullptr)), 2);
    EXPECT_EQ(Result(func_002A27A8(0, 0, "BASE/FILE", 0, 0, nullptr)), 1);
    EXPECT_EQ(Result(func_002A27A8(0, 0, "BASE/NONE", 0, 0, nullptr)), 0);
    EXPECT_EQ(Result(func_002A27A8(1, 0, "*", 0, 0, nullptr)), -10);
}

TEST_F(CardTest, FormatChangesNothing) {
    Test_WriteFile(card + "/SAVE", "data");
    EXPECT_EQ(Result(func_002A2AC8(0)), 0);
    EXPECT_EQ(Result(func_002A2AC8(1)), -10);
    EXPECT_EQ(Test_ReadFile(card + "/SAVE"), "data");
}

TEST_F(CardTest, TheSavesFolderDefaultsToSavesHere) {
    unsetenv("QOR_SAVES");
    Port_EnvResetForTest();
    std::string here = Test_TempDir("card-cwd");
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(here);
    int h = Open("SAVE", 3 | kMcModeCreate);
    Close(h);
    std::filesystem::current_path(old);
    EXPECT_TRUE(Test_FileExists(here + "/saves/card1/SAVE"));
}

// Another card in the slot: the saves switch is cached, so only the explicit call moves the card.
// The other card reads as newly inserted; the own card comes back as it was, first look included.
TEST_F(CardTest, AnotherCardRootAndBack) {
    EXPECT_EQ(Result(func_002A25B8(0, 0, nullptr, nullptr, nullptr)), -1);  // the own card's first look
    Close(Open("SAVE", 3 | kMcModeCreate));
    const std::string other = root + "/session";
    setenv("QOR_SAVES", other.c_str(), 1);  // not seen: the switch was read already
    EXPECT_EQ(Result(func_002A27A8(0, 0, "SAVE", 0, 0, nullptr)), 1);
    Port_McSetRoot(other.c_str());
    EXPECT_EQ(Result(func_002A25B8(0, 0, nullptr, nullptr, nullptr)), -1);  // a new card
    EXPECT_EQ(Result(func_002A27A8(0, 0, "SAVE", 0, 0, nullptr)), 0);
    int h = Open("SESSION", 3 | kMcModeCreate);
    EXPECT_EQ(Write(h, "x"), 1);
    Close(h);
    EXPECT_TRUE(Test_FileExists(other + "/card1/SESSION"));
    Port_McSetRoot(nullptr);
    EXPECT_EQ(Result(func_002A25B8(0, 0, nullptr, nullptr, nullptr)), 0);  // not new again
    EXPECT_EQ(Result(func_002A27A8(0, 0, "SAVE", 0, 0, nullptr)), 1);
    EXPECT_FALSE(Test_FileExists(card + "/SESSION"));
    Port_McSetRoot("");  // already the own card: nothing changes
    EXPECT_EQ(Result(func_002A25B8(0, 0, nullptr, nullptr, nullptr)), 0);
}

// A save that does not complete keeps the old save whole: the card file is only replaced by
// a finished write. Each case runs in a child process that fails or dies partway.
struct CutCase {
    const char *name;
    rlim_t fileLimit;  // no file may grow past this many bytes (0: no limit)
    bool dies;         // the process dies after the write, before the close
};
void PrintTo(const CutCase &c, std::ostream *os) { *os << c.name; }

class CutSave : public CardTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutSave, OldSaveSurvives) {
    const CutCase c = GetParam();
    const std::string old(100, 'o');
    Test_WriteFile(card + "/BASE/SAVE", old);
    pid_t pid = fork();
    if (pid == 0) {
        const std::string big(4096, 'n');
        int h = -1;
        func_002A1E58(0, 0, "BASE/SAVE", 3);
        func_002A2498(0, nullptr, &h);
        if (c.fileLimit) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{c.fileLimit, c.fileLimit};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        int written = -1, closed = -1;
        func_002A2320(h, big.data(), static_cast<int>(big.size()));
        func_002A2498(0, nullptr, &written);
        if (c.dies) _exit(written == 4096 ? 40 : 41);
        func_002A1FB8(h);
        func_002A2498(0, nullptr, &closed);
        _exit(written == -4 && closed == -4 ? 50 : 51);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), c.dies ? 40 : 50);
    EXPECT_EQ(Test_ReadFile(card + "/BASE/SAVE"), old);

    // The card still works: the next save replaces the file, and no copy is left beside it.
    int h = Open("BASE/SAVE", 3);
    EXPECT_EQ(Write(h, "new"), 3);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Test_ReadFile(card + "/BASE/SAVE"), "new" + old.substr(3));
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(card + "/BASE")) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"SAVE"});
}

INSTANTIATE_TEST_SUITE_P(Ways, CutSave,
                         ::testing::Values(CutCase{"disk_full_while_writing", 1000, false},
                                           CutCase{"disk_full_while_copying_the_old_save", 50, false},
                                           CutCase{"process_dies", 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CardTest, RefusedWritesLeaveTheHandleUsable) {
    Test_WriteFile(card + "/SAVE", "old");
    int h = Open("SAVE", 3);
    EXPECT_EQ(Result(func_002A2320(h, nullptr, 5)), -4);  // no buffer: refused, nothing failed yet
    EXPECT_EQ(Write(h, "ne"), 2);
    EXPECT_EQ(Result(func_002A2320(h, "x", -1)), -4);
    EXPECT_EQ(Close(h), 0);
    EXPECT_EQ(Test_ReadFile(card + "/SAVE"), "ned");
}
}  // namespace
