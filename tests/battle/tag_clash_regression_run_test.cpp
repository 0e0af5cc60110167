// The tag clash regression end to end: the game program fights a ten-actor tag battle headless on
// the synthetic data root (copies of the two fighters), and once the fight has run 150 ticks the
// per-blank trace runs the regression through the real tag layer and ends the process with it.
#include <string>

#include <gtest/gtest.h>

#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/test_support.h"

namespace {
class TagClashRegressionRun : public BattleFixture {};

TEST_F(TagClashRegressionRun, TheHeadlessTenActorFightPassesItsThreeChecks) {
    const std::string dir = Test_InstallGame("tag-clash-regression-run");
    // Without a time limit: the synthetic data's limits are zero seconds, and a tag battle, unlike a
    // mode-1 duel, ends on the clock.
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(0, 0, 3000, 1, false, 0));
    Test_WriteFile(dir + "/start.pad", StartTapsPadFile());
    const TestRunResult r =
        Test_Run({dir + "/Zarnoth"},
                 {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=3000", "KRV_SEQ_TRACE=1",
                  "QOR_GS=off", "QOR_REPLAY=" + dir + "/duel.rep", "QOR_PAD_PLAY=" + dir + "/start.pad",
                  "KRV_TAG_ACTOR_TEST=10", "KRV_TAG_CLASH_REGRESSION=1"},
                 dir, 600);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("tag actors: loading 10 independent actors"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("battle sequence: state 3"), std::string::npos) << r.err;
    const std::string lines =
        "tag clash regression: independent pairs 0/5 and 6/7, winners and bystanders PASS\n"
        "tag aerial clash regression: separate contexts, nonadjacent seats, outsider protection, interruption "
        "and timeout PASS\n"
        "tag beam regression: noninitial seats, isolation and interrupted admission PASS\n";
    const size_t at = r.out.find(lines);
    ASSERT_NE(at, std::string::npos) << r.out;
    // It ran once, in the fight, and ended the run: nothing after its lines.
    EXPECT_EQ(at + lines.size(), r.out.size()) << r.out;
}
}  // namespace
