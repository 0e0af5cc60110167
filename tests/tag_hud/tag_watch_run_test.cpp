// The split-screen spectator fixture in the game program: from the main menu's tag-team entry the
// local section is set to two players on a split screen, five a side, and "Select Fighters" opens
// the room; the draft confirms every turn by itself (the second player's on pad 1) and the map's
// stage, and the battle runs the fixture's ten-actor script to its end, which ends the program.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/team_files.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

// The main menu confirms its tag-team entry by itself (its test driver); the local section takes
// the recorded presses: the mode one step right (two players), five a side, down to "Select
// Fighters" and confirm.
TEST(TagSpectatorRun, TheSplitScreenRoomFromTheMenuPassesTheSpectatorScript) {
    const std::string dir = Test_InstallGame("tag-spectator-run");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    teamfile::WriteTeamFiles(dir + "/gamedata");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = {"right", "down", "right", "right", "right", "down", "right", "right", "right"};
    for (int i = 0; i < 7; i++) presses.push_back("down");
    presses.push_back("cross");
    const int lead = 900;
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, lead, 4000));
    const TestRunResult r = Test_Run(
        {dir + "/Zarnoth"},
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_MENU_MODE=4", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY", "KRV_MAINMENU_REVIEW", "KRV_MAINMENU_TAG_TEST=1",
         "KRV_TAG_MENU_CAPTURE=1", "KRV_TAG_DRAFT_TEST=1", "KRV_TAG_LOCAL_TEST=1", "KRV_TAG_SPLIT_SPECTATOR_TEST=2",
         "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "KRV_PAD_END_QUIT=60", "QOR_GS=off", "QOR_UNCAPPED=1"},
        dir, 60);
    const std::string &e = r.err;
    EXPECT_EQ(r.signal, 0) << e;
    EXPECT_EQ(r.status, 0) << r.out << e;
    size_t at = e.find("tag offline: mode=2 pads=2 ");
    ASSERT_NE(at, std::string::npos) << "the split-screen room of the local section\n" << e;
    at = e.find("tag local: configured 10 actors, teams=5:5 ", at);
    ASSERT_NE(at, std::string::npos) << "the room's ten seats reach the battle\n" << e;
    // The ten-actor script's checks in the order it makes them, each passing, then the result.
    for (const char *check :
         {"local_two_player", "requested_roster", "own_body_on_ko", "cycles_to_living_ally",
          "live_second_pad_keeps_view", "fallen_viewed_ally_returns_to_own_body", "return_and_independent_second_pad",
          "pause_ignores_switch", "first_pad_rotates_own_render_camera", "second_camera_remains_independent",
          "cinematic_preserves_split_views", "native_revival_restores_own_view", "native_pad_and_orbit_reset",
          "reset_clears_spectator_choices"}) {
        at = e.find(std::string("tag spectator check: ") + check + "=PASS\n", at);
        ASSERT_NE(at, std::string::npos) << check << "\n" << e;
    }
    EXPECT_EQ(e.find("=FAIL"), std::string::npos) << e;
    EXPECT_NE(e.find("tag spectator result: PASS\n", at), std::string::npos) << e;
    if (!::testing::Test::HasFailure()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

}  // namespace
