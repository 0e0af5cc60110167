// The overlay started for real on an OpenGL window of a private X server, in this process: frames
// stepped through the shared UI harness, widgets found through the widget reader and clicked with
// synthetic SDL events that go through the overlay's own event routing.
#include <SDL3/SDL.h>

#include <gtest/gtest.h>

#include "overlay_fakes.h"
#include "support/test_display.h"
#include "support/ui_harness.h"

namespace {
using namespace overlay_test;

SDL_Window *sWindow;
SDL_GLContext sGl;

SDL_Window *Window() { return sWindow; }

// One presented picture as the renderer makes it: events through the overlay, then the overlay
// drawn last.
bool Frame() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Ui_Event(&e);
    Ui_DrawGL();
    SDL_GL_SwapWindow(sWindow);
    return true;
}

class OverlayWindow : public ::testing::Test {
protected:
    UiNeighbours n;
    void SetUp() override {
        static pid_t display = -1;
        if (display < 0) Test_StartPrivateDisplay(&display);
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        sWindow = SDL_CreateWindow("overlay", 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(sWindow, nullptr) << SDL_GetError();
        sGl = SDL_GL_CreateContext(sWindow);
        ASSERT_NE(sGl, nullptr) << SDL_GetError();
        gW = World{};
        n = Fakes();
        n.toImGui = Ui_RealNeighbours().toImGui;  // real events reach ImGui
        Ui_SetNeighboursForTest(&n);
        gUiPresentW = 800, gUiPresentH = 600;
        ASSERT_EQ(Ui_Init(sWindow, nullptr, sGl, "software"), 1);
        uiharness::Attach(Frame, Window);
    }
    void TearDown() override {
        uiharness::Detach();
        Ui_ShutdownForTest();
        Ui_SetNeighboursForTest(nullptr);
        gUiPresentW = gUiPresentH = 0;
        if (sGl) SDL_GL_DestroyContext(sGl);
        if (sWindow) SDL_DestroyWindow(sWindow);
        sGl = nullptr;
        sWindow = nullptr;
        SDL_Quit();
    }
};

TEST_F(OverlayWindow, QuitPromptButtonsAreClickedThroughTheEventRouting) {
    uiharness::Step(2);
    EXPECT_TRUE(uiharness::Seen().empty());  // nothing shown: no frame, no widgets
    ASSERT_EQ(Ui_QuitAsk(), 1);
    uiharness::Step(3);
    ASSERT_NE(uiharness::Find("Cancel"), nullptr);
    ASSERT_NE(uiharness::Find("Exit"), nullptr);
    ASSERT_TRUE(uiharness::Click("Cancel"));
    uiharness::Step();
    EXPECT_FALSE(Ui_S().quit);
    EXPECT_EQ(gW.quitDismissed, 1);
    EXPECT_EQ(Port_OverlayOpen(), 0);
    // Again, and this time leave.
    Ui_QuitAsk();
    uiharness::Step(3);
    ASSERT_TRUE(uiharness::Click("Exit"));
    uiharness::Step();
    EXPECT_EQ(gW.processQuits, 1);
}

TEST_F(OverlayWindow, SettingsWindowOpensAndItsExitAsksToQuit) {
    Ui_Toggle();
    uiharness::Step(3);
    ASSERT_TRUE(uiharness::Click("Exit game"));
    uiharness::Step(2);
    EXPECT_TRUE(Ui_S().quit);
    EXPECT_FALSE(Ui_S().open);
    EXPECT_NE(uiharness::Find("Cancel"), nullptr);
}
}  // namespace
