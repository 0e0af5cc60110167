// Ring shots: the shot kind of parameter `type` 4. A technique that places up to 20 sub-shots
// (blast model objects) and steers them. By the technique's id it is a ring around the opponent
// (type 0) or the owner (type 1) whose sub-shots slide into place, bob, are released and launched
// together; a point that flies a curved path over the opponent and then sprays its sub-shots
// (type 2); or a point fixed on the opponent (type 3). The shot's own point plays the slot's
// effect set and, in types 2 and 3, publishes the hit records. The group binds the set (entry 4
// of the slot's pack) and holds up to two shots; the phase is the task's `chr`.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "vu0/types.h"

constexpr int kEftRingSetEntry = kEftShotSetEntry;  // the slot pack's entry of the shot's effect set
constexpr int kEftRingShots = 2;     // shots of one slot at once
constexpr int kEftRingSubShots = 20;

using EftRingShotMgr = EftShotSetGroup;

enum EftRingType : s32 { kRingAroundOpp = 0, kRingAroundOwner = 1, kRingPath = 2, kRingFixed = 3 };

// Phases (the task's `chr`).
enum EftRingPhase : u8 { kRingWaiting = 0, kRingFired = 1, kRingFlying = 2, kRingEnded = 3 };

enum EftRingFlag : s32 {
    kRingEnding = 0x1,    // `timer` runs
    kRingFinished = 0x2,  // the task dies once no sub-shot lives
    kRingEndNow = 0x4,    // end without waiting for `life`
    kRingEndEvent = 0x8,
    kRingShotFired = 0x10,
    kRingPlaced = 0x20,  // the hit passes placed the point
    kRingStarted = 0x40,
    kRingReset = 0x80,
    kRingSubsFired = 0x100,
    kRingLaunched = 0x200,  // types 0 and 1: sent at the opponent
    kRingReleased = 0x400,  // the fighter's hold is released (ring placed, path done, point fixed)
    kRingPathRuns = 0x800,
};

// Bits of one sub-shot record.
enum EftRingOneFlag : u32 { kRingOneMade = 0x1, kRingOneArrived = 0x2, kRingOneLast = 0x4 };

struct alignas(16) EftRingShotOne {
    Vec4 pos;   // where the sub-shot starts (Create copies it)
    Vec4 dir;   // its first direction
    Vec4 home;  // its place in the ring
    Vec4 from;  // from the ring's start to the bobbed home
    u32 flags;
    s32 index;  // order of firing
    f32 phase;  // bob angle
    f32 time;   // frames sliding
    f32 slideTime;
    GAddr shot;  // the blast object's task; 0 = free
    s32 pad[2];
};

struct alignas(16) EftRingShot {
    s32 flags;
    s32 type;
    f32 speed, drawSize, hitSize, timer, life, pathTime;
    s32 fired;
    s32 total;  // sub-shots of the whole technique: `shots` x `volley`
    GAddr src;  // EftShotSlot
    GAddr set;  // the group's EftEmitSet
    // Kept for the term, which may run after the slot records have gone.
    s32 objId;
    s32 superShot;  // the parameter `kind` was not 0
    s32 pad[2];
    Vec4 start, pos, prev, vel, dir;
    Vec4 path[4];  // control points of the curved path (type 2)
    EftRingShotOne one[kEftRingSubShots];
    EftEmitState emit;
    EftEmitNodes node;  // slot 0 bound at the start event, slot 1 at the fire event
    EftShotHitSrc hit;
};

extern const BtlTaskCls gEftRingShotMgrClass;
extern const BtlTaskCls gEftRingShotClass;

void EftRingShotMgr_Init(BtlTask *task, u32 slot);
void EftRingShotMgr_Update(BtlTask *task);
void EftRingShotMgr_Term(BtlTask *task);
void EftRingShotMgr_Reset(BtlTask *task, u32 mask);
void EftRingShot_Init(BtlTask *task, u32 slot);
void EftRingShot_Update(BtlTask *task);
void EftRingShot_Term(BtlTask *task);
void EftRingShot_PostUpdate(BtlTask *task);
void EftRingShot_Reset(BtlTask *task, u32 mask);
void EftRingShot_Nop(BtlTask *task);

// The type a technique id gives.
int EftRingShot_TypeOf(s32 id);
// The steps, for tests.
// Fires one sub-shot, or the parameter `volley` of them when `volley` is non-zero.
void EftRingShot_Fire(int objId, BtlTask *task, int kind, int evtIdx, int volley);
void EftRingShot_UpdateShots(int objId, BtlTask *task);
void EftRingShot_AddHit(BtlTask *task, int last);
