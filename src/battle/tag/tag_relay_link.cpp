// Relay pursuit's links: who may chase a launched enemy, what a relay hit does to the victim's
// chain, the actions handed to the fighters and the HUD's view. The chains and per-actor tables
// live in the tag record; every actor read back from them is range-checked before use.
#include <cstdio>
#include <cstdlib>

#include "battle/action/btl_act.h"
#include "battle/action/btl_tech.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"
#include "tag_coop_common.h"

using namespace tagcoop;

namespace {
constexpr int kPursue = 25, kStrike = 110;
// Starting value of travel[a], which TagRelay_TakeAction sets when it accepts a pursuit. A strike
// is refused once travel is zero.
constexpr int kDashFrames = 45;
constexpr int kRelayKi = 5000;
constexpr int kLinkTicks = 90, kCompleteTicks = 180, kFullLinks = 3;
constexpr int kPassFrames = 6;
constexpr int kLaunch = 17;
// Compared directly with TagAssist_Distance, so that function's result is treated as a squared
// distance and no root is needed.
constexpr f32 kRelayReach = F32(0x48AFC800);  // 360,000: 600 squared
constexpr f32 kNearLast = F32(0x41A00000);    // 20
constexpr f32 kPastSide = F32(0x42700000);    // 60
constexpr f32 kPastMin = F32(0x43C80000);     // 400
constexpr f32 kRushFast = F32(0x40000000);    // 2.0

TagRelayState &R() { return Coop().relay; }
bool Running() { return JointLocal() && Fighting(); }

// Reactions that may start or extend a chain. 17 is also kLaunch, so a hit that TagRelay_Reaction
// turned into a launch still counts when TagRelay_Hit receives that reaction.
bool LinkReaction(int r) {
    switch (r) {
    case 10:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 37:
    case 49: return true;
    default: return false;
    }
}

bool Dead(int a) { return Hp(a) <= 0; }

// An ally that could carry the chain on: alive, loaded and not fused away.
bool HasAvailableAlly(int a) {
    for (int o = 0; o < Count(); o++)
        if (o != a && TagBattle_Allied(a, o) && Hp(o) > 0 && !Loading(o) && !TagFusion_Absent(o)) return true;
    return false;
}

bool AssistIdle(int a) {
    const TagAssistSlot *s = TagAssist_Slot(a);
    return s && s->wait == 0 && s->active == 0 && s->launch < 0;
}

// Decides whether actor a may chase victim v now. The victim needs an open chain whose last hitter
// is another ally of a, and a must be targeting v, within reach and able to pay the ki.
bool RealEligible(int a, int v) {
    if (!Actor(v) || !TagRelay_Free(a)) return false;
    const TagAssistSlot *s = TagAssist_Slot(a);
    if (!s || (JointLocal() && !AssistIdle(a))) return false;
    const TagRelayChain &c = R().chain[v];
    // Refusing c.last == a forces fighters to alternate: nobody can follow up their own hit.
    // Actor(c.last) has to come before the alliance test because an empty chain holds -1 there.
    if (c.state != 1 || !Actor(c.last) || c.last == a || c.links > 2 || !TagBattle_Allied(c.last, a)) return false;
    if (s->cooldown != 0 || !TagAssist_TargetValid(a, v) || TagBattle_Target(a) != v) return false;
    if (!TagRelay_Airborne(Act(v))) return false;
    if (BtlSide_GetKi(a) < kRelayKi || TagAssist_Distance(a, v) > kRelayReach) return false;
    Vec4 from = Base(a), to = Base(v);
    // Shifts both ends of the trace by half the body's own height, so that the obstacle test does
    // not run between the two base points.
    from.y = from.y - Height(a) * kHalf;
    to.y = to.y - Height(v) * kHalf;
    return !Blocked(from, to);
}

// The strike, its reaction and its launch need the same relay situation.
bool RelayStrikeOn(int attacker, int defender) {
    if (!Running() || !Actor(attacker) || !Actor(defender)) return false;
    // strike[attacker] is armed by TagRelay_TakeAction and cleared by TagRelay_Hit.
    // TagRelay_Reaction and TagRelay_LaunchYaw must therefore be asked about a contact before
    // TagRelay_Hit records it, or they return their input unchanged.
    if (R().strike[attacker] != defender) return false;
    const TagRelayChain &c = R().chain[defender];
    if (c.state != 1 || !Actor(c.last) || c.last == attacker || !TagBattle_Allied(c.last, attacker)) return false;
    return !Dead(defender) && !Paired(attacker) && !Paired(defender);
}
}  // namespace

// Tests an action number rather than an actor, so it serves both for the victim's current action
// and for the action it was in before a hit landed.
int TagRelay_Airborne(int action) {
    switch (action) {
    case 184:
    case 186:
    case 188:
    case 191:
    case 206:
    case 212:
    case 213:
    case 214:
    case 223: return 1;
    default: return 0;
    }
}

TagRelayState *TagRelay_State() { return &R(); }

void TagRelay_Clear(TagRelayChain *c) {
    if (c) *c = TagRelayChain{-1, -1, 0, 0, 0, 0, -1};
}

void TagRelay_Reset() {
    PENDING_NOTE();
    TagRelayState &r = R();
    r = TagRelayState{};
    for (int a = 0; a < kMaxActors; a++) {
        // Value initialisation leaves zeros, and 0 is a valid actor index, so the tables need an
        // explicit -1 to mean none.
        r.action[a] = r.strike[a] = r.target[a] = r.seen[a] = -1;
        TagRelay_Clear(&r.chain[a]);
    }
}

// Reports whether a is one of the two chasers in a chain, open or complete. Being the victim of a
// chain does not count.
int TagRelay_Engaged(int a) {
    if (!JointLocal() || !Actor(a)) return 0;
    for (const TagRelayChain &c : R().chain)
        if (c.state != 0 && (c.last == a || c.partner == a)) return 1;
    return 0;
}

// Besides an idle actor, this accepts one already in the pursuit action with nothing queued. That
// lets a chaser pass the eligibility check again while it is still in pursuit.
int TagRelay_Free(int a) {
    if (TagAssist_Idle(a)) return 1;
    if (!Actor(a) || Loading(a) || Paired(a) || Hp(a) <= 0 || TagRevive_Busy(a) || TagFusion_Busy(a)) return 0;
    BtlChar *c = Chr(a);
    return c && FreeChr(a) && BtlAct_GetCurrent(c) == kPursue && BtlAct_GetQueued(c) < 0;
}

int TagRelay_Eligible(int a, int v) {
    // An installed hook replaces the whole check, for the HUD as well as for TagRelay_TakeAction.
    if (Hooks().eligible) return Hooks().eligible(a, v);
    return RealEligible(a, v) ? 1 : 0;
}

// Judges the super in slot 2: its type must be 0, 1, 2 or 7, its hit direction kind 0, and both
// bits of 0x6000 clear. The HUD asks this of both partners of a complete chain.
int TagRelay_FirstBeam(int a) {
    BtlChar *c = Chr(a);
    if (!c) return 0;
    const int type = BtlSuper_GetType(c, 2);
    if (!((type >= 0 && type <= 2) || type == 7)) return 0;
    return BtlSuper_GetHitDirKind(c, 2) == 0 && !(BtlSuper_GetFlags(c, 2) & 0x6000);
}

int TagRelay_TakeAction(int a) {
    if (!Running() || !Actor(a)) return -1;
    TagRelayState &r = R();
    const int act = r.action[a];
    // The request is consumed before it is checked, so a refused pursuit or strike is dropped
    // instead of being retried on a later call.
    r.action[a] = -1;
    BtlChar *c = Chr(a);
    if (!c) return -1;
    if (act == kPursue) {
        const int v = TagBattle_Target(a);
        if (!TagRelay_Eligible(a, v)) return -1;
        // Ki is spent after eligibility has passed, so a refusal costs nothing. An actor already
        // pursuing pays again and gets fresh travel time, but receives -1 so that its action is
        // not restarted.
        BtlMember_SpendKi(c, kRelayKi, 0);
        r.travel[a] = kDashFrames;
        r.target[a] = v;
        return BtlAct_GetCurrent(c) == kPursue ? -1 : kPursue;
    }
    if (act == kStrike) {
        const int v = r.target[a];
        // A strike has to come out of a running pursuit against the target stored when that
        // pursuit began, not whatever the actor targets now.
        if (!r.travel[a] || BtlAct_GetCurrent(c) != kPursue || !TagAssist_TargetValid(a, v) || !FreeChr(a)) return -1;
        r.travel[a] = 0;
        // Arms the contact for RelayStrikeOn. Zeroing travel just before also ends the doubled
        // rush speed.
        r.strike[a] = v;
        return kStrike;
    }
    return -1;
}

int TagRelay_Reaction(int attacker, int defender, int reaction, int before) {
    // Reactions below 3 pass through untouched. For a relay strike on a victim that was in action
    // 184, reaction 5 becomes 17 while reaction 2 stays 2.
    if (reaction < 3 || !TagRelay_Airborne(before) || !RelayStrikeOn(attacker, defender)) return reaction;
    return kLaunch;
}

// Aims the launch toward the previous hitter but 60 units to one side, so the victim passes beside
// that ally. With the victim at the origin and the ally at x 0, z 100, the aim point is x 60, z
// 100, a yaw of about 31 degrees.
f32 TagRelay_LaunchYaw(int attacker, int defender, f32 yaw) {
    if (!RelayStrikeOn(attacker, defender)) return yaw;
    const Vec4 V = Base(defender), L = Base(R().chain[defender].last);
    f32 dx = L.x - V.x, dz = L.z - V.z;
    const f32 D = Mathf_Sqrt(dx * dx + dz * dz);
    // Too close to the last hitter there is no useful direction, and D may be zero in the
    // divisions below, so the caller's yaw stands.
    if (!(D > kNearLast)) return yaw;
    const f32 nx = dx + (dz / D) * kPastSide;
    // nx and nz are both computed from the old dx and dz. Overwriting dx first would skew the
    // sideways offset.
    const f32 nz = dz - (dx / D) * kPastSide;
    dx = nx;
    dz = nz;
    if (!(dx * dx + dz * dz > kPastMin)) return yaw;
    return Port_atan2f(dx, dz);
}

void TagRelay_Hit(int attacker, int defender, int reaction, int before) {
    if (!Running() || !Actor(attacker) || !Actor(defender) || TagBattle_Allied(attacker, defender)) return;
    TagRelayState &r = R();
    // Cleared ahead of the later exits, so one armed strike covers a single contact even when that
    // hit adds no link.
    r.strike[attacker] = -1;
    if (Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::TagRelayTest))
        TEST_LINE(TagRelayContact, attacker, defender, reaction, before);
    // A chaser that gets hit loses its chain.
    for (int v = 0; v < kMaxActors; v++) {
        TagRelayChain &c = r.chain[v];
        // The defender's own chain is spared here because the code below decides whether it grows
        // or restarts.
        if (v != defender && (c.last == defender || c.partner == defender)) TagRelay_Clear(&c);
    }
    // Placed after the loop so that a knockout or a paired hit still breaks the chains the
    // defender was chasing in.
    if (Dead(defender) || Paired(attacker) || Paired(defender)) return;
    const TagAssistSlot *as = TagAssist_Slot(attacker);
    if (TagAssist_Busy(attacker) || !as || as->cooldown || !HasAvailableAlly(attacker)) return;
    if (!LinkReaction(reaction)) return;
    TagRelayChain &c = r.chain[defender];
    // Accepts one link per victim per tick, so a multi-hit contact cannot count twice. A completed
    // chain is not altered by further hits.
    if (c.hitTick == r.tick || c.state > 1) return;
    // The chain grows when a different ally hits in time and the victim was already airborne;
    // otherwise this hit starts a new chain at zero links. Alternating A, B, A, B gives 0, 1, 2, 3
    // links, and the fourth hit completes it.
    if (c.state == 1 && c.ticks > 0 && Actor(c.last) && c.last != attacker && TagBattle_Allied(c.last, attacker) &&
        TagRelay_Airborne(before)) {
        if (c.links < INT32_MAX) c.links++;  // a stale chain's count must not wrap
        c.partner = c.last;
    } else {
        c.links = 0;
        c.partner = -1;
    }
    c.last = attacker;
    c.ticks = kLinkTicks;
    c.age = 0;
    c.state = 1;
    c.hitTick = r.tick;
    if (c.links >= kFullLinks) {
        c.links = kFullLinks;
        c.ticks = kCompleteTicks;
        c.state = 2;
    }
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagRelayHit, attacker, defender, c.links, reaction, before);
}

f32 TagRelay_RushScale(int a) {
    if (!Running() || !Actor(a)) return kOne;
    return R().travel[a] > 0 ? kRushFast : kOne;
}

// Here a is the victim. The opening hit has zero links and gives nothing; a later link gives the
// pass-through while the chain's age is below 6.
int TagRelay_IgnoreBodyStop(int a) {
    if (!Running() || !Actor(a)) return 0;
    const TagRelayChain &c = R().chain[a];
    return c.state != 0 && c.links > 0 && c.age < kPassFrames;
}

// Returns 0 for no chain, 1 when a may chase now, 2 when the chain is open but a may not, 3 when
// complete, 4 when a partner's slot 2 super does not qualify and 5 when a partner lacks ki for it.
// Output pointers may be null and are untouched on 0.
int TagRelay_Hud(int a, int *partner, int *links, int *ticks) {
    if (!JointLocal() || !Actor(a) || Hp(a) <= 0) return 0;
    const int t = TagBattle_Target(a);
    if (!Actor(t)) return 0;
    const TagRelayChain &c = R().chain[t];
    if (c.state == 0 || !Actor(c.last) || !TagBattle_Allied(c.last, a)) return 0;
    const int other = c.last == a ? c.partner : c.last;
    if (partner) *partner = Actor(other) ? other : -1;
    if (links) *links = c.links;
    if (ticks) *ticks = c.ticks;
    if (c.state == 1) return TagRelay_Eligible(a, t) ? 1 : 2;
    if (!Actor(c.partner)) return 3;
    if (!TagRelay_FirstBeam(c.last) || !TagRelay_FirstBeam(c.partner)) return 4;
    for (int m : {c.last, c.partner})
        if (BtlSide_GetKi(m) < BtlSuper_GetKiCost(Chr(m), 2)) return 5;
    return 3;
}

// Hands ok back unchanged so a caller can report a check and test it in one expression.
int TagRelay_Check(const char *name, int ok) {
    TEST_LINE(TagFixtureCheck, "relay", name, ok ? "PASS" : "FAIL");
    return ok;
}

namespace {
// The latest damaging hit (attacker << 8 | victim, -1 none); the damage fixture alone reads it.
int sLastHit = -1;
}  // namespace

void TagDamage_NoteHit(int attacker, int victim) {
    if (Slot(attacker) && Slot(victim)) sLastHit = attacker << 8 | victim;
}

// The damage fixture's confirmation of the ally's melee hit on actor 1, once per landed hit.
int TagDamage_TestHit(int tick, int attacker, int victim) {
    if (!Port_EnvOn(Sw::RenderTest) || !Port_GetEnv(Sw::TagDamageTest) || !Fighting()) return 0;
    const char *meleeSw = Port_GetEnv(Sw::DamageMeleeTick);
    const char *shooterSw = Port_GetEnv(Sw::DamageShooter);
    const int melee = meleeSw && *meleeSw ? std::atoi(meleeSw) : 240;
    const int shooter = shooterSw && *shooterSw ? std::atoi(shooterSw) : 0;
    // With the default shooter 0 the expected attacker is 2, so the stored hit must equal 2 << 8 |
    // 1, which is 513. Clearing it afterwards stops the same hit from being confirmed twice.
    if (tick < melee || attacker != 2 - shooter || victim != 1 || sLastHit != (attacker << 8 | victim)) return 0;
    sLastHit = -1;
    TEST_LINE(TagDamageConfirmed, tick, attacker, 1, Hp(1));
    return 1;
}

int TagDamage_Check(const char *name, int ok) {
    TEST_LINE(TagFixtureCheck, "damage", name, ok ? "PASS" : "FAIL");
    return ok;
}
