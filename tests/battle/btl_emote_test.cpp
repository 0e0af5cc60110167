// The emote wheel: starting and stopping from the chord, the pose frame and which seats may open
// the wheel.
#include <vector>

#include <gtest/gtest.h>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "btl_char_fixture.h"
#include "port/pacing/vblank.h"

namespace {

// Both bits are needed: the HalfAChordIsNothing row presses 0x4000 and 0x1 separately and neither
// starts an emote.
constexpr u32 kChord = 0x4001;

class EmoteWheelTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        BtlEmote_Reset();
    }
    void TearDown() override {
        // The emote state and the game speed outlive a test, so both are put back; EmoteRateTest
        // can leave the speed at 50 or 200.
        BtlEmote_Reset();
        Port_GameSpeedSet(100);
        BtlCharTest::TearDown();
    }
    // Gives the number of the emote running on the object, or 0, as BtlEmote_Frame returns it; the
    // frame is discarded.
    static int Running(int obj) {
        f32 f;
        return BtlEmote_Frame(obj, &f);
    }
    static f32 FrameOf(int obj) {
        f32 f = kZero;
        BtlEmote_Frame(obj, &f);
        return f;
    }
};

struct Step {
    u32 buttons;
    int idle, selected;
    int claimed;  // BtlEmote_Input's answer
    int running;  // emote running after the step
    u32 steps;    // its frame count after the step (rate 2.0: frame = 2 * steps)
};
struct ScriptCase {
    const char *name;
    std::vector<Step> steps;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its
// bytes.
void PrintTo(const ScriptCase &c, std::ostream *os) { *os << c.name; }
class EmoteScriptTest : public EmoteWheelTest, public ::testing::WithParamInterface<ScriptCase> {};
TEST_P(EmoteScriptTest, ChordStartsAndStops) {
    int i = 0;
    // State carries over from step to step. In the first script the chord starts emote 5 at count
    // 0, holding it counts to 1, and selecting 7 while still holding does not switch but counts to
    // 2. Releasing gives up the claim, yet 5 runs on to 3. The next press is a new chord and
    // starts 7 at 0.
    for (const Step &s : GetParam().steps) {
        EXPECT_EQ(BtlEmote_Input(1, s.buttons, s.idle, s.selected), s.claimed) << "step " << i;
        EXPECT_EQ(Running(1), s.running) << "step " << i;
        if (s.running) {
            EXPECT_EQ(FrameOf(1), f32::fromUint(2 * s.steps)) << "step " << i;
        }
        ++i;
    }
    EXPECT_EQ(Running(0), 0);  // other objects untouched
}
INSTANTIATE_TEST_SUITE_P(
    Cases, EmoteScriptTest,
    ::testing::Values(
        ScriptCase{"HeldStartsOnceThenRestarts",
                   {{kChord, 1, 5, 1, 5, 0}, {kChord, 1, 5, 1, 5, 1}, {kChord, 1, 7, 1, 5, 2}, {0, 1, 7, 0, 5, 3},
                    {kChord, 1, 7, 1, 7, 0}}},
        ScriptCase{"BlockingButtonStops", {{kChord, 1, 5, 1, 5, 0}, {kChord | 0x10, 1, 5, 0, 0, 0}}},
        ScriptCase{"LeavingIdleStops", {{kChord, 1, 5, 1, 5, 0}, {kChord, 0, 5, 0, 0, 0}}},
        ScriptCase{"NeverClaimedOutsideTheWheel",
                   {{kChord, 1, 29, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {kChord, 1, 0, 0, 0, 0}, {kChord, 1, -1, 0, 0, 0}}},
        ScriptCase{"HalfAChordIsNothing", {{0x4000, 1, 5, 0, 0, 0}, {0x1, 1, 5, 0, 0, 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Objects outside 0..11, negative ones included, claim nothing and run nothing.
TEST_F(EmoteWheelTest, ObjectsOutsideTheTable) {
    for (int obj : {-1, -100, 12, 1 << 20}) {
        EXPECT_EQ(BtlEmote_Input(obj, kChord, 1, 5), 0) << obj;
        EXPECT_EQ(Running(obj), 0) << obj;
        int id = 9, frame = 9;
        EXPECT_EQ(BtlEmote_Pose(obj, &id, &frame), 0) << obj;
    }
}

struct RateCase {
    int id, speedPercent;
    // 0x40800000 is 4.0, 0x40000000 is 2.0 and 0x3F000000 is 0.5. Emote 28 moves 2.0 at 100
    // percent and 4.0 at 50, so its advance makes up for the speed; emote 5 moves 2.0 at both 50
    // and 200.
    u32 perStep;  // frame advance per step, as float bits
};
class EmoteRateTest : public EmoteWheelTest, public ::testing::WithParamInterface<RateCase> {};
TEST_P(EmoteRateTest, FrameAdvancesAtTheEmotesRate) {
    const RateCase &c = GetParam();
    Port_GameSpeedSet(c.speedPercent);
    ASSERT_EQ(Port_SpeedMilli(), c.speedPercent * 10);
    // The call that starts the emote leaves the frame at 0; each further call with the chord held
    // adds one step.
    BtlEmote_Input(3, kChord, 1, c.id);
    EXPECT_EQ(FrameOf(3), kZero);
    BtlEmote_Input(3, kChord, 1, c.id);
    EXPECT_EQ(FrameOf(3), F32(c.perStep));
    BtlEmote_Input(3, kChord, 1, c.id);
    EXPECT_EQ(FrameOf(3), F32(c.perStep) + F32(c.perStep));
    int id = 0, frame = 0;
    EXPECT_EQ(BtlEmote_Pose(3, &id, &frame), 1);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(frame, (F32(c.perStep) + F32(c.perStep)).toInt());
}
INSTANTIATE_TEST_SUITE_P(Cases, EmoteRateTest,
                         ::testing::Values(RateCase{28, 50, 0x40800000}, RateCase{5, 50, 0x40000000},
                                           RateCase{5, 200, 0x40000000}, RateCase{23, 50, 0x40000000},
                                           RateCase{28, 100, 0x40000000}, RateCase{27, 200, 0x3F000000}));

struct SeatCase {
    const char *name;
    int split, net, spectating, pad1, control1, act1;
    // A bit mask of seats. Side 1 on pad 1 accounts for 0x2: the bit goes when its action is 3
    // instead of 11, which leaves 0x4. Without split screen 0x4 is absent.
    int want;
};
void PrintTo(const SeatCase &c, std::ostream *os) { *os << c.name; }
class SeatTest : public EmoteWheelTest, public ::testing::WithParamInterface<SeatCase> {};
TEST_P(SeatTest, WheelSeats) {
    const SeatCase &c = GetParam();
    SetUpDuel();
    // Side 1 is rewritten after SetUpDuel so that the row's pad and control replace the duel's
    // own, and before the fighters are allocated.
    BattleSetup_SetSide(1, c.control1, c.pad1, 1, 0, 0, 0, nullptr);
    BattleSetup_SetMember(1, 0, 5, 0, 0, 0, F32(0x42C80000), nullptr);
    gBattleWork.setup.rule.screenMode = c.split;
    BtlChar_AllocAll(2);
    Fake_Net().active = c.net;
    Fake_Net().spectating = c.spectating;
    BtlChar_Get(0)->act.current = 0;
    BtlChar_Get(1)->act.current = c.act1;
    EXPECT_EQ(BtlEmote_WheelSeats(), c.want);
}
INSTANTIATE_TEST_SUITE_P(Cases, SeatTest,
                         ::testing::Values(SeatCase{"SplitSideOneStanding", 1, 0, 0, 1, 0, 11, 0x6},
                                           SeatCase{"SingleScreen", 0, 0, 0, 1, 0, 11, 0x2},
                                           SeatCase{"NotStanding", 1, 0, 0, 1, 0, 3, 0x4},
                                           SeatCase{"Computer", 0, 0, 0, 1, 1, 11, 0},
                                           SeatCase{"PadOutsideThePorts", 0, 0, 0, 5, 0, 11, 0},
                                           SeatCase{"Spectator", 1, 1, 1, 1, 0, 11, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EmoteWheelTest, AudioOnlyWhileFighting) {
    Fake_Sequence().fighting = 1;
    EXPECT_EQ(BtlEmote_AudioActive(), 1);
    // Bits 8 and 13 silence the audio separately, each while fighting is still 1. The flags go
    // back to 0 before fighting drops, so the last check depends on fighting alone.
    gBattleWork.flags = 1u << 8;
    EXPECT_EQ(BtlEmote_AudioActive(), 0);
    gBattleWork.flags = 1u << 13;
    EXPECT_EQ(BtlEmote_AudioActive(), 0);
    gBattleWork.flags = 0;
    Fake_Sequence().fighting = 0;
    EXPECT_EQ(BtlEmote_AudioActive(), 0);
}

}  // namespace
