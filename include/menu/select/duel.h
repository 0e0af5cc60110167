// The versus (duel) family, progress modes 38-41: its loop and its first screen, the duel settings
// menu, where two guides talk the player through the versus kind, the battle type and the cost
// level, and where the battle settings page edits the six rule words of the save data.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Flag bits of DuelMenu::flags.
enum : s32 {
    kDuelStartDone = 0x1,   // the start sequence has finished
    kDuelLeaving = 0x2,     // the leave timer runs
    kDuelPlateOn = 0x4,     // the first plate has been started
    kDuelGreeted = 0x8,     // the greeting has been played
    kDuelNoSecondPad = 0x10,
};

enum : s32 {
    kDuelVoiceBase = 34247,
    kDuelRuleRows = 6,    // settings rows 0-4 edit rule words, row 5 resets them
    kDuelIdleFrames = 3600,
    kDuelLeaveFrames = 15,
};

struct DuelReset {
    s32 state;   // 0 idle, 1-4
    s32 answer;  // the dialog's answer; 0 while none
    s32 timer;
    s32 msg;
};

struct DuelMenu {
    GAddr pack, res;   // the screen's section of the family archive and its unpacked block
    GAddr msgText;     // message table of levels 0-2
    GAddr subtitles;   // voice lines' lip-sync pack
    GAddr setText;     // message table of the settings page and the reset dialog
    Flash flash[1];
    GAddr bg;
    GAddr tex[49];
    GAddr setRes;      // the value sheets
    s32 flags;         // kDuel...
    s32 sel[5];        // cursor per level: kind, battle type, cost level, settings row, edited row
    s32 timer;
    s32 level;         // 0-4
    s32 voiceLine;     // -1 before the greeting
    s32 idle;
    s32 rule;          // first rule word edited at level 4
    s32 column;        // row 3: which of its two words is edited
    s32 value[2];
    s32 valueCount;
    s32 startState;    // 0 idle, 1-3
    s32 talker;        // 0 first guide, 1 second guide
    s32 blink[2], talk[2];
    s32 iconTimer, iconFrame;
    f32 smoke[6], cloud;
    DuelReset reset;
};

// While the menu runs (null otherwise).
DuelMenu *DuelMenu_Get();
// Tests: the record DuelMenu_Get answers (null: none).
void DuelMenu_UseForTest(DuelMenu *m);

// The family loop: 1 when a battle was set up, 0 when the progress mode left the family.
int Duel_Main();
// Runs the menu on section `section` of the family archive: 0 backed out, 1 a kind, battle type
// (and cost level) were stored in the progress record, kind + 2 the local tag-team type.
s32 DuelMenu_Run(int section);
void DuelMenu_Init(int section);
void DuelMenu_Term();
void DuelMenu_Update();
void DuelMenu_UpdateStart();
void DuelMenu_UpdateReset();
void DuelMenu_Input(s32 *result);
void DuelMenu_Draw();
void DuelMenu_ClipGoto(int level, const char *label);
void DuelMenu_SetupValue();
void DuelMenu_ShowValues(int item, int show);
void DuelMenu_Idle();

// The family's and the menu's neighbours, so tests can record and script them.
struct DuelNeighbours {
    // Family loop.
    s32 (*menuRun)(int section);
    int (*charSelRun)(int section);
    s32 (*teamSelRun)(s32 section);
    int (*tagOfflineRun)(int mode, int origin, int reselect);
    void (*adxStopAll)();
    void (*bgmPlay)(int fileId);
    int (*netSession)();
    int (*lobbyOwnerSide)();
    // Menu.
    void (*clipGoto)(Flash *flash, const char *clip, const char *label);
    void (*gotoLabel)(Flash *flash, const char *label);
    void (*playSe)(int bank, int id);
    void (*voice)(GAddr subtitles, int line);
    int (*voiceStat)();
    void (*voiceStop)();
    void (*fadeOut)();
    void (*msgText)(GAddr text);
    void (*iconWin)(int open);
    int (*dialogInput)(int allowCancel);
    int (*dialogClosed)();
};
// Null restores the real neighbours.
void Duel_SetNeighboursForTest(const DuelNeighbours *n);
// Forgets the menu record without freeing it (the test resets the heap) and the test neighbours.
void Duel_ResetForTest();
