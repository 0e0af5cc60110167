// Effect hit records: the 64-record list and shape arena effects register into each frame, the
// per-frame result code of each owning task, clash decisions, the filters and counters of the
// hit passes, clamping to the stage radius and the impacts of records that made contact.
// Every call before EftHit_Init or after EftHit_Term does nothing (and answers 0).
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"

// Task tag bits written by the passes, this module and the families.
enum : u32 {
    kEftTagHitFighter = 0x1,
    kEftTagGuarded = 0x2,
    kEftTagHitStage = 0x4,
    kEftTagClashStop = 0x8,
    kEftTagClamped = 0x10,
    kEftTagAbsorbed = 0x20,
    kEftTagDeflected = 0x40,
    kEftTagStruggle = 0x100,
    kEftTagImpactDone = 0x200,
    kEftTagMultiHit = 0x4000,
    kEftTagBetweenHits = 0x8000,
    kEftTagFlyOn = 0x10000,
    kEftTagNoFighter = 0x20000,
    kEftTagNoClash = 0x40000,
};
// Record flags.
enum : s32 {
    kEftRecStageChange = 0x2,
    kEftRecKind9 = 0x8,
    kEftRecSpent = 0x10,
    kEftRecFilter20 = 0x20,
    kEftRecFilter40 = 0x40,
    kEftRecNoFighter = 0x80,
    kEftRecGroundDust = 0x400,
    kEftRecNeverSpent = 0x800,
};

void EftHit_Init();
void EftHit_Term();
void EftHit_Clear();
void EftHit_BeginFrame();
void EftHitArena_Init();
void EftHitArena_Term();
void EftHitArena_Reset();
EftHitList *EftHit_GetList();
EftHitArena *EftHit_GetArena();

// The cleared record the next registration fills (scale 1.0); count is not advanced.
EftHitRec *EftHit_GetNew();
// Registers a filled record; a record whose sphere or capsule shape did not fit the arena is
// skipped.
void EftHit_Add(const EftHitRec *rec);

// Arena blocks (not cleared); 0 when the frame's arena is full.
GAddr EftHitArena_AllocSphere();
GAddr EftHitArena_AllocBox();
GAddr EftHitArena_Alloc20A();
GAddr EftHitArena_Alloc20B();
GAddr EftHitArena_Alloc20C();
GAddr EftHitArena_Alloc40();
GAddr EftHitArena_AllocRec();

void EftHit_SetShapeSpheres(EftHitRec *rec, GAddr a, GAddr b);
void EftHit_SetShapeBoxes(EftHitRec *rec, GAddr a, GAddr b);
void EftHit_SetShape2(EftHitRec *rec, GAddr a, GAddr b);
void EftHit_SetShape3(EftHitRec *rec, GAddr a, GAddr b);
void EftHit_SetShape4(EftHitRec *rec, GAddr a, GAddr b);
void EftHit_SetShape5(EftHitRec *rec, GAddr a, GAddr b);
void EftHit_SetShape6(EftHitRec *rec, GAddr a, GAddr b);

// Frame steps.
void EftHit_ClampToStage();
s32 EftHit_CalcResult(const EftHitRec *rec);
void EftHit_UpdateResults();
void EftHit_SpawnImpacts();
int EftHit_TestStageDestruction(int objId);
u32 EftHit_GetTaskFlags(int i);

// Pass support. Record indices outside 0..count-1 are ignored.
void EftHit_SetTaskFlag(int i, u32 bits, f32 x, f32 y, f32 z, f32 w);
int EftHit_CanHit(const EftHitRec *rec, int mode);
// 1 a stopped, 2 b stopped, 3 both, 4 beam struggle, 0 no clash.
int EftHit_Clash(const EftHitRec *a, const EftHitRec *b);
int EftHit_IsStoppedByHit(const EftHitRec *rec);
int EftHit_IsRushHit(const EftHitRec *rec);
int EftHit_IsTechClass(const EftHitRec *rec, int cls);
int EftHit_IsMultiHit(const EftHitRec *rec);
void EftHit_InitMultiHit(const EftHitRec *rec);
int EftHit_RearmImpact(const EftHitRec *rec);
void EftHit_IncHitCount(const EftHitRec *rec);
int EftHit_GetHitCount(const EftHitRec *rec);
void EftHit_IncCountA(const EftHitRec *rec);
void EftHit_SetCountA(const EftHitRec *rec, int v);
int EftHit_GetCountA(const EftHitRec *rec);
int EftHit_GetMaxHits(const EftHitRec *rec);
int EftHit_GetHitInterval(const EftHitRec *rec);
int EftHit_HasDefFlag20(const EftHitRec *rec);
int EftHit_HasDefFlag200000(const EftHitRec *rec);
void EftHit_MarkLastHit(EftHitRec *rec);
void EftHit_NotifyBlastTask(int i, const EftMtx *mtx);
f32 EftHit_GetScale(const EftHitRec *rec);
f32 EftHit_GetRadiusA(const EftHitRec *rec);
f32 EftHit_GetRadiusB(const EftHitRec *rec);
void EftHit_SetRadiusA(EftHitRec *rec, f32 r);
void EftHit_SetRadiusB(EftHitRec *rec, f32 r);
