// The clash exchange's answer regression end to end: the game program plays a replay headless on a
// synthetic data root, and once the fight has run 60 ticks the per-blank trace runs the regression
// and ends the process with its status.
#include <string>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {
class ClashAnswersRun : public BattleFixture {};

TEST_F(ClashAnswersRun, TheHeadlessFightRunsTheAnswerRegressionAndPasses) {
    const std::string dir = Test_InstallGame("clash-answers-run");
    Test_WriteFile(dir + "/duel.rep", DuelReplayFile(1, 3000, false));
    Test_WriteFile(dir + "/start.pad", StartTapsPadFile());
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=3000",
                                      "KRV_SEQ_TRACE=1", "QOR_GS=off", "QOR_REPLAY=" + dir + "/duel.rep",
                                      "QOR_PAD_PLAY=" + dir + "/start.pad", "KRV_CLASH_ANSWER_TEST=1"},
                                     dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("battle sequence: state 3"), std::string::npos) << r.err;
    const std::string line = "clash answers regression: seven scoring/arrival-order/error/tie cases PASS\n";
    const size_t at = r.out.find(line);
    ASSERT_NE(at, std::string::npos) << r.out;
    // It ran once, in the fight, and ended the run: nothing after its line.
    EXPECT_EQ(at + line.size(), r.out.size()) << r.out;
    EXPECT_EQ(r.out.find("qor: battle finished"), std::string::npos) << r.out;
}
}  // namespace
