// Internals shared by the host input's files (gs_input*.cpp); other modules use port/gs/input.h.
#pragma once
#include <SDL3/SDL.h>

#include "port/gs/input.h"

// Console button bits (active high in the working mask; the packet stores them inverted).
enum : u32 {
    kBtnSelect = 0x0001,
    kBtnL3 = 0x0002,
    kBtnR3 = 0x0004,
    kBtnStart = 0x0008,
    kBtnUp = 0x0010,
    kBtnRight = 0x0020,
    kBtnDown = 0x0040,
    kBtnLeft = 0x0080,
    kBtnL2 = 0x0100,
    kBtnR2 = 0x0200,
    kBtnL1 = 0x0400,
    kBtnR1 = 0x0800,
    kBtnTriangle = 0x1000,
    kBtnCircle = 0x2000,
    kBtnCross = 0x4000,
    kBtnSquare = 0x8000,
};

struct InputAction {
    const char *name, *label;
    u32 bit;
    int key;  // SDL scancode, 0 none
    int pad;  // SDL gamepad button, 100/101 triggers, -1 none
};
extern const InputAction kInputActionTable[kInputActions];
enum { kActLsUp = 16, kActRsUp = 20, kActTriangle = 7 };

// One player's bindings and settings (gs_input_bind.cpp), loaded once.
struct InputPlayer {
    int keys[kInputActions];
    int padBtn[kInputButtonActions];
    int padSlot;
    int deadzone[2];
    int targetStick;
    int tagTargetMethod;
    PortVibration vib;
    // Pad read latches (game thread): stick target present, d-pad left/right held.
    int targetLatch;
    int dpadHeld;
};
InputPlayer &Input_Player(int player);  // player 0 or 1, loaded
int Input_OverlayKey();
int Input_OverlayPad();
void Input_BindReset();

// Devices and reads (gs_input.cpp).
extern PortInputHooks gInputHooks;
u64 Input_NowMs();
bool Input_Started();
// Held while the pad list is used; the game thread's reads, the overlay's views and shutdown.
void Input_LockDevices();
void Input_UnlockDevices();
bool Input_KeysSwallowed();
bool Input_PadsSwallowed();
SDL_Gamepad *Input_PadOf(int player);
bool Input_PadIsOpen(SDL_Gamepad *pad);
void Input_StopAllMotors();
// Stick axes to console bytes with a deadzone in percent (-1: the raw axis).
void Input_StickBytes(int x, int y, int deadzone, u8 out[2]);
// Scancodes that type text: 4..56 but Tab, and the keypad 84..99.
bool Input_TypingKey(int scancode);
int Input_LocalSide(int socket);

struct InputScriptPress {
    u32 frame;
    u32 bit;
};
// "QOR_PAD": "frame:button,..." up to the first bad item; returns the presses stored (<= max).
int Input_ParseScript(const char *text, InputScriptPress *out, int max);

// Aids inside the read (gs_input_aids.cpp).
int Input_EmoteWheel(int pad, u32 &buttons, u8 &x, u8 &y, bool focused);
void Input_ClashStick(int socket, u32 &buttons, u8 &lx, u8 &ly);
void Input_ClashSquare(int socket, u32 &buttons, u8 &lx, u8 &ly);
// Direction of two stick bytes: 0 up, 1 right, 2 down, 3 left, -1 none (threshold t).
int Input_EmoteSlot(int x, int y, int t);
// The game's reading of two stick bytes and its direction (0 none, 1 up, 2 down, 3 left, 4 right).
void Input_GameStick(const u8 bytes[2], float out[2], int *dir);
void Input_AidsReset();

// Rumble (gs_input_rumble.cpp).
void Input_RumbleReset();

// Text entry (gs_input_text.cpp).
bool Input_Typing();
// Clipboard paste rules: the characters pushed, at most 48, into `out` (room for 49).
int Input_PasteCode(const char *text, char *out);
int Input_PasteText(const char *text, char *out);
void Input_TextReset();
