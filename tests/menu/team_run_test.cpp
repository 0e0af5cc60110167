// The team battle in the whole program over a synthetic install: a two-a-side battle plays
// headless to its end.
#include <cstdio>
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
    const std::vector<int> teams[2] = {{4, 11}, {11, 4}};
    Test_WriteFile(dir + "/team.rep", Test_TeamReplayFile(teams, 2, 300));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=3000",
                                      "KRV_SEQ_TRACE=1", "QOR_GS=off", "QOR_PAD_PLAY", "QOR_DEMO",
                                      "QOR_REPLAY=" + dir + "/team.rep"},
                                     dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out << r.err;
    // The fight itself ran and the sequence left through its end state.
    const size_t fight = r.err.find("battle sequence: state 4\n");
    EXPECT_NE(fight, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("battle sequence: state 99\n", fight), std::string::npos) << r.err;
    // Every member's files were found: none of the four fighters' loads failed.
    EXPECT_EQ(r.err.find("qor: battle load"), std::string::npos) << r.err;
    // Battle_Term gave back every heap block the battle took.
    const size_t term = r.err.find("battle: term: ");
    ASSERT_NE(term, std::string::npos) << r.err;
    unsigned inUse = 0, before = 1;
    ASSERT_EQ(std::sscanf(r.err.c_str() + term, "battle: term: %u heap bytes in use, %u before", &inUse, &before), 2);
    EXPECT_EQ(inUse, before) << r.err;
}

}  // namespace
