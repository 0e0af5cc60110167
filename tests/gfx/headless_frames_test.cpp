// The game program run without a window on a synthetic data root: the menu frame self-test
// stands in for the menus.
#include <string>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {
TEST(HeadlessFrames, TenMenuFramesWaitOneBlankEachAndReachTheChip) {
    std::string dir = Test_InstallGame("headless-frames");
    TestRunResult r = Test_Run({dir + "/Zarnoth"},
                               {"QOR_DATA", "QOR_SETTINGS=", "QOR_PACED", "KRV_RENDER_TEST=1", "KRV_TEST_MENU_FRAMES=10"},
                               dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("PASS menu frames: 10 frames, 10 vertical blanks, 9 chains, "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("qor: dma:"), std::string::npos) << r.err;
}

TEST(HeadlessFrames, TheFrameSwitchActsOnlyInRenderTests) {
    std::string dir = Test_InstallGame("headless-noswitch");
    // The menus start: the first boot's logos and movie are skipped.
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    TestRunResult r = Test_Run({dir + "/Zarnoth"},
                               {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "KRV_RENDER_TEST",
                                "KRV_TEST_MENU_FRAMES=10"},
                               dir);
    EXPECT_EQ(r.err.find("menu frames"), std::string::npos) << r.err;
    // The synthetic title archive is empty: the title screen says so and stops.
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("qor: the title screen's data (menu archive 1, section 1) is missing or damaged"),
              std::string::npos)
        << r.err;
}
}  // namespace
