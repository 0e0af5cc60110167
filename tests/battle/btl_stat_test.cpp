// Status modifiers: the group sum and its limits, the level curve and the per-frame update.
#include <string>

#include "battle/fighter/btl_stat.h"
#include "btl_char_fixture.h"

namespace {
// The tests store modifiers on fighter 0 through the BtlStat setters, or fill curve rows, and read
// back the resulting group sum, curve value or per-frame rate. SetUp allocates both fighters of a
// duel and keeps the first in c, which the tests and the case lambdas work on. The curve table is
// global and outlives a test, so TearDown zeroes it; the test that expects empty rows depends on
// that.
class StatTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        SetUpDuel();
        BtlChar_AllocAll(2);
        c = BtlChar_Get(0);
        Battle_GetSetup()->rule.stage = 1;  // rewards no stage ability
    }
    void TearDown() override {
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
        BtlCharTest::TearDown();
    }
    BtlChar *c = nullptr;
};

struct ModCase {
    const char *name;
    void (*set)(BtlChar *);
    bool maxPower;
    int group, want;
};
void PrintTo(const ModCase &m, std::ostream *os) { *os << m.name; }
class ModifierSum : public StatTest, public ::testing::WithParamInterface<ModCase> {};

TEST_P(ModifierSum, OfAGroup) {
    const ModCase &mc = GetParam();
    mc.set(c);
    // The flag goes up after the modifiers are stored, so the max power case tests that the read
    // leaves the penalty out.
    if (mc.maxPower) BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
    EXPECT_EQ(BtlStat_GetMod(c, mc.group), mc.want);
}

// The wrap case adds 10 to 120 in a signed byte: 130 becomes -126, and the lower limit makes that
// -20, not the 20 a wider sum would give.
INSTANTIATE_TEST_SUITE_P(
    Status, ModifierSum,
    ::testing::Values(
        ModCase{"a sum of 25 reads 20",
                [](BtlChar *c) { BtlStat_SetBase(c, 0, 0, 15, 0), BtlStat_SetBase(c, 0, 1, 10, 0); }, false, 0, 20},
        ModCase{"a sum of -25 reads -20",
                [](BtlChar *c) { BtlStat_SetKind2(c, 3, 0, -15, 0), BtlStat_SetKind4(c, 3, 1, -10, 0); }, false, 3,
                -20},
        ModCase{"a penalty counts outside max power", [](BtlChar *c) { BtlStat_SetPenalty(c, 1, 0, -5); }, false, 1,
                -5},
        ModCase{"a penalty is ignored in max power", [](BtlChar *c) { BtlStat_SetPenalty(c, 1, 0, -5); }, true, 1, 0},
        ModCase{"adding wraps as a signed byte",
                [](BtlChar *c) { BtlStat_SetBase(c, 2, 0, 120, 0), BtlStat_SetBase(c, 2, 0, 10, 1); }, false, 2, -20},
        ModCase{"frame and timed add up",
                [](BtlChar *c) { BtlStat_SetFrameMod(c, 2, 3, 0), BtlStat_SetTimed(c, 2, 1, 4, 0, 30); }, false, 2, 7},
        ModCase{"ability 113 adds 3 per missing bar",
                [](BtlChar *c) {
                    BtlMemberGauge &g = c->members[0].gauge;
                    g.health = g.healthMax - 35000;
                    // Abilities are packed 32 to a word, so 113 is bit 17 of word 3. The 35000
                    // missing health counts as three bars, at 3 each.
                    c->members[0].ability[3] |= 1 << (113 - 96);
                },
                false, 1, 9},
        ModCase{"a group outside 0..3 answers 0 and stores nothing",
                [](BtlChar *c) { BtlStat_SetBase(c, 4, 0, 9, 0), BtlStat_SetBase(c, 0, 2, 9, 0); }, false, 0, 0}),
    [](const auto &info) { return Name(info.param.name); });

struct CurveCase {
    int level;
    u32 want;
};
class Curve : public StatTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(Curve, ThreePointsAt80ZeroAndMinus20) {
    gBtlStatCurve[7][0] = F32(0x40000000);  // 2.0
    gBtlStatCurve[7][1] = kOne;
    gBtlStatCurve[7][2] = kHalf;
    EXPECT_EQ(BtlStat_EvalCurve(GetParam().level, 7).bits, GetParam().want);
}

// Between points the curve is linear: level 20 is a quarter of the way from 0 to 80, 1.0 + 0.25 =
// 1.25, and level -10 is halfway to -20, giving 0.75.
INSTANTIATE_TEST_SUITE_P(Status, Curve,
                         ::testing::Values(CurveCase{20, 0x3FA00000}, CurveCase{-20, 0x3F000000},
                                           CurveCase{40, 0x3FC00000}, CurveCase{-10, 0x3F400000},
                                           CurveCase{80, 0x40000000}, CurveCase{0, 0x3F800000}));

TEST_F(StatTest, LevelsClampAndAnEmptyCurveReadsZero) {
    c->members[0].bonus[0] = 70;
    // 70 + 20 would be 90, so the level stops at 80, the curve's topmost point.
    BtlStat_SetBase(c, 2, 0, 20, 0);
    EXPECT_EQ(BtlStat_GetLevel0(c), 80);
    EXPECT_EQ(BtlStat_GetMaxPowerChargeScale(c).bits, 0u);
    EXPECT_EQ(BtlStat_GetKiChargeBonus(c), 0);
    EXPECT_EQ(BtlStat_EvalCurve(0, 14).bits, 0u);
    EXPECT_EQ(BtlStat_EvalCurve(0, -1).bits, 0u);
}

TEST_F(StatTest, PerFrameRatesDivideTheCurveByThirty) {
    gBtlStatCurve[0][1] = F32(0x43960000);  // 300.0 at level 0
    EXPECT_EQ(BtlStat_GetKiChargeBonus(c), 10);
}

TEST_F(StatTest, TimedModifierOfOneFrameLapsesAtTheNextUpdate) {
    // The last argument is the life in updates: 1 is gone after the first, while 2 needs the
    // second.
    BtlStat_SetTimed(c, 0, 0, 5, 0, 1);
    BtlStat_SetTimed(c, 0, 1, 6, 0, 2);
    BtlStat_Update(c);
    EXPECT_EQ(c->stat[0].timed[0], 0);
    EXPECT_EQ(c->stat[0].timed[1], 6);
    BtlStat_Update(c);
    EXPECT_EQ(BtlStat_GetMod(c, 0), 0);
}

TEST_F(StatTest, LeavingATechniqueEndsKindTwoUnlessFlag164WasSet) {
    // The pass with the flag runs last, since nothing here takes the flag down again.
    for (bool keep : {false, true}) {
        BtlStat_SetKind2(c, 1, 0, 7, 0);
        c->kind2On = 1;
        c->act.prev = 270, c->act.current = 3;
        if (keep) BtlChar_SetHeldFlag(c, BtlFlag::F164);
        BtlChar_SetStage(c, 2);
        BtlChar_SetStage(c, 1);  // a new frame: the flag is last frame's now
        BtlStat_Update(c);
        EXPECT_EQ(c->stat[1].untilA[0], keep ? 7 : 0) << keep;
        EXPECT_EQ(c->kind2On, keep ? 1 : 0) << keep;
    }
}
}  // namespace
