// Custom stage art probe: the select screens always keep the game's art; each stage's picture is
// checked once and a broken one is reported once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menutext/stage_art.h"
#include "port/core/extras.h"
#include "port/core/log.h"
#include "port/menutext/menu_text.h"
#include "support/menu_archive_files.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
// Checks that a stage art query returns 0 whatever the state of the stage's picture, and that the
// picture is examined and logged at most once. The fixture registers three stage files, then puts
// a sound, an over-wide and a damaged PNG at the paths the stage list gives, so the stages must be
// initialised before the pictures exist. Tests read the outcome from standard error, which Query
// captures. The parameterised cases below test the PNG check directly on bytes in memory.
class StageArt : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = Test_TempDir("stage_art");
        for (const char *name : {"good", "wide", "broken"}) mlfix::WriteFile(dir_ + "/" + name + ".unk", "stage");
        Test_ClearSwitches();
        Test_SetSwitches({("QOR_STAGES=" + dir_).c_str()});
        PortExtras_ResetForTest();
        StageArt_ResetForTest();
        // The tests compare log text, so the level is set before the first query.
        Port_LogSetLevel(LogLevel::Debug);
        ::testing::internal::CaptureStderr();
        // Runs inside a capture so that its own output stays out of the test's log.
        PortStages_Init();
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(PortStages_Count(), 3);
        // The listing order is not assumed: the file name in the path tells which stage index i
        // is. Game stage numbers start at 99, so the three stages are 99 to 101 and 102 is the
        // first past the end.
        for (int i = 0; i < 3; i++) {
            char png[600];
            ASSERT_EQ(PortStages_ImagePath(i, png, sizeof png), 1);
            const std::string path = png;
            if (path.find("/good.png") != std::string::npos) {
                good_ = 99 + i;
                std::vector<u8> px(20 * 10 * 4, 0x7F);
                ASSERT_TRUE(Test_WritePng(path, 20, 10, px.data()));
            } else if (path.find("/wide.png") != std::string::npos) {
                wide_ = 99 + i;
                // A width of 4096 is over the 2048 limit, and a single row keeps the file small.
                std::vector<u8> px(4096 * 4, 0x10);
                ASSERT_TRUE(Test_WritePng(path, 4096, 1, px.data()));
            } else {
                broken_ = 99 + i;
                brokenPath_ = path;
                std::vector<u8> px(16 * 16 * 4, 0x33);
                ASSERT_TRUE(Test_WritePng(path, 16, 16, px.data()));
                std::string bytes = ReadAll(path);
                // The PNG signature and IHDR chunk fill the first 33 bytes and stay intact. The
                // header therefore passes and the damage shows only when the picture itself is
                // read, which is the case that gets reported.
                for (size_t k = 40; k < bytes.size(); k++) bytes[k] = static_cast<char>(k * 13);
                ASSERT_TRUE(mlfix::WriteFile(path, bytes));
            }
        }
    }
    void TearDown() override {
        Test_ClearSwitches();
        PortExtras_ResetForTest();
        StageArt_ResetForTest();
    }
    static std::string ReadAll(const std::string &path) {
        // A file that cannot be opened gives an empty string.
        std::string s;
        if (FILE *fp = fopen(path.c_str(), "rb")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, fp)) > 0;) s.append(buf, n);
            fclose(fp);
        }
        return s;
    }
    // Queries with standard error captured; returns what was printed.
    static std::string Query(int stage, int kind, int times = 1) {
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < times; i++) EXPECT_EQ(Port_StageArt(stage, kind), 0u);
        return ::testing::internal::GetCapturedStderr();
    }
    std::string dir_, brokenPath_;
    int good_ = 0, wide_ = 0, broken_ = 0;
};

TEST_F(StageArt, OutOfRangeQueriesTouchNothing) {
    // 98 is just below the first stage and 102 just above the last; kinds 2 and -1 lie either side
    // of the valid 0 and 1.
    EXPECT_EQ(Query(98, 0), "");
    EXPECT_EQ(Query(99 + 3, 0), "");
    EXPECT_EQ(Query(good_, 2), "");
    EXPECT_EQ(Query(good_, -1), "");
    // Still untried: the first real query checks the picture.
    EXPECT_NE(Query(good_, 1).find("map art: stage="), std::string::npos);
}

TEST_F(StageArt, EachPictureIsCheckedOnceAndOnlyADamagedBodyIsReported) {
    // Three queries give one line, so the outcome of the first is remembered.
    EXPECT_EQ(Query(good_, 0, 3), "map art: stage=" + std::to_string(good_) +
                                      " native-chip=0 native-preview=0 path=" + dir_ + "/good.png\n");
    EXPECT_EQ(Query(wide_, 1, 3), "") << "refused silently by its header";
    EXPECT_EQ(Query(broken_, 0), "map art: unreadable PNG, native fallback: " + brokenPath_ + "\n");
    EXPECT_EQ(Query(broken_, 1, 2), "") << "once per stage";
}

struct PngCase {
    const char *what;
    std::string bytes;
    StageArtCheck want;
};
class StageArtPng : public ::testing::TestWithParam<PngCase> {};
TEST_P(StageArtPng, HeaderFirst) {
    const PngCase &c = GetParam();
    EXPECT_EQ(StageArt_CheckPng(reinterpret_cast<const u8 *>(c.bytes.data()), c.bytes.size()), c.want) << c.what;
}
// Builds 29 bytes: the signature, the IHDR length and name, width and height with the high byte
// first, then 8-bit RGBA and three zero fields. No checksum or image data follows. Both literals
// contain zero bytes, so their lengths are passed explicitly; otherwise the strings would end at
// the first zero.
std::string Head(u32 w, u32 h) {
    std::string s("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (u32 v : {w, h})
        for (int k = 3; k >= 0; k--) s.push_back(static_cast<char>(v >> (8 * k)));
    return s + std::string("\x08\x06\0\0\0", 5);
}
// The height ends at byte 24, so 23 bytes cannot hold both sizes. The GIF case swaps six bytes for
// six, leaving the length and sizes valid so that only the signature is wrong. 2048 by 2048 is
// within the limits and fails only for want of image data, hence Unreadable and not Refused.
INSTANTIATE_TEST_SUITE_P(All, StageArtPng,
                         ::testing::Values(PngCase{"23 bytes", Head(4, 4).substr(0, 23), StageArtCheck::Refused},
                                           PngCase{"no signature", "GIF89a" + Head(4, 4).substr(6), StageArtCheck::Refused},
                                           PngCase{"width 0", Head(0, 4), StageArtCheck::Refused},
                                           PngCase{"height 2049", Head(4, 2049), StageArtCheck::Refused},
                                           PngCase{"header only", Head(2048, 2048), StageArtCheck::Unreadable}));
}  // namespace
