// The absorb effect: a fighter's absorb set (character pack entry 11) played at its node 54 while
// the fighter absorbs energy, or at both hands until its parts have died (the hands variant). Its
// manager is kind 9 of the fighter's effect root, so each fighter has its own list of six. The
// control operations are declared with the fighters' requests in battle/effect_sets/eft_shot.h.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_sets/eft_emit.h"

using EftAbsorbOwner = FxObjScale;  // objId, scale

struct EftAbsorbArg {
    EftAbsorbOwner owner;
    s32 hands;  // 1 for the hands variant
};

// The manager's record (battle pool).
struct EftAbsorbModel {
    EftEmitSet model;
    u32 unused;
    GAddr pack;  // character pack entry 11, 0 when the fighter has none
    s32 slot;    // battle-pool slot the record and the set's arrays came from
};

struct EftAbsorbMgr {
    GAddr model;  // EftAbsorbModel
};

enum : u32 {
    kEftAbsorbAlive = 0x1,
    kEftAbsorbStop = 0x2,
    kEftAbsorbFinished = 0x4,
    kEftAbsorbPartsAlive = 0x8,
    kEftAbsorbFirstPost = 0x10,
    kEftAbsorbResetDone = 0x20,
};
// Spawn mask bits: the node-54 parts, the hands' parts.
enum : u32 { kEftAbsorbMaskNode54 = 0x1, kEftAbsorbMaskHands = 0x2 };

struct alignas(16) EftAbsorb {
    Vec4 pos[2];  // the second only for hands
    Vec4 dir[2];
    EftAbsorbOwner owner;
    GAddr model;  // the manager's set
    u32 pad;
    EftEmitState inst[2];
    EftEmitNodes nodes;
    s32 hands;
    u32 flags;
    u32 mask;
    f32 scale;
    f32 timer;
    f32 life;  // the set's ending frames
};

constexpr int kEftAbsorbEntry = 11, kEftAbsorbKind = 9, kEftAbsorbCap = 6;

extern const BtlTaskCls gEftAbsorbMgrClass;
extern const BtlTaskCls gEftAbsorbClass;

// arg: game address of {character, kind slot}.
void EftAbsorbMgr_Init(BtlTask *task, u32 arg);
void EftAbsorbMgr_Update(BtlTask *task);
void EftAbsorbMgr_Term(BtlTask *task);
void EftAbsorb_Init(BtlTask *task, u32 arg);
void EftAbsorb_Update(BtlTask *task);
void EftAbsorb_PostUpdate(BtlTask *task);
void EftAbsorb_Term(BtlTask *task);
void EftAbsorb_Reset(BtlTask *task, u32 mask);
void EftAbsorb_Nop(BtlTask *task);
