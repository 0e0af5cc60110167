// The battle scene's task tree: fixed task slots in lists taken from the battle pool, six-operation
// classes, and the update, post-update, draw and reset walks that run the scene and every effect.
// Every link is a 32-bit game address. Game thread only.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;

// Task bits: bit 0 dead (reaped by the next update or reset walk that reaches it), bit 1 updated
// (its update ran while its class had a draw), bits 2-7 a signed field set to all ones on init.
constexpr u8 kBtlTaskDead = 0x01;
constexpr u8 kBtlTaskUpdated = 0x02;
constexpr u8 kBtlTaskFresh = 0xFC;

// Reset groups of the tag word.
constexpr u32 kBtlTaskTagSide0 = 0x800;
constexpr u32 kBtlTaskTagSide1 = 0x1000;
constexpr u32 kBtlTaskTagGroup3 = 0x2000;

struct alignas(16) BtlTask {
    u8 bits;
    u8 chr;       // per-class small value (character index of per-character tasks)
    u16 index;    // slot position in its list, fixed
    u32 tag;      // reset groups and effect hit bits
    s16 result;   // hit result code of this frame
    u8 countA;    // counter of the hit passes
    u8 hitCount;  // hits made by the task's hit record
    s32 aux;      // class-private
    Vec4 pos;
    GAddr list;      // BtlTaskList owning the slot, fixed
    GAddr child;     // BtlTaskList or 0
    GAddr cls;       // BtlTaskCls; an operation may replace it
    GAddr prev;      // BtlTask
    GAddr next;      // BtlTask
    GAddr nextFree;  // BtlTask of the free chain; 0 while linked
    GAddr work;      // the slot's own work area, or 0
    s32 aux2;        // class-private
};
static_assert(sizeof(BtlTask) == 64);

struct BtlTaskList {
    GAddr parent;  // BtlTask owning the list, 0 for a root list
    GAddr head, tail;
    GAddr free;   // free chain through nextFree
    GAddr tasks;  // the n slots
    GAddr work;   // the n work areas, or 0
    s32 slot;     // battle pool slot the list came from: it is freed there, whatever is current then
    s32 pad;
};
static_assert(sizeof(BtlTaskList) == 32);

using BtlTaskFn = void (*)(BtlTask *task);
using BtlTaskInitFn = void (*)(BtlTask *task, u32 arg);
using BtlTaskResetFn = void (*)(BtlTask *task, u32 mask);

// Six 32-bit code addresses (the program image lies below 4 GB), 0 for an absent operation.
struct BtlTaskCls {
    GAddr update;      // BtlTaskFn, update walk
    GAddr init;        // BtlTaskInitFn, once when added
    GAddr term;        // BtlTaskFn, by the kill, after unlinking
    GAddr postUpdate;  // BtlTaskFn
    GAddr reset;       // BtlTaskResetFn, reset walk for tasks the mask selects
    GAddr draw;        // BtlTaskFn, draw walk, for updated tasks only
};
static_assert(sizeof(BtlTaskCls) == 24);
using BtlTaskClass = BtlTaskCls;

// Code address of a class operation.
template <class Fn>
inline GAddr BtlTask_Op(Fn fn) {
    return fn ? Port_Addr(reinterpret_cast<const void *>(fn)) : 0;
}
BtlTaskCls BtlTaskCls_Make(BtlTaskFn update, BtlTaskInitFn init, BtlTaskFn term, BtlTaskFn postUpdate,
                           BtlTaskResetFn reset, BtlTaskFn draw);

// ---- Lists and tree ----------------------------------------------------------------------------
// A list of n slots (and n work areas of workSize rounded up to 4) from the pool's current slot;
// 0 for n <= 0, a parent that already has a child list, or a failed allocation.
BtlTaskList *BtlTaskList_Create(BtlTask *parent, int n, int workSize);
BtlTaskList *BtlTask_CreateChildList(BtlTask *task, int n, int workSize);
BtlTaskList *BtlTask_CreateChildListCur(int n, int workSize);
void BtlTaskList_Destroy(BtlTaskList *list);
void BtlTask_DestroyChildList(BtlTask *task);
void BtlTaskList_KillAll(BtlTaskList *list);
BtlTaskList *BtlTaskList_CreateRoot(int n, int workSize);
void BtlTaskList_DestroyRoot();
void BtlTaskList_UpdateRoot();
BtlTaskList *BtlTaskList_GetRoot();

// ---- Adding (each returns the new task or 0) ------------------------------------------------------
BtlTask *BtlTaskList_AddTail(BtlTaskList *list, const BtlTaskCls *cls, u32 arg);
BtlTask *BtlTaskList_AddHead(BtlTaskList *list, const BtlTaskCls *cls, u32 arg);
BtlTask *BtlTask_AddAfter(BtlTask *task, const BtlTaskCls *cls, u32 arg);
BtlTask *BtlTask_AddBefore(BtlTask *task, const BtlTaskCls *cls, u32 arg);
BtlTask *BtlTask_AddAfterCur(const BtlTaskCls *cls, u32 arg);
BtlTask *BtlTask_AddBeforeCur(const BtlTaskCls *cls, u32 arg);
// Links the first free slot as head and tail without looking at the list: empty lists only.
BtlTask *BtlTaskList_AddFirst(BtlTaskList *list, const BtlTaskCls *cls, u32 arg);
// Header initialisation and the class's init, in place, without linking.
void BtlTask_Init(BtlTask *task, const BtlTaskCls *cls, u32 arg);

// ---- Ending -------------------------------------------------------------------------------------
void BtlTask_SetDead(BtlTask *task);
void BtlTask_SetDeadCur();
// Unlinks, runs term, kills the child list depth first, frees the slot; nothing for an unlinked slot.
void BtlTask_Kill(BtlTask *task);
void BtlTask_KillCur();

// ---- Walks --------------------------------------------------------------------------------------
void BtlTaskList_Update(BtlTaskList *list);
void BtlTaskList_PostUpdate(BtlTaskList *list);
void BtlTaskList_Draw(BtlTaskList *list);
// mask 0 selects every task, 0x800, 0x1000 or 0x2000 the tasks with that tag bit, others none;
// dead tasks are reaped whatever the mask.
void BtlTaskList_Reset(BtlTaskList *list, u32 mask);

// ---- Accessors ----------------------------------------------------------------------------------
void BtlTask_SetTagBits(BtlTask *task, u32 bits);
void BtlTask_SetOwnerTag(BtlTask *task, u32 bits);
void BtlTask_SetPos(BtlTask *task, f32 x, f32 y, f32 z, f32 w);
BtlTask *BtlTask_GetParent(const BtlTask *task);
BtlTask *BtlTask_GetCurrent();
int BtlTask_IsLinked(const BtlTask *task);

void BtlTask_ResetForTest();
