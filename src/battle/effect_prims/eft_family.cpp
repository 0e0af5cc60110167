// The effect family pattern (battle/effect_prims/eft_family.h): the open managers' lists and the
// checks every family's control operations share.
#include "battle/effect_prims/eft_family.h"

#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/btl_scene.h"
#include "sys/heap.h"

namespace {
// Keeps one record per effect family, holding the child task list of its manager and the kind that
// describes its tasks. EftFamily_Open fills the record, creating and counting tasks then go
// through that list, and EftFamily_Close empties it again. Operations on a single task take the
// kind instead of an id and match it by the update function of the task's class. Questions about
// the scene go through a table of functions that a test can replace.
struct Open {
    BtlTaskList *list;
    const EftFamilyKind *kind;
};
// Battle lifetime: set by each manager's init, cleared by its term.
Open sOpen[kEftFamilyCount];

constexpr EftFamilyNeighbours kReal = {BtlScene_IsEffectStopped, BtlScene_IsEffectHidden, BtlScene_IsCharInView};
// Never null: the setter puts kReal back when handed null, so the queries call through it
// unchecked.
const EftFamilyNeighbours *sN = &kReal;

constexpr u8 kRows[kEftFamilyCount] = {
#define EFT_FAMILY_ROW(name, row) row,
    EFT_FAMILY_LIST(EFT_FAMILY_ROW)
#undef EFT_FAMILY_ROW
};
constexpr const char *kNames[kEftFamilyCount] = {
#define EFT_FAMILY_NAME(name, row) #name,
    EFT_FAMILY_LIST(EFT_FAMILY_NAME)
#undef EFT_FAMILY_NAME
};

Open *At(EftFamilyId id) {
    const int i = static_cast<int>(id);
    return i >= 0 && i < kEftFamilyCount ? &sOpen[i] : nullptr;
}

// Classes are compared by update function, not by address, so two classes sharing an update count
// as the same kind. A task without a class or work block matches nothing.
bool OfKind(const EftFamilyKind *kind, const BtlTask *task) {
    if (!kind || !kind->kindCls || !task || !task->cls || !task->work) return false;
    return Port_Ptr<const BtlTaskCls>(task->cls)->update == kind->kindCls->update;
}

// Checks nothing itself: run OfKind first, which makes sure the kind, the task and its work block
// exist.
u32 *Flags(const EftFamilyKind *kind, BtlTask *task) { return Port_Ptr<u32>(task->work + kind->flagsAt); }
}  // namespace

int EftFamily_Row(EftFamilyId id) {
    const int i = static_cast<int>(id);
    return i >= 0 && i < kEftFamilyCount ? kRows[i] : 0;
}

const char *EftFamily_Name(EftFamilyId id) {
    const int i = static_cast<int>(id);
    return i >= 0 && i < kEftFamilyCount ? kNames[i] : "?";
}

BtlTaskList *EftFamily_Open(EftFamilyId id, BtlTask *mgrTask, const EftFamilyKind *kind) {
    Open *o = At(id);
    // A bad id or null kind leaves the record as it was. Past this point the record is emptied
    // before the list is created, so a failed creation leaves the family closed instead of
    // pointing at an earlier list.
    if (!o || !kind) return nullptr;
    *o = Open{};
    BtlTaskList *list = BtlTask_CreateChildList(mgrTask, kind->capacity, kind->workSize);
    if (!list) return nullptr;
    *o = Open{list, kind};
    return list;
}

void EftFamily_Close(EftFamilyId id) {
    // Only forgets the list and kind; the list itself is not freed here.
    if (Open *o = At(id)) *o = Open{};
}

BtlTaskList *EftFamily_List(EftFamilyId id) {
    const Open *o = At(id);
    return o ? o->list : nullptr;
}

int EftFamily_HasMgr(EftFamilyId id) { return EftFamily_List(id) ? 1 : 0; }

int EftFamily_Count(EftFamilyId id) {
    const BtlTaskList *list = EftFamily_List(id);
    int n = 0;
    for (GAddr a = list ? list->head : 0; a; a = Port_Ptr<BtlTask>(a)->next) n++;
    return n;
}

BtlTask *EftFamily_Create(EftFamilyId id, u32 arg) {
    const Open *o = At(id);
    if (!o || !o->list) return nullptr;
    return EftFamily_CreateIn(o->list, o->kind, arg);
}

BtlTask *EftFamily_CreateIn(BtlTaskList *list, const EftFamilyKind *kind, u32 arg) {
    if (!list || !kind || !kind->kindCls) return nullptr;
    return BtlTaskList_AddTail(list, kind->kindCls, arg);
}

void *EftFamily_ClearWork(const EftFamilyKind *kind, BtlTask *task) {
    if (!kind || !task || !task->work) return nullptr;
    void *w = Port_Ptr<void>(task->work);
    // The size comes from the kind and the task's class is not compared, so pass the kind the task
    // was created with.
    std::memset(w, 0, kind->workSize);
    return w;
}

u32 *EftFamily_LiveFlags(const EftFamilyKind *kind, BtlTask *task) {
    if (!OfKind(kind, task)) return nullptr;
    u32 *f = Flags(kind, task);
    // Null covers both a task of another kind and one whose alive bit is clear, so
    // EftFamily_SetBits cannot mark a finished effect.
    return (*f & kEftFxAlive) ? f : nullptr;
}

int EftFamily_IsAlive(const EftFamilyKind *kind, BtlTask *task) {
    if (!OfKind(kind, task)) return 0;
    return (*Flags(kind, task) & kEftFxAlive) ? 1 : 0;
}

int EftFamily_SetBits(const EftFamilyKind *kind, BtlTask *task, u32 bits) {
    u32 *f = EftFamily_LiveFlags(kind, task);
    if (!f) return 0;
    *f |= bits;
    return 1;
}

int EftFamily_IsStopped(int objId, EftStopType type) {
    return sN->isEffectStopped(objId, static_cast<int>(type)) ? 1 : 0;
}

int EftFamily_IsHidden(int objId, EftStopType type, bool viewOnly) {
    if (sN->isEffectHidden(objId, static_cast<int>(type))) return 1;
    // The view test counts only for effects that asked for it; the others stay visible when the
    // character is out of view.
    return viewOnly && !sN->isCharInView(objId) ? 1 : 0;
}

int EftFamily_EndIfAsked(BtlTask *task, u32 flags) {
    if (!task || !(flags & kEftFxEnd)) return 0;
    BtlTask_SetDead(task);
    return 1;
}

u32 EftFamily_OwnerTag(int objId) { return objId == 0 ? kBtlTaskTagSide0 : kBtlTaskTagSide1; }

void EftFamily_TagOwner(BtlTask *task, int objId) {
    if (task) BtlTask_SetOwnerTag(task, EftFamily_OwnerTag(objId));
}

void EftFamily_KindReset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftFamily_SetNeighboursForTest(const EftFamilyNeighbours *n) { sN = n ? n : &kReal; }

void EftFamily_ResetForTest() {
    for (Open &o : sOpen) o = Open{};
}

u32 EftFamily_RecordBytes(GAddr rec, u32 whole) {
    if (!rec) return 0;
    const u32 n = Heap_BytesFrom(rec);
    // A zero from the heap means no size is known, so the caller's full record size is used.
    return n ? n : whole;
}
