// Event routing between the overlay, the renderer's hot keys and the game, and who owns the
// player's input, on a headless overlay.
#include "overlay_fakes.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_input.h"

namespace {
using namespace overlay_test;

class OverlayEvents : public OverlayTest {};

TEST_F(OverlayEvents, NothingIsTakenBeforeTheOverlayIsReady) {
    Ui_S().ready = false;
    EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE)), 0);
    Ui_Toggle();
    EXPECT_FALSE(Ui_S().open);
    EXPECT_EQ(Ui_QuitAsk(), 0);
    EXPECT_EQ(gW.quitRequests, 0);
}

// With the update prompt open: what the prompt may use is kept, the rest passes on.
TEST_F(OverlayEvents, UpdatePromptKeepsClicksAndLetsMotionPass) {
    Ui_S().updPromptOpen = true;
    struct {
        SDL_EventType type;
        int consumed;
    } const cases[] = {
        {SDL_EVENT_MOUSE_MOTION, 0},          {SDL_EVENT_MOUSE_BUTTON_DOWN, 1}, {SDL_EVENT_MOUSE_BUTTON_UP, 1},
        {SDL_EVENT_MOUSE_WHEEL, 1},           {SDL_EVENT_KEY_DOWN, 1},          {SDL_EVENT_TEXT_INPUT, 1},
        {SDL_EVENT_GAMEPAD_BUTTON_DOWN, 1},   {SDL_EVENT_GAMEPAD_AXIS_MOTION, 1}, {SDL_EVENT_WINDOW_RESIZED, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(Send(Of(c.type)), c.consumed) << c.type;
    EXPECT_EQ(gW.toImGui, 9);  // every one reaches the prompt
}

TEST_F(OverlayEvents, QuitDialogTakesEveryEventAndIgnoresRepeatedEscape) {
    ASSERT_EQ(Ui_QuitAsk(), 1);
    gW.quitActive = 1;
    EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE, true, true)), 1);  // held Escape repeating
    EXPECT_TRUE(gW.quitKeys.empty());
    EXPECT_TRUE(Ui_S().quit);
    EXPECT_EQ(Send(Of(SDL_EVENT_MOUSE_MOTION)), 1);
    EXPECT_EQ(gW.toImGui, 0);
    struct {
        SDL_Event e;
        int key;
    } const keys[] = {
        {Key(SDL_SCANCODE_RETURN), kQuitKeyConfirm},   {Key(SDL_SCANCODE_KP_ENTER), kQuitKeyConfirm},
        {Key(SDL_SCANCODE_ESCAPE), kQuitKeyCancel},    {Key(SDL_SCANCODE_LEFT), kQuitKeyPrev},
        {PadButton(SDL_GAMEPAD_BUTTON_SOUTH), kQuitKeyConfirm}, {PadButton(SDL_GAMEPAD_BUTTON_EAST), kQuitKeyCancel},
        {PadButton(SDL_GAMEPAD_BUTTON_DPAD_RIGHT), kQuitKeyNext},
    };
    for (const auto &k : keys) {
        gW.quitKeys.clear();
        EXPECT_EQ(Send(k.e), 1);
        ASSERT_EQ(gW.quitKeys.size(), 1u);
        EXPECT_EQ(gW.quitKeys[0], k.key);
    }
    // A cursor move names the button it lands on, interrupting.
    gW.said.clear();
    Send(Key(SDL_SCANCODE_RIGHT));
    ASSERT_EQ(gW.said.size(), 1u);
    EXPECT_EQ(gW.said[0], gW.quitCursor == 1 ? "!Cancel, 2 of 2" : "!Exit, 1 of 2");
}

TEST_F(OverlayEvents, ChatKeyOpensTheLineWithoutTypingItsCharacterAndClosesItAgain) {
    gW.net = 1;
    EXPECT_EQ(Send(Key(SDL_SCANCODE_T)), 1);
    EXPECT_TRUE(Ui_S().chat);
    EXPECT_EQ(Port_ChatTyping(), 1);
    EXPECT_EQ(Send(Text("t")), 1);  // the opening key's character
    EXPECT_EQ(gW.toImGuiText, 0);
    EXPECT_EQ(Send(Key(SDL_SCANCODE_T, true, true)), 1);  // still held: a repeat types, not closes
    EXPECT_TRUE(Ui_S().chat);
    EXPECT_EQ(Send(Key(SDL_SCANCODE_T, false)), 1);
    EXPECT_EQ(Send(Text("h")), 1);
    EXPECT_EQ(gW.toImGuiText, 1);  // typed after the key was let go: it reaches the line
    EXPECT_EQ(Send(Of(SDL_EVENT_GAMEPAD_BUTTON_DOWN)), 0);  // gamepads are not the chat's
    EXPECT_EQ(Send(Key(SDL_SCANCODE_T)), 1);
    EXPECT_FALSE(Ui_S().chat);
    EXPECT_EQ(Port_ChatTyping(), 0);
    EXPECT_EQ(gW.swallowKeys, 1);
}

TEST_F(OverlayEvents, ChatKeyPassesOnWhenChatMayNotOpen) {
    struct {
        int net, spectating, enabled;
    } const cases[] = {{0, 0, 1}, {1, 1, 1}, {1, 0, 0}};
    for (const auto &c : cases) {
        gW.net = c.net, gW.spectating = c.spectating, gW.chatEnabled = c.enabled;
        EXPECT_EQ(Send(Key(SDL_SCANCODE_T)), 0) << c.net << c.spectating << c.enabled;
        EXPECT_FALSE(Ui_S().chat);
    }
}

// A gamepad binding takes buttons and triggers; of the keys only Delete, Backspace and Escape.
TEST_F(OverlayEvents, GamepadCaptureIgnoresKeysButDeleteBackspaceAndEscape) {
    Ui_SetOpen(true);
    struct {
        SDL_Event e;
        bool ends;
        int bound;  // when it ends with a binding
        bool binds;
    } const cases[] = {
        {Key(SDL_SCANCODE_A), false, 0, false},
        {Key(SDL_SCANCODE_RETURN), false, 0, false},
        {Key(SDL_SCANCODE_DELETE), true, -1, true},
        {Key(SDL_SCANCODE_BACKSPACE), true, -1, true},
        {Key(SDL_SCANCODE_ESCAPE), true, 0, false},
        {PadButton(SDL_GAMEPAD_BUTTON_WEST), true, SDL_GAMEPAD_BUTTON_WEST, true},
    };
    for (const auto &c : cases) {
        Ui_CaptureStart(kCapPad);
        EXPECT_EQ(Port_InputCapture(), 1);
        EXPECT_EQ(Send(c.e), 1);
        EXPECT_EQ(Ui_S().capKind == kCapNone, c.ends) << c.e.key.scancode;
        EXPECT_EQ(Ui_S().capHasBound != 0, c.binds) << c.e.key.scancode;
        if (c.binds) {
            EXPECT_EQ(Ui_S().capBound, c.bound);
        }
        EXPECT_TRUE(Ui_S().open);  // Escape ends the capture, not the window
    }
    SDL_Event trigger = Of(SDL_EVENT_GAMEPAD_AXIS_MOTION);
    trigger.gaxis.axis = SDL_GAMEPAD_AXIS_RIGHT_TRIGGER;
    trigger.gaxis.value = 20001;
    Ui_CaptureStart(kCapPad);
    EXPECT_EQ(Send(trigger), 1);
    EXPECT_EQ(Ui_S().capBound, kInputPadTrigR);
    EXPECT_EQ(Port_InputCapture(), 0);
    EXPECT_EQ(gW.toImGui, 0);
}

TEST_F(OverlayEvents, KeyCaptureBindsAnyKeyAndClearsWithBackspace) {
    Ui_SetOpen(true);
    Ui_CaptureStart(kCapKey);
    EXPECT_EQ(Send(Key(SDL_SCANCODE_K)), 1);
    EXPECT_EQ(Ui_S().capBound, SDL_SCANCODE_K);
    Ui_CaptureStart(kCapKey);
    EXPECT_EQ(Send(Key(SDL_SCANCODE_BACKSPACE)), 1);
    EXPECT_EQ(Ui_S().capBound, 0);
    EXPECT_EQ(gW.toImGui, 0);
}

TEST_F(OverlayEvents, EscapeClosesTheWindowAndTheClosingButtonStaysFromTheGame) {
    Ui_Toggle();
    EXPECT_EQ(Port_OverlayOpen(), 1);
    EXPECT_EQ(Send(Of(SDL_EVENT_MOUSE_MOTION)), 0);  // to ImGui, but the renderer may see it too
    EXPECT_EQ(Send(Of(SDL_EVENT_MOUSE_BUTTON_DOWN)), 1);
    EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE)), 1);
    EXPECT_FALSE(Ui_S().open);
    EXPECT_EQ(Port_OverlayOpen(), 0);
    EXPECT_EQ(gW.swallowPads, 1);
    EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE)), 0);  // now the renderer's: it asks to quit
}

TEST_F(OverlayEvents, ToggleDoesNothingWhileThePromptsAreUp) {
    Ui_S().updPromptOpen = true;
    Ui_Toggle();
    EXPECT_FALSE(Ui_S().open);
    Ui_S().updPromptOpen = false;
    Ui_QuitAsk();
    Ui_Toggle();
    EXPECT_FALSE(Ui_S().open);
}

TEST_F(OverlayEvents, OpeningTheWindowClosesTheChatLine) {
    gW.net = 1;
    Send(Key(SDL_SCANCODE_T));
    ASSERT_TRUE(Ui_S().chat);
    Ui_Toggle();
    EXPECT_FALSE(Ui_S().chat);
    EXPECT_EQ(Port_ChatTyping(), 0);
    EXPECT_EQ(Port_OverlayOpen(), 1);
}

TEST_F(OverlayEvents, SpectatorKeysAskForTheMenuAndCycleTheView) {
    gW.net = gW.spectating = 1;
    EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE)), 1);
    EXPECT_EQ(gPortSpecMenuAsk.load(), 1);
    for (int i = 1; i <= 3; i++) {
        EXPECT_EQ(Send(i == 2 ? PadButton(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER) : Key(SDL_SCANCODE_V)), 1);
        EXPECT_EQ(gW.specView, i % 3);
    }
}

TEST_F(OverlayEvents, DrawEntriesOfTheOtherBackEndDoNothing) {
    Ui_S().gl = 1;
    Ui_Draw(nullptr, nullptr);  // SDL GPU entry with OpenGL
    Ui_DrawAgain(nullptr, nullptr);
    Ui_S().gl = 0;
    Ui_DrawGL();  // OpenGL entry with SDL GPU
    EXPECT_FALSE(Ui_S().built);
    EXPECT_EQ(ImGui::GetFrameCount(), 0);
}
}  // namespace
