// Placeholder of the shot kinds not built yet (technique, object-technique and rush
// shots): every kind's group
// keeps a small list, and each shot notes its start and ends in its first update, so a request runs
// its timeline and its trace but shows nothing.
#include "battle/effect_sets/eft_shot_kinds.h"
#include "port/core/pending.h"

namespace {
constexpr int kPendingShots = 2;
struct PendingShot {
    GAddr slot;  // EftShotSlot
    s32 type;
};

void GroupInit(BtlTask *task, u32) { BtlTask_CreateChildList(task, kPendingShots, sizeof(PendingShot)); }
void Nothing(BtlTask *) {}
void ShotInit(BtlTask *task, u32 slot) {
    PendingShot *w = Port_Ptr<PendingShot>(task->work);
    const EftShotSlot *s = Port_Ptr<EftShotSlot>(slot);
    const EftShotParam *p = s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    w->slot = slot;
    w->type = p ? p->type : kEftShotTypeNull;
    Pending_Note("EftShotKind_Start", 3, s->arg.objId, s->arg.slot, w->type);
}
void ShotEnd(BtlTask *task) { BtlTask_SetDead(task); }
void ShotReset(BtlTask *task, u32) { BtlTask_SetDead(task); }

const BtlTaskCls kGroup = BtlTaskCls_Make(Nothing, GroupInit, Nothing, nullptr, nullptr, nullptr);
const BtlTaskCls kShot = BtlTaskCls_Make(ShotEnd, ShotInit, Nothing, nullptr, ShotReset, nullptr);
const EftShotKind kPending = {&kGroup, &kShot};
}  // namespace

PENDING const EftShotKind *EftShotKind_Tech() { return &kPending; }
PENDING const EftShotKind *EftShotKind_ObjTech() { return &kPending; }
PENDING const EftShotKind *EftShotKind_Rush() { return &kPending; }
