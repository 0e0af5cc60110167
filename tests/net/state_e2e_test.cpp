// The whole program over the title and the main menu with the sync test rolling back four blanks
// at a time through the rollback ring: the program's own region list is read and every re-run
// ends as the first run did.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"

namespace {
void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }
}  // namespace

TEST(SyncTestRun, TitleAndMainMenuReRunTheSameFourBlanksAtATime) {
    const std::string dir = Test_InstallGame("state-sync-run");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    // Start, new game, the main menu; then the menu idles until the run has seen 1,200 blanks.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript({"start", "cross", "cross", "wait", "wait", "wait", "wait",
                                                     "wait", "wait", "wait", "wait", "down", "down"},
                                                    140));
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    const std::vector<std::string> env = {"QOR_DATA",
                                          "QOR_SETTINGS=" + dir + "/settings.txt",
                                          "QOR_SAVES=" + dir + "/saves",
                                          "KRV_RENDER_TEST=1",
                                          "QOR_GS=soft",
                                          "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                          "QOR_PAD",
                                          "QOR_MENU_MODE",
                                          "QOR_DEMO",
                                          "QOR_REPLAY",
                                          "KRV_PAD_END_QUIT=1000",
                                          "QOR_SYNCTEST=60",
                                          "QOR_SYNCTEST_ROLL=1",
                                          "QOR_SYNCTEST_DEPTH=4"};
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 120);
    EXPECT_EQ(r.err.find("qor: state:"), std::string::npos) << r.err;  // the list was read: rollback can run
    EXPECT_NE(r.err.find("krv: main menu has "), std::string::npos) << r.err;
    const size_t first = r.err.find("sync: 600 blanks each run twice, rewinding 4 at a time; 0 ended differently\n");
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("sync: 1200 blanks each run twice, rewinding 4 at a time; 0 ended differently\n", first),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("ends differently"), std::string::npos) << r.err;
}
