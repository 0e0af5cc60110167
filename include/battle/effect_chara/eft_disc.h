// Cutting discs: up to 20 thrown or held discs with a mesh, homing on the opponent.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftDiscArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftDisc_Create(const EftDiscArg *arg);
int EftDisc_IsAlive(BtlTask *h);
int EftDisc_Kill(BtlTask *h);
int EftDisc_Release(BtlTask *h, const Vec4 *dir);
int EftDisc_SetFlag200(BtlTask *h);
int EftDisc_SetLastHit(BtlTask *h, int on);
int EftDisc_SetModelTex(BtlTask *h, GAddr set, int a, int b);
int EftDisc_SetScale(BtlTask *h, f32 scale);
int EftDisc_SetSpin(BtlTask *h, f32 spin);
