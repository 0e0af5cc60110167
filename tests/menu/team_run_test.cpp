// The team battle in the whole program over a synthetic install: a two-a-side battle plays
// headless to its end.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/team_files.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {

TEST(TeamRun, ATwoASideBattlePlaysToItsEnd) {
    const std::string dir = Test_InstallGame("team-run-replay");
    Test_WriteTeamBattleFiles(dir + "/gamedata");
    const std::vector<int> teams[2] = {{4, 9}, {9, 4}};
    Test_WriteFile(dir + "/team.rep", Test_TeamReplayFile(teams, 2, 300));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=3000",
                                      "QOR_GS=off", "QOR_PAD_PLAY", "QOR_DEMO", "QOR_REPLAY=" + dir + "/team.rep"},
                                     dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out << r.err;
}

}  // namespace
