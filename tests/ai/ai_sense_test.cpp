// Situation sensing: ranges, ki bands, reaction memory across target classes, the busy test and
// the test timers.
#include "ai_fixture.h"
#include "battle/ai/btl_ai_sense.h"

namespace ai_test {
namespace {

class AiSense : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        W().count = W().charCount = 2;
        AiDataBuilder b = AiDataBuilder::WithProfiles(1);
        b.act.stateClass[100] = 3;  // the target's states
        b.act.stateClass[101] = 6;
        b.act.stateClass[102] = 16;
        b.act.stateClass[200] = 16;  // own down state
        b.act.stateClass[201] = 5;
        b.act.stateFlags[202] = 1;  // busy
        InstallPack(b.BuildPack());
        for (int i : {0, 1}) W().actor[i].param = ParamBlock({{15, {50, 50}}});
        BtlAiMgr_Init();
        w = BtlAi_ActorWork(0);
        // dist[1] = 40 - 10 = 30, dist[2] = 150, radius 10: near below 50, mid below 170.
    }
    u64 Sense(float distance) {
        gBtlAi->distance = F(distance);
        BtlAiSense_Update(w);
        return w->status.flags;
    }
    static bool Bit(u64 flags, int n) { return (flags >> n) & 1; }
    BtlAiWork *w = nullptr;
};

TEST_F(AiSense, RangesSplitAtTheCloseAndMidDistancesPlusTwoRadii) {
    struct {
        float distance;
        int bit;
    } cases[] = {{0.0f, 4}, {49.99f, 4}, {50.0f, 5}, {169.99f, 5}, {170.0f, 6}, {5000.0f, 6}};
    for (const auto &c : cases) {
        const u64 f = Sense(c.distance);
        for (int b : {4, 5, 6}) EXPECT_EQ(Bit(f, b), b == c.bit) << c.distance << " bit " << b;
        for (int b : {7, 8, 9}) EXPECT_EQ(Bit(f, b), b == c.bit + 3) << c.distance << " bit " << b;
        EXPECT_EQ(BtlAiSense_GetRange(w), c.bit - 4);
    }
}

TEST_F(AiSense, KiBandsIncludeTheirLowerBounds) {
    struct {
        int ki, bit;
    } cases[] = {{0, 55}, {19999, 55}, {20000, 54}, {59999, 54}, {60000, 53}, {99999, 53}, {100000, 52}, {300000, 52}};
    for (const auto &c : cases) {
        W().actor[0].ki = c.ki;
        const u64 f = Sense(500.0f);
        for (int b = 52; b <= 55; ++b) EXPECT_EQ(Bit(f, b), b == c.bit) << c.ki << " bit " << b;
    }
}

TEST_F(AiSense, ANewTargetClassClearsReactionBits5To20) {
    const s32 all = static_cast<s32>(0xFFFFFFF4u);  // every bit but 0, 1 and 3
    W().actor[1].state = 100;                       // class 3
    w->status.oppClass = 3;
    w->status.react = all;
    Sense(500.0f);
    EXPECT_EQ(w->status.react & 0x1FFFE0, 0x1FFFE0) << "same class keeps them";
    W().actor[1].state = 101;  // class 6
    Sense(500.0f);
    EXPECT_EQ(w->status.react & 0x1FFFE0, 0);
    EXPECT_EQ(static_cast<u32>(w->status.react) & 0xFFE00000u, 0xFFE00000u);
    EXPECT_EQ(w->status.react & 0x8, 0);
}

TEST_F(AiSense, ADownedFighterStaysBusyForItsTimer) {
    W().actor[0].state = 200;  // class 16
    w->status.downTimer = 3;
    // Busy frames keep the reaction and derived bits clear (bit 9: far, from the derived pass).
    EXPECT_FALSE(Bit(Sense(500.0f), 9));
    EXPECT_FALSE(Bit(Sense(500.0f), 9));
    EXPECT_TRUE(Bit(Sense(500.0f), 9));
    EXPECT_EQ(w->status.downTimer, 0);
    W().actor[1].cac = 1;  // the target attacks: four frames more
    EXPECT_FALSE(Bit(Sense(500.0f), 9));
    EXPECT_EQ(w->status.downTimer, 4);
    W().actor[1].cac = 0;
    W().actor[0].state = 202;  // a busy state
    const u64 f = Sense(500.0f);
    EXPECT_TRUE(Bit(f, 6));   // the basic bits still
    EXPECT_FALSE(Bit(f, 9));  // but not the derived ones
}

TEST_F(AiSense, TransformFuseAndSwitchTestsWaitForTheirTimers) {
    Actor &me = W().actor[0];
    me.hp = 4000;  // 40 % against a threshold of 50
    me.canTransform = 1;
    me.transformCost = 100000;
    me.blast = 100000;
    me.canFuse = 1;
    EXPECT_TRUE(Bit(Sense(500.0f), 56));
    EXPECT_TRUE(Bit(w->status.flags, 57));
    EXPECT_EQ(w->status.timer18, -1);
    w->status.timer18 = 90;  // as conditions 33 and 34 leave it
    w->status.timer1C = 90;
    for (int f = 0; f < 89; ++f) {
        const u64 flags = Sense(500.0f);
        ASSERT_FALSE(Bit(flags, 56)) << f;
        ASSERT_FALSE(Bit(flags, 57)) << f;
    }
    EXPECT_TRUE(Bit(Sense(500.0f), 56));
    me.changing = 1;  // a form change restarts the wait
    EXPECT_FALSE(Bit(Sense(500.0f), 56));
    EXPECT_EQ(w->status.timer18, 600);
    EXPECT_EQ(w->status.timer1C, 600);
    me.changing = 0;
    me.hp = 6000;  // above the threshold
    w->status.timer18 = 0;
    EXPECT_FALSE(Bit(Sense(500.0f), 56));
    me.unk1290 = 1;  // forced: no threshold, no wait
    EXPECT_TRUE(Bit(Sense(500.0f), 56));
    me.blast = 99999;
    EXPECT_FALSE(Bit(Sense(500.0f), 56));
}

TEST_F(AiSense, SwitchScoreWeighsLostHealthAndKi) {
    AiDataBuilder b = AiDataBuilder::WithProfiles(1);
    Actor &me = W().actor[0];
    me.canSwitch = 1;
    me.hp = 5000;      // 35 from health
    me.ki = 50000;     // 15 from ki
    gBtlAi->data = 0;  // rebind with a threshold
    b.profile[0].lo.misc[5] = b.profile[0].hi.misc[5] = 50;
    InstallPack(b.BuildPack());
    BtlAiMgr_Init();
    w = BtlAi_ActorWork(0);
    EXPECT_TRUE(Bit(Sense(500.0f), 58));
    w->status.timer20 = 0;
    me.ki = 60000;  // 12: score 47
    EXPECT_FALSE(Bit(Sense(500.0f), 58));
    w->status.timer20 = 0;
    me.ki = 50000;
    me.powered = 1;
    EXPECT_FALSE(Bit(Sense(500.0f), 58));
}

TEST_F(AiSense, DerivedBitsFollowTheTargetClass) {
    struct {
        int targetState, react2;
        int want;     // 17 or 18, or 0 for neither
        bool clears;  // react bit 2 cleared
    } cases[] = {{100, 0, 17, false}, {100, 1, 18, false}, {101, 1, 0, true}, {102, 1, 0, true}};
    for (const auto &c : cases) {
        W().actor[1].state = c.targetState;
        w->status.oppClass = AiThink_StateClass(c.targetState);
        w->status.react = c.react2 ? 4 : 0;
        const u64 f = Sense(500.0f);
        EXPECT_EQ(Bit(f, 17), c.want == 17) << c.targetState;
        EXPECT_EQ(Bit(f, 18), c.want == 18) << c.targetState;
        EXPECT_EQ((w->status.react & 4) == 0, c.clears || !c.react2) << c.targetState;
    }
    W().actor[1].state = 151;  // a state that marks react bit 2 itself
    w->status.react = 0;
    Sense(500.0f);
    EXPECT_EQ(w->status.react & 4, 0);  // class -1 clears it again in the derived pass
}

TEST_F(AiSense, StunAndFlag190EndTheReactionsPass) {
    W().actor[0].stun = 5;
    u64 f = Sense(20.0f);
    EXPECT_TRUE(Bit(f, 50));
    EXPECT_FALSE(Bit(f, 44));
    EXPECT_EQ(BtlAiSense_CheckBit50(w), 2);
    w->seq.depth = 1;
    w->seq.stack[0].id = 81;
    EXPECT_FALSE(Bit(Sense(20.0f), 50));
    EXPECT_EQ(BtlAiSense_CheckBit50(w), 1);
    W().actor[0].flagBE = 1;
    f = Sense(20.0f);
    EXPECT_TRUE(Bit(f, 51));
    EXPECT_FALSE(Bit(f, 50));
    W().actor[0].flagBE = W().actor[0].stun = 0;
    EXPECT_EQ(BtlAiSense_CheckBit51(w), 0);
}

}  // namespace
}  // namespace ai_test
