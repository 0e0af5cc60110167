// The fighter's input block: conversions and the mask table, the direction merge and double taps,
// delivery with its locks, the predicates, and a recorded battle replayed through the same stage.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "btl_char_fixture.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "sys/pad.h"

namespace {

// Fixture for driving the input stage by hand. A test writes the global pads, BtlInput_Sample
// turns them into the fighter's record (input.rec), and BtlInput_Update delivers that record into
// input.held, the command words and the counters. Tests of the predicates skip the first half and
// write the delivered fields themselves. The pads, the replay and the emote state are global, so
// what a test leaves there has to be put back.
class BtlInputTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        // Key action k sits on button k in both saved layouts. This has to be in place before the
        // fighters are allocated, because tests read input.mask straight after SetUp without
        // building it, and a later change to save.key shows only after BtlInput_BuildMaskTable.
        for (auto &row : save.key)
            for (int k = 0; k < 8; k++) row[k] = k;
        for (int p = 0; p < 2; p++) gPad[p] = Pad{};
        SetUpDuel();
        BtlChar_AllocAll(2);
        for (int p = 0; p < 2; p++) BtlChar_SetHeldFlag(BtlChar_Get(p), BtlFlag::F002);  // under control
    }
    void TearDown() override {
        for (int p = 0; p < 2; p++) gPad[p] = Pad{};
        BtlCharTest::TearDown();
    }
    static BtlChar *Chr(int p = 0) { return BtlChar_Get(p); }
    // One frame of fighter p: the pad's held word and left stick, sampled and delivered.
    static void Frame(u32 held, f32 x = kZero, f32 y = kZero, int p = 0) {
        // The pad is written first, then sampled, then delivered, so one call is exactly one frame
        // for the counters and the double-tap window. The pad keeps these values after the call;
        // the next Frame for the same fighter overwrites them.
        gPad[p].held = held;
        gPad[p].left[0] = x, gPad[p].left[1] = y;
        BtlInput_Sample(Chr(p));
        BtlInput_Update(Chr(p));
    }
};

TEST_F(BtlInputTest, ConversionsAndMaskTable) {
    // The byte is centred on 127 with 127 steps to either side, so 1.0 gives 254 and 2.0 is held
    // there too. The value 255 does not come from the stick here; the merge below produces it from
    // a direction bit.
    EXPECT_EQ(BtlInput_StickToByte(kOne), 254);
    EXPECT_EQ(BtlInput_StickToByte(-kOne), 0);
    EXPECT_EQ(BtlInput_StickToByte(kZero), 127);
    EXPECT_EQ(BtlInput_StickToByte(F32(0x40000000)), 254);  // held to the byte's range
    const u32 *mask = Chr()->input.mask;
    EXPECT_EQ(BtlInput_RemapButtons(0x6, mask), 0xA000u);  // R3, and both sticks pressed in
    EXPECT_EQ(BtlInput_RemapButtons(0x4, mask), 0x2000u);  // one stick alone is no bit 15
    // 0x10100002 is bits 1, 20 and 28. When key action 1 is moved away below, bits 1 and 20 go
    // with it and bit 28 stays, which is the 0x10000000 expected there.
    EXPECT_EQ(BtlInput_RemapButtons(0x4000, mask), 0x10100002u);
    // Even with every pad bit down, bit 31 of the button word stays clear. The replay and network
    // tests hold their sources to the same rule.
    EXPECT_EQ(BtlInput_RemapButtons(0xFFFFFFFF, mask) >> 31, 0u);
    // Key action 1 moved off every button: cross carries only its fixed bits.
    save.key[0][1] = 9;
    BtlInput_BuildMaskTable(Chr());
    EXPECT_EQ(BtlInput_RemapButtons(0x4000, Chr()->input.mask), 0x10000000u);
}

// One merge of a button word with a stick position. The merge works both ways: a stick off centre
// adds a direction bit, and a direction bit already in the word forces its axis to the end of the
// range.
struct MergeCase {
    u32 buttons;
    u8 x, y;
    u32 wantButtons;
    u8 wantX, wantY;
};
class MergeTest : public BtlInputTest, public ::testing::WithParamInterface<MergeCase> {};
TEST_P(MergeTest, DirectionBitsAndStickAgree) {
    const MergeCase &c = GetParam();
    // The stick bytes are changed in place, so the case's values are copied first and the copy is
    // compared afterwards.
    u8 s[2] = {c.x, c.y};
    EXPECT_EQ(BtlInput_MergeStick(Chr(), c.buttons, s), c.wantButtons);
    EXPECT_EQ(s[0], c.wantX);
    EXPECT_EQ(s[1], c.wantY);
}
// 128 still counts as centre while 129 gives right (0x80). At 129, 129 the single bit is down
// (0x20), not a diagonal. Opposite bits together resolve to down and to right, both as 255. In the
// last case the up bit forces y from 200 to 0, while x stays at 10 and adds no left bit, because
// the word already held a direction.
INSTANTIATE_TEST_SUITE_P(Cases, MergeTest,
                         ::testing::Values(MergeCase{0, 128, 127, 0, 128, 127}, MergeCase{0, 129, 127, 0x80, 129, 127},
                                           MergeCase{0, 129, 129, 0x20, 129, 129}, MergeCase{0, 120, 127, 0x40, 120, 127},
                                           MergeCase{0, 127, 100, 0x10, 127, 100},
                                           MergeCase{0x30, 127, 127, 0x30, 127, 255},
                                           MergeCase{0xC0, 127, 127, 0xC0, 255, 127},
                                           MergeCase{0x10, 10, 200, 0x10, 10, 0}));

// A second tap of button bit 1 within the window gives command bit 17 only with no direction held.
TEST_F(BtlInputTest, DoubleTapOnlyWithoutDirection) {
    for (u32 dir : {0u, u32{kPadDown}}) {
        // Twenty frames without cross separate the two passes, so the first press of the second
        // pass has no recent tap behind it. The direction is held during them too, which makes
        // cross the only button that changes in the frames that follow.
        for (int i = 0; i < 20; i++) Frame(dir);
        Frame(kPadCross | dir);
        EXPECT_FALSE(Chr()->input.rec.commands & (1u << 17)) << dir;
        Frame(dir);
        Frame(kPadCross | dir);
        EXPECT_EQ((Chr()->input.rec.commands >> 17) & 1, dir ? 0u : 1u) << dir;
        // Holding a direction suppresses the double tap alone: command bit 2 is set on the second
        // press in both passes.
        EXPECT_TRUE(Chr()->input.rec.commands & (1u << 2)) << dir;
    }
}

TEST_F(BtlInputTest, CountersStopAtHundred) {
    // Two hundred frames is twice the cap, so a counter that kept running would show. It would
    // also pass 127, the top of the s8 that the predicate table below stores in such counters.
    // Index 40 lies beyond the 32 bits of the word and reads as 0.
    for (int i = 0; i < 200; i++) Frame(kPadCross);
    EXPECT_EQ(BtlInput_GetHeldFrames(Chr(), 1), 100);
    EXPECT_EQ(BtlInput_GetNotHeldFrames(Chr(), 0), 100);
    EXPECT_EQ(BtlInput_GetHeldFrames(Chr(), 40), 0);
}

// One lock condition and the word that gets past it. An empty flag means none is raised on the
// fighter, and wantHeld is compared with the delivered word, not with the record.
struct DeliveryCase {
    const char *name;
    std::optional<BtlFlag> flag;  // fighter flag raised
    u64 work;    // battle work flags
    int stage;   // current stage
    u32 wantHeld;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// case type. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const DeliveryCase &c, std::ostream *os) { *os << c.name; }
class DeliveryTest : public BtlInputTest, public ::testing::WithParamInterface<DeliveryCase> {};
// The record is built and recorded whatever the locks; delivery applies them.
TEST_P(DeliveryTest, LocksCutTheDeliveredWord) {
    const DeliveryCase &c = GetParam();
    if (c.flag) BtlChar_SetHeldFlag(Chr(), *c.flag);
    gBattleWork.flags = c.work;
    Battle_SetStage(c.stage);
    Frame(kPadCircle | kPadCross | kPadSquare | kPadTriangle, kOne);  // stick right
    const u32 built = Chr()->input.rec.buttons;
    // The record holds the full word in each case, including those that deliver 0, and the replay
    // track stores that same uncut word.
    EXPECT_EQ(built, 0x7910008Fu);
    EXPECT_EQ(BattleReplay_Record()->track[0].count, 1);
    EXPECT_EQ(BattleReplay_Record()->track[0].buttons[0], built);
    EXPECT_EQ(Chr()->input.held, c.wantHeld);
}
// The first four rows pass the whole word or nothing. With kBwFightBegun raised the stage decides:
// stage 27 delivers nothing, and stage 3 lets through 0x83 of the built 0x7910008F, which is bits
// 0, 1 and 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeliveryTest,
    ::testing::Values(DeliveryCase{"Open", std::nullopt, 0, 0, 0x7910008F},
                      DeliveryCase{"InputMuted", BtlFlag::InputMuted, 0, 0, 0},
                      DeliveryCase{"OppDead", BtlFlag::OppDead, 0, 0, 0},
                      DeliveryCase{"Locked", std::nullopt, kBwInputLocked, 0, 0},
                      DeliveryCase{"ReadyStage27", std::nullopt, kBwFightBegun, 27, 0},
                      DeliveryCase{"ReadyElsewhere", std::nullopt, kBwFightBegun, 3, 0x83}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BtlInputTest, FullQueueDropsTheNewEntry) {
    const u8 s[2] = {1, 2};
    // Eight entries go in and seven stay. The pops below return 1 to 7 in the order pushed, so it
    // is the eighth that was lost and the oldest entry was not overwritten.
    for (u32 i = 1; i <= 8; i++) BtlInput_Push(Chr(), i, i * 10, s);
    EXPECT_EQ(BtlInput_GetQueued(Chr()), 7);
    for (u32 i = 1; i <= 7; i++) {
        u32 b, c;
        u8 st[2];
        BtlInput_Pop(Chr(), &b, &c, st);
        EXPECT_EQ(b, i);
        EXPECT_EQ(c, i * 10);
    }
    // The outputs start with values that are not neutral, so the checks pass only if the empty pop
    // really writes 0 and the stick centre 127.
    u32 b = 9, c = 9;
    u8 st[2] = {0, 0};
    BtlInput_RingPop(Chr(), &b, &c, st);  // empty: a neutral frame
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(st[0], 127);
    EXPECT_EQ(st[1], 127);
}

// A fighter without a pad it may read (an untrusted setup's pad number) samples a silent pad.
TEST_F(BtlInputTest, PadOutsideThePortsIsSilent) {
    // Both real ports hold cross, so falling back to either of them for pad 7 would show in the
    // sampled word.
    Chr()->pad = 7;
    gPad[0].held = gPad[1].held = kPadCross;
    BtlInput_Sample(Chr());
    EXPECT_EQ(Chr()->input.rawHeld, 0u);
    EXPECT_EQ(Chr()->input.rec.buttons, 0u);
}

// Replay words carry no bit 31 into the fighter.
TEST_F(BtlInputTest, ReplayedBitThirtyOneIsCleared) {
    BtlReplay *r = BattleReplay_Record();
    r->track[0].buttons[0] = 0x80000002;
    // The stick has to be centred by hand, because a byte of 0 means full left or full up rather
    // than no input, and the expected word has no direction bit.
    r->track[0].stick[0][0] = r->track[0].stick[0][1] = 127;
    r->track[0].count = 1;
    BattleReplay_SetActive(1);
    Frame(0);
    EXPECT_EQ(Chr()->input.rec.buttons, 0x2u);
    BattleReplay_SetActive(0);
}

// One attempt to start an emote by chord. The selection goes into pad byte 16 and byte17 into pad
// byte 17; wantEmote is 0 where no emote may start.
struct ClaimCase {
    const char *name;
    int selection, byte17, seq, action, inject;
    u32 wantButtons;  // the record's word
    int wantEmote;    // running afterwards on the fighter's object
};
void PrintTo(const ClaimCase &c, std::ostream *os) { *os << c.name; }
class ClaimTest : public BtlInputTest, public ::testing::WithParamInterface<ClaimCase> {};
// A claimed emote chord takes its buttons out of the record (and so out of the replay).
TEST_P(ClaimTest, EmoteChordClaim) {
    const ClaimCase &c = GetParam();
    // Running emotes are kept outside the fixture, so they are cleared before the case and again
    // after it. Otherwise one case's emote would still be found by the next.
    BtlEmote_Reset();
    FakeWorld::seq = c.seq;
    BtlChar_Get(0)->act.current = c.action;
    gPad[0].data[16] = u8(c.selection);
    gPad[0].data[17] = u8(c.byte17);
    // The injected word 0x4001 names the same two buttons as the pad's chord, yet it must not be
    // claimed. The expected record is that word with bit 20 added; bit 30, which the pad's chord
    // has, is missing, so the pad's word was not mixed in.
    if (c.inject) {
        Chr()->injectOn = 1;
        Chr()->injectButtons = 0x4001;
    }
    Frame(kPadSquare | kPadL1);  // button bits 0 and 14
    EXPECT_EQ(Chr()->input.rec.buttons, c.wantButtons);
    EXPECT_EQ(BattleReplay_Record()->track[0].buttons[0], c.wantButtons);
    EXPECT_EQ(BtlEmote_Frame(Chr()->objId, nullptr), c.wantEmote);
    BtlEmote_Reset();
}
// The word this chord gives when nobody claims it. A claim removes bits 0 and 20 and leaves bits
// 14 and 30.
constexpr u32 kChordWord = 1u << 0 | 1u << 14 | 1u << 20 | 1u << 30;
// A claim needs seq 3, action 11 and no injection; each of the last three rows breaks one of
// these. Selection 27 starts emote 28 when bit 0x8 of byte 17 is set and emote 27 when it is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClaimTest,
    ::testing::Values(ClaimCase{"Claimed", 5, 0, 3, 11, 0, 1u << 14 | 1u << 30, 5},
                      ClaimCase{"TwentySevenReadAsTwentyEight", 27, 0x8, 3, 11, 0, 1u << 14 | 1u << 30, 28},
                      ClaimCase{"TwentySevenAlone", 27, 0, 3, 11, 0, 1u << 14 | 1u << 30, 27},
                      ClaimCase{"NotFighting", 5, 0, 2, 11, 0, kChordWord, 0},
                      ClaimCase{"NotIdle", 5, 0, 3, 4, 0, kChordWord, 0},
                      ClaimCase{"Injected", 5, 0, 3, 11, 1, 0x4001u | 1u << 20, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// Note is a plain function with no context argument, so it has nowhere but this namespace-level
// list to put the calls. The list has to be cleared before each recording.
std::vector<std::string> gNotes;
void Note(const char *call) { gNotes.emplace_back(call); }

// One frame of target input. In byte17 bit 0x80 marks the direction as valid and the low bits
// carry it, so 0x83 is direction 3 and 0x03 is ignored.
struct TargetCase {
    const char *name;
    int tag, inject;
    int control;  // the actor's side: 0 human (steers the camera under the extended rules), 2 computer
    u32 pressed;
    u8 byte17;
    std::vector<std::string> calls;
    u32 rawHeld;  // the sampled held word (the pad holds nothing)
};
void PrintTo(const TargetCase &c, std::ostream *os) { *os << c.name; }
class TargetInputTest : public BtlInputTest, public ::testing::WithParamInterface<TargetCase> {};
// In tag battles the target press and direction steer the target (a human's, the camera);
// elsewhere a target direction holds the button of key action 4.
TEST_P(TargetInputTest, TargetPressAndDirection) {
    const TargetCase &c = GetParam();
    Fake_Tag().active = c.tag;
    Battle_GetSetup()->sides[0].control = c.control;
    Chr()->injectOn = c.inject;
    gPad[0].pressed = c.pressed;
    gPad[0].data[17] = c.byte17;
    gNotes.clear();
    // The recorder is installed around the sample alone, so calls made while setting up the case
    // or checking it are not noted.
    Pending_SetRecorderForTest(Note);
    BtlInput_Sample(Chr());
    Pending_SetRecorderForTest(nullptr);
    // rfind(text, 0) == 0 asks whether the note starts with the text. The order of the notes is
    // kept, and the comparison depends on it: a human's direction must reach the camera before the
    // target.
    std::vector<std::string> calls;
    // The input's calls into the tag layer, not the target changes they make in turn.
    for (const std::string &n : gNotes)
        if (n.rfind("TagBattle_", 0) == 0 && n.rfind("TagBattle_SetTarget", 0) != 0) calls.push_back(n);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(Chr()->input.rawHeld, c.rawHeld);
}
// For a computer's side a valid direction wins over a press in the same frame, so there is one
// call and not two. Injection silences both sources, in tag battles and in duels. Outside tag
// battles no tag call is made, and direction 3 appears as 0x400 in the held word although the pad
// holds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetInputTest,
    ::testing::Values(TargetCase{"TagPress", 1, 0, 2, 0x2, 0, {"TagBattle_CycleTarget 0"}, 0},
                      TargetCase{"TagDirectionWins", 1, 0, 2, 0x2, 0x83, {"TagBattle_TargetDirection 0 3"}, 0},
                      TargetCase{"TagDirectionWithoutValidBit", 1, 0, 2, 0, 0x03, {}, 0},
                      TargetCase{"TagInjected", 1, 1, 2, 0x2, 0x83, {}, 0},
                      TargetCase{"TagPressHuman", 1, 0, 0, 0x2, 0, {"TagBattle_CycleCameraTarget 0"}, 0},
                      // Without an ally in focus the camera's direction is the target's (a press
                      // in the same frame cycles the camera instead).
                      TargetCase{"TagDirectionHuman",
                                 1,
                                 0,
                                 0,
                                 0,
                                 0x83,
                                 {"TagBattle_NavigateCamera 0 3", "TagBattle_TargetDirection 0 3"},
                                 0},
                      TargetCase{"DuelDirection", 0, 0, 0, 0x2, 0x83, {}, 0x400},
                      TargetCase{"DuelInjected", 0, 1, 0, 0, 0x83, {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// One frame under the beam defence switches. target names the steered fighter, which is fighter 1
// when it is null; still, when set, keeps the guard but stops the sway.
struct BeamCase {
    const char *name;
    const char *target, *still;
    int player;
    u32 ticks;
    u32 wantButtons;
    u8 wantX;
};
void PrintTo(const BeamCase &c, std::ostream *os) { *os << c.name; }
class BeamTest : public BtlInputTest, public ::testing::WithParamInterface<BeamCase> {};
TEST_P(BeamTest, DefenderSteeredFromTick158) {
    const BeamCase &c = GetParam();
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TEST_BEAM_DEFENSE", "1", 1);
    if (c.target) setenv("KRV_TEST_TARGET", c.target, 1);
    if (c.still) setenv("KRV_TEST_BEAM_STILL", c.still, 1);
    // This has to come after the setenv calls and before the frame, so that the frame is sampled
    // under this case's switches.
    Port_EnvResetForTest();
    Fake_Sequence().clock.ticks = c.ticks;
    Frame(kPadCross, kZero, kZero, c.player);  // held by the pad
    // The environment belongs to the whole process, so the switches are cleared as soon as the
    // frame is done, before any check; later tests would otherwise run steered.
    Test_ClearSwitches();
    EXPECT_EQ(BtlChar_Get(c.player)->input.rec.buttons, c.wantButtons);
    EXPECT_EQ(BtlChar_Get(c.player)->input.rec.stickX, c.wantX);
    EXPECT_EQ(BtlChar_Get(c.player)->input.rec.stickY, 127);
}
// The two words tell who is in charge: kGuard is what the steering presses, and kCross is the
// 0x10100002 that the pad's cross maps to. Seeing kGuard also shows that the steering replaces the
// pad's buttons and does not add to them.
constexpr u32 kGuard = 1u << 0 | 1u << 20;
constexpr u32 kCross = 1u << 1 | 1u << 20 | 1u << 28;
// Tick 157 still shows the pad. From then on the sway changes side with time: 160 gives right with
// stick 254, 164 gives left with stick 0. Fighter 0 keeps its own pad even at tick 200 unless it
// is the one named.
INSTANTIATE_TEST_SUITE_P(
    Cases, BeamTest,
    ::testing::Values(BeamCase{"BeforeTick158", nullptr, nullptr, 1, 157, kCross, 127},
                      BeamCase{"SwayRight", nullptr, nullptr, 1, 160, kGuard | 0x80, 254},
                      BeamCase{"SwayLeft", nullptr, nullptr, 1, 164, kGuard | 0x40, 0},
                      BeamCase{"Still", nullptr, "1", 1, 164, kGuard, 127},
                      BeamCase{"OtherFighter", nullptr, nullptr, 0, 200, kCross, 127},
                      BeamCase{"NamedFighter", "0", nullptr, 0, 160, kGuard | 0x80, 254}),
    [](const auto &info) { return std::string(info.param.name); });

struct NetCase {
    const char *name;
    u32 word;  // bytes 0-3 of the network pad
    u8 x, y, status;
    int padOn;
    u32 wantButtons;
    u8 wantX, wantY;
};
void PrintTo(const NetCase &c, std::ostream *os) { *os << c.name; }
class NetPadTest : public BtlInputTest, public ::testing::WithParamInterface<NetCase> {};
// A networked tag battle reads the actor's network pad; its word never brings bit 31, and a
// missing pad is a neutral one.
TEST_P(NetPadTest, NetworkPadSource) {
    const NetCase &c = GetParam();
    Fake_Tag().active = Fake_Tag().network = 1;
    Fake_Tag().netPadOn = c.padOn;
    u8 *b = Fake_Tag().netPad[0];
    // The word goes in lowest byte first, so 0x80000002 puts 0x02 in byte 0 and 0x80 in byte 3.
    // The stick follows in bytes 4 and 5 and the status in byte 7.
    for (int i = 0; i < 4; i++) b[i] = u8(c.word >> (8 * i));
    b[4] = c.x, b[5] = c.y, b[7] = c.status;
    gPad[0].held = kPadCross;  // the local pad is not this fighter's source
    BtlInput_Sample(Chr());
    EXPECT_EQ(Chr()->input.rec.buttons, c.wantButtons);
    EXPECT_EQ(Chr()->input.rec.stickX, c.wantX);
    EXPECT_EQ(Chr()->input.rec.stickY, c.wantY);
    EXPECT_EQ(Chr()->input.padStatus, c.padOn ? c.status : 0);
}
// Word 0x2 arrives as 0x2, without the bits 20 and 28 that a local cross gains, so the key mapping
// is not applied to it. In the last row the bytes are all 0, which would mean full up and left;
// the expected 127 shows that they are not read when the pad is off.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetPadTest,
    ::testing::Values(NetCase{"Buttons", 0x2, 127, 127, 1, 1, 0x2, 127, 127},
                      NetCase{"BitThirtyOneCleared", 0x80000002, 127, 127, 0, 1, 0x2, 127, 127},
                      NetCase{"StickGivesDirection", 0, 127, 10, 0, 1, 0x10, 127, 10},
                      NetCase{"NoPad", 0, 0, 0, 0, 0, 0, 127, 127}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- predicates ----

TEST_F(BtlInputTest, PredicateTwoWaitsThreeReleasedFrames) {
    // The up frame starts the release count afresh. The predicate is then false for two neutral
    // frames and true from the third onwards, not on the third alone.
    Frame(kPadUp);
    std::vector<int> got;
    for (int i = 0; i < 4; i++) {
        Frame(0);
        got.push_back(BtlInput_TestAction(Chr(), BtlPred::StickReleased, 1));
    }
    EXPECT_EQ(got, (std::vector<int>{0, 0, 1, 1}));
}

TEST_F(BtlInputTest, PredicateEightyEightOnTheSeventhHeldFrame) {
    std::vector<int> got;
    for (int i = 0; i < 9; i++) {
        Frame(kPadTriangle);  // button bit 2
        got.push_back(BtlInput_TestAction(Chr(), BtlPred::P088, 1));
    }
    // The predicate is a single pulse: it holds on the seventh frame of the press and is false
    // again on the eighth, though the button is still down.
    EXPECT_EQ(got, (std::vector<int>{0, 0, 0, 0, 0, 0, 1, 0, 0}));
}

// want is the truth value the caller asks about, and result says whether the predicate agrees with
// it. A raised flag makes the predicate true, so asking with want 0 returns 0.
struct FlagPredCase {
    BtlPred id;
    BtlFlag flag;
    int want, result;
};
class FlagPredTest : public BtlInputTest, public ::testing::WithParamInterface<FlagPredCase> {};
// A flag-driven predicate is true once per setting, whatever was wanted, and consumes 286 too.
TEST_P(FlagPredTest, FlagStandsInOnce) {
    const FlagPredCase &c = GetParam();
    BtlChar_SetHeldFlag(Chr(), c.flag);
    BtlChar_SetHeldFlag(Chr(), BtlFlag::InputMuted);
    EXPECT_EQ(BtlInput_TestAction(Chr(), c.id, c.want), c.result);
    EXPECT_FALSE(BtlChar_TestFlag(Chr(), c.flag));
    EXPECT_FALSE(BtlChar_TestFlag(Chr(), BtlFlag::InputMuted));
    // The flag was used up by the first question even where that asked for 0, and no button is
    // held, so the predicate is now false.
    EXPECT_EQ(BtlInput_TestAction(Chr(), c.id, 1), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, FlagPredTest,
                         ::testing::Values(FlagPredCase{BtlPred::Skill0, BtlFlag::F288, 1, 1},
                                           FlagPredCase{BtlPred::Skill0, BtlFlag::F288, 0, 0},
                                           FlagPredCase{BtlPred::Technique2, BtlFlag::F290, 1, 1},
                                           FlagPredCase{BtlPred::Skill1, BtlFlag::F289, 0, 0}));

struct MarkCase {
    int id, want, result;
    bool marked;
};
class MarkTest : public BtlInputTest, public ::testing::WithParamInterface<MarkCase> {};
// Ids without a predicate are false; only ids 0..119 leave a mark, and no other byte changes.
TEST_P(MarkTest, MarksOnlyInsideTheTable) {
    const MarkCase &c = GetParam();
    // The block is copied before the question so that the marks can be compared byte by byte. The
    // 30 bytes are 240 bits, room for ids 0 to 119 with a mark for want 0 and another for want 1.
    const BtlCharInput before = Chr()->input;
    // A predicate that does not exist is false, so it still agrees with want 0: id -1 returns 1
    // there without leaving a mark. A mark records that the question was asked, not that it held.
    EXPECT_EQ(BtlInput_TestAction(Chr(), BtlPred{c.id}, c.want), c.result);
    EXPECT_EQ(BtlInput_TestFrameBit(Chr(), c.id, c.want), c.marked ? 1 : 0);
    int changed = 0;
    for (int i = 0; i < 30; i++) changed += before.frameBits[i] != Chr()->input.frameBits[i];
    EXPECT_EQ(changed, c.marked ? 1 : 0);
    // Delivering the next frame wipes the marks, so they cover a single frame.
    BtlInput_Update(Chr());
    EXPECT_EQ(BtlInput_TestFrameBit(Chr(), c.id, c.want), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, MarkTest,
                         ::testing::Values(MarkCase{0, 0, 1, true}, MarkCase{0, 1, 0, true}, MarkCase{116, 0, 1, true},
                                           MarkCase{116, 1, 0, true}, MarkCase{119, 1, 0, true},
                                           MarkCase{120, 1, 0, false}, MarkCase{-1, 0, 1, false},
                                           MarkCase{-9, 1, 0, false}, MarkCase{1000, 1, 0, false}));

// Delivered input written by hand, with want as the predicate's truth. The three counts are the
// ones the timed predicates read: frames bit 15 has been up, frames since bit 13 was pressed, and
// the previous such count of command bit 22.
struct PredCase {
    BtlPred id;
    u32 held, pressed, released, cmdHeld, cmdPressed;
    int notHeld15, sincePress13, cmdPrevSince22;
    u32 turnBits;  // stickTurn
    int want;
};
class PredTableTest : public BtlInputTest, public ::testing::WithParamInterface<PredCase> {};
TEST_P(PredTableTest, PredicateOnDeliveredInput) {
    const PredCase &c = GetParam();
    BtlCharInput &in = Chr()->input;
    in.held = c.held, in.pressed = c.pressed, in.released = c.released;
    in.cmdHeld = c.cmdHeld, in.cmdPressed = c.cmdPressed;
    in.count.notHeld[15] = s8(c.notHeld15);
    in.count.sincePress[13] = s8(c.sincePress13);
    in.cmdCount.prevSincePress[22] = s8(c.cmdPrevSince22);
    in.stickTurn = F32(c.turnBits);
    EXPECT_EQ(BtlInput_TestAction(Chr(), c.id, 1), c.want) << "id " << BtlPred_Num(c.id);
    // Asking for the opposite must give the opposite answer. Since this is the second question on
    // the same input, it also shows that the first one consumed nothing.
    EXPECT_EQ(BtlInput_TestAction(Chr(), c.id, 0), !c.want) << "id " << BtlPred_Num(c.id);
}
// Rows in pairs mark the limits. Transform0 needs bit 15 up for 30 frames (29 fails) and bit 13
// released at most 12 frames after its press (13 fails); Fusion1 wants bit 13 still held and at
// least 12 frames old (11 fails). P046 accepts a previous count of 6 but not 7. StickTurned
// accepts 1.5 in either sense, rejects 1.4, and needs a direction held. P011 is false for bit 11
// alone, but true with bit 12 added or with neither.
INSTANTIATE_TEST_SUITE_P(
    Cases, PredTableTest,
    ::testing::Values(PredCase{BtlPred::P011, 0x800, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      PredCase{BtlPred::P011, 0x1800, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                      PredCase{BtlPred::P011, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                      PredCase{BtlPred::P066, 0x4, 0x4, 0, 0, 0, 0, 0, 0, 0, 1},
                      PredCase{BtlPred::P066, 0x14, 0x4, 0, 0, 0, 0, 0, 0, 0, 0},
                      PredCase{BtlPred::P057, 0, 0, 0, 0x40, 0x40, 0, 0, 0, 0, 1},
                      PredCase{BtlPred::P057, 0, 0, 0, 0x40 | 1u << 26, 0x40, 0, 0, 0, 0, 0},
                      PredCase{BtlPred::Transform0, 0x40, 0, 1u << 13, 0, 0, 30, 12, 0, 0, 1},
                      PredCase{BtlPred::Transform0, 0x40, 0, 1u << 13, 0, 0, 30, 13, 0, 0, 0},
                      PredCase{BtlPred::Transform0, 0x40, 0, 1u << 13, 0, 0, 29, 12, 0, 0, 0},
                      PredCase{BtlPred::TransformDefault, 0x40, 0, 1u << 13, 0, 0, 30, 12, 0, 0, 0},
                      PredCase{BtlPred::Fusion1, 0x2010, 0, 0, 0, 0, 30, 12, 0, 0, 1},
                      PredCase{BtlPred::Fusion1, 0x2010, 0, 0, 0, 0, 30, 11, 0, 0, 0},
                      PredCase{BtlPred::P046, 0, 0, 0, 0, 1u << 22, 0, 0, 6, 0, 1},
                      PredCase{BtlPred::P046, 0, 0, 0, 0, 1u << 22, 0, 0, 7, 0, 0},
                      PredCase{BtlPred::StickTurned, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x3FC00000, 1},  // turned 1.5
                      PredCase{BtlPred::StickTurned, 0x10, 0, 0, 0, 0, 0, 0, 0, 0xBFC00000, 1},  // -1.5
                      PredCase{BtlPred::StickTurned, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x3FB33333, 0},  // 1.4
                      PredCase{BtlPred::StickTurned, 0, 0, 0, 0, 0, 0, 0, 0, 0x3FC00000, 0},     // no direction
                      PredCase{BtlPred::Taunt, 0x1, 0x1, 0, 0, 0, 0, 0, 0, 0, 1}));

// Flag 287 stands in for the switch command for as long as it is set.
TEST_F(BtlInputTest, HeldSwitchFlagStaysTrue) {
    BtlChar_SetHeldFlag(Chr(), BtlFlag::StoryTechAllowed);
    // Unlike the flags in the table above, this one is not used up by asking, so repeated
    // questions keep their answer. P112 returns 0 for want 0, which means that it is true as well.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(BtlInput_TestAction(Chr(), BtlPred::TechButton, 1), 1);
        EXPECT_EQ(BtlInput_TestAction(Chr(), BtlPred::P112, 0), 0);
    }
    EXPECT_TRUE(BtlChar_TestFlag(Chr(), BtlFlag::StoryTechAllowed));
}

// The taunt audit prints one line when predicate 115 holds, only under both switches.
TEST_F(BtlInputTest, TauntAuditLine) {
    struct Case {
        const char *render, *audit;
        u32 pressed;
        std::string line;
    };
    // The first row is the one that prints: both switches on and the button newly pressed. The
    // others take away the press, the render switch or the audit switch in turn. The action is
    // printed in hexadecimal, so 11 appears as B.
    const Case cases[] = {{"1", "1", 0x1, "KRV input audit: predicate=115 actor=0 held=00000001 action=B\n"},
                          {"1", "1", 0x0, ""}, {nullptr, "1", 0x1, ""}, {"1", nullptr, 0x1, ""}};
    BtlChar_Get(0)->act.current = 11;
    for (const Case &c : cases) {
        // The rows with a null switch rely on it being absent, so what the previous row set has to
        // be cleared first.
        Test_ClearSwitches();
        if (c.render) setenv("KRV_RENDER_TEST", c.render, 1);
        if (c.audit) setenv("KRV_TAUNT_AUDIT", c.audit, 1);
        Port_EnvResetForTest();
        Chr()->input.held = 0x1, Chr()->input.pressed = c.pressed;
        // Capture surrounds the question alone. The whole text is compared, so a second line would
        // fail the case as surely as a missing one.
        testing::internal::CaptureStderr();
        BtlInput_TestAction(Chr(), BtlPred::Taunt, 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    Test_ClearSwitches();
}

// ---- end to end ----

// Scripted pad input recorded through the input stage, then replayed through it, gives the same
// words and stick bytes frame by frame.
TEST_F(BtlInputTest, RecordedFramesReplayTheSame) {
    constexpr int kFrames = 300;
    struct Seen {
        u32 held, cmd;
        u8 x, y;
        bool operator==(const Seen &) const = default;
    };
    // Plays the frames and notes what each fighter received. With feed the script drives the pads;
    // without it they are left as they are and the replay must supply the input.
    auto run = [](std::vector<Seen> &out, bool feed) {
        static const u32 kButtons[] = {0, 0x4000, 0x2000, 0x10, 0x8000 | 0x40, 0x1000, 0x400, 0x4000 | 0x20, 0x6};
        for (int f = 0; f < kFrames; f++) {
            for (int p = 0; p < 2; p++) {
                // Fighter 0 changes buttons every 3 frames and fighter 1 every 4, so their tracks
                // differ and a mix-up would show. At frame 10 fighter 0 is at entry 3 (0x10) and
                // fighter 1 at entry 2 (0x2000).
                u32 held = kButtons[(f / (3 + p)) % 9];
                // The remainder runs from 0 to 200, so x lies between -1 and 1. For frame 10 and
                // fighter 1 it is 83, giving -17 / 100 = -0.17.
                f32 x = f32::fromInt((f * 7 + p * 13) % 201 - 100) / F32(0x42C80000);  // -1..1
                f32 y = f32::fromInt((f * 11) % 201 - 100) / F32(0x42C80000);
                if (feed) gPad[p].held = held, gPad[p].left[0] = x, gPad[p].left[1] = y;
            }
            BtlChars_SampleInput();
            for (int p = 0; p < 2; p++) BtlInput_Update(Chr(p));
            for (int p = 0; p < 2; p++) {
                const BtlCharInput &in = Chr(p)->input;
                out.push_back({in.held, in.cmdHeld, in.rec.stickX, in.rec.stickY});
            }
        }
    };
    std::vector<Seen> recorded, replayed;
    run(recorded, true);
    ASSERT_EQ(BattleReplay_Record()->track[0].count, kFrames);
    for (int p = 0; p < 2; p++) {
        // The second run has to start from the same state as the first. Counters left over from
        // the recording would change which double taps are seen, and with them the command words.
        Chr(p)->input = BtlCharInput{};
        BtlInput_Init(Chr(p));
    }
    BattleReplay_SetActive(1);
    for (int p = 0; p < 2; p++) {
        // Each track has its own read position, so both are rewound; the replay would otherwise
        // not begin at frame 0.
        const BtlReplayChr rc{p};
        BtlReplay_Rewind(&rc);
        gPad[p] = Pad{};
    }
    // The pads now answer nothing: only the replay can give the same frames.
    run(replayed, false);
    BattleReplay_SetActive(0);
    // The loop below indexes both lists with one counter, so a difference in length must stop the
    // test here.
    ASSERT_EQ(replayed.size(), recorded.size());
    // Only the first difference is reported, since later ones usually follow from it. Entries
    // alternate between the fighters, so index 13 means frame 6, fighter 1.
    int firstDiff = -1;
    for (size_t i = 0; i < recorded.size() && firstDiff < 0; i++)
        if (!(recorded[i] == replayed[i])) firstDiff = static_cast<int>(i);
    EXPECT_EQ(firstDiff, -1);
    // Two silent runs would match as well, so the test also requires that some button word got
    // through.
    bool anyInput = false;
    for (const Seen &s : recorded) anyInput |= s.held != 0;
    EXPECT_TRUE(anyInput);
}

}  // namespace
