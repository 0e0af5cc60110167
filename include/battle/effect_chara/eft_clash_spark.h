// Clash sparks: up to 3 effect-set sparks where two attacks meet.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
// The spark's start-up record.
struct alignas(16) EftClashSparkArg {
    Vec4 pos;
    Vec4 dir;
    s32 kind;
    f32 scale;
    s32 objId;
    s32 unk2C;
};

BtlTask *EftClashSpark_Create(const EftClashSparkArg *arg);
int EftClashSpark_SetPos(BtlTask *h, const Vec4 *pos);
int EftClashSpark_SetScale(BtlTask *h, f32 scale);
int EftClashSpark_Stop(BtlTask *h);
