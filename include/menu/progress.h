// The progress record and the progress-mode state machine that drives every menu.
#pragma once

// Sets up the progress record (start-up list).
void Progress_Init();
// The menu phase: runs menu families until one has filled the battle setup record; returns 0.
// Reached from the game loop only through the port's wrapper (sys/startup.h).
int Progress_Main(int arg);
// Clears the session parts of the progress record; nothing when no record exists.
void Progress_ClearSession();

#include "port/types.h"

// The progress record's words the memory-card flows use (the record belongs to the menus).
struct ProgressReplaySlot {
    s32 flags;      // bit 0: the entry is known
    s32 chara[10];  // 164: none
};
static_assert(sizeof(ProgressReplaySlot) == 44);
enum : s32 {
    kProgressNoCard = 0x4,      // the player went on without a card at start-up
    kProgressSaveLoaded = 0x8,  // a save was loaded at start-up
};
s32 Progress_BaseFile();  // first disc file of the menu archives
s32 *Progress_Flags();
s32 *Progress_ReplayMenu();                  // bit 0: the replay menu saves a replay
ProgressReplaySlot *Progress_ReplaySlots();  // seven, one per card replay slot
// Empties the replay-slot table (every character 164).
void Progress_ClearTeams();
