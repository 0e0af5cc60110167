// Transformation effect (see battle/effect/eft_transform.h). The task header's `chr` byte is the phase:
// 0 started, 1 waiting for the flash, 2 flashing, 3 after the flash.
#include "battle/effect/eft_transform.h"

#include <cstdio>
#include <cstring>

#include "battle/effect_prims/eft_family.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "port/core/log.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs a fighter's transformation effect as a task under a manager, which loads the emitter sets
// and admits one active effect at a time. Start copies the request and adds the task. Its updates
// choose nodes by kind, step through the flash phases and spawn parts according to the raised
// groups. Flash and End leave flags that a later update acts on, and End also frees the manager
// for the next effect. Group bits last for one update, since PostUpdate clears them.
const BtlTaskCls gEftTransformMgrClass =
    BtlTaskCls_Make(EftTransformMgr_Update, EftTransformMgr_Init, EftTransformMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftTransformClass = BtlTaskCls_Make(EftTransform_Update, EftTransform_Init, EftTransform_Term,
                                                      EftTransform_PostUpdate, EftTransform_Reset, EftTransform_Draw);

namespace {
constexpr f32 kHeightUnit = F32(0x419AD1EC);  // 19.35
constexpr int kStopClass = 5;
constexpr int kParts = 19;
constexpr int kSetEntry[kEftTransformSets] = {402, 426, 448, 449, 459, 486, 508, 535};
// Kinds 1 to 4 share set 1; UpdateNodes and the start of the flash tell them apart.
constexpr int kSetOfKind[kEftTransformKinds] = {0, 1, 1, 1, 1, 2, 3, 4, 5, 6, 7};

EftTransformMgr *sMgr;
BtlTaskList *sList;

EftTransform *Work(BtlTask *t) { return Port_Ptr<EftTransform>(t->work); }
GAddr State(EftTransform *w) { return Port_Addr(w->state); }
GAddr Nodes(EftTransform *w) { return Port_Addr(w->nodes); }

Vec4 NodePos(int objId, int node) {
    Vec4 p;
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}

void SetNode(EftTransform *w, int slot, int node) { EftEmit_SetNode(Nodes(w), slot, node, nullptr); }

// Takes back the tint and mask bit 3 set when the flash began. Both callers test kTfFlashing first
// and clear it afterwards, so this runs once per flash.
void EndFlash(EftTransform *w) {
    StgTint_Start(1, 1, 0);
    BtlCharApi_ObjClearMaskBit3(w->arg.objId);
    const Vec4 at = NodePos(w->arg.objId, 3);
    for (int i = 0; i < 2; i++)
        ScrWarp_Spawn(w->arg.objId, &at, F32(0x3F19999A), F32(0x41200000), F32(0x42480000), F32(0x41200000),
                      F32(0x3ECCCCCD));  // 0.6 s, radius 10, width 50, speed 10, jitter 0.4
}

void UpdateNodes(EftTransform *w) {
    const int obj = w->arg.objId;
    switch (w->arg.kind) {
    case 2:
    case 3: {
        // Kinds 2 and 3 wait for attribute 0x1000 on the fighter or its partner and react to the
        // first one only. The position is taken at that moment and no longer updated. Slot 3 goes
        // with group bit 8, slot 4 with 0x10.
        if (w->flags & kTfEventSeen) break;
        int src = -1;
        if (BtlCharApi_ObjTestAttr(obj, 0x1000)) {
            src = obj;
        } else {
            const int partner = BtlCharApi_GetPartnerObjId(obj);
            if (partner >= 0 && BtlCharApi_ObjTestAttr(partner, 0x1000)) src = partner;
        }
        if (src < 0) break;
        w->flags |= kTfEventSeen;
        w->pos = NodePos(src, 54);
        EftEmit_SetNode(Nodes(w), w->arg.kind == 2 ? 3 : 4, -1, &w->pos);
        w->groups |= w->arg.kind == 2 ? 8 : 0x10;
        break;
    }
    case 5:
        // The sprite toggles on every update that finds the attribute set, so two such updates in
        // a row end where they began.
        if (BtlCharApi_ObjTestAttr(obj, 0x4000)) w->flags ^= kTfSprite;
        w->pos = NodePos(obj, 54);
        break;
    case 6:
        if (BtlCharApi_ObjTestAttr(obj, 0x200)) {
            SetNode(w, 0, BtlCharApi_ObjGetAttrKind(obj, 0x200));
            w->groups |= 1;
        }
        if (BtlCharApi_ObjTestAttr(obj, 0x400)) {
            const int node = BtlCharApi_ObjGetAttrKind(obj, 0x400);
            SetNode(w, 1, node);
            w->groups |= 2;
            // From here on the effect's position follows node 54, and its direction is set against
            // row 2 of the node's matrix.
            w->flags |= kTfFollow54;
            Mtx44 m;
            BtlCharApi_GetNodeMtx(obj, node, &m);
            Vec4 d = m.row[2];
            Vec3_Scale(&d, &d, kMinusOne);
            Vec3_Normalize(&w->dir, &d);
        }
        if (BtlCharApi_ObjTestAttr(obj, 0x1000)) {
            SetNode(w, 3, 46);
            w->groups |= 8;
        }
        if (BtlCharApi_ObjTestAttr(obj, 0x2000)) {
            SetNode(w, 4, BtlCharApi_ObjGetAttrKind(obj, 0x2000));
            w->groups |= 0x10;
        }
        if (w->flags & kTfFollow54) w->pos = NodePos(obj, 54);
        break;
    default: w->pos = NodePos(obj, 3); break;
    }
}

void SpawnParts(EftTransform *w) {
    const u32 mask = EftEmit_PartMask(w->set);
    for (int part = 0; part < kParts; part++) {
        if (!(mask & 1u << part)) continue;
        const int n = EftEmit_PartCount(w->set, part);
        for (int sub = 0; sub < n; sub++) {
            const u32 f = EftEmit_GetFlagsFromMask(w->set, State(w), w->arg.objId, part, sub, w->flags & kTfEnding, 0,
                                                   w->groups);
            if (f)
                EftEmit_Spawn(w->set, State(w), Nodes(w), &w->pos, &w->dir, w->arg.objId, 0, 5, part, sub, f,
                              w->scale);
        }
    }
}
}  // namespace

EftTransformMgr *EftTransform_GetMgr() { return sMgr; }

GAddr EftTransform_GetSet(int kind) {
    if (!sMgr || kind < 0 || kind >= kEftTransformKinds) return 0;
    return Port_Addr(sMgr->set[kSetOfKind[kind]]);
}

// Kinds 2 to 6 begin without group bit 1; UpdateNodes or the flash raises their first group.
int EftTransform_HasStartGroup(int kind) { return kind < 2 || kind > 6; }

void EftTransformMgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftTransformMgr>();
    if (!sMgr) return;
    sList = BtlTask_CreateChildList(task, 2, kEftTransformWork);
    for (int i = 0; i < kEftTransformSets; i++) EftEmit_LoadSet(0, Port_Addr(sMgr->set[i]), 0, 0, 1, kSetEntry[i]);
}

void EftTransformMgr_Update(BtlTask *) {
    if (!sMgr) return;
    for (auto &s : sMgr->set) EftEmit_BeginFrame(Port_Addr(s));
}

void EftTransformMgr_Term(BtlTask *) {
    if (!sMgr) return;
    for (auto &s : sMgr->set) EftEmit_FreeSet(Port_Addr(s));
    EftFamily_FreeRecord(sMgr);
    sList = nullptr;
}

int EftTransform_Start(const EftTransformArg *req) {
    if (!sMgr || !sList || !req || sMgr->busy) return 0;
    if (req->kind < 0 || req->kind >= kEftTransformKinds) {
        static bool said;
        if (!said)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: transformation: kind %d refused\n",
                     req->kind);
        said = true;
        return 0;
    }
    // Static because its address is handed to the task and Init copies from it; a local could be
    // gone by then.
    static EftTransformArg arg;
    arg = *req;
    BtlTask *t = BtlTaskList_AddTail(sList, &gEftTransformClass, Port_Addr(&arg));
    if (!t) return 0;
    sMgr->task = Port_Addr(t);
    return 1;
}

// After End this answers 0, even while the old effect is still finishing.
int EftTransform_OwnedBy(int objId) {
    if (!sMgr || !sMgr->task) return 0;
    return Work(Port_Ptr<BtlTask>(sMgr->task))->arg.objId == objId;
}

// The request stays in flags, so one made during phase 0 is still answered in phase 1. It is
// refused until Init has set busy.
int EftTransform_Flash() {
    if (!sMgr || !sMgr->task || !sMgr->busy) return 0;
    Work(Port_Ptr<BtlTask>(sMgr->task))->flags |= kTfFlashAsked;
    return 1;
}

// Lets go of the manager at once, so a new effect can start while this one plays out its end
// frames. kTfEnded tells Term to leave the manager's fields alone, as they may belong to the newer
// effect by then.
int EftTransform_End() {
    if (!sMgr || !sMgr->task || !sMgr->busy) return 0;
    Work(Port_Ptr<BtlTask>(sMgr->task))->flags |= kTfEnding | kTfEnded;
    sMgr->task = 0;
    sMgr->busy = 0;
    return 1;
}

void EftTransform_Init(BtlTask *task, u32 argAddr) {
    EftTransform *w = Work(task);
    memset(w, 0, sizeof(*w));
    w->arg = *Port_Ptr<EftTransformArg>(argAddr);
    const int obj = w->arg.objId;
    // Scale 1 is a height of 19.35: a height of 38.7 gives 2, while 5 would give 0.26 and is
    // raised to 0.5.
    w->scale = BtlCharApi_GetHeight(obj) / kHeightUnit;
    if (w->scale < kHalf) w->scale = kHalf;
    w->pos = NodePos(obj, 3);
    w->dir = Vec4{};
    w->dir.y = kMinusOne;
    w->dir.w = kOne;
    w->set = EftTransform_GetSet(w->arg.kind);
    EftEmit_InitState(w->set, State(w));
    w->delay = f32::fromInt(10);
    if (EftTransform_HasStartGroup(w->arg.kind)) {
        w->groups |= 1;
        SetNode(w, 0, 3);
    }
    w->pos = NodePos(obj, 3);
    w->flags |= kTfAlive;
    w->endFrames = EftEmit_GetEndFrames(w->set);
    sMgr->busy = 1;
}

void EftTransform_Update(BtlTask *task) {
    EftTransform *w = Work(task);
    const int obj = w->arg.objId;
    // While effects are stopped for this fighter, the phase and both timers stand still; the
    // sprite update and the removal below still run.
    if (!BtlScene_IsEffectStopped(obj, kStopClass)) {
        UpdateNodes(w);
        if (task->chr == 0) {
            task->chr = 1;
        } else if (task->chr == 1) {
            // Kind 6 kills its running parts before the flash, and kind 4 raises an extra group.
            // Stage drawing goes off here and comes back in Term, not when the flash ends.
            if (w->flags & kTfFlashAsked) {
                if (w->arg.kind == 4) {
                    SetNode(w, 3, 3);
                    w->groups |= 8;
                }
                if (w->arg.kind == 6) EftEmit_KillAll(w->set, State(w));
                EftStage_SetDrawOn(0);
                StgTint_Start(1, 0, 0);
                w->flags |= kTfFlashing;
                BtlCharApi_ObjSetMaskBit3(obj);
                task->chr = 2;
            }
        } else if (task->chr == 2) {
            w->timer += kOne;
            // The comparison is strict, so with a delay of 10 the flash ends on the eleventh
            // update of this phase.
            if (w->delay < w->timer) {
                if (w->flags & kTfFlashing) {
                    EndFlash(w);
                    w->flags &= ~kTfFlashing;
                }
                w->flags |= kTfFlashOver;
                task->chr = 3;
            }
        }
        // True for one update only: kTfAfterFlash then keeps the after-flash group from being
        // raised again.
        if ((w->flags & (kTfFlashOver | kTfAfterFlash)) == kTfFlashOver) {
            w->groups |= 2;
            SetNode(w, 1, 3);
            w->flags |= kTfAfterFlash;
        }
        EftEmit_RefreshFixedNodes(obj, Nodes(w));
        SpawnParts(w);
        // Parts may still spawn with the ending flag until endFrames updates have been counted.
        if (w->flags & kTfEnding) {
            w->endTimer += kOne;
            if (w->endFrames <= w->endTimer) w->flags |= kTfFinished;
        }
    }
    if (w->arg.kind == 5) EftStage_UpdateSprite();
    if (w->flags & kTfFinished) BtlTask_SetDead(task);
}

void EftTransform_PostUpdate(BtlTask *task) {
    EftTransform *w = Work(task);
    if (EftEmit_UpdateAlive(w->set, State(w))) w->flags |= kTfAlive;
    else
        w->flags &= ~kTfAlive;
    w->groups = 0;
}

void EftTransform_Draw(BtlTask *task) {
    EftTransform *w = Work(task);
    if (w->arg.kind == 5 && (w->flags & kTfSprite)) EftStage_DrawSprite(&w->pos);
}

void EftTransform_Term(BtlTask *task) {
    EftTransform *w = Work(task);
    // A task removed in mid-flash would otherwise leave the tint and the mask bit on.
    if (w->flags & kTfFlashing) {
        EndFlash(w);
        w->flags &= ~kTfFlashing;
    }
    EftStage_SetDrawOn(1);
    EftEmit_TermState(State(w));
    if (!(w->flags & kTfEnded) && sMgr) {
        sMgr->task = 0;
        sMgr->busy = 0;
    }
}

void EftTransform_Reset(BtlTask *task, u32) {
    EftTransform *w = Work(task);
    // A repeated reset kills the parts only the first time, but marks the task dead again.
    if (!(w->flags & kTfResetDone)) {
        w->flags |= kTfResetDone;
        EftEmit_KillAll(w->set, State(w));
    }
    BtlTask_SetDead(task);
}
