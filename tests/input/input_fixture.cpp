/*
 * Fakes the world around the input module, so tests can drive it without a window or a real
 * controller. The hook table kHooks answers mostly from the global gWorld, and VirtualPad attaches
 * an SDL joystick whose rumble callback records what reaches its motors. SetUp resets gWorld,
 * starts SDL's gamepad subsystem and then installs the hooks; a test changes gWorld or a pad and
 * looks at the next packet from Read(). Switches and settings are cached, so they are changed
 * through Settings() or followed by a reset.
 */
#include "input_fixture.h"

#include <cstdlib>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "support/test_support.h"

InputWorld gWorld;

namespace {
u64 Now() { return gWorld.nowNs; }
bool KeyDown(int sc) { return gWorld.keys.count(sc) != 0; }
int One() { return 1; }
int Focused() { return gWorld.focused; }
int Overlay() { return gWorld.overlay; }
int Capture() { return gWorld.capture; }
int Chat() { return gWorld.chat; }
int Spectator() { return gWorld.spectator; }
u32 SpectatorFilter(u32 b) { return gWorld.spectator ? b & 0x9 : b; }
void Notice(const char *t) { gWorld.notices.push_back(t); }
int NetActive() { return gWorld.netActive; }
int NetMe() { return gWorld.netMe; }
int Zero() { return 0; }
int TagBattle() { return gWorld.tagBattle; }
int InBattle() { return gWorld.inBattle; }
int ViewedAction(int) { return gWorld.viewedAction; }
int SideAction(int) { return gWorld.sideAction; }
u32 GsFrame() { return gWorld.gsFrame; }
// The stamp is taken before the clock moves, so atMs is when the command began. A caller that
// reads Now() on both sides of the call sees it take rumbleCostNs.
bool Rumble(SDL_Gamepad *pad, u16 low, u16 high, u32 ms) {
    if (!gWorld.fakeRumble) return SDL_RumbleGamepad(pad, low, high, ms);
    gWorld.rumbles.push_back({gWorld.nowNs / 1000000, low, high, ms});
    gWorld.nowNs += gWorld.rumbleCostNs;
    return true;
}
void Present(float *x, float *y, float *w, float *h) {
    *x = gWorld.present[0], *y = gWorld.present[1], *w = gWorld.present[2], *h = gWorld.present[3];
}

// Positional: the order must follow the members of PortInputHooks. Many entries share the type
// int(), so two swapped names would still compile.
const PortInputHooks kHooks = {Now,       KeyDown,         One,          Focused,    Overlay, Capture, Chat,
                               Spectator, SpectatorFilter, Notice,       NetActive,  NetMe,   Zero,    Zero,
                               TagBattle, InBattle,        ViewedAction, SideAction, GsFrame, Rumble,  Present};

bool SDLCALL PadRumble(void *user, Uint16 low, Uint16 high) {
    static_cast<VirtualPad *>(user)->motors.emplace_back(low, high);
    return true;
}
}  // namespace

VirtualPad::VirtualPad(SDL_JoystickType type, int axes, int buttons, int hats, u16 vendor, u16 product) {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = static_cast<Uint16>(type);
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = "Virtual pad";
    // SDL hands this pointer back to PadRumble, so the object must stay at one address while it is
    // attached.
    desc.userdata = this;
    desc.Rumble = PadRumble;
    id_ = SDL_AttachVirtualJoystick(&desc);
    EXPECT_NE(id_, 0u) << SDL_GetError();
    joy_ = SDL_OpenJoystick(id_);
}

VirtualPad::~VirtualPad() {
    if (joy_) SDL_CloseJoystick(joy_);
    SDL_DetachVirtualJoystick(id_);
}

void VirtualPad::Button(int b, bool down) {
    SDL_SetJoystickVirtualButton(joy_, b, down);
    // SDL applies values set on a virtual joystick at the next update; without this a following
    // read could see the old state.
    SDL_UpdateJoysticks();
}

void VirtualPad::Axis(int a, int value) {
    SDL_SetJoystickVirtualAxis(joy_, a, static_cast<Sint16>(value));
    SDL_UpdateJoysticks();
}

void InputTest::SetUp() {
    Test_ClearSwitches();
    gWorld = InputWorld();
    dir = Test_TempDir("input");
    settingsPath = dir + "/qor_settings.txt";
    Settings("");
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
    PortInput_ResetForTest();
    PortInput_SetHooksForTest(&kHooks);
    Port_PadResetForTest();
}

// gWorld and the cached settings file stay as they are; a test that changes the file also needs
// Settings() or Port_SettingsResetForTest().
void InputTest::Restart() {
    Port_EnvResetForTest();
    PortInput_ResetForTest();
    PortInput_SetHooksForTest(&kHooks);
}

void InputTest::TearDown() {
    PortInput_ResetForTest();
    Port_PadResetForTest();
    SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    Test_ClearSwitches();
    Port_SettingsResetForTest();
}

void InputTest::Settings(const std::string &text) {
    Test_WriteFile(settingsPath, text);
    setenv("QOR_SETTINGS", settingsPath.c_str(), 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
}

Packet InputTest::Read(int socket) {
    // Button bits are active low, so a read that fills nothing in leaves zeros, which Buttons()
    // turns into 0xFFFF, everything pressed.
    Packet p{};
    scePad2Read(socket, p.data());
    return p;
}

SDL_Event InputTest::KeyDown(int scancode, bool repeat) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.repeat = repeat;
    e.key.down = true;
    return e;
}

// Builds the event and nothing more: the pad's own state changes through VirtualPad::Button, and
// tests of combos need both.
SDL_Event InputTest::PadButton(SDL_JoystickID id, int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.which = id;
    e.gbutton.button = static_cast<Uint8>(button);
    e.gbutton.down = down;
    return e;
}
