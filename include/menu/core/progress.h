// The progress record and the progress-mode state machine that drives every menu.
#pragma once
#include <cstddef>

#include "port/core/types.h"

// One team member's pick in the versus families (`TsMember` there): the grid column, then row,
// form, custom column and row, plate, colour, fighter and the member's item set (u16[8]).
struct ProgressEntry {
    s32 unk0;
    s32 unk4[11];
};
static_assert(sizeof(ProgressEntry) == 48);

// The progress record: the whole state of the menu phase, shared by every menu family. Families
// read it through their own overlays of the same layout.
struct ViewProgress {
    s32 unk0;         // story menu kind (story family)
    s32 unk4;         // base file id of the menu archives
    GAddr loadPack;   // loading screen's pack, 12,288 bytes
    GAddr loadRes;    // loading screen's unpacked resources, 26,624 bytes
    GAddr loadSprites;  // loading screen's sprite list, 896 bytes
    s32 flags;        // kProgress* bits
    s32 mode;         // progress mode
    s32 unk1C[2];     // story family's previous mode; last loading screen style + 1
    s32 unk24;        // last attract-demo matchup (-1: none yet)
    s32 unk28[2];     // title attract counter; main-menu entry last confirmed
    s32 unk30[19];    // story session block: word, subMenu, subMenuItem, level, 15-word reward
    u8 unk7C[964];    // tournament session block
    ProgressEntry unk440[5];  // side 0's members
    ProgressEntry unk530[5];  // side 1's members
    s32 unk620;       // versus kind: 0 one player, 1 two players, 2 computer against computer
    s32 unk624;       // battle type: 0 single, 1 team, 2 team with TP limit, 3 local tag
    s32 unk628[3];    // stage cell, music choice, TP limit level
    u8 unk634[88];    // challenge-family block
    s32 unk68C[81];   // data-center block: replayFlags, visits, cursor, replay cursor, 7 x 11 words
    s32 unk7D0;       // customisation cursor (-1: none)
    s32 unk7D4[10];   // training-family block
};
static_assert(sizeof(ViewProgress) == 2044);
static_assert(offsetof(ViewProgress, flags) == 0x14);
static_assert(offsetof(ViewProgress, unk30) == 0x30);
static_assert(offsetof(ViewProgress, unk7C) == 0x7C);
static_assert(offsetof(ViewProgress, unk440) == 0x440);
static_assert(offsetof(ViewProgress, unk530) == 0x530);
static_assert(offsetof(ViewProgress, unk620) == 0x620);
static_assert(offsetof(ViewProgress, unk634) == 0x634);
static_assert(offsetof(ViewProgress, unk68C) == 0x68C);
static_assert(offsetof(ViewProgress, unk7D0) == 0x7D0);
static_assert(offsetof(ViewProgress, unk7D4) == 0x7D4);

// Process lifetime: made once by Progress_Init, never freed (0 before).
extern GamePtr<ViewProgress> gProgress;

// Menu archives, one per family (game addresses of game-heap blocks, 0 when not loaded). The
// dispatcher frees 0..11 whenever it hands over to a battle; the wish scene frees 12 itself.
enum { kMenuArcCount = 13 };
extern GAddr gMenuArc0, gMenuArc1, gMenuArc2, gMenuArc3, gMenuArc4, gMenuArc5, gMenuArc6, gMenuArc7, gMenuArc8,
    gMenuArc9, gMenuArc10, gMenuArc11, gMenuArc12;
// Handle n of the thirteen above.
GAddr &MenuArc_Handle(int n);
// File offset from the base file id of each archive (-1: never loaded).
extern const s32 kMenuArcFile[kMenuArcCount];
// Loads archive n if its handle is 0; returns the handle.
GAddr MenuArc_Load(int n);
// Frees archive n if loaded and zeroes its handle.
void MenuArc_Free(int n);

// Progress flags the dispatcher owns.
enum : s32 {
    kProgressTourOpen = 0x10,
    kProgressTourDone = 0x20,
    kProgressFirstRun = 0x40,
};

// A menu screen whose section of menu archive 1 is missing or damaged cannot run: one line
// ("qor: the <screen>'s data (menu archive 1, section n) is missing or damaged; the game cannot go
// on") and status 2, as for a game file that cannot be opened.
[[noreturn]] void Menu_DataStop(const char *screen, int section);

// Sets up the progress record (start-up list). A heap that cannot supply it ends the process (2).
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
// Tests: an answer in place of none (null: none again).
void Progress_SetBitNumberForTest(int (*answer)(s32 *word));
// Word 0 of the progress record: the story menu kind (the battle text is file word 0 + 6).
int Progress_StoryKind();
// The title's and main menu's two words: 0 the attract counter, 1 the main-menu entry last
// confirmed (the stand-in's while no record exists).
s32 *Progress_MenuWords();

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

// The two one-screen families: character reference (mode 60) and options (mode 62). Return 0.
int CharRefMode_Main();
int OptMode_Main();

// One full-screen menu: the shared frame loop every menu screen runs. The hooks are the screen's
// own; `confirmed` and `timer` are read after each input step.
struct MenuScreen {
    void *ctx;
    void (*setUp)(void *ctx);      // archive, record, sprites, clip
    void (*update)(void *ctx);     // clip advance, timers
    void (*draw)(void *ctx);
    void (*input)(void *ctx);      // sets *confirmed when a choice is made
    void (*tearDown)(void *ctx);   // clip, sprite pack, record
    int (*result)(void *ctx);
    int confirmed;
    int timer;  // frames left after a confirmed choice before the fade out
};
int MenuScreen_Run(MenuScreen *screen);

// Test seams: forgets the record and every archive handle.
void Progress_ResetForTest();

// What the dispatcher calls of its neighbours; tests hand in their own (null: the real ones).
struct ProgressNeighbours {
    void (*padSetRepeat)(int delay, int interval);
    int (*firstRun)();
    int (*resultFlags)();
    int (*resultReason)();
    GAddr (*loadFile)(int id);
    void (*freeBlock)(GAddr addr);
    void (*loadBank)(int mask, int fileId);
    void (*unloadBank)(int mask);
    void (*bgmPlay)(int id);
    void (*stopAll)();
    int (*setting)(const char *name, int def);
    int (*titleRun)(int section);
    int (*mainMenuRun)(int section);
    int (*padWatch)(int on);
    void (*movie)();
    int (*family)(s32 mode);  // a family main by mode (-1: none answers)
    int (*lobbyOwnerSide)();
    s32 (*spar)();
    void (*clearSpar)();
    void (*setScreen)(s32 screen);
    int (*syncPath)(int mode, unsigned short timeout);
    int (*charRefRun)(int section);
    int (*optionRun)(int section);
};
void Progress_SetNeighboursForTest(const ProgressNeighbours *n);
