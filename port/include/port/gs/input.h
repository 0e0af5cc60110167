// Host gamepads and keyboard as the console pad (port/src/gs/gs_input*.cpp): the players'
// bindings and settings, the pad list, the 18-byte pad read (declared in port/gs/gpu_services.h with
// the vibration call), overlay hot keys, rumble, the emote wheel and clash aids, the stick view
// and the online screens' text entry. Every SDL call happens after the first pad read started
// the gamepad subsystem; `PortInput_Shutdown` must run before SDL_Quit.
#pragma once
#include "port/core/types.h"

union SDL_Event;
struct SDL_Gamepad;

enum {
    kInputActions = 24,  // 16 buttons, then 8 stick directions
    kInputButtonActions = 16,
    kInputPads = 8,        // gamepads tracked at once
    kInputPadTrigL = 100,  // gamepad binding: the left trigger axis
    kInputPadTrigR = 101,
};

// ---- bindings and settings (players 0 and 1) ----
// Every accessor loads the tables once and returns the live values, which callers may change.
int *PortInput_Keys(int player);        // 24 scancodes, 0 unbound
int *PortInput_PadButtons(int player);  // 16 gamepad buttons, 100/101 triggers, -1 unbound
int *PortInput_PadSlot(int player);     // index in the connected gamepad list
int *PortInput_Deadzone(int player);    // left, right: percent 0..90, -1 raw bytes
int *PortInput_TargetStick(int player);
struct PortVibration {
    int on;
    int strength;  // 0..100
};
PortVibration *PortInput_Vibration(int player);
int *PortInput_OverlayKey();
int *PortInput_OverlayPad();
int *PortInput_ChatKey();
const char *PortInput_ActionLabel(int action);  // "" outside 0..23
// Console button bit of an action (0 for the stick directions and outside 0..23).
u32 PortInput_ActionBit(int action);
void PortInput_ResetDefaults(int player);
// Saves every binding, slot, deadzone and vibration setting of both players and writes the file.
void PortInput_Save();
// A method of 0 (none), 1 (right stick) or 2 (d-pad) is stored and written; any other only
// queries. Returns the player's method (0 for players above 1).
int PortInput_TagTargetMethod(int player, int method);
// 1 when the player's button prompts use Xbox glyphs (setting "pad_glyph_style", else the pad).
int PortInput_XboxGlyphs(int player);

// ---- window side: events and pumping (the thread that owns the window) ----
// 1 when the event toggles the overlay (the caller toggles it and passes the event no further).
int PortInput_Hotkey(const SDL_Event &event);
// 1 when an online-screen text or click event was used and must reach nobody else.
int PortInput_MkoEvent(const SDL_Event &event);
// Carries out the online screens' pending copy and paste; once per overlay frame.
void PortInput_MkoClipboard();
void PortInput_Pump();
// Stops every motor and closes the gamepads; the window calls it before SDL_Quit. Later reads
// and vibrations do nothing.
void PortInput_Shutdown();

// ---- overlay side ----
void PortInput_Swallow();      // ignore gamepads until every button is up
void PortInput_SwallowKeys();  // ignore bound keys until they are up
// A 500 ms rumble of both motors at the player's strength.
void PortInput_VibrationTest(int player);
int Port_RumbleTest();  // "QOR_RUMBLE_TEST" is set
// Sets which pads may open the emote wheel (bits 0, 1) and whether the screen is split (bit 2).
void PortInput_EmoteWheelSeats(int mask);
// 1 when the pad's wheel is open and the pad has a seat; then its slots, selection and split bit.
int PortInput_EmoteWheelView(int pad, int slots[4], int *selected, int *split);

struct PortStickView {
    int connected;
    int canVibrate;
    float raw[2][2];   // left, right stick: x, y as axis / 32767
    u8 bytes[2][2];    // the console stick bytes
    float game[2][2];  // as the game reads the bytes
    int dir[2];        // 0 none, 1 up, 2 down, 3 left, 4 right
    float trigger[2];
    int triggerHeld[2];
};
void PortInput_StickView(int player, PortStickView *view);
// The spectator camera's 7 axes from the keyboard and player 1's gamepad.
void PortInput_Spectator(float axes[7]);

// Clash options (read once; setters save and write at once).
int Port_ClashStick();
void Port_ClashStickSet(int on);
int Port_ClashSquare();
void Port_ClashSquareSet(int on);
int Port_ClashSquareX();  // quarter turns bought by one square press, x4: 4, 6, 7, 8 or 9
void Port_ClashSquareXSet(int quarters);
void Port_ClashLog(int player, const char *what, int fromInput, int total, int frame);

// ---- online screens' text entry (game thread) ----
int PortMko_Typing();
void PortMko_TextMode(int on);
int PortMko_TextRead();  // next character, 0 when none
void PortMko_Copy(const char *text);
void PortMko_Paste();      // a room code
void PortMko_PasteText();  // one word of text
void PortMko_CommunityBounds(int active, float left, float top, float right, float bottom);
int PortMko_CommunityTake();
void PortMko_OpenCommunity();

// ---- neighbours, replaceable by tests ----
struct PortInputHooks {
    u64 (*nowNs)();                 // monotonic clock
    bool (*keyDown)(int scancode);  // keyboard state, 1..511
    int (*rendererOn)();
    int (*windowFocused)();
    int (*overlayOpen)();
    int (*inputCapture)();
    int (*chatTyping)();
    int (*spectatorConsumes)();
    u32 (*spectatorFilter)(u32 buttons);
    void (*uiNotice)(const char *text);
    int (*netActive)();
    int (*netMe)();
    int (*netSpectating)();
    int (*resim)();
    int (*tagBattle)();
    int (*inBattle)();
    int (*viewedAction)(int side);  // action of the fighter the side's view follows, -1 none
    int (*sideAction)(int side);    // action of the side's own fighter, -1 none
    u32 (*gsFrame)();
    bool (*rumble)(SDL_Gamepad *pad, u16 low, u16 high, u32 ms);
    void (*presentRect)(float *x, float *y, float *w, float *h);  // game picture in window pixels
};
PortInputHooks PortInput_RealHooks();
void PortInput_SetHooksForTest(const PortInputHooks *hooks);  // null: the real ones
// The gamepad mapping file read at start ("gamecontrollerdb.txt" beside the program).
const char *PortInput_MappingPath();
// Closes every gamepad and forgets all state, bindings included (the gamepad subsystem stays up).
void PortInput_ResetForTest();
