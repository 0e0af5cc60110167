// Technique shots: the shot kind of parameter `type` 2, the visible side of a (usually rush)
// technique. The shot keeps a moving point for the slot's effect set and moves it straight, from
// the target or aimed (the set's header chooses), fires hitless sub-shots (blast model objects) at
// the technique's events, and while the technique's rush has connected adds the connected extras:
// a white flash, delayed sounds, the stage blur, streaks, an aura ball, a ground burst at the
// target, a muzzle frame and a posed model. It starts the technique camera on the connection and
// stops it when it finishes. It publishes no hit records itself. Phase in the task's `chr`.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "vu0/types.h"

constexpr int kEftTechShots = 2;      // shots of one slot at once
constexpr int kEftTechSubShots = 14;  // sub-shots of one shot

// The group's record: the set, the technique camera packs and the shot's model pack (0 none).
struct EftShotTechMgr {
    EftShotSetGroup group;
    GAddr packs[kEftShotCams];
    GAddr modelPack;
};

enum EftTechPhase : u8 { kTechWaiting = 0, kTechFired = 1, kTechMoving = 2, kTechEnded = 3, kTechDone = 4 };

enum EftTechFlag : s32 {
    kTechEnding = 0x1,       // end event or interrupted event
    kTechFinished = 0x2,     // dies once no sub-shot lives
    kTechInterrupted = 0x4,  // before the end event: the part walk kills
    kTechEndEvent = 0x8,
    kTechCamStarted = 0x20,
    kTechCamStopped = 0x40,
    kTechGrowing = 0x100,  // from-target growth
    kTechBlurLit = 0x400,
    kTechConnected = 0x800,  // the technique's rush has connected
    kTechStarted = 0x1000,
    kTechAimedMode = 0x2000,
    kTechAimSelf = 0x4000,  // aimed at the owner's own node 31
    kTechSubShotsOn = 0x20000,
    kTechStreakRuns = 0x80000,
    kTechModelPosed = 0x100000,
};

// The set header's option bits (its byte 38).
enum : s32 {
    kTechOptMuzzle = 0x1,      // muzzle parts and frozen sub-shots
    kTechOptJump = 0x2,        // straight mode jumps to the target
    kTechOptStartOn10 = 0x4,   // the shot may start on event 0x10
    kTechOptWait10 = 0x8,      // from-target mode waits for event 0x10
    kTechOptHome = 0x10,       // sub-shots home on `pos` (which follows node 54 while connected)
    kTechOptSubShots = 0x20,   // sub-shots on
    kTechOptRedirect = 0x40,   // `dir` recomputed every frame while connected
};
enum : int { kTechMoveStraight = 0, kTechMoveFromTarget = 1, kTechMoveAimed = 2 };

// One sub-shot; free while `handle` is 0.
struct EftTechSubShot {
    s32 flags;  // 0x1 in use, 0x8 expired
    f32 timer;  // frames flown
    GAddr handle;
    s32 pad;
};
enum : s32 { kTechSubUsed = 0x1, kTechSubExpired = 0x8 };

struct alignas(16) EftTechModel {
    GAddr pack;
    s32 pad[3];
    EftObjRes arg;
    s8 objId;  // -1 none
    u8 unused;
    u8 pad2[14];
};

struct alignas(16) EftShotTech {
    GAddr mgr;  // the group's set
    GAddr src;  // EftShotSlot
    s32 objId;
    s32 flags;
    s32 node;   // the start node
    s32 phase;  // movement phase of the straight and from-target modes
    f32 speed, scale;
    s32 shotCount;
    GAddr camPack;
    GAddr auraFx;
    s32 pad;
    Vec4 dir, shotDir, start, muzzleDir, muzzlePos;
    Vec4 pos, prev, vel;
    Vec4 firePos;  // where the sub-shot being made starts (Create copies it)
    EftShotBlur blur;
    EftShotStreaks streaks;
    EftTechSubShot shots[kEftTechSubShots];
    EftTechModel model;
    EftEmitState emit;
    EftEmitNodes nodes;
};

extern const BtlTaskCls gEftShotTechMgrClass;
extern const BtlTaskCls gEftShotTechClass;

void EftShotTechMgr_Init(BtlTask *task, u32 slot);
void EftShotTechMgr_Update(BtlTask *task);
void EftShotTechMgr_Term(BtlTask *task);
void EftShotTechMgr_Reset(BtlTask *task, u32 mask);
void EftShotTech_Init(BtlTask *task, u32 slot);
void EftShotTech_Update(BtlTask *task);
void EftShotTech_Term(BtlTask *task);
void EftShotTech_PostUpdate(BtlTask *task);
void EftShotTech_Reset(BtlTask *task, u32 mask);
void EftShotTech_Draw(BtlTask *task);
