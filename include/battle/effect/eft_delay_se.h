// Delayed sounds: sound effects played a number of battle frames after an effect asks for them,
// counting only frames in which the owning fighter is not frozen. A manager of the layer-3 effect
// list owns a child list of five pending sounds; a row that finds the list full is dropped.
#pragma once
#include "battle/effect/btl_task.h"

struct EftDelaySeDef {
    s32 seId;
    s32 delay;  // frames; 0 or less sounds on the first update
};

struct EftDelaySe {
    s32 objId;
    s32 seId;
    s32 delay;
};
static_assert(sizeof(EftDelaySe) == 12);

struct EftDelaySeMgr {
    GAddr list;  // BtlTaskList of pending sounds
};

enum { kEftDelaySeMax = 5 };

// The manager's record (battle pool), 0 while no layer-3 list exists.
extern GAddr gEftDelaySe;
extern const BtlTaskCls gEftDelaySeMgrClass;
extern const BtlTaskCls gEftDelaySeClass;

// One pending sound per row, in order; nothing without a manager or for count <= 0.
void EftDelaySe_Start(s32 objId, const EftDelaySeDef *def, s32 count);

void EftDelaySeMgr_Update(BtlTask *task);
void EftDelaySeMgr_Init(BtlTask *task, u32 arg);
void EftDelaySeMgr_Term(BtlTask *task);
void EftDelaySe_Update(BtlTask *task);
void EftDelaySe_Init(BtlTask *task, u32 arg);
void EftDelaySe_Term(BtlTask *task);
void EftDelaySe_Reset(BtlTask *task, u32 mask);

// What the family reads of the battle scene and plays through.
struct EftDelaySeNeighbours {
    int (*charStopped)(int objId);
    int (*playSe)(int mask, int id, int volume, int pan, int pitch);
};
// null restores the real ones.
void EftDelaySe_SetNeighboursForTest(const EftDelaySeNeighbours *n);
