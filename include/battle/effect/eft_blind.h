// The blind overlay: while a fighter is blinded, the view of its player is covered by a grey
// screen sprite whose opacity follows the fighter's blind ratio. One task of the layer-3 effect
// list for the whole battle; its sprites go to the table's last slot, after everything else.
#pragma once
#include "battle/effect/btl_task.h"

struct EftBlind {
    f32 alpha[2];  // views 0 and 1, 0..255
    s32 flags;     // 0x8 view 0 blinded, 0x10 view 1 blinded, 0x1 set at creation
};

extern GAddr gEftBlind;  // the record (battle pool), 0 outside the layer-3 list
extern const BtlTaskCls gEftBlindClass;

void EftBlind_Update(BtlTask *task);
void EftBlind_Init(BtlTask *task, u32 arg);
void EftBlind_Term(BtlTask *task);
void EftBlind_Draw(BtlTask *task);
// One overlay packet: the whole screen when full, else the left half for view 0, the right for others.
void EftBlind_DrawOverlay(s32 view, s32 full, f32 alpha);

// What the overlay reads of the battle, the fighters, the cameras and the network session.
struct EftBlindNeighbours {
    int (*timeStopped)();
    f32 (*blindRatio)(int objId);
    int (*splitScreen)();
    int (*replay)();
    int (*singleView)();
    int (*netView)();
    int (*priorityView)();
};
// null restores the real ones.
void EftBlind_SetNeighboursForTest(const EftBlindNeighbours *n);
