// Arc chains: up to 10 effects of jagged strands drawn from a shared strand pool.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftChainArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftChain_Create(const EftChainArg *arg);
int EftChain_IsAlive(BtlTask *h);
int EftChain_Stop(BtlTask *h);
int EftChain_Kill(BtlTask *h);
int EftChain_SetPos(BtlTask *h, const Vec4 *pos);
int EftChain_SetDir(BtlTask *h, const Vec4 *dir);
int EftChain_Warp(BtlTask *h, const Vec4 *pos);
int EftChain_SetSize(BtlTask *h, f32 size);
int EftChain_SetType(BtlTask *h, int type);
int EftChain_SetViewOnly(BtlTask *h, int on);
int EftChain_SetParam3(BtlTask *h, f32 v);
int EftChain_SetParam5(BtlTask *h, f32 v);
int EftChain_SetParam6(BtlTask *h, f32 v);
