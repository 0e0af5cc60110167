// Revival of downed teammates: allies standing still beside a knocked-out actor fill its revival
// progress, faster the more help; full progress brings it back with a share of its health.
// Computer allies walk to a downed teammate on their own when no enemy is near.
#include <cstdio>

#include "battle/action/btl_act.h"
#include "battle/ai/btl_ai_tag.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"
#include "tag_coop_common.h"

using namespace tagcoop;

namespace {
constexpr int kDownedAction = 216;
constexpr int kChargeAction = 55;
constexpr int kGetUp = 225, kGetUpInWater = 230;
constexpr int kRetryFrames = 60;
constexpr int kReadyFrames = 3;
constexpr int kMaxCountedHelpers = 5, kStepBase = 3;
constexpr u32 kChargeInput = 0x200;
constexpr f32 kEnemyNearHelper = F32(0x451C4000);  // 2,500: 50 squared
constexpr f32 kEnemyNearDowned = F32(0x45840800);  // 4,225: 65 squared
constexpr f32 kKeepTarget = F32(0x3F4CCCCD);       // 0.8
constexpr f32 kStill = F32(0x3E800000);            // 0.25: 0.5 squared
constexpr f32 kTraceDrop = F32(0x40800000);        // 4

// One setting: its key, the inclusive range lo to hi, and the default used when the stored value
// falls outside it.
struct Option {
    const char *key;
    int lo, hi, def;
};
constexpr Option kTeam1{"tag_revive_team1", 0, 1, 0}, kTeam2{"tag_revive_team2", 0, 1, 0},
    kSeconds{"tag_revive_seconds", 5, 20, 10}, kCharge{"tag_revive_charge", 0, 1, 0},
    kHealth{"tag_revive_health", 1, 100, 25}, kRadius{"tag_revive_radius", 20, 100, 40},
    kOpacity{"tag_revive_opacity", 10, 80, 30};
// Scales the seconds setting into progress units. The default 10 gives 1,200 units; one helper
// adds 4 per update and needs 300 updates, five helpers add 8 and need 150.
constexpr int kTicksPerSecond = 120;

int Read(const Option &o) {
    const int v = Port_TagOption(o.key, o.def);
    // An out-of-range value falls back to the default instead of being clamped: 25 seconds becomes
    // 10, not 20.
    return v < o.lo || v > o.hi ? o.def : v;
}

TagReviveSlot &S(int a) { return Coop().revive[a]; }
const TagReviveOptions &O() { return Coop().reviveOptions; }
bool Running() { return TagLocal() && Fighting(); }

void ReleaseSteering(int h) { BtlAi_TagRescueInput(h, nullptr, 0, 0); }

// A rescue is ruled out while a living, loaded enemy is within 50 of the helper or 65 of the
// downed ally. The limits are squares because TagAssist_Distance is compared unrooted.
bool Safe(int h, int v) {
    for (int o = 0; o < Count(); o++) {
        if (TagBattle_Allied(h, o) || o == h || Hp(o) <= 0 || Loading(o)) continue;
        if (TagAssist_Distance(o, h) < kEnemyNearHelper || TagAssist_Distance(o, v) < kEnemyNearDowned) return false;
    }
    return true;
}

// Actor(v) is tested before v is used further, so a helper's empty target of -1 can be passed in.
bool DownedAlly(int h, int v) { return v != h && Actor(v) && TagBattle_Allied(h, v) && TagRevive_Downed(v); }

void ChooseRescue(int h) {
    TagReviveSlot &s = S(h);
    int best = -1;
    f32 bestScore = kZero;
    for (int v = 0; v < Count(); v++) {
        if (!DownedAlly(h, v) || !S(v).ready || !Safe(h, v)) continue;
        f32 score = TagAssist_Distance(h, v);
        // Favours the current target so a helper does not swing between two similar ones. At
        // squared distance 1,000 it scores 800 and still beats a rival at 900.
        if (v == s.target) score = score * kKeepTarget;
        if (best < 0 || score < bestScore) {
            best = v;
            bestScore = score;
        }
    }
    if (best < 0) {
        // With no rescue possible now, a target that is still downed is remembered, for example
        // while an enemy stands near it. It then keeps its scoring advantage.
        if (!DownedAlly(h, s.target)) s.target = -1;
        ReleaseSteering(h);
        return;
    }
    // Steering toward the old target is released before the new goal is given.
    if (best != s.target) ReleaseSteering(h);
    s.target = best;
    const Vec4 goal = Base(best);
    // busy stays set only if the steering call accepts the goal. A refusal makes
    // TagRevive_PrepareInput skip this helper for 60 calls.
    s.busy = BtlAi_TagRescueInput(h, &goal, TagRevive_InRange(h, best), O().charge) ? 1 : 0;
    if (!s.busy) {
        s.retry = kRetryFrames;
        ReleaseSteering(h);
    }
}

// Compares the actor with its previous sample and refreshes settled, ready and helpers, which Help
// and TagRevive_Update then rely on.
void Observe(int a) {
    TagReviveSlot &s = S(a);
    const int cur = Hp(a);
    const Vec4 P = Base(a);
    if (s.seen) {
        // A computer helper that loses health while it has a target abandons the rescue for the
        // retry period.
        if (s.target >= 0 && cur < s.hp && Cpu(a)) {
            s.busy = 0;
            s.retry = kRetryFrames;
            ReleaseSteering(a);
        }
        const f32 dx = P.x - s.last.x, dy = P.y - s.last.y, dz = P.z - s.last.z;
        // Settled means having moved less than half a unit since the last sample without losing
        // health. The first sample has nothing to compare with and counts as unsettled.
        s.settled = dx * dx + dy * dy + dz * dz < kStill && cur >= s.hp;
    } else {
        s.settled = 0;
    }
    s.last = P;
    s.seen = 1;
    s.hp = cur;
    s.helpers = 0;
    // Standing up wipes the progress. A downed actor that is moved loses only its ready count and
    // keeps the progress already earned.
    if (cur > 0) {
        s.ready = 0;
        s.progress = 0;
    } else if (TagRevive_Downed(a) && s.settled) {
        if (s.ready < kReadyFrames) s.ready++;
    } else {
        s.ready = 0;
    }
}

// The charge action counts in itself. The alternatives, being a computer actor or holding the
// input, apply only while dev combat is active.
bool Charging(int h) {
    BtlChar *c = Chr(h);
    if (Act(h) == kChargeAction) return true;
    if (!TagBattle_DevCombatActive()) return false;
    return Cpu(h) || (c && BtlInput_IsHeld(c, kChargeInput));
}

// Lends a helper to one downed ally, the nearest in range, so standing between two does not help
// both. At equal distance the lower index wins.
void Help(int h) {
    const TagReviveSlot &s = S(h);
    if (!TagRevive_Idle(h) || !s.settled) return;
    if (Cpu(h) && (!O().cpu || !s.busy)) return;
    if (O().charge && !Charging(h)) return;
    int best = -1;
    f32 bestD = kZero;
    for (int v = 0; v < Count(); v++) {
        if (!DownedAlly(h, v) || !S(v).ready || !TagRevive_InRange(h, v)) continue;
        // A computer helper counts solely for the ally it chose in ChooseRescue, even if another
        // is closer.
        if (Cpu(h) && v != s.target) continue;
        const f32 d = TagAssist_Distance(h, v);
        if (best < 0 || d < bestD) {
            best = v;
            bestD = d;
        }
    }
    if (best >= 0) S(best).helpers++;
}

void Revive(int v) {
    TagReviveSlot &s = S(v);
    BtlChar *c = Chr(v);
    BtlMemberGauge *g = c ? BtlMember_GetActiveGauge(c) : nullptr;
    // Without a gauge nothing is changed, so the progress stays and the next update can try again.
    if (!g) return;
    const int health = TagRevive_RestoredHealth(g->healthMax, O().percent);
    BtlAct_ClearQueue(c);
    BtlChar_ClearFlag(c, BtlFlag::Dead);
    BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    g->health = health;
    BtlAct_Request(c, BtlChar_TestFlag(c, BtlFlag::Submerged) ? kGetUpInWater : kGetUp);
    // Records the restored health as the last sample, so damage taken before the next Observe
    // shows up as a loss.
    s.hp = health;
    s.ready = 0;
    s.progress = 0;
    s.completed++;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagRevived, v, health, g->healthMax, s.helpers, s.completed);
}
}  // namespace

int TagRevive_RestoredHealth(int max, int percent) {
    // Splitting max keeps the products small enough not to overflow for large health values. For
    // 12,345 at 25 percent it adds 3,075 and 11 to get 3,086. The result is at least 1, so the
    // actor cannot come back with zero health.
    const int h = (max / 100) * percent + ((max % 100) * percent) / 100;
    return h < 2 ? 1 : h;
}

int TagRevive_Step(int helpers) {
    // Helpers beyond five add nothing: one gives 4, five give 8, six still give 8. Zero would give
    // 3, which is why TagRevive_Update skips actors without helpers.
    return (helpers < kMaxCountedHelpers ? helpers : kMaxCountedHelpers) + kStepBase;
}

void TagRevive_Reset() {
    PENDING_NOTE();
    TagCoopState &c = Coop();
    for (int a = 0; a < kMaxActors; a++) {
        c.revive[a] = TagReviveSlot{};
        // 0 is a valid actor, so no target has to be set to -1 explicitly.
        c.revive[a].target = -1;
        ReleaseSteering(a);
    }
    TagReviveOptions &o = c.reviveOptions;
    // Settings are copied here once, so a change during a battle takes effect at the next reset.
    o.team[0] = Read(kTeam1);
    o.team[1] = Read(kTeam2);
    o.ticks = Read(kSeconds) * kTicksPerSecond;
    o.charge = Read(kCharge);
    o.percent = Read(kHealth);
    o.range = f32::fromInt(Read(kRadius));
    o.alpha = Read(kOpacity);
    o.cpu = Port_TagOption("tag_revive_cpu", 1) != 0;
    c.reviveClock = 0;
}

TagReviveSlot *TagRevive_Slot(int actor) { return Slot(actor) ? &S(actor) : nullptr; }
const TagReviveOptions &TagRevive_Options() { return O(); }

int TagRevive_Downed(int a) {
    if (!Actor(a) || TagFusion_Busy(a)) return 0;
    const int team = TagBattle_Team(a);
    if (team < 0 || team > 1 || !O().team[team]) return 0;
    BtlChar *c = Chr(a);
    if (!c || Loading(a) || Paired(a) || Hp(a) > 0) return 0;
    if (BtlAct_GetCurrent(c) != kDownedAction || BtlChar_IsFrozen(c)) return 0;
    // A queued or requested action means the actor is about to leave the downed state, so it no
    // longer counts.
    return BtlAct_GetQueued(c) < 0 && BtlAct_GetRequested(c) < 0;
}

int TagRevive_Idle(int h) {
    BtlChar *c = Chr(h);
    if (!c || Hp(h) <= 0 || Loading(h) || Paired(h) || !FreeChr(h)) return 0;
    const int act = BtlAct_GetCurrent(c);
    if (!((act >= 11 && act <= 26) || act == kChargeAction || act == 67) || BtlAct_GetQueued(c) >= 0) return 0;
    const int req = BtlAct_GetRequested(c);
    // A pending request is tolerated if it repeats the current action or asks for 11 or the charge
    // action; anything else means the helper is about to do something different.
    return req < 0 || req == act || req == 11 || req == kChargeAction;
}

int TagRevive_InRange(int h, int v) {
    if (!Actor(h) || !Actor(v)) return 0;
    // The radius is squared to match the distance: the default 40 allows up to 1,600.
    if (TagAssist_Distance(h, v) > O().range * O().range) return 0;
    Vec4 from = Base(h), to = Base(v);
    from.y = from.y - kTraceDrop;
    to.y = to.y - kTraceDrop;
    return !Blocked(from, to);
}

int TagRevive_Busy(int a) { return Running() && Slot(a) ? S(a).busy : 0; }

void TagRevive_PrepareInput() {
    PENDING_NOTE();
    if (!Running()) return;
    for (int h = 0; h < Count(); h++) {
        TagReviveSlot &s = S(h);
        // busy has to be earned again on each call, so a helper that stops qualifies for nothing
        // left over from the previous one.
        s.busy = 0;
        if (s.retry > 0) {
            s.retry--;
            continue;
        }
        if (!Cpu(h) || !O().cpu || !TagRevive_Idle(h)) continue;
        ChooseRescue(h);
    }
}

void TagRevive_Update() {
    PENDING_NOTE();
    if (!Running()) return;
    Coop().reviveClock++;
    for (int a = 0; a < Count(); a++) Observe(a);
    // Needs a pass of its own after Observe has run for all actors, since Observe zeroes helpers
    // and would erase counts already given to later actors.
    for (int h = 0; h < Count(); h++) Help(h);
    for (int v = 0; v < Count(); v++) {
        TagReviveSlot &s = S(v);
        // Without helpers the progress pauses; it does not drain.
        if (!s.helpers || !s.ready) continue;
        s.progress += TagRevive_Step(s.helpers);
        // The downed state is checked again at the moment of revival. If it fails, the progress is
        // kept and the test repeats on a later update with help.
        if (s.progress >= O().ticks && TagRevive_Downed(v)) Revive(v);
    }
}

int TagRevive_Hud(int a, int *progress, int *total, int *helpers) {
    if (!TagLocal() || !Actor(a) || !S(a).ready || !TagRevive_Downed(a)) return 0;
    if (progress) *progress = S(a).progress;
    if (total) *total = O().ticks;
    if (helpers) *helpers = S(a).helpers;
    return 1;
}

int TagRevive_Opacity() { return O().alpha; }
f32 TagRevive_Radius() { return O().range; }
