// The restart prompt through the renderer's OpenGL back end on a private X server, in this process:
// the game's own frames (a cleared page through the DMA channel and the GS intake) are presented in
// the renderer's window with the overlay drawn over them, and the window's events reach the overlay
// through the renderer's event pump. With the updater faked at "ready" the prompt shows in the
// window picture the renderer writes ("QOR_UI_SHOT"); a click on "Later" closes it and hands the
// input back to the game.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gs/backend/gs_capture.h"
#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "gs/window/gs_window.h"
#include "overlay_fakes.h"
#include "port/core/env.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/ui_harness.h"
#include "support/window_run.h"
#include "update_fakes.h"

namespace {
using namespace overlay_test;
using update_test::gU;

constexpr u32 kPageColour = 0x80206040u;  // a plain dark page (A B G R)

bool GameFrame() {
    Gfx_BeginFrame();
    Gfx_ClearScreen(0, kPageColour);
    Gfx_EndFrame(1);
    Dma_Flush();
    return true;
}
SDL_Window *Window() { return GsDraw_Window(); }

// The renderer's next window picture, taken after the overlay was drawn over the frame (a frame
// the renderer skips because the game runs behind is not pictured: the next one is).
Test_RgbaPicture WindowShot(const std::string &path) {
    std::remove(path.c_str());
    setenv("QOR_UI_SHOT", ("0:" + path).c_str(), 1);
    Port_EnvResetForTest();
    GsCapture_ResetForTest();
    for (int i = 0; i < 30 && !Test_FileExists(path); i++) uiharness::Step();
    unsetenv("QOR_UI_SHOT");
    Port_EnvResetForTest();
    GsCapture_ResetForTest();
    return Test_LoadPng(path);
}

// Pixels of the middle third that differ between two pictures of one size.
int DifferInTheMiddle(const Test_RgbaPicture &a, const Test_RgbaPicture &b) {
    int count = 0;
    for (int y = a.h / 3; y < 2 * a.h / 3; y++)
        for (int x = a.w / 3; x < 2 * a.w / 3; x++) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(a.w) + static_cast<size_t>(x)) * 4;
            count += a.rgba[at] != b.rgba[at] || a.rgba[at + 1] != b.rgba[at + 1] || a.rgba[at + 2] != b.rgba[at + 2];
        }
    return count;
}

class UpdatePromptRendererE2e : public ::testing::Test {
protected:
    UiNeighbours n;
    UiUpdateNeighbours un;
    void SetUp() override {
        static pid_t display = -1;
        if (display < 0) Test_StartPrivateDisplay(&display);
        Test_ClearSwitches();
        gW = World{};
        n = Fakes();
        n.toImGui = Ui_RealNeighbours().toImGui;  // the window's events reach ImGui
        Ui_SetNeighboursForTest(&n);
        gU = update_test::Updater{};
        un = update_test::Fakes();
        Ui_SetUpdateNeighboursForTest(&un);
        Test_StartGpuGs("gl");
        GsCapture_ResetForTest();
        Test_StartGameGraphics();
        uiharness::Attach(GameFrame, Window);
    }
    void TearDown() override {
        uiharness::Detach();
        Ui_ShutdownForTest();
        Gs_ResetForTest();
        Gs_SetDrawOps(nullptr);
        GsCapture_ResetForTest();
        Ui_SetUpdateNeighboursForTest(nullptr);
        Ui_SetNeighboursForTest(nullptr);
        Test_ClearSwitches();
    }
};

TEST_F(UpdatePromptRendererE2e, ReadyUpdateAsksToRestartOverTheGameAndLaterClosesIt) {
    const std::string dir = Test_TempDir("update-prompt-renderer-e2e");
    ASSERT_TRUE(uiharness::Step(3));
    ASSERT_EQ(GsGpu_Enabled(), 1);
    ASSERT_EQ(GsGpu_BackendIsGl(), 1);
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(Ui_S().ready) << "the overlay started on the renderer's window";
    const Test_RgbaPicture before = WindowShot(dir + "/before.png");
    ASSERT_GT(before.w, 0) << "no window picture";
    const unsigned char *corner = &before.rgba[(10 * static_cast<size_t>(before.w) + 10) * 4];
    EXPECT_NEAR(corner[0], 0x40, 4);  // the game's page, as the renderer presents it
    EXPECT_NEAR(corner[1], 0x60, 4);
    EXPECT_NEAR(corner[2], 0x20, 4);
    EXPECT_EQ(Port_OverlayOpen(), 0);

    update_test::Ready();
    gU.notes = "Faster menus.";
    uiharness::Step(4);
    ASSERT_TRUE(Ui_S().updPromptOpen);
    EXPECT_EQ(Port_OverlayOpen(), 1);
    const Test_RgbaPicture prompt = WindowShot(dir + "/prompt.png");
    ASSERT_EQ(prompt.w, before.w);
    ASSERT_EQ(prompt.h, before.h);
    // The prompt and the dimmed page fill most of the middle of the window.
    EXPECT_GT(DifferInTheMiddle(before, prompt), prompt.w * prompt.h / 9 / 2) << dir << "/prompt.png";
    ASSERT_NE(uiharness::Find("Restart now"), nullptr);

    ASSERT_TRUE(uiharness::Click("Later"));
    uiharness::Step(2);
    EXPECT_FALSE(Ui_S().updPromptOpen);
    EXPECT_EQ(Port_OverlayOpen(), 0);
    EXPECT_EQ(gU.installs, 0);
    const Test_RgbaPicture after = WindowShot(dir + "/after.png");
    ASSERT_EQ(after.w, before.w);
    EXPECT_EQ(DifferInTheMiddle(before, after), 0) << dir << "/after.png";
    uiharness::Step(10);
    EXPECT_FALSE(Ui_S().updPromptOpen);  // not offered again
}

}  // namespace
