// Clash sparks: up to 3 effect-set sparks where two attacks meet.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftClashSparkArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftClashSpark_Create(const EftClashSparkArg *arg);
int EftClashSpark_SetPos(BtlTask *h, const Vec4 *pos);
int EftClashSpark_SetScale(BtlTask *h, f32 scale);
int EftClashSpark_Stop(BtlTask *h);
