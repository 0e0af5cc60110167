// Character effect slots of the layer-3 effect list.
#include "battle/effect/eft_char_slot.h"

#include <cstring>

#include "battle/flow/btl_pool.h"

// Keeps task addresses in one ten-entry array per kind, indexed by objId. The manager's Init takes
// the table zeroed from the current battle pool and Term frees it, while its Update and Reset do
// nothing. The public functions pick an array by member pointer and share one lookup, so while no
// table exists setters have no effect and getters return 0.
GAddr gEftCharSlot;
const BtlTaskCls gEftCharSlotMgrClass = BtlTaskCls_Make(EftCharSlotMgr_Update, EftCharSlotMgr_Init,
                                                        EftCharSlotMgr_Term, nullptr, EftCharSlotMgr_Reset, nullptr);

namespace {
using Kind = EftCharSlot (EftCharSlots::*)[10];

EftCharSlot *At(Kind kind, s32 objId) {
    // The unsigned cast folds both range checks into one: -1 becomes 4294967295 and fails the same
    // test as 10.
    if (!gEftCharSlot || static_cast<u32>(objId) >= 10) return nullptr;
    return &(Port_Ptr<EftCharSlots>(gEftCharSlot)->*kind)[objId];
}
void Set(Kind kind, s32 objId, GAddr task) {
    EftCharSlot *e = At(kind, objId);
    // A zero task leaves the entry as it was, so emptying it takes Clear; setting an occupied
    // entry replaces the earlier task.
    if (e && task) *e = {task, 1};
}
void Clear(Kind kind, s32 objId) {
    if (EftCharSlot *e = At(kind, objId)) *e = {0, 0};
}
GAddr Get(Kind kind, s32 objId) {
    const EftCharSlot *e = At(kind, objId);
    return e ? e->task : 0;
}
}  // namespace

void EftCharSlotMgr_Update(BtlTask *) {}
void EftCharSlotMgr_Reset(BtlTask *, u32) {}

void EftCharSlotMgr_Init(BtlTask *, u32) {
    gEftCharSlot = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftCharSlots));
    if (gEftCharSlot) memset(Port_Ptr<EftCharSlots>(gEftCharSlot), 0, sizeof(EftCharSlots));
}

void EftCharSlotMgr_Term(BtlTask *) {
    if (!gEftCharSlot) return;
    BtlPool_Free(BtlPool_GetCurrent(), gEftCharSlot);
    // Zeroing the address makes later lookups return null instead of pointing into freed memory,
    // and a second Term return early.
    gEftCharSlot = 0;
}

void EftCharSlot_Set0(s32 objId, GAddr task) { Set(&EftCharSlots::kind0, objId, task); }
void EftCharSlot_Clear0(s32 objId) { Clear(&EftCharSlots::kind0, objId); }
GAddr EftCharSlot_Get0(s32 objId) { return Get(&EftCharSlots::kind0, objId); }
void EftCharSlot_Set1(s32 objId, GAddr task) { Set(&EftCharSlots::kind1, objId, task); }
void EftCharSlot_Clear1(s32 objId) { Clear(&EftCharSlots::kind1, objId); }
GAddr EftCharSlot_Get1(s32 objId) { return Get(&EftCharSlots::kind1, objId); }
void EftCharSlot_Set2(s32 objId, GAddr task) { Set(&EftCharSlots::kind2, objId, task); }
void EftCharSlot_Clear2(s32 objId) { Clear(&EftCharSlots::kind2, objId); }
GAddr EftCharSlot_Get2(s32 objId) { return Get(&EftCharSlots::kind2, objId); }
void EftCharSlot_Set3(s32 objId, GAddr task) { Set(&EftCharSlots::kind3, objId, task); }
void EftCharSlot_Clear3(s32 objId) { Clear(&EftCharSlots::kind3, objId); }
GAddr EftCharSlot_Get3(s32 objId) { return Get(&EftCharSlots::kind3, objId); }
void EftCharSlot_SetAbsorb(s32 objId, GAddr task) { Set(&EftCharSlots::absorb, objId, task); }
void EftCharSlot_ClearAbsorb(s32 objId) { Clear(&EftCharSlots::absorb, objId); }
GAddr EftCharSlot_GetAbsorb(s32 objId) { return Get(&EftCharSlots::absorb, objId); }
