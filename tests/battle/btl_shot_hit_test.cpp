// Fighters meeting effect hit records: blast hits with their split damage, reactions that take
// further hits as nothing, skill and super hits, the guards, dodge, deflect and absorb, the throw
// start's record, the ground and hazard landing, the action bits and the frame target.
#include <cstring>
#include <string>

#include "battle/action/btl_act.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_place.h"
#include "hit_fixture.h"

namespace {
// Flag numbers in the tables below, where 0 stands for none.
constexpr int Num(BtlFlag f) { return BtlFlag_Num(f); }
constexpr int kReact = 5;  // the blast record's plain reaction

// Fighter 0 attacks and fighter 1 defends. The attack's numbers come from section 0, and the tests
// call the BtlColl functions directly with a record built here.
class ShotHitTest : public HitTest {
protected:
    // The record refers to `shot` and `src` by game address, so all three must outlive the call
    // that builds them. There is one of each: a new Blast or Tech overwrites the record returned
    // before it.
    static inline EftHitRec rec;
    static inline EftHitSrc src;
    alignas(16) static inline u8 shot[16];

    void SetUp() override {
        HitTest::SetUp();
        // These flags are static and the dodge test sets one, so each test starts by clearing
        // them.
        std::memset(FF::animFlags, 0, sizeof FF::animFlags);
        for (int i = 0; i < 2; ++i) {
            BtlMemberGauge &g = BtlChar_ActiveMember(F(i))->gauge;
            // A round maximum makes the loss easy to read, and ki and blast start at 0 so that a
            // gain equals the gauge itself.
            g.health = g.healthMax = 100000;
            g.ki = 0, g.kiMax = 100000;
            g.blast = 0, g.blastMax = 700000;
        }
        BtlKiBlastData &b = sec[0].KiBlast(0);
        b.damage = b.guardDamage = 900;  // 945 with the kind's scaling
        b.ki = 1000;
        b.react = kReact;
        b.push = b.guardPush = kOne;
        Blast(0, 0, 1);
    }
    // A ki blast of fighter `side`'s kind `kind` split `split` ways, flying from fighter 0 to 1.
    static EftHitRec *Blast(int side, int kind, int split) {
        rec = EftHitRec{};
        std::memset(shot, 0, sizeof shot);
        // The shot starts with two 16-bit words, the side at byte 0 and the kind at byte 2. The
        // split count is the single byte at offset 4.
        const s16 w[2] = {static_cast<s16>(side), static_cast<s16>(kind)};
        std::memcpy(shot, w, sizeof w);
        shot[4] = static_cast<u8>(split);
        rec.type = 0;
        rec.atk = Port_Addr(shot);
        // The shot stands at z = 25 and flies along +z. The sound tests expect this position back,
        // and the push and deflect tests depend on the direction.
        rec.pos = Vec4{kZero, kZero, Fl(25.0f), kOne};
        rec.vel = Vec4{kZero, kZero, Fl(20.0f), kZero};
        return &rec;
    }
    // A hit of fighter 0's technique slot.
    static EftHitRec *Tech(int slot, int owner = 0) {
        // Building a blast first resets the record and gives it a position and velocity. The type
        // and the source are then switched, and `atk` is zeroed because a technique is found
        // through `src`.
        Blast(0, 0, 1);
        rec.type = 1;
        rec.atk = 0;
        src = EftHitSrc{};
        src.objId = owner;
        src.slot = slot;
        rec.src = Port_Addr(&src);
        return &rec;
    }
    static BtlSuperData &Super() { return sec[0].Super(); }
    static BtlSkillData &Skill() { return sec[0].Skill(); }
    static int Lost(int p = 1) { return 100000 - Hp(p); }
};

// ---- blast hits ----

struct BlastCase {
    const char *name;
    // `split` divides the damage. A `side` of 7 names no fighter.
    int split, side;
    int before;  // the defender's reaction before the hit (1 none)
    int noFlinch, flag;
    // `taken` is what BtlColl_Hit returns. It can be 1 with nothing lost, because a hit may be
    // taken as nothing.
    int taken, lost, reaction;
};
// The damage of 900 becomes 945 and rounds up to 950. Split in three it is 315, which rounds up to
// 320. Fighters already in reaction 34 or 30 return 1 but keep both health and reaction, while
// flag 68 returns 0.
const BlastCase kBlast[] = {
    {"WholeBlastRoundsUpToTens", 1, 0, 1, 0, 0, 1, 950, kReact},
    {"SplitInThreeCostsAThird", 3, 0, 1, 0, 0, 1, 320, kReact},
    {"NoFlinchTakesTheDamageStanding", 1, 0, 1, 1, 0, 1, 950, 2},
    {"ThrownFighterTakesItAsNothing", 1, 0, 34, 0, 0, 1, 0, 34},
    {"CaughtFighterTakesItAsNothing", 1, 0, 30, 0, 0, 1, 0, 30},
    {"Flag68LetsItThrough", 1, 0, 1, 0, Num(BtlFlag::F068), 0, 0, 1},
    {"ShotOfNoFighterIsNoHit", 1, 7, 1, 0, 0, 0, 0, 1},
};
class BlastHit : public ShotHitTest, public ::testing::WithParamInterface<BlastCase> {};
TEST_P(BlastHit, ReactsAndPays) {
    const BlastCase &k = GetParam();
    F(1)->react.reaction = k.before;
    F(1)->noFlinch = k.noFlinch;
    if (k.flag) BtlChar_SetHeldFlag(F(1), BtlFlag{k.flag});
    // Cleared first so that the last check sees whether this hit turned it on.
    BtlChar_ClearFlag(F(1), BtlFlag::LockOn);
    EXPECT_EQ(BtlColl_Hit(1, Blast(k.side, 0, k.split)), k.taken);
    EXPECT_EQ(Lost(), k.lost);
    EXPECT_EQ(F(1)->react.reaction, k.reaction);
    // Lock-on needs a hit that cost health. The thrown fighter's row returns 1 with 0 lost, so the
    // flag must stay off.
    EXPECT_EQ(Has(1, BtlFlag::LockOn), k.taken && k.lost > 0);
}
INSTANTIATE_TEST_SUITE_P(Table, BlastHit, ::testing::ValuesIn(kBlast),
                         [](const auto &i) { return Name(i.param.name); });

TEST_F(ShotHitTest, AFlinchingBlastTurnsTheFighterToTheShotAndPushesIt) {
    ASSERT_EQ(BtlColl_Hit(1, Blast(0, 0, 1)), 1);
    const HitReact &r = F(1)->react;
    // A yaw of 0 is the +z direction.
    EXPECT_EQ(r.yaw, kZero);                 // the shot flies down +z
    EXPECT_EQ(r.back, 0);                    // fighter 1 faces it
    EXPECT_GT(F(1)->pose.impulse.z, kZero);  // pushed along the shot
    EXPECT_EQ(F(1)->pose.impulse.x, kZero);
    // From behind: the same shot into a fighter turned away.
    FaceEachOther(true);
    // The first hit left reaction 5 behind. Going back to 1, no reaction, makes the second hit
    // start from the same state as the first.
    F(1)->react.reaction = 1;
    ASSERT_EQ(BtlColl_Hit(1, Blast(0, 0, 1)), 1);
    EXPECT_EQ(F(1)->react.back, 1);
}

TEST_F(ShotHitTest, NoRecordOrNoFighterIsNoHit) {
    EXPECT_EQ(BtlColl_Hit(1, nullptr), 0);
    // Fighter 9 does not exist. The call also rebuilds the record, so the next check starts from a
    // good blast with just `atk` removed.
    EXPECT_EQ(BtlColl_Hit(9, Blast(0, 0, 1)), 0);
    rec.atk = 0;
    EXPECT_EQ(BtlColl_Hit(1, &rec), 0);
    EXPECT_EQ(Lost(), 0);
}

// ---- skill and super hits ----

struct TechCase {
    const char *name;
    // Slots 0 and 1 are the skill's two hits, 2 to 4 the super's three, and 5 lies past the end.
    int slot, react, dirKind;
    bool ownerAway;
    int taken, reaction;
};
// A data reaction of 0 falls back to 3 for a skill and 15 for a super, and a skill reaction of 1
// means no hit. With the owner turned away, direction kind 0 misses and kind 4 still hits.
const TechCase kTech[] = {
    {"SkillHit", 0, 6, 0, false, 1, 6},
    {"SkillReactionZeroIsThree", 1, 0, 0, false, 1, 3},
    {"SkillMissesWhenItsOwnerLooksAway", 0, 6, 0, true, 0, 1},
    {"SkillOfKind4HitsFromAnyFacing", 0, 6, 4, true, 1, 6},
    {"SkillReactionOneIsNoHit", 0, 1, 0, false, 0, 1},
    {"SuperHit", 2, 16, 1, false, 1, 16},
    {"SuperReactionZeroIs15", 3, 0, 1, false, 1, 15},
    {"SuperNoFlinch", 2, 2, 1, false, 1, 2},
    {"SuperOfKind0MissesLookingAway", 2, 16, 0, true, 0, 1},
    {"SlotAboveFourIsNoHit", 5, 16, 1, false, 0, 1},
};
class TechHit : public ShotHitTest, public ::testing::WithParamInterface<TechCase> {};
TEST_P(TechHit, TakesTheTechniquesReaction) {
    const TechCase &k = GetParam();
    if (k.slot <= 1) {
        Skill().react[k.slot] = static_cast<s8>(k.react);
        Skill().hitDirKind[k.slot] = static_cast<s8>(k.dirKind);
        Skill().damage[k.slot] = 1000;
    } else if (k.slot <= 4) {
        // Super arrays count from 0, so slot 2 reads entry 0 and slot 4 entry 2. Slot 5 fills in
        // nothing at all.
        Super().react[k.slot - 2] = static_cast<s8>(k.react);
        Super().hitDirKind[k.slot - 2] = static_cast<s8>(k.dirKind);
        Super().damage[k.slot - 2] = 1000;
    }
    // The bits are about 3.1415925, half a turn, so the attacker looks away from the defender.
    if (k.ownerAway) F(0)->pose.rot.y = F32(0x40490FDA);
    EXPECT_EQ(BtlColl_Hit(1, Tech(k.slot)), k.taken);
    EXPECT_EQ(F(1)->react.reaction, k.reaction);
    // Damage must go with the return value: a refused hit costs nothing, and an accepted one
    // always costs some health, even with reaction 2.
    EXPECT_EQ(Lost() > 0, k.taken == 1);
}
INSTANTIATE_TEST_SUITE_P(Table, TechHit, ::testing::ValuesIn(kTech), [](const auto &i) { return Name(i.param.name); });

TEST_F(ShotHitTest, ASuperHitMarksTheSlotAndHoldsTheHitFlags) {
    // Entry 1 of the super's arrays is slot 3, the number the defender must remember in
    // `react.slot`.
    Super().react[1] = 16;
    Super().hitDirKind[1] = 1;
    Super().damage[1] = 1000;
    ASSERT_EQ(BtlColl_Hit(1, Tech(3)), 1);
    EXPECT_EQ(F(1)->react.slot, 3);
    EXPECT_TRUE(Has(1, BtlFlag::ControlLockA));
    EXPECT_TRUE(Has(1, BtlFlag::ControlLockB));
    EXPECT_TRUE(Has(1, BtlFlag::TurnOnEntry));
    EXPECT_TRUE(Has(1, BtlFlag::LockOn));
    // This is the timer the dodge tests use as the dodge window, so a super hit leaves no window
    // open.
    EXPECT_EQ(F(1)->defTimer[1], 0);
}

TEST_F(ShotHitTest, AStunningSkillHoldsTheFighterForItsFramesScaledByAbilities) {
    Skill().react[0] = 24;
    Skill().time[0] = Fl(1.0f);  // 30 frames
    ASSERT_EQ(BtlColl_Hit(1, Tech(0)), 1);
    // The unmodified length is taken from the code rather than written here, so the second half
    // tests just the scaling.
    const int plain = F(1)->react.stunTimer;
    EXPECT_GT(plain, 0);
    F(1)->react.reaction = 1;
    Ability(58, 1);  // halved
    Ability(59, 0);  // then one and a half
    ASSERT_EQ(BtlColl_Hit(1, Tech(0)), 1);
    // Half, then half of that again on top. For a plain timer of 30 this is 15 + 7 = 22, because
    // each integer division drops its fraction.
    EXPECT_EQ(F(1)->react.stunTimer, plain / 2 + plain / 4);
}

TEST_F(ShotHitTest, AThrowSuperStartsTheThrowOutsideTagBattlesAndRefusesWithoutTheAttackersFooting) {
    // Outside tag-team battles the pair is always granted: the throw starts on both fighters.
    Super().react[0] = 34;
    Super().hitDirKind[0] = 1;
    // The damage is set on purpose: the check further down shows that starting the throw does not
    // apply it.
    Super().damage[0] = 1000;
    Super().id[0] = 640;
    Super().steps[0] = 4;
    // Slot 2 is entry 0 of the super's arrays, so the id 640 and the 4 steps set above must turn
    // up in the throw.
    ASSERT_EQ(BtlColl_Hit(1, Tech(2)), 1);
    EXPECT_EQ(F(1)->react.reaction, 34);
    // Both fighters hold the same throw data, with the same attacker and defender sides, so either
    // one can be asked about the throw.
    for (int p : {0, 1}) {
        EXPECT_EQ(F(p)->thr.tech, 640) << p;
        EXPECT_EQ(F(p)->thr.atkSide, 0) << p;
        EXPECT_EQ(F(p)->thr.defSide, 1) << p;
        EXPECT_EQ(F(p)->thr.words[kThrSteps], 4) << p;
        for (BtlFlag n : {BtlFlag::F068, BtlFlag::F069, BtlFlag::F070, BtlFlag::TurnOnEntry})
            EXPECT_TRUE(Has(p, n)) << p << " " << BtlFlag_Num(n);
    }
    // This flag is checked on the attacker, while the flags in the loop are expected on both
    // fighters.
    EXPECT_TRUE(Has(0, BtlFlag::ConnectedAsThrow));
    EXPECT_EQ(Lost(), 0) << "a throw's damage comes with its steps";
    // Refusals that come before the reservation.
    F(0)->react.reaction = 5;
    EXPECT_EQ(BtlColl_StartThrow(F(0), F(1), 2, 0), 0);
    // The reaction goes back to 1 before the next condition is taken away, so the attacker's busy
    // reaction is not what refuses the next call.
    F(0)->react.reaction = 1;
    BtlChar_ClearFlag(F(0), BtlFlag::FightOn);
    EXPECT_EQ(BtlColl_StartThrow(F(0), F(1), 2, 0), 0);
    // FightOn is put back for the last two calls, which are about the pair itself: a fighter
    // cannot throw itself, and there must be an attacker.
    BtlChar_SetHeldFlag(F(0), BtlFlag::FightOn);
    EXPECT_EQ(BtlColl_StartThrow(F(0), F(0), 2, 0), 0);
    EXPECT_EQ(BtlColl_StartThrow(nullptr, F(1), 2, 0), 0);
}

// ---- guards ----

struct GuardCase {
    const char *name;
    int anim;
    // `behind` turns the defender away from the shot. `flag89` holds the flag that guards without
    // a pose or a facing.
    bool behind, flag89;
    int guarded, lost;
};
// The guard damage of 900 becomes 945, a third is 315, and rounding up to tens gives 320. Motion
// 239 guards a shot from the front, but motion 247 does not. Flag 89 guards for free, even from
// behind with no guard motion.
const GuardCase kGuard[] = {
    {"GuardsAThirdOfTheGuardDamage", 239, false, false, 1, 320},
    {"NoGuardClassNoGuard", 0, false, false, 0, 0},
    {"ClassFiveDoesNotGuardShots", 247, false, false, 0, 0},
    {"NoGuardFromBehind", 239, true, false, 0, 0},
    {"Flag89GuardsEverything", 0, true, true, 1, 0},
};
class BlastGuard : public ShotHitTest, public ::testing::WithParamInterface<GuardCase> {};
TEST_P(BlastGuard, GuardsFromTheFrontInAGuardPose) {
    const GuardCase &k = GetParam();
    F(1)->anim.cur = k.anim;
    FaceEachOther(k.behind);
    if (k.flag89) BtlChar_SetHeldFlag(F(1), BtlFlag::F089);
    // BtlColl_TryGuard is called on its own, so a failed guard costs 0 here: the blast's full
    // damage would come from BtlColl_Hit.
    EXPECT_EQ(BtlColl_TryGuard(1, Blast(0, 0, 3)), k.guarded);
    EXPECT_EQ(Lost(), k.lost);
    // A guard through flag 89 returns 1 too but does not raise this outcome flag, so code reading
    // the outcome can tell the two apart.
    EXPECT_EQ(Has(1, BtlFlag::GuardOutcome0), k.guarded == 1 && !k.flag89);
}
INSTANTIATE_TEST_SUITE_P(Table, BlastGuard, ::testing::ValuesIn(kGuard),
                         [](const auto &i) { return Name(i.param.name); });

// ---- deflect, reflect, absorb ----

TEST_F(ShotHitTest, InTheCommandGuardWindowParameterFlag2AbsorbsElseTheBlastIsDeflected) {
    BtlChar *d = F(1);
    BtlChar_SetHeldFlag(d, BtlFlag::F065);
    d->defTimer[3] = 5;  // the command-guard window
    // Both calls get the same flags and window, so parameter bit 0x2 alone decides which one
    // accepts the blast.
    Par(1).flags = 0x2;
    EXPECT_EQ(BtlColl_TryDeflect(1, Blast(0, 0, 1)), 0);
    EXPECT_EQ(BtlColl_TryAbsorb(1, Blast(0, 0, 1)), 1);
    // The blast was set up with 1000 ki and the gauge started at 0, so all 3000 come from this
    // absorb.
    EXPECT_EQ(BtlChar_ActiveMember(d)->gauge.ki, 3000);
    EXPECT_TRUE(Has(1, BtlFlag::F107));

    Par(1).flags = 0;
    // The absorb raised F107. It is cleared so that the later check proves the deflect raises it
    // too.
    BtlChar_ClearFlag(d, BtlFlag::F107);
    EXPECT_EQ(BtlColl_TryAbsorb(1, Blast(0, 0, 1)), 0);
    EXPECT_EQ(BtlColl_TryDeflect(1, Blast(0, 0, 1)), 1);
    EXPECT_EQ(BtlChar_ActiveMember(d)->gauge.blast, 5000);
    EXPECT_TRUE(Has(1, BtlFlag::F107));
    EXPECT_EQ(d->deflectDir.z, kMinusOne);  // back where it came from
}

TEST_F(ShotHitTest, UnsendableBlastsAreNeitherDeflectedReflectedNorAbsorbed) {
    BtlChar *d = F(1);
    // These flags stay held throughout. The reflect at the end succeeds with them, so the refusals
    // before it come from the record or the facing.
    for (BtlFlag n : {BtlFlag::F080, BtlFlag::F081, BtlFlag::F082, BtlFlag::F084}) BtlChar_SetHeldFlag(d, n);
    EftHitRec *h = Blast(0, 0, 1);
    // The mark sits on the shared record. The next Blast call resets the record and so removes it.
    h->untracked = 1;
    EXPECT_EQ(BtlColl_TryDeflect(1, h), 0);
    EXPECT_EQ(BtlColl_TryReflect(1, h), 0);
    EXPECT_EQ(BtlColl_TryAbsorb(1, h), 0);
    // From behind nothing is sent back.
    FaceEachOther(true);
    EXPECT_EQ(BtlColl_TryDeflect(1, Blast(0, 0, 1)), 0);
    EXPECT_EQ(BtlColl_TryReflect(1, Blast(0, 0, 1)), 0);
    FaceEachOther(false);
    EXPECT_EQ(BtlColl_TryReflect(1, Blast(0, 0, 1)), 1);
    EXPECT_EQ(BtlChar_ActiveMember(d)->gauge.blast, 0);  // a reflect gains nothing
}

// ---- dodge ----

struct DodgeCase {
    const char *name;
    int slot;  // -1 a blast
    // `dodges` and `dodgesB` are the counters before the hit, `window` is the dodge timer and
    // `flag` one flag to hold, 0 for none.
    int dodges, dodgesB, window, flag;
    // `dodgesAfter` shows whether a counter was paid. A `kindFlag` of 0 leaves the kind flag
    // unchecked.
    int want, dodgesAfter, kindFlag;
};
// A plain dodge pays one counter, 2 to 1. An open window dodges and leaves the 2 alone. Flag 90
// refuses even with counters in hand, and a blast is dodged by flag 68, not by counters.
const DodgeCase kDodge[] = {
    {"CounterPays", 0, 2, 0, 0, 0, 1, 1, Num(BtlFlag::SuperClass0)},
    {"NoCounterNoDodge", 0, 0, 0, 0, 0, 0, 0, 0},
    {"Flag87DodgesWithoutCounters", 0, 0, 0, 0, Num(BtlFlag::F087), 1, 0, 0},
    {"WindowKeepsTheCounters", 0, 2, 0, 3, 0, 1, 2, 0},
    {"Flag90NeverDodges", 0, 2, 0, 0, Num(BtlFlag::F090), 0, 2, 0},
    {"FrozenAlwaysDodges", 0, 0, 0, 0, Num(BtlFlag::FxTechStep3), 1, 0, 0},
    {"BlastWithoutFlag68", -1, 2, 0, 0, 0, 0, 2, 0},
    {"BlastWithFlag68", -1, 0, 0, 0, Num(BtlFlag::F068), 1, 0, 0},
};
class Dodge : public ShotHitTest, public ::testing::WithParamInterface<DodgeCase> {};
TEST_P(Dodge, FollowsTheCountersAndTheWindow) {
    const DodgeCase &k = GetParam();
    BtlChar *d = F(1);
    FF::animFlags[0] = 0x1;  // the dodging stance
    Skill().flags[0] = 0x400000;
    d->dodges = k.dodges, d->dodgesB = k.dodgesB;
    // An open window is any timer above 0, here 3 frames. It is the timer that a super hit must
    // leave at 0.
    d->defTimer[1] = k.window;
    d->skillSlot = 0;  // dodge kind 0
    if (k.flag) BtlChar_SetHeldFlag(d, BtlFlag{k.flag});
    // A negative slot picks a blast, others a technique hit of that slot.
    EftHitRec *h = k.slot < 0 ? Blast(0, 0, 1) : Tech(k.slot);
    EXPECT_EQ(BtlColl_TryDodge(1, h), k.want);
    EXPECT_EQ(d->dodges, k.dodgesAfter);
    if (k.kindFlag) {
        EXPECT_TRUE(Has(1, BtlFlag{k.kindFlag}));
    }
}
INSTANTIATE_TEST_SUITE_P(Table, Dodge, ::testing::ValuesIn(kDodge), [](const auto &i) { return Name(i.param.name); });

// ---- sounds ----

struct SoundCase {
    const char *name;
    int hitKind;  // -1: a blast's contact of shot type `type`
    int type, frame, want;
};
// Some sounds alternate with the battle frame: hit kind 1 plays 27 on odd frames and 17 on even
// ones, and so do the blast types with no sound of their own. Types 0 and 8 both show that
// fallback.
const SoundCase kSounds[] = {
    {"Kind1OddFrame", 1, 0, 1, 27},
    {"Kind1EvenFrame", 1, 0, 2, 17},
    {"Kind2", 2, 0, 0, 71},
    {"Kind3", 3, 0, 0, 74},
    {"Kind4", 4, 0, 0, 18},
    {"BlastType2", -1, 2, 1, 66},
    {"BlastType3EvenFrame", -1, 3, 2, 13},
    {"BlastType3OddFrame", -1, 3, 1, 12},
    {"BlastOtherOddFrame", -1, 0, 1, 27},
    {"BlastOtherEvenFrame", -1, 8, 2, 17},
};
class HitSound : public ShotHitTest, public ::testing::WithParamInterface<SoundCase> {};
TEST_P(HitSound, PlaysAtTheHitInTheCommonBank) {
    const SoundCase &k = GetParam();
    // The choice between odd and even reads this shared frame counter, so it must be set before
    // the sound is asked for.
    BtlChar_Header()->frame = k.frame;
    if (k.hitKind >= 0) BtlColl_PlayHitSound(nullptr, Blast(0, 0, 1), k.hitKind);
    else BtlColl_PlayContactSound(Blast(0, k.type, 1), 0);
    int n = 0;
    const BtlFlagSndReq *r = BtlCharSnd_GetRequests(&n);
    // An ASSERT, because r[0] may not be read when nothing was requested.
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0].param.id, k.want);
    EXPECT_EQ(r[0].param.kind, 0);
    // The sound is placed at the record's position, z = 25, not at either fighter.
    EXPECT_EQ(r[0].position.z, Fl(25.0f));
}
INSTANTIATE_TEST_SUITE_P(Table, HitSound, ::testing::ValuesIn(kSounds),
                         [](const auto &i) { return Name(i.param.name); });

// ---- ground ----

struct GroundCase {
    const char *name;
    u32 contact;
    bool flag10;
    float y, fall;  // the fighter's height and this frame's fall so far (y grows downward)
    int lost, standing, hazard;
    // The default lets the rows that fall from the air leave this field out.
    bool wasStanding = false;  // the ground held it last frame
};
// Three bits beside 0x40 cost 3 * 600 = 1800, and one costs 600. Without flag 10 the same kind of
// landing costs nothing but still raises F032. A hazard landing does not count as standing, though
// the fighter is stopped at the floor.
const GroundCase kGround[] = {
    {"FallingOntoTheGroundLands", 0, false, 2.0f, 3.0f, 0, 1, 0},
    {"AboveTheGroundStaysInTheAir", 0, false, -5.0f, 3.0f, 0, 0, 0},
    {"HazardLandingCostsEveryBit", 0x40 | 0x80 | 0x100 | 0x200, true, 2.0f, 3.0f, 1800, 0, 1},
    {"HazardWithoutFlag10IsFree", 0x40 | 0x200, false, 2.0f, 3.0f, 0, 0, 1},
    {"OneHazardBit", 0x40 | 0x100, true, 2.0f, 3.0f, 600, 0, 1},
    // Standing still: one gravity step into the floor since the frame's first snapshot.
    {"StandingOnTheGroundKeepsStanding", 0, false, 0.4629629f, 0.4629629f, 0, 1, 0, true},
    {"RisingOffTheGroundLeavesIt", 0, false, -3.0f, -3.0f, 0, 0, 0, true},
};
class Ground : public ShotHitTest, public ::testing::WithParamInterface<GroundCase> {};
TEST_P(Ground, LandsAndPaysForHazards) {
    const GroundCase &k = GetParam();
    BtlChar *c = F(1);
    work[1].contact = k.contact;
    work[1].ground = Vec4{kZero, kZero, Fl(30.0f), kOne};  // the floor at y = 0
    // The fall is this frame's, since the first snapshot; last frame's `move` says the fighter
    // stood still (the ground held it then), so judging by it would never land.
    c->pose.pos.y = Fl(k.y - k.fall);
    // Old snapshots go first, so that this one is the frame's first. For y = 2 and a fall of 3 it
    // holds -1, above the floor, and the fighter is then moved to 2, below it: the fall crossed y
    // = 0.
    BtlChar_ClearSnapshots(c);
    BtlChar_Snapshot(c, &c->pose.pos, &c->pose.rot, 0);
    c->pose.pos.y = Fl(k.y);
    c->pose.move.y = kZero;
    c->pose.fallSpeed = Fl(k.fall);
    if (k.wasStanding) BtlChar_SetHeldFlag(c, BtlFlag::OnGround);
    if (k.flag10) BtlChar_SetHeldFlag(c, BtlFlag::F010);
    BtlColl_UpdateGround(c);
    EXPECT_EQ(Lost(), k.lost);
    EXPECT_EQ(Has(1, BtlFlag::OnGround), k.standing == 1);
    EXPECT_EQ(Has(1, BtlFlag::F032), k.hazard == 1);
    // Larger y is lower, so these rows have sunk into the floor. They are lifted back to it
    // exactly and their fall stops, the hazard rows included.
    if (k.y > 0.0f) {
        EXPECT_EQ(c->pose.pos.y, kZero);
        EXPECT_EQ(c->pose.fallSpeed, kZero);
    }
}
INSTANTIATE_TEST_SUITE_P(Table, Ground, ::testing::ValuesIn(kGround), [](const auto &i) { return Name(i.param.name); });

TEST_F(ShotHitTest, WithoutAGroundProbeTheFighterKeepsItsHeight) {
    BtlChar *c = F(1);
    Obj(1).charaWork = 0;  // no object work: nothing probed the ground
    // A height of 5 would be below the table's floor at y = 0 and would be corrected, had a probe
    // found one.
    c->pose.pos.y = Fl(5.0f);
    c->pose.move.y = c->pose.fallSpeed = Fl(3.0f);
    BtlChar_SetHeldFlag(c, BtlFlag::OnGround);
    BtlColl_UpdateGround(c);
    EXPECT_EQ(c->pose.pos.y, Fl(5.0f));
    EXPECT_EQ(c->pose.fallSpeed, Fl(3.0f));
    // No probe is no answer: the flag is left as it was instead of being cleared.
    EXPECT_TRUE(Has(1, BtlFlag::OnGround));
}

// ---- action bits and the frame target ----

TEST_F(ShotHitTest, ActionsShareTheirBitsAndTheFrameTargetStartsEachFrameUnset) {
    BtlChar *c = F(0);
    // Any value but -1 will do, so that the reset is visible.
    c->unk1294 = 7;
    BtlColl_ClearActionBits(c);
    EXPECT_EQ(c->actBits, 0u);
    EXPECT_EQ(c->unk1294, -1);
    struct {
        // Several actions may share one bit: 71 and 76 both use bit 10. Bits go up to 44 here,
        // hence the 64-bit shift below.
        int id, bit;
    } const kBits[] = {{25, 7}, {52, 35}, {71, 10}, {76, 10}, {96, 20}, {112, 0}, {176, 14}, {215, 44}};
    for (const auto &b : kBits) {
        // Cleared for each id so that the whole word can be compared, which also shows that no
        // second bit was set.
        BtlColl_ClearActionBits(c);
        BtlColl_AddActionBit(c, b.id);
        EXPECT_EQ(c->actBits, u64{1} << b.bit) << b.id;
        EXPECT_TRUE(BtlColl_TestActionBit(c, b.id)) << b.id;
    }
    BtlColl_ClearActionBits(c);
    // These ids have no bit: some are next to ids that do, such as 24 and 26 around 25, and others
    // lie outside the range. Adding them must be harmless, with no shift by a bad amount.
    for (int id : {-1, 24, 26, 113, 216, 300}) BtlColl_AddActionBit(c, id);
    EXPECT_EQ(c->actBits, 0u);
}

struct ReachCase {
    const char *name;
    float share, frame, step;
    int want;
};
// The target is the share of a length of 10, so 0.5 means frame 5. From frame 1 in steps of 2 that
// takes (5 - 1) / 2 = 2 frames. A frame already past 5, or a step of 0 that could not be divided
// by, leaves the field as it was.
const ReachCase kReach[] = {
    {"FramesLeftRoundedUp", 0.5f, 1.0f, 1.5f, 3},  // (5 - 1) / 1.5 = 2.67
    {"ExactFrames", 0.5f, 1.0f, 2.0f, 2},
    {"PassedLeavesItAlone", 0.5f, 6.0f, 1.0f, 99},
    {"StillAnimationLeavesItAlone", 0.5f, 1.0f, 0.0f, 99},
};
class Reach : public ShotHitTest, public ::testing::WithParamInterface<ReachCase> {};
TEST_P(Reach, CountsTheFramesToTheShare) {
    const ReachCase &k = GetParam();
    BtlObj &o = Obj(0);
    o.anim.layer[0].length = Fl(10.0f);
    o.anim.frame = Fl(k.frame);
    o.anim.step = Fl(k.step);
    // 99 is a marker that no computed row produces, so finding it again means nothing was written.
    F(0)->unk1294 = 99;
    BtlColl_SetFramesToReach(F(0), Fl(k.share));
    EXPECT_EQ(F(0)->unk1294, k.want);
    // The setter stores its number as given, over whatever the count left there.
    BtlColl_SetUnk1294(F(0), 12);
    EXPECT_EQ(F(0)->unk1294, 12);
}
INSTANTIATE_TEST_SUITE_P(Table, Reach, ::testing::ValuesIn(kReach), [](const auto &i) { return Name(i.param.name); });
}  // namespace
