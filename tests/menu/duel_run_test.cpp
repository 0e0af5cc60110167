// The whole program started in the versus family over a synthetic install with the generated
// versus archive: a pad script picks one player against the computer and the single battle type, and
// the family goes on to the single-fighter select; backing out goes to the main menu.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/versus_files.h"
#include "sys/pad.h"
#include "test_paths.h"

namespace {
// The first pad's recording, with two seconds of idle input after the presses.
std::string PadScript(const std::vector<uint16_t> &presses, int lead = 60) { return Test_PadScript(presses, lead, 120); }

TestRunResult RunDuel(const std::string &name, const std::vector<uint16_t> &presses) {
    const std::string dir = Test_InstallGame(name);
    Test_WriteFile(dir + "/gamedata/phnvus1/00448.bin", versusfile::DuelArchive());
    // The first boot's card check takes about 70 frames; its logos and movie are skipped.
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    Test_WriteFile(dir + "/pad.bin", PadScript(presses, 140));
    return Test_Run({dir + "/Zarnoth"},
                    {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves",
                     "KRV_RENDER_TEST=1", "QOR_MENU_MODE=38", "QOR_GS=soft", "QOR_PAD_PLAY=" + dir + "/pad.bin",
                     "QOR_PAD", "KRV_PAD_END_QUIT=0"},  // the menus never end: the run ends with the script
                    dir, 60);
}

TEST(DuelRun, OnePlayerSingleBattleGoesOnToTheSelect) {
    // Cross: one player against the computer; Cross: single battle; Cross cuts the guide short.
    const TestRunResult r = RunDuel("duel-run-single", {kPadCross, kPadCross, kPadCross});
    EXPECT_NE(r.err.find("krv: duel menu chose mode 39\n"), std::string::npos) << r.out << r.err;
}

TEST(DuelRun, BackingOutGoesToTheMainMenu) {
    const TestRunResult r = RunDuel("duel-run-back", {kPadTriangle});
    EXPECT_NE(r.err.find("krv: duel menu chose mode 4\n"), std::string::npos) << r.out << r.err;
}

}  // namespace
