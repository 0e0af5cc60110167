// The absorb effect (see battle/effect_sets/eft_absorb.h).
#include "battle/effect_sets/eft_absorb.h"

#include <cstring>

#include "battle/effect/eft_char_slot.h"
#include "battle/effect_chara/eft_charge.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "port/core/pending.h"
#include "vu0/vec.h"

// Runs a fighter's absorb effect, from its manager down to the effect tasks. The manager binds the
// fighter's part set and registers a child list, to which both start calls add effect tasks. A
// task copies the manager's model address at Init, then each Update places its spawn points and
// steps the parts, and PostUpdate checks whether parts still live. The plain variant is held in
// the fighter's slot, which limits it to one and lets EftAbsorb_Stop find it; the hands variant is
// not held there and stops itself.
const BtlTaskCls gEftAbsorbMgrClass =
    BtlTaskCls_Make(EftAbsorbMgr_Update, EftAbsorbMgr_Init, EftAbsorbMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftAbsorbClass = BtlTaskCls_Make(EftAbsorb_Update, EftAbsorb_Init, EftAbsorb_Term,
                                                   EftAbsorb_PostUpdate, EftAbsorb_Reset, EftAbsorb_Nop);

namespace {
constexpr int kSpawnCls = 3, kStopKind = 3;
constexpr int kCoreNode = 54;
// The hands variant: each hand and the forearm node behind it (the direction runs from it).
constexpr int kHandA = 21, kArmA = 20, kHandB = 35, kArmB = 34;
constexpr int kAbsorbAttr = 0x400;  // the object's attribute that opens the node-54 parts

EftAbsorb *Work(BtlTask *t) { return Port_Ptr<EftAbsorb>(t->work); }
GAddr Inst(EftAbsorb *w, int i) { return Port_Addr(&w->inst[i]); }
GAddr Nodes(EftAbsorb *w) { return Port_Addr(&w->nodes); }

Vec4 NodePos(int objId, int node) {
    Vec4 p{};
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}
// (a - b) normalised, w 1.0.
Vec4 DirFrom(const Vec4 &a, const Vec4 &b) {
    // For a = (3, 0, 4) and b at the origin the result is (0.6, 0, 0.8) with w 1.
    Vec4 d, out;
    Vec3_Sub(&d, &a, &b);
    d.w = kOne;
    Vec3_Normalize(&out, &d);
    out.w = kOne;
    return out;
}

// Runs at Init and again on each unstopped update, so both spawn points and directions follow the
// moving arms. The mask bit has to be set again each time because PostUpdate clears the mask.
void PlaceHands(EftAbsorb *w) {
    const int obj = w->owner.objId;
    w->pos[0] = NodePos(obj, kHandA);
    w->pos[1] = NodePos(obj, kHandB);
    w->mask |= kEftAbsorbMaskHands;
    EftEmit_SetNode(Nodes(w), 1, kCoreNode, nullptr);
    w->dir[0] = DirFrom(w->pos[0], NodePos(obj, kArmA));
    w->dir[1] = DirFrom(w->pos[1], NodePos(obj, kArmB));
}

// The part walk of one playback state at one spawn position.
void DrawOne(EftAbsorb *w, int i) {
    EftKind_SpawnStep(w->model, Inst(w, i), Nodes(w), &w->pos[i], &w->dir[i], w->owner.objId, kSpawnCls,
                      w->flags & kEftAbsorbStop, w->mask, w->scale);
}

BtlTask *Add(const EftAbsorbOwner *owner, int hands) {
    // The argument is handed over by address, so it lives in static storage rather than on this
    // call's stack. The next Add overwrites it, which is why Init copies the fields it needs.
    static EftAbsorbArg sArg;
    BtlTaskList *list = EftKind_GetList(owner->objId, kEftAbsorbKind);
    if (!list) return nullptr;
    sArg = {*owner, hands};
    return BtlTaskList_AddTail(list, &gEftAbsorbClass, Port_Addr(&sArg));
}

EftAbsorb *Running(int objId) {
    const GAddr t = EftCharSlot_GetAbsorb(objId);
    if (!t) return nullptr;
    BtlTask *task = Port_Ptr<BtlTask>(t);
    // The slot holds a bare task address, so the class is checked before its work is read as an
    // EftAbsorb.
    return task->cls == Port_Addr(&gEftAbsorbClass) && task->work ? Work(task) : nullptr;
}
}  // namespace

// ---- manager ----

void EftAbsorbMgr_Init(BtlTask *task, u32 arg) {
    // The argument points at two words: the fighter, then the effect kind its list is registered
    // under.
    const s32 *a = Port_Ptr<s32>(arg);
    const int chr = a[0], kind = a[1];
    auto *m = Port_Ptr<EftAbsorbMgr>(task->work);
    m->model = 0;
    if (EftAbsorbModel *md = EftFamily_NewRecord<EftAbsorbModel>()) {
        // A fighter without the entry keeps an empty set: its effects run and spawn nothing.
        md->pack = EftKind_BindCharSet(chr, kEftAbsorbEntry, Port_Addr(&md->model));
        m->model = Port_Addr(md);
    }
    // The list is made even when no record could be allocated; effects then start with model 0.
    EftKind_SetList(chr, kind, BtlTask_CreateChildList(task, kEftAbsorbCap, sizeof(EftAbsorb)));
}

void EftAbsorbMgr_Update(BtlTask *task) {
    const GAddr r = Port_Ptr<EftAbsorbMgr>(task->work)->model;
    if (r && Port_Ptr<EftAbsorbModel>(r)->pack) EftEmit_BeginFrame(r);
}

void EftAbsorbMgr_Term(BtlTask *task) {
    auto *m = Port_Ptr<EftAbsorbMgr>(task->work);
    if (!m->model) return;
    auto *md = Port_Ptr<EftAbsorbModel>(m->model);
    // Back to the slot the record and the set's arrays came from, whichever is current.
    const int cur = BtlPool_GetCurrent();
    BtlPool_SetCurrent(md->slot);
    if (md->pack) EftEmit_FreeSet(Port_Addr(&md->model));
    BtlPool_Free(md->slot, m->model);
    BtlPool_SetCurrent(cur);
    // With the address cleared, a repeated Term returns early instead of freeing the record twice.
    m->model = 0;
}

// ---- control ----

int EftAbsorb_Start(const EftAbsorbOwner *owner) {
    if (!owner) return 0;
    // The fighters' requests are noted (as the shot requests are) so tests read their stream.
    Pending_Note(__func__, 1, owner->objId);
    // The slot stays taken until the effect's Term, so a new start is refused while a stopped
    // effect is still running out.
    if (EftCharSlot_GetAbsorb(owner->objId)) return 0;
    BtlTask *t = Add(owner, 0);
    if (!t) return 0;
    EftCharSlot_SetAbsorb(owner->objId, Port_Addr(t));
    return 1;
}

int EftAbsorb_Stop(int objId) {
    Pending_Note(__func__, 1, objId);
    EftAbsorb *w = Running(objId);
    if (!w || !(w->flags & kEftAbsorbAlive)) return 0;
    // Only marks the effect: Update passes the flag to the spawn step and begins counting towards
    // the end. A second call while it is still alive also returns 1 and does not restart the
    // count.
    w->flags |= kEftAbsorbStop;
    return 1;
}

BtlTask *EftAbsorb_StartHands(const EftAbsorbOwner *owner) {
    if (!owner) return nullptr;
    Pending_Note(__func__, 1, owner->objId);
    return Add(owner, 1);
}

// ---- effect ----

void EftAbsorb_Init(BtlTask *task, u32 arg) {
    EftAbsorb *w = Work(task);
    const BtlTask *mgr = BtlTask_GetParent(task);
    // Without a parent or its work the model is 0.
    const GAddr model = mgr && mgr->work ? Port_Ptr<EftAbsorbMgr>(mgr->work)->model : 0;
    memset(w, 0, sizeof *w);
    const EftAbsorbArg *a = Port_Ptr<EftAbsorbArg>(arg);
    w->owner = a->owner;
    w->hands = a->hands;
    w->scale = a->owner.scale;
    w->flags |= kEftAbsorbAlive;
    w->model = model;  // the set leads the record
    // Both playback states are set up even for the plain variant, which draws only the first, so
    // Reset and Term can treat the two alike.
    EftEmit_InitState(w->model, Inst(w, 0));
    EftEmit_InitState(w->model, Inst(w, 1));
    w->flags |= kEftAbsorbPartsAlive;
    // The number of updates the effect lasts after its stop, compared with the timer in Update.
    w->life = EftEmit_GetEndFrames(w->model);
    BtlTask_SetOwnerTag(task, w->owner.objId != 0 ? kBtlTaskTagSide1 : kBtlTaskTagSide0);
    if (w->hands) {
        PlaceHands(w);
    } else {
        w->pos[0] = NodePos(w->owner.objId, kCoreNode);
        w->dir[0] = Vec4{kZero, kMinusOne, kZero, kOne};
        w->mask |= kEftAbsorbMaskNode54;
        EftEmit_SetNode(Nodes(w), 0, kCoreNode, nullptr);
    }
}

void EftAbsorb_Update(BtlTask *task) {
    EftAbsorb *w = Work(task);
    const int obj = w->owner.objId;
    // While effects are stopped for this fighter nothing moves, spawns or counts, so the run-out
    // is prolonged by the length of the pause.
    if (!BtlScene_IsEffectStopped(obj, kStopKind)) {
        if (w->hands) {
            PlaceHands(w);
        } else {
            w->pos[0] = NodePos(obj, kCoreNode);
            // PostUpdate clears the mask from its second call on, so the bit Init set lasts only
            // until then. Afterwards it is present just for updates in which the fighter has the
            // attribute.
            if (BtlCharApi_ObjTestAttr(obj, kAbsorbAttr)) {
                w->mask |= kEftAbsorbMaskNode54;
                EftEmit_SetNode(Nodes(w), 0, kCoreNode, nullptr);
            }
        }
        EftEmit_RefreshFixedNodes(obj, Nodes(w));
        DrawOne(w, 0);
        if (w->hands) DrawOne(w, 1);
        if (w->flags & kEftAbsorbStop) {
            // The timer starts at 0 and moves only after a stop: with a life of 30, the thirtieth
            // counted update sets the finished flag and the task is marked dead in that same
            // update.
            w->timer = w->timer + kOne;
            if (w->timer >= w->life) w->flags |= kEftAbsorbFinished;
        }
    }
    if (w->flags & kEftAbsorbFinished) BtlTask_SetDead(task);
}

// From the second call on: the hands variant stops once its parts are gone.
void EftAbsorb_PostUpdate(BtlTask *task) {
    EftAbsorb *w = Work(task);
    if (w->flags & kEftAbsorbFirstPost) {
        // State 0 decides for the whole effect. When its parts are gone, the hands variant gets
        // the stop flag and runs out through Update; the plain variant only loses its parts flag
        // and keeps running, since it may spawn again until EftAbsorb_Stop is called.
        if (EftEmit_UpdateAlive(w->model, Inst(w, 0))) w->flags |= kEftAbsorbPartsAlive;
        else if (w->hands)
            w->flags |= kEftAbsorbStop;
        else
            w->flags &= ~kEftAbsorbPartsAlive;
        w->mask = 0;
    }
    w->flags |= kEftAbsorbFirstPost;
}

void EftAbsorb_Reset(BtlTask *task, u32) {
    EftAbsorb *w = Work(task);
    // The flag makes the kill happen once however often Reset is called, while the task is marked
    // dead each time.
    if (!(w->flags & kEftAbsorbResetDone)) {
        w->flags |= kEftAbsorbResetDone;
        EftEmit_KillAll(w->model, Inst(w, 0));
        EftEmit_KillAll(w->model, Inst(w, 1));
    }
    BtlTask_SetDead(task);
}

void EftAbsorb_Term(BtlTask *task) {
    EftAbsorb *w = Work(task);
    EftEmit_TermState(Inst(w, 0));
    EftEmit_TermState(Inst(w, 1));
    w->flags = 0;
    // The address comparison keeps a task from clearing a slot that holds another one. The hands
    // variant never took the slot, so it leaves it alone.
    if (!w->hands && EftCharSlot_GetAbsorb(w->owner.objId) == Port_Addr(task)) EftCharSlot_ClearAbsorb(w->owner.objId);
}

void EftAbsorb_Nop(BtlTask *) {}
