// Host input tests: SDL virtual gamepads under the dummy video driver, a keyboard the test
// holds keys on, a clock the test moves, and the neighbours (overlay, session, battle) as plain
// values. Pads are read through the console's scePad2Read.
#pragma once
#include <SDL3/SDL.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/console/console_pad.h"
#include "port/gs/input.h"

using Packet = std::array<u8, kPadPacketSize>;

struct RumbleCall {
    u64 atMs;
    u16 low, high;
    u32 ms;
};

// What the neighbours report; the fixture resets it for every test.
struct InputWorld {
    u64 nowNs = 1000000000;  // 1 s: press ages and rumble stamps are never 0
    std::set<int> keys;
    int focused = 1, overlay = 0, capture = 0, chat = 0, spectator = 0;
    int netActive = 0, netMe = 0, inBattle = 0, tagBattle = 0;
    int viewedAction = -1, sideAction = -1;
    u32 gsFrame = 0;
    bool fakeRumble = false;  // record instead of calling SDL
    u64 rumbleCostNs = 0;     // each recorded command moves the clock this far
    std::vector<RumbleCall> rumbles;
    std::vector<std::string> notices;
    float present[4] = {0, 0, 512, 448};
};
extern InputWorld gWorld;

// A virtual joystick: by default a gamepad with SDL's 26 buttons and 6 axes in SDL's order.
class VirtualPad {
public:
    explicit VirtualPad(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMEPAD, int axes = 6, int buttons = 26, int hats = 0,
                        u16 vendor = 0, u16 product = 0);
    ~VirtualPad();
    void Button(int b, bool down);
    void Axis(int a, int value);
    SDL_JoystickID id() const { return id_; }
    std::vector<std::pair<u16, u16>> motors;  // every rumble SDL handed to the pad

private:
    SDL_JoystickID id_ = 0;
    SDL_Joystick *joy_ = nullptr;
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // As a new process for the input module (pads reopened, settings and switches looked up again).
    void Restart();
    // Settings file contents for this test (before the first read); empty: no file.
    void Settings(const std::string &text);
    Packet Read(int socket = 0);
    u16 Buttons(const Packet &p) { return static_cast<u16>(~(p[0] | p[1] << 8)); }
    void Hold(int scancode) { gWorld.keys.insert(scancode); }
    void Release(int scancode) { gWorld.keys.erase(scancode); }
    void AdvanceMs(u64 ms) { gWorld.nowNs += ms * 1000000; }
    static SDL_Event KeyDown(int scancode, bool repeat = false);
    static SDL_Event PadButton(SDL_JoystickID id, int button, bool down);
    std::string dir, settingsPath;
};
