// The SDL GPU back end on Mesa's Vulkan software device: a whole frame from GS packets through
// the draw layer, read back and compared with the OpenGL back end's picture of the same packets,
// and the automatic back-end choice with and without a Vulkan device. Each back end runs in a
// child process of its own (a device or context, once made, lives as long as the process).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "gs_draw.h"
#include "gs_start.h"
#include "gs_vk.h"
#include "port/env.h"
#include "port/gs_core.h"
#include "port/gs_entry.h"
#include "port/gs_regs.h"
#include "port/net_session.h"
#include "port/sce_gs.h"
#include "port/settings.h"
#include "red_sprite.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
// Set by the comparing tests for their children: where to write the picture or the choice.
const char kOutVar[] = "ZARNOTH_TEST_PICTURE";

std::string Self() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

class VkFrame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string api = getenv("QOR_GPU_API") ? getenv("QOR_GPU_API") : "vulkan";
        // Switches the parent gives a child run stay set.
        std::vector<std::pair<std::string, std::string>> kept;
        for (const char *name : {"QOR_SHOT", "QOR_SHOT_DIR", "QOR_SHOT_AUX", "QOR_LAG_LOG", "QOR_UI_SHOT"})
            if (const char *v = getenv(name)) kept.emplace_back(name, v);
        Test_ClearSwitches();
        for (const auto &[name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
        setenv("QOR_SETTINGS", "", 1);
        setenv("QOR_GS", "gpu", 1);
        setenv("QOR_GS_THREAD", "0", 1);
        if (api != "auto") setenv("QOR_GPU_API", api.c_str(), 1);
        setenv("QOR_PIPELINES", (Test_TempDir("vk_pipes_" + api) + "/pipes.txt").c_str(), 1);
        setenv("KRV_RENDER_TEST", "1", 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        Gs_ResetForTest();
        GsDraw_ResetForTest();
        GsGpu_StartResetForTest();
        GsGpu_FrameEndResetForTest();
        Gs_SetDrawOps(GsGpu_Ops());
        gPortResim = 0;
    }
    void TearDown() override {
        Gs_ResetForTest();
        Test_ClearSwitches();
    }
    GsPktBuf buf{1u << 16};
};


TEST_F(VkFrame, RedSpriteReadsBackRedInsideBlackOutside) {
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    ASSERT_NE(GsDraw_Backend(), nullptr);
    std::string api = GsDraw_Backend()->name;
    if (!getenv("QOR_GPU_API") || strcmp(getenv("QOR_GPU_API"), "gl") != 0) {
        EXPECT_EQ(api, "vulkan");
    }
    gGsMainFbp = 0;
    RedSpriteChain(buf);
    int slot = GsDraw_TargetGet(0, 0);
    ASSERT_GE(slot, 0) << "the frame drew into page 0";
    EXPECT_EQ(gsTargets[slot].cleared, 1);
    std::vector<u8> pic(512 * 448 * 4);
    ASSERT_EQ(GsDraw_Backend()->targetRead(slot, pic.data()), 1);
    EXPECT_EQ(RedSpriteWrongPixels(pic), 0);
    if (const char *out = getenv(kOutVar)) {
        Test_WriteFile(out, std::string(reinterpret_cast<const char *>(pic.data()), pic.size()));
    }
}

// The upload queue holds 4,096 uploads a frame and takes no level shorter than its size.
TEST_F(VkFrame, UploadQueueRefusesShortLevelsAndOverflow) {
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    const GsBackend *b = GsDraw_Backend();
    ASSERT_STREQ(b->name, "vulkan");
    GsTex rgba = b->texCreate(4, 4, kGsTexRgba8, 1), bc1 = b->texCreate(8, 8, kGsTexBc1, 1);
    ASSERT_NE(rgba, 0u);
    ASSERT_NE(bc1, 0u);
    EXPECT_EQ(b->texUpload(rgba, 0, 4, 4, kGsTexRgba8, calloc(1, 63), 63), 0) << "63 bytes for 64";
    EXPECT_EQ(b->texUpload(bc1, 0, 8, 8, kGsTexBc1, calloc(1, 31), 31), 0) << "31 bytes for four blocks";
    EXPECT_EQ(b->texUpload(bc1, 0, 8, 8, kGsTexBc1, calloc(1, 32), 32), 1);
    int left = b->texSlotsLeft();
    for (int i = 0; i < left; i++) ASSERT_EQ(b->texUpload(rgba, 0, 4, 4, kGsTexRgba8, calloc(1, 64), 0), 1);
    EXPECT_EQ(b->texSlotsLeft(), 0);
    EXPECT_EQ(b->texUpload(rgba, 0, 4, 4, kGsTexRgba8, calloc(1, 64), 0), 0);
    // A destroyed texture's queued uploads go with it; the frame end uploads the rest.
    b->texDestroy(bc1);
    EXPECT_EQ(b->texSlotsLeft(), 1);
    b->frameEnd();
    EXPECT_EQ(b->texSlotsLeft(), 4096);
    b->texDestroy(rgba);
}

// The same packets through both back ends in children; the read-backs agree pixel by pixel.
TEST(VkBackend, SamePictureAsOpenGl) {
    std::string dir = Test_TempDir("vk_vs_gl");
    std::vector<u8> pics[2];
    const char *apis[2] = {"vulkan", "gl"};
    for (int i = 0; i < 2; i++) {
        std::string out = dir + "/" + apis[i] + ".rgba";
        TestRunResult r = Test_Run({Self(), "--gtest_filter=VkFrame.RedSpriteReadsBackRedInsideBlackOutside"},
                                   {std::string(kOutVar) + "=" + out, std::string("QOR_GPU_API=") + apis[i]}, "", 120);
        ASSERT_EQ(r.status, 0) << apis[i] << "\n" << r.out << r.err;
        std::string data = Test_ReadFile(out);
        ASSERT_EQ(data.size(), 512u * 448 * 4) << apis[i];
        pics[i].assign(data.begin(), data.end());
        for (size_t p = 3; p < pics[i].size(); p += 4) pics[i][p] = 0xFF;
        ASSERT_TRUE(Test_WritePng(dir + "/" + apis[i] + ".png", 512, 448, pics[i].data()));
    }
    int differ = 0;
    for (size_t p = 0; p < pics[0].size(); p++)
        if (abs(pics[0][p] - pics[1][p]) > 2 && differ++ < 5) ADD_FAILURE() << "byte " << p << " differs";
    EXPECT_EQ(differ, 0);
    printf("pictures: %s/vulkan.png %s/gl.png\n", dir.c_str(), dir.c_str());
}

// Automatic choice: SDL GPU where a Vulkan device exists, OpenGL where none can be found.
TEST(VkBackend, AutoChoosesVulkanAndFallsBackToOpenGl) {
    struct Case {
        const char *name;
        std::vector<std::string> env;
        const char *expect;
    } cases[] = {
        {"with Vulkan", {"QOR_GPU_API=auto"}, "vulkan"},
        {"Vulkan hidden", {"QOR_GPU_API=auto", "VK_ICD_FILENAMES=/nonexistent.json",
                           "VK_DRIVER_FILES=/nonexistent.json"}, "opengl"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = Test_TempDir("vk_choice") + "/picture.rgba";
        std::vector<std::string> env = c.env;
        env.push_back(std::string(kOutVar) + "=" + out);
        TestRunResult r = Test_Run({Self(), "--gtest_filter=VkFrame.AutoChoice"}, env, "", 120);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(Test_ReadFile(out), c.expect) << r.err;
    }
}

// Child of the choice test: starts the renderer without naming a back end and says which started.
TEST_F(VkFrame, AutoChoice) {
    unsetenv("QOR_GPU_API");
    Port_EnvResetForTest();
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    ASSERT_NE(GsDraw_Backend(), nullptr);
    if (const char *out = getenv(kOutVar)) Test_WriteFile(out, GsDraw_Backend()->name);
}
// Spare textures of a size class are handed out by texCreate; the pool never holds more than
// its byte limit; shapes that are not pooled are always made.
TEST_F(VkFrame, PoolHandsOutSparesWithinItsLimit) {
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    const GsBackend *b = GsDraw_Backend();
    ASSERT_STREQ(b->name, "vulkan");
    std::vector<GsTex> made;
    made.push_back(b->texCreate(256, 256, kGsTexRgba8, 1));
    GsVk_SpareTimeForTest();
    VkPoolState before = GsVk_PoolStateForTest();
    EXPECT_GE(before.spares, kVkPoolSpares) << "a small class fills up at once";
    made.push_back(b->texCreate(256, 256, kGsTexRgba8, 1));
    VkPoolState after = GsVk_PoolStateForTest();
    EXPECT_EQ(after.pooled, before.pooled + 1);
    EXPECT_EQ(after.made, before.made);
    EXPECT_EQ(after.spares, before.spares - 1);
    EXPECT_EQ(after.bytes, before.bytes - 256 * 256 * 4);
    made.push_back(b->texCreate(600, 600, kGsTexRgba8, 1));
    EXPECT_EQ(GsVk_PoolStateForTest().made, after.made + 1) << "not a power of two: made, not pooled";
    for (int i = 0; i < 40; i++) made.push_back(b->texCreate(1024, 1024, kGsTexRgba8, 1));
    GsVk_SpareTimeForTest();
    VkPoolState full = GsVk_PoolStateForTest();
    EXPECT_LE(full.bytes, kVkPoolBytesMax);
    EXPECT_GT(full.bytes + 1024 * 1024 * 4, kVkPoolBytesMax) << "filled up to the limit";
    for (GsTex t : made) {
        EXPECT_NE(t, 0u);
        b->texDestroy(t);
    }
}

// The most targets a run used is remembered; spare sets stand ready below it and are taken first.
TEST_F(VkFrame, TargetPeakIsRememberedAndSpareSetsAreTakenFirst) {
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    const GsBackend *b = GsDraw_Backend();
    ASSERT_STREQ(b->name, "vulkan");
    for (int i = 0; i < 3; i++) b->targetEnsure(i);
    EXPECT_EQ(Port_Setting("gpu_targets_peak", 0), 3);
    b->targetDrop(2);
    GsVk_SpareTimeForTest();
    EXPECT_EQ(GsVk_PoolStateForTest().spareTargets, 1);
    GsVk_SpareTimeForTest();
    EXPECT_EQ(GsVk_PoolStateForTest().spareTargets, 1) << "spares and live slots stay below the peak";
    b->targetEnsure(2);
    EXPECT_EQ(GsVk_PoolStateForTest().spareTargets, 0);
    EXPECT_NE(b->targetColor(2), 0u);
    EXPECT_NE(b->targetDepth(2), 0u);
    for (int i = 0; i < 3; i++) b->targetDrop(i);
}

struct ClipSeen {
    int calls;
    u32 epoch;
    std::vector<u8> px;
};
ClipSeen sClipSeen;

// The replay clip gets 160 x 90 pictures of the shown frame for its epoch, none while frames are
// re-simulated.
TEST_F(VkFrame, ReplayClipTakesSmallPicturesButNotWhileReSimulating) {
    sClipSeen = ClipSeen{};
    GsVk_SetClipForTest([] { return 7u; },
                        [](u32 epoch, const u8 *px) {
                            sClipSeen.calls++;
                            sClipSeen.epoch = epoch;
                            sClipSeen.px.assign(px, px + 160 * 90 * 4);
                        });
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    ASSERT_STREQ(GsDraw_Backend()->name, "vulkan");
    gGsMainFbp = 0;
    usleep(40000);
    RedSpriteChain(buf);
    for (int k = 0; k < 20 && sClipSeen.calls == 0; k++) {
        usleep(40000);
        GsDraw_Backend()->frameEnd();
    }
    ASSERT_GE(sClipSeen.calls, 1);
    EXPECT_EQ(sClipSeen.epoch, 7u);
    const u8 *in = &sClipSeen.px[(28 * 160 + 60) * 4], *out = &sClipSeen.px[(80 * 160 + 5) * 4];
    EXPECT_GT(in[0], 200);
    EXPECT_LT(in[1] + in[2], 40);
    EXPECT_LT(out[0] + out[1] + out[2], 40);
    gPortResim = 1;
    sClipSeen.calls = 0;
    for (int k = 0; k < 4; k++) {
        usleep(40000);
        GsDraw_Backend()->frameEnd();
    }
    EXPECT_EQ(sClipSeen.calls, 0);
    gPortResim = 0;
    GsVk_SetClipForTest(nullptr, nullptr);
}

// Child of the lag-log test: a few frames, then time for the waiter to report the last.
TEST_F(VkFrame, LagLogChild) {
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    gGsMainFbp = 0;
    RedSpriteChain(buf);
    for (int k = 0; k < 3; k++) GsDraw_Backend()->frameEnd();
    usleep(300000);
}

// With the lag log the frame end marks its start and hand-over, and the waiter thread marks when
// the device finished each frame.
TEST(VkBackend, LagLogMarksWhenTheDeviceFinishes) {
    TestRunResult r = Test_Run({Self(), "--gtest_filter=VkFrame.LagLogChild"}, {"QOR_LAG_LOG=1"}, "", 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char *mark : {"\nlag E ", "\nlag S ", "\nlag G "})
        EXPECT_NE(("\n" + r.err).find(mark), std::string::npos) << mark + 1 << "\n" << r.err;
}

std::vector<std::string> Shots(const std::string &dir) {
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (strncmp(e->d_name, "gpu_", 4) == 0) names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    return names;
}

// Both back ends write the shown picture (or its aux bytes) at the internal scale.
TEST(GpuShots, BothBackEndsWriteThePictureOrItsAux) {
    struct Case {
        const char *api;
        bool aux;
        u8 inside[3];
    } cases[] = {
        {"vulkan", false, {255, 0, 0}},
        {"gl", false, {255, 0, 0}},
        {"vulkan", true, {0, 0, 0x80}},  // the sprite's GS alpha 0x80, shown as (16 x 0x80 mod 256, same, 0x80)
        {"gl", true, {0, 0, 0x80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.api) + (c.aux ? " aux" : " colour"));
        std::string dir = Test_TempDir(std::string("shots_") + c.api + (c.aux ? "_aux" : ""));
        std::vector<std::string> env = {std::string("QOR_GPU_API=") + c.api, "QOR_SHOT=1", "QOR_SHOT_DIR=" + dir};
        if (c.aux) env.push_back("QOR_SHOT_AUX=1");
        TestRunResult r = Test_Run({Self(), "--gtest_filter=VkFrame.RedSpriteReadsBackRedInsideBlackOutside"}, env, "",
                                   120);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::vector<std::string> shots = Shots(dir);
        ASSERT_FALSE(shots.empty()) << r.err;
        std::string data = Test_ReadFile(shots.back());
        const std::string header = "P6\n1024 896\n255\n";
        ASSERT_EQ(data.size(), header.size() + 1024u * 896 * 3) << shots.back();
        EXPECT_EQ(data.substr(0, header.size()), header);
        const u8 *px = reinterpret_cast<const u8 *>(data.data() + header.size());
        const u8 *in = px + (300 * 1024 + 400) * 3;
        for (int k = 0; k < 3; k++) EXPECT_NEAR(in[k], c.inside[k], 2) << "channel " << k;
    }
}
// Both back ends write the window once as shown: the picture fitted with bars, the sprite inside.
TEST(GpuShots, TheWindowShotShowsTheFittedPicture) {
    for (const char *api : {"vulkan", "gl"}) {
        SCOPED_TRACE(api);
        std::string path = Test_TempDir(std::string("window_shot_") + api) + "/window.ppm";
        TestRunResult r = Test_Run({Self(), "--gtest_filter=VkFrame.RedSpriteReadsBackRedInsideBlackOutside"},
                                   {std::string("QOR_GPU_API=") + api, "QOR_UI_SHOT=0:" + path}, "", 120);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string data = Test_ReadFile(path);
        unsigned w = 0, h = 0;
        int used = 0;
        ASSERT_EQ(sscanf(data.c_str(), "P6\n%u %u\n255\n%n", &w, &h, &used), 2) << r.err;
        ASSERT_EQ(data.size(), static_cast<size_t>(used) + w * h * 3);
        const u8 *px = reinterpret_cast<const u8 *>(data.data() + used);
        // The default 4:3 page fitted into the window, as both back ends fit it.
        double a = 1.333;
        double pw = w > h * a ? h * a : w, ph = w > h * a ? h : w / a;
        double left = (w - pw) / 2, top = (h - ph) / 2;
        auto at = [&](double gx, double gy) {
            unsigned x = static_cast<unsigned>(left + gx / 512 * pw), y = static_cast<unsigned>(top + gy / 448 * ph);
            return px + (static_cast<size_t>(y) * w + x) * 3;
        };
        const u8 *in = at(200, 140), *out = at(450, 400);
        EXPECT_GT(in[0], 200);
        EXPECT_LT(in[1] + in[2], 40);
        EXPECT_LT(out[0] + out[1] + out[2], 40);
    }
}
}  // namespace
