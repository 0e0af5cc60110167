// The rules regression end to end: the game program plays a replay headless on a synthetic data
// root, its sequence reaches the fight, and the per-blank trace runs the regression there and ends
// the process with its status.
#include <string>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {
// A replay file of a mode-1 duel (its fight is never judged) whose tracks outlast the 150th tick.
std::string LongReplay() { return DuelReplayFile(1, 3000, false); }

class RulesRun : public BattleFixture {};

TEST_F(RulesRun, TheHeadlessFightRunsTheRegressionAndExitsWithItsStatus) {
    const std::string dir = Test_InstallGame("rules-run");
    Test_WriteFile(dir + "/duel.rep", LongReplay());
    Test_WriteFile(dir + "/start.pad", StartTapsPadFile());
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=3000",
                                      "KRV_SEQ_TRACE=1", "QOR_GS=off", "QOR_REPLAY=" + dir + "/duel.rep",
                                      "QOR_PAD_PLAY=" + dir + "/start.pad", "KRV_TEST_RULES=1"},
                                     dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_TRUE(r.status == 0 || r.status == 3) << r.status << r.out << r.err;
    EXPECT_NE(r.err.find("battle sequence: state 3"), std::string::npos) << r.err;
    // The regression's lines, then its result, and nothing of the battle's end after them.
    const size_t info = r.out.find("krv-rule: INFO eligible_transformations=");
    const size_t result = r.out.find("krv-rule: RESULT checks=");
    ASSERT_NE(info, std::string::npos) << r.out;
    ASSERT_NE(result, std::string::npos) << r.out;
    EXPECT_LT(r.out.find("krv-rule: "), info);
    EXPECT_LT(info, result);
    unsigned checks = 0, failures = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + result, "krv-rule: RESULT checks=%u failures=%u", &checks, &failures), 2);
    EXPECT_EQ(r.status, failures ? 3 : 0);
    EXPECT_EQ(r.out.find("qor: battle finished"), std::string::npos) << r.out;
    // It ran once, in the fight: nothing after the result line.
    EXPECT_EQ(r.out.find('\n', result), r.out.size() - 1) << r.out;
}
}  // namespace
