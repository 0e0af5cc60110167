// The sequence runner: pushing a rule, the phases of an ordinary entry, the instant entry, the
// time limit, the End phase's guard press, the power-up chain, interruption, stage aborts and
// the data faults that end a sequence.
#include "ai_seq_fixture.h"

#include <string>

namespace seq_test {
namespace {

using ai_test::DrawsSince;

// Id of the ordinary entry used through most tests. Some ids have behaviour of their own, such as
// 3, 10, 14, 29 and 61 below, so a different number here could change the results.
constexpr int kSeq = 9;

// Builds a rule whose unused slots hold 255, which ends the list when pushed. The caller must not
// give more entries than the rule has slots.
AiThRule RuleOf(std::vector<std::pair<int, int>> entries) {
    AiThRule r{};
    std::memset(r.act, 255, sizeof r.act);
    std::memset(r.param, 127, sizeof r.param);
    for (size_t k = 0; k < entries.size(); ++k) {
        r.act[k] = static_cast<u8>(entries[k].first);
        // Arguments are stored with an offset of 127, so signed values fit a byte: 3 becomes 130
        // and -2 becomes 125. The 127 filled in above therefore reads as argument 0.
        r.param[k] = static_cast<u8>(entries[k].second + 127);
    }
    return r;
}

// Runs frames until the sequence's phase is End or the stack is empty; the frame count.
int FramesUntil(BtlAiWork *w, int phase, int limit) {
    // The phase is tested after the frame has run, so the count starts at 1 and a phase already
    // reached before the call does not count. An emptied stack also ends the wait, so callers that
    // care must check depth; -1 means neither happened within the limit.
    for (int f = 1; f <= limit; ++f) {
        BtlAi_RunSeq(w);
        if (w->seq.phase == phase || w->seq.depth == 0) return f;
    }
    return -1;
}

using AiSeqRunner = AiSeqFixture;

// Entry 7 stands behind the 255 and must not be stacked: the end mark stops the push rather than
// being skipped, giving depth 2 instead of 3.
TEST_F(AiSeqRunner, PushStacksEntriesLastOnTopWithArguments) {
    BtlAiWork *w = Bind({});
    const AiThRule rule = RuleOf({{5, 3}, {9, -2}, {255, 0}, {7, 0}});
    BtlAiSeq_PushRule(w, &rule);
    ASSERT_EQ(w->seq.depth, 2);
    EXPECT_EQ(w->seq.stack[0].id, 5u);
    EXPECT_EQ(w->seq.stack[0].arg, 3);
    EXPECT_EQ(w->seq.stack[1].id, 9u);  // the top runs first
    EXPECT_EQ(w->seq.stack[1].arg, -2);
    EXPECT_EQ(w->seq.phase, 0);

    // Entry 61 holds thinking off for 90 frames.
    const AiThRule cool = RuleOf({{61, 0}});
    // Pushing replaces the stack: two entries were there, and only the new one remains.
    BtlAiSeq_PushRule(w, &cool);
    EXPECT_EQ(w->seq.depth, 1);
    EXPECT_EQ(w->plan.cooldown, 90);
}

// Pushes the same rule twelve times per level and draws the result as text. Level 6 has period 4,
// so pushes 4, 8 and 12 carry the optional entry: "...x...x...x". Level -3 behaves like the lowest
// band, and period 0 means it is left out each time.
TEST_F(AiSeqRunner, OptionalEntryGoesOnOncePerBandPeriod) {
    struct Case {
        int level, period;
    };
    const AiThRule rule = RuleOf({{2, 1}, {5, 0}});
    for (Case c : {Case{0, 3}, Case{-3, 3}, Case{6, 4}, Case{12, 5}, Case{18, 6}, Case{29, 0}}) {
        BtlAiWork *w = Bind({}, c.level);
        std::string with;
        for (int push = 1; push <= 12; ++push) {
            BtlAiSeq_PushRule(w, &rule);
            with += w->seq.depth == 2 ? 'x' : '.';
        }
        std::string want;
        // Testing period first keeps the remainder from dividing by zero for level 29.
        for (int push = 1; push <= 12; ++push) want += c.period && push % c.period == 0 ? 'x' : '.';
        EXPECT_EQ(with, want) << "level " << c.level;
    }
}

TEST_F(AiSeqRunner, EntriesRunTopFirstAndOneGroupEndsAfterItsTest) {
    // Both sequences: one step that presses button 0x1 for exactly one frame (test 11).
    BtlAiWork *w = Bind({{5, {AiSeqStep(11, 0, -1, 0x1)}, 15}, {kSeq, {AiSeqStep(11, 0, -1, 0x4)}, 15}});
    const AiThRule rule = RuleOf({{5, 0}, {kSeq, 0}});
    BtlAiSeq_PushRule(w, &rule);
    std::string trace;
    // The top id is read after the frame, so the frame that pops an entry already shows the one
    // below it, and -1 once nothing is left. The cap of 10 frames keeps a stuck entry from hanging
    // the test; eight are expected, four per entry.
    for (int f = 0; f < 10 && w->seq.depth > 0; ++f) {
        BtlAi_RunSeq(w);
        trace += std::to_string(BtlAiSeq_TopId(w)) + ":" + std::to_string(w->pad.buttons) + " ";
    }
    // Frame 1 presses, frame 2 the test is done, frame 3 finds no group 1, frame 4 pops.
    EXPECT_EQ(trace, "9:4 9:0 9:0 5:0 5:1 5:0 5:0 -1:0 ");
    EXPECT_EQ(w->seq.depth, 0);
}

// Entry 3 does its work according to its argument: 0 marks incoming blasts, 1 sets runner flag
// 0x80, 2 sets reaction bit 17, and 5 does none of these yet still pops.
TEST_F(AiSeqRunner, InstantEntryActsAndPopsInOneFrame) {
    BtlAiWork *w = Bind({{kSeq, {AiSeqStep(3, 0)}, 15}});
    struct Case {
        int arg, marked, marker, react;
    };
    for (Case c : {Case{0, 1, 0, 0}, Case{1, 0, 0x80, 0}, Case{2, 0, 0, 0x20000}, Case{5, 0, 0, 0}}) {
        gSeqWorld.marked = 0;
        w->seq.flags = 0;
        w->status.react = 0;
        // An ordinary entry lies underneath so that the pop does not empty the stack. Emptying it
        // would drop flag 0x80, which the case with argument 1 looks for, and set the phase back
        // to 0.
        Stack(w, {{kSeq, 0}, {3, c.arg}});
        w->seq.phase = 2;
        BtlAi_RunSeq(w);
        EXPECT_EQ(w->seq.depth, 1) << c.arg;
        EXPECT_EQ(w->seq.phase, 2) << "the pop leaves the phase";
        EXPECT_EQ(gSeqWorld.marked, c.marked) << c.arg;
        EXPECT_EQ(w->seq.flags & 0x80, c.marker) << c.arg;
        EXPECT_EQ(w->status.react & 0x20000, c.react) << c.arg;
    }
}

// The limit is 2 * 30 = 60 counted frames, and the entry goes to End when the count passes it, at
// 61. With time stopped in frames 21 to 30 the clock stands still for ten frames, so End comes at
// frame 71 while waitTimer still reads 61.
TEST_F(AiSeqRunner, TimeLimitCountsOnlyFramesWithoutTimeStop) {
    // A step aiming at class 5 that never comes; limit 2 seconds of 30 frames.
    for (int stopped : {0, 10}) {
        BtlAiWork *w = Bind({{kSeq, {AiSeqStep(0, 0, 5, 0x1)}, 15, 2}});
        Stack(w, {{kSeq, 0}});
        int frame = 0;
        while (w->seq.phase != 3 && frame < 200) {
            ++frame;
            // Set before the frame runs, since the runner asks for it during that frame.
            gSeqWorld.anyFlag296 = frame > 20 && frame <= 20 + stopped;
            BtlAi_RunSeq(w);
        }
        EXPECT_EQ(frame, 61 + stopped);
        EXPECT_EQ(w->seq.waitTimer, 61);
    }
}

// The limit of 1 second is 30 frames but the countdown needs 60, so the step can only finish if
// arriving in class 5 stops the clock. Five frames pass outside the class, the sixth reaches it,
// and 54 more complete the 60.
TEST_F(AiSeqRunner, ReachingTheClassInANewAnimationStopsTheClock) {
    Class(40, 5);
    BtlAiWork *w = Bind({{kSeq, {AiSeqStep(3, 0, 5)}, 15, 1}});
    Stack(w, {{kSeq, 60}});  // counts down 60 frames
    EXPECT_EQ(FramesUntil(w, 3, 5), -1);
    gSeqWorld.state[0] = 40;
    BtlAi_RunSeq(w);
    EXPECT_TRUE(w->seq.flags & 0x40);
    EXPECT_EQ(FramesUntil(w, 1, 100), 54) << "the countdown, not the limit, ends the step";
}

// An entry in phase End waits as long as the fighter is in class 10, pressing mask 2 meanwhile. Id
// 14 is the exception and pops at once, even in that class.
TEST_F(AiSeqRunner, EndInClassTenPressesGuardUntilTheClassChanges) {
    Class(30, 10);
    for (int id : {kSeq, 14}) {
        BtlAiWork *w = Bind({});
        Stack(w, {{id, 0}});
        w->seq.phase = 3;
        gSeqWorld.state[0] = 30;
        std::string pressed;
        for (int f = 0; f < 4; ++f) {
            BtlAi_RunSeq(w);
            pressed += (w->pad.buttons & 2) ? '2' : '.';
        }
        if (id == 14) {
            EXPECT_EQ(w->seq.depth, 0) << "id 14 ends without the guard";
            continue;
        }
        EXPECT_EQ(w->seq.depth, 1);
        EXPECT_EQ(w->seq.phase, 3);
        EXPECT_EQ(pressed, "2.2.") << "mask 2 pulses on alternate frames";
        // State 0 is not mapped to class 10, so the wait is over and the next frame pops the
        // entry.
        gSeqWorld.state[0] = 0;
        BtlAi_RunSeq(w);
        EXPECT_EQ(w->seq.depth, 0);
    }
}

// Sequence flag 0x02 holds the entry in Init until the class is 0. Class 10 brings the guard press
// and class 4 just waits. Unlike in End, the press does not alternate: both class 10 frames show
// mask 2.
TEST_F(AiSeqRunner, InitWaitsForClassZeroAndPressesGuardInClassTen) {
    Class(30, 10);
    Class(31, 4);
    BtlAiWork *w = Bind({{kSeq, {AiSeqStep(3, 0)}, 15, 0, 0x02}});
    Stack(w, {{kSeq, 5}});
    for (int state : {30, 30, 31}) {
        gSeqWorld.state[0] = state;
        BtlAi_RunSeq(w);
        EXPECT_EQ(w->seq.phase, 0);
        EXPECT_EQ(w->pad.buttons, state == 30 ? 2 : 0) << "Init clears the pulse: every waiting frame";
    }
    // Once the class is 0, Init, Start and the first step all happen in this one frame, so the
    // argument 5 has already counted down to 4.
    gSeqWorld.state[0] = 0;
    BtlAi_RunSeq(w);
    EXPECT_EQ(w->seq.phase, 2);
    EXPECT_EQ(w->seq.timer, 4) << "the countdown step started and ran once";
}

// When the last entry pops, some ids may be followed by entry 67. The draw counts show the order
// of the tests: an id or power state that rules the chain out costs no random draw, while rate 0
// costs one draw and then fails.
TEST_F(AiSeqRunner, PowerUpChainFollowsAnEmptiedStack) {
    struct Case {
        int bottom, powered, d74, rate, chained, draws;
    };
    const Case cases[] = {
        {34, 1, 0, 100, 1, 1}, {53, 1, 5, 100, 1, 1}, {45, 1, 0, 100, 1, 1}, {46, 1, 3, 100, 0, 0},
        {34, 0, 0, 100, 0, 0}, {34, 1, 0, 0, 0, 1},    {35, 1, 0, 100, 0, 0},
    };
    for (const Case &c : cases) {
        // Has to come before Bind, which copies the builder's profile into the pack.
        PowerUpRate(c.rate);
        BtlAiWork *w = Bind({});
        gSeqWorld.powered = c.powered;
        gSeqWorld.d74Diff = c.d74;
        Stack(w, {{c.bottom, 4}});
        // Starting in End makes the single frame below pop the entry and so reach the chain
        // decision.
        w->seq.phase = 3;
        w->seq.flags = 0x80;
        // A value that no row uses as an id, so an untouched prevId can be told from one that was
        // written. Only a chain stores the id of the entry it follows.
        w->seq.prevId = -7;
        // Seeded right before the frame, so that the draws counted afterwards belong to that frame
        // alone.
        Rand_Seed(99);
        BtlAi_RunSeq(w);
        EXPECT_EQ(DrawsSince(99), c.draws) << c.bottom;
        if (c.chained) {
            EXPECT_EQ(w->seq.depth, 1);
            EXPECT_EQ(w->seq.stack[0].id, 67u);
            EXPECT_EQ(w->seq.stack[0].arg, 0);
            EXPECT_EQ(w->seq.prevId, c.bottom);
            EXPECT_EQ(w->seq.flags & 0x80, 0x80);
        } else {
            EXPECT_EQ(w->seq.depth, 0) << c.bottom;
            EXPECT_EQ(w->seq.prevId, -7);
            EXPECT_EQ(w->seq.flags & 0x80, 0) << "the marker goes with the emptied stack";
        }
        EXPECT_EQ(w->seq.phase, 0);
    }
}

// Each sequence flag names its own reason to stop. 0x01 reacts to class 3 unless runner flag 0x400
// is set, 0x08 to class 32 or a clash, and 0x10 to an opponent's skill. Flags 0x06 alone stop
// nothing, even with class 3, a clash and a skill together.
TEST_F(AiSeqRunner, InterruptionByFlags) {
    Class(3, 3);
    Class(32, 32);
    struct Case {
        int flags, state, runner, clash, oppKind, want;
    };
    const Case cases[] = {
        {0x01, 3, 0, 0, -1, 1},     {0x01, 3, 0x400, 0, -1, 0}, {0x01, 32, 0, 0, -1, 0},
        {0x08, 32, 0, 0, -1, 1},    {0x08, 0, 0, 1, -1, 1},     {0x08, 3, 0, 0, -1, 0},
        {0x10, 0, 0, 0, 2, 1},      {0x10, 0, 0, 0, -1, 0},     {0x06, 3, 0, 1, 2, 0},
    };
    for (const Case &c : cases) {
        BtlAiWork *w = Bind({{kSeq, {AiSeqStep(3, 0)}, 15, 0, c.flags}});
        gSeqWorld.state[0] = c.state;
        gSeqWorld.inClash = c.clash;
        gSeqWorld.oppSkillKind = c.oppKind;
        w->seq.flags = c.runner;
        EXPECT_EQ(BtlAiSeq_IsInterrupted(w, kSeq), c.want) << std::hex << c.flags << " state " << c.state;
    }
    // The Init phase ends an interrupted entry before it starts.
    BtlAiWork *w = Bind({{kSeq, {AiSeqStep(3, 0)}, 15, 0, 0x01}});
    gSeqWorld.state[0] = 3;
    Stack(w, {{kSeq, 9}});
    BtlAi_RunSeq(w);
    EXPECT_EQ(w->seq.phase, 3);
}

// Calls the abort test directly, without running frames, so each row needs only the world, the
// entry id and the step.
TEST_F(AiSeqRunner, StageAbortsAndHeightTests) {
    // F32 takes the bit pattern of a float. The unnamed 0x41A00000 in the rows is 20.
    const f32 kMinus100 = F32(0xC2C80000), kMinus50 = F32(0xC2480000), k5 = F32(0x40A00000);
    struct Case {
        int id, special, ownPose, oppPose, step;
        f32 y, alt;
        int want;
    };
    // Most ids have a row that aborts and a close one that does not. Entry 16 aborts at y 0 but
    // not at 20, and 17 at altitude 5 but not at 20, unless the own pose is 0 on special ground.
    // Entry 15 aborts at step 1 and goes on at step 2 with the same altitude.
    const Case cases[] = {
        {9, 0, 0, 1, 0, kZero, kZero, 0},          {9, 1, 0, 1, 0, kMinus100, kZero, 1},
        {11, 1, 1, 1, 0, kMinus100, kZero, 0},     {21, 1, 1, 1, 0, kMinus50, kZero, 1},
        {13, 1, 1, 0, 0, kZero, kZero, 1},         {13, 0, 1, 0, 0, kZero, kZero, 0},
        {16, 0, 1, 1, 0, kZero, kZero, 1},         {16, 0, 1, 1, 0, F32(0x41A00000), kZero, 0},
        {17, 0, 1, 1, 0, kZero, k5, 1},            {17, 0, 1, 1, 0, kZero, F32(0x41A00000), 0},
        {17, 1, 0, 1, 0, kZero, F32(0x41A00000), 1}, {15, 0, 1, 1, 1, kZero, k5, 1},
        {15, 0, 1, 1, 2, kZero, k5, 0},            {29, 1, 0, 1, 0, kZero, kZero, 1},
        {29, 0, 0, 1, 0, kZero, kZero, 0},         {12, 1, 0, 0, 0, kZero, kZero, 0},
    };
    for (const Case &c : cases) {
        BtlAiWork *w = Bind({});
        gSeqWorld.stage4Or27 = c.special;
        gSeqWorld.pose[0] = c.ownPose;
        gSeqWorld.pose[1] = c.oppPose;
        gSeqWorld.pos[0].y = c.y;
        gSeqWorld.altitude = c.alt;
        gSeqWorld.top = kZero;
        gSeqWorld.height = kZero;  // mode 0: y < 10
        // Written after Bind, because Bind resets the sequence.
        w->seq.step = c.step;
        EXPECT_EQ(BtlAiSeq_CheckStageAbort(w, c.id), c.want) << "id " << c.id;
    }
    // Entry 29 on the special ground re-arms the special-3 press while nothing else runs.
    Class(12, 12);
    BtlAiWork *w = Bind({});
    // Brings both poses back to 1. The loop's last row leaves them at 0, and entry 29 on special
    // ground with own pose 0 would abort, as its row above shows.
    gSeqWorld = World{};
    gSeqWorld.stage4Or27 = 1;
    gSeqWorld.state[0] = 12;
    Stack(w, {{29, 0}});
    w->pad.mark[3] = 0x7;
    EXPECT_EQ(BtlAiSeq_CheckStageAbort(w, 29), 0);
    // Only bit 2 is taken away, 0x7 to 0x3; the other marks must remain.
    EXPECT_EQ(w->pad.mark[3], 0x3);
}

// The argument counts within the group, not within all steps: rank 1 of group 0 is step 2, because
// step 1 belongs to group 1. Ranks 2 and -1 match no step, so the entry goes to End.
TEST_F(AiSeqRunner, StartChoosesTheStepByRankWithinTheGroup) {
    // Group 0 has steps 0 and 2, group 1 step 1; the pick takes the argument as the rank.
    const std::vector<BtlAiSeqStep> steps = {AiSeqStep(11, 0, -1, 0x1), AiSeqStep(11, 1, -1, 0x2),
                                             AiSeqStep(11, 0, -1, 0x4)};
    struct Case {
        int arg, step, phase;
    };
    for (Case c : {Case{0, 0, 2}, Case{1, 2, 2}, Case{2, 5, 3}, Case{-1, 5, 3}}) {
        BtlAiWork *w = Bind({{kSeq, steps, 1}});
        Stack(w, {{kSeq, c.arg}});
        // A number none of the three steps has, which shows that a failed choice leaves the old
        // step in place.
        w->seq.step = 5;
        w->seq.phase = 1;
        BtlAi_RunSeq(w);
        EXPECT_EQ(w->seq.step, c.step) << c.arg;
        EXPECT_EQ(w->seq.phase, c.phase) << c.arg;
    }
    // Entry 10 notes the distance for its first step; any other entry clears the note.
    gBtlAi->distance = F32(0x42480000);
    BtlAiWork *w = Bind({{10, steps, 1}, {kSeq, steps, 1}});
    gBtlAi->distance = F32(0x42480000);
    Stack(w, {{10, 0}});
    BtlAi_RunSeq(w);
    EXPECT_EQ(w->status.unk24, F32(0x42480000));
    // Stack does not touch the status, so the 50 noted by entry 10 is still there when this frame
    // begins; the zero below proves that entry 9 clears it.
    Stack(w, {{kSeq, 0}});
    BtlAi_RunSeq(w);
    EXPECT_EQ(w->status.unk24, kZero);
}

// Each row breaks one field of otherwise valid data. The runner must drop the entry and empty the
// stack instead of reading past a table, and must print its message a single time although the
// fault is met in two rounds.
TEST_F(AiSeqRunner, DataFaultsEndTheSequenceAndAreReportedOnce) {
    struct Case {
        const char *what;
        int id;
        SeqSpec spec;
        int cutSteps;  // steps taken away from the data's end
        const char *line;
    };
    const Case cases[] = {
        {"id past the table", 200, {kSeq, {AiSeqStep(3, 0)}}, 0, "sequence id 200"},
        {"steps past the data", kSeq, {kSeq, {AiSeqStep(3, 0), AiSeqStep(3, 1)}}, 1, "reaches step 2"},
        {"pick past the table", kSeq, {kSeq, {AiSeqStep(3, 0)}, 16}, 0, "pick 16"},
        {"negative pick", kSeq, {kSeq, {AiSeqStep(3, 0)}, -3}, 0, "pick -3"},
        {"test past the table", kSeq, {kSeq, {AiSeqStep(24, 0)}}, 0, "step test 24"},
        {"negative test", kSeq, {kSeq, {AiSeqStep(-1, 0)}}, 0, "step test -1"},
    };
    for (const Case &c : cases) {
        // Without this, a fault reported by an earlier case or test could keep this case's message
        // from being printed.
        BtlAiSeq_ResetFaultLog();
        BtlAiWork *w = Bind({c.spec});
        if (c.cutSteps) {
            // Shrink the block's step area so the sequence's last step lies past it.
            AiThink_Data()->size[0] -= c.cutSteps * static_cast<int>(sizeof(BtlAiSeqStep));
        }
        testing::internal::CaptureStderr();
        for (int round = 0; round < 2; ++round) {
            Stack(w, {{c.id, 0}});
            // Phase 0 or an empty stack must come within 4 frames; the loop below then allows a
            // few more for the stack to empty.
            EXPECT_NE(FramesUntil(w, 0, 4), -1) << c.what;
            for (int f = 0; f < 4 && w->seq.depth > 0; ++f) BtlAi_RunSeq(w);
            EXPECT_EQ(w->seq.depth, 0) << c.what;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.line), std::string::npos) << c.what << ": " << err;
        // First and last position of the prefix are equal only if it does not occur twice.
        EXPECT_EQ(err.find("qor: ai:"), err.rfind("qor: ai:")) << c.what << " is reported once";
    }
}

// Fills the pad by hand and sends it without running a sequence, so the values seen by the fake
// come from the pad alone. One send must make exactly one call.
TEST_F(AiSeqRunner, SendHandsThePadOver) {
    BtlAiWork *w = Bind({});
    w->pad.buttons = 0x14;
    w->pad.stickX = kHalf;
    BtlAi_SendInput(w);
    EXPECT_EQ(gSeqWorld.injected, 1);
    EXPECT_EQ(gSeqWorld.buttons, 0x14u);
    EXPECT_EQ(gSeqWorld.stickX, kHalf);
}

}  // namespace
}  // namespace seq_test
