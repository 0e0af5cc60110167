// Rush bursts and chara effects: two more per-fighter kinds that play an effect set of the
// fighter's pack at body nodes and draw nothing of their own. The rush burst (kind slot 5, pack
// entry 7) is an aimed burst in two stages that fades over its set's ending frames after a stop;
// the chara effect (kind slot 7, entry 9) sits on fixed nodes of three characters (one with two
// mirrored emitters) and vanishes at once when stopped. Object slots 2 and 3 of the character
// effect slots name the live ones.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_chara/eft_charge.h"
#include "battle/effect_sets/eft_emit.h"

using EftRushBurstArg = FxDirArg;   // dir, objId, node, scale, a word not read
using EftCharaFxArg = FxObjScale;   // objId, scale

enum : u32 {
    kEftRushActive = 0x1,
    kEftRushStop = 0x2,
    kEftRushStage2Asked = 0x4,
    kEftRushStage2Done = 0x8,
    kEftRushEnd = 0x10,
    kEftRushFirstPost = 0x40,
    kEftRushResetDone = 0x80,
};

struct alignas(16) EftRushBurst {
    Vec4 pos;  // the node, re-read each frame
    Vec4 dir;  // the argument's direction, normalised
    EftRushBurstArg arg;
    GAddr set;
    u32 pad[3];
    EftEmitState state;
    EftEmitNodes nodes;
    u32 flags;
    f32 scale;
    u32 phase;  // phase requests: 1 the start, 2 stage 2
    f32 timer;
    f32 life;  // the set's ending frames
};

enum : u32 {
    kEftCharaFxActive = 0x1,
    kEftCharaFxStop = 0x2,
    kEftCharaFxEnd = 0x4,
    kEftCharaFxFirstPost = 0x10,
    kEftCharaFxKilled = 0x20,
    kEftCharaFxPair = 0x40,
};

struct alignas(16) EftCharaFx {
    Vec4 pos[2];  // the first and second emitter
    Vec4 dir;
    EftCharaFxArg arg;
    GAddr set;
    u32 pad0;
    EftEmitState state[2];  // one per emitter
    u32 unused[3];
    EftEmitNodes nodes;  // shared by both emitters
    u32 flags;
    f32 scale;
    u32 phase;
    f32 unused2;
    f32 life;  // the set's ending frames (not read)
    s32 node, nodeA, nodeB;
    f32 offset;  // the pair's distance either side of the node
};

constexpr int kEftRushBurstEntry = 7, kEftCharaFxEntry = 9;
constexpr int kEftRushBurstCap = 4, kEftCharaFxCap = 4;
constexpr int kEftRushBurstKind = 5, kEftCharaFxKind = 7;

extern const BtlTaskCls gEftRushBurstMgrClass;
extern const BtlTaskCls gEftRushBurstClass;
extern const BtlTaskCls gEftCharaFxMgrClass;
extern const BtlTaskCls gEftCharaFxClass;

void EftRushBurstMgr_Init(BtlTask *task, u32 arg);
void EftRushBurstMgr_Update(BtlTask *task);
void EftRushBurstMgr_Term(BtlTask *task);
void EftCharaFxMgr_Init(BtlTask *task, u32 arg);
void EftCharaFxMgr_Update(BtlTask *task);
void EftCharaFxMgr_Term(BtlTask *task);

void EftRushBurst_Init(BtlTask *task, u32 arg);
void EftRushBurst_Update(BtlTask *task);
void EftRushBurst_PostUpdate(BtlTask *task);
void EftRushBurst_Term(BtlTask *task);
void EftRushBurst_Reset(BtlTask *task, u32 mask);
void EftRushBurst_Draw(BtlTask *task);
void EftCharaFx_Init(BtlTask *task, u32 arg);
void EftCharaFx_Update(BtlTask *task);
void EftCharaFx_PostUpdate(BtlTask *task);
void EftCharaFx_Term(BtlTask *task);
void EftCharaFx_Reset(BtlTask *task, u32 mask);
void EftCharaFx_Draw(BtlTask *task);
