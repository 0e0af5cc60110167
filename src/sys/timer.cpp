// Hardware timers read as lines of 15,734 Hz (horizontal blanks).
#include "sys/timer.h"

// Session lifetime: zeroed when a channel starts, resets or has its count set.
u32 gTimerLines[2];

namespace {
constexpr u32 kTimerBase[2] = {0x10000000, 0x10000800};
constexpr u32 kCountReg = 0x00, kModeReg = 0x10, kCompareReg = 0x20;
constexpr u64 kLinesPerSecond = 15734;

volatile u32 *Reg(int ch, u32 reg) { return Port_Ptr<volatile u32>(kTimerBase[ch] + reg); }
bool Valid(int ch) { return ch == 0 || ch == 1; }
}  // namespace

// The compare value 0xFFFF must match the amount Timer_GetMicros adds when it sees the compare
// flag.
void Timer_Init(int ch) {
    if (!Valid(ch)) return;
    *Reg(ch, kModeReg) = kTimerModeInit;
    *Reg(ch, kCompareReg) = 0xFFFF;
}

void Timer_Start(int ch) {
    if (!Valid(ch)) return;
    *Reg(ch, kModeReg) = *Reg(ch, kModeReg) | kTimerModeCount;
    *Reg(ch, kCountReg) = 0;
    gTimerLines[ch] = 0;
}

// The count and gTimerLines are kept, so the elapsed time can still be read. Timer_Start does not
// carry on from there; it zeroes both.
void Timer_Stop(int ch) {
    if (Valid(ch)) *Reg(ch, kModeReg) = *Reg(ch, kModeReg) & ~kTimerModeCount;
}

void Timer_Reset(int ch) {
    if (!Valid(ch)) return;
    *Reg(ch, kCountReg) = 0;
    gTimerLines[ch] = 0;
}

void Timer_SetCount(int ch, u32 value) {
    if (!Valid(ch)) return;
    *Reg(ch, kCountReg) = value;
    gTimerLines[ch] = 0;
}

void Timer_SetCompare(int ch, u32 value) {
    if (Valid(ch)) *Reg(ch, kCompareReg) = value;
}

u32 Timer_GetMode(int ch) { return Valid(ch) ? *Reg(ch, kModeReg) : 0; }

// The operator is passed as a character; one other than these three leaves the register alone.
void Timer_SetMode(int ch, u32 value, int op) {
    if (!Valid(ch)) return;
    volatile u32 *mode = Reg(ch, kModeReg);
    switch (op) {
    case '&': *mode = *mode & value; break;
    case '|': *mode = *mode | value; break;
    case '=': *mode = value; break;
    default: break;
    }
}

u64 Timer_GetMicros(int ch) {
    if (!Valid(ch)) return 0;
    u32 count = *Reg(ch, kCountReg);
    volatile u32 *mode = Reg(ch, kModeReg);
    if (*mode & kTimerModeCompare) {
        // Reading the time changes state: a set compare flag adds 65,535 lines, about 4.17
        // seconds, to the running total.
        gTimerLines[ch] += 0xFFFF;
        // On the console writing the flag back clears it; here the register is plain memory.
        *mode = *mode | kTimerModeCompare;
    }
    // Multiplying first in 64 bits keeps the fraction: one line gives 63 microseconds, and 15,734
    // lines give exactly 1,000,000.
    return (static_cast<u64>(gTimerLines[ch]) + count) * 1000000u / kLinesPerSecond;
}

u64 Timer_ReadMicros(int ch) { return Timer_GetMicros(ch); }

f32 Timer_GetFrames(int ch) {
    u64 micros = Timer_GetMicros(ch);
    // Frames at 60 per second: 500,000 microseconds give 30.0. Only the low 32 bits of the product
    // are kept, so the result starts again from zero after about 71.6 seconds.
    return f32::fromUint(static_cast<u32>(micros * 60)) / F32(0x49742400);  // 1,000,000.0
}

int Timer_Stub() { return 0; }
