// Trails: homing ribbons of light from a fighter to a target.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;

BtlTask *EftTrail_Start(const Vec4 *pos, const Vec4 *dir, f32 life, const Vec4 *target, f32 speed, f32 accel, f32 turn,
                        f32 turnAccel);
int EftTrail_End(BtlTask *h, int frames);
int EftTrail_SetPos(BtlTask *h, const Vec4 *pos);
int EftTrail_SetWidth(BtlTask *h, f32 width);
