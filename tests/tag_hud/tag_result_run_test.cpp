// The tag result screen in the game program: a headless ten-actor tag battle with a 30-second clock
// runs out, the result screen opens at the end state and, told by KRV_TAG_RESULT_TEST, steps down
// to the third choice and confirms it; the battle then leaves and the run ends normally.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_run.h"
#include "support/test_support.h"

namespace {
// Start taps (two frames held, two released) that skip the opening lines, then an idle pad: a
// press on the result screen would confirm its first line.
std::string OpeningTapsPadFile() {
    std::string pad;
    const std::string held("\xF7\xFF\x80\x80\x80\x80\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    const std::string released("\xFF\xFF\x80\x80\x80\x80\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    for (int i = 0; i < 150; i++) pad += held + held + released + released;
    for (int i = 0; i < 16000; i++) pad += released;
    return pad;
}

TEST(TagResultRun, TimeUpOpensTheResultAndTheChosenLineLeaves) {
    const std::string dir = Test_InstallGame("tag-result-run");
    for (const char *f : {"phnvus2/01754.bin", "phnvus2/01759.bin", "phnvus2/02250.bin", "phnvus2/02251.bin",
                          "phnvus2/02252.bin", "phnvus2/02253.bin", "phnvus2/02254.bin", "phnvus2/02255.bin"})
        Test_WriteFile(dir + "/gamedata/" + f, std::string(2048, '\0'));
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(0, 0, 6000, 1, false, 1));  // 30 s
    Test_WriteFile(dir + "/start.pad", OpeningTapsPadFile());
    const std::vector<std::string> env = {"QOR_DATA",
                                          "QOR_SETTINGS=",
                                          "KRV_RENDER_TEST=1",
                                          "KRV_BATTLE_FRAMES=6000",
                                          "QOR_GS=off",
                                          "QOR_REPLAY=" + dir + "/duel.rep",
                                          "QOR_PAD_PLAY=" + dir + "/start.pad",
                                          "KRV_TAG_ACTOR_TEST=10",
                                          "KRV_TAG_RESULT_TEST=2"};
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, dir, 600);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("tag actors: loading 10 independent actors"), std::string::npos) << r.err;
    const size_t opened = r.out.find("tag result: winner=");
    ASSERT_NE(opened, std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("opened native=1 options=3", opened), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("tag result: choice=2 confirmed", opened), std::string::npos) << r.out << r.err;
}
}  // namespace
