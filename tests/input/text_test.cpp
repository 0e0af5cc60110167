// Text entry for the online screens: the character ring, paste rules, copy, the community button
// and keys kept from the game while typing.
#include <cstdlib>
#include <string>

#include "gs/input/gs_input.h"
#include "input_fixture.h"
#include "port/core/env.h"
#include "support/test_support.h"

namespace {
// Reads until PortMko_TextRead gives 0, so the ring is empty afterwards and the next expectation
// sees only what is typed after it.
std::string Drain() {
    std::string s;
    while (int c = PortMko_TextRead()) s += static_cast<char>(c);
    return s;
}

// The event holds the caller's pointer, not a copy, so the string has to live until the event has
// been handled.
SDL_Event Text(const char *t) {
    SDL_Event e{};
    e.type = SDL_EVENT_TEXT_INPUT;
    e.text.text = t;
    return e;
}

TEST_F(InputTest, RingKeepsSixtyFourCharacters) {
    EXPECT_EQ(PortInput_MkoEvent(Text("a")), 0) << "not typing";
    PortMko_TextMode(1);
    std::string typed;
    // The characters run from '0' to 'W' and then start over, so a shifted ring shows. The 65th,
    // index 64, is 'H' (64 % 40 = 24). It finds the ring full and is dropped, while the 64 older
    // ones stay.
    for (int i = 0; i < 65; i++) typed += static_cast<char>('0' + i % 40);
    EXPECT_EQ(PortInput_MkoEvent(Text(typed.c_str())), 1);
    EXPECT_EQ(Drain(), typed.substr(0, 64));
    // The control byte and both bytes of the two-byte UTF-8 letter are left out, yet the event
    // still counts as taken.
    EXPECT_EQ(PortInput_MkoEvent(Text("x\x01\xC3\xA9y")), 1);
    EXPECT_EQ(Drain(), "xy");
    // Left unread on purpose: setting mode 1 again while it is already on must still empty the
    // ring.
    PortInput_MkoEvent(Text("left over"));
    PortMko_TextMode(1);
    EXPECT_EQ(Drain(), "") << "switching empties the ring";
}

struct PasteCase {
    const char *text;
    int mode;  // 1 code, 2 text
    const char *want;
};

TEST_F(InputTest, PasteRules) {
    // A code paste takes the last word of exactly six letters or digits. With none, as with words
    // of 4, 7 and 2, it keeps the letters and digits of the whole text. A text paste takes the
    // last word of the first line, ignores blanks at its end, drops control characters without
    // splitting there, and stops at 48 characters. The literal with \x7F is in two parts because
    // the "de" of "del" would otherwise be read as more hex digits.
    const PasteCase cases[] = {
        {"join my room ab12CD now", 1, "ab12CD"},
        {"code X7Y8Z9A ok", 1, "codeX7Y8Z9Aok"},
        {"AAAAAA then BBBBBB", 1, "BBBBBB"},
        {"abc-def_12", 1, "abcdef12"},
        {"ABCDEF", 1, "ABCDEF"},
        {"", 1, ""},
        {"hello brave world", 2, "world"},
        {"trailing word   ", 2, "word"},
        {"one\ttab\x7F"
         "del",
         2, "onetabdel"},
        {"first\nsecond", 2, "first"},
        {"0123456789012345678901234567890123456789012345678901234", 2,
         "012345678901234567890123456789012345678901234567"},
    };
    setenv("KRV_RENDER_TEST", "1", 1);
    for (const PasteCase &c : cases) {
        // The text changes with each case, so the environment reset has to come after this and
        // before the paste.
        setenv("KRV_TAG_CLIPBOARD_TEXT", c.text, 1);
        Port_EnvResetForTest();
        PortMko_TextMode(1);
        if (c.mode == 1) PortMko_Paste();
        else PortMko_PasteText();
        // The paste call only leaves a request, which this call carries out. The second call below
        // finds none.
        PortInput_MkoClipboard();
        EXPECT_EQ(Drain(), c.want) << "\"" << c.text << "\"";
        PortInput_MkoClipboard();
        EXPECT_EQ(Drain(), "") << "a paste is carried out once";
    }
}

TEST_F(InputTest, CopyGoesToTheTestFileInTestRuns) {
    std::string out = dir + "/clip.txt";
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_CLIPBOARD_OUT", out.c_str(), 1);
    Port_EnvResetForTest();
    // One copy followed by two clipboard calls gives one line in the file. The empty copy adds no
    // line, and the 80 characters are cut to 63. Both lines are still there at the end, so a later
    // copy is added to the file and does not replace it.
    PortMko_Copy("ROOM42");
    PortInput_MkoClipboard();
    PortInput_MkoClipboard();
    PortMko_Copy("");
    PortInput_MkoClipboard();
    PortMko_Copy(std::string(80, 'z').c_str());
    PortInput_MkoClipboard();
    EXPECT_EQ(Test_ReadFile(out), "ROOM42\n" + std::string(63, 'z') + "\n");
}

TEST_F(InputTest, TypingKeysStayAwayFromTheGame) {
    const struct {
        int scancode;
        bool repeat;
        int result;
        const char *pushed;
    } cases[] = {
        {SDL_SCANCODE_I, false, 1, "\x1B"},  // player 1's triangle: back out
        {SDL_SCANCODE_I, true, 1, ""},           {SDL_SCANCODE_BACKSPACE, true, 1, "\b"},
        {SDL_SCANCODE_RETURN, false, 1, "\r"},   {SDL_SCANCODE_KP_ENTER, true, 1, ""},
        {SDL_SCANCODE_ESCAPE, false, 1, "\x1B"}, {SDL_SCANCODE_Q, false, 1, ""},
        {SDL_SCANCODE_KP_5, false, 1, ""},       {SDL_SCANCODE_TAB, false, 0, ""},
        {SDL_SCANCODE_F1, false, 0, ""},
    };
    PortMko_TextMode(1);
    for (const auto &c : cases) {
        EXPECT_EQ(PortInput_MkoEvent(KeyDown(c.scancode, c.repeat)), c.result) << c.scancode;
        EXPECT_EQ(Drain(), c.pushed) << c.scancode;
    }
    Read();
    Hold(SDL_SCANCODE_K);       // cross, a typing key
    Hold(SDL_SCANCODE_RSHIFT);  // select, not one
    // The hotkey check does not take the typing key either, and the pad shows select alone.
    EXPECT_EQ(PortInput_Hotkey(KeyDown(SDL_SCANCODE_K)), 0);
    EXPECT_EQ(Buttons(Read()), 0x0001);

    // Ending text entry must not turn a letter that is still down into a button press. K counts as
    // cross, 0x4000, only after it has been released and pressed again.
    PortMko_TextMode(0);  // the letter is still held
    Release(SDL_SCANCODE_RSHIFT);
    EXPECT_EQ(Buttons(Read()), 0);
    Release(SDL_SCANCODE_K);
    EXPECT_EQ(Buttons(Read()), 0);
    Hold(SDL_SCANCODE_K);
    EXPECT_EQ(Buttons(Read()), 0x4000);
}

TEST_F(InputTest, CommunityButtonTakesClicksInsideItsBounds) {
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window *win = SDL_CreateWindow("input test", 1024, 896, 0);
    ASSERT_NE(win, nullptr) << SDL_GetError();
    // The picture fills the whole window, so there is no border to subtract from a click.
    gWorld.present[0] = 0, gWorld.present[1] = 0, gWorld.present[2] = 1024, gWorld.present[3] = 896;
    // The numbers are two corners, (100, 50) and (200, 80), not a position and a size. One unit is
    // two window pixels here, so the button covers x 200 to 400 and y 100 to 160. The edges count:
    // 400 hits, 401 misses.
    PortMko_CommunityBounds(1, 100, 50, 200, 80);
    auto click = [&](float x, float y, int button = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        e.button.windowID = SDL_GetWindowID(win);
        e.button.button = static_cast<Uint8>(button);
        e.button.x = x, e.button.y = y;
        return PortInput_MkoEvent(e);
    };
    const struct {
        float x, y;
        int button, hit;
    } cases[] = {{400, 120, SDL_BUTTON_LEFT, 1}, {398, 120, SDL_BUTTON_LEFT, 1}, {401, 120, SDL_BUTTON_LEFT, 0},
                 {200, 100, SDL_BUTTON_LEFT, 1}, {199, 100, SDL_BUTTON_LEFT, 0}, {300, 161, SDL_BUTTON_LEFT, 0},
                 {300, 120, SDL_BUTTON_RIGHT, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(click(c.x, c.y, c.button), c.hit) << c.x << "," << c.y;
        // Taking the click also clears it, so one case cannot leave a hit for the next.
        EXPECT_EQ(PortMko_CommunityTake(), c.hit) << c.x << "," << c.y;
    }
    EXPECT_EQ(PortMko_CommunityTake(), 0);
    // This click is left waiting, so that switching the button off has something to discard.
    click(300, 100);
    PortMko_CommunityBounds(0, 100, 50, 200, 80);
    EXPECT_EQ(PortMko_CommunityTake(), 0) << "an inactive button forgets its click";
    EXPECT_EQ(click(300, 100), 0);
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
}  // namespace
