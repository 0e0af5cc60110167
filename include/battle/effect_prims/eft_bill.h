// Billboards and line keys: up to 40 keyed billboards, sprites or clipped lines.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftBillArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftBill_Create(const EftBillArg *arg);
int EftBill_IsAlive(BtlTask *h);
int EftBill_Stop(BtlTask *h);
int EftBill_Kill(BtlTask *h);
int EftBill_SetPos(BtlTask *h, const Vec4 *pos);
int EftBill_SetDir(BtlTask *h, const Vec4 *dir);
int EftBill_SetSize(BtlTask *h, f32 size);
int EftBill_SetDelay(BtlTask *h, f32 frames);
int EftBill_SetEndDelay(BtlTask *h, f32 frames);
int EftBill_SetType(BtlTask *h, int type);
int EftBill_SetFront(BtlTask *h, int front);
