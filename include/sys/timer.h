// The console's hardware timers 0 and 1: count, mode and compare registers in the hardware
// register region. Nothing on this system advances a count: it holds what the game writes.
// Other channel numbers change nothing and read 0.
#pragma once
#include "port/fpu/f32.h"

enum : u32 {
    kTimerModeInit = 0x343,     // horizontal-blank clock, zero at compare, both interrupts on
    kTimerModeCount = 0x80,     // counting on
    kTimerModeCompare = 0x400,  // the count reached the compare value
};

// Lines counted before each wrap, per channel.
extern u32 gTimerLines[2];

void Timer_Init(int ch);
void Timer_Start(int ch);
void Timer_Stop(int ch);
void Timer_Reset(int ch);
void Timer_SetCount(int ch, u32 value);
void Timer_SetCompare(int ch, u32 value);
u32 Timer_GetMode(int ch);
// op is '&', '|' or '=' applied to the mode register; any other op changes nothing.
void Timer_SetMode(int ch, u32 value, int op);
u64 Timer_GetMicros(int ch);
u64 Timer_ReadMicros(int ch);
f32 Timer_GetFrames(int ch);  // at 60 frames a second
int Timer_Stub();
