// The progress record and the progress-mode state machine that drives every menu.
#pragma once
#include "port/types.h"

// Sets up the progress record (start-up list).
void Progress_Init();
// The menu phase: runs menu families until one has filled the battle setup record; returns 0.
// Reached from the game loop only through the port's wrapper (sys/startup.h).
int Progress_Main(int arg);
// Clears the session parts of the progress record; nothing when no record exists.
void Progress_ClearSession();
// The progress record's flags word (bit 0x100 locks dialog input); 0 without a record.
u32 Progress_Flags();

// The loading screen's parts of the progress record.
enum : u32 { kProgressLoadScreenUp = 0x4000 };
void Progress_SetFlags(u32 bits, int on);  // the record's flag word
int Progress_GetLoadScreenType();          // type + 1 of the last loading screen, 0 for none
void Progress_SetLoadScreenType(int typePlusOne);
// The loading screen's buffers: 0 its packed file, 1 its unpacked art, 2 its sprite list (896
// bytes); 0 when there is none.
GAddr Progress_GetLoadBuffer(int which);
void Progress_SetLoadPack(GAddr buf);
