// Light rays: up to 3 effects of rays from a free list of 20, keyed in length and colour.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftRaysArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftRays_Create(const EftRaysArg *arg);
int EftRays_IsAlive(BtlTask *h);
int EftRays_Stop(BtlTask *h);
int EftRays_Kill(BtlTask *h);
int EftRays_SetPos(BtlTask *h, const Vec4 *pos);
int EftRays_SetSize(BtlTask *h, f32 size);
int EftRays_SetDelay(BtlTask *h, f32 frames);
int EftRays_SetFade(BtlTask *h, f32 frames);
int EftRays_SetHold(BtlTask *h, f32 frames);
