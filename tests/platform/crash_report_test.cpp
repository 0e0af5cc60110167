#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include <gtest/gtest.h>

#include "port/core/data_check.h"
#include "port/core/env.h"
#include "support/test_support.h"

namespace {
void CrashIn(const std::string &dir) {
    // Exit status 99 cannot satisfy KilledBySignal, so a folder that cannot be entered fails the
    // test instead of putting the report somewhere else.
    if (chdir(dir.c_str()) != 0) exit(99);
    // With a null path the report goes to qor_crash.txt in the current folder, which is why the
    // chdir comes first.
    Port_CrashSetReportPathForTest(nullptr);
    Port_CrashInit();
    raise(SIGSEGV);
}

TEST(CrashReport, SegfaultWritesReportAndDiesBySignal) {
    std::string dir = Test_TempDir("crash");
    // A second, empty folder serves as the data root, so the first base file is reported missing
    // while the report itself lands in dir.
    std::string data = Test_TempDir("crash-nodata");
    setenv("QOR_DATA", data.c_str(), 1);
    Port_EnvResetForTest();
    // Missing data: the reason stands between the signal and the backtrace.
    EXPECT_EXIT(CrashIn(dir), ::testing::KilledBySignal(SIGSEGV),
                "qor: crashed: SIGSEGV \\(bad memory access\\)\nRequired KRV base file is missing: "
                "disc/MDRV_512.40\nbacktrace \\(innermost first\\):\n(.|\n)*qor: the same report is in qor_crash.txt");
    std::string report = Test_ReadFile(dir + "/qor_crash.txt");
    // rfind with position 0 matches only at the start, so this is a "begins with" test.
    EXPECT_EQ(report.rfind("qor: crashed: SIGSEGV (bad memory access)\nRequired KRV", 0), 0u) << report;
    EXPECT_NE(report.find("backtrace (innermost first):\n"), std::string::npos);
    // The closing line that names the file belongs to standard error only; the file does not
    // mention itself.
    EXPECT_EQ(report.find("the same report"), std::string::npos);
}

TEST(CrashReport, CompatibleDataHasNoSummaryLine) {
    std::string dir = Test_TempDir("crash-ok");
    setenv("QOR_DATA", dir.c_str(), 1);
    Port_EnvResetForTest();
    // Static storage, since this test ends without handing back a null table and the entries stay
    // valid afterwards.
    static KrvBaseFile known[3];
    const char *paths[3] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};
    for (int i = 0; i < 3; i++) {
        Test_WriteFile(dir + "/" + paths[i], "x");
        u32 crc = Port_Crc32(0, "x", 1);
        known[i] = {paths[i], {1, 1}, {crc, crc}};
    }
    Port_BuildIdentityResetForTest(known);
    EXPECT_EXIT(CrashIn(dir), ::testing::KilledBySignal(SIGSEGV),
                "qor: crashed: SIGSEGV \\(bad memory access\\)\nbacktrace \\(innermost first\\):\n");
}

TEST(CrashReport, UnwritableFolderStillReportsOnStandardError) {
    // /proc can be entered but does not accept new files, so CrashIn gets past chdir and only
    // writing the report fails. The message and the death by signal must not depend on it.
    EXPECT_EXIT(CrashIn("/proc"), ::testing::KilledBySignal(SIGSEGV), "qor: crashed: SIGSEGV");
}

TEST(CrashReport, SignalNames) {
    EXPECT_STREQ(Port_CrashSignalName(SIGILL), "SIGILL (bad instruction)");
    EXPECT_STREQ(Port_CrashSignalName(SIGBUS), "SIGBUS");
    EXPECT_STREQ(Port_CrashSignalName(SIGFPE), "SIGFPE (arithmetic)");
    EXPECT_STREQ(Port_CrashSignalName(SIGSEGV), "SIGSEGV (bad memory access)");
    EXPECT_STREQ(Port_CrashSignalName(SIGABRT), "SIGABRT");
    // 5 is none of the signals named above and gets the SIGABRT text as the fallback.
    EXPECT_STREQ(Port_CrashSignalName(5), "SIGABRT");
}

class DataChecks : public ::testing::Test {
protected:
    void SetUp() override {
        dir = Test_TempDir("data-checks");
        // Cleared before QOR_DATA is set, so switches left by an earlier test, such as
        // QOR_TEST_FPRINT below, do not carry over and the new data folder is not wiped out again.
        Test_ClearSwitches();
        setenv("QOR_DATA", dir.c_str(), 1);
        Port_EnvResetForTest();
        const char *paths[3] = {"disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"};
        for (int i = 0; i < 3; i++) {
            Test_WriteFile(dir + "/" + paths[i], std::string(70000 + i, 'p'));  // more than one 64 KiB block
            std::string bytes(70000 + i, 'p');
            u32 crc = Port_Crc32(0, bytes.data(), bytes.size());
            u32 size = static_cast<u32>(bytes.size());
            known[i] = {paths[i], {size, size}, {crc, crc}};
        }
        Port_BuildIdentityResetForTest(known);
    }
    // The table is a member of the fixture and dies with it, so it has to be taken out of use
    // here.
    void TearDown() override { Port_BuildIdentityResetForTest(nullptr); }
    std::string dir;
    KrvBaseFile known[3];
};

TEST_F(DataChecks, CompatibleData) {
    u64 fp = 0;
    EXPECT_EQ(Port_DataState(), 1);
    EXPECT_STREQ(Port_DataSummary(), "");
    EXPECT_EQ(Port_DataFingerprint(&fp), 1);
    EXPECT_EQ(fp, kPortReleaseFingerprint);
    // The output pointer is optional; a null still gives the same verdict.
    EXPECT_EQ(Port_DataFingerprint(nullptr), 1);
    EXPECT_EQ(Port_DataFingerprintNeed(), 1);
    EXPECT_EQ(Port_DataFingerprintOriginal(), 1);
    EXPECT_EQ(Port_DataFingerprintPart(), -1);
    EXPECT_STREQ(Port_DataFingerprintText(), "KRV B14 Rev2: compatible base programs and simulation ABI");
}

TEST_F(DataChecks, OneByteTooLongFailsAtThatFile) {
    // This file's entry expects 70001 bytes. 70002 bytes of 'p' is exactly what the third file
    // holds, so the failure also shows that each path is compared with its own entry and not with
    // the table as a whole.
    Test_WriteFile(dir + "/disc/BIN/KLX4.BIN", std::string(70002, 'p'));
    EXPECT_EQ(Port_BuildIdentity(nullptr), -1);
    EXPECT_STREQ(Port_BuildIdentitySummary(), "Unsupported or damaged KRV base file: disc/BIN/KLX4.BIN");
    EXPECT_EQ(Port_DataState(), 2);
    EXPECT_EQ(Port_DataFingerprintNeed(), -1);
    EXPECT_EQ(Port_DataFingerprintOriginal(), 0);
    EXPECT_STREQ(Port_DataFingerprintText(), Port_BuildIdentitySummary());
}

TEST_F(DataChecks, TestFingerprintOverride) {
    // "off" leaves the release fingerprint in force.
    setenv("QOR_TEST_FPRINT", "off", 1);
    Port_EnvResetForTest();
    u64 fp = 0;
    Port_DataFingerprint(&fp);
    EXPECT_EQ(fp, kPortReleaseFingerprint);
    setenv("QOR_TEST_FPRINT", "1234abcd", 1);
    Port_EnvResetForTest();
    Port_DataFingerprint(&fp);
    // The switch is read as hexadecimal without a prefix. The files still match, yet an overridden
    // fingerprint no longer counts as original.
    EXPECT_EQ(fp, 0x1234ABCDull);
    EXPECT_EQ(Port_DataFingerprintOriginal(), 0);
}

TEST_F(DataChecks, VerifyLinePrintedOnce) {
    testing::internal::CaptureStderr();
    Port_VerifyStart();
    Port_VerifyStart();
    std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "krv build identity: compatible base data revision-marker=ignored extracted-assets-scanned=0\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // The first and last positions agree only if the line occurs once, although Port_VerifyStart
    // ran twice.
    EXPECT_EQ(err.find(line), err.rfind(line));
}
}  // namespace
