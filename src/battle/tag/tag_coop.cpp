// The cooperative features' shared conditions and the seams tests answer through.
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/stage/stage.h"
#include "tag_coop_common.h"

namespace tagcoop {
namespace {
// Process lifetime: only tests install it.
TagCoopTestHooks sHooks{};
}  // namespace

// Callers get a reference to the one static table, so a hook installed later is seen on the next
// call. An empty entry leaves the real code to answer.
const TagCoopTestHooks &Hooks() { return sHooks; }
void SetHooks(const TagCoopTestHooks *hooks);
// Capped at kMaxActors, so an index that passes Actor also fits the arrays of that size.
int Count() {
    const int n = TagBattle_Count();
    return n < kMaxActors ? n : kMaxActors;
}
bool Actor(int a) { return a >= 0 && a < Count(); }
bool TagLocal() { return TagBattle_Active() && TagBattle_Local() && !TagBattle_FreeForAll(); }
bool Fighting() { return BtlSeq_IsFighting() && !(gBattleWork.flags & (kBwPaused | kBwStageLoad)); }
bool JointLocal() { return TagAssist_JointEnabled() && TagLocal(); }
// An actor can be in range while no fighter exists at its index, so callers must handle null.
BtlChar *Chr(int a) { return Actor(a) && a < BtlChar_GetCount() ? BtlChar_Get(a) : nullptr; }
int Act(int a) {
    BtlChar *c = Chr(a);
    return c ? BtlAct_GetCurrent(c) : -1;
}
int Hp(int a) { return Actor(a) ? BtlCharApi_GetHp(a) : 0; }
bool Cpu(int a) { return BattleSide_IsCpu(a) != 0; }
bool Loading(int a) { return TagBattle_IsActorLoading(a) != 0; }
bool Paired(int a) { return TagBattle_Pair(a) >= 0; }
Vec4 Base(int a) {
    Vec4 p{};
    if (Actor(a)) BtlCharApi_GetBasePos(a, &p);
    return p;
}
f32 Radius(int a) { return BtlCharApi_GetRadius(a); }
f32 Height(int a) { return BtlCharApi_GetHeight(a); }
bool FreeChr(int a) {
    BtlChar *c = Chr(a);
    return c && BtlChar_IsFree(c) && !BtlChar_IsFrozen(c);
}
bool Blocked(const Vec4 &from, const Vec4 &to) {
    if (sHooks.blocked) return sHooks.blocked(&from, &to) != 0;
    const StgColSeg seg{from, to};
    return StgCol_TraceSegment(&seg) != 0;
}
// The table is copied, so the caller's need not outlive the call; null empties the hooks and
// brings back the real answers.
void SetHooks(const TagCoopTestHooks *hooks) { sHooks = hooks ? *hooks : TagCoopTestHooks{}; }
}  // namespace tagcoop

void TagCoop_SetHooksForTest(const TagCoopTestHooks *hooks) { tagcoop::SetHooks(hooks); }

// Squared 3-D distance of the two actors' base positions.
f32 TagAssist_Distance(int a, int b) {
    using namespace tagcoop;
    // The hook comes before the range check and therefore receives the indices unchecked.
    if (Hooks().distance) return Hooks().distance(a, b);
    // An actor out of range yields zero, the same as two fighters on one spot, so check the actors
    // before reading a small result as near.
    if (!Actor(a) || !Actor(b)) return kZero;
    const Vec4 p = Base(a), q = Base(b);
    const f32 dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    return dx * dx + dy * dy + dz * dz;
}

int TagAssist_JointEnabled() {
    using namespace tagcoop;
    if (Hooks().jointEnabled) return Hooks().jointEnabled();
    return Coop().assistEnabled;
}
