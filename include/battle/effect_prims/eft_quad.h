// Keyed quads: emitters of up to 200 shared quads keyed in size, colour and spin. The setters
// check only that the manager exists and the handle is alive, and most return nothing.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftQuadArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftQuad_Create(const EftQuadArg *arg);
int EftQuad_IsAlive(BtlTask *h);
void EftQuad_Stop(BtlTask *h);
void EftQuad_Kill(BtlTask *h);
void EftQuad_SetPos(BtlTask *h, const Vec4 *pos);
void EftQuad_SetDir(BtlTask *h, const Vec4 *dir);
void EftQuad_Warp(BtlTask *h, const Vec4 *pos);
void EftQuad_SetSize(BtlTask *h, f32 size);
void EftQuad_SetDelay(BtlTask *h, int frames);
void EftQuad_SetStopDelay(BtlTask *h, int frames);
void EftQuad_SetFade(BtlTask *h, int frames);
void EftQuad_SetCut(BtlTask *h, int cut);
void EftQuad_SetTexPair(BtlTask *h, int a, int b);
void EftQuad_SetViewOnly(BtlTask *h, int on);
void EftQuad_SetOwnOrigin(BtlTask *h, int on);
