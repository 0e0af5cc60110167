// Rush shots: the shot kind of parameter `type` 9, the projectile of a rush technique. It flies and
// hits as a blast shot until the rush connects; then, once, it stops hitting, asks the technique
// timeline to stop, tints the stage and starts the technique camera, and from then on plays its set
// on the opponent (or the owner's node 54) with the stage blur, streaks, a flash and delayed sounds
// on the opponent's events. Technique 413 also scatters seven debris models round the owner that
// are flung when the shot fires. Phase in the task's `chr`.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "vu0/types.h"

constexpr int kEftRushShots = 2;
constexpr int kEftRushDebris = 7;

struct EftRushShotMgr {
    EftShotSetGroup group;
    GAddr modelPack;  // debris model, 0 none
    GAddr packs[kEftShotCams];
};

enum EftRushPhase : u8 { kRushWaiting = 0, kRushFired = 1, kRushFlying = 2, kRushEnded = 3 };

enum EftRushFlag : u32 {
    kRushEnding = 0x1,
    kRushFinishing = 0x2,
    kRushFinished = 0x4,
    kRushEndNow = 0x8,
    kRushEndEvent = 0x10,
    kRushHits = 0x20,
    kRushPlaced = 0x40,
    kRushStarted = 0x80,
    kRushReset = 0x100,
    kRushWidthSpeed = 0x200,
    kRushBlurLit = 0x400,
    kRushConnected = 0x800,
    kRushWalkTook = 0x1000,  // the part walk has taken the connection over
    kRushHandled = 0x10000,  // the connection has been handled
    kRushDebrisOn = 0x20000,
    kRushFlung = 0x40000,
    kRushCamStarted = 0x80000,
    kRushCamStopped = 0x100000,
    kRushStreakRuns = 0x200000,
};

enum : u8 { kRushDebrisScattered = 0x1, kRushDebrisFlung = 0x2 };

struct alignas(16) EftRushDebris {
    EftObjRes arg;
    u8 flags;
    s8 objId;  // -1 none
    u8 unused;
    u8 pad;
    f32 delay, scale, bobAmp, bobPhase, bobSpeed, sink;
    s32 pad2;
    Vec4 center, offset, drift, rot, rotSpeed;
};

struct alignas(16) EftRushShot {
    u32 flags;
    s32 type;  // 1 for technique 413: debris and the opponent attachment
    s32 objId;
    s32 superShot;
    f32 speed, drawSize, size2, timer, life;
    s32 subCount;  // debris objects
    GAddr src;     // EftShotSlot
    GAddr set;     // the group's set
    GAddr camPack;
    s32 pad[3];
    Vec4 dir;
    EftHitPose pose;  // start, pos, prev, vel
    EftShotBlur blur;
    EftShotStreaks streaks;
    EftRushDebris debris[kEftRushDebris];
    EftEmitState emit;
    EftEmitNodes nodes;  // slot 0 the scatter centre, slot 1 the muzzle
    EftShotHitSrc hit;
};

extern const BtlTaskCls gEftRushShotMgrClass;
extern const BtlTaskCls gEftRushShotClass;

void EftRushShotMgr_Init(BtlTask *task, u32 slot);
void EftRushShotMgr_Update(BtlTask *task);
void EftRushShotMgr_Term(BtlTask *task);
void EftRushShotMgr_Reset(BtlTask *task, u32 mask);
void EftRushShot_Init(BtlTask *task, u32 slot);
void EftRushShot_Update(BtlTask *task);
void EftRushShot_Term(BtlTask *task);
void EftRushShot_PostUpdate(BtlTask *task);
void EftRushShot_Reset(BtlTask *task, u32 mask);
void EftRushShot_Nop(BtlTask *task);
