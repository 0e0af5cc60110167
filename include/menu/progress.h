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
// The progress record's bit-number word (the fighter frame bit a lesson watches); 0 when there is
// no record, else 1 with the word in *word.
int Progress_GetBitNumber(s32 *word);
// Word 0 of the progress record: the story menu kind (the battle text is file word 0 + 6).
int Progress_StoryKind();

// The loading screen's parts of the progress record.
enum : u32 { kProgressLoadScreenUp = 0x4000 };
void Progress_SetFlags(u32 bits, int on);  // the record's flag word
int Progress_GetLoadScreenType();          // type + 1 of the last loading screen, 0 for none
void Progress_SetLoadScreenType(int typePlusOne);
// The loading screen's buffers: 0 its packed file, 1 its unpacked art, 2 its sprite list (896
// bytes); 0 when there is none.
GAddr Progress_GetLoadBuffer(int which);
void Progress_SetLoadPack(GAddr buf);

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
s32 Progress_BaseFile();                     // first disc file of the menu archives
s32 *Progress_FlagWord();                    // the flags word itself (Progress_Flags reads it)
s32 *Progress_ReplayMenu();                  // bit 0: the replay menu saves a replay
ProgressReplaySlot *Progress_ReplaySlots();  // seven, one per card replay slot
// Empties the replay-slot table (every character 164).
void Progress_ClearTeams();

// Word n (0..31) of the progress record's story block: 0 the story menu kind, 15 the story
// difficulty (0..2), 16..30 the story rewards (five groups of three, one per difficulty); null for
// other n.
s32 *Progress_StoryWord(int n);
