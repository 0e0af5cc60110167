// Character parameters and movement: the section check at binding, balance rows, blast counts,
// transformation slots, gauge rates (with the one-frame charge and drain times), flags and the
// movement units.
#include <algorithm>
#include <vector>

#include "battle/action/btl_act.h"
#include "char_param_fixture.h"

namespace {
using ParamTest = CharParamTest;

// ---- the section at binding ----

struct SectionCase {
    // Each case gives a section length and the record slots that must survive it. Only slots 3 to
    // 8 are checked against the mask, so bits 0 to 2 stay clear in every case.
    const char *name;
    u32 len;
    bool fits;
    int keptSlots;  // bit k: params[k] still bound
};
// The kept masks show what each cut costs. 0x1F8 is bits 3 to 8, the whole set. 0x178 lacks only
// bit 7, the attack table at the end of the section, so a single missing byte drops that whole
// table. 0x118 keeps bits 3, 4 and 8. A section that ends ten bytes into the movement record keeps
// nothing.
const SectionCase kSections[] = {
    {"Whole", kBtlSectionBytes, true, 0x1F8},
    {"ShortByOneByte", kBtlSectionBytes - 1, false, 0x178},
    {"EndsWithTheParameterRecord", kBtlAtkAt, false, 0x178},
    {"EndsInsideTheSkills", kBtlSkillAt + 100, false, 0x118},
    {"EndsBeforeTheMovement", kBtlMoveAt + 10, false, 0x000},
};
class SectionTest : public ::testing::TestWithParam<SectionCase> {};
// Runs the binding check on a plain block, without a fighter or a loaded pack. A record that does
// not fit must have its slot zeroed, because the getters take a zero slot as "no record" and
// answer with neutral values.
TEST_P(SectionTest, KeepsOnlyRecordsInsideIt) {
    const SectionCase &c = GetParam();
    static CharParamSection s;
    GAddr block = Port_Addr(s.bytes);
    GAddr params[9];
    // Any nonzero address will do as a start value, so a slot that reads zero afterwards was
    // cleared by the check. Slots 4 to 7 keep this same address yet are expected to differ, so
    // their result has to follow from the length.
    for (int i = 0; i < 9; ++i) params[i] = block + 1;
    params[3] = block + kBtlMoveAt, params[8] = block + kBtlKiBlastAt;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(BtlCharParam_CheckSection(12, block, c.len, params), c.fits ? 1 : 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    for (int k = 3; k < 9; ++k) EXPECT_EQ(params[k] != 0, ((c.keptSlots >> k) & 1) != 0) << "slot " << k;
    for (int k = 0; k < 3; ++k) EXPECT_NE(params[k], 0u) << "slot " << k << " is not the getters'";
    EXPECT_EQ(err.empty(), c.fits) << err;
    if (!c.fits) {
        EXPECT_EQ(err.rfind("qor: character 12:", 0), 0u) << err;
        // However many records are refused, they share one line: the shortest section loses all
        // six slots and still prints a single newline.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}
INSTANTIATE_TEST_SUITE_P(Lengths, SectionTest, ::testing::ValuesIn(kSections),
                         [](const auto &i) { return std::string(i.param.name); });

// With slots 3 to 8 zeroed the getters must still answer. Most give 0, but two neutral values
// differ: a super counts at least one hit, and the missing charge time acts as a time of zero,
// which fills the whole 30000 gauge in one frame. A null fighter gets the same step.
TEST_F(ParamTest, FighterWithoutRecordsReadsNeutralValues) {
    BtlChar *f = F();
    for (int k = 3; k < 9; ++k) Obj().tbl.params[k] = 0;
    Chara(3);
    EXPECT_EQ(BtlParam_GetFlags(f), 0u);
    EXPECT_EQ(BtlParam_GetCount80(f), 0);
    EXPECT_EQ(BtlAtk_GetDamage(f), 0);
    EXPECT_EQ(BtlKiBlast_GetHits(f), 0);
    EXPECT_EQ(BtlSuper_GetHitCount(f, 2), 1);
    EXPECT_EQ(BtlParam_GetStepA(f), 30000);
    EXPECT_EQ(BtlMoveParam_GetSpeed(f, 4).bits, 0u);
    EXPECT_EQ(BtlParam_GetStepA(nullptr), 30000);
    EXPECT_EQ(BtlParam_GetSlotId(nullptr, 0), 0);
}

// ---- balance rows ----

TEST(KrvBalanceRows, HighIdsReadRow255AndNegativeIdsNoRule) {
    // Static tables start zeroed, so just the three rows set below hold a melee value. The second
    // argument of KrvBalance_Rule picks the table: 0 standard, 1 online.
    static KrvBalanceRule standard[256], online[256];
    standard[255].melee = 7, online[255].melee = 9, standard[37].melee = 3;
    KrvBalance_SetTablesForTest(standard, online);
    EXPECT_EQ(KrvBalance_Rule(300, 0)->melee, 7);
    EXPECT_EQ(KrvBalance_Rule(256, 1)->melee, 9);
    EXPECT_EQ(KrvBalance_Rule(37, 0)->melee, 3);
    EXPECT_EQ(KrvBalance_Rule(-1, 0)->melee, 0);
    // Null puts the built-in tables back. The checks below depend on it, and so do later tests,
    // since the tables are shared by the whole program.
    KrvBalance_SetTablesForTest(nullptr, nullptr);
    // The built-in rows the battle's rules were written against.
    EXPECT_EQ(KrvBalance_Rule(37, 0)->shots, 8);
    EXPECT_EQ(KrvBalance_Rule(54, 0)->melee, 10);
    EXPECT_EQ(KrvBalance_Rule(124, 1)->classFlags, 4);
    EXPECT_EQ(KrvBalance_Rule(133, 1)->guardShots, 3);
    EXPECT_EQ(KrvBalance_Rule(224, 1)->chargedBlastDamagePercent, 400);
    EXPECT_EQ(KrvBalance_Rule(124, 0)->melee, 0);
}

// ---- blast counts ----

struct CountCase {
    const char *name;
    int chara, online, raw, ability;
    int want;
};
// The rule, online and ability steps apply in that order. Character 37's rule gives 8 shots in
// place of the raw 2, and ability 16 takes 2 off, leaving 6. Online, character 4's raw 3 becomes
// 6, and ability 15 takes 1 off. Ability 17 takes 3: a raw 1 is held at the minimum of 1, while a
// raw 0 skips the minimum and ends at -3.
const CountCase kCounts[] = {
    {"OnlineThreeBecomesSix", 4, 1, 3, 0, 6},
    {"OnlineSixLessAbility15", 4, 1, 3, 15, 5},
    {"OnlineWithClassFlagsKeepsThree", 133, 1, 3, 0, 3},
    {"OfflineKeepsThree", 4, 0, 3, 0, 3},
    {"ZeroWithAbility17HasNoMinimum", 4, 0, 0, 17, -3},
    {"OneWithAbility17StaysOne", 4, 0, 1, 17, 1},
    {"RuleShotsReplaceTheParameter", 37, 0, 2, 16, 6},
};
class CountTest : public CharParamTest, public ::testing::WithParamInterface<CountCase> {};
TEST_P(CountTest, RuleOnlineAndAbilities) {
    const CountCase &c = GetParam();
    Chara(c.chara);
    Online(c.online);
    Par().blastLimitA = static_cast<s16>(c.raw);
    if (c.ability) Ability(c.ability);
    EXPECT_EQ(BtlParam_GetCount80(F()), c.want);
}
INSTANTIATE_TEST_SUITE_P(Counts, CountTest, ::testing::ValuesIn(kCounts),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- transformation slots ----

struct SlotCase {
    const char *name;
    int chara, costume, health, healthMax, slot;
    int id, cost, a4;
};
// Character 3's extra targets need health above zero and at most 30 percent of the maximum: 30000
// of 100000 qualifies, 30001 does not. Character 76's extra target depends on the costume. Where
// no extra target applies, the record's own slot answers, and an index outside the four slots
// gives id -1 with cost and kind 0.
const SlotCase kSlots[] = {
    {"Chara3AtExactly30Percent", 3, 0, 30000, 100000, 2, 220, 60000, 1},
    {"Chara3Slot3", 3, 0, 30000, 100000, 3, 64, 60000, 1},
    {"Chara3AboveThreshold", 3, 0, 30001, 100000, 2, 9, 40000, 5},
    {"Chara3AtZeroHealth", 3, 0, 0, 100000, 2, 9, 40000, 5},
    {"Chara64Slot0", 64, 0, 1, 100000, 0, 3, 0, 0},
    {"Chara76Costume1", 76, 1, 1, 100000, 0, 76, 60000, 10},
    {"Chara76Costume2", 76, 2, 1, 100000, 0, 9, 40000, 5},
    {"SlotOutsideTheTable", 4, 0, 1, 100000, 4, -1, 0, 0},
    {"NegativeSlot", 3, 0, 30000, 100000, -1, -1, 0, 0},
};
class SlotTest : public CharParamTest, public ::testing::WithParamInterface<SlotCase> {};
TEST_P(SlotTest, ExtraTargetsFirst) {
    const SlotCase &c = GetParam();
    BtlParamRec &p = Par();
    // All four record slots are alike, so an answer of 9, 40000 and 5 can only be the record's.
    // The cost is stored in units of 20000: 2 units make 40000.
    for (int s = 0; s < 4; ++s) p.transTarget[s] = 9, p.transCost[s] = 2, p.transKind[s] = 5;
    Chara(c.chara);
    BtlMember *m = BtlChar_ActiveMember(F());
    m->costume = c.costume;
    m->gauge.health = c.health, m->gauge.healthMax = c.healthMax;
    EXPECT_EQ(BtlParam_GetSlotId(F(), c.slot), c.id);
    EXPECT_EQ(BtlParam_GetSlotCost(F(), c.slot), c.cost);
    EXPECT_EQ(BtlParam_GetSlotA4(F(), c.slot), c.a4);
}
INSTANTIATE_TEST_SUITE_P(Slots, SlotTest, ::testing::ValuesIn(kSlots),
                         [](const auto &i) { return std::string(i.param.name); });

// A target of 255 marks an empty slot. Character 64 has an extra target in slot 0, which counts
// although the record leaves that slot empty, so the count goes from 1 to 2. Fusion costs use a
// larger unit than transformations: 3 units make 300000. Bad indexes answer 0 for a cost and -1
// for a partner.
TEST_F(ParamTest, CountSlotsSeesExtraTargetsAndFusionIndexesAreChecked) {
    BtlParamRec &p = Par();
    for (u8 &t : p.transTarget) t = 255;
    p.transTarget[1] = 7;
    EXPECT_EQ(BtlParam_CountSlots(F()), 1);
    Chara(64);
    EXPECT_EQ(BtlParam_CountSlots(F()), 2);
    p.fusionCost[2] = 3;
    p.fusionPartner[2][3] = 44;
    EXPECT_EQ(BtlParam_GetCostAE(F(), 2), 300000);
    EXPECT_EQ(BtlParam_GetUnkBA(F(), 2, 3), 44);
    EXPECT_EQ(BtlParam_GetCostAE(F(), 3), 0);
    EXPECT_EQ(BtlParam_GetUnkBA(F(), 3, 0), -1);
    EXPECT_EQ(BtlParam_GetUnkBA(F(), 0, 4), -1);
    EXPECT_EQ(BtlParam_GetUnkB4(F(), -1), -1);
}

// ---- gauges ----

struct TimeCase {
    const char *name;
    float chargeTime, drainTime;
    int step, drain;
};
// The step is the 30000 gauge divided by the time in frames, at 30 frames a second: 1.0 s gives
// 30000 / 30 = 1000, and two frames give 15000. Zero and negative times count as one frame, so the
// gauge moves by its full 30000.
const TimeCase kTimes[] = {
    {"OneSecond", 1.0f, 1.0f, 1000, 1000},
    {"ZeroFillsAndDrainsInOneFrame", 0.0f, 0.0f, 30000, 30000},
    {"OneFrameExactly", 0.03333333f, 0.03333333f, 30000, 30000},
    {"NegativeTime", -2.0f, -2.0f, 30000, 30000},
    {"TwoFrames", 0.06666667f, 0.06666667f, 15000, 15000},
};
class MaxPowerTest : public CharParamTest, public ::testing::WithParamInterface<TimeCase> {};
TEST_P(MaxPowerTest, NeverDividesByZero) {
    Par().maxPowerChargeTime = Fl(GetParam().chargeTime);
    Par().maxPowerTime = Fl(GetParam().drainTime);
    EXPECT_EQ(BtlParam_GetStepA(F()), GetParam().step);
    EXPECT_EQ(BtlParam_GetMaxPowerDrain(F()), GetParam().drain);
}
INSTANTIATE_TEST_SUITE_P(Times, MaxPowerTest, ::testing::ValuesIn(kTimes),
                         [](const auto &i) { return std::string(i.param.name); });

struct RateCase {
    const char *name;
    int chara, online, field, ability;
    int (*get)(BtlChar *);
    int want;
};
// Offline rates start as the field divided by 30: 3000 gives 100, which character 80 cuts to 85.
// The floors are 200 for charge, 10 for recovery and 20 for blast gain. Ability 47 lowers a charge
// of 1000 to 800. The largest field gives 71582788 before its ability, and the percentage step
// then overflows 32 bits, so the expected 3579139 is the wrapped value. The online regen rows have
// 0 in the field, so their rates come from elsewhere.
const RateCase kRates[] = {
    {"RegenOnlineWithClassFlags", 124, 1, 0, 0, BtlParam_GetKiRegenRate, 112},
    {"RegenOnlinePlain", 4, 1, 0, 0, BtlParam_GetKiRegenRate, 134},
    {"RegenOffline", 4, 0, 3000, 0, BtlParam_GetKiRegenRate, 100},
    {"RegenOfflineChara80", 80, 0, 3000, 0, BtlParam_GetKiRegenRate, 85},
    {"ChargeFloor", 4, 0, 300, 0, BtlParam_GetRateA, 200},
    {"ChargeAbility47", 4, 0, 30000, 47, BtlParam_GetRateA, 800},
    {"ChargeWrapsAsTheConsole", 4, 0, 2147483647, 117, BtlParam_GetRateA, 3579139},
    {"RecoverFloor", 4, 0, 30, 0, BtlParam_GetKiRecoverRate, 10},
    {"BlastGainOfflineRuleSeconds", 16, 0, 3000, 0, BtlParam_GetBlastGainRate, 87},
    {"BlastGainNeeds64Bits", 16, 0, 30000000, 0, BtlParam_GetBlastGainRate, 666},
    {"BlastGainChara19DefaultsTo7", 19, 0, 0, 0, BtlParam_GetBlastGainRate, 19},
    {"BlastGainOnlineSeconds", 124, 1, 0, 0, BtlParam_GetBlastGainRate, 145},
    {"BlastGainPlainFloor", 4, 0, 30, 0, BtlParam_GetBlastGainRate, 20},
    {"RegenLimitPassiveBars", 124, 1, 5000, 45, BtlParam_GetKiRegenLimit, 100000},
    {"RegenLimitChara48", 48, 0, 5000, 0, BtlParam_GetKiRegenLimit, 60000},
};
class RateTest : public CharParamTest, public ::testing::WithParamInterface<RateCase> {};
TEST_P(RateTest, RulesAbilitiesAndFloors) {
    const RateCase &c = GetParam();
    BtlParamRec &p = Par();
    // One value goes into all five fields, so each row can name any getter without saying which
    // field it reads.
    p.kiRegen = p.kiCharge = p.kiRecover = p.blastGain = p.kiRegenLimit = c.field;
    Chara(c.chara);
    Online(c.online);
    if (c.ability) Ability(c.ability);
    EXPECT_EQ(c.get(F()), c.want);
}
INSTANTIATE_TEST_SUITE_P(Rates, RateTest, ::testing::ValuesIn(kRates),
                         [](const auto &i) { return std::string(i.param.name); });

// ---- flags and scales ----

TEST_F(ParamTest, ArmourBitGoesWithRuleCharacterOrByte2) {
    // Bit 0x4 is the armour bit: 0x1014 becomes 0x1010 once any one of three causes applies. Each
    // cause is tried with the previous one removed, so none can hide another.
    Par().flags = 0x1014;
    EXPECT_EQ(BtlParam_GetFlags(F()), 0x1014u);
    rules[0][4].noArmor = 1;
    OwnRules();
    EXPECT_EQ(BtlParam_GetFlags(F()), 0x1010u);
    // Drops the test's own rule for character 4, so that the next result belongs to character 131
    // and the last one to byte 2.
    KrvBalance_SetTablesForTest(nullptr, nullptr);
    Chara(131);
    EXPECT_EQ(BtlParam_GetFlags(F()), 0x1010u);
    Chara(4);
    Par().unk2 = 4;
    EXPECT_EQ(BtlParam_GetFlags(F()), 0x1010u);
    EXPECT_EQ(BtlParam_GetDashSound(F()), 29);
    // Flight: the parameter's 0x1000 forbids it unless the rule or ability 54 allow it.
    EXPECT_EQ(BtlParam_CanFly(F()), 0);
    Ability(54);
    EXPECT_EQ(BtlParam_CanFly(F()), 1);
}

TEST_F(ParamTest, OnlineClassFlagsAndCharacterExceptions) {
    Chara(124);
    Online(1);
    EXPECT_EQ(BtlParam_GetFlags2(F()), 0x2000);
    // Both elements store 3. Online, the class flags of character 124 lower element 0 to 2;
    // offline it reads 3 again, while element 3 still answers 2.
    Par().unk8A[0] = 3, Par().unk8A[3] = 3;
    EXPECT_EQ(BtlParam_GetUnk8A(F(), 0), 2);
    EXPECT_EQ(BtlParam_GetUnk8A(F(), 7), 2) << "outside the array reads element 0";
    Online(0);
    EXPECT_EQ(BtlParam_GetUnk8A(F(), 0), 3);
    EXPECT_EQ(BtlParam_GetUnk8A(F(), 3), 2);
    Par().damageTakenScale = kOne;
    rules[0][4].defense = 20;
    OwnRules();
    Chara(4);
    // A defense of 20 leaves 80 percent of the damage. The comparison is by bits, so the product
    // has to be formed first and divided by 100 afterwards, as in the getter.
    EXPECT_EQ(BtlParam_GetDamageTakenScale(F()).bits, (kOne * f32::fromInt(80) / F32(0x42C80000)).bits);
    Chara(92);
    EXPECT_EQ(BtlParam_GetDamageTakenScale(F()).bits, 0x3F733333u);
}

TEST_F(ParamTest, SearchTypeFollowsCostumeAndVariant) {
    Par().searchType[0] = 1, Par().searchType[2] = 4;
    BtlMember *m = BtlChar_ActiveMember(F());
    m->costume = 2;
    EXPECT_EQ(BtlParam_GetType(F()), 4);
    EXPECT_EQ(BtlParam_IsType2to4(F()), 1);
    EXPECT_EQ(BtlParam_GetTypeValueB(F()).bits, 0x43B92F67u);
    m->gauge.variant = 1;
    EXPECT_EQ(BtlParam_GetType(F()), 8);
    EXPECT_EQ(BtlParam_IsTypeSetB(F()), 0);
    // The variant is still 1 here. It turned costume 2's type 4 into 8, but type 1 comes back
    // unchanged.
    m->costume = 9;  // beyond the four costumes: costume 0's type
    EXPECT_EQ(BtlParam_GetType(F()), 1);
    Ability(107);
    EXPECT_EQ(BtlParam_GetTypeValueA(F()).bits, (F32(0x3CE16A79) * F32(0x40000000)).bits);
    // Type 40 lies outside the value table, so the lookup gives zero.
    Par().searchType[0] = 40;
    EXPECT_EQ(BtlParam_GetTypeValueC(F()).bits, 0u);
}

// ---- movement ----

TEST_F(ParamTest, SpeedsTakeTheStatAndDashFactorAndStayCapped) {
    BtlMoveData &mv = sec[0].Move();
    for (f32 &s : mv.speed) s = Fl(100.0f);
    mv.speed[3] = Fl(1000.0f);
    // The stored 100 becomes about 9.26 units a frame. This conversion comes before the stat and
    // dash factors.
    const f32 base = Fl(100.0f) * F32(0x41200000) * F32(0x3C17B425);
    for (f32 &v : gBtlStatCurve[8]) v = Fl(2.0f);
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), 0).bits, (Fl(2.0f) * base).bits);
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), 15).bits, base.bits) << "no speed stat";
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), 19).bits, base.bits) << "no speed stat";
    // Slot 3 would reach about 185 after the doubling (1000 converts to 92.6), so it is cut to the
    // cap of about 37.04.
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), 3).bits, 0x421425ECu) << "capped";
    TechFakes::dash = Fl(1.5f);
    // The grouping matters because bits are compared: dash factor first, then the stat. The
    // result, about 27.8, stays under the cap.
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), 4).bits, (Fl(2.0f) * (base * Fl(1.5f))).bits);
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), 20).bits, 0u);
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), -1).bits, 0u);
}

// The game's answers behind the getters: the pose's dash factor, the record's transformation slot
// bytes, the property bits of flags 2 and the frames-to-reach word.
TEST_F(ParamTest, TheActionCodesAnswersReadTheFighterAndItsRecord) {
    // Removes the fakes, so the dash factor is now read from the fighter's pose and no longer from
    // TechFakes::dash.
    BtlTech_SetNeighboursForTest(nullptr);
    BtlMoveData &mv = sec[0].Move();
    for (f32 &v : mv.speed) v = Fl(100.0f);
    const f32 base = Fl(100.0f) * F32(0x41200000) * F32(0x3C17B425);
    F()->pose.unkAC = Fl(1.5f);
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), 4).bits, (base * Fl(1.5f)).bits) << "a re-dash's factor";
    F()->pose.unkAC = kOne;
    EXPECT_EQ(BtlMoveParam_GetSpeed(F(), 4).bits, base.bits);

    Par().transCost[1] = 3;
    Par().slotA8[1] = -2;
    Par().transTarget[1] = 42;
    Par().transKind[1] = 3;
    BtlChar_ActiveMember(F())->costume = 2;
    BtlFormSlotParam p;
    // This call hands out the record's raw values: the cost stays 3 units, where
    // BtlParam_GetSlotCost would scale it. The costume comes from the active member, not from the
    // record.
    BtlParam_GetFormSlot(F(), 1, &p);
    EXPECT_EQ(std::vector<s32>({p.costUnits, p.formWord, p.target, p.kind, p.costume}),
              std::vector<s32>({3, -2, 42, 3, 2}));
    BtlParam_GetFormSlot(F(), 4, &p);
    EXPECT_EQ(p.target, 0xFF) << "no slot 4";

    EXPECT_EQ(BtlActB_GetCharaProperty(F()) & 0x40, 0);
    Par().flags2 = 0x40;
    EXPECT_EQ(BtlActB_GetCharaProperty(F()) & 0x40, 0x40) << "bounces off walls";

    BtlChar_ActiveMember(F())->bonus[2] = 7;
    EXPECT_EQ(BtlAct_GetCounterTally(F()), 7);
    F()->unk1294 = 12;
    EXPECT_EQ(BtlCharApi_GetTechniqueProgress(F()->objId).bits, Fl(12.0f).bits);
}

struct KiCostCase {
    const char *name;
    int n, ability;
    int want;
};
// The stored 3000 is a cost per second, so one frame pays 100. Each ability covers particular
// entries: 37 halves entry 1 and 39 halves entry 3, while 38 frees entry 2 but leaves entry 3 at
// full price. Index 4 is past the array and costs nothing.
const KiCostCase kKiCosts[] = {
    {"PerFrame", 0, 0, 100},         {"Halved", 1, 37, 50},          {"FreeFlight", 2, 38, 0},
    {"CircleDashStillPays", 3, 38, 100}, {"CircleDashHalved", 3, 39, 50}, {"OutsideTheArray", 4, 0, 0},
};
class MoveKiTest : public CharParamTest, public ::testing::WithParamInterface<KiCostCase> {};
TEST_P(MoveKiTest, PerFrameWithAbilities) {
    for (s32 &k : sec[0].Move().kiCost) k = 3000;
    if (GetParam().ability) Ability(GetParam().ability);
    EXPECT_EQ(BtlMoveParam_GetKiCost(F(), GetParam().n), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Costs, MoveKiTest, ::testing::ValuesIn(kKiCosts),
                         [](const auto &i) { return std::string(i.param.name); });
}  // namespace
