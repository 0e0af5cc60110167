// Linked node strips: up to 6 strips of nodes from a shared pool, drawn as quads or billboards.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftLinkArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftLink_Create(const EftLinkArg *arg);
int EftLink_IsAlive(BtlTask *h);
int EftLink_Stop(BtlTask *h);
int EftLink_Kill(BtlTask *h);
int EftLink_SetPos(BtlTask *h, const Vec4 *pos);
int EftLink_SetPos2(BtlTask *h, const Vec4 *pos);
int EftLink_SetDir(BtlTask *h, const Vec4 *dir);
int EftLink_Warp(BtlTask *h, const Vec4 *pos);
int EftLink_SetSize(BtlTask *h, f32 size);
int EftLink_SetDelay(BtlTask *h, f32 frames);
int EftLink_SetStopDelay(BtlTask *h, f32 frames);
int EftLink_SetFade(BtlTask *h, f32 frames);
int EftLink_SetType(BtlTask *h, int type);
