// Blast shots: the shot kind of parameter `type` 0. One projectile leaves the fighter's muzzle
// node at the technique's fire event, flies straight or homing with the slot's effect set, publishes
// a hit record every frame while it flies, may drive the stage's radial blur, and ends on the end
// event, on the interrupted event or when the hit passes stop it. The slot's group task binds the
// set (entry 4 of the slot's pack) and holds up to two shots; the shot's phase is its task's `chr`.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "vu0/types.h"

constexpr int kEftBlastSetEntry = kEftShotSetEntry;  // the slot pack's entry of the shot's effect set
constexpr int kEftBlastShots = 2;     // shots of one slot at once

// The group's record.
using EftBlastMgr = EftShotSetGroup;

// Phases (the task's `chr`).
enum EftBlastPhase : u8 { kBlastWaiting = 0, kBlastFired = 1, kBlastFlying = 2, kBlastEnded = 3 };

enum EftBlastFlag : s32 {
    kBlastEnding = 0x1,    // `timer` runs
    kBlastFinished = 0x2,  // the next update kills the task
    kBlastEndNow = 0x4,    // end without waiting for `life`
    kBlastEndEvent = 0x8,  // ended by the end event
    kBlastHits = 0x10,     // fired: hit records while not ending
    kBlastPlaced = 0x20,   // `head` follows the task position
    kBlastStarted = 0x40,
    kBlastReset = 0x80,  // the set's primitives were killed
    kBlastWidthSpeed = 0x200,
    kBlastLit = 0x400,  // blur active
    kBlastFixedRatio = 0x800,
    kBlastGrows = 0x1000,  // after firing, drawScale grows up to scale
};

struct alignas(16) EftBlast {
    s32 flags;
    f32 speed, scale, drawScale, radius, ratio, timer, life;
    EftShotBlur blur;
    Vec4 dir;
    Vec4 origin, head, tail, vel;
    GAddr src;  // EftShotSlot
    GAddr set;  // the group's EftEmitSet
    // Kept for the term, which may run after the slot records have gone (the shot layer ends
    // its characters before their groups' shots).
    s32 objId;
    s32 superShot;  // the parameter `kind` was not 0: the term releases the fighter's hold
    EftEmitState emit;
    EftEmitNodes node;  // slot 0 the hand (start event), slot 1 the muzzle (fire event)
    EftShotHitSrc hit;
};

extern const BtlTaskCls gEftBlastMgrClass;
extern const BtlTaskCls gEftBlastClass;

void EftBlastMgr_Init(BtlTask *task, u32 slot);
void EftBlastMgr_Update(BtlTask *task);
void EftBlastMgr_Term(BtlTask *task);
void EftBlastMgr_Reset(BtlTask *task, u32 mask);
void EftBlast_Init(BtlTask *task, u32 slot);
void EftBlast_Update(BtlTask *task);
void EftBlast_Term(BtlTask *task);
void EftBlast_PostUpdate(BtlTask *task);
void EftBlast_Reset(BtlTask *task, u32 mask);
void EftBlast_Draw(BtlTask *task);

// The steps, for tests and the kinds that reuse them.
void EftBlast_AddHit(BtlTask *task);
void EftBlast_UpdateBlur(BtlTask *task);
void EftBlast_UpdateParts(int objId, BtlTask *task, GAddr set, int mode);
