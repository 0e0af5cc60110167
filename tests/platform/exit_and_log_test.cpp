// The log call's level filter and the fatal stop: its line, its status and its crash summary.
#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

#include "port/core/data_check.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "support/test_support.h"

namespace {
// The shown level is shared by the whole process, so it is reset on both sides of a test: before,
// against settings left by others, and after, so that a level such as Fatal does not silence later
// tests.
struct LogCleanup : ::testing::Test {
    void SetUp() override {
        Test_ClearSwitches();
        Port_LogResetForTest();
    }
    void TearDown() override {
        Test_ClearSwitches();
        Port_LogResetForTest();
    }
};

// Sets the shown level, logs one line at the other level and returns what reached standard error,
// which is empty when the line was filtered out. The format arguments make a printed line read
// "refused 7".
std::string ErrOf(LogLevel shown, LogLevel line) {
    Port_LogSetLevel(shown);
    testing::internal::CaptureStderr();
    Port_Log(LogArea::Stage, line, LogStream::Err, "qor: stage: %s %d\n", "refused", 7);
    return testing::internal::GetCapturedStderr();
}

using LogLevels = LogCleanup;

TEST_F(LogLevels, ALinePrintsUpToTheShownLevelAndFatalAlways) {
    const struct {
        // A line prints when it is at least as severe as the shown level: with Warn shown, Error
        // passes and Info does not. Report passes even when only Fatal is shown.
        LogLevel shown, line;
        bool prints;
    } cases[] = {
        {LogLevel::Debug, LogLevel::Debug, true},  {LogLevel::Debug, LogLevel::Warn, true},
        {LogLevel::Warn, LogLevel::Warn, true},    {LogLevel::Warn, LogLevel::Error, true},
        {LogLevel::Warn, LogLevel::Info, false},   {LogLevel::Error, LogLevel::Debug, false},
        {LogLevel::Fatal, LogLevel::Error, false}, {LogLevel::Fatal, LogLevel::Fatal, true},
        {LogLevel::Fatal, LogLevel::Report, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "shown " << int(c.shown) << ", line " << int(c.line));
        EXPECT_EQ(ErrOf(c.shown, c.line), c.prints ? "qor: stage: refused 7\n" : "");
        // Depends on the level that ErrOf set in the check just above, so these two lines must
        // keep their order.
        EXPECT_EQ(Port_LogShows(c.line), c.prints);
    }
}

TEST_F(LogLevels, TheStreamIsThePrintedOne) {
    // Both streams are captured together, so a line sent to the wrong one would turn up in the
    // other's text and fail an exact comparison. The reset in SetUp leaves the level at Debug,
    // which lets both lines through.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Port_Log(LogArea::Menu, LogLevel::Info, LogStream::Out, "qor: battle finished\n");
    Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "qor: menu: left out\n");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "qor: battle finished\n");
    EXPECT_EQ(err, "qor: menu: left out\n");
}

TEST_F(LogLevels, TheSwitchChoosesTheLevelAndABadWordShowsEverything) {
    const struct {
        // Null leaves the switch unset, which is a different case from setting it to an empty
        // string; both end at Debug without a complaint.
        const char *value;
        LogLevel level;
        const char *said;
    } cases[] = {
        {nullptr, LogLevel::Debug, ""},
        {"", LogLevel::Debug, ""},
        {"warn", LogLevel::Warn, ""},
        {"fatal", LogLevel::Fatal, ""},
        {"loud", LogLevel::Debug,
         "qor: log: QOR_LOG_LEVEL=loud is no level (fatal, error, warn, info or debug); every line shows\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        Test_ClearSwitches();
        if (c.value) setenv("QOR_LOG_LEVEL", c.value, 1);
        // Forgets the level of the previous case, so that the next query reads the switch again.
        Port_LogResetForTest();
        // The capture has to start before Port_LogLevel, because that first query is what reads
        // the switch and prints the complaint about a bad word.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Port_LogLevel(), c.level);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
}

TEST(LogHexList, JoinsIdsWithTheirWidth) {
    const int ids[] = {1, 0x2a, 0x1c3};
    // The width is a minimum: 1 is padded to 01, while 0x1c3 keeps its three digits. Each id
    // brings its own leading space, so an empty list gives an empty string.
    EXPECT_EQ(Port_LogHexList(ids, 3, 2), " 01 2a 1c3");
    EXPECT_EQ(Port_LogHexList(ids, 3, 0), " 1 2a 1c3");
    EXPECT_EQ(Port_LogHexList(ids, 0, 2), "");
}

// ---- the fatal stop ----
[[noreturn]] void StopIn(const std::string &dir, const char *summary) {
    // Aborting ends the child by a signal, which cannot pass for the expected exit status 11.
    if (chdir(dir.c_str()) != 0) std::abort();
    Port_CrashSetReportPathForTest(nullptr);
    if (summary) Port_CrashSetSummary(summary);
    // Does not return. The block number is printed with %08x, so 0x3C0000 appears as 003c0000 in
    // the expected text.
    Port_Fatal(ExitStatus::HeapCorrupt, LogArea::Sys, LogStream::Err, "krv: corrupt heap %d block %08x\n", 1,
               0x3C0000u);
}

TEST(FatalStop, PrintsItsLineEndsWithItsStatusAndWritesTheSummary) {
    const struct {
        // name is the scratch folder, summary the text set before the stop, and head what the
        // report must hold ahead of its backtrace: the fatal line, the summary if there is one,
        // then the exit status.
        const char *name, *summary, *head;
    } cases[] = {
        {"fatal-nodata", "Required KRV base file is missing: disc/MDRV_512.40",
         "krv: corrupt heap 1 block 003c0000\nRequired KRV base file is missing: disc/MDRV_512.40\nexit status 11\n"},
        {"fatal-ok", "", "krv: corrupt heap 1 block 003c0000\nexit status 11\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so a report left by the first cannot satisfy the second.
        const std::string dir = Test_TempDir(c.name);
        // Only the line reaches the stream: the summary goes to the file alone.
        EXPECT_EXIT(StopIn(dir, c.summary), ::testing::ExitedWithCode(11), "^krv: corrupt heap 1 block 003c0000\n$");
        // The child has exited by now, so the file it wrote can be read back here.
        const std::string report = Test_ReadFile(dir + "/qor_crash.txt");
        EXPECT_EQ(report.rfind(std::string(c.head) + "backtrace (innermost first):\n", 0), 0u) << report;
    }
}
}  // namespace
