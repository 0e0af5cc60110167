// Flashes: one full-screen colour wash at a time (fade in, hold, fade out), layer row 30. The
// manager starts a white flash itself when a fighter enters the flagged action 0x104 and holds it
// while a rush finish is pending; rush and technique shots start their own.
// Start answers null without a manager or while a flash runs; GetPhase and SetPause do nothing for
// a null, dead or foreign handle.
#pragma once
#include "battle/effect/btl_task.h"
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;

// What the starters hand over: seconds become frames at init.
struct alignas(16) EftFlashArg {
    Vec4 color;  // r, g, b 0..255, alpha 128 opaque
    f32 in, hold, out;
    s32 objId;  // -1 none
    s32 wait;   // non-zero: the hold also ends as soon as the rush state is 2
};

enum EftFlashPhase : s32 { kFlashPhaseIn = 1, kFlashPhaseHold = 2, kFlashPhaseOut = 4 };

struct alignas(16) EftFlash {
    EftFlashArg arg;  // in, hold and out count down in frames
    f32 fade;         // 1 clear .. 0 the whole colour
    f32 inMax, outMax;
    s32 pause;
    s32 phase;
    s32 frames;  // updates spent holding
    s32 step;    // 0 in, 1 hold, 2 out
    s32 pad;
};

enum EftFlashMgrFlag : s32 { kFlashRuns = 0x1, kFlashForObj0 = 0x2, kFlashForOther = 0x4 };

struct EftFlashMgr {
    GAddr list;
    s32 flags;
    s32 rushState;  // 0, 1 or 2
    s32 rushBits;   // 0x1/0x2 object 0/another in finish phase 1, 0x4/0x8 in phase 2 (or marked)
    s32 slot;       // pool slot of the record
};

extern GAddr gEftFlash;  // the manager record, 0 while none exists
extern const BtlTaskCls gEftFlashMgrClass;
extern const BtlTaskCls gEftFlashClass;

void EftFlashMgr_Init(BtlTask *task, u32 arg);
void EftFlashMgr_Term(BtlTask *task);
void EftFlashMgr_Update(BtlTask *task);
void EftFlashMgr_Reset(BtlTask *task, u32 mask);
void EftFlash_Init(BtlTask *task, u32 arg);
void EftFlash_Term(BtlTask *task);
void EftFlash_Update(BtlTask *task);
void EftFlash_Reset(BtlTask *task, u32 mask);
void EftFlash_Draw(BtlTask *task);

BtlTask *EftFlash_Start(const EftFlashArg *arg);  // writes -1 into arg->objId first
BtlTask *EftFlash_StartOwned(const EftFlashArg *arg);
int EftFlash_GetPhase(BtlTask *h);
int EftFlash_GetRushState();
void EftFlash_SetPause(BtlTask *h, int pause);

// What the flash reads of the scene and the fighters. Tests install their own; null restores the
// real ones.
struct EftFlashNeighbours {
    int (*charCount)();
    int (*timeStopped)();  // battle work flag kBwPaused
    int (*isFlag8Action104)(int objId);
    int (*isInRushSequence)(int objId);
    int (*rushFinishPhase)(int objId);
    int (*testFlag2B)(int objId);
    int (*memberUnk60)(int objId);
};
void EftFlash_SetNeighboursForTest(const EftFlashNeighbours *n);
