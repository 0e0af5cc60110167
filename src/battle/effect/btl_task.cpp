// The battle scene's task tree. Slots never move between lists; adding and ending only moves
// links, so the walks read each `next` at a fixed point to define what a class operation that
// adds, marks or kills during the walk makes the walk visit.
#include "battle/effect/btl_task.h"

#include "battle/flow/battle.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "vu0/vec.h"

namespace {
BtlTaskList *sRoot;
// The task whose update ran last. It is not restored after a child list has been walked, nor
// cleared when the walk ends.
BtlTask *sCur;

BtlTask *Task(GAddr a) { return Port_Ptr<BtlTask>(a); }
BtlTaskList *List(GAddr a) { return Port_Ptr<BtlTaskList>(a); }
const BtlTaskCls *Cls(const BtlTask *t) { return Port_Ptr<const BtlTaskCls>(t->cls); }

template <class Fn>
Fn Op(GAddr a) {
    // Class records hold their operations as GAddr values, which are turned back into function
    // pointers here.
    return reinterpret_cast<Fn>(static_cast<uintptr_t>(a));
}

// A slot is linked when it is its list's head or its predecessor points back at it.
bool Linked(const BtlTask *t) {
    // Removal leaves a slot's own prev and next in place, so these cannot tell by themselves; the
    // neighbour's view decides.
    GAddr self = Port_Addr(t);
    if (List(t->list)->head == self) return true;
    return t->prev && Task(t->prev)->next == self;
}

// Only looks at the first free slot. Finish takes it off the free list once it has been linked.
BtlTask *TakeFree(BtlTaskList *list) { return list->free ? Task(list->free) : nullptr; }

// The slot leaves the free list before init runs, so an init that adds to the same list gets a
// different slot. It is also already linked by then.
BtlTask *Finish(BtlTaskList *list, BtlTask *slot, const BtlTaskCls *cls, u32 arg) {
    list->free = slot->nextFree;
    slot->nextFree = 0;
    BtlTask_Init(slot, cls, arg);
    return slot;
}

void KillChildren(BtlTask *t) {
    if (!t->child) return;
    BtlTaskList_Destroy(List(t->child));
    t->child = 0;
}
}  // namespace

BtlTaskCls BtlTaskCls_Make(BtlTaskFn update, BtlTaskInitFn init, BtlTaskFn term, BtlTaskFn postUpdate,
                           BtlTaskResetFn reset, BtlTaskFn draw) {
    return BtlTaskCls{BtlTask_Op(update),     BtlTask_Op(init),  BtlTask_Op(term),
                      BtlTask_Op(postUpdate), BtlTask_Op(reset), BtlTask_Op(draw)};
}

// Allocates the list, its n slots and their work memory from the current pool. Returns null for a
// count of zero or less, for a parent that already has children, or when an allocation fails. The
// parent's child link is left to BtlTask_CreateChildList.
BtlTaskList *BtlTaskList_Create(BtlTask *parent, int n, int workSize) {
    if (parent && parent->child) return nullptr;
    if (n <= 0) return nullptr;
    int slot = BtlPool_GetCurrent();
    // Rounds the work size up to a multiple of 4, so 10 becomes 12 and every slot's block keeps
    // the same alignment step.
    int ws = (workSize + 3) & ~3;
    GAddr rec = BtlPool_Alloc(slot, sizeof(BtlTaskList));
    GAddr tasks = rec ? BtlPool_Alloc(slot, static_cast<s32>(sizeof(BtlTask)) * n) : 0;
    GAddr work = (tasks && ws > 0) ? BtlPool_Alloc(slot, ws * n) : 0;
    if (!rec || !tasks || (ws > 0 && !work)) {
        // The work block is allocated last, so on any failure there is none to give back.
        BtlPool_Free(slot, tasks);
        BtlPool_Free(slot, rec);
        return nullptr;
    }
    BtlTaskList *list = List(rec);
    list->parent = parent ? Port_Addr(parent) : 0;
    list->head = list->tail = 0;
    list->free = list->tasks = tasks;
    list->work = ws > 0 ? work : 0;
    // Remembered so that destroying the list frees into the same pool even if another one is
    // current by then.
    list->slot = slot;
    list->pad = 0;
    BtlTask *t = Task(tasks);
    // Ties each slot to its index, work block and list for good, and chains the free list in index
    // order: with three slots, 0 leads to 1, 1 to 2, and 2 ends it.
    for (int i = 0; i < n; i++) {
        t[i].index = static_cast<u16>(i);
        t[i].work = ws > 0 ? work + static_cast<u32>(i * ws) : 0;
        t[i].nextFree = i + 1 < n ? Port_Addr(&t[i + 1]) : 0;
        t[i].list = rec;
    }
    return list;
}

BtlTaskList *BtlTask_CreateChildList(BtlTask *task, int n, int workSize) {
    if (!task || task->child) return nullptr;
    BtlTaskList *list = BtlTaskList_Create(task, n, workSize);
    task->child = list ? Port_Addr(list) : 0;
    return list;
}

BtlTaskList *BtlTask_CreateChildListCur(int n, int workSize) {
    if (!sCur) return nullptr;
    BtlTask_CreateChildList(sCur, n, workSize);
    // Reads the link rather than the call's result, so a task that already has a child list gets
    // that list back.
    return List(sCur->child);
}

// Takes the head afresh each round, because a term operation may itself remove or add tasks.
void BtlTaskList_KillAll(BtlTaskList *list) {
    if (!list) return;
    while (list->head) BtlTask_Kill(Task(list->head));
}

// Tasks are killed first, since that runs their term operations and writes to the slots. The list
// record is freed last because the other addresses are read from it.
void BtlTaskList_Destroy(BtlTaskList *list) {
    if (!list) return;
    BtlTaskList_KillAll(list);
    int slot = list->slot;
    BtlPool_Free(slot, list->work);
    BtlPool_Free(slot, list->tasks);
    BtlPool_Free(slot, Port_Addr(list));
}

void BtlTask_DestroyChildList(BtlTask *task) {
    if (!task) return;
    KillChildren(task);
}

BtlTaskList *BtlTaskList_CreateRoot(int n, int workSize) {
    sRoot = BtlTaskList_Create(nullptr, n, workSize);
    return sRoot;
}

void BtlTaskList_DestroyRoot() {
    BtlTaskList_Destroy(sRoot);
    sRoot = nullptr;
}

void BtlTaskList_UpdateRoot() { BtlTaskList_Update(sRoot); }
BtlTaskList *BtlTaskList_GetRoot() { return sRoot; }

// Resets a slot for a new task. Index, list, links and work address stay, and the work memory is
// not cleared, so init has to set whatever it relies on.
void BtlTask_Init(BtlTask *task, const BtlTaskCls *cls, u32 arg) {
    // Slots are reused, so in tag battles whatever was noted under this address is dropped before
    // a new task takes it.
    if (TagBattle_Active()) EftDet_TagImpactForget(Port_Addr(task));
    task->bits = kBtlTaskFresh;
    task->chr = 0;
    task->child = 0;
    task->cls = Port_Addr(cls);
    task->tag = 0;
    task->result = 0;
    task->countA = 0;
    task->hitCount = 0;
    Vec4_SetZeroW1(&task->pos);
    if (cls->init) Op<BtlTaskInitFn>(cls->init)(task, arg);
}

// Returns null when the list has no free slot. A task added behind the one being updated is still
// visited in the same walk, because the walk reads next after the update.
BtlTask *BtlTask_AddAfter(BtlTask *task, const BtlTaskCls *cls, u32 arg) {
    if (!task || !cls) return nullptr;
    BtlTaskList *list = List(task->list);
    BtlTask *slot = TakeFree(list);
    if (!slot) return nullptr;
    GAddr s = Port_Addr(slot);
    // Reached when the given task has already been removed and the list is empty; the new task
    // then becomes the whole list.
    if (!list->head) {
        slot->prev = slot->next = 0;
        list->head = list->tail = s;
    } else {
        slot->prev = Port_Addr(task);
        slot->next = task->next;
        if (task->next) Task(task->next)->prev = s;
        else list->tail = s;
        task->next = s;
    }
    return Finish(list, slot, cls, arg);
}

// Mirror of BtlTask_AddAfter. A task put in front of the one being updated is not reached by that
// walk and waits for the next.
BtlTask *BtlTask_AddBefore(BtlTask *task, const BtlTaskCls *cls, u32 arg) {
    if (!task || !cls) return nullptr;
    BtlTaskList *list = List(task->list);
    BtlTask *slot = TakeFree(list);
    if (!slot) return nullptr;
    GAddr s = Port_Addr(slot);
    if (!list->head) {
        slot->prev = slot->next = 0;
        list->head = list->tail = s;
    } else {
        slot->next = Port_Addr(task);
        slot->prev = task->prev;
        if (task->prev) Task(task->prev)->next = s;
        else list->head = s;
        task->prev = s;
    }
    return Finish(list, slot, cls, arg);
}

BtlTask *BtlTask_AddAfterCur(const BtlTaskCls *cls, u32 arg) { return BtlTask_AddAfter(sCur, cls, arg); }
BtlTask *BtlTask_AddBeforeCur(const BtlTaskCls *cls, u32 arg) { return BtlTask_AddBefore(sCur, cls, arg); }

// For an empty list only: head and tail are overwritten, so tasks already linked would be lost.
// BtlTaskList_AddTail and BtlTaskList_AddHead check this before calling.
BtlTask *BtlTaskList_AddFirst(BtlTaskList *list, const BtlTaskCls *cls, u32 arg) {
    if (!list || !cls) return nullptr;
    BtlTask *slot = TakeFree(list);
    if (!slot) return nullptr;
    slot->prev = slot->next = 0;
    list->head = list->tail = Port_Addr(slot);
    return Finish(list, slot, cls, arg);
}

BtlTask *BtlTaskList_AddTail(BtlTaskList *list, const BtlTaskCls *cls, u32 arg) {
    if (!list || !cls) return nullptr;
    if (list->tail) return BtlTask_AddAfter(Task(list->tail), cls, arg);
    return BtlTaskList_AddFirst(list, cls, arg);
}

BtlTask *BtlTaskList_AddHead(BtlTaskList *list, const BtlTaskCls *cls, u32 arg) {
    if (!list || !cls) return nullptr;
    if (list->head) return BtlTask_AddBefore(Task(list->head), cls, arg);
    return BtlTaskList_AddFirst(list, cls, arg);
}

// Only marks the task. It stays linked until the next update or reset walk passes it and kills it.
void BtlTask_SetDead(BtlTask *task) { task->bits |= kBtlTaskDead; }
void BtlTask_SetDeadCur() { BtlTask_SetDead(sCur); }

// Unlinks, runs term, destroys the children and then frees the slot. Unlinking first makes a
// repeated kill from within term return at once. Children outlive term, so it can still use them,
// and the slot cannot be handed out again until everything is done.
void BtlTask_Kill(BtlTask *task) {
    if (!task || !Linked(task)) return;
    BtlTaskList *list = List(task->list);
    if (task->prev) Task(task->prev)->next = task->next;
    else list->head = task->next;
    if (task->next) Task(task->next)->prev = task->prev;
    else list->tail = task->prev;
    const BtlTaskCls *cls = Cls(task);
    if (cls->term) Op<BtlTaskFn>(cls->term)(task);
    KillChildren(task);
    task->nextFree = list->free;
    list->free = Port_Addr(task);
}

void BtlTask_KillCur() { BtlTask_Kill(sCur); }

// Updates parents before their children. A class without an update is skipped, but its children
// are still walked.
void BtlTaskList_Update(BtlTaskList *list) {
    if (!list) return;
    for (GAddr a = list->head; a;) {
        BtlTask *t = Task(a);
        if (Cls(t)->update) {
            sCur = t;
            Op<BtlTaskFn>(Cls(t)->update)(t);
            // Lets BtlTaskList_Draw in, so a task is not drawn before its first update.
            if (Cls(t)->draw) t->bits |= kBtlTaskUpdated;
        }
        // Read after the update, to see tasks it added, and before the kill, which puts the slot
        // back on the free list.
        a = t->next;
        if (t->bits & kBtlTaskDead) BtlTask_Kill(t);
        else if (t->child) BtlTaskList_Update(List(t->child));
    }
}

// Dead tasks still get their own postUpdate; just their children are passed over. Nothing is
// removed here.
void BtlTaskList_PostUpdate(BtlTaskList *list) {
    if (!list) return;
    for (GAddr a = list->head; a;) {
        BtlTask *t = Task(a);
        if (Cls(t)->postUpdate) Op<BtlTaskFn>(Cls(t)->postUpdate)(t);
        a = t->next;
        if (!(t->bits & kBtlTaskDead) && t->child) BtlTaskList_PostUpdate(List(t->child));
    }
}

void BtlTaskList_Draw(BtlTaskList *list) {
    if (!list) return;
    for (GAddr a = list->head; a;) {
        BtlTask *t = Task(a);
        if (Cls(t)->draw && (t->bits & kBtlTaskUpdated)) Op<BtlTaskFn>(Cls(t)->draw)(t);
        a = t->next;
        if (!(t->bits & kBtlTaskDead) && t->child) BtlTaskList_Draw(List(t->child));
    }
}

// A mask of 0 resets all tasks, and one of the three group masks resets those whose tag shares a
// bit with it. Any other mask calls no reset, though dead tasks are still killed and child lists
// walked.
void BtlTaskList_Reset(BtlTaskList *list, u32 mask) {
    if (!list) return;
    bool all = mask == 0;
    bool group = mask == kBtlTaskTagSide0 || mask == kBtlTaskTagSide1 || mask == kBtlTaskTagGroup3;
    for (GAddr a = list->head; a;) {
        BtlTask *t = Task(a);
        // Read before the reset, unlike in the other walks, so a task added directly behind this
        // one during its reset is not visited.
        a = t->next;
        // An earlier reset may have killed this task after its address was saved. Its next is
        // still in place, so the walk goes on from there.
        if (!Linked(t)) continue;
        if ((all || (group && (t->tag & mask))) && Cls(t)->reset) Op<BtlTaskResetFn>(Cls(t)->reset)(t, mask);
        // The reset may have killed its own task, whose slot must not be touched further.
        if (!Linked(t)) continue;
        if (t->bits & kBtlTaskDead) BtlTask_Kill(t);
        else if (t->child) BtlTaskList_Reset(List(t->child), mask);
    }
}

void BtlTask_SetTagBits(BtlTask *task, u32 bits) { task->tag |= bits; }
void BtlTask_SetOwnerTag(BtlTask *task, u32 bits) { task->tag |= bits; }

void BtlTask_SetPos(BtlTask *task, f32 x, f32 y, f32 z, f32 w) {
    Vec4 v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    Vec4_Copy(&task->pos, &v);
}

// The parent belongs to the list, not to the task, so all tasks of a list share it. Tasks in the
// root list have none.
BtlTask *BtlTask_GetParent(const BtlTask *task) {
    GAddr p = List(task->list)->parent;
    return p ? Task(p) : nullptr;
}

BtlTask *BtlTask_GetCurrent() { return sCur; }
int BtlTask_IsLinked(const BtlTask *task) { return task && Linked(task) ? 1 : 0; }

void BtlTask_ResetForTest() {
    sRoot = nullptr;
    sCur = nullptr;
}
