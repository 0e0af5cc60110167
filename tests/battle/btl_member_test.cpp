// Members and gauges: the damage rule in unit scales, gauge maximums and operations, the reserve
// pool and switch targets, against injected character rows, balance rows and a flat curve.
#include <initializer_list>
#include <string>

#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_stat.h"
#include "btl_char_fixture.h"

namespace {
// A duel in the fight (flag 3) with flat scales: damage passes unchanged through both scales.
class MemberTest : public BtlCharTest {
protected:
    // The base set-up runs first and the fighters are allocated after the duel is described. The
    // flat curve is in place before either fighter exists, so values scaled at allocation also
    // pass unchanged. FightOn goes on last because it is a flag on the allocated fighters; without
    // it BtlMember_Damage deals nothing unless flag 0x40 is passed.
    void SetUp() override {
        BtlCharTest::SetUp();
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kOne;
        SetUpDuel(2);
        BtlChar_AllocAll(2);
        for (int i = 0; i < 2; ++i) BtlChar_SetHeldFlag(BtlChar_Get(i), BtlFlag::FightOn);
    }
    // The stat curve and the health rule hook are globals that outlive the fixture. They are put
    // back before the base tear-down, or a later test would run with flat scales or a rule row
    // from this one.
    void TearDown() override {
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
        BtlMember_SetHealthRuleForTest(nullptr);
        BtlCharTest::TearDown();
    }
    // Abilities are a bit set in 32-bit words: ability 118 is word 3, bit 22. The shift is done on
    // an unsigned 1 because ability 63 lands on bit 31, which a signed shift could not express
    // cleanly. There is no range check, so callers filter out -1 first.
    static void Give(BtlChar *c, int member, int ability) {
        c->members[member].ability[ability / 32] |= static_cast<s32>(1u << (ability % 32));
    }
};

// One blow against fighter 0. wantDealt is the return value of BtlMember_Damage, which is the
// health really taken and not the amount asked for.
struct DamageCase {
    const char *name;
    int amount, flags;
    int health;      // active member's health before
    int hitsBefore;  // combo hits before the blow
    int mode;        // battle mode
    int ownAbility;  // -1 none
    int oppAbility;  // -1 none
    bool fightOn;
    int wantDealt, wantHealth, wantHits;
    bool wantKnockOut;
};
// GoogleTest finds this overload by argument lookup and prints the case name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const DamageCase &c, std::ostream *os) { *os << c.name; }

class DamageRule : public MemberTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageRule, DealsWhatTheRuleSays) {
    const DamageCase &dc = GetParam();
    Battle_GetSetup()->rule.mode = dc.mode;
    BtlChar *c = BtlChar_Get(0), *o = BtlChar_Get(1);
    c->members[0].gauge.health = dc.health;
    c->combo.hits = dc.hitsBefore;
    if (dc.ownAbility >= 0) Give(c, 0, dc.ownAbility);
    // The opponent's abilities count too: ability 93 on fighter 1 softens the combo scaling of a
    // blow that fighter 0 takes.
    if (dc.oppAbility >= 0) Give(o, 0, dc.oppAbility);
    if (!dc.fightOn) BtlChar_ClearFlag(c, BtlFlag::FightOn);
    // Events left from the set-up would satisfy or spoil the two event checks below, so the list
    // is emptied right before the blow.
    BtlEvent_ClearAll();
    EXPECT_EQ(BtlMember_Damage(c, dc.amount, dc.flags), dc.wantDealt);
    EXPECT_EQ(c->members[0].gauge.health, dc.wantHealth);
    EXPECT_EQ(c->combo.hits, dc.wantHits);
    // A knock-out is reported on both sides: event 74 for the fighter that fell and event 72 for
    // its opponent. Every other case must raise neither.
    EXPECT_EQ(BtlEvent_IsNew(0, 74), dc.wantKnockOut ? 1 : 0);
    EXPECT_EQ(BtlEvent_IsNew(1, 72), dc.wantKnockOut ? 1 : 0);
}

// Flags combine, so 0x102 is 0x100 with 0x2 and 0xA is 0x8 with 0x2; 0x2 keeps the rounding out of
// cases about something else. Rounding goes up: 1234 becomes 1240, and 50000 - 1240 leaves 48760.
// The caps that leave one point come after rounding, hence 4999 and not 5000. Abilities 118 and 63
// both bring the damage to 0, but the first still counts the hit (2 to 3) while the second does
// not (0 stays 0).
INSTANTIATE_TEST_SUITE_P(
    Blows, DamageRule,
    ::testing::Values(
        DamageCase{"rounded up to tens", 1234, 0, 50000, 0, 0, -1, -1, true, 1240, 48760, 1, false},
        DamageCase{"no rounding with 0x2", 15, 0x2, 50000, 0, 0, -1, -1, true, 15, 49985, 1, false},
        DamageCase{"a multiple of ten stays", 1230, 0, 50000, 0, 0, -1, -1, true, 1230, 48770, 1, false},
        DamageCase{"sixth hit deals 97 percent", 1000, 0x2, 50000, 5, 0, -1, -1, true, 970, 49030, 6, false},
        DamageCase{"98 percent against ability 93", 1000, 0x2, 50000, 5, 0, -1, 93, true, 980, 49020, 6, false},
        DamageCase{"no combo scaling with 0x100", 1000, 0x102, 50000, 5, 0, -1, -1, true, 1000, 49000, 6, false},
        DamageCase{"long combos floor at half", 1000, 0x2, 50000, 30, 0, -1, -1, true, 500, 49500, 31, false},
        DamageCase{"health-sized with 0x4 leaves 1", 5000, 0x4, 5000, 0, 0, -1, -1, true, 4999, 1, 1, false},
        DamageCase{"health-sized with 0x400 leaves 1", 5000, 0x400, 5000, 0, 0, -1, -1, true, 4999, 1, 1, false},
        DamageCase{"ability 118 deals 0 yet counts", 1000, 0, 50000, 2, 0, 118, -1, true, 0, 50000, 3, false},
        DamageCase{"ability 63 cancels non-lethal", 1000, 0x4, 50000, 0, 0, 63, -1, true, 0, 50000, 0, false},
        DamageCase{"ability 62 halves non-lethal", 1000, 0x6, 50000, 0, 0, 62, -1, true, 500, 49500, 1, false},
        DamageCase{"zero damage does not count", 0, 0, 50000, 0, 0, -1, -1, true, 0, 50000, 0, false},
        DamageCase{"zero damage counts with 0x200", 0, 0x200, 50000, 0, 0, -1, -1, true, 0, 50000, 1, false},
        DamageCase{"no new hit with 0x8", 100, 0xA, 50000, 3, 0, -1, -1, true, 100, 49900, 3, false},
        DamageCase{"nothing while the fight is off", 100, 0, 50000, 0, 0, -1, -1, false, 0, 50000, 0, false},
        DamageCase{"0x40 hits while the fight is off", 100, 0x40, 50000, 0, 0, -1, -1, false, 100, 49900, 1, false},
        DamageCase{"a knock-out", 6000, 0, 5000, 0, 0, -1, -1, true, 5000, 0, 1, true},
        DamageCase{"mode 5 keeps the last point", 6000, 0, 5000, 0, 5, -1, -1, true, 4999, 1, 1, false},
        DamageCase{"mode 6 keeps the last point", 6000, 0, 5000, 0, 6, -1, -1, true, 4999, 1, 1, false},
        // At zero health a capped blow must not heal (it used to take health - 1 = -1).
        DamageCase{"mode 5 at zero health never heals", 20, 0x200, 0, 0, 5, -1, -1, true, 0, 0, 1, false},
        DamageCase{"non-lethal at zero health never heals", 20, 0x204, 0, 0, 0, -1, -1, true, 0, 0, 1, false}),
    [](const auto &info) { return Name(info.param.name); });

// The blow equals the remaining health exactly, so it also pins the boundary: 1000 from 1000 is a
// knock-out. Besides the gauges, the stun timer and the guard-crush flag must be cleared.
TEST_F(MemberTest, KnockOutRaisesItsEventsAndEmptiesTheGauges) {
    BtlChar *c = BtlChar_Get(0);
    BtlMemberGauge &g = c->members[0].gauge;
    g.health = 1000, g.ki = 50000, g.blast = 100000, g.maxPower = 20000;
    c->react.stunTimer = 9;
    BtlChar_SetHeldFlag(c, BtlFlag::GuardCrushed);
    BtlEvent_ClearAll();
    // The two high flag bits select extra events on top of the usual 74 and 72. The checks below
    // expect 89 on the victim's side, 83 and 82 on the opponent's, and no 81.
    EXPECT_EQ(BtlMember_Damage(c, 1000, 0x400000 | 0x800000), 1000);
    for (int ev : {74, 89}) EXPECT_TRUE(BtlEvent_IsNew(0, ev)) << ev;
    for (int ev : {72, 83, 82}) EXPECT_TRUE(BtlEvent_IsNew(1, ev)) << ev;
    EXPECT_FALSE(BtlEvent_IsNew(1, 81));
    // One sum covers four values: it is 0 when all of them are emptied, and a single leftover
    // shows up as its own amount.
    EXPECT_EQ(g.ki + g.blast + g.maxPower + c->react.stunTimer, 0);
    EXPECT_FALSE(BtlChar_TestFlag(c, BtlFlag::GuardCrushed));
    EXPECT_TRUE(BtlChar_IsDead(c));
}

// The timer comes from the summed damage of the combo and not from the last blow. The second hit
// is still unscaled, so the sum is 35,000; 35,000 x 30 x 0.0001 gives 105, which the cap cuts to
// 60 before 30 is added.
TEST_F(MemberTest, ComboTimerFollowsTheComboDamage) {
    BtlChar *c = BtlChar_Get(0);
    BtlMember_Damage(c, 5000, 0x2);
    EXPECT_EQ(c->combo.damage, 5000);
    EXPECT_EQ(c->combo.timer, 44);  // 5,000 x 30 x 0.0001 is 14.999999 in console floats, + 30
    BtlMember_Damage(c, 30000, 0x2);
    EXPECT_EQ(c->combo.damage, 35000);
    EXPECT_EQ(c->combo.timer, 90);  // capped at 60, + 30
}

// ---- maximums ----

struct MaxCase {
    const char *name;
    // tableHealth is in health points, while ruleHealth counts bars of 10,000 points.
    int tableHealth, ruleHealth, chara;
    int abilities[2];  // -1 none
    int want;
};
void PrintTo(const MaxCase &c, std::ostream *os) { *os << c.name; }
class BaseMaximum : public MemberTest, public ::testing::WithParamInterface<MaxCase> {};

// One row stands in for the whole balance table: RuleRow ignores both arguments and returns this
// object, so a test fills it in before the call that reads it.
KrvBalanceRule gRule;
const KrvBalanceRule *RuleRow(int, int) { return &gRule; }

TEST_P(BaseMaximum, FromTableRuleAndAbilities) {
    const MaxCase &mc = GetParam();
    FakeCharaTable::Fill(mc.tableHealth, 0, 1);
    gRule = KrvBalanceRule{};
    // The row stores its bars in a signed byte, so a case value has to stay within -128 to 127.
    gRule.health = static_cast<s8>(mc.ruleHealth);
    BtlMember_SetRulesForTest(RuleRow);
    BtlChar *c = BtlChar_Get(0);
    // Slot 1 is replaced by a blank member so that only the character and abilities of the case
    // can move the result. Using a slot other than 0 also shows that the maximum is worked out for
    // the index passed in.
    c->members[1] = BtlMember{};
    c->members[1].chara = mc.chara;
    for (int a : mc.abilities)
        if (a >= 0) Give(c, 1, a);
    EXPECT_EQ(BtlMember_BaseMaximum(c, 1), mc.want);
}

// A bar is 10,000. Ability 99 turns 20,000 into 40,000. Abilities 98 and 100 together give 50,000,
// which is the three bars of 100 alone, so bonuses do not add up. Ability 103 takes three bars
// away: with 100 the two cancel, and alone 20,000 - 30,000 would be negative, so the result stops
// at one bar. The same floor answers for a table value of 0.
INSTANTIATE_TEST_SUITE_P(Members, BaseMaximum,
                         ::testing::Values(MaxCase{"ability 99 adds two bars", 20000, 0, 4, {99, -1}, 40000},
                                           MaxCase{"100 and 103 cancel", 20000, 0, 4, {100, 103}, 20000},
                                           MaxCase{"103 alone floors at one bar", 20000, 0, 4, {103, -1}, 10000},
                                           MaxCase{"the strongest ability counts", 20000, 0, 4, {98, 100}, 50000},
                                           MaxCase{"balance row adds bars", 20000, 2, 4, {-1, -1}, 40000},
                                           MaxCase{"character 195 loses a bar", 30000, 0, 195, {-1, -1}, 20000},
                                           MaxCase{"no table: one bar", 0, 0, 4, {-1, -1}, 10000}),
                         [](const auto &info) { return Name(info.param.name); });

// The hook returns the address of this object, so a change to its fields takes effect without
// installing the hook again. The frozen check below relies on that.
TagHealthRule gHealthRule;
const TagHealthRule *HealthRule(int) { return &gHealthRule; }

// The first field of the rule multiplies the table health. 100,000 x 50,000 is 5,000,000,000, more
// than 32 bits hold, so the product needs a wider type before it is clamped to 9,999,999.
TEST_F(MemberTest, HealthRuleMultiplierIsComputedWide) {
    FakeCharaTable::Fill(100000, 0, 1);
    BtlChar *c = BtlChar_Get(0);
    // 100,000 x 50,000 wraps a 32-bit product to a negative number.
    gHealthRule = TagHealthRule{50000, 0, 0, 0, 0};
    BtlMember_SetHealthRuleForTest(HealthRule);
    // 0x42C80000 is the bit pattern of 100.0, the starting health in percent of the maximum.
    BtlMember_LoadParams(c, 0, 1, F32(0x42C80000), 0);
    EXPECT_EQ(c->members[0].gauge.healthMax, 9999999);
    EXPECT_EQ(c->members[0].gauge.health, 9999999);
    // A multiplier of 3 gives a maximum of 300,000. The third field is a fixed starting health and
    // wins over the percentage: 25,000 is loaded although 100 percent was asked for.
    gHealthRule = TagHealthRule{3, 0, 25000, 0, 0};
    BtlMember_LoadParams(c, 0, 1, F32(0x42C80000), 0);
    EXPECT_EQ(c->members[0].gauge.healthMax, 300000);
    EXPECT_EQ(c->members[0].gauge.health, 25000);
    // A frozen rule takes no damage and gives no healing.
    gHealthRule.frozen = 1;
    EXPECT_EQ(BtlMember_Damage(c, 1000, 0), 0);
    BtlMember_AddHealth(c, 1000);
    EXPECT_EQ(c->members[0].gauge.health, 25000);
}

// The table row gives health 30,000, ki 40,000 and 3 blast stocks, and a stock is 100,000, so the
// maximum is 300,000. The 50 percent applies to health only (15,000); ki starts at the full table
// value unless an ability changes it. Ability 26 fills the blast gauge and leaves ki alone.
TEST_F(MemberTest, LoadingSetsKiAndBlastFromTableAndAbilities) {
    FakeCharaTable::Fill(30000, 40000, 3);
    BtlChar *c = BtlChar_Get(0);
    struct {
        int ability, ki, blast;
    } cases[] = {{-1, 40000, 0}, {24, 0, 0}, {25, 100000, 0}, {23, 80000, 0}, {22, 60000, 0}, {26, 40000, 300000}};
    for (const auto &k : cases) {
        // The same fighter is reused for each row, so the ability given in the previous round must
        // go first. Abilities 22 to 26 all lie in word 0.
        c->members[0].ability[0] = c->members[0].ability[1] = 0;
        if (k.ability >= 0) Give(c, 0, k.ability);
        BtlMember_LoadParams(c, 0, 1, F32(0x42480000), 0);  // 50 %
        const BtlMemberGauge &g = c->members[0].gauge;
        EXPECT_EQ(g.ki, k.ki) << k.ability;
        EXPECT_EQ(g.blast, k.blast) << k.ability;
        EXPECT_EQ(g.blastMax, 300000) << k.ability;
        EXPECT_EQ(g.health, 15000) << k.ability;
    }
}

// ---- gauge operations ----

struct GaugeCase {
    const char *name;
    // A plain function pointer is enough because the lambdas capture nothing. Operations without a
    // result are wrapped to return 0, which is then their wantResult.
    int (*op)(BtlChar *);
    int ki, maxPower;
    bool maxPowerOn;
    int wantResult, wantKi, wantMaxPower;
};
void PrintTo(const GaugeCase &c, std::ostream *os) { *os << c.name; }
class Gauges : public MemberTest, public ::testing::WithParamInterface<GaugeCase> {};

// The MaxPower flag is set apart from the amount in the gauge. The operations branch on the flag,
// so a case can hold max power while the mode is off.
TEST_P(Gauges, ChangeTheActiveMember) {
    const GaugeCase &gc = GetParam();
    BtlChar *c = BtlChar_Get(0);
    BtlMemberGauge &g = c->members[0].gauge;
    g.ki = gc.ki, g.maxPower = gc.maxPower;
    if (gc.maxPowerOn) BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
    EXPECT_EQ(gc.op(c), gc.wantResult);
    EXPECT_EQ(g.ki, gc.wantKi);
    EXPECT_EQ(g.maxPower, gc.wantMaxPower);
}

// Results mean different things. DrainKi returns what it took (20,000 of 30,000 asked) and also
// empties max power. AddKi returns what did not fit: 80,000 + 30,000 is 10,000 past the 100,000
// top. SpendKi returns 1 when ki ran short, and the gauge is still emptied. With max power on it
// charges nothing unless forced, and a forced spend ends max power. A transformation then costs
// max power instead: 10,000 ki becomes 3,000, so 9,000 drops to 6,000.
INSTANTIATE_TEST_SUITE_P(
    Members, Gauges,
    ::testing::Values(
        GaugeCase{"drain more than there is", [](BtlChar *c) { return BtlMember_DrainKi(c, 30000); }, 20000, 500, false,
                  20000, 0, 0},
        GaugeCase{"drain below one does nothing", [](BtlChar *c) { return BtlMember_DrainKi(c, 0); }, 20000, 500, false,
                  0, 20000, 500},
        GaugeCase{"add past the top returns the excess", [](BtlChar *c) { return BtlMember_AddKi(c, 30000); }, 80000, 0,
                  false, 10000, 100000, 0},
        GaugeCase{"spend in max power without force", [](BtlChar *c) { return BtlMember_SpendKi(c, 5000, 0); }, 20000,
                  9000, true, 0, 20000, 9000},
        GaugeCase{"spend in max power with force", [](BtlChar *c) { return BtlMember_SpendKi(c, 5000, 1); }, 20000,
                  9000, true, 0, 15000, 0},
        GaugeCase{"spend more than there is", [](BtlChar *c) { return BtlMember_SpendKi(c, 30000, 0); }, 20000, 0,
                  false, 1, 0, 0},
        GaugeCase{"transform ki in max power",
                  [](BtlChar *c) {
                      Krv_SpendTransformKi(c, 10000);
                      return 0;
                  },
                  20000, 9000, true, 0, 20000, 6000},
        GaugeCase{"max power caps at 30,000",
                  [](BtlChar *c) {
                      BtlMember_AddMaxPower(c, 9000);
                      return 0;
                  },
                  0, 25000, false, 0, 0, 30000},
        GaugeCase{"max power set clamps",
                  [](BtlChar *c) {
                      BtlMember_SetMaxPower(c, -4);
                      return 0;
                  },
                  0, 25000, false, 0, 0, 0}),
    [](const auto &info) { return Name(info.param.name); });

// ---- reserve pool and switch targets ----

TEST_F(MemberTest, ReplaceFillsTheFirstDownSlotButNeverTheActive) {
    BtlChar *c = BtlChar_Get(1);
    c->memberCount = 4;
    c->active = 2;
    for (int i = 0; i < 5; ++i) c->members[i].gauge.health = 1000;
    c->members[0].gauge.health = c->members[3].gauge.health = 0;
    static BattleMember setup{};
    setup.chara = 33, setup.costume = 1, setup.health = F32(0x42C80000);
    for (int b = 0; b < 8; ++b) setup.bonus[b] = 10 + b;
    EXPECT_EQ(BtlMember_Replace(c, &setup), 0);
    EXPECT_EQ(c->members[0].chara, 33);
    EXPECT_EQ(c->members[0].present, 1);
    // The bonus list moves by one on the way in: the member's entry 0 is the setup's entry 1, and
    // 10 + 1 is 11. Distinct values per entry make a wrong offset visible.
    EXPECT_EQ(c->members[0].bonus[0], 11);
    EXPECT_EQ(c->members[0].gauge.health, 100000);
    c->members[3].gauge.health = 1000;
    c->members[4].gauge.health = 1000;
    c->active = 0;
    EXPECT_EQ(BtlMember_Replace(c, &setup), -1);
}

// Every slot is at zero health, slot 0 included, yet the new member must land in slot 1. The
// memberCount of 1 does not limit the search for a slot.
TEST_F(MemberTest, PoolBringsInTheNextEntryAndIgnoresADamagedCount) {
    BtlChar *c = BtlChar_Get(1);
    c->memberCount = 1;
    for (BtlMember &m : c->members) m.gauge.health = 0;
    BattleMemberPool *pool = Battle_GetWork5A8();
    ASSERT_NE(pool, nullptr);
    // cur is the entry already used. The call moves on to cur + 1 and loads that one, which is why
    // entry 1 is filled in here and cur must read 1 afterwards.
    pool->cur = 0, pool->count = 3;
    pool->members[1].chara = 21, pool->members[1].health = F32(0x42C80000);
    BtlColl_NextPoolMember(c);
    EXPECT_EQ(pool->cur, 1);
    EXPECT_EQ(c->members[1].chara, 21);
    // A count past the 50 entries must not read beyond them.
    c->members[1].gauge.health = 0;
    // Entry 49 is the last of the 50. By the count of 60 a further entry would exist, so only the
    // check against the array size can stop cur from moving to 50.
    pool->cur = 49, pool->count = 60;
    BtlColl_NextPoolMember(c);
    EXPECT_EQ(pool->cur, 49);
    // Only the fighter of player 1 takes from the pool.
    pool->cur = 0, pool->count = 3;
    BtlColl_NextPoolMember(BtlChar_Get(0));
    EXPECT_EQ(pool->cur, 0);
}

struct SwitchCase {
    const char *name;
    int count, active, target;
    // A down member is one whose health is zero; the test gives the other slots 1000.
    int down;  // -1 none
    int set;   // -1: read only
    // wantKept is the return value of BtlMember_SetSwitchTarget: 1 when the requested target was
    // accepted as it stood, 0 otherwise. Read-only cases do not check it.
    int wantTarget, wantKept;
};
void PrintTo(const SwitchCase &c, std::ostream *os) { *os << c.name; }
class SwitchTargets : public MemberTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTargets, SkipTheActiveAndTheDown) {
    const SwitchCase &sc = GetParam();
    BtlChar *c = BtlChar_Get(0);
    c->memberCount = sc.count, c->active = sc.active, c->switchTarget = sc.target;
    for (int i = 0; i < 5; ++i) c->members[i].gauge.health = 1000;
    if (sc.down >= 0) c->members[sc.down].gauge.health = 0;
    // With set at -1 the getter is called for its side effect: it corrects a stale switchTarget in
    // the fighter itself, and the check below reads the field and not the returned value.
    if (sc.set >= 0) EXPECT_EQ(BtlMember_SetSwitchTarget(c, sc.set), sc.wantKept);
    else BtlMember_GetSwitchTarget(c);
    EXPECT_EQ(c->switchTarget, sc.wantTarget);
}

// An unusable target moves forward and wraps. Setting 2 while 2 is down passes 0, the active
// member, and ends on 1. When no member is usable the walk must still end: with two members and
// the other one down, the target stays 1. With no members at all a set target is kept unchanged.
INSTANTIATE_TEST_SUITE_P(Members, SwitchTargets,
                         ::testing::Values(SwitchCase{"two members, the other down", 2, 0, 1, 1, -1, 1, 0},
                                           SwitchCase{"down target moves on", 3, 0, 1, 1, -1, 2, 0},
                                           SwitchCase{"target equal to active moves on", 3, 1, 1, -1, -1, 2, 0},
                                           SwitchCase{"set kept", 3, 0, 0, -1, 2, 2, 1},
                                           SwitchCase{"set to a down member", 3, 0, 0, 2, 2, 1, 0},
                                           SwitchCase{"no members keeps the target", 0, 0, 3, -1, 3, 3, 1},
                                           SwitchCase{"a target outside the team", 3, 0, 7, -1, -1, 2, 0}),
                         [](const auto &info) { return Name(info.param.name); });

// Slot 0 is active and slot 2 is down, so only 1 and 3 can be chosen. Next goes from 1 past 2 to
// 3, then past 0 to 1; Prev goes from 1 past 0 to 3. A member count of 0 must leave the target
// alone, without a division or an endless walk.
TEST_F(MemberTest, NextAndPrevSwitchTargetsWrap) {
    BtlChar *c = BtlChar_Get(0);
    c->memberCount = 4, c->active = 0, c->switchTarget = 1;
    for (int i = 0; i < 5; ++i) c->members[i].gauge.health = 1000;
    c->members[2].gauge.health = 0;
    EXPECT_EQ(BtlMember_NextSwitchTarget(c), 3);
    EXPECT_EQ(BtlMember_NextSwitchTarget(c), 1);
    EXPECT_EQ(BtlMember_PrevSwitchTarget(c), 3);
    c->memberCount = 0;
    EXPECT_EQ(BtlMember_PrevSwitchTarget(c), 3);
    EXPECT_EQ(BtlMember_NextSwitchTarget(c), 3);
}

// A fighter has five member slots, 0 to 4, and 128 abilities, 0 to 127. Indices just outside and
// well outside both ranges must give null or 0, and loading into slot 7 must leave slot 0 as it
// was.
TEST_F(MemberTest, MemberAndAbilityIndicesOutsideTheRecordAnswerNeutral) {
    BtlChar *c = BtlChar_Get(0);
    BtlMember before = c->members[0];
    EXPECT_EQ(BtlMember_Get(c, 5), nullptr);
    EXPECT_EQ(BtlMember_GetGauge(c, -1), nullptr);
    EXPECT_EQ(BtlMember_HasAbilityOf(c, 9, 3), 0);
    EXPECT_EQ(BtlMember_HasAbility(c, 128), 0);
    EXPECT_EQ(BtlMember_HasAbility(c, -1), 0);
    EXPECT_EQ(BtlMember_BaseMaximum(c, 5), 0);
    BtlMember_LoadParams(c, 7, 1, F32(0x42C80000), 0);
    EXPECT_EQ(c->members[0].gauge.health, before.gauge.health);
}

// The queue belongs to the attacker, while the damage lands on the opponent: 50,000 - 3,000 is
// 47,000. Emptying the total matters as much as the blow, since a leftover would still be waiting
// at a later update.
TEST_F(MemberTest, QueuedDamageFlushDealsTheRestToTheOpponent) {
    BtlChar *a = BtlChar_Get(0), *t = BtlChar_Get(1);
    t->members[0].gauge.health = 50000;
    a->queue.total = 3000;
    a->queue.flags = 0x2;
    BtlChar_SetHeldFlag(a, BtlFlag::FlushQueuedDamage);
    BtlMembers_UpdateQueuedDamage();
    EXPECT_EQ(t->members[0].gauge.health, 47000);
    EXPECT_EQ(a->queue.total, 0);
}
}  // namespace

namespace {
// One flag word per animation number. The fixture fills in entry 12 only, and the attacker is put
// into animation 12 to match. The storage is static because the header keeps just its address.
static inline u32 gDrainFlags[414];

// The attacker's animation opens the drain gate (flag bit 0x8) at frame 5.
class QueueDrain : public MemberTest {
protected:
    void SetUp() override {
        MemberTest::SetUp();
        // The drain gate compares against the animation frame kept in the fighter's object, so the
        // fake world has to hand out objects, reset here to a blank state.
        FakeWorld::withObjects = true;
        for (BtlObj &o : FakeWorld::objs) o = BtlObj{};
        gDrainFlags[12] = 0x8;
        BtlChar_Header()->animFlags = Port_Addr(gDrainFlags);
        a = BtlChar_Get(0), t = BtlChar_Get(1);
        a->anim.cur = 12;
        FakeWorld::objs[0].anim.frame = F32(0x40A00000);  // 5.0
    }
    void TearDown() override {
        // The header must not keep pointing at the table of this fixture once other tests run.
        BtlChar_Header()->animFlags = 0;
        MemberTest::TearDown();
    }
    BtlChar *a = nullptr, *t = nullptr;
};

// Each update moves one step. Health: 333 goes across and 1000 - 333 leaves 667 queued. Ki: the
// step is 400 but the target has only 250, so the attacker gains 250, while the queue still drops
// by the full step, 900 to 500.
TEST_F(QueueDrain, HealthAndKiFlowFromTargetToAttacker) {
    a->members[0].gauge.health = 20000, a->members[0].gauge.ki = 10000;
    t->members[0].gauge.health = 50000, t->members[0].gauge.ki = 250;
    a->queue.drainHealth = 1000, a->queue.drainHealthStep = 333;
    a->queue.drainKi = 900, a->queue.drainKiStep = 400;
    // The drain starts only once the frame is past drainFrom: 2 is below 5.0, so the gate is open.
    a->queue.drainFrom = 2;
    BtlMembers_UpdateQueuedDamage();
    EXPECT_EQ(t->members[0].gauge.health, 50000 - 333) << "no rounding to tens";
    EXPECT_EQ(a->members[0].gauge.health, 20333);
    EXPECT_EQ(a->queue.drainHealth, 667);
    EXPECT_EQ(t->members[0].gauge.ki, 0);
    EXPECT_EQ(a->members[0].gauge.ki, 10250) << "only what the target had";
    EXPECT_EQ(a->queue.drainKi, 500);
    EXPECT_EQ(t->react.queueHitTimer, 30);
}

// drainFrom equal to the frame still counts as closed, so the first update moves nothing. After it
// is lowered to 0, the flag blocks only the attacker's gain; the target still loses 300.
TEST_F(QueueDrain, ClosedGateOrFlag316) {
    t->members[0].gauge.health = 50000;
    a->members[0].gauge.health = 20000;
    a->queue.drainHealth = 1000, a->queue.drainHealthStep = 300;
    a->queue.drainFrom = 5;  // not below the drain frame
    BtlMembers_UpdateQueuedDamage();
    EXPECT_EQ(t->members[0].gauge.health, 50000);
    a->queue.drainFrom = 0;
    BtlChar_SetHeldFlag(a, BtlFlag::NoDrainGain);
    BtlMembers_UpdateQueuedDamage();
    EXPECT_EQ(t->members[0].gauge.health, 49700);
    EXPECT_EQ(a->members[0].gauge.health, 20000) << "flag 316: no gain";
}
}  // namespace
