// Picks and step tests: the timers and choices they give, their draws against a reference
// MT19937, and when each test reports its step done.
#include "ai_seq_fixture.h"

#include <string>

namespace seq_test {
namespace {

using ai_test::DrawsSince;
using ai_test::Reference;

constexpr int kSeq = 9;

using AiPicks = AiSeqFixture;
using AiStepTests = AiSeqFixture;

// Level 15 with argument 2 lies on the line from 30 to 10 over 29 levels: 30 - 20 * 15 / 29 is
// 19.66, and the timer takes the whole part, 19. Argument 3 expects the -5 put in before the call,
// so it must leave the timer alone.
TEST_F(AiPicks, LevelDelayByArgumentAndLevel) {
    struct Case {
        int level, arg, timer;
    };
    // Argument 2: 30 frames at level 0 down to 10 at 29; argument 1: half the band's base plus a
    // share of it by the draw (band 4's base is 0).
    const Case cases[] = {{0, 2, 30}, {29, 2, 10}, {15, 2, 19}, {-1, 2, 0}, {27, 1, 0}, {24, 1, 0}, {0, 3, -5}};
    for (const Case &c : cases) {
        BtlAiWork *w = Bind({}, c.level);
        w->seq.timer = -5;
        // Seeding inside the loop gives each row a fresh stream, so DrawsSince(7) counts this call
        // alone. A branch that skipped its draw would shift all later draws from the shared
        // generator.
        Rand_Seed(7);
        EXPECT_EQ(BtlAiPick_LevelDelay(w, 1, c.arg), 0);
        EXPECT_EQ(w->seq.timer, c.timer) << "level " << c.level << " arg " << c.arg;
        EXPECT_EQ(DrawsSince(7), 1) << "one draw whatever the argument";
    }
    // Argument 1 at level 0: 22.5 + r% of 22.5.
    BtlAiWork *w = Bind({}, 0);
    Rand_Seed(7);
    const int r = static_cast<int>(Reference(7, 1)[0] % 100);
    BtlAiPick_LevelDelay(w, 1, 1);
    EXPECT_NEAR(w->seq.timer, 22.5 + r * 0.225, 1.0);
}

// Member 0 is active, so its 50 hp never makes it a candidate; members with 0 hp drop out as well.
// The roll picks a rank among the rest: 10 takes the first, 70 the second of two, 99 the third of
// three. On a tie, roll 10 must give member 1 and 70 member 2, which a sort that swapped equals
// would reverse.
TEST_F(AiPicks, SwitchMemberSortsByScoreAndKeepsMemberOrderOnTies) {
    struct Case {
        int hp[4], ki[4];
        int roll;   // the first draw mod 100
        int timer;  // the member chosen
    };
    const Case cases[] = {
        {{50, 80, 80, 0}, {0, 10, 10, 0}, 10, 1},   // tie: member 1 before member 2
        {{50, 80, 80, 0}, {0, 10, 10, 0}, 70, 2},
        {{50, 40, 90, 0}, {0, 0, 0, 0}, 10, 2},     // higher score first
        {{50, 0, 30, 0}, {0, 0, 0, 0}, 95, 2},      // one candidate, no second draw
        {{50, 60, 60, 60}, {0, 0, 0, 0}, 99, 3},    // three: third past 84
        {{50, 0, 0, 0}, {0, 0, 0, 0}, 10, 0},       // none
    };
    for (const Case &c : cases) {
        BtlAiWork *w = Bind({});
        gSeqWorld.members = 4;
        gSeqWorld.active = 0;
        for (int m = 0; m < 4; ++m) {
            gSeqWorld.memberHp[m] = c.hp[m];
            gSeqWorld.memberKi[m] = c.ki[m];
        }
        const u32 seed = ai_test::SeedForRoll(c.roll);
        Rand_Seed(seed);
        BtlAiPick_SwitchMember(w, 3, 0);
        EXPECT_EQ(w->seq.timer, c.timer) << "roll " << c.roll;
        const int candidates = (c.hp[1] != 0) + (c.hp[2] != 0) + (c.hp[3] != 0);
        // Only a lone candidate saves the second draw; the row without candidates still expects
        // two.
        EXPECT_EQ(DrawsSince(seed), candidates == 1 ? 1 : 2);
    }
}

TEST_F(AiPicks, DrawsFollowTheReferenceGenerator) {
    BtlAiWork *w = Bind({});
    const u32 seed = 4242;
    const std::vector<u32> ref = Reference(seed, 8);

    // Pick 3, argument -28 with five alternatives: 1 + draw(2) frames, a roll, then by the roll
    // a timer draw, and the choice among five.
    Rand_Seed(seed);
    const s32 got = BtlAiPick_ArgFrames(w, 5, -28);
    const int r = static_cast<int>(ref[1] % 100);
    // next is the first draw not yet used, so the order of the lines below matters. A roll under
    // 60 fixes the timer without a draw: the choice uses ref[2] and the total is 3. From 60 up the
    // timer takes ref[2], the choice ref[3], and the total is 4.
    int next = 2;
    const int timer = r < 30 ? -1 : r < 60 ? 10 : static_cast<int>(ref[next++] % 10);
    EXPECT_EQ(w->seq.timer, timer);
    EXPECT_EQ(got, static_cast<s32>(ref[next++] % 5));
    EXPECT_EQ(DrawsSince(seed), next);

    // Pick 2: argument 39 chooses among four at random with 90 frames; 35 ends the sequence.
    Rand_Seed(seed);
    EXPECT_EQ(BtlAiPick_ArgSeconds(w, 4, 39), static_cast<s32>(ref[0] % 4));
    EXPECT_EQ(w->seq.timer, 90);
    // 7 is a marker. After the 90 from the call before, a second write of 90 would go unseen;
    // argument 35 must return -1 and leave the timer as it was.
    w->seq.timer = 7;
    EXPECT_EQ(BtlAiPick_ArgSeconds(w, 4, 35), -1);
    EXPECT_EQ(w->seq.timer, 7);

    // Pick 14 in the arena's middle: ten to each of four directions.
    Rand_Seed(seed);
    // Four equal weights of 10 make a range of 40, so dividing the draw by 10 gives the direction:
    // 27 falls to direction 2.
    EXPECT_EQ(BtlAiPick_Direction(w, 4, 12), static_cast<s32>(ref[0] % 40 / 10));
    EXPECT_EQ(w->seq.timer, 30);

    // Pick 0 and pick 5.
    Rand_Seed(seed);
    EXPECT_EQ(BtlAiPick_Random(w, 3, 0), static_cast<s32>(ref[0] % 3));
    EXPECT_EQ(BtlAiPick_Random(w, 0, 0), 0);
    EXPECT_EQ(DrawsSince(seed), 1) << "no draw for no alternatives";
    w->plan.slot = 1;
    Rand_Seed(seed);
    EXPECT_EQ(BtlAiPick_SkillCharge(w, 2, 0), 1);
    const int r5 = static_cast<int>(ref[0] % 100);
    // Below 60 the roll alone decides: 100 under 30, otherwise 0. Only from 60 up is ref[1] drawn
    // for the timer.
    EXPECT_EQ(w->seq.timer, r5 < 30 ? 100 : r5 < 60 ? 0 : static_cast<int>(ref[1] % 100));
    w->plan.slot = 2;
    Rand_Seed(seed);
    EXPECT_EQ(BtlAiPick_SkillCharge(w, 2, 0), -1);
    EXPECT_EQ(DrawsSince(seed), 1);
}

// The running sums for eight directions are 3, 6, 16, 26, 36, 46, 56 and 59. Draws 2 and 5 are the
// last for choices 0 and 1, 6 the first for 2, 55 the last for 6 and 58 the last for 7, so each
// row sits on a border. Four directions weigh 3, 10, 10 and 10, so draw 3 is already choice 1.
TEST_F(AiPicks, DirectionNearTheEdgeWeighsTheOutwardProbesLess) {
    BtlAiWork *w = Bind({});
    // Far out along +z, facing +z: probe 0 points outward (weight 3), and so do its neighbours
    // for eight directions (weights 3, 3, 10, 10, 10, 10, 10, 3).
    gSeqWorld.pos[0].z = F32(0x43960000);  // 300 > 400 / 2
    struct Case {
        int n, draw, choice;
    };
    // Each seed's first draw over the range picks the expected running-sum slot.
    for (Case c : {Case{8, 2, 0}, Case{8, 5, 1}, Case{8, 6, 2}, Case{8, 58, 7}, Case{8, 55, 6}, Case{4, 2, 0},
                   Case{4, 3, 1}, Case{4, 32, 3}}) {
        const int range = c.n == 8 ? 59 : 33;
        u32 seed = 1;
        while (static_cast<int>(Reference(seed, 1)[0] % static_cast<u32>(range)) != c.draw) ++seed;
        Rand_Seed(seed);
        EXPECT_EQ(BtlAiPick_Direction(w, c.n, 0), c.choice) << c.n << " draw " << c.draw;
    }
}

TEST_F(AiPicks, SmallPicks) {
    BtlAiWork *w = Bind({});
    w->costMin = 12;
    w->costMax = 34;
    struct Case {
        int pick, n, arg, result, timer;
    };
    // A timer of -9 means untouched, so a row can expect a result without a write, as pick 4 does
    // with argument 4. Pick 1 returns its argument while that is below the number of alternatives:
    // 2 of 3 gives 2, 3 of 3 gives -1. Pick 4 reads costMax for argument 2 and costMin for
    // argument 3.
    const Case cases[] = {
        {1, 3, 2, 2, -9},  {1, 3, 3, -1, -9}, {4, 1, 0, 0, 100}, {4, 1, 1, 0, 101}, {4, 1, 2, 0, 34},
        {4, 1, 3, 0, 12},  {4, 1, 4, 0, -9},  {13, 1, 1, 0, 0},  {13, 1, 2, 0, 15}, {13, 1, 3, 0, -1},
        {13, 1, 4, -1, -9}, {15, 1, 77, 0, 77}, {14, 1, 55, 0, -9}, {14, 5, 23, 3, 60}, {14, 5, 26, -1, -9},
    };
    for (const Case &c : cases) {
        w->seq.timer = -9;
        EXPECT_EQ(gBtlAiPickFuncs[c.pick](w, c.n, c.arg), c.result) << "pick " << c.pick << " arg " << c.arg;
        EXPECT_EQ(w->seq.timer, c.timer) << "pick " << c.pick << " arg " << c.arg;
    }
    w->level = -5;
    EXPECT_EQ(BtlAiPick_DummyMode(w, 1, 0), 3);
    w->level = -1;
    EXPECT_EQ(BtlAiPick_DummyMode(w, 1, 0), 0);
    struct Prompt {
        int bits, result;
    };
    // Rows with two bits set fix the priority: 0x30 gives 0 though 0x20 alone gives 1, and 0x84
    // gives 3 though 0x04 alone gives 4.
    for (Prompt p : {Prompt{0x30, 0}, Prompt{0x20, 1}, Prompt{0xC0, 2}, Prompt{0x84, 3}, Prompt{0x04, 4},
                     Prompt{0x03, -1}}) {
        gSeqWorld.prompt = p.bits;
        EXPECT_EQ(BtlAiPick_PromptButton(w, 1, 0), p.result) << std::hex << p.bits;
    }
}

TEST_F(AiPicks, ComboBranchByActRates) {
    // Blast step 0 (state 0, class 0): rates 24, 25, 26 = 20, 30, 40.
    for (AiThRates *t : {&builder_.profile[0].lo, &builder_.profile[0].hi}) {
        // The rates lie end to end on the roll: 0 to 19, 20 to 49, 50 to 89, with 90 and up
        // outside them all. Rolls 10, 25, 60 and 95 test one of each. lo and hi get the same
        // rates, so the bands don't depend on which of them counts.
        t->act[24] = 20;
        t->act[25] = 30;
        t->act[26] = 40;
    }
    struct Case {
        int roll, n;
        u64 status;
        int result, branch;
    };
    const Case cases[] = {{10, 3, 0, 0, 0},  {25, 3, 0, 1, 0x100}, {60, 3, 0, 2, 0},
                          {60, 3, BtlAiBit(61), 0, 0}, {95, 3, 0, 0, 0}, {25, 1, 0, 0, 0}};
    for (const Case &c : cases) {
        BtlAiWork *w = Bind({});
        w->status.flags = c.status;
        // The row with one alternative starts with 0x100 set and expects it gone, so the pick has
        // to clear the bit as well as set it.
        w->seq.flags = c.n == 1 ? 0x100 : 0;
        const u32 seed = ai_test::SeedForRoll(c.roll);
        Rand_Seed(seed);
        EXPECT_EQ(BtlAiPick_ComboBranch(w, c.n, 0), c.result) << c.roll;
        EXPECT_EQ(w->seq.flags & 0x100, c.branch) << c.roll;
        EXPECT_EQ(DrawsSince(seed), 1);
    }
}

// ---- step tests ----

TEST_F(AiStepTests, CountdownIsDoneOnTheTimersTest) {
    BtlAiWork *w = Bind({});
    w->seq.timer = 30;
    int counted = 0;
    for (int calls = 1; calls < 100; ++calls) {
        const bool stopped = calls % 7 == 0;  // a time stop holds the count
        gSeqWorld.anyFlag296 = stopped;
        const int done = BtlAiStep_Countdown(w);
        if (stopped) {
            EXPECT_EQ(done, 0);
            continue;
        }
        ++counted;
        if (done) break;
    }
    EXPECT_EQ(counted, 30) << "done on the 30th counted test";
}

TEST_F(AiStepTests, WaitNearEndsWithinSixtyOneTests) {
    BtlAiWork *w = Bind({});
    w->move.dist[1] = F32(0x41200000);       // 10
    gBtlAi->distance = F32(0x447A0000);      // 1000: never near
    int tests = 1;
    while (!BtlAiStep_WaitNear2(w)) ++tests;
    EXPECT_EQ(tests, 61);
    w->seq.timer = 0;
    tests = 1;
    while (!BtlAiStep_WaitNear3(w)) ++tests;
    EXPECT_EQ(tests, 61);
    gBtlAi->distance = F32(0x41A00000);  // 20 = 2 x 10
    w->seq.timer = 0;
    EXPECT_EQ(BtlAiStep_WaitNear2(w), 1);
}

TEST_F(AiStepTests, OneFramePressesOnceUnlessThePickSaidNone) {
    for (int start : {0, -1}) {
        BtlAiWork *w = Bind({{kSeq, {AiSeqStep(11, 0, -1, 0x1)}, 15}});
        // The stack entry carries the pick's choice: 0 runs the one step, while -1 means no
        // alternative was picked and the button must stay up.
        w->seq.stack[0] = {kSeq, static_cast<s8>(start), {}};
        w->seq.depth = 1;
        int pressed = 0;
        for (int f = 0; f < 4 && w->seq.depth; ++f) {
            BtlAi_RunSeq(w);
            pressed += w->pad.buttons & 1;
        }
        EXPECT_EQ(pressed, start == 0 ? 1 : 0);
    }
}

TEST_F(AiStepTests, ChargePart) {
    const f32 k03 = F32(0x3E99999A), k05 = kHalf;
    struct Case {
        int timer, runner;
        f32 charge, rate;
        int done, flagsAfter;
    };
    // A timer of 5 asks for five tenths of a charge: a rate of 0.3 counts as 3 and 0.5 as 5.
    // seq.charge holds the earlier charge, so 0.5 before and 0.3 now is a drop, which ends the
    // step although 3 is below 5. With timer -1 a full charge must be seen twice, and bit 0x200
    // remembers the first time.
    const Case cases[] = {
        {5, 0x40, kZero, kZero, 1, 0x40},   // reached and let go
        {5, 0, k05, k03, 1, 0},             // the charge dropped
        {5, 0, kZero, k03, 0, 0},           // 3 < 5
        {5, 0, kZero, k05, 1, 0},           // 5 >= 5
        {-1, 0, kZero, k05, 0, 0},          // full charge wanted
        {-1, 0, kZero, kOne, 0, 0x200},     // first full frame
        {-1, 0x200, kZero, kOne, 1, 0x200}, // second
    };
    for (const Case &c : cases) {
        BtlAiWork *w = Bind({});
        w->seq.timer = c.timer;
        w->seq.flags = c.runner;
        w->seq.charge = c.charge;
        gSeqWorld.chargeRate = c.rate;
        EXPECT_EQ(BtlAiStep_ChargePart(w), c.done);
        EXPECT_EQ(w->seq.flags, c.flagsAfter);
    }
}

TEST_F(AiStepTests, MashPressesStepZeroOncePerPeriod) {
    Class(3, 3);
    struct Case {
        int level, hp, period;
    };
    for (Case c : {Case{0, 20000, 15}, Case{6, 20000, 10}, Case{6, 5000, 7}, Case{29, 20000, 3}}) {
        BtlAiWork *w = Bind({}, c.level);
        gSeqWorld.hp = c.hp;
        gSeqWorld.state[0] = 3;  // still hit: test 18 goes on
        std::string steps;
        // Two periods show the wrap as well as the first press: with period 3 the steps read
        // 011011. At level 6 the fall from 20000 to 5000 hp shortens the period from 10 to 7.
        for (int f = 0; f < 2 * c.period; ++f) {
            EXPECT_EQ(BtlAiStep_Unk18(w), 0);
            steps += static_cast<char>('0' + w->seq.step);
        }
        std::string want;
        for (int f = 0; f < 2 * c.period; ++f) want += f % c.period == 0 ? '0' : '1';
        EXPECT_EQ(steps, want) << "level " << c.level << " hp " << c.hp;
        gSeqWorld.state[0] = 0;
        EXPECT_EQ(BtlAiStep_Unk18(w), 1);
    }
}

TEST_F(AiStepTests, AimTest) {
    Class(40, 5);
    Class(41, 5);
    StateFlags(41, 2);
    struct Case {
        int firstCls, stepCls, state, startState, id, runner, aimed;
    };
    const Case cases[] = {
        {-1, 5, 0, 0, kSeq, 0, 1},     // the sequence aims at nothing
        {3, 5, 40, 40, kSeq, 0, 0},    // still in the starting animation
        {3, 5, 40, 0, kSeq, 0, 1},     // reached in a new one
        {3, 5, 41, 0, kSeq, 0, 0},     // state flag 2: not yet
        {3, 5, 41, 0, 46, 0x40, 1},    // entry 46 counts the reached bit
        {3, 5, 0, 0, kSeq, 0, 0},
    };
    for (const Case &c : cases) {
        BtlAiWork *w = Bind({{c.id, {AiSeqStep(0, 0, c.firstCls), AiSeqStep(0, 0, c.stepCls)}}});
        w->seq.stack[0] = {static_cast<u32>(c.id), 0, {}};
        w->seq.depth = 1;
        // Step 1 is current, so its class 5 is the one to reach; both state 40 and state 41 have
        // it. Step 0 decides only the first row, where its -1 means there is nothing to aim at and
        // the test is met even in state 0.
        w->seq.step = 1;
        w->seq.flags = c.runner;
        w->seq.startState = c.startState;
        gSeqWorld.state[0] = c.state;
        EXPECT_EQ(BtlAiStep_IsAimed(w), c.aimed) << "state " << c.state << " id " << c.id;
    }
}

TEST_F(AiStepTests, SimpleTests) {
    Class(3, 3);
    Class(32, 32);
    // The rows share one work block, so each sets the world fields and the timer before its call;
    // one left out would carry over from the row before.
    BtlAiWork *w = Bind({});
    struct Case {
        const char *what;
        int test, state, timer, blocked, clash, switchTo;
        int done, timerAfter;
    };
    const Case cases[] = {
        {"not hit", 6, 3, 0, 0, 0, -1, 0, 0},         {"not hit", 6, 0, 0, 0, 0, -1, 1, 0},
        {"blocked at rest", 2, 0, 0, 0, 0, -1, 1, 0}, {"blocked", 2, 3, 0, 1, 0, -1, 1, 0},
        {"not blocked", 2, 3, 0, 0, 0, -1, 0, 0},     {"switch", 13, 0, 2, 0, 0, 2, 1, 2},
        {"no switch", 13, 0, 2, 0, 0, 1, 0, 2},       {"clash other timer", 14, 0, 5, 0, 0, -1, 1, 5},
        {"guard count", 9, 0, 0, 0, 0, -1, 1, -1},    {"guard count", 9, 0, 3, 0, 0, -1, 0, 2},
        {"opp flag 4", 20, 0, 0, 0, 0, -1, 1, 0},
    };
    for (const Case &c : cases) {
        gSeqWorld.state[0] = c.state;
        gSeqWorld.blocked = c.blocked;
        gSeqWorld.inClash = c.clash;
        gSeqWorld.switchTarget = c.switchTo;
        w->seq.timer = c.timer;
        EXPECT_EQ(gBtlAiStepFuncs[c.test](w), c.done) << c.what;
        // Among these rows only test 9 moves the timer: 3 becomes 2 and isn't done, 0 becomes -1
        // and is.
        EXPECT_EQ(w->seq.timer, c.timerAfter) << c.what;
    }
}

TEST_F(AiStepTests, ClashMashingCyclesTheSteps) {
    Class(32, 32);
    for (AiThRates *t : {&builder_.profile[0].lo, &builder_.profile[0].hi}) {
        t->misc[7] = 100;  // behind: always step on
        t->misc[8] = 0;    // ahead: never
    }
    BtlAiWork *w = Bind({});
    gSeqWorld.state[0] = 32;
    w->seq.timer = 1;
    std::string steps;
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(BtlAiStep_Unk14(w), 0);
        steps += static_cast<char>('0' + w->seq.step);
    }
    // The step moves on before it is read, so the first call gives 1. After 3 it wraps to 0, and
    // five calls cover the cycle and its restart.
    EXPECT_EQ(steps, "12301");
    gSeqWorld.state[0] = 0;
    EXPECT_EQ(BtlAiStep_Unk14(w), 1);
}

TEST_F(AiStepTests, FacingOpponentLetsGoWhenTheFighterDoesNotTurn) {
    BtlAiWork *w = Bind({});
    gSeqWorld.pos[1].z = F32(0x41200000);  // target ahead on +z, the fighter faces +z (yaw 0)
    // A nonzero mark shows whether the pad was cleared. The order of the calls matters: the first
    // remembers the direction, the second finds it unchanged and clears the mark.
    w->pad.mark[0] = 3;
    EXPECT_EQ(BtlAiStep_FacingOpponent(w), 1);
    EXPECT_EQ(w->pad.mark[0], 3) << "turned since the last frame (from no direction)";
    EXPECT_EQ(BtlAiStep_FacingOpponent(w), 1);
    EXPECT_EQ(w->pad.mark[0], 0) << "same direction: the pad is cleared";
    gSeqWorld.pos[1].z = F32(0xC1200000);
    EXPECT_EQ(BtlAiStep_FacingOpponent(w), 0);
}

}  // namespace
}  // namespace seq_test
