// Body effects (see battle/effect_chara/eft_bodyfx.h): the manager binds set 575 and keeps each
// object's task; an effect follows its owner's node 3, plays the set's parts and ends softly.
#include "battle/effect_chara/eft_bodyfx.h"

#include <cstring>

#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "port/core/pending.h"
#include "vu0/vec.h"

// Plays one particle effect per battle object at a body node. The manager owns the loaded part set
// and a table with one task address per object; a start fills the object's entry and the task's
// Term clears it, so a new effect waits until the old one is gone. Each update places the effect
// from the owner's nodes, refreshes the emit nodes and plays the parts. A stop only sets a flag:
// the task runs on for the set's end frames before it dies.
const BtlTaskCls gEftBodyFxMgrClass =
    BtlTaskCls_Make(EftBodyFxMgr_Update, EftBodyFxMgr_Init, EftBodyFxMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftBodyFxClass = BtlTaskCls_Make(EftBodyFx_Update, EftBodyFx_Init, EftBodyFx_Term,
                                                   EftBodyFx_PostUpdate, EftBodyFx_Reset, EftBodyFx_Draw);

namespace {
constexpr EftFamilyId kFamily = EftFamilyId::BodyFx;
constexpr EftStopType kStopType{4};
constexpr int kSpawnCls = 4;
constexpr int kCentreNode = 3, kAimNode = 46;
constexpr int kMinChars = 2;
constexpr f32 kMinScale = kHalf;
constexpr int kCommon = 1;
constexpr u32 kFirstPhase = 1;

int Count() { return BtlScene_GetCharCount(); }
const EftBodyFxNeighbours kReal = {Count, BtlScene_GetCharScale, BtlCharApi_GetNodePos};
const EftBodyFxNeighbours *sN = &kReal;

// Battle lifetime: the manager's record, null while there is none.
EftBodyFxMgr *sMgr;

// Not constant: the manager's Init writes the capacity from the character count before it opens
// the family.
EftFamilyKind sKind = {&gEftBodyFxClass, 0, sizeof(EftBodyFx), offsetof(EftBodyFx, flags)};

EftBodyFx *Work(BtlTask *t) { return Port_Ptr<EftBodyFx>(t->work); }
GAddr State(EftBodyFx *w) { return Port_Addr(&w->state); }
GAddr Nodes(EftBodyFx *w) { return Port_Addr(&w->nodes); }
GAddr SetOf() { return sMgr ? Port_Addr(&sMgr->set) : 0; }
bool ObjOk(int objId) { return objId >= 0 && objId < kEftBodyFxObjects; }

// Position is node 3, and direction is the unit vector from there to node 46. Both are read afresh
// in each running update, so the effect follows the pose.
void Place(EftBodyFx *w) {
    Vec4 aim;
    sN->nodePos(w->arg.objId, kCentreNode, &w->pos);
    sN->nodePos(w->arg.objId, kAimNode, &aim);
    const Vec4 d{aim.x - w->pos.x, aim.y - w->pos.y, aim.z - w->pos.z, kZero};
    Vec3_Normalize(&w->dir, &d);
    w->dir.w = kOne;
}

void PlayParts(EftBodyFx *w) {
    const u32 types = EftEmit_PartMask(w->set);
    for (int g = 0; g < kEftSetTypes; g++) {
        if (!(types & 1u << g)) continue;
        const int n = EftEmit_PartCount(w->set, g);
        for (int p = 0; p < n; p++) {
            // The phase bits pick which parts may start; the Stop flag is passed too, so that
            // parts can react to the end.
            const u32 f = EftEmit_GetFlagsFromMask(w->set, State(w), w->arg.objId, g, p, w->flags & kEftBodyFxStop, 0,
                                                   static_cast<u32>(w->phase));
            if (f)
                EftEmit_Spawn(w->set, State(w), Nodes(w), &w->pos, &w->dir, w->arg.objId, 0, kSpawnCls, g, p, f,
                              w->scale);
        }
    }
}
}  // namespace

void EftBodyFx_SetNeighboursForTest(const EftBodyFxNeighbours *n) { sN = n ? n : &kReal; }
EftBodyFxMgr *EftBodyFx_GetMgr() { return sMgr; }

// Clamps the count to the allowed range and adds one: 1 character gives 3 tasks, since the lower
// bound is 2.
int EftBodyFx_Capacity(int chars) {
    int n = chars < kMinChars ? kMinChars : chars;
    if (n > kEftBodyFxObjects) n = kEftBodyFxObjects;
    return n + 1;
}

// ---- manager ----

void EftBodyFxMgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftBodyFxMgr>();
    if (!sMgr) return;
    sKind.capacity = static_cast<u16>(EftBodyFx_Capacity(sN->charCount()));
    // The capacity must be in place before this call. If the family cannot open, the record is
    // given back and no part set is loaded.
    if (!EftFamily_Open(kFamily, task, &sKind)) {
        EftFamily_FreeRecord(sMgr);
        return;
    }
    // A pack without a fitting set 575 binds nothing (the set reader says so): no effect starts.
    EftEmit_LoadSet(0, SetOf(), 0, 0, kCommon, kEftBodyFxEntry);
}

void EftBodyFxMgr_Update(BtlTask *) {
    // A set that failed to load has no header and is left alone.
    if (sMgr && sMgr->set.hdr) EftEmit_BeginFrame(SetOf());
}

// Runs before the terms of the effects still listed: they find no manager.
void EftBodyFxMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    // Still reached when Init got no record, so there may be nothing to free. The set lives inside
    // the record and has to be freed before it.
    if (!sMgr) return;
    EftEmit_FreeSet(SetOf());
    EftFamily_FreeRecord(sMgr);
}

// ---- effects ----

int EftBodyFx_Start(int objId, f32 scale) {
    Pending_Note(__func__, 1, objId);
    // An entry still filled refuses the start, also while the earlier effect is playing out its
    // end frames.
    if (!ObjOk(objId) || !sMgr || !sMgr->set.hdr || sMgr->task[objId]) return 0;
    static EftBodyFxArg sArg;  // the init copies it
    sArg = EftBodyFxArg{objId, 0, scale};
    BtlTask *t = EftFamily_Create(kFamily, Port_Addr(&sArg));
    if (!t) return 0;
    sMgr->task[objId] = Port_Addr(t);
    return 1;
}

int EftBodyFx_Stop(int objId) {
    Pending_Note(__func__, 1, objId);
    if (!ObjOk(objId) || !sMgr || !sMgr->task[objId]) return 0;
    BtlTask *t = Port_Ptr<BtlTask>(sMgr->task[objId]);
    // The table holds a bare address, so the task's work, its object id and its alive bit are all
    // checked before the stop is written into it.
    if (!t->work) return 0;
    EftBodyFx *w = Work(t);
    if (w->arg.objId != objId || !(w->flags & kEftBodyFxAlive)) return 0;
    w->flags |= kEftBodyFxStop;
    return 1;
}

void EftBodyFx_Init(BtlTask *task, u32 arg) {
    EftBodyFx *w = static_cast<EftBodyFx *>(EftFamily_ClearWork(&sKind, task));
    if (!w) return;
    // Such a task has no set to play, so it is marked dead before it can count as alive.
    if (!arg || !sMgr) {
        BtlTask_SetDead(task);
        return;
    }
    w->arg = *Port_Ptr<EftBodyFxArg>(arg);
    w->flags |= kEftBodyFxAlive;
    w->scale = sN->charScale(w->arg.objId);
    // Small characters still get a visible effect: a scale of 0.3 is raised to 0.5.
    if (w->scale < kMinScale) w->scale = kMinScale;
    Place(w);
    w->set = SetOf();
    EftEmit_InitState(w->set, State(w));
    // Lets the first-phase parts start; PostUpdate clears it again.
    w->phase |= kFirstPhase;
    EftEmit_SetNode(Nodes(w), 0, kCentreNode, nullptr);
    w->flags |= kEftBodyFxLive;
    w->endLife = EftEmit_GetEndFrames(w->set);
    EftFamily_TagOwner(task, w->arg.objId);
}

void EftBodyFx_Update(BtlTask *task) {
    EftBodyFx *w = Work(task);
    // While the owner's effects stand still, a stop waits: the end frames do not count.
    if (!EftFamily_IsStopped(w->arg.objId, kStopType)) {
        Place(w);
        EftEmit_RefreshFixedNodes(w->arg.objId, Nodes(w));
        PlayParts(w);
        if (w->flags & kEftBodyFxStop) {
            // With 10 end frames, the tenth running update after the stop sets End, and the task
            // is marked dead in that same update.
            w->endTime = w->endTime + kOne;
            if (w->endLife <= w->endTime) w->flags |= kEftBodyFxEnd;
        }
    }
    if (w->flags & kEftBodyFxEnd) BtlTask_SetDead(task);
}

void EftBodyFx_PostUpdate(BtlTask *task) {
    EftBodyFx *w = Work(task);
    // The first call only sets the posted bit, so the first phase survives it; the second call
    // clears the phase. Clearing it at once could end the phase before an Update had used it.
    if (w->flags & kEftBodyFxPosted) {
        w->phase = 0;
        if (EftEmit_UpdateAlive(w->set, State(w)))
            w->flags |= kEftBodyFxLive;
        else
            w->flags &= ~kEftBodyFxLive;
    }
    w->flags |= kEftBodyFxPosted;
}

void EftBodyFx_Reset(BtlTask *task, u32) {
    EftBodyFx *w = Work(task);
    // Guards against killing the parts a second time if the reset is repeated.
    if (!(w->flags & kEftBodyFxKilled)) {
        w->flags |= kEftBodyFxKilled;
        EftEmit_KillAll(w->set, State(w));
    }
    BtlTask_SetDead(task);
}

void EftBodyFx_Term(BtlTask *task) {
    EftBodyFx *w = Work(task);
    EftEmit_TermState(State(w));
    // arg stays readable after this, which the table lookup below needs. The entry is cleared only
    // if it still names this task.
    w->flags = 0;
    // A new start for the object waits until here.
    if (sMgr && ObjOk(w->arg.objId) && sMgr->task[w->arg.objId] == Port_Addr(task)) sMgr->task[w->arg.objId] = 0;
}

void EftBodyFx_Draw(BtlTask *) {}
