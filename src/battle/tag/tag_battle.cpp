// The tag-team battle's roster queries, targets and one-on-one pairs. Everything the rollback must
// restore (teams, targets, pairs, their timers) is one record in the program's image, so snapshots
// carry it. Outside tag battles every query answers as the two-fighter game expects.
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"

#include <initializer_list>

#include "tag_state.h"

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle_work.h"
#include "battle/object/body_exchange.h"
#include "battle/fighter/btl_mgr_chr.h"
#include "battle/stage/stage.h"
#include "battle/fighter/btl_place.h"
#include "devtest/tag_audit.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "port/fpu/mathf.h"
#include "port/tagnet/tag_team_net.h"

namespace {
constexpr int kPairGrace = 6;

constexpr int kPreparingFlag = 293;

// The values are matched by position, so a field added to TagBattleState needs its value at the
// same place here. The first two rows agree with the fallbacks actor & 1 and actor ^ 1, and -1
// stands for no actor.
TagBattleState sTag = {
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
    {1, 0, 3, 2, 5, 4, 7, 6, 9, 8},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    0,
    0,
    -1,
    0,
    0,
    -1,
    0,
    2,
    0,
    0,
    {kTagCombatDefault, kTagCombatDefault, kTagCombatDefault, kTagCombatDefault, kTagCombatDefault,
     kTagCombatDefault, kTagCombatDefault, kTagCombatDefault, kTagCombatDefault, kTagCombatDefault},
    {},
    {},
    {},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {},
    {{0, {}, {}}, {1, {}, {}}},
};
}  // namespace
// Hands out the live record, so writes through it skip the checks made by the setters below.
TagBattleState &TagState() { return sTag; }
namespace {
// Process lifetime: only tests install it.
TagBattleTestHooks sHooks{};

// The cap keeps loops over the roster inside the fixed arrays.
int Count() {
    const int n = TagBattle_Count();
    return n < kMaxActors ? n : kMaxActors;
}
bool InRange(int a) { return a >= 0 && a < Count(); }
// Unlike InRange, this accepts any array position, even one beyond the present roster.
bool Slot(int a) { return a >= 0 && a < kMaxActors; }

// Online rooms of the first rule version keep the plain duel's targeting rules.
bool ExtendedRules() { return TagBattle_Active() && (!Port_TagNetwork() || Port_TagRulesV2()); }

// Returns -1 when there is no fighter, which lies outside all the action ranges tested below.
int Action(int a) {
    if (sHooks.action) return InRange(a) ? sHooks.action(a) : -1;
    BtlChar *c = InRange(a) ? BtlChar_Get(a) : nullptr;
    return c ? BtlAct_GetCurrent(c) : -1;
}
bool Grabbing(int a) {
    const int act = Action(a);
    return act >= 180 && act <= 191;
}
// Actions that keep a pair locked: grabs and throws, clashes, the super-rush sequences.
bool PairedAction(int act) {
    return (act >= 180 && act <= 191) || (act >= 250 && act <= 252) || (act >= 301 && act <= 315);
}
int Health(int a) { return BtlCharApi_GetHp(BtlCharApi_GetObjIdOfPlayer(a)); }
bool Enemies(int a, int b) { return TagBattle_FreeForAll() ? a != b : !TagBattle_Allied(a, b); }
// The chosen target when it is still a valid enemy, else the first enemy.
int Current(int actor) {
    const int chosen = sTag.targets[actor];
    // Health is not looked at, so a fallen enemy remains the current target until another one is
    // selected.
    if (InRange(chosen) && !TagBattle_Allied(actor, chosen)) return chosen;
    return TagBattle_FirstEnemy(actor);
}

}  // namespace

// The k-th member of each team starts on the k-th enemy, wrapping when the teams are uneven.
int TagBattle_FirstEnemy(int a) {
    const int count = Count(), ffa = TagBattle_FreeForAll();
    int n = 0;
    if (ffa) {
        n = count - 1;
    } else {
        n = TagBattle_TeamCount(1 - TagBattle_Team(a));
        // An empty opposing team would make the modulo impossible, so the neighbouring number is
        // returned as in a duel.
        if (n <= 0) return a ^ 1;
    }
    const int k = n > 0 ? TagBattle_TeamIndex(a) % n : 0;
    int met = 0;
    for (int i = 0; i < count; i++) {
        if (ffa ? i == a : TagBattle_Allied(a, i)) continue;
        if (met++ == k) return i;
    }
    return a ^ 1;
}

namespace {
void EndCut(int a) {
    BtlChar *c = Slot(a) ? BtlChar_Get(a) : nullptr;
    if (c) ChrCam_EndCut(c);
}
// Both camera cuts are ended along with the lock. The counter and damage targets are left as they
// are.
void Unpair(int a, int b) {
    EndCut(a);
    EndCut(b);
    for (int x : {a, b}) {
        sTag.pairs[x] = sTag.attackers[x] = -1;
        sTag.grace[x] = 0;
    }
}
}  // namespace

// Passing null removes all hooks.
void TagBattle_SetHooksForTest(const TagBattleTestHooks *hooks) { sHooks = hooks ? *hooks : TagBattleTestHooks{}; }
const TagBattleTestHooks &TagBattle_HooksInUse() { return sHooks; }

int TagBattle_Active() {
    if (sHooks.active) return sHooks.active();
    // A battle of two counts as a tag battle only when the local setting is on.
    return TagBattle_Count() > 2 || TagBattle_Local() ? 1 : 0;
}

int TagBattle_Team(int actor) { return InRange(actor) ? sTag.teams[actor] : actor & 1; }

void TagBattle_SetTeam(int actor, int team) {
    PENDING_NOTE(2, actor, team);
    // Slot is used in place of InRange, so a team can be stored for an actor the roster does not
    // count yet.
    if (Slot(actor)) sTag.teams[actor] = team;
}

int TagBattle_Allied(int a, int b) {
    // In a free-for-all a fighter is allied only with itself, whatever teams are stored.
    if (TagBattle_FreeForAll()) return a == b;
    return TagBattle_Team(a) == TagBattle_Team(b);
}

// Stores the number unchecked, even -1. Current filters it on reading and falls back to the first
// enemy.
void TagBattle_StoreTarget(int actor, int target) {
    PENDING_NOTE(2, actor, target);
    if (Slot(actor)) sTag.targets[actor] = target;
}

// A pair lock outranks a counter target, and that outranks the player's choice. The choice stays
// stored underneath and shows again once the others are cleared.
int TagBattle_Target(int actor) {
    if (sHooks.target) return sHooks.target(actor);
    if (!TagBattle_Active() || !InRange(actor)) return actor ^ 1;
    if (sTag.pairs[actor] >= 0) return sTag.pairs[actor];
    if (sTag.counter[actor] >= 0) return sTag.counter[actor];
    return Current(actor);
}

// Returns 0 and changes nothing when the target is refused. Choosing the present target again
// succeeds, so a result of 1 does not mean that the target changed.
int TagBattle_SetTarget(int actor, int target) {
    PENDING_NOTE(2, actor, target);
    if (!TagBattle_Active() || !InRange(actor) || !InRange(target)) return 0;
    if (sTag.pairs[actor] >= 0 || sTag.counter[actor] >= 0 || !Enemies(actor, target)) return 0;
    if (TagBattle_IsActorLoading(target) || Health(target) <= 0) return 0;
    if (Grabbing(actor)) return 0;
    sTag.targets[actor] = target;
    return 1;
}

void TagBattle_CounterTarget(int defender, int attacker) {
    if (!ExtendedRules() || !InRange(defender) || !InRange(attacker) || !Enemies(defender, attacker)) return;
    // The attacker is also written as the chosen target, so it stays selected after
    // TagBattle_ClearCounterTarget lifts the override.
    sTag.counter[defender] = sTag.targets[defender] = attacker;
}

void TagBattle_ClearCounterTarget(int actor) {
    if (InRange(actor)) sTag.counter[actor] = -1;
}

int TagBattle_DamageTarget(int actor) { return TagBattle_Active() && InRange(actor) ? sTag.damageTargets[actor] : -1; }

void TagBattle_ClearDamageTarget(int actor) {
    if (InRange(actor)) sTag.damageTargets[actor] = -1;
}

int TagBattle_Pair(int actor) { return TagBattle_Active() && InRange(actor) ? sTag.pairs[actor] : -1; }

int TagBattle_PairAttacker(int actor) {
    return TagBattle_Active() && InRange(actor) && sTag.pairs[actor] >= 0 ? sTag.attackers[actor] : -1;
}

// Locked fighters can touch only each other. With 0 and 1 paired, 2 against 1 is refused and 0
// against 1 is allowed. Numbers outside the roster are not restricted by a pair of their own.
int TagBattle_CanInteract(int a, int b) {
    if (TagFusion_Absent(a) || TagFusion_Absent(b)) return 0;
    if (!TagBattle_Active()) return 1;
    if (InRange(a) && sTag.pairs[a] >= 0 && sTag.pairs[a] != b) return 0;
    if (InRange(b)) return sTag.pairs[b] < 0 || sTag.pairs[b] == a;
    return 1;
}

// The first argument is the attacker. Reserving an existing pair again is allowed: it renews the
// grace time and can swap the roles. Outside tag battles it succeeds without recording anything.
int TagBattle_ReservePair(int a, int b) {
    PENDING_NOTE(2, a, b);
    if (!TagBattle_Active()) return 1;
    if (!InRange(a) || !InRange(b) || !Enemies(a, b)) return 0;
    if (TagFusion_Absent(a) || TagFusion_Absent(b)) return 0;
    if ((sTag.pairs[a] >= 0 && sTag.pairs[a] != b) || (sTag.pairs[b] >= 0 && sTag.pairs[b] != a)) return 0;
    // Under the extended rules a boss cannot be seized, though it can still be the attacker.
    if (ExtendedRules() && TagBattle_Boss(b)) return 0;
    sTag.pairs[a] = b;
    sTag.pairs[b] = a;
    sTag.grace[a] = sTag.grace[b] = kPairGrace;
    sTag.attackers[a] = sTag.attackers[b] = a;
    sTag.damageTargets[a] = b;
    // The victim must not keep an old damage target, and its queued damage is dropped so that
    // earlier hits do not land inside the pair's sequence.
    sTag.damageTargets[b] = -1;
    if (BtlChar *victim = BtlChar_Get(b)) BtlMember_ClearQueuedDamage(victim);
    return 1;
}

void TagBattle_ReleasePair(int a) {
    if (!InRange(a)) return;
    const int b = sTag.pairs[a];
    // Both entries must point at each other, otherwise nothing is released.
    if (!InRange(b) || sTag.pairs[b] != a) return;
    Unpair(a, b);
}

// A pair outlives its locking actions by six battle frames.
void TagBattle_UpdatePairs() {
    PENDING_NOTE();
    for (int a = 0; a < Count(); a++) {
        const int b = sTag.pairs[a];
        // Each pair is handled once, from its lower number, so only that actor's grace count runs
        // down.
        if (!InRange(b) || b <= a) continue;
        const int attacker = sTag.attackers[a];
        const int defender = a == attacker ? b : a;
        const int d = Action(defender);
        // Either side can hold the lock: the attacker through a paired action or a body change,
        // the defender only through actions 251 and 252.
        if ((attacker >= 0 && (PairedAction(Action(attacker)) || KrvBodyChange_Active(attacker))) || d == 251 ||
            d == 252) {
            sTag.grace[a] = kPairGrace;
            continue;
        }
        // From 6, five calls see 6 down to 2 and keep the pair, and the sixth sees 1 and releases
        // it.
        if (sTag.grace[a]-- > 1) continue;
        Unpair(a, b);
    }
}

// Clears every kind of target override and the camera focus, as well as the pairs. Teams and
// chosen targets are kept.
void TagBattle_ResetPairs() {
    PENDING_NOTE();
    TagClash_Reset();
    sTag.viewActor = sTag.localActor;
    TagView_Reset();
    for (int a = 0; a < kMaxActors; a++) {
        sTag.focus[a] = sTag.counter[a] = sTag.pairs[a] = sTag.attackers[a] = sTag.damageTargets[a] = -1;
        sTag.grace[a] = 0;
    }
}

// ---- roster settings ----

int TagBattle_Local() {
    if (sHooks.local) return sHooks.local();
    return sTag.local;
}

void TagBattle_SetLocal(int on) {
    PENDING_NOTE();
    sTag.local = on ? 1 : 0;
}

int TagBattle_FreeForAll() {
    if (sHooks.freeForAll) return sHooks.freeForAll();
    // The stored flag has no effect outside a tag battle, so leaving it set does not alter a plain
    // duel.
    return sTag.freeForAll && TagBattle_Active() ? 1 : 0;
}

void TagBattle_SetFreeForAll(int on) {
    PENDING_NOTE();
    sTag.freeForAll = on ? 1 : 0;
}

// Counts the team mates with lower numbers, so the first member of a team has index 0.
int TagBattle_TeamIndex(int a) {
    int k = 0;
    for (int i = 0; i < a; i++) k += TagBattle_Team(i) == TagBattle_Team(a);
    return k;
}

int TagBattle_TeamCount(int team) {
    int n = 0;
    for (int i = 0; i < Count(); i++) n += sTag.teams[i] == team;
    return n;
}

int TagBattle_WinningActor() { return sTag.winningActor; }

void TagBattle_SetWinningActor(int actor) {
    PENDING_NOTE(1, actor);
    // The hook is told in addition to the record being written, not in its place.
    if (sHooks.setWinningActor) sHooks.setWinningActor(actor);
    sTag.winningActor = actor;
}

int TagBattle_LocalActor() { return sTag.localActor; }

void TagBattle_SetTestView(int actor) {
    PENDING_NOTE(1, actor);
    sTag.testView = actor;
}

void TagBattle_SetReturn(int choice) {
    PENDING_NOTE(1, choice);
    sTag.returnChoice = choice;
}

// Reading the choice resets it to 0, so it is acted on once.
int TagBattle_TakeReturn() {
    const int choice = sTag.returnChoice;
    sTag.returnChoice = 0;
    return choice;
}

int TagBattle_DevCombatActive() { return ExtendedRules() ? 1 : 0; }

int TagBattle_Boss(int a) {
    if (!Slot(a) || !ExtendedRules()) return 0;
    return (sTag.combat[a] & kTagCombatBoss) ? 1 : 0;
}

void TagBattle_SetCpuFormsDisabled(int mask) {
    PENDING_NOTE();
    sTag.cpuFormsDisabled = mask;
}

int TagBattle_Presentation() { return 1; }

namespace {
// The ceiling is the largest product that still rounds to 2,147,483,647: adding 5,000 gives
// 21,474,836,479,999, and one more would round to a value that no longer fits an int. Products
// under the floor would round to 0.
constexpr u64 kDamageCeiling = 21474836474999ull, kDamageFloor = 5000, kPercentSquared = 10000;

// A field of 0 means that no percentage was set and counts as 100.
u32 Percent(u32 field) { return field ? field : 100; }
}  // namespace

// Damage times both percentages, rounded half up; a hit that lands never drops to nothing.
int TagBattle_CombatDamage(int attacker, int victim, int damage) {
    if (!ExtendedRules() || !Slot(attacker) || !Slot(victim) || attacker == victim || damage <= 0) return damage;
    const u64 out = Percent(TagOutgoingPercent(sTag.combat[attacker]));
    const u64 in = Percent(TagIncomingPercent(sTag.combat[victim]));
    const u64 p = static_cast<u64>(damage) * out * in;
    if (p > kDamageCeiling) return 0x7FFFFFFF;
    if (p < kDamageFloor) return 1;
    return static_cast<int>((p + kDamageFloor) / kPercentSquared);
}

// A rule that changes nothing is never handed out, so callers keep the normal health rules.
const TagHealthRule *TagBattle_HealthRule(int actor) {
    if (sTag.local != 1 || (!Port_TagOfflineMode() && !Port_TagNetwork()) || !InRange(actor)) return nullptr;
    const TagHealthRule &r = sTag.healthByActor[actor];
    // A multiplier of 0 or 1 and a percentage of 0 or 100 are neutral. A rule made only of such
    // values gives null.
    const bool acts = r.multiplier > 1 || r.maximum != 0 || r.starting != 0 || (r.percent >= 1 && r.percent <= 99) ||
                      r.frozen != 0;
    return acts ? &r : nullptr;
}

int TagBattle_HealthRuleFrozen(int actor) {
    const TagHealthRule *r = TagBattle_HealthRule(actor);
    return r && r->frozen ? 1 : 0;
}

int TagBattle_AllowsTransformation(int actor) {
    if (actor < 0 || !sTag.cpuFormsDisabled || actor >= Count()) return 1;
    // The mask has one bit for each team: a value of 2 concerns team 1 only. Even there, just the
    // fighters whose input actor has control value 2 are refused.
    if (!(sTag.cpuFormsDisabled & (1 << (TagBattle_Team(actor) & 1)))) return 1;
    return BattleSide_GetControl(TagFusion_InputActor(actor)) == 2 ? 0 : 1;
}

// ---- focus, cycling and directions ----

namespace {
bool Loading(int a) { return TagBattle_IsActorLoading(a) != 0; }
// Indexes directly, so callers test the range first.
bool Free(int a) { return sTag.pairs[a] < 0 && sTag.counter[a] < 0; }

// The range is tested before the number is used, so a stored focus of -1 can be passed in as it
// is.
bool AllyFocusAvailable(int actor, int ally) {
    if (ally == actor || ally < 0 || ally >= Count() || TagBattle_FreeForAll()) return false;
    if (TagBattle_Team(ally) != TagBattle_Team(actor)) return false;
    // No revival layer yet: a downed team mate is never shown as revivable.
    return !TagFusion_Absent(ally) && !Loading(ally) && Health(ally) > 0;
}

Vec4 Pos(int a) {
    Vec4 p{};
    if (sHooks.pos) sHooks.pos(a, &p);
    else BtlCharApi_GetPos(BtlCharApi_GetObjIdOfPlayer(a), &p);
    return p;
}

// Sines and cosines of the camera's turn about y and its tilt about x. Roll is not taken into
// account.
struct CamBasis {
    f32 sy, cy, sp, cp;
};
CamBasis Basis(int actor) {
    Vec4 pos{}, rot{};
    if (sHooks.camRot) sHooks.camRot(actor, &rot);
    else BtlCharApi_GetCamPose(BtlCharApi_GetObjIdOfPlayer(actor), &pos, &rot);
    return {Port_sinf(rot.y), Port_cosf(rot.y), Port_sinf(rot.x), Port_cosf(rot.x)};
}

constexpr f32 kAheadMin = F32(0x3C23D70A);     // 0.01
constexpr f32 kOffsetMin = F32(0x38D1B717);    // 0.0001
constexpr f32 kCosSquared60 = F32(0x3E800000); // 0.25: more than 60 degrees off is no candidate
constexpr f32 kNearer = F32(0xB22BCC77);       // -1e-8: the nearer of two equal angles wins
constexpr f32 kNoScore = F32(0xBF800000);      // -1.0

// The candidate nearest the stick direction on the actor's screen, seen from the reference.
int DirectionalTarget(int actor, int direction, bool allies, int reference) {
    if (actor < 0 || !TagBattle_Active() || direction < 1 || direction > 4 || !InRange(actor)) return -1;
    if (sTag.pairs[actor] >= 0) return -1;
    const CamBasis b = Basis(actor);
    const Vec4 r = Pos(reference);
    f32 best = kNoScore;
    int chosen = -1;
    for (int i = 0; i < Count(); i++) {
        if (i == reference) continue;
        if (allies) {
            if (!AllyFocusAvailable(actor, i)) continue;
        } else if (!Enemies(actor, i) || Loading(i) || Health(i) < 1) {
            continue;
        }
        const Vec4 p = Pos(i);
        const f32 dx = p.x - r.x, dy = p.y - r.y, dz = p.z - r.z;
        const f32 m = b.cy * dx - b.sy * dz;
        const f32 up = b.sp * (b.sy * dx + b.cy * dz) - b.cp * dy;
        const f32 along = direction == 1 ? up : direction == 2 ? -up : direction == 3 ? -m : m;
        const f32 across = direction <= 2 ? m : up;
        const f32 v = along * along;
        const f32 w = across * across + v;
        // Squaring loses the sign, so candidates on the wrong side have to go here. The second
        // test keeps the division below away from zero.
        if (!(along > kAheadMin) || w < kOffsetMin) continue;
        // This is the squared cosine of the angle to the stick. An offset of 30 along and 40
        // across gives 900 / 2,500 = 0.36 and stays, while 20 and 40 give 0.2 and drop out.
        const f32 z = v / w;
        if (z < kCosSquared60) continue;
        // At a screen distance of 100 the penalty is only 0.0001, so it settles near-equal angles
        // without outweighing a clearly better one.
        const f32 score = z + w * kNearer;
        if (score > best) {
            best = score;
            chosen = i;
        }
    }
    return chosen;
}
}  // namespace

// The stored ally is tested on each call and never erased here, so the focus returns if the ally
// becomes available again or a pair lock ends.
int TagBattle_Focus(int actor) {
    if (!ExtendedRules() || !InRange(actor) || !Free(actor)) return -1;
    const int f = sTag.focus[actor];
    return AllyFocusAvailable(actor, f) ? f : -1;
}

int TagBattle_CameraMode(int actor) { return TagBattle_Focus(actor) >= 0 ? 1 : 0; }

void TagBattle_FocusEnemy(int actor) {
    PENDING_NOTE(1, actor);
    if (InRange(actor)) sTag.focus[actor] = -1;
}

void TagBattle_CycleTarget(int actor) {
    PENDING_NOTE(1, actor);
    int start = actor ^ 1;
    if (TagBattle_Active() && InRange(actor)) {
        if (sTag.pairs[actor] >= 0) return;
        start = sTag.counter[actor] >= 0 ? sTag.counter[actor] : Current(actor);
    }
    if (!InRange(actor) || Grabbing(actor)) return;
    const int n = Count();
    int c = -1;
    // The walk ends on the start itself, so a living only enemy stays chosen.
    for (int i = 0; i < n; i++) {
        // With four fighters in alternating teams, actor 0 on target 3 looks at 0, which is no
        // enemy, and then settles on 1.
        const int k = (start + i + 1) % n;
        if (!Enemies(actor, k) || Loading(k) || Health(k) <= 0) continue;
        c = k;
        break;
    }
    if (c < 0) return;
    const int set = TagBattle_SetTarget(actor, c);
    if (set && actor == 0 && c != start && Health(start) < 1 && Port_EnvOn(Sw::RenderTest) &&
        Port_EnvOn(Sw::TagKoTest))
        TEST_LINE(TagAutoTarget, start, c);
}

// The direction is measured from the current target and not from the actor, so repeated input
// steps from one enemy to the next.
int TagBattle_TargetDirection(int actor, int direction) {
    PENDING_NOTE(2, actor, direction);
    int reference = actor ^ 1;
    if (TagBattle_Active() && InRange(actor)) {
        if (sTag.pairs[actor] >= 0) reference = sTag.pairs[actor];
        else if (sTag.counter[actor] >= 0) reference = sTag.counter[actor];
        else reference = Current(actor);
    }
    const int c = DirectionalTarget(actor, direction, false, reference);
    return c < 0 ? 0 : TagBattle_SetTarget(actor, c);
}

// Steps through the enemies above the current target, then the allies, then back to the lowest
// enemy. With four fighters in alternating teams, actor 0 on target 1 goes to enemy 3, ally 2 and
// enemy 1 again.
void TagBattle_CycleCameraTarget(int actor) {
    PENDING_NOTE(1, actor);
    if (!ExtendedRules() || !InRange(actor) || !Free(actor) || Grabbing(actor)) return;
    int last = TagBattle_Focus(actor);
    if (last < 0) {
        // TagBattle_SetTarget does the filtering, since it refuses allies, fallen fighters and
        // those still loading.
        for (int c = TagBattle_Target(actor) + 1; c < Count(); c++)
            if (TagBattle_SetTarget(actor, c)) return;
    }
    for (int f = last + 1; f < Count(); f++) {
        if (!AllyFocusAvailable(actor, f)) continue;
        sTag.focus[actor] = f;
        return;
    }
    // Past the last ally the camera returns to the first enemy.
    sTag.focus[actor] = -1;
    for (int c = 0; c < Count(); c++)
        if (TagBattle_SetTarget(actor, c)) return;
}

// While an ally is in focus the stick moves among the allies, measured from that one, and
// otherwise among the enemies. If nothing lies that way the focus stays.
void TagBattle_NavigateCamera(int actor, int direction) {
    PENDING_NOTE(2, actor, direction);
    if (!ExtendedRules() || !InRange(actor) || !Free(actor)) return;
    const int f = TagBattle_Focus(actor);
    if (f < 0) {
        TagBattle_TargetDirection(actor, direction);
        return;
    }
    const int c = DirectionalTarget(actor, direction, true, f);
    if (c >= 0) sTag.focus[actor] = c;
}

// ---- cut-scene cameras ----

int TagBattle_CameraActor(int viewer) {
    if (sHooks.cameraActor) return sHooks.cameraActor(viewer);
    // A shared cut comes before everything but the test hook. Next, a pair in a cinematic action
    // is shown from its attacker to both members, and in all other cases viewers see their own
    // fighter.
    const int shared = sHooks.sharedCutOwner ? sHooks.sharedCutOwner() : TagBattle_SharedCutOwner();
    if (InRange(shared)) return shared;
    if (TagBattle_Active() && InRange(viewer) && sTag.pairs[viewer] >= 0) {
        const auto cinematic = [](int a) { return Action(a) >= 298 && Action(a) <= 315; };
        if (cinematic(viewer) || cinematic(sTag.pairs[viewer])) return sTag.attackers[viewer];
    }
    return viewer;
}

int TagBattle_CutVisible(int actor, int viewer) {
    return InRange(actor) && actor == TagBattle_CameraActor(viewer) ? 1 : 0;
}

// ---- the target self-test ----

namespace {
constexpr f32 kAuditNear = F32(0x41A00000);  // 20
constexpr f32 kAuditFar = F32(0x42C80000);   // 100

struct AuditOffset {
    int actor;
    f32 lateral, up;
};

// Places actor `a` at the reference shifted by (lateral, up) in actor 0's camera view.
void AuditPlace(int a, const Vec4 &r, const CamBasis &b, const Vec4 &rot, f32 l, f32 u) {
    BtlChar *c = BtlChar_Get(a);
    if (!c) return;
    Vec4 p = r;
    p.x = r.x + b.cy * l + b.sy * b.sp * u;
    p.y = r.y - b.cp * u;
    p.z = r.z + b.cy * b.sp * u - b.sy * l;
    BtlChar_Place(c, &p, &rot, BtlStage_FindZoneNear(-1, &p));
}

BtlMemberGauge *Gauge(int a) {
    BtlChar *c = BtlChar_Get(a);
    return c ? BtlMember_GetActiveGauge(c) : nullptr;
}
}  // namespace

// Needs a full roster and returns the number of failed checks, so 0 is a pass. The chosen target
// is put back at the end, but the fighters stay where they were placed.
int TagBattle_RunTargetAudit() {
    if (Count() != kMaxActors) {
        TEST_LINE(TagTargetAuditResult, "FAIL");
        return 1;
    }
    int failures = 0;
    const int saved = sTag.targets[0];
    TagBattle_ResetPairs();
    Vec4 camPos{}, rot{};
    BtlCharApi_GetCamPose(BtlCharApi_GetObjIdOfPlayer(0), &camPos, &rot);
    const CamBasis b = Basis(0);
    const Vec4 r = Pos(1);
    // Actor 1 is the reference at the centre. With alternating teams, ally 2 stands in the same
    // direction as enemy 3 but nearer, so a search that let allies through would pick it and fail.
    const AuditOffset offsets[] = {{2, kAuditNear, kZero}, {3, kAuditFar, kZero},  {5, -kAuditFar, kZero},
                                   {7, kZero, kAuditFar},  {9, kZero, -kAuditFar}};
    for (int a = 1; a < kMaxActors; a++) {
        f32 l = kZero, u = kZero;
        for (const AuditOffset &o : offsets)
            if (o.actor == a) l = o.lateral, u = o.up;
        AuditPlace(a, r, b, rot, l, u);
    }
    static constexpr int kExpected[4] = {7, 9, 5, 3};
    for (int d = 1; d <= 4; d++) {
        // The search starts from the current target, so it has to return to actor 1 before each
        // direction.
        sTag.targets[0] = 1;
        const int ok = TagBattle_TargetDirection(0, d);
        const int actual = TagBattle_Target(0);
        TEST_LINE(TagTargetDirection, d, kExpected[d - 1], actual);
        failures += !ok || actual != kExpected[d - 1];
    }
    // A fallen only candidate to the right leaves the target alone.
    if (BtlMemberGauge *g = Gauge(3)) {
        const s32 health = g->health;
        g->health = 0;
        sTag.targets[0] = 1;
        failures += TagBattle_TargetDirection(0, 4) != 0 || TagBattle_Target(0) != 1;
        // The health is restored before the pair check, which needs the roster as it was.
        g->health = health;
    } else {
        failures++;
    }
    sTag.targets[0] = 1;
    // The pair is reserved first by the order of evaluation. While it holds, a direction must
    // return 0 and the target must remain the pair partner.
    failures += !TagBattle_ReservePair(0, 1) || TagBattle_TargetDirection(0, 4) != 0 || TagBattle_Target(0) != 1;
    TagBattle_ResetPairs();
    sTag.targets[0] = saved;
    TEST_LINE(TagTargetAuditResult, failures ? "FAIL" : "PASS");
    return failures;
}
