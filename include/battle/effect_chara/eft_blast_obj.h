// Blast model objects: up to 60 flying energy objects with optional models and hit records,
// steered by the shot kinds. Each plays its shot's effect set at its position, flies (after a
// start delay), homes, sits at a target or is held, and leaves one hit record a frame.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "port/core/types.h"
#include "vu0/types.h"

constexpr int kEftBlastObjCapacity = 60;
constexpr int kEftBlastObjSels = 2;

// What the shot kinds hand to Create (game addresses are u32).
struct EftBlastObjArg {
    GAddr src;         // EftOwner: the firing shot slot
    GAddr set;         // EftEmitSet the object plays
    GAddr nodes;       // EftEmitNodes to copy
    GAddr pos;         // Vec4 start position
    GAddr dir;         // Vec4 start direction (unit)
    s32 index, count;  // the shot's place in its volley; kept only
    s32 kind;          // phase of selector 0
    s32 evtIdx;        // node of selector 0: the sub-event index 0..6
    f32 life;          // seconds; <= 0 lives until stopped
    f32 scale;         // size of the set, the hit radius and the model
    f32 speed;         // distance a frame
    GAddr model;       // model resource, 0 none (CreateWithModel only)
};

struct EftBlastObjSel {
    s32 kind, node;
};

struct alignas(16) EftBlastObjModel {
    GAddr pack;  // model resource
    s32 pad[3];
    EftObjRes arg;
    s8 obj;   // model object id, -1 none
    s8 step;  // animation step, -1 before the first
    u8 pad2[2];
    f32 time;  // frames since the step last changed
};

enum EftBlastObjFlag : s32 {
    kBlastObjAlive = 0x1,
    kBlastObjStop = 0x2,
    kBlastObjEnd = 0x4,
    kBlastObjKilled = 0x10,  // the set's primitives were killed once
    kBlastObjContact = 0x20,
    kBlastObjFrozen = 0x40,
    kBlastObjNoHit = 0x80,
    kBlastObjHeld = 0x100,
    kBlastObjTarget = 0x200,
    kBlastObjHasLife = 0x400,
    kBlastObjLast = 0x800,
    kBlastObjHasModel = 0x1000,
    kBlastObjModelAnim = 0x2000,
    kBlastObjReleased = 0x4000,
};

// Bits of the hit records the object sets.
enum : s32 { kBlastObjRecLast = 0x10, kBlastObjRecHeld = 0x80 };

struct alignas(16) EftBlastObj {
    GAddr src;  // EftOwner (the shot slot)
    GAddr posArg, dirArg;
    s32 index, count;
    f32 life, scaleArg, speed;
    EftBlastObjSel sel[kEftBlastObjSels];
    GAddr set;
    s32 flags;
    s32 selCount;
    f32 lifeLeft, scale, delay;
    s32 pad[2];
    EftEmitNodes nodes;
    EftEmitState state;
    Vec4 dir;
    Vec4 target;
    EftHitPose pose;
    EftBlastObjModel model;
    EftShotHitSrc hit;  // what the hit passes read of the slot
};

extern const BtlTaskCls gEftBlastObjMgrClass;
extern const BtlTaskCls gEftBlastObjClass;

void EftBlastObjMgr_Init(BtlTask *task, u32 arg);
void EftBlastObjMgr_Term(BtlTask *task);
void EftBlastObjMgr_Update(BtlTask *task);
void EftBlastObjMgr_Reset(BtlTask *task, u32 mask);
void EftBlastObj_Update(BtlTask *task);
void EftBlastObj_Init(BtlTask *task, u32 arg);
void EftBlastObj_Term(BtlTask *task);
void EftBlastObj_PostUpdate(BtlTask *task);
void EftBlastObj_Reset(BtlTask *task, u32 mask);
void EftBlastObj_Draw(BtlTask *task);

BtlTask *EftBlastObj_Create(const EftBlastObjArg *arg);
BtlTask *EftBlastObj_CreateWithModel(const EftBlastObjArg *arg, GAddr model);
int EftBlastObj_IsAlive(BtlTask *h);
int EftBlastObj_IsDying(BtlTask *h);
int EftBlastObj_Stop(BtlTask *h);
int EftBlastObj_Kill(BtlTask *h);
int EftBlastObj_MarkLast(BtlTask *h);
int EftBlastObj_SetDelay(BtlTask *h, f32 frames);
int EftBlastObj_SetDir(BtlTask *h, const Vec4 *dir);
int EftBlastObj_SetPrevPos(BtlTask *h, const Vec4 *pos);
int EftBlastObj_SetFrozen(BtlTask *h, int on);
int EftBlastObj_SetHeld(BtlTask *h, int on);
int EftBlastObj_SetModelAnim(BtlTask *h, int anim);
int EftBlastObj_SetNoHit(BtlTask *h, int on);
// Selector n (0 or 1) = {kind, node}; n at or past the count adds one.
int EftBlastObj_SetSel(BtlTask *h, int n, int kind, int node);
int EftBlastObj_SetTarget(BtlTask *h, int on, const Vec4 *pos);
// The object's pose (start, current, previous, velocity), null for a bad handle.
EftHitPose *EftBlastObj_GetPose(BtlTask *h);

// The steps, for tests.
void EftBlastObj_UpdateParts(int objId, BtlTask *task, int reset);
void EftBlastObj_AddHit(BtlTask *task);
void EftBlastObj_UpdateModel(BtlTask *task);
