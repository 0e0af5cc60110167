// Transformation effect: while a fighter powers up into another form, effect-set groups burst
// from body nodes on its animation events; at the climax the stage effects switch off, the screen
// tints and the fighter draws in a special colour mode for 10 frames; when the flash ends the
// tint returns with two screen-warp ripples. One transformation runs at a time.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_shot.h"
#include "vu0/types.h"

constexpr int kEftTransformKinds = 11;
constexpr int kEftTransformSets = 8;
constexpr int kEftTransformWork = 1392;

struct EftTransformArg {
    s32 objId;
    s32 kind;  // 0..10
};

struct alignas(16) EftTransformMgr {
    u8 set[kEftTransformSets][kEftAbSetSize];
    GAddr task;  // the running transformation, 0 when none
    s32 busy;
    s32 slot;
    s32 pad;
};

enum : s32 {
    kTfEnding = 1 << 0,
    kTfEnded = 1 << 1,
    kTfFinished = 1 << 2,
    kTfAlive = 1 << 3,
    kTfFlashAsked = 1 << 4,
    kTfFlashOver = 1 << 5,
    kTfAfterFlash = 1 << 6,
    kTfFollow54 = 1 << 7,
    kTfFlashing = 1 << 8,
    kTfSprite = 1 << 9,
    kTfResetDone = 1 << 10,
    kTfEventSeen = 1 << 11,
};

struct alignas(16) EftTransform {
    Vec4 pos, dir;
    EftTransformArg arg;
    GAddr set;
    s32 flags;
    f32 scale;
    u32 groups;
    f32 endTimer, endFrames;
    f32 timer, delay;
    u8 state[kEftEmitStateSize];
    alignas(16) u8 nodes[kEftEmitNodesSize];
};
static_assert(sizeof(EftTransform) <= kEftTransformWork);

extern const BtlTaskCls gEftTransformMgrClass;
extern const BtlTaskCls gEftTransformClass;

void EftTransformMgr_Update(BtlTask *task);
void EftTransformMgr_Init(BtlTask *task, u32 arg);
void EftTransformMgr_Term(BtlTask *task);
void EftTransform_Update(BtlTask *task);
void EftTransform_Init(BtlTask *task, u32 arg);
void EftTransform_Term(BtlTask *task);
void EftTransform_PostUpdate(BtlTask *task);
void EftTransform_Reset(BtlTask *task, u32 mask);
void EftTransform_Draw(BtlTask *task);

EftTransformMgr *EftTransform_GetMgr();
// 1 when started; 0 while one runs, with a full list, no manager or a kind outside 0..10.
int EftTransform_Start(const EftTransformArg *req);
int EftTransform_OwnedBy(int objId);
// 0 without a running transformation (or manager).
int EftTransform_Flash();
int EftTransform_End();
// The effect set of a kind, 0 outside 0..10.
GAddr EftTransform_GetSet(int kind);
int EftTransform_HasStartGroup(int kind);
