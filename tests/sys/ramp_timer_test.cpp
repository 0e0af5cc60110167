/*
 * Checks the linear ramp, which moves a value to its target in steps of one thirtieth of a second,
 * and the timer routines, which work on register addresses in mapped memory. Floats are compared
 * by their bit patterns, so a result has to be exact. The timer cases write the count and mode
 * registers themselves, because no hardware advances them here, and the readings turn counted
 * lines into time.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "sys/ramp.h"
#include "sys/timer.h"

namespace {
constexpr f32 kTen = F32(0x41200000);

Ramp gRamp;

TEST(RampTest, OneSecondFromZeroToTenTakesThirtySteps) {
    Ramp_Start(&gRamp, kOne, kZero, kTen);
    EXPECT_EQ(gRamp.state, 0);
    EXPECT_EQ(gRamp.frames.bits, 0x41F00000u);  // 30.0
    for (int i = 1; i <= 29; i++) {
        ASSERT_EQ(Ramp_Step(&gRamp), 0) << "step " << i;
        // For values that are not negative, the bit patterns sort in the same order as the floats,
        // so integers can be compared.
        EXPECT_LE(gRamp.value.bits, kTen.bits);
    }
    EXPECT_EQ(Ramp_Step(&gRamp), 1);
    EXPECT_EQ(gRamp.value.bits, kTen.bits);
    EXPECT_EQ(Ramp_Step(&gRamp), 1);  // it does not stop itself
    EXPECT_EQ(gRamp.value.bits, kTen.bits);
}

TEST(RampTest, ADownwardRampNeverPassesItsTarget) {
    // 0.1 s is 3 frames (2.9999998 after the truncating multiply); the third step overshoots.
    Ramp_Start(&gRamp, F32(0x3DCCCCCC), kTen, kZero);
    int steps = 0;
    while (Ramp_Step(&gRamp) == 0) {
        steps++;
        // The top bit is the sign, so a negative zero would fail here too.
        EXPECT_EQ(gRamp.value.bits >> 31, 0u) << "went below zero at step " << steps;
    }
    EXPECT_EQ(gRamp.value.bits, kZero.bits);
    EXPECT_LE(steps, 3);
}

TEST(RampTest, AStoppedRampReportsFinishedAndKeepsItsValue) {
    Ramp_Start(&gRamp, kOne, kZero, kTen);
    Ramp_Step(&gRamp);
    f32 held = gRamp.value;
    Ramp_Stop(&gRamp);
    EXPECT_EQ(gRamp.state, -1);
    EXPECT_EQ(Ramp_Step(&gRamp), 1);
    EXPECT_EQ(gRamp.value.bits, held.bits);
}

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { TestMem_MapGameRegions(); }
    static volatile u32 *Reg(u32 addr) { return Port_Ptr<volatile u32>(addr); }
};

TEST_F(TimerTest, InitStartStopAndModeOperations) {
    Timer_Init(1);
    EXPECT_EQ(*Reg(0x10000810), 0x343u);
    EXPECT_EQ(*Reg(0x10000820), 0xFFFFu);
    *Reg(0x10000800) = 55;
    gTimerLines[1] = 9;
    Timer_Start(1);
    // Starting adds bit 0x80 to 0x343 and clears the count and the line total; stopping takes only
    // that bit away.
    EXPECT_EQ(Timer_GetMode(1), 0x3C3u);
    EXPECT_EQ(*Reg(0x10000800), 0u);
    EXPECT_EQ(gTimerLines[1], 0u);
    Timer_Stop(1);
    EXPECT_EQ(Timer_GetMode(1), 0x343u);

    // The operations build on each other: 0x343 & 0x0F0 is 0x040, then | 0x800 gives 0x840. An
    // unknown operation such as '+' leaves the mode alone.
    struct {
        int op;
        u32 value, want;
    } ops[] = {{'&', 0x0F0, 0x040}, {'|', 0x800, 0x840}, {'=', 0x123, 0x123}, {'+', 0xFFF, 0x123}};
    for (auto o : ops) {
        Timer_SetMode(1, o.value, o.op);
        EXPECT_EQ(Timer_GetMode(1), o.want) << static_cast<char>(o.op);
    }
    Timer_SetCompare(1, 0x1234);
    EXPECT_EQ(*Reg(0x10000820), 0x1234u);
}

TEST_F(TimerTest, OtherChannelsChangeNothingAndReadZero) {
    Timer_Init(0);
    Timer_SetCount(0, 100);
    for (int ch : {-1, 2, 3}) {
        Timer_Init(ch);
        Timer_Start(ch);
        Timer_SetCount(ch, 5);
        Timer_SetMode(ch, 0, '=');
        EXPECT_EQ(Timer_GetMode(ch), 0u);
        EXPECT_EQ(Timer_GetMicros(ch), 0u);
    }
    // Channel 0 must still have its own mode and count after the calls with bad channel numbers.
    EXPECT_EQ(Timer_GetMode(0), 0x343u);
    EXPECT_EQ(*Reg(0x10000000), 100u);
    EXPECT_EQ(Timer_Stub(), 0);
}

TEST_F(TimerTest, ReadingsCountHorizontalBlankLines) {
    Timer_Init(0);
    Timer_Start(0);
    EXPECT_EQ(Timer_GetMicros(0), 0u);  // nothing advances the count on this system
    // 15734 lines make one second.
    Timer_SetCount(0, 15734);
    EXPECT_EQ(Timer_GetMicros(0), 1000000u);
    EXPECT_EQ(Timer_GetFrames(0).bits, 0x42700000u);  // 60.0
    Timer_SetCount(0, 1);
    EXPECT_EQ(Timer_ReadMicros(0), 63u);  // 1,000,000 / 15,734 rounded down

    // A wrap adds one compare period of lines.
    Timer_SetCount(0, 0);
    Timer_SetMode(0, kTimerModeCompare, '|');
    // The sum is done in 64 bits because 65535 * 1000000 does not fit in 32; the result is
    // 4165183.
    EXPECT_EQ(Timer_GetMicros(0), 0xFFFFull * 1000000 / 15734);
    EXPECT_EQ(gTimerLines[0], 0xFFFFu);
    Timer_Reset(0);
    EXPECT_EQ(gTimerLines[0], 0u);
}
}  // namespace
