// Object techniques: the shot kind of parameter `type` 8. A blast-shot-like projectile (the body)
// with a second, held point that a motion mode moves: a thrown object (mode 0), a point on the
// target (1), a carried model (2) or rings (3), chosen by the technique id. A clean fighter hit
// makes the shot hold its victim: it stops hitting, asks the technique timeline to stop and plays
// the rest of its set at the held point. Phase in the task's `chr`.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "vu0/types.h"

constexpr int kEftObjTechShots = 2;
constexpr int kEftObjTechRings = 3;

// The group's record: the set, the model pack and the ring mesh, its texture set and prototype.
struct EftObjTechMgr {
    EftShotSetGroup group;
    GAddr modelPack;
    GAddr ringModel;
    GAddr ringTex;
    s32 ringsOk;  // the ring mesh was taken
    EftMesh ringProto;
    EftAeTexSet32 ringTexSet;
};

enum EftObjTechPhase : u8 { kObjTechWaiting = 0, kObjTechFired = 1, kObjTechFlying = 2, kObjTechEnded = 3 };

enum EftObjTechFlag : s32 {
    kObjTechEnding = 0x1,    // the set ends and `timer` runs
    kObjTechFinishing = 0x2,  // finish when `timer` reaches `life`
    kObjTechFinished = 0x4,
    kObjTechEndNow = 0x8,
    kObjTechEndEvent = 0x10,
    kObjTechHits = 0x20,
    kObjTechPlaced = 0x40,
    kObjTechStarted = 0x80,
    kObjTechReset = 0x100,
    kObjTechWidthSpeed = 0x200,
    kObjTechHolding = 0x400,
    kObjTechHoldWalked = 0x800,  // the part walk has taken the hold over
    kObjTechFollowsNode = 0x1000,  // mode 0: the held point follows node `node`
    kObjTechLaunched = 0x2000,     // mode 0
    kObjTechShown = 0x4000,        // mode 2: the model follows node 31; mode 3: rings shown
    kObjTechRingsAtStart = 0x8000,
    kObjTechFireSeen = 0x10000,
    kObjTechEvt10Seen = 0x20000,
};

// Bits of the hit record's flags this kind adds.
enum : s32 { kObjTechRecHeld = 0x10, kObjTechRecThrown = 0x800 };

struct alignas(16) EftObjTechModel {
    GAddr pack;
    s32 pad[3];
    EftObjRes arg;
    s8 objId;  // -1 none
    u8 unused;
    u8 pad2[14];
};

struct alignas(16) EftObjTechRings {
    EftMesh ring[kEftObjTechRings];
    f32 roll[kEftObjTechRings];
    f32 offset[kEftObjTechRings];
    f32 scale[kEftObjTechRings];
    s32 count;
};

// Where a point is: origin, this frame's, last frame's and its move a frame (a hit record's order).
struct alignas(16) EftObjTech {
    s32 flags;
    s32 mode;
    s32 objId;
    s32 superShot;
    s32 node;  // the node bound to node slot 3 (event 0x10)
    f32 speed, scale, hitScale, timer, life;
    GAddr src;  // EftShotSlot
    GAddr mgr;  // the group's set
    Vec4 dir;
    EftHitPose body, held;
    EftObjTechModel model;
    EftObjTechRings rings;
    EftEmitState emit;
    EftEmitNodes nodes;
    EftShotHitSrc hit;
};

extern const BtlTaskCls gEftObjTechMgrClass;
extern const BtlTaskCls gEftObjTechClass;

// The motion mode and ring count of a technique id.
int EftObjTech_ModeOf(s16 id, int *rings);

void EftObjTechMgr_Init(BtlTask *task, u32 slot);
void EftObjTechMgr_Update(BtlTask *task);
void EftObjTechMgr_Term(BtlTask *task);
void EftObjTechMgr_Reset(BtlTask *task, u32 mask);
void EftObjTech_Init(BtlTask *task, u32 slot);
void EftObjTech_Update(BtlTask *task);
void EftObjTech_Term(BtlTask *task);
void EftObjTech_PostUpdate(BtlTask *task);
void EftObjTech_Reset(BtlTask *task, u32 mask);
void EftObjTech_Draw(BtlTask *task);
