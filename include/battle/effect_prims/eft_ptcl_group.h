// Particle groups: up to 12 effects emitting rings and groups of particles from a shared pool.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftPart10Arg;  // the family's start-up record; its layout lands with the family

BtlTask *EftPart10_Create(const EftPart10Arg *arg);
int EftPart10_IsAlive(BtlTask *h);
int EftPart10_Stop(BtlTask *h);
int EftPart10_Kill(BtlTask *h);
int EftPart10_SetPos(BtlTask *h, const Vec4 *pos);
int EftPart10_SetDir(BtlTask *h, const Vec4 *dir);
int EftPart10_Warp(BtlTask *h, const Vec4 *pos);
int EftPart10_SetSize(BtlTask *h, f32 size);
int EftPart10_SetDelay(BtlTask *h, f32 frames);
int EftPart10_SetFade(BtlTask *h, f32 frames);
int EftPart10_SetHold(BtlTask *h, f32 frames);
int EftPart10_SetKind(BtlTask *h, int kind);
int EftPart10_SetNoDepth(BtlTask *h, int on);
