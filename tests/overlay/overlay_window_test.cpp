// The overlay started for real on an OpenGL window of a private X server, in this process: frames
// stepped through the shared UI harness, widgets found through the widget reader and clicked with
// synthetic SDL events that go through the overlay's own event routing.
#include <SDL3/SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <imgui.h>

#include "overlay_fakes.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/input.h"
#include "port/overlay/hud_placement.h"
#include "port/overlay/overlay_hud.h"
#include "support/menu_text_state.h"
#include "support/test_display.h"
#include "support/test_support.h"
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

// The online screens' typing: SDL text input runs on the window while nothing of the overlay is
// open, stops while the settings window is, and ends with the typing.
TEST_F(OverlayWindow, OnlineScreensTypingKeepsTextInputOnWhileTheOverlayIsClosed) {
    ASSERT_FALSE(SDL_TextInputActive(sWindow));
    PortMko_TextMode(1);
    uiharness::Step();
    EXPECT_TRUE(SDL_TextInputActive(sWindow));
    Ui_Toggle();
    uiharness::Step(2);
    EXPECT_FALSE(SDL_TextInputActive(sWindow));
    Ui_Toggle();
    uiharness::Step();
    EXPECT_TRUE(SDL_TextInputActive(sWindow));
    PortMko_TextMode(0);
    uiharness::Step();
    EXPECT_FALSE(SDL_TextInputActive(sWindow));
}

// The settings file's identity: it is written to a new file and renamed into place, so every write
// gives another inode (0 while there is none).
ino_t FileId(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(OverlayWindow, HudClockDraggedWithTheMouseIsSavedOnceWhenLetGo) {
    const std::string settings = Test_TempDir("overlay-hud-drag") + "/settings.txt";
    std::remove(settings.c_str());
    setenv("QOR_SETTINGS", settings.c_str(), 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    HudPlacement_ResetForTest();
    Ui_Toggle();
    Ui_S().forceTab = 3;  // the UI tab, as QOR_UI_OPEN=3 asks
    uiharness::Step(5);
    ASSERT_TRUE(uiharness::Click("Customize HUD"));
    uiharness::Step(2);
    // The element combo sits left of "Reset element"; choosing the timer writes nothing.
    const uiharness::Widget *reset = uiharness::Find("Reset element");
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(uiharness::ClickAt(reset->x0 - 40, (reset->y0 + reset->y1) / 2));
    uiharness::Step(2);
    ASSERT_TRUE(uiharness::Click("Battle timer"));
    uiharness::Step(2);
    EXPECT_EQ(FileId(settings), 0u);
    // 40 pixels right over an 800-pixel picture: 25 console units.
    ASSERT_TRUE(uiharness::Drag("hud-handle", 40, 0));
    const ino_t written = FileId(settings);
    ASSERT_NE(written, 0u);
    uiharness::Step(4);
    EXPECT_EQ(FileId(settings), written);  // written once
    int x = 0, y = 0;
    Port_HudGetOffset(HUD_PLACE_CLOCK, &x, &y);
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 0);
    EXPECT_NE(Test_ReadFile(settings).find("hud_pos_clock=" + std::to_string(HudPlacement_Pack(25, 0))),
              std::string::npos)
        << Test_ReadFile(settings);
    HudPlacement_ResetForTest();
    Port_SettingsResetForTest();
    unsetenv("QOR_SETTINGS");
    Port_EnvResetForTest();
}

// The bold panel font is the first font of the font list that passes the font check, at 48 pixels;
// with no usable font the panels draw with the regular font (null).
struct BoldCase {
    const char *name;
    const char *list;  // fonts.tsv; null: no list
    bool bold;
};

class OverlayBoldFont : public OverlayWindow, public ::testing::WithParamInterface<BoldCase> {
protected:
    void SetUp() override {
        const std::string fonts = Test_TempDir(std::string("overlay-bold-") + GetParam().name);
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
        const std::string good(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(good.empty());
        Test_WriteFile(fonts + "/Bold.ttf", good);
        Test_WriteFile(fonts + "/NotTrueType.ttf", "OTTO" + good.substr(4));
        if (GetParam().list) Test_WriteFile(fonts + "/fonts.tsv", GetParam().list);
        setenv("QOR_FONTS", fonts.c_str(), 1);
        Test_MenuTextResetAll();
        OverlayWindow::SetUp();
    }
    void TearDown() override {
        OverlayWindow::TearDown();
        unsetenv("QOR_FONTS");
        Test_MenuTextResetAll();
    }
};

TEST_P(OverlayBoldFont, IsTheFirstFontTheListCanGive) {
    ImFont *bold = Ui_FontBold();
    if (!GetParam().bold) {
        EXPECT_EQ(bold, nullptr);
        return;
    }
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->LegacySize, 48);
    uiharness::Step(2);  // the atlas builds with it
}

INSTANTIATE_TEST_SUITE_P(Lists, OverlayBoldFont,
                         ::testing::Values(BoldCase{"none", nullptr, false},
                                           BoldCase{"good", "Bold.ttf\tBold\n", true},
                                           BoldCase{"refused-first", "NotTrueType.ttf\tBroken\nBold.ttf\tBold\n", true},
                                           BoldCase{"only-refused", "NotTrueType.ttf\tBroken\n", false}),
                         [](const auto &info) {
                             std::string n = info.param.name;
                             for (char &c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });
}  // namespace
