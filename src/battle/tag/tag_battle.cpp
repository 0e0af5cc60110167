// The tag-team battle's roster queries, targets and one-on-one pairs. Everything the rollback must
// restore (teams, targets, pairs, their timers) is one record in the program's image, so snapshots
// carry it. Outside tag battles every query answers as the two-fighter game expects.
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"

#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle_work.h"
#include "battle/object/body_exchange.h"
#include "port/core/pending.h"
#include "port/tagnet/tag_team_net.h"

namespace {
constexpr int kMaxActors = 10, kPairGrace = 6;

struct TagBattleState {
    s32 teams[kMaxActors];
    s32 targets[kMaxActors];
    s32 counter[kMaxActors];
    s32 pairs[kMaxActors];
    s32 grace[kMaxActors];
    s32 attackers[kMaxActors];
    s32 damageTargets[kMaxActors];
};
static_assert(sizeof(TagBattleState) == 7 * 4 * kMaxActors);

TagBattleState sTag = {
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
    {1, 0, 3, 2, 5, 4, 7, 6, 9, 8},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
};
// Process lifetime: only tests install it.
TagBattleTestHooks sHooks{};

int Count() {
    const int n = TagBattle_Count();
    return n < kMaxActors ? n : kMaxActors;
}
bool InRange(int a) { return a >= 0 && a < Count(); }
bool Slot(int a) { return a >= 0 && a < kMaxActors; }

// Online rooms of the first rule version keep the plain duel's targeting rules.
bool ExtendedRules() { return TagBattle_Active() && (!Port_TagNetwork() || Port_TagRulesV2()); }

int Action(int a) {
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
bool Enemies(int a, int b) { return TagBattle_FreeForAll() ? a != b : !TagBattle_Allied(a, b); }

int TeamIndex(int a) {
    int k = 0;
    for (int i = 0; i < a; i++) k += TagBattle_Team(i) == TagBattle_Team(a);
    return k;
}

// The k-th member of each team starts on the k-th enemy, wrapping when the teams are uneven.
int FirstEnemy(int a) {
    const int count = Count(), ffa = TagBattle_FreeForAll();
    int n = 0;
    if (ffa) {
        n = count - 1;
    } else {
        for (int i = 0; i < count; i++) n += sTag.teams[i] == 1 - TagBattle_Team(a);
        if (n <= 0) return a ^ 1;
    }
    const int k = n > 0 ? TeamIndex(a) % n : 0;
    int met = 0;
    for (int i = 0; i < count; i++) {
        if (ffa ? i == a : TagBattle_Allied(a, i)) continue;
        if (met++ == k) return i;
    }
    return a ^ 1;
}

void EndCut(int a) {
    BtlChar *c = Slot(a) ? BtlChar_Get(a) : nullptr;
    if (c) ChrCam_EndCut(c);
}
void Unpair(int a, int b) {
    EndCut(a);
    EndCut(b);
    for (int x : {a, b}) {
        sTag.pairs[x] = sTag.attackers[x] = -1;
        sTag.grace[x] = 0;
    }
}
}  // namespace

void TagBattle_SetHooksForTest(const TagBattleTestHooks *hooks) { sHooks = hooks ? *hooks : TagBattleTestHooks{}; }

int TagBattle_Active() {
    if (sHooks.active) return sHooks.active();
    return TagBattle_Count() > 2 || TagBattle_Local() ? 1 : 0;
}

int TagBattle_Team(int actor) { return InRange(actor) ? sTag.teams[actor] : actor & 1; }

void TagBattle_SetTeam(int actor, int team) {
    PENDING_NOTE(2, actor, team);
    if (Slot(actor)) sTag.teams[actor] = team;
}

int TagBattle_Allied(int a, int b) {
    if (TagBattle_FreeForAll()) return a == b;
    return TagBattle_Team(a) == TagBattle_Team(b);
}

void TagBattle_StoreTarget(int actor, int target) {
    PENDING_NOTE(2, actor, target);
    if (Slot(actor)) sTag.targets[actor] = target;
}

int TagBattle_Target(int actor) {
    if (sHooks.target) return sHooks.target(actor);
    if (!TagBattle_Active() || !InRange(actor)) return actor ^ 1;
    if (sTag.pairs[actor] >= 0) return sTag.pairs[actor];
    if (sTag.counter[actor] >= 0) return sTag.counter[actor];
    const int chosen = sTag.targets[actor];
    if (InRange(chosen) && !TagBattle_Allied(actor, chosen)) return chosen;
    return FirstEnemy(actor);
}

void TagBattle_SetTarget(int actor, int target) {
    PENDING_NOTE(2, actor, target);
    if (!TagBattle_Active() || !InRange(actor) || !InRange(target)) return;
    if (sTag.pairs[actor] >= 0 || sTag.counter[actor] >= 0 || !Enemies(actor, target)) return;
    if (TagBattle_IsActorLoading(target) || BtlCharApi_GetHp(BtlCharApi_GetObjIdOfPlayer(target)) <= 0) return;
    if (Grabbing(actor)) return;
    sTag.targets[actor] = target;
}

void TagBattle_CounterTarget(int defender, int attacker) {
    if (!ExtendedRules() || !InRange(defender) || !InRange(attacker) || !Enemies(defender, attacker)) return;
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

int TagBattle_CanInteract(int a, int b) {
    if (TagFusion_Absent(a) || TagFusion_Absent(b)) return 0;
    if (!TagBattle_Active()) return 1;
    if (InRange(a) && sTag.pairs[a] >= 0 && sTag.pairs[a] != b) return 0;
    if (InRange(b)) return sTag.pairs[b] < 0 || sTag.pairs[b] == a;
    return 1;
}

int TagBattle_ReservePair(int a, int b) {
    PENDING_NOTE(2, a, b);
    if (!TagBattle_Active()) return 1;
    if (!InRange(a) || !InRange(b) || !Enemies(a, b)) return 0;
    if (TagFusion_Absent(a) || TagFusion_Absent(b)) return 0;
    if ((sTag.pairs[a] >= 0 && sTag.pairs[a] != b) || (sTag.pairs[b] >= 0 && sTag.pairs[b] != a)) return 0;
    if (ExtendedRules() && TagBattle_Boss(b)) return 0;
    sTag.pairs[a] = b;
    sTag.pairs[b] = a;
    sTag.grace[a] = sTag.grace[b] = kPairGrace;
    sTag.attackers[a] = sTag.attackers[b] = a;
    sTag.damageTargets[a] = b;
    sTag.damageTargets[b] = -1;
    if (BtlChar *victim = BtlChar_Get(b)) BtlMember_ClearQueuedDamage(victim);
    return 1;
}

void TagBattle_ReleasePair(int a) {
    if (!InRange(a)) return;
    const int b = sTag.pairs[a];
    if (!InRange(b) || sTag.pairs[b] != a) return;
    Unpair(a, b);
}

// A pair outlives its locking actions by six battle frames.
void TagBattle_UpdatePairs() {
    PENDING_NOTE();
    for (int a = 0; a < Count(); a++) {
        const int b = sTag.pairs[a];
        if (!InRange(b) || b <= a) continue;
        const int attacker = sTag.attackers[a];
        const int defender = a == attacker ? b : a;
        const int d = Action(defender);
        if ((attacker >= 0 && (PairedAction(Action(attacker)) || KrvBodyChange_Active(attacker))) || d == 251 ||
            d == 252) {
            sTag.grace[a] = kPairGrace;
            continue;
        }
        if (sTag.grace[a]-- > 1) continue;
        Unpair(a, b);
    }
}

void TagBattle_ResetPairs() {
    PENDING_NOTE();
    TagClash_Reset();
    for (int a = 0; a < kMaxActors; a++) {
        sTag.counter[a] = sTag.pairs[a] = sTag.attackers[a] = sTag.damageTargets[a] = -1;
        sTag.grace[a] = 0;
    }
}
