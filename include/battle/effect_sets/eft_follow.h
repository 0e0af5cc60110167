// Follow shots: the shot kind of parameter `type` 7. The slot's effect set plays on the fighter's
// body at node 3, pointed from node 46 to node 3; from the technique's fire event until it ends the
// shot leaves a hit record every frame over node 3 now and a frame ago, and it may light the
// stage's radial blur between two of the technique's events.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "battle/effect_sets/eft_sweep.h"
#include "vu0/types.h"

constexpr int kEftFollowShots = 2;  // follows of one slot at once

enum EftFollowFlag : s32 {
    kFollowEnding = 0x001,
    kFollowDone = 0x002,
    kFollowKill = 0x004,
    kFollowEndEvent = 0x008,
    kFollowHits = 0x010,
    kFollowStarted = 0x040,
    kFollowReset = 0x080,
    kFollowWidth2 = 0x200,  // the set has a second width
    kFollowLit = 0x400,
};

// The follow's steps (the task's `chr`).
enum EftFollowStep : u8 { kFollowWaiting = 0, kFollowFired = 1, kFollowHitting = 2, kFollowEnded = 3, kFollowOver = 4 };

struct alignas(16) EftFollow {
    s32 flags;
    f32 width2;  // the set's second width, kept
    f32 scale, width, time, life;
    s32 objId;
    s32 pad;
    EftShotBlur blur;  // `blur.blur` is the light level, 0 to 1
    Vec4 dir;          // the set's direction; the blur's centre
    EftHitPose pose;
    GAddr src;  // EftShotSlot
    GAddr set;  // the group's EftEmitSet
    s32 pad2[2];
    EftEmitState state;
    EftEmitNodes nodes;
    EftShotHitSrc hit;
};

extern const BtlTaskCls gEftFollowGroupClass;
extern const BtlTaskCls gEftFollowClass;

void EftFollow_Init(BtlTask *task, u32 slot);
void EftFollow_Update(BtlTask *task);
void EftFollow_Term(BtlTask *task);
void EftFollow_PostUpdate(BtlTask *task);
void EftFollow_Reset(BtlTask *task, u32 mask);

// The steps, for tests.
void EftFollow_UpdateLight(BtlTask *task);
void EftFollow_AddHit(BtlTask *task);
