// Unattended runs of the game program on a synthetic data root: the attract demo and a replay
// file each play one battle headless and end with "qor: battle finished"; a short replay file
// ends at once with status 2.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "sys/save.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
// The attract demo: the synthetic data holds fighters 4 and 9 and stage 12 only.
TestRunResult RunDemo(const std::string &dir) {
    // The list mixes bare names with NAME=value entries. The demo switch comes with fighter 4,
    // opponent 9 and stage 12, so both tests built on this helper play the same battle.
    return Test_Run({dir + "/Zarnoth"},
                    {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=30", "QOR_GS", "QOR_PAD_PLAY",
                     "QOR_REPLAY", "QOR_DEMO=1", "QOR_CHARA=4", "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12"},
                    dir, 300);
}
// The sw argument is one whole NAME=value string. It goes last, after the bare QOR_REPLAY entry,
// and must stay behind it.
TestRunResult RunGame(const std::string &dir, const std::string &sw) {
    return Test_Run({dir + "/Zarnoth"},
                    {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=30", "QOR_GS", "QOR_PAD_PLAY",
                     "QOR_DEMO", "QOR_REPLAY", sw},
                    dir, 300);
}

TEST(UnattendedRun, TheAttractDemoPlaysOneBattleAndEnds) {
    const std::string dir = Test_InstallGame("demo-run");
    const TestRunResult r = RunDemo(dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // These are offsets into the captured output, so comparing two of them compares the order in
    // which the lines were printed.
    const size_t demo = r.out.find("qor: attract-demo battle\n");
    const size_t side = r.out.find("qor: side 0 is character 4, costume 0\n");
    const size_t finished = r.out.find("qor: battle finished\n");
    // Both ends of the order check must exist before they are compared: npos is the largest
    // size_t, so a missing finish line would satisfy demo < finished.
    ASSERT_NE(demo, std::string::npos) << r.out;
    EXPECT_NE(side, std::string::npos) << r.out;
    ASSERT_NE(finished, std::string::npos) << r.out;
    EXPECT_LT(demo, finished);
}

// The loading screen's pictures files replaced in the mods folder by files far larger than their
// buffer (a corrupt heap before): each read is refused with one line naming the file, and the
// battle behind the loading screen plays to its end.
TEST(UnattendedRun, OversizedLoadingPicturesFromTheModsFolderAreRefusedAndTheBattleGoesOn) {
    const std::string dir = Test_InstallGame("demo-mod-pictures");
    // The mods folder names the entries 00960 to 00962, while the refusal lines count one higher,
    // which is why ids 961 to 963 are accepted below.
    for (const char *entry : {"00960", "00961", "00962"})
        Test_WriteFile(dir + "/gamedata/mods/phnvus1/" + entry + ".bin", std::string(200000, '\x7F'));
    const TestRunResult r = RunDemo(dir);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
    int refused = 0;
    // Each search resumes one character past the last hit, so every refusal line is visited once.
    // If the last line has no newline, the length overshoots and substr stops at the end of the
    // text.
    for (size_t at = r.err.find("qor: the game file "); at != std::string::npos;
         at = r.err.find("qor: the game file ", at + 1)) {
        const std::string line = r.err.substr(at, r.err.find('\n', at) - at);
        int id = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "qor: the game file %d ", &id), 1) << line;
        EXPECT_TRUE(id >= 961 && id <= 963) << line;
        // The size reported is the file's 200000 bytes rounded up to a multiple of 2048: 98 * 2048
        // = 200704. The buffer is 6 * 2048 = 12288.
        EXPECT_NE(line.find(" is 200704 bytes, more than its 12288-byte buffer; it is not loaded"), std::string::npos)
            << line;
        refused++;
    }
    // Without this count the loop would pass on output that holds no refusal at all.
    EXPECT_GE(refused, 1) << "the loading screen was shown: " << r.err;
    EXPECT_EQ(r.err.find("corrupt heap"), std::string::npos) << r.err;
}

TEST(UnattendedRun, UnderAWindowTheDemoBattleIsPictured) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("demo-window");
    // The path serves twice: after "30:" in the QOR_UI_SHOT setting, and below to read the picture
    // back.
    const std::string shot = dir + "/battle.png";
    const TestRunResult r =
        Test_Run({dir + "/Zarnoth"},
                 {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=40", "QOR_GS", "QOR_PAD_PLAY",
                  "QOR_REPLAY", "QOR_DEMO=1", "QOR_CHARA=4", "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12",
                  "QOR_UI_SHOT=30:" + shot},
                 dir, 300);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
    const std::string picture = Test_ReadFile(shot);
    // An absent or stub picture ends the test here, before the decoder sees it.
    ASSERT_GT(picture.size(), 100u) << r.err;
    int w = 0, h = 0, comp = 0;
    // The last argument asks for three bytes a pixel whatever the PNG holds, and the loop below
    // steps by that; comp only receives the file's own channel count.
    stbi_uc *rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(picture.data()),
                                         static_cast<int>(picture.size()), &w, &h, &comp, 3);
    ASSERT_NE(rgb, nullptr) << "the shot is a PNG that decodes";
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    // A drawn battle frame: not one flat colour.
    const size_t bytes = static_cast<size_t>(w) * h * 3;
    size_t differing = 0;
    // Each pixel is compared with the first one, so the walk starts at byte 3, the second pixel.
    for (size_t i = 3; i < bytes; i += 3) differing += std::memcmp(rgb + i, rgb, 3) != 0;
    stbi_image_free(rgb);
    // More than one pixel in a hundred must differ from the first: a 640 by 480 picture needs over
    // 3072 of its 307200.
    EXPECT_GT(differing, static_cast<size_t>(w) * h / 100);
}

TEST(UnattendedRun, AFullReplayFilePlaysAndEnds) {
    const std::string dir = Test_InstallGame("replay-full");
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(0, 0, 100));
    // 109568 is 0x1AC00, the size the short-file test finds in the error line. Checking it first
    // separates a wrong generated file from a failing run.
    ASSERT_EQ(fs::file_size(dir + "/duel.rep"), 109568u);
    const TestRunResult r = RunGame(dir, "QOR_REPLAY=" + dir + "/duel.rep");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const size_t replay = r.out.find("qor: replay " + dir + "/duel.rep\n");
    const size_t finished = r.out.find("qor: battle finished\n");
    ASSERT_NE(replay, std::string::npos) << r.out;
    ASSERT_NE(finished, std::string::npos) << r.out;
    EXPECT_LT(replay, finished);
}

TEST(UnattendedRun, AReplayFileOneByteShortEndsWithStatus2) {
    const std::string dir = Test_InstallGame("replay-short");
    std::string file = Test_DuelReplayFile(0, 0, 100);
    // This leaves 109567 bytes, the nearest size below the expected one.
    file.pop_back();
    Test_WriteFile(dir + "/short.rep", file);
    const TestRunResult r = RunGame(dir, "QOR_REPLAY=" + dir + "/short.rep");
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("qor: cannot read replay " + dir + "/short.rep (0x1AC00 bytes expected)\n"),
              std::string::npos)
        << r.err;
    // The refusal has to come before any battle, so the finish line must be absent.
    EXPECT_EQ(r.out.find("battle finished"), std::string::npos) << r.out;
}
}  // namespace
