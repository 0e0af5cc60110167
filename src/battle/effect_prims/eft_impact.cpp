// Hit impacts (see battle/effect_prims/eft_impact.h): the manager with its 14 sets, the spawn
// requests, and the impact that plays its set at the point of contact.
#include "battle/effect_prims/eft_impact.h"

#include <cstddef>
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_scene.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "vu0/vec.h"

const BtlTaskCls gEftImpactMgrClass =
    BtlTaskCls_Make(EftImpactMgr_Update, EftImpactMgr_Init, EftImpactMgr_Term, nullptr, EftImpactMgr_Reset, nullptr);
const BtlTaskCls gEftImpactClass =
    BtlTaskCls_Make(EftImpact_Update, EftImpact_Init, EftImpact_Term, EftImpact_PostUpdate, EftImpact_Reset, nullptr);

namespace {
constexpr EftFamilyKind kKind = {&gEftImpactClass, kEftImpactCapacity, sizeof(EftImpactWork),
                                 offsetof(EftImpactWork, flags)};
constexpr EftFamilyId kFamily = EftFamilyId::Impact;
constexpr EftStopType kStopType{2};
constexpr int kPartTypes = kEftSetTypes;
constexpr int kSpawnCls = kEftEmitClsUntagged;  // the parts end with the impact, not the owner

constexpr int kHitEntry[kEftImpactHitSets] = {12, 32, 37, 76, 102, 115};
constexpr int kBlastEntry[kEftImpactBlastSets] = {136, 145, 164, 185, 242, 282, 311, 344};

// Set by id: hits 4..16 and blasts 1..12 have their own sets, every other id plays set 0.
constexpr u8 kHitSet[kEftImpactMaskIds] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 4, 5, 5};
constexpr u8 kBlastSet[kEftImpactMaskIds] = {0, 1, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0, 0, 0, 0};
constexpr u8 kHitMask[kEftImpactMaskIds] = {0x01, 0x01, 0x08, 0x10, 0x01, 0x02, 0x08, 0x01, 0x02,
                                            0x08, 0x10, 0x01, 0x02, 0x08, 0x01, 0x01, 0x02};
constexpr u8 kBlastMask[kEftImpactMaskIds] = {0x01, 0x01, 0x01, 0x01, 0x02, 0x01, 0x02, 0x01, 0x02,
                                              0x01, 0x02, 0x01, 0x02, 0x00, 0x00, 0x28, 0x03};

constexpr f32 kMinOwnerScale = F32(0x3F333333);  // 0.7
constexpr f32 kHitScale = F32(0x3F400000);       // 0.75
constexpr f32 kSmallHitScale = F32(0x3F999999);  // 1.2: id 1's extra size
constexpr int kSmallHitId = 1;
constexpr u8 kGroups = 2, kNoGroup = 0xFF;

constexpr EftImpactNeighbours kReal = {BtlScene_IsTimeStopped, BtlScene_GetCharScale};
const EftImpactNeighbours *sN = &kReal;
void (*sBlastHook)(const EftImpactArg *, f32, f32);

// Battle lifetime: the manager's record, null while there is none.
EftImpactMgr *sMgr;

EftImpactWork *Work(BtlTask *t) { return Port_Ptr<EftImpactWork>(t->work); }
GAddr State(EftImpactWork *w) { return Port_Addr(&w->state); }
GAddr Nodes(EftImpactWork *w) { return Port_Addr(&w->nodes); }

// Task arguments are game addresses: the copy lives in the program image until the init reads it.
int Spawn(EftImpactGroup group, const EftImpactArg *arg, f32 scale, f32 rise) {
    if (!arg) return 0;
    static EftImpactInit init;
    init = EftImpactInit{};
    init.group = static_cast<s32>(group);
    init.scale = scale;
    init.rise = rise;
    init.arg = *arg;
    return EftFamily_Create(kFamily, Port_Addr(&init)) ? 1 : 0;
}

// The fighters' record has the impact argument's layout.
static_assert(sizeof(FxPosArg) == sizeof(EftImpactArg) && offsetof(FxPosArg, kind) == offsetof(EftImpactArg, id) &&
              offsetof(FxPosArg, objId) == offsetof(EftImpactArg, objId));
EftImpactArg FromFighter(const FxPosArg *r) {
    EftImpactArg a;
    std::memcpy(&a, r, sizeof a);
    return a;
}

// A hit without a scale of its own takes it from its owner: fighters 0 and 1 their own, anyone
// else fighter 0's; never under 0.7, times 0.75, and id 1 a fifth larger again.
f32 OwnerScale(int objId, int id) {
    f32 s = sN->charScale(objId == 0 || objId == 1 ? objId : 0);
    if (s < kMinOwnerScale) s = kMinOwnerScale;
    f32 scale = s * kHitScale;
    if (id == kSmallHitId) scale = scale * kSmallHitScale;
    return scale;
}

void SpawnParts(EftImpactWork *w) {
    const u32 types = EftEmit_PartMask(w->set);
    const int ending = w->flags & kImpactPartsDead;
    for (int t = 0; t < kPartTypes; t++) {
        if (!(types & 1u << t)) continue;
        const int n = EftEmit_PartCount(w->set, t);
        for (int i = 0; i < n; i++) {
            const u32 f = (w->flags & kImpactKilled)
                              ? static_cast<u32>(kEftSpawnStop)
                              : EftEmit_GetFlagsFromMask(w->set, State(w), w->objId, t, i, ending, 0, w->mask);
            if (f)
                EftEmit_Spawn(w->set, State(w), Nodes(w), &w->pos, &w->dir, w->objId, 0, kSpawnCls, t, i, f, w->scale);
        }
    }
}
}  // namespace

// ---- tables ---------------------------------------------------------------------------------------

GAddr EftImpact_GetSet(int group, int id) {
    if (!sMgr) return 0;
    const u8 i = static_cast<u8>(id);
    const bool listed = i < kEftImpactMaskIds;
    if (group == static_cast<int>(EftImpactGroup::Hit)) return Port_Addr(&sMgr->hit[listed ? kHitSet[i] : 0]);
    if (group == static_cast<int>(EftImpactGroup::Blast)) return Port_Addr(&sMgr->blast[listed ? kBlastSet[i] : 0]);
    return 0;
}

u32 EftImpact_GetNodeMask(int group, int id) {
    const u8 i = static_cast<u8>(id);
    if (i >= kEftImpactMaskIds) return 0;  // past the table: no node slot
    if (group == static_cast<int>(EftImpactGroup::Hit)) return kHitMask[i];
    if (group == static_cast<int>(EftImpactGroup::Blast)) return kBlastMask[i];
    return 0;
}

// ---- spawn requests -------------------------------------------------------------------------------

int EftImpact_SpawnHit(const FxPosArg *r) {
    if (!r) return 0;
    PENDING_NOTE(4, r->kind, r->objId, int(r->pos.x.bits), int(r->pos.y.bits));
    const EftImpactArg a = FromFighter(r);
    return Spawn(EftImpactGroup::Hit, &a, kZero, kZero);
}

int EftImpact_SpawnHitScaled(const FxPosArg *r, f32 scale) {
    if (!r) return 0;
    PENDING_NOTE(4, r->kind, r->objId, int(scale.bits), int(r->pos.x.bits));
    const EftImpactArg a = FromFighter(r);
    return Spawn(EftImpactGroup::Hit, &a, scale, kZero);
}

int EftImpact_SpawnBlast(const EftImpactArg *arg, f32 size, f32 rise) {
    if (sBlastHook) {
        if (arg) sBlastHook(arg, size, rise);
        return arg ? 1 : 0;
    }
    return Spawn(EftImpactGroup::Blast, arg, size, rise);
}

// ---- manager --------------------------------------------------------------------------------------

EftImpactMgr *EftImpact_GetMgr() { return sMgr; }
BtlTaskList *EftImpact_GetList() { return EftFamily_List(kFamily); }

void EftImpactMgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftImpactMgr>();
    if (!sMgr) return;
    if (!EftFamily_Open(kFamily, task, &kKind)) {
        EftFamily_FreeRecord(sMgr);
        return;
    }
    for (int i = 0; i < kEftImpactHitSets; i++) EftEmit_LoadSet(0, Port_Addr(&sMgr->hit[i]), 0, 0, 1, kHitEntry[i]);
    for (int i = 0; i < kEftImpactBlastSets; i++)
        EftEmit_LoadSet(0, Port_Addr(&sMgr->blast[i]), 0, 0, 1, kBlastEntry[i]);
}

// The manager runs before its impacts each frame: the sets' textures are placed afresh.
void EftImpactMgr_Update(BtlTask *) {
    if (!sMgr) return;
    for (EftEmitSet &s : sMgr->hit) EftEmit_BeginFrame(Port_Addr(&s));
    for (EftEmitSet &s : sMgr->blast) EftEmit_BeginFrame(Port_Addr(&s));
}

// Runs before the terms of the impacts still listed: they find no manager and count nothing.
void EftImpactMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    if (!sMgr) return;
    for (EftEmitSet &s : sMgr->hit) EftEmit_FreeSet(Port_Addr(&s));
    for (EftEmitSet &s : sMgr->blast) EftEmit_FreeSet(Port_Addr(&s));
    EftFamily_FreeRecord(sMgr);
}

void EftImpactMgr_Reset(BtlTask *, u32) {}

// ---- the impact -----------------------------------------------------------------------------------

void EftImpact_Init(BtlTask *task, u32 argAddr) {
    EftImpactWork *w = static_cast<EftImpactWork *>(EftFamily_ClearWork(&kKind, task));
    if (!w) return;
    if (!argAddr || !sMgr) {
        w->group = kNoGroup;  // counted nowhere
        BtlTask_SetDead(task);
        return;
    }
    const EftImpactInit &in = *Port_Ptr<EftImpactInit>(argAddr);
    w->group = static_cast<u8>(in.group);
    w->id = static_cast<u8>(in.arg.id);
    w->objId = static_cast<u8>(in.arg.objId);
    w->pos = in.arg.pos;
    Vec4 d = in.arg.dir;
    d.w = kOne;
    Vec3_Normalize(&w->dir, &d);
    w->dir.w = kOne;
    if (w->group != static_cast<u8>(EftImpactGroup::Hit)) {
        w->scale = in.scale;
        w->rise = in.rise;
    } else {
        w->scale = in.scale > kZero ? in.scale : OwnerScale(w->objId, w->id);
    }
    w->set = EftImpact_GetSet(w->group, w->id);
    EftEmit_InitState(w->set, State(w));
    w->endFrames = EftEmit_GetEndFrames(w->set);
    w->mask = static_cast<u8>(EftImpact_GetNodeMask(w->group, w->id));
    for (int k = 0; k < kEftEmitSlots; k++)
        if (w->mask & 1u << k) EftEmit_SetNode(Nodes(w), k, -1, &w->pos);
    if (w->group < kGroups) sMgr->count[w->group]++;
}

void EftImpact_Update(BtlTask *task) {
    EftImpactWork *w = Work(task);
    if (w->group >= kGroups) return;
    if (EftFamily_IsStopped(w->objId, kStopType)) return;
    if (w->group == static_cast<u8>(EftImpactGroup::Blast)) w->pos.y = w->pos.y - w->rise;
    for (int k = 0; k < kEftEmitSlots; k++)
        if (w->mask & 1u << k) EftEmit_SetNodePos(Nodes(w), k, &w->pos);
    SpawnParts(w);
    if (w->flags & kImpactPartsDead) {
        w->time = w->time + kOne;
        if (w->flags & kImpactEnd) BtlTask_SetDead(task);
        else if (w->time >= w->endFrames) w->flags |= kImpactEnd;
    } else if (w->flags & kImpactEnd) {
        BtlTask_SetDead(task);
    }
}

// The parts are asked from the second post-update on: the first update's parts have had their own
// first update by then. From then on the node slots stay where they are.
void EftImpact_PostUpdate(BtlTask *task) {
    EftImpactWork *w = Work(task);
    if (sN->timeStopped()) return;
    if (w->flags & kImpactPosted) {
        if (!EftEmit_UpdateAlive(w->set, State(w))) w->flags |= kImpactPartsDead;
        w->mask = 0;
    }
    w->flags |= kImpactPosted;
}

void EftImpact_Reset(BtlTask *task, u32) {
    EftImpactWork *w = Work(task);
    if (!(w->flags & kImpactKilled)) {
        w->flags |= kImpactKilled;
        EftEmit_KillAll(w->set, State(w));
    }
    BtlTask_SetDead(task);
}

void EftImpact_Term(BtlTask *task) {
    EftImpactWork *w = Work(task);
    EftEmit_TermState(State(w));
    if (sMgr && w->group < kGroups) sMgr->count[w->group]--;
}

void EftImpact_SetNeighboursForTest(const EftImpactNeighbours *n) { sN = n ? n : &kReal; }
void EftImpact_SetBlastHookForTest(void (*hook)(const EftImpactArg *, f32, f32)) { sBlastHook = hook; }
