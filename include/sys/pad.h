// Pads, button repeat and the missing-controller notice. Two `Pad` records (port 0, port 1)
// are rebuilt once per frame from the console pad packets; online play writes remote inputs
// into the same records, so their layout is fixed.
#pragma once
#include <cstddef>

#include "port/core/types.h"
#include "port/fpu/f32.h"

struct Pad {
    u8 work[256];  // the pad library's work area for this port
    s32 socket;
    s32 state;  // scePad2GetState this frame (1: ready)
    s32 phase;  // 0 vibration profile, 1 button profile, 2 read
    u8 profile[4];
    s32 profileSize;
    u8 data[18];  // the raw packet
    s32 dataSize;
    u16 vibData;  // level * 2 + small-motor bit
    u8 vibProfile[2];
    f32 left[2];  // sticks in -1..1 after the dead zone
    f32 right[2];
    s32 unk140, unk144;
    u32 held, prev, pressed, repeat;
    s32 repeatTimer;
    u32 repeatLast;
    f32 vibPower;  // large motor, 0..1, cleared after sending
    s32 vibSmall;
    u8 unk168[24];
    s32 status;  // 0 connected, 255 none
    s32 lastStatus;
    u32 gameHeld, gamePressed, gameRepeat;
    s32 gameRepeatTimer;
    u32 gameRepeatLast;
    s32 repeatDelay, repeatInterval;
    f32 gameLeft[2], gameRight[2];
    u8 unk1B4[12];
};
static_assert(sizeof(Pad) == 448);
static_assert(offsetof(Pad, data) == 276 && offsetof(Pad, vibData) == 300 && offsetof(Pad, left) == 0x130);
static_assert(offsetof(Pad, held) == 0x148 && offsetof(Pad, vibPower) == 0x160 && offsetof(Pad, status) == 0x180);
static_assert(offsetof(Pad, gameHeld) == 0x188 && offsetof(Pad, gameLeft) == 0x1A4);

extern Pad gPad[2];

// Console bits of `held` (1 = pressed): the sixteen buttons, then the stick directions above them.
// X(bit, name) gives kPad<name>.
// clang-format off
#define PAD_BIT_LIST(X) \
    X(0x0001, Select) \
    X(0x0002, L3) \
    X(0x0004, R3) \
    X(0x0008, Start) \
    X(0x0010, Up) \
    X(0x0020, Right) \
    X(0x0040, Down) \
    X(0x0080, Left) \
    X(0x0100, L2) \
    X(0x0200, R2) \
    X(0x0400, L1) \
    X(0x0800, R1) \
    X(0x1000, Triangle) \
    X(0x2000, Circle) \
    X(0x4000, Cross) \
    X(0x8000, Square) \
    X(0x10000, LsLeft) \
    X(0x20000, LsRight) \
    X(0x40000, LsDown) \
    X(0x80000, LsUp) \
    X(0x100000, RsLeft) \
    X(0x200000, RsRight) \
    X(0x400000, RsDown) \
    X(0x800000, RsUp)
// clang-format on

enum PadBit : u32 {
#define PAD_BIT_ENUM(bit, name) kPad##name = bit,
    PAD_BIT_LIST(PAD_BIT_ENUM)
#undef PAD_BIT_ENUM
};
// The sixteen buttons of the packet's button word, without the stick directions.
inline constexpr u32 kPadButtons = 0xFFFF;

// Game bits of `gameHeld`, `gamePressed` and `gameRepeat`: X(bit, name, the `held` bit it copies)
// gives kGame<name>. The d-pad is copied twice (Left..Up and LeftAlt..UpAlt, which menus read as a
// second direction source); bit 20 copies nothing and is never set; the left stick never reaches
// the game mask.
// clang-format off
#define PAD_GAME_LIST(X) \
    X(0x1, Left, kPadLeft) \
    X(0x2, Right, kPadRight) \
    X(0x4, Down, kPadDown) \
    X(0x8, Up, kPadUp) \
    X(0x10, RsLeft, kPadRsLeft) \
    X(0x20, RsRight, kPadRsRight) \
    X(0x40, RsDown, kPadRsDown) \
    X(0x80, RsUp, kPadRsUp) \
    X(0x100, Circle, kPadCircle) \
    X(0x200, Cross, kPadCross) \
    X(0x400, Triangle, kPadTriangle) \
    X(0x800, Square, kPadSquare) \
    X(0x1000, Start, kPadStart) \
    X(0x2000, Select, kPadSelect) \
    X(0x4000, L1, kPadL1) \
    X(0x8000, L2, kPadL2) \
    X(0x10000, R1, kPadR1) \
    X(0x20000, R2, kPadR2) \
    X(0x40000, L3, kPadL3) \
    X(0x80000, R3, kPadR3) \
    X(0x100000, Bit20, PadBit{}) \
    X(0x200000, LeftAlt, kPadLeft) \
    X(0x400000, RightAlt, kPadRight) \
    X(0x800000, DownAlt, kPadDown) \
    X(0x1000000, UpAlt, kPadUp)
// clang-format on

enum PadGameBit : u32 {
#define PAD_GAME_ENUM(bit, name, from) kGame##name = bit,
    PAD_GAME_LIST(PAD_GAME_ENUM)
#undef PAD_GAME_ENUM
};

// Start-up list steps: the pad library and both pad records; the missing-controller watch.
void Pad_Init();
void Pad_Update();
// The game-level buttons newly pressed on pad 0 or 1 in this frame (the record's gamePressed).
u32 Pad_GamePressed(int pad);
void Pad_UpdateGameButtons(Pad *pad);
u32 Pad_CalcRepeat(u32 held, u32 pressed, s32 *timer, u32 *last, s32 delay, s32 interval);
void Pad_SetRepeat(int delay, int interval);
int Pad_IsHeld(const Pad *pad, u32 mask);
int Pad_IsPressed(const Pad *pad, u32 mask);
int Pad_IsRepeat(const Pad *pad, u32 mask);
int Pad_TestMask(u32 bits, u32 mask);
void Pad_GetSticks(const Pad *pad, f32 *left, f32 *right);
int Pad_GetStatus(const Pad *pad);
int Pad_GetLastStatus(const Pad *pad);
int Pad_IsDigitalOnly(const Pad *pad);
f32 Pad_StickToFloat(int raw, int deadzone);
void Pad_Reset(Pad *pad);
void Pad_AddVibration(Pad *pad, int small, f32 power);
void Pad_SendActuator(Pad *pad);
void Pad_GetVibProfile(Pad *pad);
void Pad_Stub0();
void Pad_Stub1();
void Pad_Stub2();
void Pad_Stub3();

// The missing-controller watch (40 bytes from the game heap).
struct PadWatch {
    s32 stable[2];
    s32 raw[2];
    s32 settle[2];
    s32 watched[2];
    s32 disabled;
    s32 message;  // -1 none, 0 controller 1 missing, 1 controller 2 missing, 2 both
};
static_assert(sizeof(PadWatch) == 40);
extern GamePtr<PadWatch> gPadWatch;

void PadWatch_Init();
void PadWatch_Term();
int PadWatch_SetEnabled(int enable);
// Once per frame from the frame end: follows the controllers and draws the notice.
void PadWatch_Update();
void PadWatch_Draw();
void PadWatch_DrawMessage();
int PadWatch_IsConnected(int port);
int PadWatch_GetMissing(int *port);
int PadWatch_IsPortMissing(int port);
// 1 while the current screen needs both controllers (a split-screen battle, two-player menus).
int PadWatch_TwoNeeded();

void Pad_ResetForTest();
