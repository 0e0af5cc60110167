// Ki blast, super and skill parameters: the kind fired, damage with its remainder in every form,
// shots of effect hit records, ability 75's reactions, super costs and damage rules, skill costs
// and counts.
#include "battle/effect/eft_hit_types.h"
#include "char_param_fixture.h"

namespace {
using TechTest = CharParamTest;

// One fighter state and the kind expected from it. The charge is a fraction, and a want of -1
// means that no blast kind is current.
struct KindCase {
    const char *name;
    int action, anim;
    float charge;
    int want;
};
// The action counts as well as the animation: animation 113 gives kind 0 under action 174 but kind
// 12 under action 149. For action 175 the charge chooses among three kinds: 0.2 gives 1, 0.5 gives
// 2, and 0.9 already gives 3, so that edge belongs to the upper band.
const KindCase kKinds[] = {
    {"Plain", 174, 113, 0, 0},
    {"ChargedLow", 175, 125, 0.2f, 1},
    {"ChargedHalf", 175, 125, 0.5f, 2},
    {"ChargedAtItsEdge", 175, 125, 0.9f, 3},
    {"DashCharged", 177, 137, 0.95f, 7},
    {"SecondCharged", 179, 143, 0.3f, 10},
    {"Second", 178, 122, 0, 8},
    {"VolleyFirst", 149, 113, 0, 12},
    {"OtherAnimation", 174, 200, 0, -1},
};
class KindTest : public CharParamTest, public ::testing::WithParamInterface<KindCase> {};
TEST_P(KindTest, FromAnimationAndCharge) {
    BtlChar *f = F();
    f->act.current = GetParam().action;
    f->anim.cur = GetParam().anim;
    f->blastCharge = Fl(GetParam().charge);
    EXPECT_EQ(BtlKiBlast_GetCurrentKind(f), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, ::testing::ValuesIn(kKinds),
                         [](const auto &i) { return std::string(i.param.name); });

// A hit record whose shot names fighter `side` and `kind`.
struct ShotHit {
    // The record holds the address of the shot, so both are static and outlive the call. Each call
    // of Of overwrites the same pair, so a returned pointer describes the latest side and kind;
    // use it before asking for another.
    static inline EftHitRec rec;
    static inline BtlKiBlastShot shot;
    static const EftHitRec *Of(int side, int kind) {
        rec = EftHitRec{};
        shot.side = static_cast<s16>(side), shot.kind = static_cast<s16>(kind);
        rec.atk = Port_Addr(&shot);
        return &rec;
    }
};

// An ability below zero makes the test switch on abilities 10 and 11 together, and zero adds none.
// The want is damage per hit, and rest is what the division by hits leaves over.
struct BlastDamageCase {
    const char *name;
    int kind, hits, chara, ability;
    int want, rest;
};
// Kind 0 turns 900 into 945, so two hits give 945 / 2 = 472 with 1 left over. Rows with zero hits
// are not divided: the volley keeps its full 675 with no remainder.
const BlastDamageCase kBlastDamage[] = {
    {"Kind0", 0, 1, 4, 0, 945, 0},
    {"Volley", 12, 0, 4, 0, 675, 0},
    {"Kind0OverTwoHits", 0, 2, 4, 0, 472, 1},
    {"DashKind4", 4, 0, 4, 0, 1620, 0},
    {"Abilities10And11", 0, 0, 4, -1, 708, 0},
    {"Chara224Online", 8, 0, 224, 0, 364, 0},
};
class BlastDamageTest : public CharParamTest, public ::testing::WithParamInterface<BlastDamageCase> {};
TEST_P(BlastDamageTest, SameInEveryForm) {
    const BlastDamageCase &c = GetParam();
    BtlKiBlastData &r = sec[0].KiBlast(c.kind);
    // Normal and guard damage start equal, so one expected figure serves the damage, guard and hit
    // record forms, and a rule applied to just one of them shows up as a mismatch.
    r.damage = r.guardDamage = 900;
    r.hits = static_cast<s8>(c.hits);
    Chara(c.chara);
    Online(c.chara == 224);
    if (c.ability < 0) Ability(10), Ability(11);
    // Starting from -1 proves that the call writes the remainder even when it is zero. It is set
    // back to -1 before the hit record form for the same reason.
    int rest = -1;
    EXPECT_EQ(BtlKiBlast_GetDamageOf(F(), c.kind, &rest), c.want);
    EXPECT_EQ(rest, c.rest);
    EXPECT_EQ(BtlKiBlast_GetGuardDamageOf(F(), c.kind), c.want);
    rest = -1;
    EXPECT_EQ(BtlKiBlast_GetDamageOfHit(ShotHit::Of(0, c.kind), &rest), c.want);
    EXPECT_EQ(rest, c.rest);
}
INSTANTIATE_TEST_SUITE_P(Blasts, BlastDamageTest, ::testing::ValuesIn(kBlastDamage),
                         [](const auto &i) { return std::string(i.param.name); });

// The table ends at kind 12. Kind 20 reads kind 0's 900, which becomes 945 and then 945 / 3 = 315
// per hit. Giving kind 12 a different hit count, 5, tells a fall back to kind 0 apart from a clamp
// to the last kind.
TEST_F(TechTest, KindsOutsideTheTableReadKindZero) {
    BtlChar *f = F();
    sec[0].KiBlast(0).damage = 900;
    sec[0].KiBlast(0).hits = 3;
    sec[0].KiBlast(12).hits = 5;
    EXPECT_EQ(BtlKiBlast_GetDamageOf(f, 20), 315);
    EXPECT_EQ(BtlKiBlast_GetHitsOf(f, 13), 3);
    EXPECT_EQ(BtlKiBlast_GetHitsOf(f, -4), 3);
    // No kind now: the current forms read kind 0.
    f->anim.cur = 200;
    EXPECT_EQ(BtlKiBlast_GetHits(f), 3);
    int kind = -9;
    EXPECT_EQ(BtlKiBlast_GetCurrent(f, &kind), &sec[0].KiBlast(0));
    EXPECT_EQ(kind, 0);
    // The animation is still 200, which gave no kind a moment ago, so action 149 alone is enough
    // to select kind 12 and its 5 hits.
    f->act.current = 149;
    EXPECT_EQ(BtlKiBlast_GetHits(f), 5);
}

// A hit record leads to a blast through its shot: the side picks the fighter and that fighter's
// section, the kind picks the record in it. Side 1 is used first so that an answer read from side
// 0 would fail.
TEST_F(TechTest, HitsWithoutAShotOrOfNoFighterAnswerNothing) {
    sec[1].KiBlast(2).hits = 4;
    BtlChar *who = nullptr;
    int kind = -1;
    EXPECT_EQ(BtlKiBlast_GetOfHit(ShotHit::Of(1, 2), &who, &kind), &sec[1].KiBlast(2));
    EXPECT_EQ(who, F(1));
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(BtlKiBlast_GetHitsOfHit(ShotHit::Of(1, 2)), 4);
    EXPECT_EQ(BtlKiBlast_GetHitsOfHit(ShotHit::Of(1, 300)), 0) << "a kind past the table reads kind 0";
    // Sides just outside 0 and 1 are tried along with far ones, up to the largest value the shot's
    // 16-bit field can hold. The record form answers null and the value forms answer zero.
    for (int side : {-1, 2, 9, 32767}) {
        EXPECT_EQ(BtlKiBlast_GetOfHit(ShotHit::Of(side, 2), &who, &kind), nullptr) << side;
        EXPECT_EQ(BtlKiBlast_GetDamageOfHit(ShotHit::Of(side, 2)), 0) << side;
        EXPECT_EQ(BtlKiBlast_GetFlagsOfHit(ShotHit::Of(side, 2)), 0u) << side;
    }
    // A zeroed record has no shot address at all. The null call after it also passes null outputs,
    // so the lookup must cope with both at once.
    EftHitRec none{};
    EXPECT_EQ(BtlKiBlast_GetOfHit(&none, &who, &kind), nullptr);
    EXPECT_EQ(BtlKiBlast_GetPushOfHit(&none).bits, 0u);
    EXPECT_EQ(BtlKiBlast_GetOfHit(nullptr, nullptr, nullptr), nullptr);
}

TEST_F(TechTest, Ability75Reactions) {
    BtlChar *f = F();
    // All thirteen kinds start with reaction 5 and type 1, so an answer of 5 below means the
    // ability left the reaction alone. Kind 4 then gets type 0 to separate its own type from kind
    // 0's.
    for (int k = 0; k < 13; ++k) sec[0].KiBlast(k).react = 5, sec[0].KiBlast(k).type = 1;
    sec[0].KiBlast(4).type = 0;
    Ability(75);
    f->anim.cur = 119;  // kind 4
    EXPECT_EQ(BtlKiBlast_GetReact(f), 23) << "kind 0's type decides the current form";
    EXPECT_EQ(BtlKiBlast_GetReactOf(f, 2), 24);
    EXPECT_EQ(BtlKiBlast_GetReactOf(f, 4), 5) << "kind 4 is not mapped";
    EXPECT_EQ(BtlKiBlast_GetReactS800Of(f, 7), 28);
    sec[0].KiBlast(7).type = 2;
    EXPECT_EQ(BtlKiBlast_GetReactS800Of(f, 7), 5) << "the kind's own type decides S800";
    // Kind 4 is still current and its own type has not changed. Moving kind 0 to type 3 is enough
    // to bring the current form back from 23 to the stored 5.
    sec[0].KiBlast(0).type = 3;
    EXPECT_EQ(BtlKiBlast_GetReact(f), 5);
}

TEST_F(TechTest, SpeedAbilitiesOnlyForPlainKinds) {
    BtlChar *f = F();
    for (int k = 0; k < 13; ++k) sec[0].KiBlast(k).speed = Fl(50.0f);
    // 50 * 10 / 108, about 4.63. The checks compare bits, so the factors must be multiplied in
    // this order; another grouping could round differently. Kind 8 gains a further factor of about
    // 1.6, while charged kind 1 stays at the base.
    const f32 base = Fl(50.0f) * F32(0x41200000) * F32(0x3C17B425);
    Ability(12), Ability(13), Ability(14);
    EXPECT_EQ(BtlKiBlast_GetSpeedOf(f, 8).bits, (base * F32(0x3FCCCCCC)).bits);
    EXPECT_EQ(BtlKiBlast_GetSpeedOf(f, 1).bits, base.bits);
    sec[0].KiBlast(3).push = Fl(20.0f);
    sec[0].KiBlast(3).hits = 1;
    EXPECT_EQ(BtlKiBlast_GetPushOf(f, 3).bits, (Fl(20.0f) * F32(0x41200000) * F32(0x3C17B425)).bits);
    sec[0].KiBlast(3).ki = 1000;
    // Both abilities are on, yet kind 3 still costs its stored 1000.
    Ability(42), Ability(41);
    EXPECT_EQ(BtlKiBlast_GetKiCostOf(f, 3), 1000);
}

// ---- supers ----

TEST_F(TechTest, SuperKiCostFollowsTheRuleThenAbility43) {
    BtlChar *f = F();
    BtlSuperData &s = sec[0].Super();
    // Super classes run from 2 to 4 and the arrays are indexed by class minus 2, so these are the
    // costs of classes 2 and 4. Character 37's rule replaces 12345 with 40000, and ability 43 then
    // halves that to 20000; class 5 has no entry and costs 0.
    s.ki[0] = 12345, s.ki[2] = 50000;
    EXPECT_EQ(BtlSuper_GetKiCost(f, 2), 12345);
    Chara(37);
    EXPECT_EQ(BtlSuper_GetKiCost(f, 2), 40000);
    EXPECT_EQ(BtlSuper_GetKiCost(f, 4), 50000) << "the ultimate ignores the rule";
    Ability(43);
    EXPECT_EQ(BtlSuper_GetKiCost(f, 2), 20000);
    EXPECT_EQ(BtlSuper_GetKiCost(f, 5), 0);
}

// The class is 2 to 4. The guard switch asks for guard damage, and total asks for the whole damage
// (1) or the share of one hit (0).
struct SuperDamageCase {
    const char *name;
    int chara, online, cls, damage, shots, hitsB, hitsC, ability, guard, total;
    int want;
};
// Final damage goes up to a multiple of ten: 1234 becomes 1240, and 1000 over three shots is 333,
// then 340. The ability 119 rows give 166666, which is not such a multiple, and give it for total
// and per-hit requests alike.
const SuperDamageCase kSuperDamage[] = {
    {"RoundedUpToTen", 4, 0, 2, 1234, 0, 0, 0, 0, 0, 1, 1240},
    {"PerHitRoundedUp", 4, 0, 2, 1000, 3, 0, 0, 0, 0, 0, 340},
    {"Ability119", 4, 0, 3, 1000, 2, 3, 0, 119, 0, 1, 166666},
    {"Ability119Guarded", 4, 0, 3, 1000, 2, 3, 0, 119, 1, 0, 166666},
    {"Chara54SuperScale", 54, 0, 2, 10000, 0, 0, 0, 0, 0, 1, 9130},
    {"Chara224OnlinePercent", 224, 1, 2, 10000, 0, 0, 0, 0, 0, 1, 9000},
    {"Chara224OnlineGuardHasNoRule", 224, 1, 2, 10000, 0, 0, 0, 0, 1, 1, 10000},
    {"UltimateAbility111", 4, 0, 4, 1000, 0, 0, 0, 111, 0, 1, 1200},
    {"HitsCMinusOneStillOne", 4, 0, 2, 1000, 0, 0, -1, 0, 0, 0, 1000},
};
class SuperDamageTest : public CharParamTest, public ::testing::WithParamInterface<SuperDamageCase> {};
TEST_P(SuperDamageTest, BaseThenFinalSteps) {
    const SuperDamageCase &c = GetParam();
    BtlSuperData &s = sec[0].Super();
    int i = c.cls - 2;
    s.damage[i] = s.guardDamage[i] = c.damage;
    s.shots[i] = static_cast<s8>(c.shots), s.hitsB[i] = static_cast<s8>(c.hitsB), s.hitsC[i] = static_cast<s8>(c.hitsC);
    // A scale of one keeps charging out of the expected figures.
    s.chargeScale[i] = kOne;
    Chara(c.chara);
    Online(c.online);
    if (c.ability) Ability(c.ability);
    EXPECT_EQ(BtlSuper_GetDamage(F(), c.cls, c.guard, c.total), c.want);
}
INSTANTIATE_TEST_SUITE_P(Supers, SuperDamageTest, ::testing::ValuesIn(kSuperDamage),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(TechTest, SuperCountsStepsAndFlags) {
    BtlChar *f = F();
    BtlSuperData &s = sec[0].Super();
    EXPECT_EQ(BtlSuper_GetShots(f, 2), 1);
    EXPECT_EQ(BtlSuper_GetHitCount(f, 2), 1);
    // A last step of -1 means the final one of the step count: 4 steps give index 3. A stored
    // value of 2 is returned as it is.
    s.steps[1] = 4, s.lastStep[1] = -1;
    EXPECT_EQ(BtlSuper_GetLastStep(f, 3), 3);
    s.lastStep[1] = 2;
    EXPECT_EQ(BtlSuper_GetLastStep(f, 3), 2);
    s.unk223[0] = -3;
    EXPECT_EQ(BtlSuper_GetUnk223(f, 2), 999);
    s.react[2] = 3, s.reactAltS800[2] = 34;
    EXPECT_EQ(BtlSuper_IsThrow(f, 4), 1);
    EXPECT_EQ(BtlSuper_IsThrow(f, 2), 0);
    Chara(1);
    EXPECT_EQ(BtlSuper_GetFlags(f, 4) & 1u, 1u);
    int rest = -1;
    // Base damage is not rounded to ten: 1000 / 3 stays 333 with 1 left over, where the final
    // damage for the same numbers is 340.
    s.damage[0] = 1000, s.shots[0] = 3;
    EXPECT_EQ(BtlSuper_GetBaseDamage(f, 2, 0, &rest), 333);
    EXPECT_EQ(rest, 1);
    for (int cls : {-1, 0, 1, 5, 99}) EXPECT_EQ(BtlSuper_GetType(f, cls), 0) << cls;
}

TEST_F(TechTest, ThrowCharacterAndCostumeByMemberCostume) {
    BtlChar *f = F();
    BtlSuperData &s = sec[0].Super();
    BtlMember *m = BtlChar_ActiveMember(f);
    m->costume = 6;  // costume & 3 = 2
    // The two tables are indexed in opposite order: the character by costume then class, the
    // costume by class then costume. Class 3 is index 1, and costume 6 is index 2.
    s.throwChara[2][1] = 40;
    s.throwCostume[1][2] = 3;
    EXPECT_EQ(BtlSuper_GetThrowChara(f, 3), 40);
    EXPECT_EQ(BtlSuper_GetThrowCostume(f, 3), 3);
    // With this flag the throw uses the member's whole costume number, 6, not the table's 3. The
    // flag stays set below, where a throw character of 300 still forces costume 0.
    s.flags[1] = 0x40000000;
    EXPECT_EQ(BtlSuper_GetThrowCostume(f, 3), 6);
    s.throwChara[2][1] = 300;
    EXPECT_EQ(BtlSuper_GetThrowCostume(f, 3), 0);
}

TEST_F(TechTest, OnlineStartupAndRecoveryRules) {
    Chara(143);
    EXPECT_EQ(KrvBalance_SuperStartup(F(), 4).bits, kOne.bits);
    Online(1);
    EXPECT_EQ(KrvBalance_SuperStartup(F(), 4).bits, 0x3F933333u);
    EXPECT_EQ(KrvBalance_SuperStartup(F(), 2).bits, kOne.bits);
    // The online rules are the second table, index 1; the skill cost tests fill index 0 with
    // online play left alone. The startup checks above run before OwnRules is called.
    rules[1][143].recovery = 1;
    OwnRules();
    EXPECT_EQ(KrvBalance_FasterRecovery(F()), 1);
}

// ---- skills ----

struct SkillCostCase {
    const char *name;
    int chara, stocks, ruleBlast, ability;
    int want;
};
// Zero stocks cost as much as one, 100000. A rule of 3 replaces the skill's own 2 stocks, and a
// rule of 0 leaves them. Ability 21 brings two stocks down to the price of one but does not take
// one stock to zero.
const SkillCostCase kSkillCosts[] = {
    {"ZeroStocks", 4, 0, 0, 0, 100000},
    {"TwoStocks", 4, 2, 0, 0, 200000},
    {"RuleReplaces", 4, 2, 3, 0, 300000},
    {"Ability21", 4, 2, 0, 21, 100000},
    {"Ability21NeverFree", 4, 1, 0, 21, 100000},
};
class SkillCostTest : public CharParamTest, public ::testing::WithParamInterface<SkillCostCase> {};
TEST_P(SkillCostTest, StocksRuleAndAbility) {
    const SkillCostCase &c = GetParam();
    sec[0].Skill().stocks[0] = static_cast<s8>(c.stocks);
    rules[0][c.chara].blast[0] = static_cast<s8>(c.ruleBlast);
    OwnRules();
    Chara(c.chara);
    if (c.ability) Ability(c.ability);
    EXPECT_EQ(BtlSkill_GetBlastCost(F(), 0), c.want);
}
INSTANTIATE_TEST_SUITE_P(Skills, SkillCostTest, ::testing::ValuesIn(kSkillCosts),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(TechTest, SkillHitCountIsNeverZero) {
    BtlChar *f = F();
    BtlSkillData &s = sec[0].Skill();
    s.damage[1] = 900, s.push[1] = Fl(6.0f);
    // The hit count uses hitsC plus one, so -1 would make zero and a division by it; the count is
    // held at 1 and damage stays 900. With hitsC 2 and two shots it is 2 * 3 = 6, giving 900 / 6 =
    // 150 and a push of 6 / 6 = 1.
    s.hitsC[1] = -1;
    EXPECT_EQ(BtlSkill_GetHitCount(f, 1), 1);
    EXPECT_EQ(BtlSkill_GetDamage(f, 1, 0), 900);
    s.hitsC[1] = 2;
    s.shots[1] = 2;
    int rest = -1;
    EXPECT_EQ(BtlSkill_GetDamage(f, 1, 0, &rest), 150);
    EXPECT_EQ(rest, 0);
    EXPECT_EQ(BtlSkill_GetPush(f, 1).bits, Fl(1.0f).bits);
    EXPECT_EQ(BtlSkill_GetDamage(f, 1, 1), 900);
    s.reactS800[0] = 0, s.react[0] = 12;
    EXPECT_EQ(BtlSkill_GetReactS800(f, 0), 12);
    EXPECT_EQ(BtlSkill_GetId(f, 2), -1);
}

TEST_F(TechTest, SkillHealthChangeIn64Bits) {
    BtlChar *f = F();
    BtlMember *m = BtlChar_ActiveMember(f);
    // 50000000 * -50 is -2500000000, below the lowest 32-bit value of -2147483648. The product
    // must be formed in 64 bits before dividing by 100 to reach -25000000.
    m->gauge.healthMax = 50000000;
    sec[0].Skill().healthPct[0] = -50;
    EXPECT_EQ(BtlSkill_GetHealthChange(f, 0), -25000000);
}
}  // namespace
