// The progress record and the progress-mode state machine that drives every menu.
#pragma once

// Sets up the progress record (start-up list).
void Progress_Init();
// The menu phase: runs menu families until one has filled the battle setup record; returns 0.
// Reached from the game loop only through the port's wrapper (sys/startup.h).
int Progress_Main(int arg);
// Clears the session parts of the progress record; nothing when no record exists.
void Progress_ClearSession();
// The progress record's flags word (bit 0x100 locks dialog input); 0 without a record.
u32 Progress_Flags();
