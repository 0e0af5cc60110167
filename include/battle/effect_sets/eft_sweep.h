// Sweep shots: the shot kind of parameter `type` 3. From the technique's fire event a beam runs
// from the firing node (node slot 1) to a tip that swings in an arc across the aim, toward and past
// the opponent. Where the beam meets the stage the tip is cut back and a mark is laid that bursts
// into a ground impact ten frames later and may break the stage object hit. The beam leaves a
// two-part hit record every frame and plays the slot's effect set at its tip.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "vu0/types.h"

struct StgColHit;

constexpr int kEftSweepShots = 2;    // sweeps of one slot at once
constexpr int kEftSweepMarks = 15;

enum EftSweepFlag : s32 {
    kSweepEnding = 0x001,
    kSweepDone = 0x002,
    kSweepKill = 0x004,      // the parts end at once
    kSweepEndEvent = 0x008,  // ended by the end event
    kSweepBeam = 0x010,      // hit records and trail width
    kSweepStarted = 0x020,
    kSweepPlaced = 0x040,  // the tip has been placed once
    kSweepReset = 0x080,
    kSweepWidthSpeed = 0x100,
};

// The sweep's steps (the task's `chr`).
enum EftSweepStep : u8 { kSweepWaiting = 0, kSweepFired = 1, kSweepSweeping = 2, kSweepEnded = 3, kSweepOver = 4 };

struct alignas(16) EftSweepMark {
    Vec4 pos;
    s32 active;
    f32 timer;  // frames until it bursts
    s32 pad[2];
};

struct alignas(16) EftSweep {
    Vec4 pos;  // the beam's base: node slot 1
    Vec4 dir;  // aim
    EftHitPose pose;
    GAddr src;  // EftShotSlot
    GAddr set;  // the group's EftEmitSet
    // Kept for the term, which may run after the slot records have gone.
    s32 objId;
    s32 superShot;
    EftSweepMark mark[kEftSweepMarks];
    f32 radius, angle, angleStep;
    s32 flags;
    f32 speed, scale, width, time, life;
    s32 pad[3];
    EftEmitState state;
    EftEmitNodes nodes;
    EftShotHitSrc hit;
};

extern const BtlTaskCls gEftSweepGroupClass;
extern const BtlTaskCls gEftSweepClass;

void EftSweep_Init(BtlTask *task, u32 slot);
void EftSweep_Update(BtlTask *task);
void EftSweep_Term(BtlTask *task);
void EftSweep_PostUpdate(BtlTask *task);
void EftSweep_Reset(BtlTask *task, u32 mask);

// The steps, for tests.
void EftSweep_Move(BtlTask *task);
// Lays a mark at the stage hit and cuts the tip back to it; 0 when all marks are busy (then
// nothing changes).
int EftSweep_AddMark(BtlTask *task, const StgColHit *hit);
// Counts the marks down and bursts those due; 1 while one is still counting.
int EftSweep_UpdateMarks(BtlTask *task);
void EftSweep_AddHit(BtlTask *task);
