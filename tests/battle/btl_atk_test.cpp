// Attack records: the attack id from action, animation and charge; record 0 for ids outside the
// table; damage and guard damage through the melee stat, balance rules, abilities, action cut,
// multi-hit division and the online cut; guard kinds.
#include "battle/action/btl_act.h"
#include "char_param_fixture.h"

namespace {
using AtkTest = CharParamTest;

// alt goes into the fighter's use count and flag132 raises the SmashDash flag. want is the attack
// id, with -1 for no attack.
struct IdCase {
    const char *name;
    int action, anim;
    float charge;
    int alt, flag132;
    int want;
};
const IdCase kIds[] = {
    {"ChargedSmashTier0", 96, 0, 0.2f, 0, 0, 11},
    {"ChargedSmashTier1AtItsEdge", 96, 0, 0.29999998f, 0, 0, 12},
    {"ChargedSmashTier2AtItsEdge", 96, 0, 0.98999995f, 0, 0, 13},
    {"Action98Tier1", 98, 0, 0.5f, 0, 0, 50},
    {"Action101Tier2", 101, 0, 1.0f, 0, 0, 94},
    {"Action70Animation61", 70, 61, 0, 0, 0, 79},
    {"Action70OtherAnimation", 70, 65, 0, 0, 0, -1},
    {"Action107Alt", 107, 0, 0, 1, 0, 62},
    {"Action111Plain", 111, 0, 0, 0, 0, 56},
    {"ThrowAction", 183, 0, 0, 0, 0, 85},
    {"ThrowAction185", 185, 0, 0, 0, 0, 86},
    {"RushAnimation56", 0, 56, 0, 0, 0, 2},
    {"RushAnimation64", 0, 64, 0, 0, 0, 10},
    {"FirstRushHit", 0, 55, 0, 0, 0, 0},
    {"Animation82WithFlag132", 0, 82, 0, 0, 1, 105},
    {"Animation91Tier1", 0, 91, 0.5f, 0, 0, 25},
    {"Animation100Alt", 0, 100, 0, 1, 0, 65},
    {"Animation106Tier2", 0, 106, 1.0f, 0, 0, 58},
    {"Animation248", 0, 248, 0, 0, 0, 87},
    {"OtherAnimation", 0, 300, 0, 0, 0, -1},
};
class AtkIdTest : public CharParamTest, public ::testing::WithParamInterface<IdCase> {};
TEST_P(AtkIdTest, FromActionAnimationAndCharge) {
    const IdCase &c = GetParam();
    BtlChar *f = F();
    f->act.current = c.action;
    f->anim.cur = c.anim;
    f->charge = Fl(c.charge);
    f->useCountA = c.alt;
    if (c.flag132) BtlChar_SetHeldFlag(f, BtlFlag::SmashDash);
    EXPECT_EQ(BtlAtk_GetId(f), c.want);
}
// These case names contain no spaces, so they can serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Ids, AtkIdTest, ::testing::ValuesIn(kIds), [](const auto &i) { return std::string(i.param.name); });

TEST_F(AtkTest, AttackActionsTakeTheirRowAndEventFrameSplitsTheStrike) {
    BtlChar *f = F();
    f->act.current = 140;
    // For an attack action the id comes from the neighbour's answer, here a fake one, and not from
    // the animation.
    TechFakes::actionId = 37;
    EXPECT_EQ(BtlAtk_GetId(f), 37);
    // Animation 147: 17 before the last hit event's frame, 18 from it on.
    f->act.current = 0;
    f->anim.cur = 147;
    Hits(2);  // events at frames 10 and 20
    // Frame 19.5 is past the first event at 10 and still gives 17, so it is the last event that
    // splits the strike. Frame 20, exactly on it, already counts as reached.
    Obj().anim.frame = Fl(19.5f);
    EXPECT_EQ(BtlAtk_GetId(f), 17);
    Obj().anim.frame = Fl(20.0f);
    EXPECT_EQ(BtlAtk_GetId(f), 18);
}

// The game's answer: the attack action table of the common file (header word 7), row action - 112.
TEST_F(AtkTest, AttackActionsReadTheCommonFilesAttackActionTable) {
    // Takes the fake neighbours away, so that the real lookup through the header's table runs.
    BtlTech_SetNeighboursForTest(nullptr);
    // Static because the header keeps addresses into these bytes.
    static CommonPromptRows common;
    struct Case {
        u32 fileSize;
        bool tables;
    };
    // The second size ends one byte before the table does. A table that does not fit whole is
    // refused altogether: its address is 0 and each lookup below answers -1, even for rows that
    // would lie inside the file.
    for (const Case c : {Case{sizeof common.bytes, true}, Case{64 + kBtlAttackRows * kBtlAttackRowBytes - 1, false}}) {
        SCOPED_TRACE(c.fileSize);
        common.Install(c.fileSize);
        // Words 5 and 7 both address byte 64: the move records and the action rows share it here.
        u8 *rows = common.bytes + 64;
        rows[(140 - 112) * kBtlAttackRowBytes + kBtlAtkActionIdAt] = 37;
        // A byte of 0xFF means no attack and reads as -1. The 162 written below is also above 127
        // but has to stay 162, so the byte cannot simply be taken as signed.
        rows[(141 - 112) * kBtlAttackRowBytes + kBtlAtkActionIdAt] = 0xFF;
        rows[(173 - 112) * kBtlAttackRowBytes + kBtlAtkActionIdAt] = 162;
        // Comes after the rows are installed, because allocating the fighters is what sets the
        // header's table address checked below. The fighter is fetched afterwards for the same
        // reason.
        BtlChar_AllocAll(2);
        BtlChar *f = F();
        const GAddr at = c.tables ? Port_Addr(rows) : 0;
        EXPECT_EQ(BtlChar_Header()->attackActions, at);
        EXPECT_EQ(BtlAct_GetAttackTable(), at);
        // Action 112 is row 0, whose byte was left at zero, so it names attack 0. That is a real
        // attack and not the same as none.
        const int want[4][2] = {{140, 37}, {141, -1}, {173, 162}, {112, 0}};
        for (const auto &w : want) {
            f->act.current = w[0];
            EXPECT_EQ(BtlAtk_GetId(f), c.tables ? w[1] : -1) << w[0];
        }
        // The attack's record is the one its row names, so are the damage and reaction it deals.
        f->act.current = 140;
        // A value no lookup gives, so the check below proves that the index was written.
        int id = -5;
        EXPECT_EQ(BtlAtk_GetRecord(f, &id), &sec[0].Atk(c.tables ? 37 : 0));
        EXPECT_EQ(id, c.tables ? 37 : 0);
        common.Remove();
    }
}

TEST_F(AtkTest, IdsOutsideTheTableReadRecordZero) {
    BtlChar *f = F();
    // Records 0 and 162 get different marks, so a result shows which one was read. 162 is the last
    // valid id and 163 the first outside.
    sec[0].Atk(0).launchA = 90;
    sec[0].Atk(0).armorIgnore = 7;
    sec[0].Atk(162).armorIgnore = 9;
    for (int id : {-1, 163, 100000}) {
        EXPECT_EQ(BtlAtk_GetRecordOf(f, id), &sec[0].Atk(0)) << id;
        EXPECT_EQ(BtlAtk_GetUnk2COf(f, id), 7) << id;
        // The exact bits matter: they are one unit below the float nearest to half of pi, so
        // converting the angle in another way would miss them.
        EXPECT_EQ(BtlAtk_GetLaunchAngleAOf(f, id).bits, 0x3FC90FDAu) << id;  // 90 degrees
    }
    EXPECT_EQ(BtlAtk_GetUnk2COf(f, 162), 9);
    // No attack now (-1): the current getters read record 0 too, and report index 0.
    int id = -5;
    EXPECT_EQ(BtlAtk_GetRecord(f, &id), &sec[0].Atk(0));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(BtlAtk_GetUnk2C(f), 7);
}

// One blow from a base of 1000. Zero in hits or ability leaves that part of the set-up alone, and
// guard chooses the guard damage getter.
struct DamageCase {
    const char *name;
    int chara, online;
    int action, anim;  // anim 57 is id 3, 59 id 5; action 183 id 85
    int hits, ability, powered, guard;
    int want;
};
// The changes are applied one after another: character 124's online melee goes from 1000 to 1400
// by its rule and then loses a tenth, giving 1260. The online guard row stops at 1400, so that cut
// does not touch guard damage, and the throw doubles to 2000 uncut. One declared hit divides
// nothing and two halve the value. For guard damage, powered skill 16 gives 700 where skill 8
// leaves 1000.
const DamageCase kDamage[] = {
    {"NoRule", 4, 0, 0, 57, 0, 0, 0, 0, 1000},
    {"Chara54OfflineMelee", 54, 0, 0, 57, 0, 0, 0, 0, 1100},
    {"Chara124OfflineHasNoRule", 124, 0, 0, 57, 0, 0, 0, 0, 1000},
    {"Chara124OnlineMeleeThenCut", 124, 1, 0, 57, 0, 0, 0, 0, 1260},
    {"Chara124OnlineThrowDoubles", 124, 1, 183, 0, 0, 0, 0, 0, 2000},
    {"TwoDeclaredHits", 4, 0, 0, 57, 2, 0, 0, 0, 500},
    {"OneDeclaredHit", 4, 0, 0, 57, 1, 0, 0, 0, 1000},
    {"Ability4OnRush", 4, 0, 0, 57, 0, 4, 0, 0, 1100},
    {"Ability5OnRush", 4, 0, 0, 57, 0, 5, 0, 0, 900},
    {"Ability8OnThrow", 4, 0, 183, 0, 0, 8, 0, 0, 2000},
    {"GuardPoweredSkill16", 4, 0, 0, 59, 0, 0, 16, 1, 700},
    {"GuardOtherPoweredSkill", 4, 0, 0, 59, 0, 0, 8, 1, 1000},
    {"GuardTwoHits", 4, 0, 0, 59, 2, 0, 0, 1, 500},
    {"GuardOnlineNoCut", 124, 1, 0, 59, 0, 0, 0, 1, 1400},
};
class AtkDamageTest : public CharParamTest, public ::testing::WithParamInterface<DamageCase> {};
TEST_P(AtkDamageTest, ThroughStatRuleAbilitiesAndHits) {
    const DamageCase &c = GetParam();
    BtlChar *f = F();
    // Damage and guard damage start out equal, so a difference between the two getters comes from
    // their rules. The three ids are the ones the cases reach.
    for (int id : {3, 5, 85}) sec[0].Atk(id).damage = sec[0].Atk(id).guardDamage = 1000;
    Chara(c.chara);
    Online(c.online);
    f->act.current = c.action;
    f->anim.cur = c.anim;
    if (c.hits) Hits(c.hits);
    if (c.ability) Ability(c.ability);
    TechFakes::powered = c.powered;
    EXPECT_EQ(c.guard ? BtlAtk_GetGuardDamage(f) : BtlAtk_GetDamage(f), c.want);
}
INSTANTIATE_TEST_SUITE_P(Blows, AtkDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto &i) { return std::string(i.param.name); });

TEST_F(AtkTest, ActionCutAndTheOnlineCutExceptions) {
    BtlChar *f = F();
    sec[0].Atk(3).damage = 1000;
    TechFakes::actionId = 3;
    f->act.current = 147;
    // Action 147 alone brings 1000 down to 700. The action goes back to 0 below, so that this cut
    // does not mix with the online one.
    EXPECT_EQ(BtlAtk_GetDamage(f), 700);
    // A rule with classFlags 0x4 cuts rush blows online, except for characters 108, 143, 195.
    rules[1][108].classFlags = rules[1][109].classFlags = 4;
    OwnRules();
    Online(1);
    f->act.current = 0;
    f->anim.cur = 57;
    Chara(109);
    EXPECT_EQ(BtlAtk_GetDamage(f), 900);
    Chara(108);
    // Character 108 carries the same flag as 109, so the full 1000 shows the exception at work and
    // not a missing rule.
    EXPECT_EQ(BtlAtk_GetDamage(f), 1000);
    // Parameter byte 2 of 4 cuts too, but never offline.
    Chara(4);
    // This test gives character 4 no rule flag, so the cut below comes from the parameter byte.
    Par().unk2 = 4;
    EXPECT_EQ(BtlAtk_GetDamage(f), 900);
    Online(0);
    EXPECT_EQ(BtlAtk_GetDamage(f), 1000);
}

// The set-up builds up from step to step. Ki gain reads 1000, then 1250 with ability 32 and 1500
// with 110, and two hits halve it to 750. The second value is divided by the hits but not raised,
// 300 to 150, and the guard cost is not divided: it stays 400 until abilities 109 and 68 bring it
// to 600 and 800.
TEST_F(AtkTest, HitsDivideGainsAndAbilitiesRaiseThem) {
    BtlChar *f = F();
    f->anim.cur = 57;
    sec[0].Atk(3).kiGain = 1000;
    sec[0].Atk(3).unk10 = 300;
    sec[0].Atk(3).guardKi = 400;
    EXPECT_EQ(BtlAtk_GetKiGain(f), 1000);
    Ability(32);
    EXPECT_EQ(BtlAtk_GetKiGain(f), 1250);
    Ability(110);
    EXPECT_EQ(BtlAtk_GetKiGain(f), 1500);
    Hits(2);
    EXPECT_EQ(BtlAtk_GetKiGain(f), 750);
    EXPECT_EQ(BtlAtk_GetUnk10(f), 150);
    EXPECT_EQ(BtlAtk_GetGuardKiCost(f), 400);
    Ability(109);
    EXPECT_EQ(BtlAtk_GetGuardKiCost(f), 600);
    Ability(68);
    EXPECT_EQ(BtlAtk_GetGuardKiCost(f), 800);
}

struct GuardCase {
    int a, b, c;
    int want;
};
class BestGuardTest : public CharParamTest, public ::testing::WithParamInterface<GuardCase> {};
TEST_P(BestGuardTest, HighestRankFirstOnTies) {
    // The fighter has no attack under way, so the getter falls back to record 0, which is why the
    // kinds are written there.
    BtlAtkRec &r = sec[0].Atk(0);
    r.guardA = static_cast<s8>(GetParam().a), r.guardB = static_cast<s8>(GetParam().b);
    r.guardC = static_cast<s8>(GetParam().c);
    EXPECT_EQ(BtlAtk_GetBestGuardKind(F()), GetParam().want);
}
// The rank is not the number itself: 4 beats 0 and 2, 1 beats 2 and 3, and 3 beats 7 and 9. Kinds
// 7, 8 and 9 tie, so the first one wins and 9, 8, 7 gives 9.
INSTANTIATE_TEST_SUITE_P(Kinds, BestGuardTest,
                         ::testing::Values(GuardCase{0, 4, 2, 4}, GuardCase{1, 1, 3, 1}, GuardCase{3, 2, 1, 1},
                                           GuardCase{7, 3, 9, 3}, GuardCase{9, 8, 7, 9}));

TEST_F(AtkTest, Ability64TurnsKiGuardsPlain) {
    BtlChar *f = F();
    f->anim.cur = 88;  // id 19
    // Kind 1 is the one the ability turns into 0. For id 19 this holds for all three kinds, for id
    // 2 just for the first.
    sec[0].Atk(19).guardA = sec[0].Atk(19).guardB = sec[0].Atk(19).guardC = 1;
    sec[0].Atk(2).guardA = sec[0].Atk(2).guardB = 1;
    Ability(64, 1);
    EXPECT_EQ(BtlAtk_GetGuardKindA(f), 0);
    EXPECT_EQ(BtlAtk_GetGuardKindB(f), 0);
    EXPECT_EQ(BtlAtk_GetGuardKindC(f), 0);
    f->anim.cur = 56;  // id 2: only kind A changes
    EXPECT_EQ(BtlAtk_GetGuardKindA(f), 0);
    EXPECT_EQ(BtlAtk_GetGuardKindB(f), 1);
}

TEST_F(AtkTest, UnitsOfPushLaunchShakeAndVoice) {
    BtlChar *f = F();
    BtlAtkRec &r = sec[0].Atk(0);
    r.pushHit = 30, r.shakeTime = 5, r.voice = 2, r.react = 9, r.reactD = 4;
    const f32 push = BtlAtk_GetPushOnHit(f);
    // The expected value repeats the multiplications in the same order on the same float type,
    // because rounding after each step decides the last bit.
    EXPECT_EQ(push.bits, (Fl(30.0f) * F32(0x41200000) * F32(0x3C17B425)).bits);
    Chara(209);
    EXPECT_EQ(BtlAtk_GetPushOnHit(f).bits, (push * F32(0x3F999999)).bits);
    // The factor is the float just below the nearest one to 0.1, so 5 gives slightly under 0.5.
    // Writing 0.1f here would miss by a bit.
    EXPECT_EQ(BtlAtk_GetShakeTime(f).bits, (Fl(5.0f) * F32(0x3DCCCCCC)).bits);
    EXPECT_EQ(BtlAtk_GetVoiceKind(f), 6);
    EXPECT_EQ(BtlAtk_GetReactionB(f), 9);
    EXPECT_EQ(BtlAtk_GetReactionD(f), 4);
    // A voice value of 2 answers 6 above, while 4 has no voice kind and answers -1.
    r.voice = 4;
    EXPECT_EQ(BtlAtk_GetVoiceKind(f), -1);
}
}  // namespace
