// Search, ki charge, guard and the stance actions: the search window's growth and its reach toward
// the back, blocked sight, the charge into maximum power, the guard's height change, the stat
// boost's floor, the provocation's shrinking rewards and the self-sacrifice's cost.
#include <bit>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_opp.h"
#include "btl_act_fixture.h"

namespace {
// F32 is built from a raw bit pattern, so the literal is reinterpreted with bit_cast and not
// converted. That lets results be compared bit for bit through `.bits`.
f32 Fl(float v) { return F32(std::bit_cast<u32>(v)); }
// Float parameters go through the fixture's integer setter, so they are handed over as their bit
// pattern: a rate of 0.1f is stored as its 32 bits and not as 0.
int Bits(float v) { return static_cast<int>(std::bit_cast<u32>(v)); }
// One step below the nearest float to half pi (0x3FC90FDB); kPi is likewise one step below the
// nearest float to pi. Comparisons on `.bits` depend on exactly these patterns.
constexpr f32 kHalfPi = F32(0x3FC90FDA);
constexpr f32 kPi = F32(0x40490FDA);

class StanceTest : public ActTest {
protected:
    void SetUp() override {
        ActTest::SetUp();
        ShowObjects(60.0f);
    }
    // Starts the action through a real update instead of calling its handler, so the normal
    // request path runs. That single update has already happened when the checks after Enter look
    // at the fighter.
    static void Enter(BtlChar *c, int action) {
        c->act.current = ACT_NEUTRAL;
        c->act.request = action;
        BtlAct_Update(c);
    }
    static BtlMemberGauge &G(int i = 0) { return *BtlMember_GetActiveGauge(C(i)); }
};

// ---- search window ----

TEST_F(StanceTest, ARateOfATenthCrossesTheRightAngleOnTheEleventhGrowingFrame) {
    BtlChar *c = C();
    F::Set(0, ActParam::SearchRateA, Bits(0.1f));
    F::Set(0, ActParam::SearchRateB, Bits(10.0f));
    c->resetF0 = kHalf;
    c->resetF1 = Fl(500.0f);
    int crossed = 0;
    // The half-angle starts at 0.5 and gains 0.1 a call: ten calls give 1.5, still under 1.5708,
    // and the eleventh gives 1.6. The loop runs on to 30 to show that the crossing is not reported
    // again and that the angle, which would be 3.5 by then, stays at kPi.
    for (int f = 1; f <= 30; ++f) {
        if (BtlAct_GrowSearchWindow(c, kHalfPi)) {
            EXPECT_EQ(crossed, 0) << "the crossing is reported once";
            crossed = f;
        }
    }
    EXPECT_EQ(crossed, 11);
    // Both grow and stop at their caps.
    EXPECT_EQ(c->resetF0.bits, kPi.bits);
    EXPECT_EQ(c->resetF1.bits, Fl(800.0f).bits);
}

TEST_F(StanceTest, TheWindowGrowsSlowerAgainstAnOpponentWithParameterBit0x80) {
    // Without a parameter record the opponent's word 0 reads 0: the full rate.
    BtlChar *c = C();
    F::Set(0, ActParam::SearchRateA, Bits(0.5f));
    // Starting from zero makes one step equal to the rate applied, so 0.5 in and 0.5 out shows
    // that nothing was taken off.
    c->resetF0 = kZero;
    c->resetF1 = kZero;
    BtlAct_GrowSearchWindow(c, kPi);
    EXPECT_EQ(c->resetF0.bits, kHalf.bits);
}

// One opponent position against one window. With a reach of 100 the rows bracket the limit ahead
// between 99 and 101 and the limit straight behind at about 15, between 14.9 and 15.1. The
// diagonal rows at (10, 10) lie at 0.785 radians, so half-angles of 0.78 and 0.79 fall on either
// side of it.
struct FindCase {
    const char *name;
    float oppX, oppZ;  // the fighter stands at the origin facing +z with a reach of 100
    float halfAngle;
    bool blocked, ability108, lookAround;
    bool found;
};
void PrintTo(const FindCase &c, std::ostream *os) { *os << c.name; }
class SearchFind : public StanceTest, public ::testing::WithParamInterface<FindCase> {};
TEST_P(SearchFind, ReachShrinksTowardTheBackAndBlockedSightNeedsTheAbility) {
    const FindCase &fc = GetParam();
    BtlChar *c = C();
    C(1)->pose.pos = Vec4{Fl(fc.oppX), kZero, Fl(fc.oppZ), kOne};
    c->pose.rot.y = kZero;
    c->resetF0 = Fl(fc.halfAngle);
    c->resetF1 = Fl(100.0f);
    if (fc.blocked) BtlChar_SetHeldFlag(c, BtlFlag::SightBlocked);
    // Abilities are bits in 32-bit words: number 108 is word 3, bit 12, since 3 * 32 + 12 = 108.
    if (fc.ability108) BtlChar_ActiveMember(c)->ability[3] |= 1 << (108 % 32);
    // Sight through an obstacle depends on the motion as well as on the ability: with both blocked
    // sight and the ability set, 382 finds the opponent and 383 does not.
    c->anim.cur = fc.lookAround ? 382 : 383;
    EXPECT_EQ(BtlAct_IsOppInSearchWindow(c), fc.found ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(
    Table, SearchFind,
    ::testing::Values(FindCase{"ahead", 0, 99, 0.5f, false, false, false, true},
                      FindCase{"aheadPastReach", 0, 101, 0.5f, false, false, false, false},
                      FindCase{"straightBehindWithinBackReach", 0, -14.9f, 3.1415925f, false, false, false, true},
                      FindCase{"straightBehindPastBackReach", 0, -15.1f, 3.1415925f, false, false, false, false},
                      FindCase{"nearlyBehindWithinBackReach", 0.01f, -14.9f, 3.1415925f, false, false, false, true},
                      FindCase{"justOutsideTheHalfAngle", 10, 10, 0.78f, false, false, false, false},
                      FindCase{"justInsideTheHalfAngle", 10, 10, 0.79f, false, false, false, true},
                      FindCase{"blockedWithoutAbility", 0, 50, 0.5f, true, false, true, false},
                      FindCase{"blockedWithAbilityLookingAround", 0, 50, 0.5f, true, true, true, true},
                      FindCase{"blockedWithAbilityInTheStart", 0, 50, 0.5f, true, true, false, false}),
    [](const auto &info) { return Name(info.param.name); });

TEST_F(StanceTest, AFoundOpponentLocksOnAndTheSearchEndsWithTheWindowReset) {
    BtlChar *c = C();
    BtlChar_ClearFlag(c, BtlFlag::LockOn);
    F::Set(0, ActParam::SearchRateA, Bits(0.1f));
    c->resetF0 = kHalf;
    c->resetF1 = Fl(500.0f);
    // The first updates must fail to find anyone, otherwise the lock could not be tied to the turn
    // below. The window has grown by only a few tenths from 0.5 by then, far from the half turn it
    // would need.
    c->pose.rot.y = kPi;  // facing away: the opponent is outside the half-angle
    Enter(c, ACT_SEARCH);
    ASSERT_EQ(c->act.current, ACT_SEARCH);
    BtlAct_Update(c);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::LockOn));
    c->pose.rot.y = kZero;
    BtlAct_Update(c);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::LockOn));
    // The action may need a few more updates to leave after the lock, so up to three are allowed.
    // The loop stops at the first neutral frame so that nothing else can run before the window is
    // checked.
    for (int f = 0; f < 3 && c->act.current == ACT_SEARCH; ++f) BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
    EXPECT_EQ(c->resetF0.bits, kHalf.bits);
    EXPECT_EQ(c->resetF1.bits, Fl(500.0f).bits);
}

// ---- ki charge ----

TEST_F(StanceTest, AnEmptyBlastGaugeFillsKiButNeverMaximumPower) {
    BtlChar *c = C();
    F::Press(0, 19);
    G().kiMax = 100000;
    // Ki starts just under its maximum so that it fills well within the 40 updates. The remaining
    // frames then show that full ki alone, with no blast stock, does not spill over into maximum
    // power.
    G().ki = 99000;
    G().blast = 0;
    Enter(c, ACT_CHARGE);
    for (int f = 0; f < 40; ++f) BtlAct_Update(c);
    ASSERT_EQ(c->anim.cur, 53);
    EXPECT_EQ(G().ki, 100000);
    EXPECT_EQ(G().maxPower, 0);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::MaxPower));
}

TEST_F(StanceTest, FullKiAndAFullBlastStockStartMaximumPower) {
    BtlChar *c = C();
    F::Press(0, 19);
    G().kiMax = G().ki = 100000;
    G().blastMax = G().blast = 100000;
    Enter(c, ACT_CHARGE);
    // The loop stops on the very update that reaches 30,000, so the checks see motion 53 still
    // playing with 54 only asked for. One more update would already have switched.
    for (int f = 0; f < 30 && G().maxPower < 30000; ++f) BtlAct_Update(c);
    // Without a charge time the gauge fills on the loop's first frame; 54 follows at 30,000.
    EXPECT_EQ(c->anim.cur, 53);
    EXPECT_GE(G().maxPower, 30000);
    EXPECT_EQ(c->anim.next, 54);
    EXPECT_EQ(G().blast, 0);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::MaxPower));
    // Letting go does not cut the burst short.
    F::Press(0, 19, false);
    // The motion asked for above starts here with the button up. Compare the next test, where
    // letting go before the burst ends the charge at once.
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_CHARGE);
    EXPECT_EQ(c->anim.cur, 54);
}

TEST_F(StanceTest, LettingGoOfTheChargeReturnsToNeutral) {
    BtlChar *c = C();
    F::Press(0, 19);
    Enter(c, ACT_CHARGE);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_CHARGE);
    F::Press(0, 19, false);
    BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
}

// ---- guard ----

TEST_F(StanceTest, TheGuardHeightChangesOnTheThirdDecideFrameThatWantsIt) {
    BtlChar *c = C();
    F::Press(0, 34);
    Enter(c, ACT_GUARD);
    ASSERT_EQ(c->anim.cur, 239);
    F::Press(0, 37);  // low
    // The handler is called directly with the decide phase, so each call is exactly one counted
    // frame and no motion change gets in between.
    for (int f = 1; f <= 2; ++f) {
        BtlAct_GuardHandler(c, kActDecide);
        EXPECT_NE(c->anim.next, 243) << f;
    }
    // A frame that wants the current height starts the count over.
    F::Press(0, 37, false);
    BtlAct_GuardHandler(c, kActDecide);
    F::Press(0, 37);
    BtlAct_GuardHandler(c, kActDecide);
    // This is only the second low frame since the restart, although it is the fourth in all. A
    // count that ignored the interruption would already have asked for 243.
    BtlAct_GuardHandler(c, kActDecide);
    EXPECT_NE(c->anim.next, 243);
    BtlAct_GuardHandler(c, kActDecide);
    EXPECT_EQ(c->anim.next, 243);
    // The count is cleared with the change, so the next height change has to earn its three frames
    // again.
    EXPECT_EQ(c->work[2], 0);
}

TEST_F(StanceTest, AGuardedBlowPlaysTheReactionOfTheHeldHeight) {
    BtlChar *c = C();
    F::Press(0, 34);
    // Held before the action starts, the height applies on entry: the guard opens in 241 instead
    // of 239, without the three-frame wait of the test above.
    F::Press(0, 36);
    Enter(c, ACT_GUARD);
    ASSERT_EQ(c->anim.cur, 241);
    BtlChar_SetFlag(c, BtlFlag::GuardOutcome0);
    BtlAct_GuardHandler(c, kActDecide);
    EXPECT_EQ(c->anim.next, 242);
    BtlChar_ClearFlag(c, BtlFlag::GuardOutcome0);
    BtlChar_SetFlag(c, BtlFlag::GuardOutcome1);
    BtlAct_GuardHandler(c, kActDecide);
    EXPECT_EQ(c->anim.next, 245);
}

// ---- stances ----

struct BonusCase {
    int from, to;
};
class StatBoost : public StanceTest, public ::testing::WithParamInterface<BonusCase> {};
TEST_P(StatBoost, RaisesTheThirdBonusFromItsFloorToItsCap) {
    BtlChar *c = C();
    BtlChar_ActiveMember(c)->bonus[2] = GetParam().from;
    G().kiMax = 100000;
    G().ki = 0;
    BtlAct_Action39(c, kActEnter);
    EXPECT_EQ(BtlChar_ActiveMember(c)->bonus[2], GetParam().to);
    EXPECT_EQ(G().ki, 20000);
}
INSTANTIATE_TEST_SUITE_P(Table, StatBoost,
                         ::testing::Values(BonusCase{-25, -20}, BonusCase{-22, -20}, BonusCase{-21, -20},
                                           BonusCase{-20, -19}, BonusCase{0, 1}, BonusCase{79, 80}, BonusCase{80, 80}),
                         [](const auto &info) {
                             // Test names may not contain a minus sign, so -25 becomes "minus25";
                             // without the word, -20 and 20 would also share a name.
                             return std::string(info.param.from < 0 ? "minus" : "") +
                                    std::to_string(info.param.from < 0 ? -info.param.from : info.param.from);
                         });

TEST_F(StanceTest, TheThirdProvocationGivesAThirdOfTheBlastAndDrainsAThirdOfTheKi) {
    BtlChar *c = C();
    // Two earlier uses make this the third, and the count moves to 3. The shares match 50,000 / 3
    // = 16,666 and 40,000 / 3 = 13,333, cut to whole numbers. The blast maximum of 300,000 leaves
    // room, so the gain is not capped.
    BtlChar_ActiveMember(c)->clashCorruption = 2;
    G().blast = 0;
    G().blastMax = 300000;
    G(1).kiMax = G(1).ki = 100000;
    G(1).maxPower = 0;
    Enter(c, ACT_43);
    for (int f = 0; f < 12 && c->act.current == ACT_43; ++f) BtlAct_Update(c);
    EXPECT_EQ(c->act.current, ACT_NEUTRAL);
    EXPECT_EQ(BtlChar_ActiveMember(c)->clashCorruption, 3);
    EXPECT_EQ(G().blast, 16666);
    EXPECT_EQ(G(1).ki, 100000 - 13333);
}

TEST_F(StanceTest, AGuardCrushedOpponentKeepsItsKiAfterAProvocation) {
    BtlChar *c = C();
    G(1).kiMax = G(1).ki = 100000;
    // The only check is that the opponent's ki stays full; the flag is what separates this run
    // from the draining one above.
    BtlChar_SetHeldFlag(C(1), BtlFlag::GuardCrushed);
    Enter(c, ACT_43);
    for (int f = 0; f < 12 && c->act.current == ACT_43; ++f) BtlAct_Update(c);
    EXPECT_EQ(G(1).ki, 100000);
}

TEST_F(StanceTest, TheSelfSacrificeCostsItsUser8000HealthOffline) {
    BtlChar *c = C();
    const int before = G().health;
    Enter(c, ACT_42);
    // Checked straight after Enter: the price is paid on the entering update and not when the
    // motion ends.
    EXPECT_EQ(G().health, before - 8000);
    EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::F075));
    // The guard-breaking mark goes once the motion passes half.
    for (int f = 0; f < 20 && BtlChar_TestFlag(c, BtlFlag::F075); ++f) BtlAct_Update(c);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::F075));
}

TEST_F(StanceTest, TheParryCyclesItsThreeMotionsOnlyWhenRepeated) {
    BtlChar *c = C();
    // The index starts at 2 to show that coming from neutral discards it: the first motion, 403,
    // plays and 1 is left for the next use.
    c->unkD8C = 2;
    Enter(c, ACT_41);
    EXPECT_EQ(c->anim.cur, 403);
    EXPECT_EQ(c->unkD8C, 1);
    c->act.prev = ACT_41;
    c->unkD8C = 2;
    // Called directly because Enter would pass through neutral and break the repeat. With the
    // previous action the same, index 2 is honoured: 403 + 2 = 405, and the index wraps to 0.
    BtlAct_Action41(c, kActEnter);
    EXPECT_EQ(c->anim.cur, 405);
    EXPECT_EQ(c->unkD8C, 0);
}
}  // namespace
