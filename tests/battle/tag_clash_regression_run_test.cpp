// The tag clash self-tests end to end: the game program fights a ten-actor tag battle headless on
// the synthetic data root (copies of the two fighters), and once the fight has run long enough the
// per-blank trace runs the self-test through the real tag layer and ends the process with it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/test_support.h"

namespace {
class TagClashRun : public BattleFixture {
protected:
    static TestRunResult RunTenActors(const std::string &name, const std::vector<std::string> &selfTest) {
        const std::string dir = Test_InstallGame(name);
        // The scripted exchanges place and move the actors themselves: the fighters without
        // motions (zero-filled animation packages) and without bodies (zero-filled models: no
        // height holds them off the floor or the stage's bottom), as the fixtures expect them.
        for (const char *f : {"phnvus2/01754.bin", "phnvus2/01759.bin", "phnvus2/02250.bin", "phnvus2/02251.bin",
                              "phnvus2/02252.bin", "phnvus2/02253.bin", "phnvus2/02254.bin", "phnvus2/02255.bin"})
            Test_WriteFile(dir + "/gamedata/" + f, std::string(2048, '\0'));
        // Without a time limit: a tag battle, unlike a mode-1 duel, ends on the clock.
        Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(0, 0, 3000, 1, false, 0));
        Test_WriteFile(dir + "/start.pad", StartTapsPadFile());
        std::vector<std::string> env = {"QOR_DATA",
                                        "QOR_SETTINGS=",
                                        "KRV_RENDER_TEST=1",
                                        "KRV_BATTLE_FRAMES=3000",
                                        "KRV_SEQ_TRACE=1",
                                        "QOR_GS=off",
                                        "QOR_REPLAY=" + dir + "/duel.rep",
                                        "QOR_PAD_PLAY=" + dir + "/start.pad",
                                        "KRV_TAG_ACTOR_TEST=10"};
        env.insert(env.end(), selfTest.begin(), selfTest.end());
        const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 600);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_NE(r.err.find("tag actors: loading 10 independent actors"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("battle sequence: state 3"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("qor: battle finished"), std::string::npos) << r.out;
        return r;
    }
};

TEST_F(TagClashRun, TheRegressionPassesItsThreeChecks) {
    const TestRunResult r = RunTenActors("tag-clash-regression-run", {"KRV_TAG_CLASH_REGRESSION=1"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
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

// The aerial exchange of actors 0 and 9 plays to its seventh bout, or ends when actor 0 leaves it;
// an outsider's throw never takes actor 9 away.
TEST_F(TagClashRun, TheAerialSceneEndsWithBothFightersFree) {
    struct Case {
        const char *value, *ending;
    };
    const Case cases[] = {
        {"0", "visible=1 mobile=1 outsider=1 exchanges=7\n"},
        {"1", "visible=1 mobile=1 outsider=1 exchanges="},
    };
    for (const Case &c : cases) {
        const TestRunResult r =
            RunTenActors("tag-clash-scene-run", {std::string("KRV_TAG_CLASH_SCENE_TEST=") + c.value});
        EXPECT_EQ(r.status, 0) << c.value << r.out << r.err;
        EXPECT_NE(r.out.find("tag aerial scene: started pair=0/9 interrupt=" + std::string(c.value)), std::string::npos)
            << r.out;
        const size_t at = r.out.find("tag aerial scene: PASS ");
        ASSERT_NE(at, std::string::npos) << c.value << r.out;
        EXPECT_NE(r.out.find(c.ending, at), std::string::npos) << c.value << r.out;
    }
}
}  // namespace
