// Single rays: up to 4 textured rays between two points. The fighters' requests are in eft_prims.h.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftRayArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftRay_Create(const EftRayArg *arg);
int EftRay_IsAlive(BtlTask *h);
int EftRay_Kill(BtlTask *h);
int EftRay_SetPos(BtlTask *h, const Vec4 *a, const Vec4 *b);
int EftRay_SetType(BtlTask *h, int type);
