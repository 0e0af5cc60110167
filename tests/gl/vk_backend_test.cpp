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

#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_sdlgpu3.h>

#include "gs/backend/gs_vk.h"
#include "gs/draw/gs_draw.h"
#include "gs/draw/gs_look.h"
#include "gs/window/gs_start.h"
#include "online/replay_clip.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/online/replay_clip.h"
#include "port/overlay/gs_marker.h"
#include "port/overlay/overlay.h"
#include "port/overlay/replay_video.h"
#include "port/tagnet/tag_team_net.h"
#include "red_sprite.h"
#include "support/gs_packets.h"
#include "support/test_png.h"
#include "support/test_support.h"

// The overlay as this binary sees it: in children started with ZARNOTH_TEST_OVERLAY, a real ImGui
// frame on the SDL GPU device whose draw list is one green rectangle at window (10,10)-(60,40),
// and a replay video recorder that wants every frame and writes the last one it got to the file
// named by ZARNOTH_TEST_VIDEO ("w h bgra bottomUp\n" and the rows). Elsewhere no overlay.
namespace {
bool sOverlayOn;
SDL_Window *sOverlayWindow;
int sOverlayBuilt;

void OverlayInto(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target) {
    ImDrawData *dd = ImGui::GetDrawData();
    if (!dd) return;
    ImGui_ImplSDLGPU3_PrepareDrawData(dd, cmd);
    SDL_GPUColorTargetInfo ct{};
    ct.texture = target;
    ct.load_op = SDL_GPU_LOADOP_LOAD;
    ct.store_op = SDL_GPU_STOREOP_STORE;
    if (SDL_GPURenderPass *p = SDL_BeginGPURenderPass(cmd, &ct, 1, nullptr)) {
        ImGui_ImplSDLGPU3_RenderDrawData(dd, cmd, p);
        SDL_EndGPURenderPass(p);
    }
}

int FakeInit(SDL_Window *window, SDL_GPUDevice *device, SDL_GLContextState *, const char *) {
    if (!device || !getenv("ZARNOTH_TEST_OVERLAY")) return 0;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui_ImplSDLGPU3_InitInfo info;
    info.Device = device;
    info.ColorTargetFormat = SDL_GetGPUSwapchainTextureFormat(device, window);
    sOverlayOn = ImGui_ImplSDLGPU3_Init(&info);
    sOverlayWindow = window;
    return sOverlayOn ? 1 : 0;
}

void FakeDraw(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target) {
    if (!sOverlayOn) return;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(sOverlayWindow, &w, &h);
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    io.DeltaTime = 1.0f / 60;
    ImGui_ImplSDLGPU3_NewFrame();
    ImGui::NewFrame();
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(10, 10), ImVec2(60, 40), IM_COL32(0, 255, 0, 255));
    ImGui::Render();
    sOverlayBuilt++;
    OverlayInto(cmd, target);
}

void FakeDrawAgain(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target) {
    if (sOverlayOn && sOverlayBuilt) OverlayInto(cmd, target);
}

constexpr UiTestBackEnd kFakeOverlay = {FakeInit, FakeDraw, FakeDrawAgain};
[[maybe_unused]] const bool kFakeOverlaySet = (Ui_SetBackEndForTest(&kFakeOverlay), true);
}  // namespace

namespace {
int FakeVideoDue() { return getenv("ZARNOTH_TEST_VIDEO") ? 1 : 0; }

void FakeVideoFrame(const unsigned char *px, int w, int h, int pitch, int bgra, int bottomUp) {
    const char *path = getenv("ZARNOTH_TEST_VIDEO");
    FILE *f = path ? fopen(path, "wb") : nullptr;
    if (!f) return;
    fprintf(f, "%d %d %d %d\n", w, h, bgra, bottomUp);
    for (int y = 0; y < h; y++) fwrite(px + static_cast<size_t>(y) * pitch, 4, static_cast<size_t>(w), f);
    fclose(f);
}
// The replay video entry points answer through their test seam.
const PortReplayVideoHooks kVideoHooks = {nullptr, nullptr, nullptr, nullptr, FakeVideoDue, FakeVideoFrame};
[[maybe_unused]] const int sVideoHooked = (PortReplayVideo_SetHooksForTest(&kVideoHooks), 0);
}  // namespace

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
        for (const char *name : {"QOR_SHOT", "QOR_SHOT_DIR", "QOR_SHOT_AUX", "QOR_LAG_LOG", "QOR_UI_SHOT",
                                 "KRV_HUD_GEOMETRY_LOG", "KRV_TAG_PRESENT_AUDIT", "KRV_TAG_PRESENT_SHOTS",
                                 "KRV_TAG_UI_SHOT_PREFIX", "KRV_TAG_VIDEO_PIPE", "KRV_TAG_VIDEO_720",
                                 "KRV_TAG_VIDEO_TIMESTAMPED"})
            if (const char *v = getenv(name)) kept.emplace_back(name, v);
        Test_ClearSwitches();
        for (const auto &[name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
        setenv("QOR_PIPELINES", (Test_TempDir("vk_pipes_" + api) + "/pipes.txt").c_str(), 1);
        Test_StartGpuGs(api != "auto" ? api.c_str() : nullptr);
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
    b->frameEnd(gsList);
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
        GsDraw_Backend()->frameEnd(gsList);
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
        GsDraw_Backend()->frameEnd(gsList);
    }
    EXPECT_EQ(sClipSeen.calls, 0);
    gPortResim = 0;
    GsVk_SetClipForTest(nullptr, nullptr);
}

// With the clip side itself: the renderer hands its mapped buffer over and keeps it until the
// capture's worker has converted it, taking no new capture meanwhile; then captures go on.
TEST_F(VkFrame, ReplayClipBufferIsKeptUntilTheClipSideConvertedIt) {
    GsVk_SetClipForTest(nullptr, nullptr);
    krvonline::ClipResetForTest();
    krvonline::ClipBegin();
    krvonline::ClipWorkerHoldForTest(true);
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    ASSERT_STREQ(GsDraw_Backend()->name, "vulkan");
    gGsMainFbp = 0;
    RedSpriteChain(buf);
    for (int k = 0; k < 20 && !Port_QuelmCaptureBusy(); k++) {
        usleep(40000);
        GsDraw_Backend()->frameEnd(gsList);
    }
    ASSERT_EQ(Port_QuelmCaptureBusy(), 1);
    for (int k = 0; k < 4; k++) {
        usleep(40000);
        GsDraw_Backend()->frameEnd(gsList);
    }
    EXPECT_EQ(Port_QuelmCaptureBusy(), 1);
    EXPECT_EQ(krvonline::ClipFramesForTest(), 0u);
    krvonline::ClipWorkerHoldForTest(false);
    Port_QuelmCaptureWait();
    EXPECT_EQ(krvonline::ClipFramesForTest(), 1u) << "one picture while the worker was held";
    for (int k = 0; k < 40 && krvonline::ClipFramesForTest() < 3; k++) {
        usleep(40000);
        GsDraw_Backend()->frameEnd(gsList);
    }
    EXPECT_GE(krvonline::ClipFramesForTest(), 3u);
    krvonline::ClipStop();
    Port_QuelmCaptureWait();
    GsDraw_Backend()->frameEnd(gsList);
    EXPECT_EQ(Port_QuelmCaptureBusy(), 0);
}

// Child of the lag-log test: a few frames, then time for the waiter to report the last.
TEST_F(VkFrame, LagLogChild) {
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    gGsMainFbp = 0;
    RedSpriteChain(buf);
    for (int k = 0; k < 3; k++) GsDraw_Backend()->frameEnd(gsList);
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

// The overlay is drawn last over the shown window, and again into the window captures: the shot
// and the replay video's frames show its rectangle over the bars and the picture under it.
TEST(VkOverlay, DrawnLastOverTheWindowAndIntoItsCaptures) {
    std::string dir = Test_TempDir("vk_overlay");
    std::string shot = dir + "/window.ppm", video = dir + "/video.raw";
    TestRunResult r = Test_Run({Self(), "--gtest_filter=VkFrame.RedSpriteReadsBackRedInsideBlackOutside"},
                               {"QOR_GPU_API=vulkan", "QOR_UI_SHOT=0:" + shot, "ZARNOTH_TEST_OVERLAY=1",
                                "ZARNOTH_TEST_VIDEO=" + video},
                               "", 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string data = Test_ReadFile(shot);
    unsigned w = 0, h = 0;
    int used = 0;
    ASSERT_EQ(sscanf(data.c_str(), "P6\n%u %u\n255\n%n", &w, &h, &used), 2) << r.err;
    ASSERT_EQ(data.size(), static_cast<size_t>(used) + w * h * 3);
    std::string frame = Test_ReadFile(video);
    unsigned vw = 0, vh = 0;
    int bgra = -1, bottomUp = -1, vused = 0;
    ASSERT_EQ(sscanf(frame.c_str(), "%u %u %d %d\n%n", &vw, &vh, &bgra, &bottomUp, &vused), 4) << r.err;
    EXPECT_EQ(vw, w);
    EXPECT_EQ(vh, h);
    EXPECT_EQ(bottomUp, 0);
    ASSERT_EQ(frame.size(), static_cast<size_t>(vused) + vw * vh * 4);
    auto shotPx = [&](unsigned x, unsigned y) {
        const u8 *p = reinterpret_cast<const u8 *>(data.data() + used) + (static_cast<size_t>(y) * w + x) * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    auto videoPx = [&](unsigned x, unsigned y) {
        const u8 *p = reinterpret_cast<const u8 *>(frame.data() + vused) + (static_cast<size_t>(y) * w + x) * 4;
        return bgra ? std::vector<int>{p[2], p[1], p[0]} : std::vector<int>{p[0], p[1], p[2]};
    };
    double a = 1.333;
    double pw = w > h * a ? h * a : w, ph = w > h * a ? h : w / a;
    unsigned sx = static_cast<unsigned>((w - pw) / 2 + 200 / 512.0 * pw);
    unsigned sy = static_cast<unsigned>((h - ph) / 2 + 140 / 448.0 * ph);
    struct Probe {
        unsigned x, y;
        std::vector<int> want;
    } probes[] = {{30, 20, {0, 255, 0}}, {55, 35, {0, 255, 0}}, {sx, sy, {255, 0, 0}}, {w - 5, h - 5, {0, 0, 0}}};
    for (const Probe &p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        std::vector<int> got[2] = {shotPx(p.x, p.y), videoPx(p.x, p.y)};
        for (const auto &g : got)
            for (int k = 0; k < 3; k++) EXPECT_NEAR(g[k], p.want[k], 8) << "channel " << k;
    }
}

// The look's grade pass on the SDL GPU device: without a look the picture stays; with vivid 60
// the dark parts take the cool shadow tint and the coloured sprite is regraded.
struct GradeCase {
    int vivid;
    u8 black[3];
    bool spriteChanged;
};
class VkGrade : public VkFrame, public ::testing::WithParamInterface<GradeCase> {};

TEST_P(VkGrade, TheGradePassRecoloursTheShownPicture) {
    const GradeCase &c = GetParam();
    ModsLook look{};
    look.vivid = c.vivid;
    GsLook_ResetForTest();
    GsLook_SetLookForTest(&look);
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    ASSERT_STREQ(GsDraw_Backend()->name, "vulkan");
    gGsMainFbp = 0;
    auto xyz = [](u32 x, u32 y) { return GsXyz{}.set_x(x * 16).set_y(y * 16).set_z(1).raw; };
    auto rgba = [](u32 r, u32 g, u32 b) { return GsRgbaq{}.set_r(r).set_g(g).set_b(b).set_a(0x80).raw; };
    const std::vector<std::pair<u32, u64>> writes = {
        {kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt32).raw},
        {kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw},
        {kGsXyoffset_1, 0},
        {kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw},
        {kGsTest_1, 0},
        {kGsPrim, 6},
        {kGsRgbaq, rgba(0, 0, 0)},
        {kGsXyz2, xyz(0, 0)},
        {kGsXyz2, xyz(512, 448)},
        {kGsRgbaq, rgba(160, 100, 80)},
        {kGsXyz2, xyz(100, 80)},
        {kGsXyz2, xyz(300, 200)},
        {kGsMarkerReg, 112},
        {kGsFinish, 0},
    };
    DirectChain(buf, writes);
    GsLook_SetLookForTest(nullptr);
    int slot = GsDraw_TargetGet(0, 0);
    ASSERT_GE(slot, 0);
    std::vector<u8> pic(512 * 448 * 4);
    ASSERT_EQ(GsDraw_Backend()->targetRead(slot, pic.data()), 1);
    const u8 *dark = &pic[(400 * 512 + 450) * 4], *sprite = &pic[(140 * 512 + 200) * 4];
    for (int k = 0; k < 3; k++) EXPECT_NEAR(dark[k], c.black[k], 2) << "dark channel " << k;
    int moved = std::abs(sprite[0] - 160) + std::abs(sprite[1] - 100) + std::abs(sprite[2] - 80);
    if (c.spriteChanged) EXPECT_GE(moved, 6);
    else EXPECT_LE(moved, 1);
}
INSTANTIATE_TEST_SUITE_P(All, VkGrade,
                         ::testing::Values(GradeCase{0, {0, 0, 0}, false}, GradeCase{60, {0, 0, 11}, true}));

// Child of the self-test capture test: a cleared page, a red sprite on the left HUD side and a green
// one on the right, then three more frames.
TEST_F(VkFrame, SelfTestCapturesChild) {
    Port_GsGifChannel(buf.base(), 0, 0);
    ASSERT_EQ(GsGpu_Enabled(), 1);
    gGsMainFbp = 0;
    auto xyz = [](u32 x, u32 y) { return GsXyz{}.set_x(x * 16).set_y(y * 16).set_z(1).raw; };
    auto rgba = [](u32 r, u32 g, u32 b) { return GsRgbaq{}.set_r(r).set_g(g).set_b(b).set_a(0x80).raw; };
    const std::vector<std::pair<u32, u64>> writes = {
        {kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt32).raw},
        {kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).raw},
        {kGsXyoffset_1, 0},
        {kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw},
        {kGsTest_1, 0},
        {kGsPrim, 6},
        {kGsRgbaq, 0},  // transparent black with depth: a clear
        {kGsXyz2, xyz(0, 0)},
        {kGsXyz2, xyz(512, 448)},
        {kGsMarkerReg, 16},
        {kGsRgbaq, rgba(255, 0, 0)},
        {kGsXyz2, xyz(100, 80)},
        {kGsXyz2, xyz(300, 200)},
        {kGsMarkerReg, 17},
        {kGsRgbaq, rgba(0, 255, 0)},
        {kGsXyz2, xyz(350, 300)},
        {kGsXyz2, xyz(450, 400)},
        {kGsMarkerReg, 19},
        {kGsFinish, 0},
    };
    // A tag-menu capture request (201), once, in children started with ZARNOTH_TEST_REQUEST.
    if (getenv("ZARNOTH_TEST_REQUEST")) Port_TagUiCaptureRequest(1);
    DirectChain(buf, writes);
    for (int k = 0; k < 3; k++) GsDraw_Backend()->frameEnd(gsList);
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

// Render tests: the HUD sides' geometry, the audit of each shown frame, the window every 8th
// frame and on request (drawn off screen), and a raw RGB video with its times.
TEST(VkSelfTest, CapturesTheHudPresentsAndVideo) {
    std::string dir = Test_TempDir("vk_selftest");
    std::string hud = dir + "/hud.csv", audit = dir + "/audit.txt", video = dir + "/video.rgb";
    TestRunResult r = Test_Run({Self(), "--gtest_filter=VkFrame.SelfTestCapturesChild"},
                               {"QOR_GPU_API=vulkan", "KRV_HUD_GEOMETRY_LOG=" + hud, "KRV_TAG_PRESENT_AUDIT=" + audit,
                                "KRV_TAG_PRESENT_SHOTS=" + dir, "KRV_TAG_UI_SHOT_PREFIX=" + dir + "/asked_",
                                "KRV_TAG_VIDEO_PIPE=" + video, "KRV_TAG_VIDEO_720=1", "KRV_TAG_VIDEO_TIMESTAMPED=1",
                                "ZARNOTH_TEST_REQUEST=1"},
                               "", 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::vector<std::string> rows = Lines(Test_ReadFile(hud));
    ASSERT_EQ(rows.size(), 3u) << "header and one row a side (the later frames have no list)";
    EXPECT_EQ(rows[0], "present,tick,frame,side,vertices,x0,y0,x1,y1,signature");
    unsigned present[2], side[2], verts[2];
    unsigned long long tick;
    unsigned frame;
    float x0[2], y0[2], x1[2], y1[2];
    char sig[2][32];
    for (int k = 0; k < 2; k++) {
        ASSERT_EQ(sscanf(rows[k + 1].c_str(), "%u,%llu,%u,%u,%u,%f,%f,%f,%f,%31s", &present[k], &tick, &frame, &side[k],
                         &verts[k], &x0[k], &y0[k], &x1[k], &y1[k], sig[k]),
                  10)
            << rows[k + 1];
        EXPECT_EQ(present[k], 0u);
        EXPECT_EQ(side[k], static_cast<unsigned>(k));
        EXPECT_GE(verts[k], 2u);
        EXPECT_EQ(strlen(sig[k]), 16u);
    }
    float scale = (x1[0] - x0[0]) / 200;
    EXPECT_GE(scale, 1.0f);
    EXPECT_FLOAT_EQ(x0[0], 100 * scale);
    EXPECT_FLOAT_EQ(y1[0], 200 * scale);
    EXPECT_FLOAT_EQ(x0[1], 350 * scale);
    EXPECT_FLOAT_EQ(y0[1], 300 * scale);
    EXPECT_STRNE(sig[0], sig[1]);

    std::vector<std::string> audits = Lines(Test_ReadFile(audit));
    ASSERT_EQ(audits.size(), 4u) << "one line a shown frame";
    EXPECT_NE(audits[0].find("draws 3 clears 1 native 0"), std::string::npos) << audits[0];
    EXPECT_NE(audits[1].find("draws 0"), std::string::npos) << audits[1];

    for (const std::string &shot : {dir + "/present_00000.ppm", dir + "/asked_201.ppm"}) {
        std::string data = Test_ReadFile(shot);
        unsigned w = 0, h = 0;
        EXPECT_EQ(sscanf(data.c_str(), "P6\n%u %u\n255\n", &w, &h), 2) << shot << "\n" << r.err;
    }
    std::string frames = Test_ReadFile(video);
    const size_t one = 1280u * 720 * 3;
    ASSERT_EQ(frames.size(), one) << "the blanks did not move: one frame";
    auto at = [&](unsigned x, unsigned y) { return reinterpret_cast<const u8 *>(frames.data()) + (y * 1280 + x) * 3; };
    // The 4:3 page fitted into 1280 x 720: 960 wide from x 160.
    const u8 *red = at(160 + 200 * 960 / 512, 140 * 720 / 448), *green = at(160 + 400 * 960 / 512, 350 * 720 / 448);
    EXPECT_GT(red[0], 200);
    EXPECT_LT(red[1] + red[2], 40);
    EXPECT_GT(green[1], 200);
    EXPECT_LT(green[0] + green[2], 40);
    EXPECT_EQ(Lines(Test_ReadFile(video + ".times")).size(), 1u);
}
}  // namespace
