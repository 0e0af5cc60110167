// The replay-clip capture in the whole program on a private X server: the attract demo's duel on
// the Vulkan renderer, whose fight begins a capture test epoch; after 316 of the renderer's small
// pictures the clip is written as a GIF that passes the downloaded-clip check and decodes to
// pictures of the fight (not a blank screen), spliced from its opening and its end. That clip,
// served by the fake worker API as a shared replay's preview, then travels the backend thread,
// the reply pump and a preview slot to the renderer's artwork texture, pixel for pixel.
#include <stb/stb_image.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "gs/texture/gs_art.h"
#include "online/online_private.h"
#include "online/profile_codec.h"
#include "online/replay_clip.h"
#include "port/online/replay_catalog.h"
#include "support/game_run.h"
#include "support/gs_record_backend.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"
#include "worker_support.h"

namespace {

// The demo battle's run, once for the process: whether it wrote its clip, its log and the clip.
struct DemoClip {
    bool ok = false;
    std::string log, gifPath;
};
const DemoClip &RunDemoBattle() {
    static DemoClip run = [] {
        DemoClip out;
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
        out.ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 90, wrote);
        out.log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
        out.gifPath = gifPath;
        return out;
    }();
    return run;
}

TEST(ReplayClipE2e, DemoBattleWritesAValidClipOfTheRenderersPictures) {
    const DemoClip &run = RunDemoBattle();
    const std::string &log = run.log, &gifPath = run.gifPath;
    ASSERT_TRUE(run.ok) << log;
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

// The clip as a shared replay's preview of the fake worker API, read by the program's backend
// thread and reply pump into preview slot 0 and drawn as the renderer's artwork texture 66.
std::string gPreviewProject;
// The preview's 300 pictures are decoded on the backend thread: with sanitizers on a loaded
// machine that alone can take seconds. A guard, not a measure: the wait ends once they are in.
constexpr int kPreviewWaitMs = 120000;
constexpr int kServeMs = 900000;
const char *PreviewProject() { return gPreviewProject.c_str(); }

class ClipPreviewE2e : public WorkerTest {
protected:
    void SetUp() override {
        // The fake worker API takes connections for a bounded time from its start (the fixture's
        // construction), and the demo battle before it can take minutes on a loaded machine: the
        // bound covers both, and the backend's first sign-in comes after the battle.
        api.Server().SetDeadlineMs(kServeMs);
        RunDemoBattle();
        WorkerTest::SetUp();
        gPreviewProject = api.Host();
        krvonline::SetProjectForTest(PreviewProject);
        krvonline::ResetForTest();
        RecBackend_Reset();
        RecBackend_KeepUploadBytes(160 * 90 * 4);
        GsDraw_SetBackend(RecBackend_Get());
        GsArt_ResetForTest();
    }
    void TearDown() override {
        GsArt_ResetForTest();
        GsDraw_SetBackend(nullptr);
        krvonline::ResetForTest();
        krvonline::SetProjectForTest(nullptr);
        WorkerTest::TearDown();
    }
};

TEST_F(ClipPreviewE2e, TheDemoBattlesClipPlaysOnAPreviewScreen) {
    const DemoClip &run = RunDemoBattle();
    ASSERT_TRUE(run.ok && Test_FileExists(run.gifPath)) << run.log;
    const std::string bytes = Test_ReadFile(run.gifPath);
    const std::vector<u8> gif(bytes.begin(), bytes.end());
    ASSERT_TRUE(krvonline::validClip(gif));
    const Sj record{{"id", "demo-match"}, {"build", "0.1.39.6-R3.7"},     {"stage", 12},
                    {"frames", 30},       {"fighters", {{4, 0}, {9, 0}}}, {"inputs", std::string(30 * 16, 'f')}};
    api.Rooms().AddClip("demo-match", "Ana", "Bea", record, krvonline::profileBase64(gif.data(), gif.size()));
    Ready();
    KrvQuelmCatalog c{};
    ASSERT_TRUE(loopkit::LoopServer::WaitFor(
        [&] {
            Port_QuelmTubeCatalog(&c, 0);
            return c.state == 1 && c.count == 1 && c.entries[0].hasPreview == 1 &&
                   Port_QuelmPreviewSlot(0, c.entries[0].id) == 1;
        },
        kPreviewWaitMs));

    // The renderer asks for the preview's texture: the slot's current frame is uploaded.
    const GsTex tex = GsArt_Texture(66);
    ASSERT_NE(tex, gsWhite);
    const RecBackendLog &log = RecBackend_Log();
    ASSERT_FALSE(log.uploads.empty());
    const RecTexUpload &up = log.uploads.back();
    EXPECT_EQ(up.w, 160u);
    EXPECT_EQ(up.h, 90u);
    EXPECT_EQ(up.bytes, 160u * 90 * 4);
    ASSERT_EQ(up.pixels.size(), 160u * 90 * 4);

    // Those pixels are one of the clip's frames, even rows as they are and odd rows darkened for
    // the scan lines, each channel through RGB565.
    int *delays = nullptr, w = 0, h = 0, z = 0, comp = 0;
    u8 *px = stbi_load_gif_from_memory(gif.data(), static_cast<int>(gif.size()), &delays, &w, &h, &z, &comp, 4);
    ASSERT_NE(px, nullptr);
    auto shown = [](int v, int dark, int bits) {
        const int c = v * dark / 255 >> (8 - bits);
        return bits == 5 ? (c << 3 | c >> 2) : (c << 2 | c >> 4);
    };
    int match = -1, colours = 0;
    for (int f = 0; f < z && match < 0; f++) {
        bool same = true;
        for (int i = 0; i < 160 * 90 && same; i++) {
            const u8 *p = px + (static_cast<size_t>(f) * 160 * 90 + i) * 4;
            const int dark = i / 160 % 2 ? 242 : 255;
            same = up.pixels[4 * i] == shown(p[0], dark, 5) && up.pixels[4 * i + 1] == shown(p[1], dark, 6) &&
                   up.pixels[4 * i + 2] == shown(p[2], dark, 5) && up.pixels[4 * i + 3] == 128;
        }
        if (same) match = f;
    }
    EXPECT_GE(match, 0) << "the uploaded pixels are none of the clip's " << z << " frames";
    std::vector<bool> seen(1 << 24);
    for (int i = 0; i < 160 * 90; i++) {
        const int key = up.pixels[4 * i] << 16 | up.pixels[4 * i + 1] << 8 | up.pixels[4 * i + 2];
        if (!seen[key]) seen[key] = true, colours++;
    }
    EXPECT_GE(colours, 8) << "a picture of the fight, not one colour";
    stbi_image_free(px);
    stbi_image_free(delays);
}

}  // namespace
