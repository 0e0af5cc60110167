// Ki charge and blast charge (see battle/effect_chara/eft_charge.h).
#include "battle/effect_chara/eft_charge.h"

#include <cstring>

#include "battle/effect/eft_char_slot.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "eft_kind_local.h"
#include "port/core/pending.h"

// Runs two charging effects as emitter tasks. The ki charge follows body node 3, can take one
// burst and, once stopped, lasts for the set's end frames; the blast charge follows the requested
// node and stops by itself when the fighter is no longer charging a blast. Starts hand the request
// to Init through a static and record the task in slot 0 or slot 1, where later requests look it
// up. Those requests set flags that Update turns into mask bits and an ending value for the spawn
// step, and PostUpdate clears the mask afterwards. A second ki charge is refused while slot 0 is
// filled, but a second blast charge takes over slot 1.
const BtlTaskCls gEftChargeMgrClass =
    BtlTaskCls_Make(EftChargeMgr_Update, EftChargeMgr_Init, EftChargeMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftChargeClass = BtlTaskCls_Make(EftCharge_Update, EftCharge_Init, EftCharge_Term,
                                                   EftCharge_PostUpdate, EftCharge_Reset, EftCharge_Draw);
const BtlTaskCls gEftBlastChargeMgrClass = BtlTaskCls_Make(EftBlastChargeMgr_Update, EftBlastChargeMgr_Init,
                                                           EftBlastChargeMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftBlastChargeClass =
    BtlTaskCls_Make(EftBlastCharge_Update, EftBlastCharge_Init, EftBlastCharge_Term, EftBlastCharge_PostUpdate,
                    EftBlastCharge_Reset, EftBlastCharge_Draw);

namespace {
constexpr int kBodyNode = 3;
constexpr int kChargeCls = 3, kBlastChargeCls = 0;  // spawn classes (owner tags, stop gates)
constexpr int kChargeStopKind = 3, kBlastStopKind = 0;
// These are bits of one mask: a burst taken before the start bit is cleared gives 3, and the set
// gets both phases in the same step.
constexpr u32 kStartPhase = 1, kBurstPhase = 2;
// The burst's ripple: 0.8 s (one unit below the nearest float), radius 10, width 50, speed 10,
// jitter 0.5.
constexpr f32 kRippleTime = F32(0x3F4CCCCC);
constexpr f32 kRippleRadius = F32(0x41200000), kRippleWidth = F32(0x42480000), kRippleSpeed = F32(0x41200000);
constexpr f32 kRippleJitter = F32(0x3F000000);

EftCharge *Charge(BtlTask *t) { return Port_Ptr<EftCharge>(t->work); }
EftBlastCharge *Blast(BtlTask *t) { return Port_Ptr<EftBlastCharge>(t->work); }
template <class W>
GAddr State(W *w) {
    return Port_Addr(&w->state);
}
template <class W>
GAddr Nodes(W *w) {
    return Port_Addr(&w->nodes);
}
// Up is negative y here. The ki charge emits along this fixed direction, while the blast charge
// uses the one in its request.
const Vec4 kUpDir = {kZero, kMinusOne, kZero, kOne};

EftCharge *LiveCharge(int objId) {
    BtlTask *t = eft_kind::SlotTask(EftCharSlot_Get0(objId), &gEftChargeClass);
    return t ? Charge(t) : nullptr;
}
EftBlastCharge *LiveBlast(int objId) {
    BtlTask *t = eft_kind::SlotTask(EftCharSlot_Get1(objId), &gEftBlastChargeClass);
    return t ? Blast(t) : nullptr;
}
}  // namespace

// ---- managers ----

void EftChargeMgr_Init(BtlTask *task, u32 arg) {
    eft_kind::MgrInit(task, arg, kEftChargeEntry, kEftChargeCap, sizeof(EftCharge), -1);
}
void EftChargeMgr_Update(BtlTask *task) { eft_kind::MgrUpdate(task); }
void EftChargeMgr_Term(BtlTask *task) { eft_kind::MgrTerm(task); }
void EftBlastChargeMgr_Init(BtlTask *task, u32 arg) {
    eft_kind::MgrInit(task, arg, kEftBlastChargeEntry, kEftBlastChargeCap, sizeof(EftBlastCharge),
                      kEftBlastChargeKind);
}
void EftBlastChargeMgr_Update(BtlTask *task) { eft_kind::MgrUpdate(task); }
void EftBlastChargeMgr_Term(BtlTask *task) { eft_kind::MgrTerm(task); }

// ---- ki charge ----

int EftCharge_Start(const s32 *objId) {
    static s32 sArg;
    if (!objId) return 0;
    // The fighters' requests are noted (as the shot requests are) so tests read their stream.
    Pending_Note(__func__, 1, *objId);
    // A fighter has one ki charge at a time. The slot stays filled until the old task's Term, so a
    // start made during the ending frames after a stop also returns 0.
    if (EftCharSlot_Get0(*objId)) return 0;
    BtlTaskList *list = EftKind_GetList(*objId, kEftChargeKind);
    if (!list) return 0;
    // Init reads the id through a game address, so it gets this copy and not the caller's own
    // variable.
    sArg = *objId;
    BtlTask *t = BtlTaskList_AddTail(list, &gEftChargeClass, Port_Addr(&sArg));
    if (!t) return 0;
    EftCharSlot_Set0(*objId, Port_Addr(t));
    return 1;
}

int EftCharge_Burst(int objId) {
    Pending_Note(__func__, 1, objId);
    EftCharge *w = LiveCharge(objId);
    if (!w || !(w->flags & kEftChargeActive)) return 0;
    // Repeated requests also return 1 but change nothing, since the bit stays set and Update acts
    // on it once.
    w->flags |= kEftChargeBurstAsked;
    return 1;
}

int EftCharge_Stop(int objId) {
    Pending_Note(__func__, 1, objId);
    EftCharge *w = LiveCharge(objId);
    if (!w || !(w->flags & kEftChargeActive)) return 0;
    w->flags |= kEftChargeStop;
    return 1;
}

int EftCharge_IsActive(int objId) {
    const EftCharge *w = LiveCharge(objId);
    // Returns the flag bit itself, not 1, so callers should test for nonzero. It stays nonzero
    // through the ending frames after a stop, until Term clears the flags.
    return w ? static_cast<int>(w->flags & kEftChargeActive) : 0;
}

// A fighter whose pack has no charge set still runs its charge, empty: the fighter's step sees
// it active while it holds the charge, and it ends the update after its stop.
void EftCharge_Init(BtlTask *task, u32 arg) {
    EftCharge *w = Charge(task);
    const GAddr set = eft_kind::ParentSet(task);
    memset(w, 0, sizeof *w);
    w->set = set;
    w->flags |= kEftChargeActive;
    w->objId = *Port_Ptr<s32>(arg);
    // Taken once at the start; later updates refresh the position but keep this scale.
    w->scale = EftKind_HeightScale(w->objId);
    w->pos = eft_kind::NodePos(w->objId, kBodyNode);
    EftEmit_InitState(w->set, State(w));
    w->mask |= kStartPhase;
    EftEmit_SetNode(Nodes(w), 0, kBodyNode, nullptr);
    w->life = EftEmit_GetEndFrames(w->set);
    BtlTask_SetOwnerTag(task, eft_kind::OwnerTag(w->objId));
}

void EftCharge_Update(BtlTask *task) {
    EftCharge *w = Charge(task);
    if (!BtlScene_IsEffectStopped(w->objId, kChargeStopKind)) {
        w->pos = eft_kind::NodePos(w->objId, kBodyNode);
        // The burst runs once, when it has been asked for and not yet done. The position is
        // refreshed just above, so the ripple starts where the body node is in this update.
        if ((w->flags & (kEftChargeBurstAsked | kEftChargeBurstDone)) == kEftChargeBurstAsked) {
            w->mask |= kBurstPhase;
            EftEmit_SetNode(Nodes(w), 1, kBodyNode, nullptr);
            ScrWarp_Spawn(w->objId, &w->pos, kRippleTime, kRippleRadius, kRippleWidth, kRippleSpeed, kRippleJitter);
            w->flags |= kEftChargeBurstDone;
        }
        // Has to come after the burst block, so that node entry 1 is refreshed before the spawn
        // step in the update that adds it.
        EftEmit_RefreshFixedNodes(w->objId, Nodes(w));
        EftKind_SpawnStep(w->set, State(w), Nodes(w), &w->pos, &kUpDir, w->objId, kChargeCls,
                          w->flags & kEftChargeStop, w->mask, w->scale);
        if (w->flags & kEftChargeStop) {
            // Follows the spawn step, so the set gets at least one step with the ending value.
            // With a life of 2 the timer goes 1, 2 and the task is marked dead in the second
            // update after the stop. Updates held by the stop gate do not advance it.
            w->timer = w->timer + kOne;
            if (w->timer >= w->life) w->flags |= kEftChargeEnd;
        }
    }
    if (w->flags & kEftChargeEnd) BtlTask_SetDead(task);
}

// From the second call on: a request made after the family's update that frame still reaches the
// set in the next update.
void EftCharge_PostUpdate(BtlTask *task) {
    EftCharge *w = Charge(task);
    if (w->flags & kEftChargeFirstPost) {
        EftEmit_UpdateAlive(w->set, State(w));
        w->mask = 0;
    }
    w->flags |= kEftChargeFirstPost;
}

void EftCharge_Term(BtlTask *task) {
    EftCharge *w = Charge(task);
    EftEmit_TermState(State(w));
    // Clears the active bit, so that Burst, Stop and IsActive answer 0 for this work from here on.
    // objId is left alone because the slot check below needs it.
    w->flags = 0;
    if (EftCharSlot_Get0(w->objId) == Port_Addr(task)) EftCharSlot_Clear0(w->objId);
}

void EftCharge_Reset(BtlTask *task, u32) {
    EftCharge *w = Charge(task);
    // Lets the parts be killed once even if the reset is repeated before the task is gone.
    if (!(w->flags & kEftChargeResetDone)) {
        w->flags |= kEftChargeResetDone;
        EftEmit_KillAll(w->set, State(w));
    }
    BtlTask_SetDead(task);
}

void EftCharge_Draw(BtlTask *) {}

// ---- blast charge ----

int EftBlastCharge_Start(const EftBlastChargeArg *req) {
    static EftBlastChargeArg sArg;
    if (!req) return 0;
    Pending_Note(__func__, 3, req->objId, req->node, req->kindByte);
    // Slot 1 is not tested, so a new charge can start while an older one is still ending.
    BtlTaskList *list = EftKind_GetList(req->objId, kEftBlastChargeKind);
    if (!list) return 0;
    sArg = *req;
    BtlTask *t = BtlTaskList_AddTail(list, &gEftBlastChargeClass, Port_Addr(&sArg));
    if (!t) return 0;
    EftCharSlot_Set1(req->objId, Port_Addr(t));
    return 1;
}

int EftBlastCharge_Stop(int objId) {
    EftBlastCharge *w = LiveBlast(objId);
    if (!w || !(w->flags & kEftBlastChargeActive)) return 0;
    w->flags |= kEftBlastChargeStop;
    return 1;
}

void EftBlastCharge_Init(BtlTask *task, u32 arg) {
    EftBlastCharge *w = Blast(task);
    const GAddr set = eft_kind::ParentSet(task);
    memset(w, 0, sizeof *w);
    w->set = set;
    w->arg = *Port_Ptr<EftBlastChargeArg>(arg);
    w->pos = eft_kind::NodePos(w->arg.objId, w->arg.node);
    // The emit direction comes from the request's pos field and is not normalised here; the
    // position comes from the node instead.
    w->dir = w->arg.pos;
    w->flags |= kEftBlastChargeActive;
    w->scale = EftKind_HeightScale(w->arg.objId);
    // Without a set this charge ends at once, where the ki charge would run on empty. The return
    // skips the state's setup, which is why Update and Term test w->set as well.
    if (!w->set) {
        BtlTask_SetDead(task);
        return;
    }
    EftEmit_InitState(w->set, State(w));
    w->mask |= kStartPhase;
    EftEmit_SetNode(Nodes(w), 0, w->arg.node, nullptr);
    BtlTask_SetOwnerTag(task, eft_kind::OwnerTag(w->arg.objId));
}

void EftBlastCharge_Update(BtlTask *task) {
    EftBlastCharge *w = Blast(task);
    if (!w->set) {
        BtlTask_SetDead(task);
        return;
    }
    const int obj = w->arg.objId;
    if (!BtlScene_IsEffectStopped(obj, kBlastStopKind)) {
        w->pos = eft_kind::NodePos(obj, w->arg.node);
        EftEmit_RefreshFixedNodes(obj, Nodes(w));
        EftKind_SpawnStep(w->set, State(w), Nodes(w), &w->pos, &w->dir, obj, kBlastChargeCls,
                          w->flags & kEftBlastChargeStop, w->mask, w->scale);
        // Checked after the step, so the update in which the fighter lets go still emits normally
        // first. The block below then sees the new stop bit in the same update.
        if (!BtlCharApi_IsChargingKiBlast(obj)) w->flags |= kEftBlastChargeStop;
    }
    // Outside the stop gate, so a requested stop goes through even while the effect is held. If
    // charging ends in update N, that update runs a normal step and a closing step and sets the
    // end bit; update N+1 marks the task dead.
    if (w->flags & kEftBlastChargeEnd) {
        BtlTask_SetDead(task);
    } else if (w->flags & kEftBlastChargeStop) {
        // One more step so the set's ending flags see the stop; the task dies on the next update.
        EftKind_SpawnStep(w->set, State(w), Nodes(w), &w->pos, &w->dir, obj, kBlastChargeCls,
                          w->flags & kEftBlastChargeStop, w->mask, w->scale);
        w->flags |= kEftBlastChargeEnd;
    }
}

void EftBlastCharge_PostUpdate(BtlTask *task) {
    EftBlastCharge *w = Blast(task);
    if (w->flags & kEftBlastChargeFirstPost) {
        EftEmit_UpdateAlive(w->set, State(w));
        w->mask = 0;
    }
    w->flags |= kEftBlastChargeFirstPost;
}

// A second start points slot 1 at the newer charge: the older one's end leaves it there.
void EftBlastCharge_Term(BtlTask *task) {
    EftBlastCharge *w = Blast(task);
    // Matches Init, which sets the state up only when there is a set.
    if (w->set) EftEmit_TermState(State(w));
    if (EftCharSlot_Get1(w->arg.objId) == Port_Addr(task)) EftCharSlot_Clear1(w->arg.objId);
}

// Only marks the task dead; unlike the ki charge it does not kill the parts here, and the state is
// released in Term.
void EftBlastCharge_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }
void EftBlastCharge_Draw(BtlTask *) {}
