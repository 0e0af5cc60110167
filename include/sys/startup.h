// The game's start-up services, in the order the game's entry calls them, and the two phases
// of its endless loop. Every module that defines one of these includes this header, so the
// signatures stay in step with the entry.
#pragma once
#include "port/types.h"

void Sys_RebootIop();
void Sys_LoadIopModules();
void Sys_InitIopHeap();
void Heap_Init();
void Gfx_Init();
void Snd_Init();
void File_Init();
void Movie_Init();
void Common_Init();
void Common_LoadBoot();
void Common_Reload();
void Progress_Init();
void Save_Init();
void Job_Init();
void Vu0_Init();
void Dma_InitBuffers();
void Dbg_Init();
void Pad_Init();
void McCard_Init();
void Font_Init(int mode);
void FontIcon_Init();
void Fade_Init();
void PadWatch_Init();

int Overlay_Load(int index);
// The menu phase, entered through the port's wrapper (once-only set-ups, data check line).
int __wrap_Progress_Main(int arg);
int Progress_Main(int arg);
int Battle_Main(int arg);

void Game_Main();
// Runs the start-up list in order. `before` (may be null) sees each step's name first; when it
// returns false the step is not run (tests use this to read the order without side effects).
void Game_RunStartup(bool (*before)(const char *name));
// One pass of the endless loop: overlay, menu phase, battle phase.
void Game_LoopOnce();
