// Blast model objects: up to 60 flying energy objects with optional models and hit records,
// steered by the shot kinds.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftBlastObjArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftBlastObj_Create(const EftBlastObjArg *arg);
BtlTask *EftBlastObj_CreateWithModel(const EftBlastObjArg *arg, GAddr model);
int EftBlastObj_IsAlive(BtlTask *h);
int EftBlastObj_IsDying(BtlTask *h);
int EftBlastObj_Stop(BtlTask *h);
int EftBlastObj_Kill(BtlTask *h);
int EftBlastObj_MarkLast(BtlTask *h);
int EftBlastObj_SetDelay(BtlTask *h, f32 frames);
int EftBlastObj_SetDir(BtlTask *h, const Vec4 *dir);
int EftBlastObj_SetPrevPos(BtlTask *h, const Vec4 *pos);
int EftBlastObj_SetFrozen(BtlTask *h, int on);
int EftBlastObj_SetHeld(BtlTask *h, int on);
int EftBlastObj_SetModelAnim(BtlTask *h, int anim);
int EftBlastObj_SetNoHit(BtlTask *h, int on);
int EftBlastObj_SetSel(BtlTask *h, int on, int a, int b);
int EftBlastObj_SetTarget(BtlTask *h, int on, const Vec4 *pos);
