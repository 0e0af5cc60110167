// Rush bursts and chara effects (see battle/effect_chara/eft_chara_fx.h).
#include "battle/effect_chara/eft_chara_fx.h"

#include <cstring>

#include "battle/effect/eft_char_slot.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "eft_kind_local.h"
#include "port/core/pending.h"
#include "vu0/vec.h"

// Runs two emitter-driven effects as battle tasks: a burst that starts on a requested node and
// direction, and an effect whose nodes depend on the fighter's character. A start copies the
// request into a static, adds a task to the object's list and stores the task's address in a
// character slot. Stop and stage requests find the task through that slot and set flag bits, which
// the next unstopped Update acts on. Update re-reads the nodes and runs the spawn step; PostUpdate
// then clears the phase bits so that a phase is not announced again. Term gives the slot up if it
// still names the ending task.
const BtlTaskCls gEftRushBurstMgrClass =
    BtlTaskCls_Make(EftRushBurstMgr_Update, EftRushBurstMgr_Init, EftRushBurstMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftRushBurstClass = BtlTaskCls_Make(EftRushBurst_Update, EftRushBurst_Init, EftRushBurst_Term,
                                                      EftRushBurst_PostUpdate, EftRushBurst_Reset, EftRushBurst_Draw);
const BtlTaskCls gEftCharaFxMgrClass =
    BtlTaskCls_Make(EftCharaFxMgr_Update, EftCharaFxMgr_Init, EftCharaFxMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftCharaFxClass = BtlTaskCls_Make(EftCharaFx_Update, EftCharaFx_Init, EftCharaFx_Term,
                                                    EftCharaFx_PostUpdate, EftCharaFx_Reset, EftCharaFx_Draw);

namespace {
constexpr int kRushCls = 3, kCharaFxCls = 6;  // spawn classes
constexpr int kRushStopKind = 3, kCharaFxStopKind = 6;
constexpr u32 kStartPhase = 1, kStage2Phase = 2;

// The characters with a chara effect and their nodes: followed node, direction from nodeA to nodeB.
struct CharaNodes {
    s32 chara, node, nodeA, nodeB;
};
constexpr s32 kPairChara = 55, kDoubleChara = 153;
// For example, chara 153 follows node 61 and points from node 61 towards node 62. EftCharaFx_Init
// copies the matching row into the work.
constexpr CharaNodes kCharaNodes[] = {{kPairChara, 56, 55, 56}, {152, 116, 116, 117}, {kDoubleChara, 61, 61, 62}};
constexpr f32 kPairOffset = F32(0x3FC00000);  // 1.5 either side of the node
constexpr f32 kTwo = F32(0x40000000);

EftRushBurst *Rush(BtlTask *t) { return Port_Ptr<EftRushBurst>(t->work); }
EftCharaFx *Fx(BtlTask *t) { return Port_Ptr<EftCharaFx>(t->work); }
GAddr Nodes(EftRushBurst *w) { return Port_Addr(&w->nodes); }
GAddr Nodes(EftCharaFx *w) { return Port_Addr(&w->nodes); }
GAddr State(EftRushBurst *w) { return Port_Addr(&w->state); }
GAddr State(EftCharaFx *w, int i) { return Port_Addr(&w->state[i]); }

// xyz normalised, w 1.0.
Vec4 Unit(Vec4 v) {
    // v is a copy, so the caller's vector keeps its own w. The result's w is set again below, so
    // it is 1.0 whatever the normalise leaves there.
    v.w = kOne;
    Vec4 out;
    Vec3_Normalize(&out, &v);
    out.w = kOne;
    return out;
}

// Null when slot 2 gives no task for this class. Stage2 and Stop go through here, so they reach
// the burst that the slot names and no older one.
EftRushBurst *LiveRush(int objId) {
    BtlTask *t = eft_kind::SlotTask(EftCharSlot_Get2(objId), &gEftRushBurstClass);
    return t ? Rush(t) : nullptr;
}
EftCharaFx *LiveFx(int objId) {
    BtlTask *t = eft_kind::SlotTask(EftCharSlot_Get3(objId), &gEftCharaFxClass);
    return t ? Fx(t) : nullptr;
}

// Puts both positions on the followed node and takes the direction as nodeB minus nodeA. Update
// calls it before applying the pair offset, so the offset starts from the node again and does not
// build up from update to update.
void AimFx(EftCharaFx *w) {
    const int obj = w->arg.objId;
    w->pos[0] = w->pos[1] = eft_kind::NodePos(obj, w->node);
    const Vec4 a = eft_kind::NodePos(obj, w->nodeA), b = eft_kind::NodePos(obj, w->nodeB);
    Vec4 d;
    Vec3_Sub(&d, &b, &a);
    w->dir = Unit(d);
}
}  // namespace

// ---- managers ----

void EftRushBurstMgr_Init(BtlTask *task, u32 arg) {
    eft_kind::MgrInit(task, arg, kEftRushBurstEntry, kEftRushBurstCap, sizeof(EftRushBurst), -1);
}
void EftRushBurstMgr_Update(BtlTask *task) { eft_kind::MgrUpdate(task); }
void EftRushBurstMgr_Term(BtlTask *task) { eft_kind::MgrTerm(task); }
void EftCharaFxMgr_Init(BtlTask *task, u32 arg) {
    eft_kind::MgrInit(task, arg, kEftCharaFxEntry, kEftCharaFxCap, sizeof(EftCharaFx), -1);
}
void EftCharaFxMgr_Update(BtlTask *task) { eft_kind::MgrUpdate(task); }
void EftCharaFxMgr_Term(BtlTask *task) { eft_kind::MgrTerm(task); }

// ---- rush burst ----

// A second start while one runs starts another; slot 2 names the newer one.
void EftRushBurst_Start(const EftRushBurstArg *req) {
    // Init reads the request through a game address, so it is copied here first. All bursts share
    // this one buffer: Init has to take its own copy before another start overwrites it.
    static EftRushBurstArg sArg;
    if (!req) return;
    // The fighters' requests are noted (as the shot requests are) so tests read their stream.
    Pending_Note(__func__, 2, req->objId, req->node);
    BtlTaskList *list = EftKind_GetList(req->objId, kEftRushBurstKind);
    if (!list) return;
    sArg = *req;
    // The slot changes only when a task was made; a failed add leaves it naming the earlier burst.
    if (BtlTask *t = BtlTaskList_AddTail(list, &gEftRushBurstClass, Port_Addr(&sArg)))
        EftCharSlot_Set2(req->objId, Port_Addr(t));
}

int EftRushBurst_Stage2(int objId) {
    Pending_Note(__func__, 1, objId);
    EftRushBurst *w = LiveRush(objId);
    // The active bit is set in Init and cleared in Term, so a request outside that span returns 0.
    if (!w || !(w->flags & kEftRushActive)) return 0;
    w->flags |= kEftRushStage2Asked;
    return 1;
}

int EftRushBurst_Stop(int objId) {
    Pending_Note(__func__, 1, objId);
    EftRushBurst *w = LiveRush(objId);
    if (!w || !(w->flags & kEftRushActive)) return 0;
    // Only marks the burst. Update keeps running the spawn step with the ending bit set until the
    // set's end frames have passed.
    w->flags |= kEftRushStop;
    return 1;
}

void EftRushBurst_Init(BtlTask *task, u32 arg) {
    EftRushBurst *w = Rush(task);
    // Fetched before the clear and stored after it, because the memset wipes the whole work,
    // w->set included.
    const GAddr set = eft_kind::ParentSet(task);
    memset(w, 0, sizeof *w);
    w->arg = *Port_Ptr<EftRushBurstArg>(arg);
    w->flags |= kEftRushActive;
    w->scale = w->arg.scale;
    w->pos = eft_kind::NodePos(w->arg.objId, w->arg.node);
    w->dir = Unit(w->arg.dir);
    w->set = set;
    EftEmit_InitState(w->set, State(w));
    w->phase |= kStartPhase;
    EftEmit_SetNode(Nodes(w), 0, w->arg.node, nullptr);
    // The number of updates the burst stays alive once it has been stopped; before a stop it is
    // not looked at.
    w->life = EftEmit_GetEndFrames(w->set);
    BtlTask_SetOwnerTag(task, eft_kind::OwnerTag(w->arg.objId));
}

void EftRushBurst_Update(BtlTask *task) {
    EftRushBurst *w = Rush(task);
    const int obj = w->arg.objId;
    if (!BtlScene_IsEffectStopped(obj, kRushStopKind)) {
        // True only with the request bit set and the done bit clear, so stage 2 is entered once
        // however often it is asked for. A request made while the effect is held stopped waits in
        // the flags.
        if ((w->flags & (kEftRushStage2Asked | kEftRushStage2Done)) == kEftRushStage2Asked) {
            w->phase |= kStage2Phase;
            EftEmit_SetNode(Nodes(w), 1, w->arg.node, nullptr);
            w->flags |= kEftRushStage2Done;
        }
        w->pos = eft_kind::NodePos(obj, w->arg.node);
        // Comes after the stage 2 block so that a node entered there is refreshed before the spawn
        // step uses it.
        EftEmit_RefreshFixedNodes(obj, Nodes(w));
        EftKind_SpawnStep(w->set, State(w), Nodes(w), &w->pos, &w->dir, obj, kRushCls, w->flags & kEftRushStop,
                          w->phase, w->scale);
        if (w->flags & kEftRushStop) {
            // Counting starts in the first update that sees the stop. With a life of 30 the timer
            // reads 1 there and 30 in the thirtieth such update, which ends the task; a life of 0
            // ends it at once. Updates held by the stop gate do not count.
            w->timer = w->timer + kOne;
            if (w->timer >= w->life) w->flags |= kEftRushEnd;
        }
    }
    if (w->flags & kEftRushEnd) BtlTask_SetDead(task);
}

void EftRushBurst_PostUpdate(BtlTask *task) {
    EftRushBurst *w = Rush(task);
    // The first call only sets the flag. The start phase set in Init therefore survives a
    // PostUpdate that comes before the first Update, and is cleared by the second call.
    if (w->flags & kEftRushFirstPost) {
        EftEmit_UpdateAlive(w->set, State(w));
        w->phase = 0;
    }
    w->flags |= kEftRushFirstPost;
}

void EftRushBurst_Term(BtlTask *task) {
    EftRushBurst *w = Rush(task);
    EftEmit_TermState(State(w));
    w->flags = 0;
    // An older burst ending leaves the slot to the newer one.
    if (EftCharSlot_Get2(w->arg.objId) == Port_Addr(task)) EftCharSlot_Clear2(w->arg.objId);
}

void EftRushBurst_Reset(BtlTask *task, u32) {
    EftRushBurst *w = Rush(task);
    // The flag keeps a repeated reset from killing the parts twice; marking the task dead again is
    // done each time.
    if (!(w->flags & kEftRushResetDone)) {
        w->flags |= kEftRushResetDone;
        EftEmit_KillAll(w->set, State(w));
    }
    BtlTask_SetDead(task);
}

void EftRushBurst_Draw(BtlTask *) {}

// ---- chara effect ----

int EftCharaFx_Start(const EftCharaFxArg *req) {
    static EftCharaFxArg sArg;
    if (!req) return 0;
    Pending_Note(__func__, 1, req->objId);
    // One effect per object: a filled slot 3 refuses the start, unlike the rush burst. Term
    // empties the slot and so allows the next start.
    if (EftCharSlot_Get3(req->objId)) return 0;
    BtlTaskList *list = EftKind_GetList(req->objId, kEftCharaFxKind);
    if (!list) return 0;
    sArg = *req;
    BtlTask *t = BtlTaskList_AddTail(list, &gEftCharaFxClass, Port_Addr(&sArg));
    if (!t) return 0;
    EftCharSlot_Set3(req->objId, Port_Addr(t));
    return 1;
}

int EftCharaFx_Stop(int objId) {
    Pending_Note(__func__, 1, objId);
    EftCharaFx *w = LiveFx(objId);
    if (!w || !(w->flags & kEftCharaFxActive)) return 0;
    w->flags |= kEftCharaFxStop;
    return 1;
}

void EftCharaFx_Init(BtlTask *task, u32 arg) {
    EftCharaFx *w = Fx(task);
    const GAddr set = eft_kind::ParentSet(task);
    memset(w, 0, sizeof *w);
    w->set = set;
    w->arg = *Port_Ptr<EftCharaFxArg>(arg);
    w->flags |= kEftCharaFxActive;
    w->scale = w->arg.scale;
    const int obj = w->arg.objId;
    const int chara = BtlCharApi_GetChara(obj);
    // A character that is not in the table keeps all three nodes at 0 from the memset.
    for (const CharaNodes &c : kCharaNodes) {
        if (c.chara != chara) continue;
        w->node = c.node, w->nodeA = c.nodeA, w->nodeB = c.nodeB;
    }
    // A requested scale of 1.0 becomes 2.0 for chara 153; the other characters use the request as
    // it is.
    if (chara == kDoubleChara) w->scale = w->scale * kTwo;
    if (chara == kPairChara) {
        w->flags |= kEftCharaFxPair;
        w->offset = kPairOffset;
    }
    // Needs arg and the three nodes, so it has to follow the table lookup.
    AimFx(w);
    EftEmit_InitState(w->set, State(w, 0));
    // The second state is set up for single effects too, because PostUpdate, Reset and Term work
    // on both states without testing the pair flag.
    EftEmit_InitState(w->set, State(w, 1));
    w->phase |= kStartPhase;
    EftEmit_SetNode(Nodes(w), 0, w->node, nullptr);
    w->life = EftEmit_GetEndFrames(w->set);
    BtlTask_SetOwnerTag(task, eft_kind::OwnerTag(obj));
}

void EftCharaFx_Update(BtlTask *task) {
    EftCharaFx *w = Fx(task);
    const int obj = w->arg.objId;
    if (!BtlScene_IsEffectStopped(obj, kCharaFxStopKind)) {
        AimFx(w);
        EftEmit_RefreshFixedNodes(obj, Nodes(w));
        const bool pair = w->flags & kEftCharaFxPair;
        if (pair) {
            // The emitters sit either side of the node along its x axis.
            Mtx44 m;
            BtlCharApi_GetNodeMtx(obj, w->node, &m);
            // Normalising the matrix row makes the offset a plain distance, whatever scale the
            // matrix carries. Emitter 0 ends up 1.5 along the axis and emitter 1 at 1.5 the other
            // way, 3.0 apart.
            Vec4 d = Unit(m.row[0]);
            Vec3_Scale(&d, &d, w->offset);
            Vec3_Add(&w->pos[0], &w->pos[0], &d);
            Vec3_Sub(&w->pos[1], &w->pos[1], &d);
        }
        const int ending = w->flags & kEftCharaFxStop;
        EftKind_SpawnStep(w->set, State(w, 0), Nodes(w), &w->pos[0], &w->dir, obj, kCharaFxCls, ending, w->phase,
                          w->scale);
        if (pair)
            EftKind_SpawnStep(w->set, State(w, 1), Nodes(w), &w->pos[1], &w->dir, obj, kCharaFxCls, ending,
                              w->phase, w->scale);
        // A stop removes the parts and ends the effect in this update.
        if (w->flags & kEftCharaFxStop) {
            w->flags |= kEftCharaFxEnd;
            // Reset sets and tests the same flag, so the parts are killed once whichever of the
            // two comes first.
            if (!(w->flags & kEftCharaFxKilled)) {
                w->flags |= kEftCharaFxEnd | kEftCharaFxKilled;
                EftEmit_KillAll(w->set, State(w, 0));
                EftEmit_KillAll(w->set, State(w, 1));
            }
        }
    }
    if (w->flags & kEftCharaFxEnd) BtlTask_SetDead(task);
}

void EftCharaFx_PostUpdate(BtlTask *task) {
    EftCharaFx *w = Fx(task);
    if (w->flags & kEftCharaFxFirstPost) {
        EftEmit_UpdateAlive(w->set, State(w, 0));
        EftEmit_UpdateAlive(w->set, State(w, 1));
        w->phase = 0;
    }
    w->flags |= kEftCharaFxFirstPost;
}

void EftCharaFx_Reset(BtlTask *task, u32) {
    EftCharaFx *w = Fx(task);
    if (!(w->flags & kEftCharaFxKilled)) {
        w->flags |= kEftCharaFxKilled;
        EftEmit_KillAll(w->set, State(w, 0));
        EftEmit_KillAll(w->set, State(w, 1));
    }
    BtlTask_SetDead(task);
}

void EftCharaFx_Term(BtlTask *task) {
    EftCharaFx *w = Fx(task);
    EftEmit_TermState(State(w, 0));
    EftEmit_TermState(State(w, 1));
    w->flags = 0;
    // The slot is compared first so that a task it does not name cannot empty it.
    if (EftCharSlot_Get3(w->arg.objId) == Port_Addr(task)) EftCharSlot_Clear3(w->arg.objId);
}

void EftCharaFx_Draw(BtlTask *) {}
