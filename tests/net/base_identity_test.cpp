// The base data identity: each program through the host-file lookup (mods first), by size and
// CRC-32, once per process, and the test table a whole-program run names.
#include <gtest/gtest.h>

#include <string>

#include "net/base_files.h"
#include "port/core/data_check.h"
#include "support/test_support.h"

namespace {
class BaseIdentity : public testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Test_WriteBaseFiles(Test_TempDir(testing::UnitTest::GetInstance()->current_test_info()->name()), &files);
        data = "QOR_DATA=" + files.root;
        Test_SetSwitches({data.c_str()});
        Port_BuildIdentityResetForTest(files.table);
    }
    void TearDown() override {
        Port_BuildIdentityResetForTest(nullptr);
        Test_ClearSwitches();
    }
    // The check's result, reason and log.
    int Run(std::string *log = nullptr) {
        testing::internal::CaptureStderr();
        int r = Port_BuildIdentity(nullptr);
        std::string err = testing::internal::GetCapturedStderr();
        if (log) *log = err;
        return r;
    }
    TestBaseFiles files;
    std::string data;
};

TEST_F(BaseIdentity, MatchingFilesAreCompatibleAndCheckedOnce) {
    std::string log;
    ASSERT_EQ(Run(&log), 1) << log;
    EXPECT_NE(log.find("krv online compatibility: family=KRV-B14-Rev2-balance-r3.1 protocol=54540009 language="),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("base-files=3 bytes=900 "), std::string::npos) << log;
    EXPECT_NE(log.find("revision-marker=ignored status=compatible\n"), std::string::npos) << log;
    EXPECT_STREQ(Port_BuildIdentitySummary(), "");
    u64 fp = 0;
    EXPECT_EQ(Port_BuildIdentity(&fp), 1);
    EXPECT_EQ(fp, kPortReleaseFingerprint);
    // Later calls neither read nor log again.
    Test_WriteFile(files.root + "/disc/BIN/KLX4.BIN", "changed");
    EXPECT_EQ(Run(&log), 1);
    EXPECT_EQ(log, "");
}

struct Damage {
    const char *what;
    const char *rel;    // written relative to the data root
    int file;           // which program's bytes it starts from, -1 none (removed)
    int change;         // 0 same bytes, 1 one byte flipped, 2 one byte added
    const char *reason;
};
class BaseIdentityDamage : public BaseIdentity, public testing::WithParamInterface<Damage> {};
TEST_P(BaseIdentityDamage, NamesTheFirstFileThatFails) {
    const Damage &d = GetParam();
    if (d.file < 0) {
        std::remove((files.root + "/" + d.rel).c_str());
    } else {
        std::string b = files.bytes[d.file];
        if (d.change == 1) b[b.size() / 2] ^= 1;
        if (d.change == 2) b += 'x';
        Test_WriteFile(files.root + "/" + d.rel, b);
    }
    std::string log;
    EXPECT_EQ(Run(&log), -1) << d.what;
    EXPECT_STREQ(Port_BuildIdentitySummary(), d.reason) << d.what;
    EXPECT_NE(log.find(std::string("status=") + d.reason + "\n"), std::string::npos) << log;
    u64 fp = 7;
    EXPECT_EQ(Port_BuildIdentity(&fp), -1);
    EXPECT_EQ(fp, 7u);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseIdentityDamage,
    testing::Values(
        Damage{"changed in mods/", "mods/disc/BIN/KLX4.BIN", 1, 1, "Unsupported or damaged KRV base file: disc/BIN/KLX4.BIN"},
        Damage{"one byte longer", "disc/MDRV_512.40", 0, 2, "Unsupported or damaged KRV base file: disc/MDRV_512.40"},
        Damage{"another program in its place", "disc/BIN/KLXP.BIN", 0, 0, "Unsupported or damaged KRV base file: disc/BIN/KLXP.BIN"},
        Damage{"missing", "disc/BIN/KLX4.BIN", -1, 0, "Required KRV base file is missing: disc/BIN/KLX4.BIN"}));

TEST_F(BaseIdentity, ReplacedProgramUnderModsIsTheOneChecked) {
    // The data root's copy is damaged, but mods/ holds the release's: the mods copy is read.
    std::string good = files.bytes[1], bad = good;
    bad[0] ^= 0x55;
    Test_WriteFile(files.root + "/disc/BIN/KLX4.BIN", bad);
    Test_WriteFile(files.root + "/mods/disc/BIN/KLX4.BIN", good);
    EXPECT_EQ(Run(), 1);
}

TEST_F(BaseIdentity, TestTableActsOnlyInATestRun) {
    // The built-in release figures: the small files are not the release.
    Port_BuildIdentityResetForTest(nullptr);
    std::string table = Test_TempDir("base-table") + "/table.txt";
    Test_WriteFile(table, Test_BaseFilesTable(files));
    std::string sw = "KRV_TEST_BASE_FILES=" + table;
    Test_SetSwitches({data.c_str(), sw.c_str()});
    EXPECT_EQ(Run(), -1);
    Port_BuildIdentityResetForTest(nullptr);
    Test_SetSwitches({data.c_str(), sw.c_str(), "KRV_RENDER_TEST=1"});
    EXPECT_EQ(Run(), 1);
    // A damaged table leaves the release's figures in force, and says so.
    Test_WriteFile(table, "disc/MDRV_512.40 12 zz\n");
    Port_BuildIdentityResetForTest(nullptr);
    std::string log;
    EXPECT_EQ(Run(&log), -1);
    EXPECT_NE(log.find("qor: the base file table"), std::string::npos) << log;
    Test_WriteFile(table, Test_BaseFilesTable(files).substr(0, Test_BaseFilesTable(files).rfind("disc/BIN/KLXP")));
    Port_BuildIdentityResetForTest(nullptr);
    EXPECT_EQ(Run(&log), -1);
    EXPECT_NE(log.find("is damaged"), std::string::npos) << log;
}
}  // namespace
