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

// Console button bits of `held` (1 = pressed) and the stick directions above them.
enum : u32 {
    kPadSelect = 0x0001,
    kPadL3 = 0x0002,
    kPadR3 = 0x0004,
    kPadStart = 0x0008,
    kPadUp = 0x0010,
    kPadRight = 0x0020,
    kPadDown = 0x0040,
    kPadLeft = 0x0080,
    kPadL2 = 0x0100,
    kPadR2 = 0x0200,
    kPadL1 = 0x0400,
    kPadR1 = 0x0800,
    kPadTriangle = 0x1000,
    kPadCircle = 0x2000,
    kPadCross = 0x4000,
    kPadSquare = 0x8000,
    kPadLsLeft = 0x10000,
    kPadLsRight = 0x20000,
    kPadLsDown = 0x40000,
    kPadLsUp = 0x80000,
    kPadRsLeft = 0x100000,
    kPadRsRight = 0x200000,
    kPadRsDown = 0x400000,
    kPadRsUp = 0x800000,
};
// Game button bits of `gameHeld`.
enum : u32 {
    kGameLeft = 0x1,
    kGameRight = 0x2,
    kGameDown = 0x4,
    kGameUp = 0x8,
    kGameCircle = 0x100,
    kGameCross = 0x200,
    kGameTriangle = 0x400,
    kGameSquare = 0x800,
    kGameStart = 0x1000,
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
