// The game's start-up services, in the order the game's entry calls them, and the two phases
// of its endless loop. Steps of modules with a public header are declared there (included here,
// so the entry sees every step); the rest are declared here, and every module that defines one
// includes this header, so the signatures stay in step with the entry.
#pragma once
#include "battle/flow/battle.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "menu/core/progress.h"
#include "menu/font/font.h"
#include "port/core/types.h"
#include "sys/common.h"
#include "sys/mccard.h"
#include "sys/movie.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "vu0/vu0.h"

void Sys_RebootIop();
void Sys_LoadIopModules();
void Sys_InitIopHeap();
void Heap_Init();
void File_Init();
void Job_Init();
void Dbg_Init();

int Overlay_Load(int index);
// The menu phase, entered through the port's wrapper (once-only set-ups, data check line).
int __wrap_Progress_Main(int arg);

void Game_Main();
// Runs the start-up list in order. `before` (may be null) sees each step's name first; when it
// returns false the step is not run (tests use this to read the order without side effects).
void Game_RunStartup(bool (*before)(const char *name));
// One pass of the endless loop: overlay, menu phase, battle phase.
void Game_LoopOnce();
