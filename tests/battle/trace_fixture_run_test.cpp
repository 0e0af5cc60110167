// The per-blank trace's fixtures end to end: the game program plays a replay headless on a
// synthetic data root with the mission fixture, the action audit and the camera lines on; the
// mission fixture ends the run with its pass line.
#include <string>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle_fixture.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {
class TraceFixtureRun : public BattleFixture {};

TEST_F(TraceFixtureRun, TheMissionFixturePlaysThreeHundredFightTicksWithTheCameraLines) {
    const std::string dir = Test_InstallGame("trace-fixture-run");
    Test_WriteFile(dir + "/duel.rep", DuelReplayFile(1, 3000, false));
    Test_WriteFile(dir + "/start.pad", StartTapsPadFile());
    const TestRunResult r =
        Test_Run({dir + "/Zarnoth"},
                 {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=3000", "QOR_GS=off",
                  "QOR_REPLAY=" + dir + "/duel.rep", "QOR_PAD_PLAY=" + dir + "/start.pad", "KRV_MISSION_TEST=2",
                  "KRV_TAUNT_AUDIT=1", "QOR_TRACE=100", "QOR_TRACE_CAM=1", "QOR_CAMCHECK=1"},
                 dir, 300);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const size_t start = r.out.find("mission-start index=2 hp=");
    const size_t play = r.out.find("mission-play index=2 tick=");
    ASSERT_NE(start, std::string::npos) << r.out;
    ASSERT_NE(play, std::string::npos) << r.out;
    EXPECT_LT(start, play);
    EXPECT_NE(r.out.find("KRV action audit: vb="), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("cam tick "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" polygons cross the segment\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("camcheck: sweep eye to target: hit "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("qor: battle finished"), std::string::npos) << r.out;
}
}  // namespace
