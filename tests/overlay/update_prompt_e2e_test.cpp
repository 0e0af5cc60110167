// The restart prompt on a real OpenGL window of a private X server, in this process, with the
// updater faked at "ready": the prompt is pictured over the window, and a click on "Later" through
// the shared UI harness (SDL mouse events through the overlay's own routing) closes it and hands
// the input back to the game.
#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay_fakes.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/ui_harness.h"
#include "update_fakes.h"

namespace {
using namespace overlay_test;
using update_test::gU;

constexpr int kW = 800, kH = 600;
constexpr unsigned kGlColorBuffer = 0x4000, kGlRgba = 0x1908, kGlUnsignedByte = 0x1401;

SDL_Window *sWindow;
SDL_GLContext sGl;
std::vector<u8> sPicture;  // the last frame, rows top first
void (*sClearColor)(float, float, float, float);
void (*sClear)(unsigned);
void (*sReadPixels)(int, int, int, int, unsigned, unsigned, void *);

SDL_Window *Window() { return sWindow; }

// One presented picture: a plain green picture, the overlay over it, read back before the swap.
bool Frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Ui_Event(&e);
    sClearColor(0, 1, 0, 1);
    sClear(kGlColorBuffer);
    Ui_DrawGL();
    std::vector<u8> up(static_cast<size_t>(kW) * kH * 4);
    sReadPixels(0, 0, kW, kH, kGlRgba, kGlUnsignedByte, up.data());
    sPicture.resize(up.size());
    for (int y = 0; y < kH; y++)
        memcpy(&sPicture[static_cast<size_t>(y) * kW * 4], &up[static_cast<size_t>(kH - 1 - y) * kW * 4], kW * 4);
    SDL_GL_SwapWindow(sWindow);
    return true;
}

// Pixels of the middle third that are not the plain green.
int NotGreenInTheMiddle() {
    int count = 0;
    for (int y = kH / 3; y < 2 * kH / 3; y++)
        for (int x = kW / 3; x < 2 * kW / 3; x++) {
            const u8 *p = &sPicture[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
            count += !(p[0] < 8 && p[1] > 247 && p[2] < 8);
        }
    return count;
}

template <typename F> void Load(F *fn, const char *name) { *fn = reinterpret_cast<F>(SDL_GL_GetProcAddress(name)); }

class UpdatePromptE2e : public ::testing::Test {
protected:
    UiNeighbours n;
    UiUpdateNeighbours un;
    void SetUp() override {
        static pid_t display = -1;
        if (display < 0) Test_StartPrivateDisplay(&display);
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        sWindow = SDL_CreateWindow("update prompt", kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(sWindow, nullptr) << SDL_GetError();
        sGl = SDL_GL_CreateContext(sWindow);
        ASSERT_NE(sGl, nullptr) << SDL_GetError();
        Load(&sClearColor, "glClearColor");
        Load(&sClear, "glClear");
        Load(&sReadPixels, "glReadPixels");
        ASSERT_TRUE(sClearColor && sClear && sReadPixels);
        gW = World{};
        n = Fakes();
        n.toImGui = Ui_RealNeighbours().toImGui;  // real events reach ImGui
        Ui_SetNeighboursForTest(&n);
        gU = update_test::Updater{};
        un = update_test::Fakes();
        Ui_SetUpdateNeighboursForTest(&un);
        gUiPresentW = kW, gUiPresentH = kH;
        ASSERT_EQ(Ui_Init(sWindow, nullptr, sGl, "software"), 1);
        uiharness::Attach(Frame, Window);
    }
    void TearDown() override {
        uiharness::Detach();
        Ui_ShutdownForTest();
        Ui_SetUpdateNeighboursForTest(nullptr);
        Ui_SetNeighboursForTest(nullptr);
        gUiPresentW = gUiPresentH = 0;
        if (sGl) SDL_GL_DestroyContext(sGl);
        if (sWindow) SDL_DestroyWindow(sWindow);
        sGl = nullptr;
        sWindow = nullptr;
        SDL_Quit();
    }
};

TEST_F(UpdatePromptE2e, ReadyUpdateAsksToRestartAndLaterClosesIt) {
    uiharness::Step(2);
    EXPECT_EQ(NotGreenInTheMiddle(), 0);  // nothing to show yet
    update_test::Ready();
    gU.notes = "Faster menus.";
    uiharness::Step(4);
    ASSERT_TRUE(Ui_S().updPromptOpen);
    EXPECT_EQ(Port_OverlayOpen(), 1);
    const std::string png = Test_TempDir("update-prompt-e2e") + "/prompt.png";
    ASSERT_TRUE(Test_WritePng(png, kW, kH, sPicture.data()));
    EXPECT_GT(NotGreenInTheMiddle(), kW * kH / 9 / 2) << png;  // the prompt over the dimmed picture
    ASSERT_NE(uiharness::Find("Restart now"), nullptr);
    ASSERT_TRUE(uiharness::Click("Later"));
    uiharness::Step(2);
    EXPECT_FALSE(Ui_S().updPromptOpen);
    EXPECT_EQ(Port_OverlayOpen(), 0);
    EXPECT_EQ(gU.installs, 0);
    EXPECT_EQ(NotGreenInTheMiddle(), 0);
    uiharness::Step(10);
    EXPECT_FALSE(Ui_S().updPromptOpen);  // not offered again
}

}  // namespace
