// The AI manager: the frame gate, fusion waits, level scaling, type and level changes, tag-team
// target choice and the trace.
#include <string>

#include "ai_fixture.h"
#include "battle/ai/btl_ai_sense.h"
#include "port/core/env.h"
#include "port/fpu/mathf.h"

namespace ai_test {
namespace {

class AiMgr : public AiTest {
protected:
    // A duel (or tag battle of `count`) whose actors all have parameter blocks and bound data.
    void StartBattle(int count = 2, int tag = 0) {
        W().count = W().charCount = count;
        W().tag = tag;
        InstallPack(AiDataBuilder::WithProfiles(2).BuildPack());
        for (int i = 0; i < count; ++i) W().actor[i].param = ParamBlock({});
        // Init comes last because it binds the pack and the parameter blocks installed above; the
        // assertions check that a record exists and that its data was found.
        BtlAiMgr_Init();
        ASSERT_TRUE(gBtlAi);
        ASSERT_NE(gBtlAi->data, 0u);
    }
};

// One setting of the gate's inputs, with runs as the expected outcome.
struct GateCase {
    const char *name;
    u64 flags;
    int seqState, stageReady, tag;
    bool runs;
};

// Flag 0x100 stops the frame in both kinds of battle, while 0x1000 stops it in a duel and lets a
// tag battle go on. The sequence states that run are 2 and 3.
TEST_F(AiMgr, FrameRunsOnlyInReadyOrFightWithTimeRunningAndStageReady) {
    const GateCase cases[] = {
        {"fight", 0, 3, 1, 0, true},
        {"ready", 0, 2, 1, 0, true},
        {"time stop", 0x100, 3, 1, 0, false},
        {"finish", 0, 4, 1, 0, false},
        {"stage intro", 0, 0, 1, 0, false},
        {"stage not ready", 0, 3, 0, 0, false},
        {"object load in a duel", 0x1000, 3, 1, 0, false},
        {"object load in a tag battle", 0x1000, 3, 1, 1, true},
        {"time stop in a tag battle", 0x100, 3, 1, 1, false},
    };
    for (const GateCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world and record per case make the frame counter start at 0, so one update
        // leaves exactly 1 or 0.
        SetUp();
        StartBattle(2, c.tag);
        W().battleFlags = c.flags;
        W().seqState = c.seqState;
        W().stageReady = c.stageReady;
        BtlAiMgr_Update();
        EXPECT_EQ(BtlAiMgr_GetFrame(), c.runs ? 1 : 0);
        // Both actors are injected by default, so a frame that runs sends one input for each of
        // them.
        EXPECT_EQ(W().injections.size(), c.runs ? 2u : 0u);
        // Sensing leaves nonzero status flags, which makes them the sign that the actor really
        // thought.
        EXPECT_EQ(BtlAi_ActorWork(0)->status.flags != 0, c.runs);
    }
}

TEST_F(AiMgr, ActorWaitingOnFusionGetsAnEmptyInputAndNoThinking) {
    StartBattle();
    BtlAiWork *w1 = BtlAi_ActorWork(1);
    // A button and a full stick are left in the pad beforehand, so passing on the old contents
    // instead of an empty input would show.
    w1->pad.buttons = 0x20;
    w1->pad.stickX = kOne;
    W().actor[1].fusionWaiting = 1;
    BtlAiMgr_Update();
    BtlAiMgr_Update();
    int forOne = 0;
    for (const Injection &i : W().injections) {
        if (i.obj != 1) continue;
        ++forOne;
        EXPECT_EQ(i.buttons, 0u);
        EXPECT_EQ(i.x.bits, 0u);
        EXPECT_EQ(i.y.bits, 0u);
    }
    EXPECT_EQ(forOne, 2);
    EXPECT_EQ(w1->status.flags, 0u);  // no sensing
    // Actor 0 does sense, which proves that the frames ran and that the wait held back actor 1
    // alone.
    EXPECT_NE(BtlAi_ActorWork(0)->status.flags, 0u);
}

// Each actor lacks one of the two things it needs: actor 0 has parameters but no injection, actor
// 1 is injected but has no parameters. The frame still counts.
TEST_F(AiMgr, ActorsWithoutInjectionOrParameterBlockCostNothing) {
    W().count = W().charCount = 2;
    InstallPack(AiDataBuilder::WithProfiles(1).BuildPack());
    W().actor[0].param = ParamBlock({});
    W().actor[0].injected = 0;  // a player's fighter
    BtlAiMgr_Init();
    BtlAiMgr_Update();
    EXPECT_TRUE(W().injections.empty());
    EXPECT_EQ(BtlAi_ActorWork(1)->param, 0u);
    EXPECT_EQ(BtlAiMgr_GetFrame(), 1);
}

// The level's share of the difference is truncated before lo is added. Level 10 from 100 to -100
// gives -200 * 10 / 29 = -68.97, nudged to -68.96 and cut to -68, hence 32; truncating the sum
// would give 31. Negative levels give lo.
TEST_F(AiMgr, ScaleByLevelBlendsLowToHigh) {
    struct {
        int level, lo, hi, want;
    } cases[] = {
        {0, 17, 90, 17},    {29, 17, 90, 90},     {14, 0, 29, 14},       {-1, 17, 90, 17},
        {-7, -40, 40, -40}, {29, -128, 127, 127}, {29, 127, -128, -127}, {10, 100, -100, 32},
        {15, 10, 40, 25},   {1, 0, 29, 1},        {28, 0, 29, 28},       {5, 0, 0, 0},
    };
    // A falling pair truncates toward zero after the 0.01 nudge: level 29 lands one above hi.
    for (const auto &c : cases)
        EXPECT_EQ(BtlAi_ScaleByLevel(c.level, c.lo, c.hi), c.want) << c.level << " " << c.lo << " " << c.hi;
}

TEST_F(AiMgr, TypeAndLevelAreCheckedAndRebuildTheClassRates) {
    AiDataBuilder b = AiDataBuilder::WithProfiles(2);
    b.profile[1].lo.basic[5][2] = 10;
    b.profile[1].hi.basic[5][2] = 68;
    D_002EDC70[5][2] = 3;  // the class rate column
    W().count = W().charCount = 2;
    InstallPack(b.BuildPack());
    W().actor[0].param = ParamBlock({});
    BtlAiMgr_Init();
    BtlAiWork *w = BtlAi_ActorWork(0);
    // Counters and stack depth start nonzero so that the reset made by a type or level change can
    // be seen.
    w->plan.clsCount[3] = 7;
    w->plan.nextCount[2][1] = 4;
    w->seq.depth = 2;

    BtlAiMgr_SetType(0, 1);
    BtlAiMgr_SetLevel(0, 40);  // above the strongest level
    EXPECT_EQ(BtlAiMgr_GetLevel(0), 29);
    // Level 40 is held to 29, the top of the scale, so the rate is the high value: 10 + 58 * 29 /
    // 29 = 68.
    EXPECT_EQ(w->plan.rate[5], 68);
    EXPECT_EQ(w->plan.clsCount[3], 0);
    EXPECT_EQ(w->plan.nextCount[2][1], 0);
    EXPECT_EQ(w->seq.depth, 0);
    // The reset stack is not blank: its bottom entry holds id 1.
    EXPECT_EQ(w->seq.stack[0].id, 1u);

    BtlAiMgr_SetLevel(0, 0);
    EXPECT_EQ(w->plan.rate[5], 10);
    BtlAiMgr_SetLevel(0, -3);  // training-dummy levels are kept
    EXPECT_EQ(BtlAiMgr_GetLevel(0), -3);

    // A type without a profile is stored as given, yet its rates fall to 0 instead of keeping
    // those of the type before.
    for (int type : {2, 31, 32, 215, -1}) {  // absent, absent, beyond the table
        BtlAiMgr_SetType(0, type);
        EXPECT_EQ(BtlAiMgr_GetType(0), type);
        EXPECT_EQ(BtlAi_Profile(w), nullptr) << type;
        EXPECT_EQ(w->plan.rate[5], 0) << type;
    }
    for (int actor : {-1, 10, 11, 1000}) {
        EXPECT_EQ(BtlAi_ActorWork(actor), nullptr);
        BtlAiMgr_SetLevel(actor, 5);  // refused without harm
        EXPECT_EQ(BtlAiMgr_GetLevel(actor), 0);
    }
}

TEST_F(AiMgr, SightMeasuresBodyCentresAndStageBlocking) {
    StartBattle();
    W().actor[0].pos = Vec4{{{F(0), F(0), F(0), kOne}}};
    W().actor[1].pos = Vec4{{{F(30), F(-20), F(40), kOne}}};
    W().actor[1].height = F(60.0f);  // its centre is 30 up, against 10 for actor 0
    W().traceHit = 1;
    W().hitObj = 3;
    TagAi_UpdateSight(0);
    // With y pointing down, the centres lie at y -10 and -50, so the offsets are 30, -40 and 40,
    // and 900 + 1600 + 1600 = 4100.
    EXPECT_EQ(gBtlAi->distance.bits, Port_sqrtf(F(4100.0f)).bits);
    EXPECT_EQ(gBtlAi->sight, 3);
    // A blocked line reports the object it hit, here 3, or 1 when no object is named; a clear line
    // reports 0.
    W().hitObj = -1;
    TagAi_UpdateSight(0);
    EXPECT_EQ(gBtlAi->sight, 1);
    W().traceHit = 0;
    TagAi_UpdateSight(0);
    EXPECT_EQ(gBtlAi->sight, 0);
}

// Actor 0 (team 0) chooses between enemies 2 and 3 (team 1); actors 1, 4 and 5 are its allies.
class TagTarget : public AiMgr {
protected:
    void SetUp() override {
        // The base SetUp clears the world, so teams and targets are set after it.
        AiMgr::SetUp();
        StartBattle(6, 1);
        for (int i : {2, 3}) W().actor[i].team = 1;
        W().actor[0].target = 2;
        for (int i : {1, 4, 5}) W().actor[i].target = 3;
    }
    // Enemy `e` at distance d from actor 0 (along x).
    void Place(int e, int d) { W().actor[e].pos = Vec4{{{F(static_cast<float>(d)), kZero, kZero, kOne}}}; }
    // Makes one choice at frame now, with the current target held for now - since frames.
    int Choose(int now, int since) {
        gBtlAi->frame = now;
        BtlAi_TagTargetSince()[0] = since;
        TagAi_SelectTarget(0);
        return W().actor[0].target;
    }
};

// Costs are squared distances, and the current target gets 22,500 off while it is preferred. At
// 600 it costs 337,500: an enemy at 581 costs 337,561 and loses, one at 580 costs 336,400 and
// wins. From 241 frames on, the current target is handicapped by an amount between 137,025 and
// 138,436.
TEST_F(TagTarget, CurrentTargetIsPreferredUntilHeld241Frames) {
    struct {
        const char *name;
        int d3, held, want;
    } cases[] = {
        {"held, slightly nearer other kept off", 581, 100, 2},
        {"held, clearly nearer other wins", 580, 100, 3},
        {"held 240: still preferred", 705, 240, 2},
        {"held 241: equal other wins", 600, 241, 3},
        {"held 241: other 137,000 farther wins", 705, 241, 3},
        {"held 241: other 138,000 farther loses", 706, 241, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        W().actor[0].target = 2;
        for (int i : {1, 4, 5}) W().actor[i].target = 1;  // allies chase nobody
        Place(2, 600);
        Place(3, c.d3);
        EXPECT_EQ(Choose(360, 360 - c.held), c.want);
    }
}

TEST_F(TagTarget, TwoAlliesOnAnEnemyAdd180000ForAThird) {
    W().actor[1].target = 2;
    W().actor[4].target = 2;
    // Ally 5 chases no enemy, so exactly two allies crowd enemy 2.
    W().actor[5].target = 0;
    W().actor[0].target = 3;
    Place(2, 600);  // 360,000 + 180,000
    Place(3, 749);  // 561,001 - 22,500 = 538,501: kept
    EXPECT_EQ(Choose(360, 300), 3);
    Place(3, 751);  // 564,001 - 22,500 = 541,501: enemy 2 wins
    EXPECT_EQ(Choose(360, 300), 2);
    EXPECT_EQ(BtlAi_TagTargetSince()[0], 360);
    W().actor[4].hp = 0;  // a dead ally does not count
    W().actor[0].target = 3;
    Place(3, 700);
    // Enemy 3 costs 490,000 - 22,500 = 467,500. Enemy 2 wins at 360,000 plus whatever one living
    // ally adds; with the 180,000 still added it would cost 540,000 and lose.
    EXPECT_EQ(Choose(360, 300), 2);
}

TEST_F(TagTarget, ChoiceWaitsForItsPeriodANeutralActionAndNoCut) {
    // Enemy 3 is far nearer, 10,000 against 810,000 squared, so a result of 2 means that no choice
    // was made.
    Place(2, 900);
    Place(3, 100);
    BtlAiWork *w = BtlAi_ActorWork(0);
    struct {
        const char *name;
        int now, action, cut, oldHp, want;
    } cases[] = {
        {"off period", 361, 11, 0, 10000, 2}, {"off period, target dead", 361, 11, 0, 0, 3},
        {"attacking", 360, 40, 0, 10000, 2},  {"last neutral action", 360, 27, 0, 10000, 3},
        {"camera cut", 360, 11, 1, 10000, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        W().actor[0].target = 2;
        W().actor[0].action = c.action;
        W().actor[0].cut = c.cut;
        W().actor[2].hp = c.oldHp;
        w->seq.depth = 3;
        const int got = Choose(c.now, 0);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(w->seq.depth, got == 2 ? 3 : 0);  // a new target restarts the sequence
    }
    W().actor[0].pair = 3;  // one-on-one pairs keep theirs
    W().actor[0].target = 2;
    W().actor[0].action = 11;
    W().actor[2].hp = 10000;
    EXPECT_EQ(Choose(360, 0), 2);
}

TEST_F(AiMgr, TraceNeedsBothSwitchesAndPrintsEvery120Frames) {
    StartBattle(2, 1);
    W().actor[0].target = 1;
    W().actor[1].target = 0;
    W().actor[1].team = 1;
    for (int on = 0; on < 2; ++on) {
        if (on) {
            setenv("KRV_RENDER_TEST", "1", 1);
            setenv("KRV_TAG_TARGET_TRACE", "1", 1);
        } else {
            setenv("KRV_TAG_TARGET_TRACE", "1", 1);  // alone: nothing
        }
        // The switches have just changed through setenv, so the port's environment state is reset
        // before the updates ask for them.
        Port_EnvResetForTest();
        gBtlAi->frame = 0;
        ::testing::internal::CaptureStderr();
        // Frames 1 to 241 pass 120 and 240, and two actors print at each, which makes four lines.
        for (int f = 0; f < 241; ++f) BtlAiMgr_Update();
        const std::string out = ::testing::internal::GetCapturedStderr();
        int lines = 0;
        for (size_t p = out.find("tag ai frame="); p != std::string::npos; p = out.find("tag ai frame=", p + 1))
            ++lines;
        EXPECT_EQ(lines, on ? 4 : 0);
        if (on) {
            EXPECT_NE(out.find("tag ai frame=120 slot=1 obj=1 "), std::string::npos) << out;
        }
    }
    unsetenv("KRV_RENDER_TEST");
    unsetenv("KRV_TAG_TARGET_TRACE");
}

// Without a record, a second Term and an Update do nothing, and the frame reads 0.
TEST_F(AiMgr, TermFreesTheRecordAndToleratesNone) {
    StartBattle();
    BtlAiMgr_Term();
    EXPECT_FALSE(gBtlAi);
    BtlAiMgr_Term();
    BtlAiMgr_Update();
    EXPECT_EQ(BtlAiMgr_GetFrame(), 0);
    EXPECT_TRUE(W().injections.empty());
}

}  // namespace
}  // namespace ai_test
