// The replay-clip capture in the whole program on a private X server: the attract demo's duel on
// the Vulkan renderer, whose fight begins a capture test epoch; after 316 of the renderer's small
// pictures the clip is written as a GIF that passes the downloaded-clip check and decodes to
// pictures of the fight (not a blank screen), spliced from its opening and its end.
#include <stb/stb_image.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/replay_clip.h"
#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

TEST(ReplayClipE2e, DemoBattleWritesAValidClipOfTheRenderersPictures) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("replay-clip-e2e");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\n");
    const std::string gifPath = dir + "/clip.gif", errPath = dir + "/run.err";
    const std::vector<std::string> env = {"QOR_DATA",
                                          "QOR_SETTINGS=" + dir + "/settings.txt",
                                          "QOR_SAVES=" + dir + "/saves",
                                          "KRV_RENDER_TEST=1",
                                          "KRV_QUELM_CAPTURE_TEST=" + gifPath,
                                          "KRV_BATTLE_FRAMES=6000",
                                          "KRV_UI_OFF",
                                          "QOR_GS",
                                          "QOR_GPU_API=vulkan",
                                          "QOR_SCALE=1",
                                          "QOR_WINDOW=640x360",
                                          "QOR_PAD_PLAY",
                                          "QOR_DEMO=1",
                                          "QOR_CHARA=4",
                                          "KRV_TEST_OPP_CHARA=9",
                                          "KRV_TEST_STAGE=12",
                                          "QOR_REPLAY"};
    auto wrote = [&] {
        return Test_FileExists(errPath) &&
               Test_ReadFile(errPath).find("Quelm Tube capture test: wrote") != std::string::npos;
    };
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 90, wrote);
    const std::string log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    ASSERT_TRUE(ok) << log;
    ASSERT_TRUE(Test_FileExists(gifPath)) << log;
    const std::string bytes = Test_ReadFile(gifPath);
    const std::vector<u8> gif(bytes.begin(), bytes.end());
    EXPECT_NE(log.find("wrote " + std::to_string(gif.size()) + " GIF bytes"), std::string::npos) << log;
    ASSERT_TRUE(krvonline::validClip(gif));
    EXPECT_LE(gif.size(), krvonline::kClipGifMax);

    int *delays = nullptr, w = 0, h = 0, z = 0, comp = 0;
    u8 *px = stbi_load_gif_from_memory(gif.data(), static_cast<int>(gif.size()), &delays, &w, &h, &z, &comp, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 90);
    // 316 pictures: the splice keeps 300 frames at full rate (or 150 when that was too large).
    EXPECT_TRUE(z == 300 || z == 150) << z;
    // A fight picture has many colours; frame 150 (well past the glitched ones) is not one flat
    // colour.
    const int at = z / 2;
    std::vector<bool> seen(256);
    int colours = 0;
    for (int i = 0; i < 160 * 90; i++) {
        const u8 *p = px + (static_cast<size_t>(at) * 160 * 90 + i) * 4;
        const int c = ((p[0] * 7 + 127) / 255) << 5 | ((p[1] * 7 + 127) / 255) << 2 | p[2] / 85;
        if (!seen[c]) seen[c] = true, colours++;
    }
    EXPECT_GE(colours, 8) << "clip frame " << at << " of " << z;
    stbi_image_free(px);
    stbi_image_free(delays);
}

}  // namespace
