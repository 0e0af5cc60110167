// The melee hit pass: window bookkeeping, the hit test's nullifying checks, trades by priority and
// the applied hit (reaction column, armour, no-flinch, back bonus, damage growth, gains), with the
// reaction entered at the next action update.
#include <vector>

#include "hit_fixture.h"

namespace {
// Flag numbers in the tables below, where 0 stands for none.
constexpr int Num(BtlFlag f) { return BtlFlag_Num(f); }

// One hit of fighter 0's rush step (record damage 1,234) on fighter 1, with the case's changes.
struct HitCase {
    const char *name;
    int react;              // the record's reaction column A
    bool behind;            // the defender turned its back to the attacker
    u32 atkFlags;           // the record's flags
    u32 defAnimFlags;       // the defender's animation flags
    int defFlag;            // a flag held on the defender (0 none)
    int noFlinch;           // the defender's no-flinch count
    int staleBack;          // `back` an earlier hit left on the defender
    int wantLoss;           // health the defender loses
    int wantReaction;       // the defender's reaction afterwards
    int want91, want92;     // the attacker's landed / missed flags
};
const HitCase kHits[] = {
    // Damage rounds up to a multiple of 10; from behind a fifth more.
    {"FrontHit", 5, false, 0, 0, 0, 0, 0, 1240, 5, 1, 0},
    {"BehindHitTakesAFifthMore", 5, true, 0, 0, 0, 0, 0, 1480, 5, 1, 0},
    {"BehindWithoutBackBonusFlag", 5, true, 0x8000000, 0, 0, 0, 0, 1240, 5, 1, 0},
    // A defender that is down takes no back bonus and half the blow.
    {"DownDefenderFromBehind", 5, true, 0, 0x800, 0, 0, 0, 620, 5, 1, 0},
    {"ReactionOneIsAWhiff", 1, false, 0, 0, 0, 0, 0, 0, 1, 0, 1},
    // No flinch: reaction 2, no motion; the back bonus follows this hit, not an older hit's `back`.
    {"NoFlinchFromBehindWithStaleFront", 5, true, 0, 0, 0, 1, 0, 1480, 2, 1, 0},
    {"NoFlinchFromFrontWithStaleBehind", 5, false, 0, 0, 0, 1, 1, 1240, 2, 1, 0},
    // Nullified: untouchable, repelling, armoured against an armour-stopped attack.
    {"UntouchableDefender", 5, false, 0, 0, Num(BtlFlag::NoBodyContact), 0, 0, 0, 1, 0, 1},
    {"RepellingDefender", 5, false, 0, 0, Num(BtlFlag::F089), 0, 0, 0, 1, 0, 1},
    {"ArmouredAnimation", 5, false, 0x2, 0x200, 0, 0, 0, 0, 1, 0, 1},
    // A thrown reaction pays nothing here: the throw pays later.
    {"ThrownReactionDealsNoDamage", 20, false, 0, 0, 0, 0, 0, 0, 20, 1, 0},
};
class HitCaseTest : public HitTest, public ::testing::WithParamInterface<HitCase> {};
TEST_P(HitCaseTest, OneUpdate) {
    const HitCase &c = GetParam();
    Rec().damage = 1234;
    Rec().react = static_cast<s8>(c.react);
    Rec().flags = c.atkFlags;
    FF::animFlags[0] = c.defAnimFlags;
    if (c.defFlag) BtlChar_SetHeldFlag(F(1), BtlFlag{c.defFlag});
    F(1)->noFlinch = c.noFlinch;
    F(1)->react.back = c.staleBack;
    FaceEachOther(c.behind);
    Swing(0);
    const int hp = Hp(1);
    BtlColl_Update();
    EXPECT_EQ(hp - Hp(1), c.wantLoss);
    EXPECT_EQ(F(1)->react.reaction, c.wantReaction);
    EXPECT_EQ(Has(0, BtlFlag::AttackLanded), c.want91 != 0);
    EXPECT_EQ(Has(0, BtlFlag::AttackMissed), c.want92 != 0);
    EXPECT_TRUE(Has(0, BtlFlag::F096)) << "the window connected";
    if (c.react == 20) { EXPECT_EQ(F(1)->react.damage, 1234); }
}
INSTANTIATE_TEST_SUITE_P(Hits, HitCaseTest, ::testing::ValuesIn(kHits),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(HitTest, ReactionIsEnteredAtTheNextUpdateAndTheWindowConnectsOnce) {
    Rec().damage = 1234;
    Rec().react = 5;
    Swing(0);
    BtlColl_Update();
    BtlAct_Update(F(1));
    EXPECT_EQ(F(1)->act.current, 0x0C2);
    // The same window next frame: flag 96 holds, nothing more is dealt.
    const int hp = Hp(1);
    BtlColl_Update();
    EXPECT_EQ(Hp(1), hp);
    // A new window connects again.
    Obj(0).hit.hitIndex = 1;
    Obj(0).hit.hitCount = 2;
    BtlColl_Update();
    EXPECT_EQ(hp - Hp(1), 1240);
}

struct TradeCase {
    const char *name;
    int prio0, prio1;
    int want0, want1;  // health each loses
};
const TradeCase kTrades[] = {
    {"EqualPrioritiesBlowOff", 3, 3, 0, 0},
    {"HigherPriorityLands", 4, 3, 0, 1240},
    {"OtherSideHigher", 2, 3, 1240, 0},
};
class TradeTest : public HitTest, public ::testing::WithParamInterface<TradeCase> {};
TEST_P(TradeTest, MutualHits) {
    const TradeCase &c = GetParam();
    for (int p = 0; p < 2; ++p) {
        Rec(p).damage = 1234;
        Rec(p).react = 5;
        Swing(p);
    }
    Rec(0).priority = static_cast<s8>(c.prio0);
    Rec(1).priority = static_cast<s8>(c.prio1);
    const int hp0 = Hp(0), hp1 = Hp(1);
    BtlColl_Update();
    EXPECT_EQ(hp0 - Hp(0), c.want0);
    EXPECT_EQ(hp1 - Hp(1), c.want1);
    const bool blowOff = c.prio0 == c.prio1;
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(Has(p, BtlFlag::AttackGuarded), blowOff) << p;
        if (blowOff) { EXPECT_EQ(F(p)->status.target, -1) << p; }
    }
}
INSTANTIATE_TEST_SUITE_P(Trades, TradeTest, ::testing::ValuesIn(kTrades),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(HitTest, AttackFacingAwayIsNotTested) {
    Rec().damage = 1234;
    Rec().react = 5;
    Swing(0);
    F(0)->pose.rot.y = F32(0x40490FDA);  // the attacker turned its back on its opponent
    BtlColl_Update();
    EXPECT_FALSE(Has(0, BtlFlag::F096));
    EXPECT_EQ(F(0)->status.target, -1);
    // Attack flag 0x8 hits whatever the facing.
    Rec().flags = 0x8;
    BtlColl_Update();
    EXPECT_TRUE(Has(0, BtlFlag::AttackLanded));
}

TEST_F(HitTest, NoOpponentOrOneOutsideTheFightersIsNotTested) {
    Rec().damage = 1234;
    Rec().react = 5;
    Swing(0);
    FakeWorld::tag = 1;  // the opponent is the fighter's target
    for (int target : {-1, 0, 7}) {
        FakeWorld::target[0] = target;
        F(0)->status.target = -1;
        BtlHit_TestHit(F(0));
        EXPECT_EQ(F(0)->status.target, -1) << target;
        EXPECT_FALSE(Has(0, BtlFlag::F096)) << target;
    }
    // A target left outside the fighters lands nowhere.
    F(0)->status.target = 7;
    BtlHit_ApplyHit(F(0));
    EXPECT_FALSE(Has(0, BtlFlag::AttackLanded));
}

TEST_F(HitTest, ArmourScoreAboveTheBreakByteMakesReactionTwoAndCostsKi) {
    Rec().damage = 1000;
    Rec().react = 5;
    Rec().flags = 0x4;  // may be absorbed by armour
    Rec().armorIgnore = 0;
    Par(1).flags = 0x4;  // armoured defender: score 1
    BtlChar_ActiveMember(F(1))->gauge.ki = 10000;
    Swing(0);
    BtlColl_Update();
    EXPECT_EQ(F(1)->react.reaction, 2);
    EXPECT_EQ(F(1)->react.shakeFrames, 3);
    EXPECT_EQ(BtlChar_ActiveMember(F(1))->gauge.ki, 8000);
    // Ki exhausted (flag 190): the hit costs no ki.
    BtlChar_SetHeldFlag(F(1), BtlFlag::GuardCrushed);
    Obj(0).hit.hitIndex = 1, Obj(0).hit.hitCount = 2;
    BtlColl_Update();
    EXPECT_EQ(BtlChar_ActiveMember(F(1))->gauge.ki, 8000);
    // A break byte at the score lets the hit flinch.
    Rec().armorIgnore = 1;
    Obj(0).hit.hitIndex = 0;
    BtlColl_Update();
    EXPECT_EQ(F(1)->react.reaction, 5);
}

TEST_F(HitTest, StepAttacksGrowWithBothStepCounts) {
    Rec(0, 117).damage = 1000;
    Rec(0, 117).react = 5;
    F(0)->act.current = 112;
    TechFakes::actionId = 117;
    F(0)->unkD88 = 2, F(1)->unkD88 = 1;  // clamp(2 + 1 - 1, 0, 16) = 2: half again
    Swing(0);
    F(0)->anim.cur = 0;
    const int hp = Hp(1);
    BtlColl_Update();
    EXPECT_EQ(hp - Hp(1), 1500);
}

TEST_F(HitTest, LandedHitGainsKiAndCapsTheMomentumGauge) {
    Rec().damage = 100;
    Rec().react = 5;
    Rec().kiGain = 700;
    Rec().unk10 = 30000;
    F(0)->unkD80 = 80000;
    BtlChar_ActiveMember(F(0))->gauge.kiMax = 100000;
    Swing(0);
    BtlColl_Update();
    EXPECT_EQ(BtlChar_ActiveMember(F(0))->gauge.ki, 700);
    EXPECT_EQ(F(0)->unkD80, 100000);
}

struct WindowCase {
    const char *name;
    int lastHitNo, hitIndex, hitCount;
    bool had96, had43;
    bool want92, want96;
};
const WindowCase kWindows[] = {
    {"SameWindowKeepsTheConnection", 0, 0, 2, true, false, false, true},
    {"NewWindowStartsOver", 0, 1, 2, true, false, false, false},
    {"NewMotionStartsOver", 0, 0, 2, true, true, false, false},
    {"WindowsSpentUnconnectedIsAMiss", 0, -2, 1, false, false, true, false},
    {"WindowsSpentAfterAConnection", 0, -2, 1, true, false, false, false},
    {"BetweenWindowsIsNoMiss", 0, -2, 2, false, false, false, false},
    {"NoWindowBeforeIsNoMiss", -1, -2, 1, false, false, false, false},
};
class WindowTest : public HitTest, public ::testing::WithParamInterface<WindowCase> {};
TEST_P(WindowTest, BeginFrame) {
    const WindowCase &c = GetParam();
    BtlChar *f = F(0);
    f->status.lastHitNo = c.lastHitNo;
    Obj(0).hit.hitIndex = static_cast<s8>(c.hitIndex);
    Obj(0).hit.hitCount = static_cast<s8>(c.hitCount);
    if (c.had96) BtlChar_SetHeldFlag(f, BtlFlag::F096);
    if (c.had43) BtlChar_SetFlag(f, BtlFlag::AnimStarted);
    f->react.reaction = 7;
    EXPECT_EQ(BtlHit_BeginFrame(f), c.hitIndex);
    EXPECT_EQ(Has(0, BtlFlag::AttackMissed), c.want92);
    EXPECT_EQ(Has(0, BtlFlag::F096), c.want96);
    EXPECT_EQ(f->status.lastHitNo, c.hitIndex);
    EXPECT_EQ(f->react.reaction, 1);
}
INSTANTIATE_TEST_SUITE_P(Windows, WindowTest, ::testing::ValuesIn(kWindows),
                         [](const auto &i) { return std::string(i.param.name); });

TEST(HitVoiceKind, Table) {
    const int kWant[50] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 4, 4, 0, 2, 2, 2, 3, 2, 0, 0, 0, 4, 4,
                           4, 4, 4, 4, 1, 1, 0, 0, 0, 0, 1, 1, 0, 4, 4, 3, 3, 1, 0, 0, 0, 0, 1, 1, 0};
    for (int r = 0; r < 50; ++r) EXPECT_EQ(BtlHit_GetVoiceKind(r), kWant[r]) << r;
    EXPECT_EQ(BtlHit_GetVoiceKind(-1), 0);
    EXPECT_EQ(BtlHit_GetVoiceKind(1000), 0);
}

TEST_F(HitTest, HitNumberFromVolumesOrProximity) {
    EXPECT_EQ(BtlHit_GetHitNo(F(0)), -1);
    F(0)->status.contact = 4;
    BtlChar_SetFlag(F(0), BtlFlag::F101);
    EXPECT_EQ(BtlHit_GetHitNo(F(0)), 4);
    Swing(0);
    Obj(0).hit.hitIndex = 2;
    EXPECT_EQ(BtlHit_GetHitNo(F(0)), 2);
}

TEST_F(HitTest, FrozenFightersOutsideTagBattlesTestNothing) {
    Rec().damage = 1234;
    Rec().react = 5;
    Swing(0);
    F(0)->status.target = 1;
    F(1)->freeze = 5;
    const int hp = Hp(1);
    BtlChars_UpdateCollision();
    EXPECT_EQ(F(0)->status.target, -1);
    EXPECT_EQ(Hp(1), hp);
    EXPECT_FALSE(Has(0, BtlFlag::F096));
}

}  // namespace

// A rush step over six frames of the collision stage and both fighters' action updates: the window
// opens at frame 1 and is spent at frame 3. Each frame records the defender's action and health and
// the attacker's landed, missed and guarded flags; a second run from the same start matches.
struct TraceRow {
    int combo;  // side 0's combo hits right after the pass (the stagger's own upkeep keeps it later)
    int defAction, defHp;
    bool landed, missed, guarded;
    bool operator==(const TraceRow &) const = default;
};
class HitTraceTest : public HitTest {
protected:
    std::vector<TraceRow> Run() {
        static constexpr s8 kWindow[6] = {-1, 0, 0, -2, -2, -2};
        Rec().damage = 1234;
        Rec().react = 5;
        std::vector<TraceRow> rows;
        for (int p = 0; p < 2; ++p) {
            BtlChar_SetHeldFlag(F(p),
                                BtlFlag::OnGround);  // standing and locked on: neutral's decisions find nothing to do
            BtlChar_SetHeldFlag(F(p), BtlFlag::LockOn);
        }
        for (int frame = 0; frame < 6; ++frame) {
            F(0)->anim.cur = frame >= 1 && frame <= 2 ? kRushAnim : 0;
            Obj(0).hit.hitCount = 1;
            Obj(0).hit.hitIndex = kWindow[frame];
            work[0].contact = kWindow[frame] >= 0 ? 1u << 24 : 0;
            BtlColl_Update();
            const int combo = BtlSide_GetComboHits(0);
            BtlAct_Update(F(0));
            BtlAct_Update(F(1));
            rows.push_back({combo, F(1)->act.current, Hp(1), Has(0, BtlFlag::AttackLanded),
                            Has(0, BtlFlag::AttackMissed), Has(0, BtlFlag::AttackGuarded)});
        }
        return rows;
    }
};
TEST_F(HitTraceTest, RushStepLandsOnceAndReplaysTheSame) {
    const int hp = Hp(1);
    const std::vector<TraceRow> first = Run();
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[0].defHp, hp);
    EXPECT_FALSE(first[0].landed);
    for (int frame = 1; frame < 6; ++frame) {
        EXPECT_EQ(first[frame].defHp, hp - 1240) << frame;  // one hit, the window connects once
        EXPECT_FALSE(first[frame].missed) << frame;         // a connected window is no miss when spent
        EXPECT_FALSE(first[frame].guarded) << frame;
    }
    EXPECT_TRUE(first[1].landed);
    EXPECT_EQ(first[1].defAction, 0x0C2);  // the stagger of reaction 5, entered in the same frame's update
    EXPECT_EQ(first[1].combo, 1);

    TearDown();
    SetUp();
    EXPECT_EQ(Run(), first);
}
