// Effect primitive families: the impacts the effect hit code spawns.
#pragma once
#include "battle/eft_hit_types.h"

struct BtlTask;

struct alignas(16) EftImpactArg {
    EftVec pos;
    EftVec dir;
    s32 id;
    s32 objId;
    s32 last;
    s32 pad;
};
static_assert(sizeof(EftImpactArg) == 48);

// Starts an impact blast of effect `arg.id` at arg.pos.
void EftImpact_SpawnBlast(const EftImpactArg *arg, f32 size, f32 life);
// Raises ground dust for an impact at pos.
void EftGndDust_SpawnImpact(int objId, const EftVec *pos, f32 size);

void EftLayer3_Update(BtlTask *task);
void EftLayer3_Init(BtlTask *task, u32 arg);
void EftLayer3_Term(BtlTask *task);
void EftLayer3_Reset(BtlTask *task, u32 mask);
