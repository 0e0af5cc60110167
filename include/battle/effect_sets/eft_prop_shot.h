// Prop shots: the shot kind of parameter `type` 6. A blast shot that also shows a model object,
// the prop: held at the hand until the fire event, then flying with the shot. For technique 410
// the prop follows the fighter's costume and the shot holds the fighter in a flagged state (object
// flag 0x100) until the fighter leaves it. The shot's phase is its task's `chr`.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect_sets/eft_blast.h"

constexpr int kEftPropShots = 2;
constexpr s16 kEftPropHoldTech = 410;

// The group's record: the shared set group first, then the prop's model resource.
struct EftPropShotMgr {
    EftShotSetGroup group;
    GAddr model;   // 0 none
    s32 refused;   // the pack has no model for the technique: the shots end at once
};

enum EftPropFlag : s32 {
    kPropAtHand = 0x1,
    kPropFlying = 0x2,
    kPropHalfTurn = 0x8,
    kPropFollowsHand = 0x10,
    kPropBobs = 0x20,
    kPropVisible = 0x40,
};

struct alignas(16) EftProp {
    EftObjRes objArg;
    Vec4 pos, offset;
    f32 scale, flyScale;
    f32 bobAmp, bobAngle, bobStep;
    s32 obj;  // -1 none
    s32 flags;
    s32 pad;
};

// Shot flags past the blast shot's.
enum EftPropShotFlag : s32 {
    kPropShotHold = 0x800,  // technique 410: the fighter's object flag 0x100 while it flies
    kPropShotWait = 0x1000,  // waiting for the fighter to leave that state
    kPropShotFlagged = 0x2000,  // the fighter's flag is set and not yet cleared
};

struct alignas(16) EftPropShot {
    EftBlast b;  // the blast shot's record (its steps are shared)
    EftProp prop;
};

extern const BtlTaskCls gEftPropShotMgrClass;
extern const BtlTaskCls gEftPropShotClass;

void EftPropShotMgr_Init(BtlTask *task, u32 slot);
void EftPropShot_Init(BtlTask *task, u32 slot);
void EftPropShot_Update(BtlTask *task);
void EftPropShot_Term(BtlTask *task);
void EftPropShot_PostUpdate(BtlTask *task);
void EftPropShot_Reset(BtlTask *task, u32 mask);

// The prop's model in a slot pack of `bytes` bytes: entry 1, or for technique 410 entry
// costume + 1 of the pack inside entry 1. Null with the model's address, else why not.
const char *EftPropShot_ReadModel(GAddr pack, u32 bytes, int id, int costume, GAddr *model);

// What the prop shot reads of the fighters. Tests install their own; null restores.
struct EftPropShotNeighbours {
    void (*setFlag100)(int objId, int on);  // BtlCharApi_ObjSetFlag100
    int (*hasFlags42)(int objId);           // BtlCharApi_ObjHasFlags42
    int (*costume)(int objId);              // BtlCharApi_GetCostume
};
void EftPropShot_SetNeighboursForTest(const EftPropShotNeighbours *n);
