// Relay pursuit in tag battles: which actor pursues or strikes a launched enemy this frame, from
// the chains the tag layer keeps per victim. Distances and radii go through console floats.
#include <cstdio>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/tag/tag_battle.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"

namespace {
constexpr int kPursue = 25, kStrike = 110, kJointStart = 11;
constexpr f32 kReachPad = F32(0x41200000);    // 10.0
// Compared directly with TagAssist_Distance, which therefore works in squared units.
constexpr f32 kJointRange = F32(0x48AFC800);  // 360,000: 600 squared

int Count() { return TagBattle_Count(); }
bool Actor(int a) { return a >= 0 && a < Count() && a < 10; }

// Gives -1 for a missing actor or character, which matches none of the action numbers tested in
// this code.
int Act(int a) {
    BtlChar *c = Actor(a) ? BtlChar_Get(a) : nullptr;
    return c ? BtlAct_GetCurrent(c) : -1;
}

// The action numbers that count as launched; a victim in any other action ends a pursuit.
bool Airborne(int v) {
    switch (Act(v)) {
    case 184:
    case 186:
    case 188:
    case 191:
    case 206:
    case 212:
    case 213:
    case 214:
    case 223: return true;
    default: return false;
    }
}

bool Alive(int a) { return Actor(a) && BtlCharApi_GetHp(a) > 0; }

// The index checks come first, so the later calls are not handed an actor out of range.
bool ValidTarget(int a, int v) {
    return Actor(v) && Actor(a) && !TagBattle_Allied(a, v) && !TagBattle_IsActorLoading(v) && Alive(v) &&
           TagBattle_Pair(v) < 0;
}

bool Cpu(int a) { return BattleSide_IsCpu(a) != 0; }
f32 Radius(int a) { return BtlCharApi_GetRadius(BattleSide_GetObjId(a)); }

// The values are positional, so a change to the field order of TagRelayChain must be matched here.
// RunChains skips a chain whose state is 0.
void Clear(TagRelayChain &c) { c = TagRelayChain{-1, -1, 0, 0, 0, 0, -1}; }

void RunPursuits(TagRelayState &r) {
    for (int a = 0; a < Count(); a++) {
        if (!r.travel[a]) continue;
        // t keeps the counter from before this step's decrement; the tests below use both values.
        const int v = r.target[a], act = Act(a), t = r.travel[a];
        // A counter from a snapshot can sit at the bottom of its range: stepping it down must not wrap.
        if (t > INT32_MIN) r.travel[a]--;
        // While the counter is still 43 or more after stepping, the actor may be in another
        // action, which leaves time for the pursuit to begin. From t = 44 it steps to 43 and
        // passes; from 43 it steps to 42 and must be in kPursue.
        const bool goOn = t >= 2 && v >= 0 && ValidTarget(a, v) && Airborne(v) &&
                          (act == kPursue || r.travel[a] >= 43) && !TagFusion_Busy(a) && !TagRevive_Busy(a);
        if (!goOn) {
            r.travel[a] = 0;
            continue;
        }
        if (act != kPursue) continue;
        // Radii of 20 and 30 give a reach of 60, so the strike comes below a squared distance of
        // 3600.
        const f32 reach = Radius(a) + Radius(v) + kReachPad;
        if (TagAssist_Distance(a, v) < reach * reach) r.action[a] = kStrike;
    }
}

// Works over several frames: pursuing partners are first moved out of the pursuit, one per call,
// and the joint attack starts once both are idle. A failed condition leaves the chain in state 2
// to try again until its ticks run out.
void JointRelay(TagRelayChain &c, int v) {
    if (c.partner < 0 || !TagRelay_FirstBeam(c.last) || !TagRelay_FirstBeam(c.partner)) return;
    int leader = c.last, other = c.partner;
    // A human leads when paired with a CPU; otherwise the last attacker does.
    if (Cpu(leader) && !Cpu(other)) {
        leader = c.partner;
        other = c.last;
    }
    if (TagRelay_Free(leader) && Act(leader) == kPursue) {
        BtlAct_Request(BtlChar_Get(leader), kJointStart);
        return;
    }
    if (TagRelay_Free(other) && Act(other) == kPursue) {
        BtlAct_Request(BtlChar_Get(other), kJointStart);
        return;
    }
    TagAssistSlot *ls = TagAssist_Slot(leader), *os = TagAssist_Slot(other);
    if (!ls || !os) return;
    if (!TagAssist_Idle(leader) || !TagAssist_Idle(other) || TagAssist_Busy(leader) || TagAssist_Busy(other)) return;
    if (ls->cooldown || os->cooldown) return;
    if (!BtlAct_CanQueueTechnique(BtlChar_Get(leader), 2) || !BtlAct_CanQueueTechnique(BtlChar_Get(other), 2)) return;
    if (TagAssist_Distance(leader, other) > kJointRange || TagBattle_Target(leader) != v) return;
    if (!TagAssist_Start(leader, other)) return;
    ls->slot = ls->otherSlot = 2;
    ls->relay = 1;
    // The roles may have been swapped above, and RunChains follows the slot of c.last in state 3.
    c.last = leader;
    c.partner = other;
    c.state = 3;
    c.ticks = 180;
}

void RunChains(TagRelayState &r) {
    for (int v = 0; v < Count(); v++) {
        TagRelayChain &c = r.chain[v];
        if (!c.state) continue;
        // A chain found with one tick left ends here instead of being stepped to zero.
        if (c.ticks < 2) {
            Clear(c);
            continue;
        }
        c.ticks--;
        const bool partnerOk = c.partner == -1 || (Alive(c.partner) && !TagFusion_Busy(c.partner));
        if (!ValidTarget(c.last, v) || !Alive(c.last) || TagFusion_Busy(c.last) || !partnerOk) {
            Clear(c);
            continue;
        }
        // Read before the increment: a chain starting at age 0 passes three calls, and from the
        // fourth a victim no longer airborne ends it in state 1.
        const bool old = c.age >= 3;
        if (c.age < INT32_MAX) c.age++;
        if (old && c.state == 1 && !Airborne(v)) {
            Clear(c);
            continue;
        }
        // State 3 waits for the joint attack to become active and drops the chain if the slot is
        // gone or its wait has run out. State 4 just counts down its 60 ticks.
        if (c.state == 3) {
            const TagAssistSlot *s = TagAssist_Slot(c.last);
            if (s && s->active) {
                c.state = 4;
                c.ticks = 60;
            } else if (!s || s->wait == 0) {
                Clear(c);
            }
        } else if (c.state == 2) {
            JointRelay(c, v);
        }
    }
}

// Decides whether a leaves v to another actor, so that one victim does not draw two pursuers.
bool GivesUp(const TagRelayState &r, int a, int v, const TagRelayChain &c) {
    const bool cpu = Cpu(a);
    for (int o = 0; o < Count(); o++) {
        if (o == a) continue;
        // An actor that started a pursuit of v earlier in this step counts as pursuing it.
        const bool pursuing = (r.travel[o] && r.target[o] == v) || (r.action[o] == kPursue && TagBattle_Target(o) == v);
        if (pursuing || r.strike[o] == v) return true;
        // A CPU also yields to an eligible actor that pressed, or to a nearer CPU that has not yet
        // answered this hit.
        if (cpu && TagRelay_Eligible(o, v)) {
            if (r.press[o]) return true;
            if (Cpu(o) && r.seen[o] != c.hitTick) {
                const f32 dOther = TagAssist_Distance(o, v), dSelf = TagAssist_Distance(a, v);
                // At equal distance the lower index goes: of CPUs 1 and 3, 3 gives up.
                if (dOther < dSelf || (!(dSelf < dOther) && o < a)) return true;
            }
        }
        if (r.press[a] && r.press[o] && o < a && TagBattle_Target(o) == v) return true;
    }
    return false;
}

// Actors are taken in index order, and an action set here is seen by GivesUp for those that
// follow.
void StartPursuits(TagRelayState &r) {
    for (int a = 0; a < Count(); a++) {
        if (r.travel[a]) continue;
        const int v = TagBattle_Target(a);
        if (!Actor(v) || !TagRelay_Eligible(a, v)) continue;
        const TagRelayChain &c = r.chain[v];
        if (GivesUp(r, a, v, c)) continue;
        // A press starts at once; a CPU waits until the chain's age is 3 and answers a given hit
        // once.
        const bool start = r.press[a] || (Cpu(a) && c.age >= 3 && r.seen[a] != c.hitTick);
        if (!start) continue;
        r.action[a] = kPursue;
        r.seen[a] = c.hitTick;
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagRelayPursuit, a, v);
    }
}
}  // namespace

void TagRelay_Update() {
    TagRelayState &r = *TagRelay_State();
    // Cleared before the early returns, so a paused or inactive frame leaves no old request
    // behind.
    for (s32 &a : r.action) a = -1;
    if (!TagAssist_JointEnabled() || !TagBattle_Active() || !TagBattle_Local() || TagBattle_FreeForAll()) return;
    if (!BtlSeq_IsFighting() || (gBattleWork.flags & (kBwPaused | kBwStageLoad))) return;
    r.tick++;
    // Covers all ten entries, not just Count(): Act gives -1 for absent actors, so theirs are
    // cleared too.
    for (int a = 0; a < 10; a++)
        if (Act(a) != kStrike) r.strike[a] = -1;
    // The order matters: a pursuit that ends here frees its actor for StartPursuits in the same
    // step, and RunChains ages or clears the chains before StartPursuits reads them.
    RunPursuits(r);
    RunChains(r);
    StartPursuits(r);
}
