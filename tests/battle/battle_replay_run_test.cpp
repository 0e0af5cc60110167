// The game program plays a stored replay file unattended on a synthetic data root: it loads the
// replay, runs the battle headless, takes everything down and ends.
#include <string>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {
// A replay file of a two-fighter duel (mode 0 unless given): 56 bytes, the blob, 32 bytes.
std::string ReplayFile(int mode = 0) { return DuelReplayFile(mode, 100, true); }

class ReplayRun : public BattleFixture {
protected:
    std::string Install(const std::string &name, const std::string &replay) {
        std::string dir = Test_InstallGame(name);
        Test_WriteFile(dir + "/duel.rep", replay);
        return dir;
    }
    TestRunResult Run(const std::string &dir, const std::string &frames = "KRV_BATTLE_FRAMES=30",
                      const std::string &trace = "KRV_SEQ_TRACE", const std::string &gs = "QOR_GS",
                      const std::string &pad = "QOR_PAD_PLAY") {
        return Test_Run({dir + "/Zarnoth"},
                        {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", frames, trace, gs,
                         "QOR_REPLAY=" + dir + "/duel.rep", pad},
                        dir, 300);
    }
};

TEST_F(ReplayRun, PlaysTheBattleHeadlessAndEndsCleanly) {
    const std::string dir = Install("replay-run", ReplayFile());
    const TestRunResult r = Run(dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const size_t replay = r.out.find("qor: replay " + dir + "/duel.rep\n");
    const size_t finished = r.out.find("qor: battle finished\n");
    EXPECT_NE(replay, std::string::npos) << r.out;
    EXPECT_NE(finished, std::string::npos) << r.out;
    EXPECT_LT(replay, finished);
    // Battle_Term ran and gave back every heap block the battle took.
    const size_t term = r.err.find("battle: term: ");
    ASSERT_NE(term, std::string::npos) << r.err;
    unsigned inUse = 0, before = 1;
    ASSERT_EQ(std::sscanf(r.err.c_str() + term, "battle: term: %u heap bytes in use, %u before", &inUse, &before), 2);
    EXPECT_EQ(inUse, before) << r.err;
}

TEST_F(ReplayRun, TheBattleLoadsItsFilesRunsItsSequenceAndEndsThroughItsFade) {
    // Mode 2 ends in a fade once the replay's inputs have run out.
    const std::string dir = Install("replay-sequence", ReplayFile(2));
    // The viewer taps Start on the first pad all along (whichever sockets read the packets).
    Test_WriteFile(dir + "/start.pad", StartTapsPadFile());
    // Without drawing: the pictures are not what this run is about.
    const TestRunResult r =
        Run(dir, "KRV_BATTLE_FRAMES=3000", "KRV_SEQ_TRACE=1", "QOR_GS=off", "QOR_PAD_PLAY=" + dir + "/start.pad");
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
    std::string states;
    for (size_t at = r.err.find("battle sequence: state "); at != std::string::npos;
         at = r.err.find("battle sequence: state ", at + 1))
        states += r.err.substr(at + 23, r.err.find('\n', at) - at - 23) + " ";
    // The sequence starts at its init and again at the first restart, passes the fly-over, the
    // opening lines, the countdown and the fight, and leaves through its end state's fade; what
    // lies between the fight and the end depends on who won.
    EXPECT_EQ(states.rfind("0 0 1 2 3 ", 0), 0u) << r.err;
    ASSERT_GE(states.size(), 5u);
    EXPECT_EQ(states.substr(states.size() - 5), "6 99 ") << r.err;
    EXPECT_EQ(r.err.find("qor: battle load"), std::string::npos) << r.err;
}

TEST_F(ReplayRun, BadReplayFilesEndWithStatus2) {
    struct Case {
        const char *name;
        std::string file;
        const char *line;
    };
    std::string wrongVersion = ReplayFile();
    wrongVersion[56 + 4] = 6;
    const Case cases[] = {
        {"short", std::string(0x1AC00 - 1, '\0'), "(0x1AC00 bytes expected)"},
        {"wrong version", wrongVersion, "is not a replay this version accepts"},
    };
    for (const Case &c : cases) {
        const std::string dir = Install(std::string("replay-bad-") + (c.name[0] == 's' ? "short" : "version"), c.file);
        const TestRunResult r = Run(dir);
        EXPECT_EQ(r.status, 2) << c.name << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << c.name << r.err;
        EXPECT_EQ(r.out.find("qor: battle finished"), std::string::npos) << c.name;
    }
}
}  // namespace
