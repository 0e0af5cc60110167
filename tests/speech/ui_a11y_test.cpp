// The widget reader over a headless UI frame: the focused widget's name and state words, window
// titles, changes said alone, and the closing words.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "imgui.h"
#include "imgui_internal.h"
#include "port/a11y/ui_a11y.h"
#include "speech_support.h"

namespace {
class UiA11yTest : public SpeechTest {
protected:
    ImGuiContext *ctx = nullptr;
    void SetUp() override {
        SpeechTest::SetUp();
        ctx = ImGui::CreateContext();
        ImGuiIO &io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        io.Fonts->Build();
    }
    void TearDown() override {
        UiA11y_Frame(0, 0);  // forget what was said
        ImGui::DestroyContext(ctx);
        SpeechTest::TearDown();
    }
    // One overlay frame building `body` inside the reader's hooks.
    void Frame(bool open, bool sayClosed, const std::function<void()> &body) {
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        UiA11y_Frame(open, sayClosed);
        if (open) body();
        UiA11y_End();
        ImGui::Render();
    }
};

TEST_F(UiA11yTest, CheckboxSaysLabelAndStateThenOnlyChanges) {
    StartLogged();
    static bool sound = true;
    sound = true;
    auto window = [](bool focus) {
        return [focus] {
            ImGui::Begin("Options##main");
            if (focus) ImGui::SetKeyboardFocusHere();
            ImGui::Checkbox("Sound##s", &sound);
            ImGui::End();
        };
    };
    // The window's title is said when the window takes focus; the widget follows on the next frame.
    Frame(true, true, window(true));
    Frame(true, true, window(false));
    ASSERT_TRUE(WaitForLogEnd("1 Sound, checked\n")) << Test_ReadFile(log);
    Frame(true, true, window(false));  // nothing changed: nothing said
    sound = false;
    Frame(true, true, window(false));
    ASSERT_TRUE(WaitForLogEnd("1 Sound, checked\n1 not checked\n")) << Test_ReadFile(log);
    Frame(false, true, window(false));
    PortA11y_ResetForTest();
    std::string got = Test_ReadFile(log);
    EXPECT_TRUE(got == "1 Options\n1 Sound, checked\n1 not checked\n1 Back to the game\n" ||
                got == "1 Sound, checked\n1 not checked\n1 Back to the game\n")
        << got;
}

// Focus moving into another window: its title comes first, the widget is queued behind it.
TEST_F(UiA11yTest, NewWindowTitleComesFirst) {
    static bool sound = true;
    auto frame = [this](int focusWindow, bool focus) {
        Frame(true, true, [=] {
            if (focusWindow == 0 && focus) ImGui::SetNextWindowFocus();
            ImGui::Begin("Options");
            if (focusWindow == 0 && focus) ImGui::SetKeyboardFocusHere();
            ImGui::Checkbox("Sound", &sound);
            ImGui::End();
            ImGui::Begin("Audio##w");
            if (focusWindow == 1 && focus) ImGui::SetKeyboardFocusHere();
            ImGui::Button("Apply##a");
            ImGui::End();
        });
    };
    frame(-1, false);  // both windows appear before speech starts
    StartLogged();
    frame(0, true);
    frame(0, false);
    ASSERT_TRUE(WaitForLogEnd("1 Sound, checked\n")) << Test_ReadFile(log);
    // The window takes focus on this frame while the focused widget is still the old one: the title
    // interrupts and the widget is queued behind it; the new widget follows on the next frame.
    frame(1, true);
    ASSERT_TRUE(WaitForLogEnd("1 Audio\n1 + Sound, checked\n")) << Test_ReadFile(log);
    frame(1, false);
    frame(1, false);
    PortA11y_ResetForTest();
    std::string got = Test_ReadFile(log);
    EXPECT_EQ(got.substr(got.find("1 Sound, checked\n")),
              "1 Sound, checked\n1 Audio\n1 + Sound, checked\n1 Apply, button\n");
}

// A long tooltip of the focused widget is queued behind it in chunks that end at sentences, once.
TEST_F(UiA11yTest, LongTooltipIsQueuedInChunks) {
    StartLogged();
    static std::string tip;
    tip.clear();
    for (int i = 0; i < 20; i++) tip += std::string(98, static_cast<char>('a' + i)) + ". ";
    tip.pop_back();  // 1,999 bytes of text, 20 sentences
    auto window = [](bool focus) {
        return [focus] {
            ImGui::Begin("Help");
            if (focus) {
                ImGui::SetKeyboardFocusHere();
                ImGui::SetNavCursorVisible(true);  // as after a key press: tooltips are read then
            }
            ImGui::Button("Apply");
            ImGui::SetTooltip("%s", tip.c_str());
            ImGui::End();
        };
    };
    Frame(true, true, window(true));
    for (int i = 0; i < 3; i++) Frame(true, true, window(false));
    PortA11y_ResetForTest();
    std::string got = Test_ReadFile(log);
    std::string first = tip.substr(0, 899), second = tip.substr(900, 899), third = tip.substr(1800);
    EXPECT_EQ(got.substr(got.find("1 Apply")),
              "1 Apply, button\n1 + " + first + "\n1 + " + second + "\n1 + " + third + "\n");
}

TEST_F(UiA11yTest, SilentWhileSpeechIsOff) {
    static bool sound = true;
    for (int i = 0; i < 3; i++)
        Frame(true, true, [i] {
            ImGui::Begin("Options");
            if (i == 0) ImGui::SetKeyboardFocusHere();
            ImGui::Checkbox("Sound", &sound);
            ImGui::End();
        });
    EXPECT_FALSE(ImGui::GetCurrentContext()->TestEngineHookItems);
    EXPECT_EQ(PortA11y_On(), 0);
}
}  // namespace
