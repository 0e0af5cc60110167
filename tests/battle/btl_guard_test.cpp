// Guard, dodge and throw-break tests: the guard class table, the order of the guard steps (counter
// guard before the facing test, auto guard only for ids 0..10, command guard falling through to the
// class), the guard effects by result, the dodge paths and the throw break.
#include <algorithm>
#include <vector>

#include "battle/action/btl_hit.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_member.h"
#include "char_param_fixture.h"

namespace {
// Flag numbers in the tables below, where 0 stands for none.
constexpr int Num(BtlFlag f) { return BtlFlag_Num(f); }
constexpr int kRushAnim = 56;  // attack id 2
constexpr int kRushId = 2;
constexpr int kLateAction = 111;  // attack id 56
constexpr int kLateId = 56;
constexpr int kThrowAction = 183;  // attack id 85

class GuardTest : public CharParamTest {
protected:
    static inline u32 animFlags[kBtlAnimFlagRows];

    void SetUp() override {
        CharParamTest::SetUp();
        memset(animFlags, 0, sizeof animFlags);
        BtlChar_Header()->animFlags = Port_Addr(animFlags);
        for (int i = 0; i < 2; ++i) {
            BtlMemberGauge &g = BtlChar_ActiveMember(F(i))->gauge;
            g.health = g.healthMax = 10000;
            g.ki = g.kiMax = 100000;
            g.blast = 0, g.blastMax = 700000;
            BtlChar_SetHeldFlag(F(i), BtlFlag::FightOn);
        }
        // The attacker strikes its rush blow toward +z's opposite; the defender faces it.
        A()->anim.cur = kRushAnim;
        A()->pose.yaw = F32(0x40490FDA);
        D()->anim.cur = 0;
        D()->pose.rot = D()->pose.rootRot = Vec4{};
    }
    static BtlChar *A() { return F(0); }
    static BtlChar *D() { return F(1); }
    static BtlAtkRec &Rec(int id) { return sec[0].Atk(id); }
    static void FromBehind() { A()->pose.yaw = kZero; }
    static void Guarding(int anim) { D()->anim.cur = anim; }
};

TEST_F(GuardTest, GuardClassAndGuardingFollowTheAnimationTable) {
    const int cls[12] = {4, 0, 0, 1, 1, 2, 2, 3, 3, 4, 0, 5};
    const int guarding[12] = {1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0};
    for (int a = 230; a < 252; ++a) {
        D()->anim.cur = a;
        const bool in = a >= 236 && a <= 247;
        EXPECT_EQ(BtlColl_GetGuardKind(D()), in ? cls[a - 236] : 0) << a;
        EXPECT_EQ(BtlColl_IsGuarding(D()), in ? guarding[a - 236] : 0) << a;
    }
}

struct ClassCase {
    const char *name;
    int anim;               // the defender's guard animation
    int a, b, c, e;         // the record's guard kinds
    int guarded, defFlag;   // result, defender flag raised (0 none)
    int atkFx;              // attacker effect bit raised (0 none)
    int blast = 0;          // the defender's blast gauge afterwards
};
const ClassCase kClass[] = {
    {"ClassOnePlainGuard", 239, 0, 3, 3, 3, 1, Num(BtlFlag::GuardOutcome0), 28},
    {"ClassTwoReadsKindB", 241, 3, 0, 3, 3, 1, Num(BtlFlag::GuardOutcome0), 28},
    {"ClassThreeReadsKindC", 243, 3, 3, 0, 3, 1, Num(BtlFlag::GuardOutcome0), 28},
    {"ClassFiveReadsKindE", 247, 3, 3, 3, 0, 1, Num(BtlFlag::GuardOutcome0), 28},
    {"KindThreeIsNotGuardable", 239, 3, 0, 0, 0, 0, 0, 0},
    {"ClassZeroNeverGuards", 237, 0, 0, 0, 0, 0, 0, 0},
    {"KindFourStopsBoth", 239, 4, 3, 3, 3, 1, Num(BtlFlag::BlowCountered), 36},
    {"KindTwoFeedsTheBlastGauge", 239, 2, 3, 3, 3, 1, Num(BtlFlag::F110), 33, 50000},
    {"KindAboveFourGuardsWithoutEffects", 239, 7, 3, 3, 3, 1, 0, 0},
    // Class 4: the best of A, B, C (4 above 0 above 1 above 2 above 3).
    {"ClassFourTakesTheBestKind", 245, 3, 4, 0, 3, 1, Num(BtlFlag::BlowCountered), 36},
    {"ClassFourPrefersZeroToOne", 236, 1, 0, 2, 3, 1, Num(BtlFlag::GuardOutcome0), 28},
};
class GuardClassTest : public GuardTest, public ::testing::WithParamInterface<ClassCase> {};
TEST_P(GuardClassTest, GuardKindOfTheClassGivesTheResult) {
    const ClassCase &c = GetParam();
    BtlAtkRec &r = Rec(kRushId);
    r.guardA = static_cast<s8>(c.a), r.guardB = static_cast<s8>(c.b);
    r.guardC = static_cast<s8>(c.c), r.guardE = static_cast<s8>(c.e);
    r.guardFlagSel = 0;
    Guarding(c.anim);
    int full = -1;
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), &full), c.guarded);
    EXPECT_EQ(full, 1);
    if (c.defFlag) {
        EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag{c.defFlag}));
    }
    // Guard effects hold 93 on the attacker; a kind above 4 guards with none of them.
    EXPECT_EQ(BtlChar_TestFlag(A(), BtlFlag::AttackGuarded) != 0, c.guarded && c.atkFx);
    EXPECT_EQ(BtlChar_TestFlag(D(), BtlFlag::GuardOutcome0) != 0, c.guarded && c.atkFx) << "guard flag select 0";
    EXPECT_EQ(BtlChar_ActiveMember(D())->gauge.blast, c.blast);
}
INSTANTIATE_TEST_SUITE_P(Classes, GuardClassTest, ::testing::ValuesIn(kClass),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(GuardTest, FromBehindOnlyTheCounterGuardHolds) {
    Rec(kRushId).guardA = 0;
    Guarding(239);
    FromBehind();
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 0);
    EXPECT_FALSE(BtlChar_TestFlag(A(), BtlFlag::AttackGuarded));
    // The counter guard comes first: the first window of the attack, a guard-capable animation and
    // an open counter-guard window.
    animFlags[239] = 0x01;
    Obj(0).hit.hitIndex = 0;
    D()->defTimer[2] = 1;
    int full = -1;
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), &full), 1);
    EXPECT_EQ(full, 0) << "a counter guard takes no guard damage";
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::F123));
    EXPECT_TRUE(BtlChar_TestFlag(A(), BtlFlag::F111));
    EXPECT_EQ(A()->freezeNext, 2);
    EXPECT_EQ(A()->freezeDelay, 1);
    EXPECT_EQ(D()->freezeNext, 3);
    EXPECT_EQ(D()->freezeDelay, 0);
}

TEST_F(GuardTest, AutoGuardStopsOnlyTheFirstElevenIds) {
    BtlChar_SetHeldFlag(D(), BtlFlag::F064);
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 1);
    EXPECT_TRUE(BtlChar_TestFlag(A(), BtlFlag::AttackGuarded));
    // A later id goes on to the command guard and the class: no guard animation, no guard.
    BtlChar_ClearFlag(A(), BtlFlag::AttackGuarded);
    A()->act.current = kLateAction;
    A()->anim.cur = 0;
    Rec(kLateId).guardA = 0;
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 0);
    Guarding(239);
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 1);
}

TEST_F(GuardTest, CommandGuardFallsThroughToTheClassOnAnUnusableKind) {
    BtlChar_SetHeldFlag(D(), BtlFlag::F065);
    D()->input.cmdHeld = 16;
    BtlAtkRec &r = Rec(kRushId);
    r.flags = 0x10;
    r.guardA = 0, r.guardB = 2, r.guardC = 1;
    // Button 16 tries kind B (2): guarded with result 2, flag 104.
    D()->input.held = 16;
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 1);
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::GuardOutcome2));
    // Button 32 tries kind C (1): no command guard; class 0 then leaves the hit.
    D()->input.held = 32;
    BtlChar_ClearFlag(D(), BtlFlag::GuardOutcome3);
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 0);
    EXPECT_FALSE(BtlChar_TestFlag(D(), BtlFlag::GuardOutcome3));
    // ... but a class 1 animation guards it with kind A after all.
    Guarding(239);
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 1);
    EXPECT_FALSE(BtlChar_TestFlag(D(), BtlFlag::GuardOutcome3));
    // Nothing held tries kind A (0): result 4, flag 106.
    D()->input.held = 0;
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 1);
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::GuardOutcome4));
}

struct KiGuardCase {
    int momentum, want;
};
class KiGuardTest : public GuardTest, public ::testing::WithParamInterface<KiGuardCase> {};
TEST_P(KiGuardTest, KiCostingGuardLiftsTheAttackersMomentum) {
    Rec(kRushId).guardA = 1;
    Rec(kRushId).guardKi = 3000;
    Guarding(239);
    A()->unkD80 = GetParam().momentum;
    EXPECT_EQ(BtlHit_CheckGuard(A(), D(), nullptr), 1);
    EXPECT_EQ(A()->unkD80, GetParam().want);
    EXPECT_EQ(BtlChar_ActiveMember(D())->gauge.ki, 97000);
    EXPECT_TRUE(BtlChar_TestFlag(A(), BtlFlag::F108));
    EXPECT_TRUE(BtlChar_TestFlag(A(), BtlFlag::GuardBrokenByOwnBlow));
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::F109));
    EXPECT_FALSE(BtlChar_TestFlag(D(), BtlFlag::GuardCrushed));
}
INSTANTIATE_TEST_SUITE_P(Momentum, KiGuardTest,
                         ::testing::Values(KiGuardCase{30000, 80000}, KiGuardCase{60000, 100000},
                                           KiGuardCase{50000, 100000}, KiGuardCase{0, 50000}));

TEST_F(GuardTest, KiCostingGuardOnLittleKiEmptiesItAndHalvesThePush) {
    BtlAtkRec &r = Rec(kRushId);
    r.guardKi = 3000;
    r.pushGuard = 40;
    Guarding(239);
    r.guardA = 0;
    BtlHit_CheckGuard(A(), D(), nullptr);
    const f32 plain = D()->pose.impulse.z;
    r.guardA = 1;
    D()->pose.impulse = Vec4{};  // the larger impulse of a frame stays
    BtlChar_ActiveMember(D())->gauge.ki = 1000;
    BtlHit_CheckGuard(A(), D(), nullptr);
    EXPECT_EQ(BtlChar_ActiveMember(D())->gauge.ki, 0);
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::GuardCrushed));
    EXPECT_EQ(D()->pose.impulse.z.bits, (plain * kHalf).bits);
    EXPECT_NE(plain.bits, kZero.bits);
}

// ---- dodge ----

struct DirCase {
    const char *name;
    u32 attackFlags, held;
    int frame;
    std::vector<BtlFlag> raised;
};
const DirCase kDirs[] = {
    {"ThreeWayRightStick", 0, 128, 0, {BtlFlag::F117}},
    {"ThreeWayLeftStick", 0, 64, 0, {BtlFlag::F116}},
    {"ThreeWayBit32", 0, 32, 0, {BtlFlag::F118}},
    {"ThreeWayByFrame", 0, 0, 5, {BtlFlag::F118}},
    {"TwoWayBit128", 0x800000, 128, 0, {BtlFlag::F117}},
    {"TwoWayBit64", 0x800000, 64, 1, {BtlFlag::F116}},
    {"TwoWayByFrame", 0x800000, 0, 1, {BtlFlag::F117}},
    {"TwoWayNeverBit32", 0x800000, 32, 0, {BtlFlag::F116}},
    {"AlsoRaises120", 0x1000000, 128, 0, {BtlFlag::F117, BtlFlag::F120}},
};
class DodgeDirTest : public GuardTest, public ::testing::WithParamInterface<DirCase> {};
TEST_P(DodgeDirTest, CounterDodgeRaisesTheDirectionFlags) {
    const DirCase &c = GetParam();
    Rec(kRushId).flags = c.attackFlags;
    animFlags[0] = 0x80;
    D()->dodges = 2;
    D()->input.held = c.held;
    BtlChar_Header()->frame = c.frame;
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 1);
    EXPECT_EQ(D()->dodges, 1);
    for (int i = 0; i < 5; ++i) {
        const BtlFlag f = BtlFlag_Nth(BtlFlag::F116, i);
        const bool want = std::find(c.raised.begin(), c.raised.end(), f) != c.raised.end();
        EXPECT_EQ(BtlChar_TestFlag(D(), f) != 0, want) << BtlFlag_Num(f);
    }
}
INSTANTIATE_TEST_SUITE_P(Directions, DodgeDirTest, ::testing::ValuesIn(kDirs),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(GuardTest, DodgeCountersAndWindows) {
    animFlags[0] = 0x80;
    // Nothing left to use and no window flag: no dodge (and no just guard without flag 78).
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 0);
    // Flag 87 dodges with both counters at 0, raising neither 222 nor 223.
    D()->skillSlot = 1;
    BtlChar_SetHeldFlag(D(), BtlFlag::F087);
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 1);
    EXPECT_FALSE(BtlChar_TestFlag(D(), BtlFlag::SuperClass1));
    // Counter B raises 119 and, as a use, the dodge kind's flag.
    D()->dodgesB = 1;
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 1);
    EXPECT_EQ(D()->dodgesB, 0);
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::F119));
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::SuperClass1));
    // Flag 90 or a fighter that is not free never dodges.
    BtlChar_SetHeldFlag(D(), BtlFlag::F090);
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 0);
    BtlChar_ClearFlag(D(), BtlFlag::F090);
    D()->react.stunTimer = 5;
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 0);
}

TEST_F(GuardTest, DodgeCounterSpendsKiOrFallsBackToFlag118) {
    animFlags[0] = 0x80;
    Rec(kRushId).flags = 0x1 | 0x100000;
    D()->defTimer[0] = 1;
    BtlChar_SetFlag(A(), BtlFlag::F101);  // proximity contact before any volume contact
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 1);
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::DodgeCounter));
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::F124));
    EXPECT_EQ(BtlChar_ActiveMember(D())->gauge.ki, 90000);
    // Below 5,000 ki: flag 118, nothing spent.
    BtlChar_ClearFlag(D(), BtlFlag::F124);
    BtlChar_ActiveMember(D())->gauge.ki = 4999;
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 1);
    EXPECT_FALSE(BtlChar_TestFlag(D(), BtlFlag::F124));
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::F118));
    EXPECT_EQ(BtlChar_ActiveMember(D())->gauge.ki, 4999);
    // The window needs one more frame for attacks with 0x4000000.
    Rec(kRushId).flags = 0x1 | 0x4000000;
    BtlChar_ClearFlag(D(), BtlFlag::DodgeCounter);
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 0);
    EXPECT_FALSE(BtlChar_TestFlag(D(), BtlFlag::DodgeCounter));
}

TEST_F(GuardTest, JustGuardNeedsStanceSkillFrontAndAnEarlyId) {
    BtlChar_SetHeldFlag(D(), BtlFlag::JustGuardWindow);
    Par(1).flags2 = 0x80;
    Obj(0).hit.hitIndex = 0;
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 1);
    EXPECT_TRUE(BtlChar_TestFlag(D(), BtlFlag::JustGuarded));
    EXPECT_TRUE(BtlChar_TestFlag(A(), BtlFlag::JustGuardedAgainst));
    EXPECT_EQ(BtlChar_ActiveMember(A())->gauge.ki, 98000);
    FromBehind();
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 0);
    A()->pose.yaw = F32(0x40490FDA);
    Par(0).unk2 = 4;
    EXPECT_EQ(BtlHit_CheckDodge(A(), D()), 0);
}

// ---- throw break ----

struct BreakCase {
    const char *name;
    int action;
    int exhausted, chara, throwC, defUnk2, window, guardAnim;
    int broken, defFlag121;
};
const BreakCase kBreaks[] = {
    {"NotAThrow", 0, 1, 106, 0, 4, 1, 1, 0, 0},
    {"ExhaustedAgainstCharacter106", kThrowAction, 1, 106, 0, 0, 0, 0, 1, 0},
    {"ExhaustedAgainstThrowValueC", kThrowAction, 1, 9, 5, 0, 0, 0, 1, 0},
    {"ExhaustedAlone", kThrowAction, 1, 9, 0, 0, 0, 0, 0, 0},
    {"DefenderParameterByte", kThrowAction, 0, 9, 0, 4, 0, 0, 1, 0},
    {"WindowInAGuardAnimation", kThrowAction, 0, 9, 0, 0, 1, 1, 1, 1},
    {"WindowWithoutGuardAnimation", kThrowAction, 0, 9, 0, 0, 1, 0, 0, 0},
};
class ThrowBreakTest : public GuardTest, public ::testing::WithParamInterface<BreakCase> {};
TEST_P(ThrowBreakTest, BreaksByTheRules) {
    const BreakCase &c = GetParam();
    A()->act.current = c.action;
    A()->anim.cur = 0;
    Chara(c.chara, 0);
    if (c.exhausted) BtlChar_SetHeldFlag(D(), BtlFlag::GuardCrushed);
    Rec(85).throwC = static_cast<u16>(c.throwC);
    Par(1).unk2 = static_cast<s8>(c.defUnk2);
    D()->defTimer[4] = c.window;
    animFlags[0] = c.guardAnim ? 0x01 : 0;
    EXPECT_EQ(BtlHit_CheckThrowBreak(A(), D()), c.broken);
    EXPECT_EQ(BtlChar_TestFlag(A(), BtlFlag::GrabMissed) != 0, c.broken != 0);
    EXPECT_EQ(BtlChar_TestFlag(D(), BtlFlag::ThrowBroken) != 0, c.defFlag121 != 0);
}
INSTANTIATE_TEST_SUITE_P(Throws, ThrowBreakTest, ::testing::ValuesIn(kBreaks),
                         [](const auto &i) { return std::string(i.param.name); });
}  // namespace
