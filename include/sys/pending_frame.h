// Services of other modules that frame begin and end, fades and sprites call, declared here
// until their own modules exist (weak placeholders in src/sys/pending_frame.cpp).
#pragma once
#include "port/types.h"
#include "sys/dma.h"

// Battle objects: rebuilds the object lookup table when a battle is loaded.
void BtlObj_RebuildTable();
// Online hub: the spectator menu and the quit dialog drawn over the picture.
void PortMko_SpecDraw(s32 vsyncs);
void PortQuit_Draw(s32 vsyncs);
// Menu framework: button-icon clock, lip-sync state, profiler hook.
void FontIcon_Tick(int vsyncs);
void LipSync_Clear();
int Dbg_ProfColor(int profile, int color);
// Pads: the missing-controller notice.
void PadWatch_Update();
void PadWatch_Draw();
// The audio engine: the sound processor's DMA requests.
extern "C" int sceSifSetDma(SifDmaData *requests, int count);
