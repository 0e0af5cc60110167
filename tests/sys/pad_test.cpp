// The pad records from scripted pad packets: sticks and their dead zone, button and game masks,
// auto-repeat, vibration levels and the missing-controller watch.
#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "menu/core/progress.h"
#include "port/console/console_pad.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {
// The packet each socket reads next.
std::array<std::array<u8, kPadPacketSize>, 4> sPackets;

// The packets stay as the test left them, so a button or stick holds its value over later frames
// until it is written again. The mask keeps the index within the four packets.
int ScriptedRead(int socket, u8 *packet) {
    memcpy(packet, sPackets[static_cast<size_t>(socket) & 3].data(), kPadPacketSize);
    return kPadPacketSize;
}

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        // sPackets outlives each test, so it goes back to neutral here, before the updates below
        // read it; otherwise a button held at the end of one test would still be down in the next.
        for (auto &p : sPackets) memcpy(p.data(), kPadNeutral, kPadPacketSize);
        // Static, so that the address handed over stays valid after SetUp returns.
        static const PortPadSources sources = {[] { return 0; }, nullptr, ScriptedRead};
        Port_PadSetSourcesForTest(&sources);
        Pad_ResetForTest();
        Pad_Init();
        // Two frames to get through the vibration and button profile phases.
        Pad_Update();
        Pad_Update();
    }
    void TearDown() override {
        Port_PadResetForTest();
        Pad_ResetForTest();
    }
    // Looks the socket up through gPad, so it needs the records that Pad_Init set up, and masks it
    // as ScriptedRead does so that both reach the same packet.
    u8 *Packet(int port) { return sPackets[static_cast<size_t>(gPad[port].socket) & 3].data(); }
    // Buttons as the packet holds them: a bit is 0 while pressed.
    void Press(int port, u32 buttons) {
        // Writes the whole button state: whatever is missing from `buttons` is released. Cross is
        // bit 14 (0x4000), which gives the bytes 0xFF and 0xBF. Bits from 16 up, the stick
        // directions, don't fit in the two bytes and are dropped.
        Packet(port)[0] = static_cast<u8>(~buttons);
        Packet(port)[1] = static_cast<u8>(~buttons >> 8);
    }
};

struct StickCase {
    u8 raw;
    f32 want;
};

class PadStickTest : public PadTest, public ::testing::WithParamInterface<StickCase> {};

// Centre, inside the dead zone, its first step out, both ends, and a value in between.
INSTANTIATE_TEST_SUITE_P(Bytes, PadStickTest,
                         ::testing::Values(StickCase{128, kZero}, StickCase{177, kZero},
                                           StickCase{178, kHalf / F32(0x429B0000)}, StickCase{255, kOne},
                                           StickCase{0, kMinusOne}, StickCase{200, F32(0x41B40000) / F32(0x429B0000)}));

TEST_P(PadStickTest, EveryStickByteGoesThroughTheDeadZone) {
    // One axis at a time (bytes 2 to 5: right x, right y, left x, left y), the others centred.
    for (int byte = 2; byte < 6; byte++) {
        // Puts the axis of the previous round back to the centre, so only one byte is off it.
        memcpy(Packet(0), kPadNeutral, 6);
        Packet(0)[byte] = GetParam().raw;
        Pad_Update();
        // Listed in packet order, so byte - 2 is the index of the moved axis. The comparison is on
        // bits: a negative zero on a centred axis would fail.
        f32 axes[4] = {gPad[0].right[0], gPad[0].right[1], gPad[0].left[0], gPad[0].left[1]};
        for (int a = 0; a < 4; a++)
            EXPECT_EQ(axes[a].bits, a == byte - 2 ? GetParam().want.bits : 0u) << "byte " << byte << " axis " << a;
    }
}

// Both axes at full would have length 1.414, so each is scaled to about 0.707; the bounds are
// 0.703125 and 0.7109375. The whole `held` word is compared, which also shows that no right
// direction is set beside down.
TEST_F(PadTest, CornerStickIsNormalisedAndPicksTheVerticalDirectionOnATie) {
    Packet(0)[4] = Packet(0)[5] = 255;
    Pad_Update();
    EXPECT_EQ(gPad[0].left[0].bits, gPad[0].left[1].bits);
    EXPECT_TRUE(gPad[0].left[0] < F32(0x3F360000) && gPad[0].left[0] > F32(0x3F340000)) << "about 0.707";
    EXPECT_EQ(gPad[0].held, kPadLsDown);
    EXPECT_EQ(gPad[0].gameHeld, 0u) << "the left stick does not reach the game mask";
}

TEST_F(PadTest, HeldCrossPressesOnceAndRepeatsAfterTheDelay) {
    Press(0, kPadCross);
    std::vector<int> pressed, repeats;
    for (int frame = 0; frame < 30; frame++) {
        Pad_Update();
        EXPECT_EQ(gPad[0].gameHeld, kGameCross);
        if (gPad[0].gamePressed & kGameCross) pressed.push_back(frame);
        if (gPad[0].gameRepeat & kGameCross) repeats.push_back(frame);
    }
    EXPECT_EQ(pressed, (std::vector<int>{0}));
    // The press itself counts as a repeat, the next comes 21 frames later, then one every second
    // frame.
    EXPECT_EQ(repeats, (std::vector<int>{0, 21, 23, 25, 27, 29}));
    // Reads the state left by the last update, so it relies on the loop ending on a repeat frame.
    EXPECT_EQ(gPad[0].repeat & kPadCross, kPadCross) << "the console mask repeats alike on frame 29";
}

TEST_F(PadTest, ASecondButtonRestartsTheDelayAndIsPressedAtOnce) {
    Press(0, kPadCircle);
    // These are frames 0 to 24, so square arrives on frame 25, where a button held alone would
    // repeat. Only square may show in gameRepeat then: circle's own repeat is dropped by the
    // restart.
    for (int frame = 0; frame < 25; frame++) Pad_Update();
    Press(0, kPadCircle | kPadSquare);
    Pad_Update();
    EXPECT_EQ(gPad[0].gamePressed, kGameSquare);
    EXPECT_EQ(gPad[0].gameRepeat, kGameSquare);
    std::vector<int> repeats;
    for (int frame = 1; frame < 24; frame++) {
        Pad_Update();
        if (gPad[0].gameRepeat) repeats.push_back(frame);
    }
    EXPECT_EQ(repeats, (std::vector<int>{21, 23}));
}

TEST_F(PadTest, GameMaskCopiesTheDpadTwiceAndMapsEveryButton) {
    struct Case {
        u32 held, game;
    };
    for (Case c :
         {Case{kPadLeft, kGameLeft | kGameLeftAlt}, Case{kPadRight, kGameRight | kGameRightAlt},
          Case{kPadDown, kGameDown | kGameDownAlt}, Case{kPadUp, kGameUp | kGameUpAlt}, Case{kPadCircle, kGameCircle},
          Case{kPadCross, kGameCross}, Case{kPadTriangle, kGameTriangle}, Case{kPadSquare, kGameSquare},
          Case{kPadStart, kGameStart}, Case{kPadSelect, kGameSelect}, Case{kPadL1, kGameL1}, Case{kPadL2, kGameL2},
          Case{kPadR1, kGameR1}, Case{kPadR2, kGameR2}, Case{kPadL3, kGameL3}, Case{kPadR3, kGameR3}}) {
        // No release is needed between cases, since Press replaces the previous button.
        Press(0, c.held);
        Pad_Update();
        EXPECT_EQ(gPad[0].held, c.held);
        EXPECT_EQ(gPad[0].gameHeld, c.game) << std::hex << c.held;
    }
}

// Game code, recorded replays and online packets depend on these positions: each list in bit order.
TEST(PadBits, NamesKeepTheirBitPositions) {
    // The index in the list is the expected bit, so a name put in the middle would shift all those
    // after it. Bit 20 has its own entry to keep the second d-pad copy at bits 21 to 24.
    const u32 game[] = {kGameLeft,     kGameRight,   kGameDown,     kGameUp,      kGameRsLeft,
                        kGameRsRight,  kGameRsDown,  kGameRsUp,     kGameCircle,  kGameCross,
                        kGameTriangle, kGameSquare,  kGameStart,    kGameSelect,  kGameL1,
                        kGameL2,       kGameR1,      kGameR2,       kGameL3,      kGameR3,
                        kGameBit20,    kGameLeftAlt, kGameRightAlt, kGameDownAlt, kGameUpAlt};
    const u32 console[] = {kPadSelect,   kPadL3,     kPadR3,     kPadStart,   kPadUp,     kPadRight,
                           kPadDown,     kPadLeft,   kPadL2,     kPadR2,      kPadL1,     kPadR1,
                           kPadTriangle, kPadCircle, kPadCross,  kPadSquare,  kPadLsLeft, kPadLsRight,
                           kPadLsDown,   kPadLsUp,   kPadRsLeft, kPadRsRight, kPadRsDown, kPadRsUp};
    for (size_t i = 0; i < std::size(game); i++) EXPECT_EQ(game[i], 1u << i) << "game bit " << i;
    for (size_t i = 0; i < std::size(console); i++) EXPECT_EQ(console[i], 1u << i) << "console bit " << i;
}

// The word sent holds the strong level, 0 to 127, shifted up by one, with the small motor in bit
// 0. Requests within a frame add up: 0.7 twice is 1.4, capped to 1.0, so 127 * 2 = 254.
struct VibCase {
    std::vector<u32> powers;  // f32 bits asked for in one frame
    int small;
    u16 want;
};

class PadVibrationTest : public PadTest, public ::testing::WithParamInterface<VibCase> {};

INSTANTIATE_TEST_SUITE_P(Levels, PadVibrationTest,
                         ::testing::Values(VibCase{{0x3E99999A}, 0, 38 * 2},               // 0.3: 38.1
                                           VibCase{{0x3F333333, 0x3F333333}, 0, 127 * 2},  // capped at 1.0
                                           VibCase{{0x3F800000}, 1, 127 * 2 + 1}, VibCase{{}, 1, 1},
                                           VibCase{{}, 0, 0}));

TEST_P(PadVibrationTest, LevelIsSentForTheFrameItWasAskedIn) {
    for (u32 p : GetParam().powers) Pad_AddVibration(&gPad[1], 0, F32(p));
    // The power is zero on purpose: asking is enough to set the small motor's bit.
    if (GetParam().small) Pad_AddVibration(&gPad[1], 1, kZero);
    Pad_Update();
    EXPECT_EQ(gPad[1].vibData, GetParam().want);
    Pad_Update();
    EXPECT_EQ(gPad[1].vibData, 0) << "nothing is sent unless asked again";
}

TEST_F(PadTest, DigitalOnlyProfileReadsAsNoController) {
    static const u8 kDigital[4] = {0xF9, 0xFF, 0, 0};
    memcpy(gPad[0].profile, kDigital, 4);
    // Cross is down in the packet, so an empty `held` and neutral data show that the packet was
    // not used.
    Press(0, kPadCross);
    Pad_Update();
    EXPECT_EQ(gPad[0].status, 255);
    EXPECT_EQ(gPad[0].held, 0u);
    EXPECT_EQ(gPad[0].phase, 2) << "the phase is kept";
    EXPECT_EQ(memcmp(gPad[0].data, kPadNeutral, 6), 0);
}

TEST_F(PadTest, MissingControllerNoticeSettlesAfterSevenFrames) {
    PadWatch_Init();
    std::vector<int> messages;
    for (int frame = 0; frame < 20; frame++) {
        // Set by hand with no Pad_Update in the loop, as that would work out the status again from
        // the packet.
        gPad[0].status = frame < 10 ? 255 : 0;  // port 0 away for ten frames
        PadWatch_Update();
        messages.push_back(gPadWatch->message);
    }
    std::vector<int> want(20, -1);
    // A change must last past seven frames, both ways: away from frame 0 shows at frame 7, back
    // from frame 10 clears at frame 17.
    for (int f = 7; f < 17; f++) want[static_cast<size_t>(f)] = 0;
    EXPECT_EQ(messages, want);
    int port = -1;
    gPad[0].status = 255;
    // Eight updates are the fewest that bring the notice up again.
    for (int frame = 0; frame < 8; frame++) PadWatch_Update();
    EXPECT_EQ(PadWatch_GetMissing(&port), 1);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(PadWatch_IsPortMissing(0), 1);
    EXPECT_EQ(PadWatch_IsPortMissing(1), 0);
    // Port 0 is still away, yet the notice goes on the very next update, without the seven frames
    // of settling.
    PadWatch_SetEnabled(0);
    PadWatch_Update();
    EXPECT_EQ(gPadWatch->message, -1) << "loading loops show no notice";
    PadWatch_Term();
}

// Outside a battle the two-player versus selects (progress modes 39 and 40) want controller 2 as
// well; other modes, and one-player versus, want only controller 1.
TEST_F(PadTest, TwoPlayerVersusSelectsWantBothControllers) {
    const GAddr rec = Heap_Alloc(sizeof(ViewProgress), 16, 0, kHeapAny);
    ASSERT_NE(rec, 0u);
    const GamePtr<ViewProgress> saved = gProgress;
    gProgress = GamePtr<ViewProgress>{rec};
    struct Case {
        s32 mode, versusKind;
        int message;
    };
    // The message is the index of the missing port, so 1 means controller 2. Kinds 0 and 2 and the
    // neighbouring modes 38 and 41 check the edges of the rule.
    const Case cases[] = {{39, 1, 1}, {40, 1, 1}, {39, 0, -1}, {40, 2, -1}, {38, 1, -1}, {41, 1, -1}};
    for (const Case &c : cases) {
        std::memset(gProgress.get(), 0, sizeof(ViewProgress));
        gProgress->mode = c.mode;
        gProgress->unk620 = c.versusKind;
        PadWatch_Init();
        // Ten frames outlast the settling time, so -1 means that controller 2 is not wanted, not
        // that the notice is still to come.
        for (int frame = 0; frame < 10; frame++) {
            gPad[0].status = 0;
            gPad[1].status = 255;  // controller 2 away
            PadWatch_Update();
        }
        EXPECT_EQ(gPadWatch->message, c.message) << "mode " << c.mode << ", versus kind " << c.versusKind;
        PadWatch_Term();
    }
    // The old pointer goes back before the record is freed, so gProgress never refers to freed
    // memory.
    gProgress = saved;
    Heap_Free(rec);
}
}  // namespace
