// Flashes: one full-screen flash at a time, started by rush attacks and techniques.
// Create answers null without a manager or a free task; the others answer 0 (or do nothing) for a
// null, dead or foreign handle.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlTask;
struct EftFlashArg;  // the family's start-up record; its layout lands with the family

BtlTask *EftFlash_Start(const EftFlashArg *arg);
BtlTask *EftFlash_StartOwned(const EftFlashArg *arg);
int EftFlash_GetPhase(BtlTask *h);
int EftFlash_GetRushState();
void EftFlash_SetPause(BtlTask *h, int pause);
