// Body effects: the common pack's set 575 played on one fighter's body, centred on node 3 and
// pointing toward node 46, while fighter code keeps it on. Objects 0 to 9 can have one each; the
// effects are addressed by object id. The stop is soft: the set plays on until its end frames have
// passed. Layer row 15 (`gEftBodyFxMgrClass`).
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_emit.h"

constexpr int kEftBodyFxObjects = 10;  // objects 0..9
constexpr int kEftBodyFxEntry = 575;   // the common pack's set

struct EftBodyFxMgr {
    EftEmitSet set;
    GAddr task[kEftBodyFxObjects];  // each object's effect task, 0 for none
    s32 slot;
};

struct EftBodyFxArg {
    s32 objId;
    s32 setIdx;  // always 0
    f32 scale;   // copied, not read
};

enum EftBodyFxFlag : s32 {
    kEftBodyFxAlive = 0x1,
    kEftBodyFxStop = 0x2,
    kEftBodyFxEnd = 0x4,
    kEftBodyFxLive = 0x8,    // the set has live primitives
    kEftBodyFxPosted = 0x10, // post-updated once
    kEftBodyFxKilled = 0x20,
};

struct alignas(16) EftBodyFx {
    Vec4 pos;  // the owner's node 3
    Vec4 dir;  // unit vector from node 3 toward node 46, w 1
    EftBodyFxArg arg;
    GAddr set;
    EftEmitState state;
    EftEmitNodes nodes;
    s32 flags;
    f32 scale;  // the owner's draw scale, at least 0.5
    s32 phase;  // part phase mask: 1 until the first post-update
    f32 endTime, endLife;
};

extern const BtlTaskCls gEftBodyFxMgrClass;
extern const BtlTaskCls gEftBodyFxClass;

// 1 when the object's effect was started by this call; 0 for an object past 9, without a manager,
// a bound set or a free task, or one that already has an effect.
int EftBodyFx_Start(int objId, f32 scale);
// 1 when a live effect of the object got the stop request, else 0.
int EftBodyFx_Stop(int objId);
// The live manager's record, null without one.
EftBodyFxMgr *EftBodyFx_GetMgr();
// List capacity for a scene of `chars` characters: min(max(chars, 2), 10) + 1.
int EftBodyFx_Capacity(int chars);

void EftBodyFxMgr_Update(BtlTask *task);
void EftBodyFxMgr_Init(BtlTask *task, u32 arg);
void EftBodyFxMgr_Term(BtlTask *task);
void EftBodyFx_Update(BtlTask *task);
void EftBodyFx_Init(BtlTask *task, u32 arg);
void EftBodyFx_Term(BtlTask *task);
void EftBodyFx_PostUpdate(BtlTask *task);
void EftBodyFx_Reset(BtlTask *task, u32 mask);
void EftBodyFx_Draw(BtlTask *task);

// What body effects read of the scene; tests install their own (null: the real ones).
struct EftBodyFxNeighbours {
    int (*charCount)();                                // BtlScene_GetCharCount
    f32 (*charScale)(int objId);                       // BtlScene_GetCharScale
    void (*nodePos)(int objId, int node, Vec4 *out);  // BtlCharApi_GetNodePos
};
void EftBodyFx_SetNeighboursForTest(const EftBodyFxNeighbours *n);
