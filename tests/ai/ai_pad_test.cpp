// The virtual pad (pulsing presses, once presses, the replacing specials, the averaged stick, the
// stuck detector) and the attack runners (option rows, the follow-up's chain into a combo, charge
// rolls, action 36), on a scripted fighter and the game generator.
#include <gtest/gtest.h>

#include "ai_act_fixture.h"
#include "battle/ai/btl_ai_atk.h"
#include "battle/ai/btl_ai_pad.h"

namespace {
using namespace ai_act;
using AiPad = AiActTest;

// One runner frame of pad output: cleared as the runner does, set, then the frame's end.
s32 Frame(BtlAiWork *w, s32 hold, s32 press, s32 once, s32 special = 0) {
    // The argument 1 leaves alone what the pad remembers between frames, which the rhythms depend
    // on: a once mask still gives 0x4 on frame 1 and 0 on frames 2 and 3, although this clear runs
    // before each of them.
    BtlAiPad_Clear(&w->pad, 1);
    BtlAiPad_Set(w, hold, press, once, special, kZero, kZero);
    // Read before the frame's end, so the result is what this frame's masks gave, whatever the end
    // step then changes.
    const s32 b = w->pad.buttons;
    BtlAiPad_EndFrame(&w->pad);
    return b;
}

TEST_F(AiPad, MasksGiveButtonsByTheirRhythm) {
    struct Case {
        const char *name;
        s32 hold, press, once, special;
        s32 frame1, frame2, frame3;
    };
    // Some rows show one input displacing another. Hold 0x601 is bits 0, 9 and 10; together with
    // press bit 13 it gives 0x8000 on all three frames, so bit 0, the once button and the
    // alternation of a press all drop out. Special 2 likewise hides the held 0x1, while special 3
    // takes 0x8 out of frame 1 and lets it through from frame 2.
    const Case cases[] = {
        {"hold every frame", 0x4, 0, 0, 0, 0x4, 0x4, 0x4},
        {"press on alternate frames", 0, 0x4, 0, 0, 0x4, 0, 0x4},
        {"once only once", 0, 0, 0x4, 0, 0x4, 0, 0},
        {"bit 8 arrives as bit 14", 0x100, 0, 0, 0, 0x4000, 0x4000, 0x4000},
        {"bit 10 never arrives", 0x400, 0, 0, 0, 0, 0, 0},
        {"bits 14 and up never arrive", 0x3C000, 0, 0, 0, 0, 0, 0},
        {"hold 9 and 10 with press 13 is the combined word", 0x601, 0x2000, 0x2, 0, 0x8000, 0x8000, 0x8000},
        {"special 1 alternates with flip", 0, 0, 0, 1, 0x10000, 0x40000, 0x10000},
        {"special 2 alternates with flip", 0x1, 0, 0, 2, 0x20000, 0x40000, 0x20000},
        {"special 3 drops button 3 once", 0x8, 0, 0, 3, 0, 0x8, 0x8},
    };
    for (const Case &c : cases) {
        BtlAiWork *w = W0();
        // The rows share one set-up, so the clear with 0 has to start the rhythms afresh; a press
        // or once mask remembered from the row before could give its 0x4 on the wrong frame.
        BtlAiPad_Clear(&w->pad, 0);
        // The three calls take the same arguments, so a difference between the frames can come
        // only from the pad's own memory.
        EXPECT_EQ(Frame(w, c.hold, c.press, c.once, c.special), c.frame1) << c.name;
        EXPECT_EQ(Frame(w, c.hold, c.press, c.once, c.special), c.frame2) << c.name;
        EXPECT_EQ(Frame(w, c.hold, c.press, c.once, c.special), c.frame3) << c.name;
    }
}

// The timer goes 2, 1, 0 over the frame ends. The second special 3 arrives while it stands at 1
// and must not put it back to 2, or a special asked for on every frame would keep it from running
// out.
TEST_F(AiPad, Special3SetsTheTimerOnceAndTheFrameEndCountsItDown) {
    BtlAiWork *w = W0();
    BtlAiPad_Clear(&w->pad, 0);
    BtlAiPad_Set(w, 0, 0, 0, 3, kZero, kZero);
    EXPECT_EQ(w->pad.timer, 2);
    BtlAiPad_EndFrame(&w->pad);
    BtlAiPad_Set(w, 0, 0, 0, 3, kZero, kZero);
    EXPECT_EQ(w->pad.timer, 1);
    BtlAiPad_EndFrame(&w->pad);
    // Two ends on a timer of 1: the first takes it to 0, and the second must leave it there
    // instead of going negative.
    BtlAiPad_EndFrame(&w->pad);
    EXPECT_EQ(w->pad.timer, 0);
}

// From a stick at rest the first call gives (0 + 1) / 2 = 0.5 and (0 - 1) / 2 = -0.5. The second
// starts from those and gives (0.5 + 1) / 2 = 0.75 and (-0.5 + 0) / 2 = -0.25. These values are
// exact in binary, so the bits are compared without a tolerance.
TEST_F(AiPad, TheStickIsAveragedWithTheLastValue) {
    BtlAiWork *w = W0();
    BtlAiPad_Clear(&w->pad, 0);
    // A non-zero mark, to show at the end that even the clear with 0 leaves this field as it was.
    w->pad.unk50 = 7;
    BtlAiPad_Set(w, 0, 0, 0, 0, kOne, kMinusOne);
    EXPECT_EQ(w->pad.stickX.bits, kHalf.bits);
    EXPECT_EQ(w->pad.stickY.bits, (-kHalf).bits);
    BtlAiPad_Set(w, 0, 0, 0, 0, kOne, kZero);  // a second call in the same frame averages again
    EXPECT_EQ(w->pad.stickX.bits, F(0.75f).bits);
    EXPECT_EQ(w->pad.stickY.bits, F(-0.25f).bits);
    BtlAiPad_Clear(&w->pad, 0);
    EXPECT_EQ(w->pad.accX.bits, 0u);
    EXPECT_EQ(w->pad.unk50, 7);
}

TEST_F(AiPad, StuckIsFlaggedWhenTheStillTimerReaches31WhileTryingToMove) {
    struct Case {
        const char *name;
        s32 hold;
        float step;  // distance moved each frame
        bool stuck;
    };
    // A step of 9 carries the fighter 279 units in 31 frames and still counts as standing, so the
    // distance is taken from the frame before and not from where the hold began. A step of exactly
    // 10 already counts as moving.
    const Case cases[] = {
        {"button 1", 0x2, 0.0f, true},
        {"button 11", 0x800, 0.0f, true},
        {"button 12", 0x1000, 0.0f, true},
        {"drifting inside the radius", 0x2, 9.0f, true},
        {"moving a radius a frame", 0x2, 10.0f, false},
        {"button 2 is no move", 0x4, 0.0f, false},
    };
    for (const Case &c : cases) {
        // GoogleTest runs SetUp once per test, not once per row, so each row calls it again to
        // avoid starting from the position, flags and timer the row before left behind.
        SetUp();
        BtlAiWork *w = W0();
        for (int frame = 1; frame <= 31; ++frame) {
            gArena.f[0].pos = V(c.step * static_cast<float>(frame), 0, 0);
            Frame(w, c.hold, 0, 0);
            // Together with the check after the loop this pins the threshold: 30 still frames are
            // not enough, the 31st is, and the very first frame is counted.
            if (frame == 30) { EXPECT_EQ(w->move.flags & 1, 0) << c.name; }
        }
        EXPECT_EQ((w->move.flags & 1) != 0, c.stuck) << c.name;
        if (c.stuck) { EXPECT_EQ(w->move.stillTimer, 31) << c.name; }
        // Letting go clears it at once.
        Frame(w, 0, 0, 0);
        // One frame without a move button takes back both the flag and the count, so a new hold
        // needs the full 31 still frames again.
        EXPECT_EQ(w->move.flags & 1, 0) << c.name;
        EXPECT_EQ(w->move.stillTimer, 0) << c.name;
    }
}

// ---- attacks ----

constexpr int kFollowRow31 = 72, kFollowRowOther = 128, kOptionRow13 = 20;

TEST_F(AiPad, AnOptionRowSummingBelowTheRollGivesChoice11) {
    struct Case {
        const char *name;
        int rates[11];
        u32 roll;  // first draw; the row is summed against roll + 1
        int choice, result;
        s32 hold, press, flags;
    };
    // A hold of -1 or -2 is a mark for the checks below and not a mask: -1 accepts 0x40 or 0x80,
    // -2 takes the looser test of input 1. Choice 11 is one past the last column. In the exact row
    // roll 9 is compared as 10: column 0 brings the sum to 5 and column 1 to 10, and reaching it
    // is enough, so the choice is 1.
    const Case cases[] = {
        {"sum below the roll", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 50, 11, 0, 0, 0, 0},
        {"empty row", {}, 0, 11, 0, 0, 0, 0},
        {"sum reaches the roll exactly", {5, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 1, 1, -2, -2, 0},
        {"column 3 gives no input", {0, 0, 0, 40}, 39, 3, 1, 0, 0, 0},
        {"column 6 presses button 0", {0, 0, 0, 0, 0, 0, 100}, 0, 6, 1, -1, 0x1, 0},
        {"column 8 ends on class 11", {0, 0, 0, 0, 0, 0, 0, 0, 100}, 0, 8, 1, 0x10, 0x2, 0x1},
        {"column 10 waits for idle", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100}, 99, 10, 1, 0, 0, 0x2},
    };
    for (const Case &c : cases) {
        SetUp();
        BtlAiWork *w = W0();
        gArena.f[0].state = 55;
        // Columns a row leaves out are zero from the initialiser and are written as well, so no
        // other rate can add to the sum.
        for (int col = 0; col < 11; ++col) Rate(kOptionRow13 + col, c.rates[col]);
        // The seed fixes the first draw, the one the row is summed against. Later draws are not
        // chosen here, so an input that depends on one is checked for its possible values.
        Rand_Seed(SeedFor(100, c.roll));
        const s8 *lo = gActParam + kOptionRow13;
        EXPECT_EQ(BtlAiAtk_PickOption(w, lo, lo + kAiParamHiOffset), c.result) << c.name;
        EXPECT_EQ(w->atk.choice, c.choice) << c.name;
        if (c.hold == -2) {
            // Input 1: button 4 held, button 2 held or pressed by the charge rolled.
            EXPECT_EQ(w->atk.hold & 0x10, 0x10) << c.name;
            EXPECT_EQ((w->atk.hold | w->atk.press) & 0x4, 0x4) << c.name;
        } else {
            if (c.hold >= 0) EXPECT_EQ(w->atk.hold, c.hold) << c.name;
            else EXPECT_TRUE(w->atk.hold == 0x40 || w->atk.hold == 0x80) << c.name;
            EXPECT_EQ(w->atk.press, c.press) << c.name;
        }
        EXPECT_EQ(w->atk.flags, c.flags) << c.name;
    }
}

// When roll 50 finds no column, the pick ends on choice 11 and the combo falls back to button 3
// (0x8) instead of starting without input. One dispatch passes init and start and lands in phase 2
// with the 15-frame wait loaded.
TEST_F(AiPad, ACombosOptionPickThatFindsNothingPressesButton3) {
    BtlAiWork *w = W0();
    Class(55, 13);
    gArena.f[0].state = 55;
    Push(w, kSeqIdCombo);
    w->status.flags = BtlAiBit(4);
    Rand_Seed(SeedFor(100, 50));
    BtlAiCombo_Dispatch(w);  // init in class 13 starts at once
    EXPECT_EQ(w->atk.choice, 11);
    EXPECT_EQ(w->atk.press, 0x8);
    EXPECT_EQ(w->atk.step, 0);
    EXPECT_EQ(w->atk.oppKind, 0);
    EXPECT_EQ(w->seq.phase, 2);
    EXPECT_EQ(w->atk.waitTimer, 15);
    // The state at the start is kept for the run phase, which counts the wait down while the
    // fighter is still in it and turns to the charge once the state has changed.
    EXPECT_EQ(w->atk.state, 55);
    // Out of reach the combo ends through its end phase.
    w->status.flags = 0;
    // One dispatch both notices the lost reach and runs the end phase, so the stack is already
    // empty when it returns.
    BtlAiCombo_Dispatch(w);
    EXPECT_EQ(w->seq.depth, 0);
}

TEST_F(AiPad, TheComboStartStateRollsTheLastStep) {
    struct Case {
        const char *name;
        int rate68, rate69;
        u32 roll;
        u32 bottom;
        int depth;
        s32 press;
    };
    // Both rates share one roll and add up, compared with roll + 1. Roll 29 counts as 30 and is
    // reached by the first rate; roll 39 counts as 40 and needs 30 + 10; roll 40 counts as 41 and
    // passes both.
    const Case cases[] = {
        {"first rate takes entry 33", 30, 0, 29, kSeqIdLastStep, 1, 0},
        {"second rate presses button 1", 30, 10, 39, kSeqIdCombo, 1, 0x2},
        {"neither", 30, 10, 40, kSeqIdCombo, 1, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        BtlAiWork *w = W0();
        Class(59, 13);
        gArena.f[0].state = 59;
        Rate(68, c.rate68);
        Rate(69, c.rate69);
        Push(w, kSeqIdCombo);
        // The start state is called directly, without the init that would lead to it, so its phase
        // is set by hand.
        w->seq.phase = 1;
        Rand_Seed(SeedFor(100, c.roll));
        BtlAiCombo_Start(w);
        EXPECT_EQ(w->seq.stack[0].id, c.bottom) << c.name;
        EXPECT_EQ(w->seq.depth, c.depth) << c.name;
        EXPECT_EQ(w->atk.press, c.press) << c.name;
        // Entry 33 takes the combo's place at the same depth and begins at its own phase 0;
        // otherwise the combo moves on to its run phase.
        EXPECT_EQ(w->seq.phase, c.bottom == kSeqIdLastStep ? 0 : 2) << c.name;
    }
}

TEST_F(AiPad, AFollowUpInAction31RollingTheFourthColumnChainsIntoACombo) {
    struct Case {
        const char *name;
        int action;
        u32 roll;
        bool chains;
        s32 press;
    };
    // Five rates of 10: roll + 1 in 31..40 reaches the fourth column.
    const Case cases[] = {
        {"action 31, fourth column", 31, 35, true, 0x8},
        {"action 31, first column", 31, 5, false, 0x4},
        {"other action, fourth column", 30, 35, false, 0x8},
        {"action 31, past every column", 31, 60, false, 0x8},
    };
    for (const Case &c : cases) {
        SetUp();
        BtlAiWork *w = W0();
        gArena.f[0].action = c.action;
        gArena.f[0].state = 27;
        Class(27, 12);
        for (int col = 0; col < 5; ++col) {
            // Both rows get equal rates, so the action decides the outcome and not a difference
            // between the tables.
            Rate(kFollowRow31 + col, 10);
            Rate(kFollowRowOther + col, 10);
        }
        Push(w, kSeqIdFollow);
        Rand_Seed(SeedFor(100, c.roll));
        BtlAiFollow_Dispatch(w);  // init starts at once
        EXPECT_EQ(w->seq.phase, 2) << c.name;
        // The mask leaves buttons 2 and 3 in the comparison. Button 3 does not prove a chain: the
        // fourth column in another action and a roll past the columns press it too, which is why
        // flag 4 is checked separately.
        EXPECT_EQ(w->atk.press & 0xC, c.press) << c.name;
        EXPECT_EQ((w->atk.flags & 4) != 0, c.chains) << c.name;
        if (c.chains) { EXPECT_NE(w->atk.hold & 0x30, 0x30) << c.name; }
        // The end phase waits out class 11, then chains or ends.
        w->seq.phase = 3;
        Class(27, 11);
        BtlAiFollow_Dispatch(w);
        EXPECT_EQ(w->seq.depth, 1) << c.name;
        EXPECT_EQ(w->seq.phase, 3) << c.name;
        Class(27, 0);
        BtlAiFollow_Dispatch(w);
        // A chained combo replaces the follow-up instead of going on top of it, so the depth stays
        // 1 and phase 0 lets it begin with its init. Without the chain flag the entry is popped.
        if (c.chains) {
            EXPECT_EQ(w->seq.depth, 1) << c.name;
            EXPECT_EQ(w->seq.stack[0].id, kSeqIdCombo) << c.name;
            EXPECT_EQ(w->seq.stack[0].arg, 0) << c.name;
            EXPECT_EQ(w->seq.phase, 0) << c.name;
        } else {
            EXPECT_EQ(w->seq.depth, 0) << c.name;
        }
    }
}

TEST_F(AiPad, TheRunPhaseHoldsUntilTheChargeIsReachedAndEndsOnItsTimers) {
    BtlAiWork *w = W0();
    Class(55, 13);
    Class(56, 14);
    gArena.f[0].state = 55;
    Push(w, kSeqIdCombo);
    w->seq.phase = 2;
    w->atk = AiActAtk{};
    w->atk.state = 55;
    w->atk.hold = 0x4;
    w->atk.charge = F(0.5f);
    // A timer of 1 is good for one more press: the first run counts it to 0 and still gives the
    // button, and the next run, finding 0, moves to phase 3.
    w->atk.waitTimer = 1;
    BtlAiPad_Clear(&w->pad, 0);
    BtlAiAtk_Run(w);  // same state: count down, press
    EXPECT_EQ(w->atk.waitTimer, 0);
    EXPECT_EQ(w->pad.buttons, 0x4);
    EXPECT_EQ(w->seq.phase, 2);
    BtlAiAtk_Run(w);  // timer out
    EXPECT_EQ(w->seq.phase, 3);
    w->seq.phase = 2;
    gArena.f[0].state = 56;  // a new state: keep holding until the charge rate reaches 0.5
    gArena.f[0].charge = 0.25f;
    BtlAiAtk_Run(w);
    EXPECT_EQ(w->atk.hold, 0x4);
    // Equality is enough: 0.25 kept the button down, and 0.5 against the wanted 0.5 lets it go.
    // The phase stays 2 in this run, because the empty hold is acted on by the next one.
    gArena.f[0].charge = 0.5f;
    BtlAiAtk_Run(w);
    EXPECT_EQ(w->atk.hold, 0);
    EXPECT_EQ(w->seq.phase, 2);
    BtlAiAtk_Run(w);  // nothing left to hold: a combo starts again
    EXPECT_EQ(w->seq.phase, 1);
    // Nothing but the entry's id differs from the run before, so the id alone decides between
    // returning to phase 1 and ending in phase 3.
    w->seq.stack[0].id = kSeqIdFollow;
    BtlAiAtk_Run(w);  // a follow-up ends instead
    EXPECT_EQ(w->seq.phase, 3);
}

TEST_F(AiPad, ChargeRollsFollowTheLevelBandAndTheTargetsComboKind) {
    struct Case {
        const char *name;
        int level, oppKind, base, range;
        u32 roll;
        float expect;  // < 0: a random tenth below range
    };
    // Charges are in tenths: a roll below the chance gives the base, so 10 becomes 1.0 and 3
    // becomes 0.3. At the chance the roll fails and a random tenth below the range follows, at
    // most 1.1 for 12. The mark -2 narrows that to 1.0 or 1.1, from the base up to the last tenth
    // below the range.
    const Case cases[] = {
        {"band 0 below its chance", 0, 0, 10, 12, 9, 1.0f},
        {"band 0 at its chance", 0, 0, 10, 12, 10, -1.0f},
        {"band 4 below its chance", 29, 0, 3, 12, 49, 0.3f},
        {"no range, no chance", 0, 0, 10, 0, 50, 0.0f},
        {"target in class 26 widens the chance", 0, 2, 10, 12, 29, -2.0f},
    };
    for (const Case &c : cases) {
        SetUp();
        BtlAiWork *w = W0();
        w->level = c.level;
        // The kind is read from the target's own work, slot 1, not from the roller's.
        gActAi.work[1].atk.oppKind = c.oppKind;
        Rand_Seed(SeedFor(100, c.roll));
        const float got = H(BtlAiAtk_RollCharge(w, c.base, c.range));
        if (c.expect >= 0) EXPECT_FLOAT_EQ(got, c.expect) << c.name;
        else if (c.expect == -1.0f) EXPECT_TRUE(got >= 0.0f && got < 1.2f) << c.name;
        else EXPECT_TRUE(got == 1.0f || got == 1.1f) << c.name;
    }
}

TEST_F(AiPad, AttackInputOutsideTheKnownRowsGivesNothing) {
    struct Case {
        const char *name;
        int state, row;
        bool input;
    };
    // The row number comes from the fighter's data, so one below 0 or past the last row has to
    // give no input instead of reading outside the table. State 59 gives none even for row 1,
    // which works in state 55.
    const Case cases[] = {
        {"state 55, row 1", 55, 1, true},
        {"state 63, row 7", 63, 7, true},
        {"state 59 has no row", 59, 1, false},
        {"row from the data past the table", 55, 8, false},
        {"negative row", 60, -1, false},
    };
    for (const Case &c : cases) {
        SetUp();
        BtlAiWork *w = W0();
        gArena.f[0].state = c.state;
        gArena.f[0].byte84 = c.row;
        BtlAiAtk_SetInput(w, 0);
        EXPECT_EQ((w->atk.hold | w->atk.press) != 0, c.input) << c.name;
        BtlAiAtk_SetInput(w, 9);  // kinds above 8 do nothing
    }
}

TEST_F(AiPad, Action36ChargesOrFiresByItsShotRates) {
    struct Case {
        const char *name;
        u64 word;
        int room, roomB, rateA, rateB;
        int phase;
        s32 hold, press;
    };
    // 0x3000 is bits 12 and 13. With roll 20 a rate of 50 passes and one of 5 fails, and the first
    // rate is enough to end the entry although the second is 50. Room B turns the shot from a
    // press into a held charge of the same button, 0x4.
    const Case cases[] = {
        {"charge when room B and bit 13", 0x3000, 1, 1, 50, 50, 2, 0x4, 0},
        {"fire when only room", 0x3000, 1, 0, 50, 50, 2, 0, 0x4},
        {"no room ends", 0x3000, 0, 0, 50, 50, 3, 0, 0},
        {"rate below the roll ends", 0x3000, 1, 1, 5, 50, 3, 0, 0},
    };
    for (const Case &c : cases) {
        SetUp();
        BtlAiWork *w = W0();
        Class(70, 18);
        gArena.f[0].state = 70;
        gArena.f[0].stateWord = c.word;
        gArena.f[0].room = c.room;
        gArena.f[0].roomB = c.roomB;
        gArena.f[0].shots = 1;
        Rate(232, c.rateA);
        Rate(233, c.rateB);
        Push(w, kSeqIdAct36);
        Rand_Seed(SeedFor(100, 20));
        BtlAiAct36_Dispatch(w);
        EXPECT_EQ(w->seq.phase, c.phase) << c.name;
        EXPECT_EQ(w->atk.hold, c.hold) << c.name;
        EXPECT_EQ(w->atk.press, c.press) << c.name;
    }
    // Without state-word bit 12 the entry ends.
    SetUp();
    BtlAiWork *w = W0();
    Push(w, kSeqIdAct36);
    BtlAiAct36_Dispatch(w);
    EXPECT_EQ(w->seq.phase, 3);
}

}  // namespace
