// Contact checks ahead of the hit test: body clashes, rush collisions, near, grab and touch.
#include "hit_fixture.h"

namespace {
// Flag numbers in the tables below, where 0 stands for none.
constexpr int Num(BtlFlag f) { return BtlFlag_Num(f); }

// One row of the clash table. The two stances decide the kind: 71 against 71 gives flag 97, a 72
// on fighter 1 or on both gives the vanish clash, and max power turns 71 against 71 into a vanish
// clash too.
struct ClashCase {
    const char *name;
    int flagA, flagB;  // clash stances 71 / 72 of fighters 0 and 1
    bool maxPower;     // both in max-power mode (flag 6)
    bool blocked;      // fighter 1 is stopped by fighter 0's body
    int want;          // 97 blow clash, 98 vanish clash, 0 none
    int wantStop;
};
const ClashCase kClashes[] = {
    {"BothStrikeIsABlowClash", Num(BtlFlag::F071), Num(BtlFlag::F071), false, true, Num(BtlFlag::F097), 6},
    {"StrikeAgainstVanishIsAVanishClash", Num(BtlFlag::F071), Num(BtlFlag::F072), false, true,
     Num(BtlFlag::VanishClash), 2},
    {"BothVanishIsAVanishClash", Num(BtlFlag::F072), Num(BtlFlag::F072), false, true, Num(BtlFlag::VanishClash), 2},
    {"BothStrikeAtMaxPowerIsAVanishClash", Num(BtlFlag::F071), Num(BtlFlag::F071), true, true,
     Num(BtlFlag::VanishClash), 2},
    {"NobodyBlockedNoClash", Num(BtlFlag::F071), Num(BtlFlag::F071), false, false, 0, 0},
    {"OneStanceNoClash", Num(BtlFlag::F071), 0, false, true, 0, 0},
};
class ClashTest : public HitTest, public ::testing::WithParamInterface<ClashCase> {};
// Runs a whole collision update with a hit of 1000 armed for fighter 0. Health that stays put in
// the clash rows therefore shows the hit was withheld, and the 1000 lost in the other rows shows
// the swing would have landed.
TEST_P(ClashTest, AndItEndsTheFramesHits) {
    const ClashCase &c = GetParam();
    BtlChar_SetHeldFlag(F(0), BtlFlag{c.flagA});
    if (c.flagB) BtlChar_SetHeldFlag(F(1), BtlFlag{c.flagB});
    if (c.maxPower) BtlChar_SetHeldFlag(F(0), BtlFlag::MaxPower), BtlChar_SetHeldFlag(F(1), BtlFlag::MaxPower);
    if (c.blocked) BtlChar_SetHeldFlag(F(1), BtlFlag::F094), BtlChar_SetHeldFlag(F(1), BtlFlag::F095);
    Rec().damage = 1000;
    Rec().react = 5;
    Swing(0);
    const int hp = Hp(1);
    BtlColl_Update();
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(Has(p, BtlFlag::F097), c.want == Num(BtlFlag::F097)) << p;
        EXPECT_EQ(Has(p, BtlFlag::VanishClash), c.want == Num(BtlFlag::VanishClash)) << p;
        EXPECT_EQ(Has(p, BtlFlag::F068) && Has(p, BtlFlag::F069) && Has(p, BtlFlag::F070), c.want != 0) << p;
        // freezeNext is compared for clash rows only: 6 after a blow clash, 2 after a vanish
        // clash. The 0 in the other rows is not checked.
        if (c.want) { EXPECT_EQ(F(p)->freezeNext, c.wantStop) << p; }
    }
    // A clash suppresses every hit test of the frame.
    EXPECT_EQ(hp - Hp(1), c.want ? 0 : 1000);
}
INSTANTIATE_TEST_SUITE_P(Clashes, ClashTest, ::testing::ValuesIn(kClashes),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(HitTest, ClashNeedsTheFirstFighterInTheFight) {
    BtlChar_SetHeldFlag(F(0), BtlFlag::F071);
    BtlChar_SetHeldFlag(F(1), BtlFlag::F071);
    BtlChar_SetHeldFlag(F(0), BtlFlag::F094), BtlChar_SetHeldFlag(F(0), BtlFlag::F095);
    BtlChar_ClearFlag(F(0), BtlFlag::FightOn);
    BtlChar_ClearFlag(F(1), BtlFlag::FightOn);
    // Stances and body contact are already complete, so the missing FightOn alone accounts for the
    // 0. They stay held for the second call, where putting fighter 1 back in the fight is enough.
    EXPECT_EQ(BtlHit_CheckClash(), 0);
    BtlChar_SetHeldFlag(F(1), BtlFlag::FightOn);  // fighter 1 starts it with fighter 0 as its opponent
    EXPECT_EQ(BtlHit_CheckClash(), 1);
}

// Fighter 0 rushes (flag 73) into fighter 1 and is stopped by its body.
struct RushCase {
    const char *name;
    u32 defAnim;       // the defender's animation flags
    int defFlag;       // a flag held on the defender (0 none)
    // A negative number names a flag to clear instead of hold: the last row passes minus FightOn
    // to take the attacker out of the fight.
    int atkFlag;       // a flag held on the attacker (0 none)
    bool behind;       // the rush comes from behind
    int window;        // the defender's rush window (unk107C)
    // dodgeKind goes into skillSlot. The row with kind 1 expects SuperClass1 from spending a
    // dodge, the row that spends dodgesB with kind 0 expects flag 119.
    int dodges, dodgesB, dodgeKind;
    // wantDefFlag: a flag the defender must have (0 none, -1 the dodge flag of the frame parity)
    int want99, want100, want122, wantDefFlag;
    // What is left in dodges afterwards: the kind-one row starts with 2 and spends 1. dodgesB has
    // no column because it ends at 0 in every row.
    int wantDodges;
    int wantThrow;  // the rush throw starts (outside tag battles the pair is always granted)
};
// Related rows differ in one condition to show which outcome wins. The 0x31 rows differ in facing
// alone: from the front the throw is broken, from behind it holds. The first two 0xB1 rows share
// an open window of 5, and flag 90 on the defender turns the dodge into a throw.
const RushCase kRushes[] = {
    {"DownDefenderStopsTheRush", 0x800, 0, 0, false, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    {"UntouchableDefenderStopsTheRush", 0, Num(BtlFlag::NoBodyContact), 0, false, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    {"RepellingDefenderBounces", 0, Num(BtlFlag::F089), 0, false, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0},
    {"ThrowBrokenFromTheFront", 0x31, 0, Num(BtlFlag::RushThrow), false, 5, 0, 0, 0, 0, 0, 1, Num(BtlFlag::ThrowBroken),
     0, 0},
    {"ThrowFromBehindIsNotBroken", 0x31, 0, Num(BtlFlag::RushThrow), true, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {"RushDodgeInTheWindow", 0xB1, 0, 0, false, 5, 0, 0, 0, 1, 0, 0, -1, 0, 0},
    {"CannotDodgeFallsThroughToTheThrow", 0xB1, Num(BtlFlag::F090), 0, false, 5, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {"DodgeCounterKindOne", 0xB1, 0, 0, false, 0, 2, 0, 1, 1, 0, 0, Num(BtlFlag::SuperClass1), 1, 0},
    {"SecondCounterKindZero", 0xB1, 0, 0, false, 0, 0, 1, 0, 1, 0, 0, Num(BtlFlag::F119), 0, 0},
    {"OutOfTheFightOnlyStops", 0, 0, -Num(BtlFlag::FightOn), false, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
};
class RushTest : public HitTest, public ::testing::WithParamInterface<RushCase> {};
TEST_P(RushTest, Collision) {
    const RushCase &c = GetParam();
    BtlChar *a = F(0), *d = F(1);
    BtlChar_SetHeldFlag(a, BtlFlag::F073);
    BtlChar_SetHeldFlag(a, BtlFlag::F094), BtlChar_SetHeldFlag(a, BtlFlag::F095);
    FF::animFlags[0] = c.defAnim;
    if (c.defFlag) BtlChar_SetHeldFlag(d, BtlFlag{c.defFlag});
    if (c.atkFlag > 0) BtlChar_SetHeldFlag(a, BtlFlag{c.atkFlag});
    if (c.atkFlag < 0) BtlChar_ClearFlag(a, BtlFlag{-c.atkFlag});
    FaceEachOther(c.behind);
    d->defTimer[5] = c.window;
    d->dodges = c.dodges, d->dodgesB = c.dodgesB, d->skillSlot = c.dodgeKind;
    EXPECT_EQ(BtlHit_CheckRush(), c.wantThrow);
    EXPECT_EQ(Has(0, BtlFlag::ConnectedAsThrow), c.wantThrow != 0);
    EXPECT_EQ(d->react.reaction, c.wantThrow ? 34 : 1);
    EXPECT_EQ(Has(0, BtlFlag::RushStopped), c.want99 != 0);
    EXPECT_EQ(Has(0, BtlFlag::F100), c.want100 != 0);
    EXPECT_EQ(Has(0, BtlFlag::GrabMissed), c.want122 != 0);
    if (c.wantDefFlag) {
        // With -1 in the table the dodge side depends on the frame: even frames expect 117, odd
        // ones 116. The frame is read after the check, so this holds only while nothing advances
        // it in between.
        const BtlFlag dodge = BtlChar_FrameMod(2) == 0 ? BtlFlag::F117 : BtlFlag::F116;
        EXPECT_TRUE(Has(1, c.wantDefFlag > 0 ? BtlFlag{c.wantDefFlag} : dodge));
    }
    EXPECT_EQ(d->dodges, c.wantDodges);
    EXPECT_EQ(d->dodgesB, 0);
}
INSTANTIATE_TEST_SUITE_P(Rushes, RushTest, ::testing::ValuesIn(kRushes),
                         [](const auto &i) { return std::string(i.param.name); });

// The rows bracket the reach from both sides. At height 10 the far range ends between 49 and 51,
// at height 100 between 149 and 151, where the cap of 150 applies. Close range at height 2 still
// reaches 19, held up by the floor of 20.
struct NearCase {
    const char *name;
    int flag;      // 74 far range, 75 close range
    float height;  // the attacker's height
    float dist;    // between the fighters' body centres
    bool want;
};
const NearCase kNears[] = {
    {"FarRangeInside", Num(BtlFlag::F074), 10, 49, true},
    {"FarRangeOutside", Num(BtlFlag::F074), 10, 51, false},
    {"CloseRangeInside", Num(BtlFlag::F075), 10, 19, true},
    {"RangeNeverBelowTwenty", Num(BtlFlag::F075), 2, 19, true},
    {"RangeNeverAboveOneFifty", Num(BtlFlag::F074), 100, 151, false},
    {"RangeCappedStillReaches", Num(BtlFlag::F074), 100, 149, true},
    {"NoRequest", 0, 10, 1, false},
};
class NearTest : public HitTest, public ::testing::WithParamInterface<NearCase> {};
TEST_P(NearTest, Range) {
    const NearCase &c = GetParam();
    if (c.flag) BtlChar_SetHeldFlag(F(0), BtlFlag{c.flag});
    height[0] = Fl(c.height);
    F(1)->pose.pos.z = Fl(c.dist);
    // The return value is 0 even when the range is met; flag 101 on the attacker carries the
    // result.
    EXPECT_EQ(BtlHit_CheckNear(F(0), F(1)), 0);
    EXPECT_EQ(Has(0, BtlFlag::F101), c.want);
    // The close-range request is used up by a success and stays held after a miss. Rows with flag
    // 74 leave this unchecked.
    if (c.flag == Num(BtlFlag::F075)) {
        EXPECT_EQ(Has(0, BtlFlag::F075), !c.want);
    }
}
INSTANTIATE_TEST_SUITE_P(Nears, NearTest, ::testing::ValuesIn(kNears),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(HitTest, NearContactLetsTheHitTestRunWithoutVolumes) {
    Rec().damage = 500;
    Rec().react = 5;
    Swing(0);
    // Cleared after Swing so that no volume contact is recorded; the far-range request is then
    // what lets the 500 damage through, and the contact status is still expected to read 1.
    work[0].contact = 0;
    BtlChar_SetHeldFlag(F(0), BtlFlag::F074);
    const int hp = Hp(1);
    BtlColl_Update();
    EXPECT_EQ(hp - Hp(1), 500);
    EXPECT_EQ(F(0)->status.contact, 1);
}

struct GrabCase {
    const char *name;
    int defFlag;
    int costume, variant;
    // Immunity bits, chosen by costume and variant: costume 1 looks at bit 26 for variant 0 and at
    // bit 27 for variant 1. Costume 9 is past the word, so it is grabbed even with all 32 bits
    // set.
    u32 paramFlags;
    float dist;
    bool behind;
    int want;  // 1: the grab takes hold (outside tag battles the pair is always granted)
};
const GrabCase kGrabs[] = {
    {"DefenderCannotBeGrabbed", Num(BtlFlag::Dead), 0, 0, 0, 50, false, 0},
    {"ImmuneCostume", 0, 1, 0, 1u << 26, 50, false, 0},
    {"ImmuneVariant", 0, 1, 1, 1u << 27, 50, false, 0},
    {"CostumePastTheFlagWordHasNoImmunity", 0, 9, 1, 0xFFFFFFFF, 50, false, 1},
    {"TooFar", 0, 0, 0, 0, 101, false, 0},
    {"FromBehind", 0, 0, 0, 0, 50, true, 0},
    {"InReachFromTheFront", 0, 0, 0, 0, 50, false, 1},
};
class GrabTest : public HitTest, public ::testing::WithParamInterface<GrabCase> {};
// Both request flags must be gone whether the grab held, failed on distance or was refused by
// immunity, so one request gives one attempt.
TEST_P(GrabTest, ConsumesTheRequestWhetherItHoldsOrNot) {
    const GrabCase &c = GetParam();
    BtlChar_SetHeldFlag(F(0), BtlFlag::F076);
    BtlChar_SetHeldFlag(F(0), BtlFlag::F077);
    if (c.defFlag) BtlChar_SetHeldFlag(F(1), BtlFlag{c.defFlag});
    BtlMember *m = BtlChar_ActiveMember(F(1));
    m->costume = c.costume;
    m->gauge.variant = c.variant;
    Par(1).flags = c.paramFlags;
    F(1)->pose.pos.z = Fl(c.dist);
    FaceEachOther(c.behind);
    EXPECT_EQ(BtlHit_CheckGrab(F(0), F(1)), c.want);
    EXPECT_FALSE(Has(0, BtlFlag::F076));
    EXPECT_FALSE(Has(0, BtlFlag::F077));
    EXPECT_EQ(F(1)->react.reaction, c.want ? 9 : 1);
}
INSTANTIATE_TEST_SUITE_P(Grabs, GrabTest, ::testing::ValuesIn(kGrabs),
                         [](const auto &i) { return std::string(i.param.name); });

struct TouchCase {
    const char *name;
    // With dx 11 the gap is 11 - 6 = 5, under 6; with 12.5 it is 6.5 and misses. The dy of -12 and
    // 12 lie exactly on the open limits and miss, although dx 5 is near enough.
    float dx, dy;   // the defender relative to the attacker (y down)
    bool blocked;
    bool want;
};
// Radii 5 and heights 10: the horizontal gap must stay under 6 after 6 is taken off, and the
// height difference inside (-12, 12).
const TouchCase kTouches[] = {
    {"Close", 11, 0, false, true},
    {"JustOutside", 12.5f, 0, false, false},
    {"TooHigh", 5, -12, false, false},
    {"TooLow", 5, 12, false, false},
    {"BlockedWhateverTheDistance", 80, 40, true, true},
};
class TouchTest : public HitTest, public ::testing::WithParamInterface<TouchCase> {};
TEST_P(TouchTest, Distances) {
    const TouchCase &c = GetParam();
    BtlChar_SetHeldFlag(F(0), BtlFlag::BodyTouchArmed);
    F(1)->pose.pos = Vec4{Fl(c.dx), Fl(c.dy), kZero, kOne};
    // Body contact, flags 94 and 95 on the attacker, replaces the distance test: 80 across and 40
    // down still count as a touch.
    if (c.blocked) BtlChar_SetHeldFlag(F(0), BtlFlag::F094), BtlChar_SetHeldFlag(F(0), BtlFlag::F095);
    EXPECT_EQ(BtlHit_CheckTouch(F(0), F(1)), c.want ? 1 : 0);
    EXPECT_EQ(Has(0, BtlFlag::F101), c.want);
    // A touch disarms the request; a miss leaves it armed.
    EXPECT_EQ(Has(0, BtlFlag::BodyTouchArmed), !c.want);
}
INSTANTIATE_TEST_SUITE_P(Touches, TouchTest, ::testing::ValuesIn(kTouches),
                         [](const auto &i) { return std::string(i.param.name); });

}  // namespace
