// The tag-team test fixtures the battle loop and the online exchange call into. A fixture scripts
// inputs, places and gauges into a running battle, prints "PASS"/"FAIL" lines and ends the
// process with a status a test runner reads. Nothing here acts without its switch and
// "KRV_RENDER_TEST", so a battle without them runs exactly as it would without this module.
#include "devtest/tag_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "battle/action/btl_act.h"
#include "battle/effect/eft_hit.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_place.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/tag_online.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "devtest/tag_audit.h"
#include "maths/mathf.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "tag_fixture_private.h"

namespace tagfix {
namespace {
// About five minutes of frames: far longer than any battle's opening before the fight.
constexpr int kDefaultFightBound = 9000;

// Process lifetime: a fixture serves one battle per process.
int sFightBound = kDefaultFightBound;
// Replaceable through TagFixture_SetOnlineFrameForTest; a null there puts TagOnline_Frame back, so
// OnlineFrame can call this without a check.
u32 (*sOnlineFrame)() = TagOnline_Frame;
}  // namespace

// A switch that is set but empty still turns its fixture on, because the test is for null and not
// for text.
bool Test(Sw sw) { return Port_EnvOn(Sw::RenderTest) && Port_GetEnv(sw) != nullptr; }
// An unset or empty switch gives the fallback, while text that does not start with a number gives
// 0 through atoi, so callers must range-check what they index with.
int Number(Sw sw, int fallback) {
    const char *v = Port_GetEnv(sw);
    return v && *v ? std::atoi(v) : fallback;
}
bool FreeFighting() { return BtlSeq_IsFighting() && !(gBattleWork.flags & (kBwPaused | kBwStageLoad)); }
// The two questions go to different functions, Port_TagNetwork here and TagBattle_Network below,
// so neither predicate may be treated as the negation of the other.
bool LocalTag() { return TagBattle_Active() && !Port_TagNetwork(); }
bool NetworkTag() { return TagBattle_Active() && TagBattle_Network(); }
u32 OnlineFrame() { return sOnlineFrame(); }

// Returns a reference straight from the pointer, so the index must already be known to name an
// actor; Present is the check for that.
BtlMemberGauge &Gauge(int a) { return *BtlMember_GetActiveGauge(BtlChar_Get(a)); }
bool Present(int a) { return a >= 0 && a < BtlChar_GetCount(); }

// The console let a fixture wait forever in a battle that never reached free fighting: a bound
// ends it.
bool Advance(CaseClock &c, const char *name) {
    // Waiting frames count towards the bound just until the first free frame. Once tick has left
    // 0, a pause or a stage load freezes the script for as long as it lasts, without ending the
    // process.
    if (!FreeFighting()) {
        if (c.tick == 0 && ++c.waited >= sFightBound) {
            TEST_LINE(TagFixtureNoFight, name, sFightBound);
            Port_ExitFlushed(ExitStatus::FixtureCannotRun);
        }
        return false;
    }
    // The first free frame is tick 1 and the value rises by one per call, so a script step written
    // as "t == 10" runs once. A fixture must therefore call this once a frame.
    c.tick++;
    return true;
}

void EmptyInputs(bool (*computer)(int)) {
    for (int a = 0; a < BtlChar_GetCount(); a++)
        if (computer(a)) BtlCharApi_SetInjectedInput(BtlChar_Get(a)->objId, 0, kZero, kZero);
}
bool ComputerSide(int a) { return BattleSide_GetControl(a) != 0; }

void Place(int actor, const Vec4 &pos, const Vec4 &rot) {
    BtlChar_Place(BtlChar_Get(actor), &pos, &rot, BtlStage_FindZoneNear(-1, &pos));
}
Vec4 Base(int actor) {
    Vec4 p;
    BtlCharApi_GetBasePos(BtlChar_Get(actor)->objId, &p);
    return p;
}

// Asks about four forms in two modes, which differ in the third argument. Ki is filled first so
// that a low gauge cannot hide a form, and put back at the end so the query leaves the battle's ki
// unchanged.
void Forms(int a, bool *form, bool *voluntary) {
    BtlChar *c = BtlChar_Get(a);
    BtlMemberGauge &g = Gauge(a);
    const int ki = g.ki;
    g.ki = g.kiMax;
    *form = *voluntary = false;
    for (int k = 0; k < 4; k++) {
        *form = *form || BtlAct_CanTransform(c, k, 0, 1);
        *voluntary = *voluntary || BtlAct_CanTransform(c, k, 1, 1);
    }
    g.ki = ki;
}

// Drops the target to two fifths of its maximum, so 200000 becomes 80000, and leaves it there. The
// question itself is put to actor 0 and does not name the target, so callers aim actor 0 at it
// with TagBattle_SetTarget first.
bool DestructionHit(int target) {
    if (!Present(target)) return false;
    BtlMemberGauge &g = Gauge(target);
    g.health = g.healthMax * 2 / 5;
    return EftHit_TestStageDestruction(BtlChar_Get(0)->objId) != 0;
}

// The stage number held in the battle setup. The rules fixture compares it with change targets,
// and compares BtlStage_GetId separately with the id it saved at the start.
int SelectedStage() { return gBattleWork.setup.rule.curStage; }
}  // namespace tagfix

using namespace tagfix;

namespace {

// ---- damage fixture ----
struct Damage {
    // DamagePad alone advances this clock; DamageAfter reads the same tick later in the frame, so
    // both halves agree on where the script stands.
    CaseClock clock;
    int shooter, ally, meleeTick;
    bool checked;  // actors checked
    // Both take the victim's health at the melee tick. The first is compared with the starting
    // 200000 to prove the technique hurt, the second is the mark the later blow must get below.
    int techniqueHp, meleeHp;
    bool meleeConfirmed;
} sDamage;

bool DamageOn() { return Test(Sw::TagDamageTest); }
// The value of the enabling switch doubles as the case: 2 and 5 use skills 0 and 1, 3 skips the
// technique, 4 queues slot 2, and other values queue slot 3.
int DamageCase() { return Number(Sw::TagDamageTest, 0); }

// A failed check is remembered and the script runs on, so one run reports every later check too.
void DamageCheck(const char *name, bool ok) {
    if (!TagDamage_Check(name, ok)) sDamage.clock.failed = true;
}

// The shooter and its ally come from a switch: both, and the victim 1, must be actors of this
// battle (the console used them unchecked).
void DamageActors() {
    Damage &d = sDamage;
    d.shooter = Number(Sw::DamageShooter, 0);
    // Shooter 0 gets ally 2 and shooter 2 gets ally 0. Shooter 1 would pair with itself and 3
    // would give -1; both are refused below, so a battle needs at least three actors.
    d.ally = 2 - d.shooter;
    d.meleeTick = Number(Sw::DamageMeleeTick, 240);
    const int n = BtlChar_GetCount();
    if (d.shooter < 0 || d.shooter >= n || d.ally < 0 || d.ally >= n || d.shooter == 1 || d.ally == 1 ||
        d.shooter == d.ally) {
        TEST_LINE(TagDamageFixtureActors, d.shooter, d.ally, n);
        Port_ExitFlushed(ExitStatus::FixtureCannotRun);
    }
    d.checked = true;
}

void DamageSetUp() {
    Damage &d = sDamage;
    const int n = BtlChar_GetCount();
    for (int a = 0; a < n; a++) {
        BtlMemberGauge &g = Gauge(a);
        // The verdict in DamageAfter compares against this same 200000, so the two numbers must
        // change together.
        g.health = g.healthMax = 200000;
        g.ki = g.kiMax;
        g.blast = 500000;
        BtlAct_Request(BtlChar_Get(a), kStand);
    }
    const Vec4 base = Base(0);
    const Vec4 rot = BtlChar_Get(0)->pose.rot;
    Vec4 victim = base, victimRot = rot, ally = base;
    // The victim stands 35 along z from the shooter, turned half a circle from the shooter's
    // rotation, while the ally waits 120 away along x.
    victim.z = victim.z + F32(0x420C0000);  // 35
    victimRot.y = victimRot.y + kMathfPiNearest;
    ally.x = ally.x + F32(0x42F00000);  // 120
    Place(d.shooter, base, rot);
    Place(1, victim, victimRot);
    Place(d.ally, ally, rot);
    // The shooter and ally are actors 0 and 2 in one order or the other, so naming both here
    // covers either choice.
    TagBattle_SetTarget(0, 1);
    TagBattle_SetTarget(2, 1);
    TagBattle_SetTarget(1, 0);
}

void DamageRequest(int c) {
    Damage &d = sDamage;
    for (int a = 0; a < BtlChar_GetCount(); a++) BtlChar_SetFlag(BtlChar_Get(a), BtlFlag::LockOn);
    BtlChar *s = BtlChar_Get(d.shooter);
    for (int slot = 2; slot <= 4; slot++)
        TEST_LINE(TagDamageTechnique, d.shooter, slot, BtlAct_GetTechniqueAction(s, slot), BtlSuper_GetType(s, slot),
                  BtlSuper_GetUnk165(s, slot), BtlSuper_GetKiCost(s, slot));
    for (int skill = 0; skill <= 1; skill++)
        TEST_LINE(TagDamageSkill, d.shooter, skill, BtlSkill_GetId(s, skill), BtlAct_GetSkillAction(s, skill),
                  BtlAct_CanUseSkill(s, skill));
    if (c == 2 || c == 5) {
        const int skill = c == 2 ? 0 : 1;
        DamageCheck("skill_admitted", BtlAct_CanUseSkill(s, skill) != 0);
        // The request goes out even when the admission check above has failed; the failure is
        // already latched and the trace still shows what the action did.
        BtlAct_Request(s, BtlAct_GetSkillAction(s, skill));
    } else if (c != 3) {
        DamageCheck("technique_queued", BtlAct_QueueTechnique(s, c == 4 ? 2 : 3) != 0);
    }
}

void DamageMelee() {
    Damage &d = sDamage;
    d.techniqueHp = d.meleeHp = Gauge(1).health;
    // Reads the victim's present position, since it may have moved since the set-up, and puts the
    // ally 14 short of it on z before requesting the blow.
    Vec4 pos = Base(1);
    pos.z = pos.z - F32(0x41600000);  // 14
    Place(d.ally, pos, BtlChar_Get(d.ally)->pose.rot);
    TagBattle_SetTarget(d.ally, 1);
    BtlChar_SetFlag(BtlChar_Get(d.ally), BtlFlag::LockOn);
    BtlAct_Request(BtlChar_Get(d.ally), 82);
}

// Prints at most the first three actors. The last field asks about interaction with victim 1, and
// the victim's own row asks for actor 0 instead, so it is never paired with itself.
void DamageTrace(int tick) {
    for (int a = 0; a < 3 && a < BtlChar_GetCount(); a++) {
        BtlChar *c = BtlChar_Get(a);
        TEST_LINE(TagDamageTrace, tick, a, Gauge(a).health, c->act.current, c->anim.cur, BtlAtk_GetId(c),
                  TagBattle_Pair(a), c->freeze, BtlChar_TestFlag(c, BtlFlag::NoBodyContact),
                  BtlChar_TestFlag(c, BtlFlag::Invisible), BtlChar_TestFlag(c, BtlFlag::F096),
                  BtlChar_TestFlag(c, BtlFlag::F097), BtlChar_TestFlag(c, BtlFlag::F118),
                  BtlChar_TestFlag(c, BtlFlag::SightBlocked), TagBattle_Preparing(a),
                  TagBattle_CanInteract(a == 1 ? 0 : a, 1));
    }
}

void DamagePad() {
    Damage &d = sDamage;
    // Advance must stay last in this chain: it changes the clock, which should not move while the
    // fixture is off or no tag battle runs.
    if (!DamageOn() || !TagBattle_Active() || !Advance(d.clock, "damage")) return;
    // The script alone drives the fight: nobody's buttons reach it.
    for (int p = 0; p < 2; p++) {
        Pad &pad = gPad[p];
        pad.held = pad.pressed = pad.repeat = 0;
        pad.gameHeld = pad.gamePressed = pad.gameRepeat = 0;
    }
    if (!d.checked) DamageActors();
    // With the default melee tick the script sets up at 10, attacks at 30, strikes with the ally
    // at 240 and is judged at 400.
    const int t = d.clock.tick;
    if (t == 10) DamageSetUp();
    if (t == 30) DamageRequest(DamageCase());
    if (t == d.meleeTick) DamageMelee();
}

void DamageAfter() {
    Damage &d = sDamage;
    if (!DamageOn() || !d.checked || !FreeFighting()) return;
    const int t = d.clock.tick;
    // A hit may register on any single frame, so it is latched here and read at the verdict.
    if (t > d.meleeTick && TagDamage_TestHit(t, d.ally, 1)) d.meleeConfirmed = true;
    if (t % 15 == 0) DamageTrace(t);
    if (t != d.meleeTick + 160) return;
    const int c = DamageCase();
    BtlChar *victim = BtlChar_Get(1);
    if (c != 3) DamageCheck("technique_hit_victim", d.techniqueHp < 200000);
    // Needs both a registered hit by the ally and health below the mark taken at the melee tick,
    // so the technique's earlier damage cannot pass for the ally's.
    DamageCheck("other_ally_melee_deals_damage", d.meleeConfirmed && Gauge(1).health < d.meleeHp);
    DamageCheck("victim_recovers_collision",
                !BtlChar_TestFlag(victim, BtlFlag::NoBodyContact) && TagBattle_CanInteract(2, 1));
    DamageCheck("victim_remains_visible", !BtlChar_TestFlag(victim, BtlFlag::Invisible));
    TEST_LINE(TagDamageResult, c, d.clock.failed ? "FAIL" : "PASS");
    Port_ExitFlushed(ExitIf(d.clock.failed, ExitStatus::TestFailed));
}

// ---- hit reproduction ----
struct HitReproState {
    // The three flags are set in this order and not cleared during a run: placed after the set-up,
    // entered once the attacker's action reaches 262 to 315, recovered after the calm stretch.
    bool placed, entered, recovered;
    int calm;  // frames in a row at action 252 or below since the technique
} sHit;

// Runs on every delivered frame and overwrites the first six bytes of each 18-byte packet, before
// and after the technique as well, so player input does not disturb the scene. Injected input is
// switched off for the same actors.
void HitRepro(u32 frame, u8 *packets, int actors) {
    for (int a = 0; a < actors; a++) {
        u8 *p = packets + 18 * a;
        p[0] = p[1] = p[2] = p[3] = 0;
        p[4] = p[5] = 0x7F;
        if (a < BtlChar_GetCount()) BtlChar_Get(a)->injectOn = 0;
    }
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3. In a battle of three, attacker 2 would
    // therefore need victim 3, which the bound check refuses.
    const int attacker = Number(Sw::TagHitActor, 0), victim = attacker ^ 1;
    const int n = BtlChar_GetCount();
    // The attacker comes from a switch: the console used it unchecked.
    if (attacker < 0 || attacker >= n || victim >= n) {
        TEST_LINE(HitReproActors, attacker, victim, n);
        Port_ExitFlushed(ExitStatus::FixtureCannotRun);
    }
    if (!sHit.placed) {
        if (BtlSeq_GetState() != 3 || BtlSeq_GetClock()->ticks < 30) return;
        sHit.placed = true;
        const f32 y = F32(0xC3160000);  // -150
        // Everyone is first parked far off, 40 apart on z (350, 390, 430 and so on); the attacker
        // and victim are then moved to the centre, leaving the others out of the way.
        for (int a = 0; a < n; a++) {
            BtlAct_Request(BtlChar_Get(a), kStand);
            const Vec4 pos{F32(0x43AF0000), y, F32(0x43AF0000) + f32::fromInt(40 * a), kOne};  // 350
            Place(a, pos, BtlChar_Get(a)->pose.rot);
        }
        Vec4 rot = BtlChar_Get(attacker)->pose.rot;
        Place(attacker, Vec4{kZero, y, F32(0xC2200000), kOne}, rot);  // z -40
        rot.y = rot.y + kMathfPiNearest;
        Place(victim, Vec4{kZero, y, kZero, kOne}, rot);
        TagBattle_SetTarget(attacker, victim);
        TagBattle_SetTarget(victim, attacker);
        const int slot = Number(Sw::TagHitRepro, 0);
        BtlChar *c = BtlChar_Get(attacker);
        Gauge(attacker).ki = Gauge(attacker).kiMax;
        BtlAct_Request(c, BtlAct_GetTechniqueAction(c, slot));
        TEST_LINE(HitReproFirstRequest, frame, attacker, victim, slot);
        return;
    }
    const int action = BtlChar_Get(attacker)->act.current;
    if (action >= 262 && action <= 315) sHit.entered = true;
    if (!sHit.entered || sHit.recovered) return;
    // An action above 252 starts the count again, so recovery means 120 calm frames in a row. The
    // early return above then makes the recovery line print once.
    sHit.calm = action <= 252 ? sHit.calm + 1 : 0;
    if (sHit.calm == 120) {
        sHit.recovered = true;
        TEST_LINE(HitReproRecovered, frame, action);
    }
}

// ---- rules fixture of local tag battles ----
struct Rules {
    CaseClock clock;
    bool destruction;  // the switch's first character is 1
    int humans;        // actors below this count as the player's
    int target, startAsset, nextTarget;
    bool secondHit;
} sRules;

bool RulesOn() { return Test(Sw::TagBattleRuleTest); }

// Takes the condition that should hold: true changes nothing, false latches the failure.
void RulesFail(bool ok) {
    if (!ok) sRules.clock.failed = true;
}

void RulesSetUp() {
    Rules &r = sRules;
    const char *v = Port_GetEnv(Sw::TagBattleRuleTest);
    r.destruction = v[0] == '1';
    // The count starts at the third character and the second is skipped as a separator: "1,2"
    // means destruction with two human actors, and a lone "1" leaves the count at 0.
    r.humans = v[0] && v[1] ? std::atoi(v + 2) : 0;
    r.target = BtlStage_GetChangeTarget();
    r.startAsset = BtlStage_GetId();
    const BattleRule &rule = gBattleWork.setup.rule;
    RulesFail(rule.announcer == 5 && Battle_GetRuleUnk10() == (r.destruction ? 1 : 0) && r.target >= 0);
    const int n = BtlChar_GetCount();
    TEST_LINE(TagRulesSetup, rule.announcer, Battle_GetRuleUnk10(), SelectedStage(), r.target, n);
    bool ownForm = false, otherForm = false;
    for (int a = 0; a < n; a++) {
        bool form, voluntary;
        Forms(a, &form, &voluntary);
        // Team 1 counts as the player's own side even above the human count. An actor there must
        // be able to transform voluntarily exactly when it has a form; the others must not be able
        // to.
        const bool own = a < r.humans || TagBattle_Team(a) == 1;
        const bool expected = own && form;
        TEST_LINE(TagRulesActor, a, TagBattle_Team(a), form, voluntary, expected);
        RulesFail(voluntary == expected);
        (own ? ownForm : otherForm) |= form;
    }
    // Each side needs at least one actor with a form, otherwise the comparisons in the loop would
    // pass without having tested the rule on that side.
    RulesFail(ownForm && otherForm);
}

// Ends the process, which is why its callers do not guard the steps that follow. A living actor
// marked dead also fails the run.
void RulesEnd() {
    for (int a = 0; a < BtlChar_GetCount(); a++)
        if (Gauge(a).health > 0 && BtlChar_TestFlag(BtlChar_Get(a), BtlFlag::Dead)) sRules.clock.failed = true;
    TEST_LINE(TagRulesResult, sRules.clock.failed ? "FAIL" : "PASS", SelectedStage(), BtlStage_GetId(),
              BtlChar_GetCount());
    Port_ExitFlushed(ExitIf(sRules.clock.failed, ExitStatus::TestFailed));
}

void RulesAfter() {
    Rules &r = sRules;
    if (!RulesOn() || !LocalTag() || !Advance(r.clock, "rules")) return;
    const int t = r.clock.tick;
    // After a stage change the battle must again have its full number of actors, not just a ready
    // stage.
    const bool ready = BtlStage_IsReady() && BtlChar_GetCount() == TagBattle_Count();
    if (t == 5) RulesSetUp();
    if (t == 25 && r.target >= 0) {
        TagBattle_SetTarget(0, 1);
        const bool accepted = DestructionHit(1);
        TEST_LINE(TagRulesHit, accepted);
        RulesFail(accepted == r.destruction);
    }
    if (t == 430) {
        const int stage = SelectedStage();
        // Loading frames do not advance the tick, so the wait from 25 to 430 is spent in free
        // fighting. With destruction on, both the selected stage and the loaded id must have
        // changed; with it off, the target must not have been selected.
        RulesFail(ready && (r.destruction ? stage == r.target && BtlStage_GetId() != r.startAsset : stage != r.target));
        if (!r.destruction) RulesEnd();
        r.nextTarget = BtlStage_GetChangeTarget();
        // A second change is expected just when the present stage offers a target other than
        // itself. If the hit is refused the run ends here, otherwise the new stage is judged at
        // tick 835.
        const bool expected = r.nextTarget >= 0 && r.nextTarget != stage;
        TagBattle_SetTarget(0, 1);
        const bool accepted = DestructionHit(1);
        TEST_LINE(TagRulesRepeatedDestruction, accepted, expected, stage, r.nextTarget);
        RulesFail(accepted == expected);
        r.secondHit = accepted;
        if (!accepted) RulesEnd();
    }
    if (t == 835 && r.secondHit) {
        RulesFail(ready && SelectedStage() == r.nextTarget && !(gBattleWork.flags & kBwStageLoad));
        RulesEnd();
    }
}

// ---- spectator-cycling pad script ----
int sSpectatorFrames;

// ---- offline battle capture ----
int sCaptureFrames;

// ---- wait test ----
int sWaitPasses;
}  // namespace

void TagFixture_SpectatorPad() {
    if (!Test(Sw::TagSpectatorTest)) return;
    if (!TagBattle_Spectating()) {
        sSpectatorFrames = 0;
        return;
    }
    sSpectatorFrames++;
    // Presses are added to whatever the pad already holds, and the count restarts when spectating
    // stops, so each spell of spectating gets its own pair of presses.
    if (sSpectatorFrames == 60) gPad[0].gamePressed |= kGameR1;
    if (sSpectatorFrames == 120) gPad[0].gamePressed |= kGameL1;
}

// The order matters: DamagePad zeroes both pads while its script runs, so buttons written before
// it in the same frame would be lost.
void TagFixture_PadSteps() {
    CoopPad();
    DamagePad();
    SplitPad();
    CasesPad();
    FusionPad();
}

void TagFixture_InputSteps() {
    // Waits for the actor check, which DamagePad makes on its first free frame, before it silences
    // the computer's actors.
    if (DamageOn() && sDamage.checked && FreeFighting()) EmptyInputs(ComputerSide);
    SplitInput();
    CasesInput();
}

void TagFixture_CoopInput() { CoopInput(); }

void TagFixture_AfterFrame() {
    CoopAfter();
    NetRulesAfter();
    DamageAfter();
    SplitAfter();
    RulesAfter();
    CasesAfter();
    FusionAfter();
}

void TagFixture_HealthStep() {
    if (!Test(Sw::TagHealthTest) || !LocalTag() || !FreeFighting()) return;
    TagHealth_TestAudit();
    Port_ExitFlushed(ExitStatus::Ok);
}

void TagFixture_OfflineCapture() {
    if (!Test(Sw::TagOfflineBattleCapture) || !FreeFighting()) return;
    // Counts free frames in total, not in a row, and the equality makes the request go out once.
    if (++sCaptureFrames == 120) Port_TagUiCaptureRequest(93);
}

// Depends on the frame number alone, so every caller gets the same buttons for the same frame. The
// pattern repeats after 240 frames: frame 310 falls on 70 and gives 0x40100008.
u32 TagFixture_OnlineButtons(u32 frame) {
    const u32 f = frame % 240;
    if (f < 70) return 0x12;
    if (f < 140) return 0x40100008;
    if (f < 190) return 0x200;
    return 0x21000004;
}

int TagFixture_OnlineByte6(u32 frame) { return frame % 150 == 0 ? 1 : 0; }

void tagfix::OnlinePacket(u32 frame, int pausePending, u8 *packet) {
    if (!Test(Sw::TagOnlineTest) || pausePending) return;
    const u32 b = TagFixture_OnlineButtons(frame);
    // Lowest byte first, whatever the machine's own byte order: 0x40100008 is stored as 08 00 10
    // 40. With a pause pending the packet is left as it came.
    for (int i = 0; i < 4; i++) packet[i] = static_cast<u8>(b >> (8 * i));
    packet[4] = packet[5] = 0x7F;
    packet[6] = static_cast<u8>(TagFixture_OnlineByte6(frame));
    packet[7] = 0;
}

// This is 32-bit FNV-1a over 18 bytes per actor. Overflow wraps by design in the unsigned type,
// and no actors gives the starting constant.
u32 TagFixture_PacketHash(const u8 *packets, int actors) {
    u32 h = 0x811C9DC5u;
    for (int i = 0; i < actors * 18; i++) h = (h ^ packets[i]) * 0x01000193u;
    return h;
}

void TagFixture_FrameTaken(u32 frame, u8 *packets, int actors) {
    // The audit comes before HitRepro, which rewrites the packets, so the printed hash and bytes
    // are those delivered. Two actors are needed because the second packet is read at offset 18.
    if (Test(Sw::TagInputAudit) && actors >= 2) {
        const u8 *p0 = packets, *p1 = packets + 18;
        TEST_LINE(TagDeliveredInput, frame, TagFixture_PacketHash(packets, actors), p0[0], p0[1], p0[2], p0[3], p1[0],
                  p1[1], p1[2], p1[3]);
    }
    if (Test(Sw::TagHitRepro)) HitRepro(frame, packets, actors);
    if (Test(Sw::TagNetCutTest) && frame == 650 && BtlChar_GetCount() > 0) {
        BtlChar *c = BtlChar_Get(0);
        Gauge(0).ki = Gauge(0).kiMax;
        BtlAct_Request(c, BtlAct_GetTechniqueAction(c, 3));
        TEST_LINE(TagNetCutFixture);
    }
}

int TagFixture_HoldPass() {
    if (!Test(Sw::TagWaitTest)) return 0;
    // Passes 0, 4, 8 and so on go through and the three between them are held, so the first call
    // never waits.
    return sWaitPasses++ % 4 != 0;
}

void TagFixture_AfterHash(u32 frame, u32 hash, int seat) {
    if (!Test(Sw::TagOnlineTest)) return;
    const int n = BtlChar_GetCount();
    // Absent actors are printed as health 0 and character -1, which keeps the line's fields in
    // place while the battle has fewer than two actors.
    auto hp = [n](int a) { return a < n ? Gauge(a).health : 0; };
    auto chara = [n](int a) { return a < n ? BtlChar_ActiveMember(BtlChar_Get(a))->chara : -1; };
    TEST_LINE(TagOnlineFrame, frame, hash, n, seat, hp(0), hp(1), chara(0), chara(1));
    // Flushed every frame so that the lines so far survive if the process is stopped abruptly.
    std::fflush(stderr);
    if (frame >= 2100) {
        TEST_LINE(TagOnlineTestCompleted);
        Port_ExitFlushed(ExitStatus::Ok);
    }
}

// Zero or a negative number restores the default bound.
void TagFixture_SetFightBoundForTest(int frames) { sFightBound = frames > 0 ? frames : kDefaultFightBound; }
void TagFixture_SetOnlineFrameForTest(u32 (*frame)()) { sOnlineFrame = frame ? frame : TagOnline_Frame; }

// Returns the state in this module and its sibling fixtures to its starting values so that several
// tests can share one process. A new static counter or struct must be added here, or it leaks into
// the next test.
void TagFixture_ResetForTest() {
    sFightBound = kDefaultFightBound;
    sOnlineFrame = TagOnline_Frame;
    NetFixturesReset();
    CasesReset();
    FusionReset();
    sDamage = Damage{};
    sSpectatorFrames = sCaptureFrames = sWaitPasses = 0;
    sHit = HitReproState{};
    sRules = Rules{};
    SplitReset();
}
