// Character effect slots: for each of the ten battle objects the one live task of each of five
// long-running per-fighter effects (ki charge, blast charge, rush burst, character effect,
// absorb), so those effects can be found again by object id. A manager of the layer-3 effect list
// owns the table; every operation is a no-op (Get gives 0) without it or for an id outside 0..9.
#pragma once
#include "battle/effect/btl_task.h"

struct EftCharSlot {
    GAddr task;
    s32 on;
};

struct EftCharSlots {
    EftCharSlot kind0[10];  // ki charge
    EftCharSlot kind1[10];  // blast charge
    EftCharSlot kind2[10];  // rush burst
    EftCharSlot kind3[10];  // character effect
    EftCharSlot absorb[10];
};

// The table (battle pool), 0 while no layer-3 list exists.
extern GAddr gEftCharSlot;
extern const BtlTaskCls gEftCharSlotMgrClass;

void EftCharSlotMgr_Update(BtlTask *task);
void EftCharSlotMgr_Init(BtlTask *task, u32 arg);
void EftCharSlotMgr_Term(BtlTask *task);
void EftCharSlotMgr_Reset(BtlTask *task, u32 mask);

void EftCharSlot_Set0(s32 objId, GAddr task);
void EftCharSlot_Clear0(s32 objId);
GAddr EftCharSlot_Get0(s32 objId);
void EftCharSlot_Set1(s32 objId, GAddr task);
void EftCharSlot_Clear1(s32 objId);
GAddr EftCharSlot_Get1(s32 objId);
void EftCharSlot_Set2(s32 objId, GAddr task);
void EftCharSlot_Clear2(s32 objId);
GAddr EftCharSlot_Get2(s32 objId);
void EftCharSlot_Set3(s32 objId, GAddr task);
void EftCharSlot_Clear3(s32 objId);
GAddr EftCharSlot_Get3(s32 objId);
void EftCharSlot_SetAbsorb(s32 objId, GAddr task);
void EftCharSlot_ClearAbsorb(s32 objId);
GAddr EftCharSlot_GetAbsorb(s32 objId);
