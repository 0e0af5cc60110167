// The stick-target self-test end to end: the game program fights a ten-actor tag battle headless
// on the synthetic data root, and once the fight has run long enough the per-blank trace places
// the actors around actor 0's target in its camera's view and checks what each direction picks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/test_support.h"

namespace {
// Start tapped (two frames held, two released) so the headless battle's opening ends.
std::string StartTaps() {
    const std::string held("\xF7\xFF\x80\x80\x80\x80\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    const std::string released("\xFF\xFF\x80\x80\x80\x80\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    std::string pad;
    for (int i = 0; i < 4000; i++) pad += held + held + released + released;
    return pad;
}

TEST(TagAuditRun, TheStickAuditFindsTheEnemyInEachDirection) {
    const std::string dir = Test_InstallGame("tag-stick-audit-run");
    // The audit places the actors itself: fighters without motions and bodies stay where put.
    for (const char *f : {"phnvus2/01754.bin", "phnvus2/01759.bin", "phnvus2/02250.bin", "phnvus2/02251.bin",
                          "phnvus2/02252.bin", "phnvus2/02253.bin", "phnvus2/02254.bin", "phnvus2/02255.bin"})
        Test_WriteFile(dir + "/gamedata/" + f, std::string(2048, '\0'));
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(0, 0, 3000, 1, false, 0));
    Test_WriteFile(dir + "/start.pad", StartTaps());
    const std::vector<std::string> env = {"QOR_DATA",
                                          "QOR_SETTINGS=",
                                          "KRV_RENDER_TEST=1",
                                          "KRV_BATTLE_FRAMES=3000",
                                          "QOR_GS=off",
                                          "QOR_REPLAY=" + dir + "/duel.rep",
                                          "QOR_PAD_PLAY=" + dir + "/start.pad",
                                          "KRV_TAG_ACTOR_TEST=10",
                                          "KRV_TAG_STICK_AUDIT=1"};
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 600);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string lines = "tag target direction=1 expected=7 actual=7\n"
                              "tag target direction=2 expected=9 actual=9\n"
                              "tag target direction=3 expected=5 actual=5\n"
                              "tag target direction=4 expected=3 actual=3\n";
    EXPECT_NE(r.out.find(lines), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("tag target audit: four directions, allies, KO and pair lock PASS\n"), std::string::npos)
        << r.err;
}
}  // namespace
