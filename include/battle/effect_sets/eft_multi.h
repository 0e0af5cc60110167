// Multi shots: the shot kind of parameter `type` 5. A technique that throws up to ten cutting
// discs, one per technique event, each its own effect with its own hits. The shot keeps the slot's
// effect set at a fixed point and publishes no hit records; it ends with the technique once all
// its discs are gone. Parameter flag bit 15: held discs (made at the start event and at a lone
// event 0x40, released one a fire event), else flying discs (thrown at each fire event along the
// hand's swing). The shot's phase is its task's `chr`.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "vu0/types.h"

constexpr int kEftMultiShots = 2;
constexpr int kEftMultiPieces = 10;

// The group's record: the shared set group first (EftShotSetGroup_Set reads it), then the disc
// images some techniques give their discs.
struct EftMultiMgr {
    EftShotSetGroup group;
    EftAeTexSet32 tex;
};

enum EftMultiFlag : s32 {
    kMultiEnding = 0x1,
    kMultiFinished = 0x2,
    kMultiEndNow = 0x4,
    kMultiEndEvent = 0x8,
    kMultiPlaced = 0x20,
    kMultiStarted = 0x40,
    kMultiReset = 0x80,
    kMultiAllFired = 0x100,
    kMultiHeld = 0x200,
};

enum EftMultiPieceFlag : s32 { kPieceMade = 0x1, kPieceReleased = 0x2 };
struct EftMultiPiece {
    s32 flags;
    GAddr disc;  // BtlTask of the disc, 0 free
};

struct alignas(16) EftMulti {
    s32 flags;
    f32 speed, homing, scale, releaseScale, timer, life;
    s32 count;  // discs fired so far
    Vec4 dir, swingStart, swingEnd, origin, head, tail, vel;
    GAddr src;  // EftShotSlot
    GAddr set;  // the group's EftEmitSet
    s32 objId;
    s32 superShot;  // the parameter `kind` was not 0: the term releases the fighter's hold
    EftEmitState emit;
    EftEmitNodes node;
    EftMultiPiece piece[kEftMultiPieces];
    EftShotHitSrc hit;  // the slot's kept aim
};

extern const BtlTaskCls gEftMultiMgrClass;
extern const BtlTaskCls gEftMultiClass;

void EftMultiMgr_Init(BtlTask *task, u32 slot);
void EftMultiMgr_Update(BtlTask *task);
void EftMultiMgr_Term(BtlTask *task);
void EftMultiMgr_Reset(BtlTask *task, u32 mask);
void EftMulti_Init(BtlTask *task, u32 slot);
void EftMulti_Update(BtlTask *task);
void EftMulti_Term(BtlTask *task);
void EftMulti_PostUpdate(BtlTask *task);
void EftMulti_Reset(BtlTask *task, u32 mask);
void EftMulti_Draw(BtlTask *task);

// The steps, for tests.
EftMultiPiece *EftMulti_AllocPiece(EftMulti *w);
void EftMulti_FirePiece(int objId, BtlTask *task);
int EftMulti_UpdatePieces(int objId, BtlTask *task);
