// The memory-card flows: numbered-state machines stepped once per frame that show messages and
// yes/no questions in the message box, run the stepwise card operations between them and end
// through the callbacks the screen registered. Modes: 0 save the game, 1 load it, 2 boot load,
// 3 new save, 4 save from the options screen, 5 save a replay, 6 load a replay, 7 scan the
// replay slots, 8 replay question, 9 scan again after a card change.
#pragma once
#include <cstddef>

#include "menu/core/progress.h"
#include "sys/mccard.h"

enum : s32 {
    kMcFlowSave = 0,
    kMcFlowLoad = 1,
    kMcFlowBootLoad = 2,
    kMcFlowNewSave = 3,
    kMcFlowOptionSave = 4,
    kMcFlowReplaySave = 5,
    kMcFlowReplayLoad = 6,
    kMcFlowReplayScan = 7,
    kMcFlowReplayAsk = 8,
    kMcFlowReplayRescan = 9,
};

// McFlow.flags
enum : s32 {
    kMcFlowOk = 0x8,
    kMcFlowFoundReplay = 0x10,
    kMcFlowFoundDamaged = 0x20,
    kMcFlowFoundEmpty = 0x40,
    kMcFlowErrorShown = 0x80,
    kMcFlowCancelled = 0x100,
};

// Callback entries: success, failure or refusal, cancel, card removed (replay flows only).
enum : s32 { kMcCbDone = 0, kMcCbFailed = 1, kMcCbCancel = 2, kMcCbRemoved = 3 };

typedef void (*McFlowCb)(s32 arg);

struct McFlow {
    u32 pack;  // the flow's resource file
    u32 res;   // its unpacked table: entry 1 the game-save icon, entry 2 the replay icon
    s32 unk08;
    s32 flags;
    s32 unk10;
    s32 cardGone;  // boot load: 1 the card was missing, 4 it lacked room
    s32 unk18;
    s32 next;
    s32 mode;
    s32 state;   // 0: no flow runs
    s32 choice;  // 0 none yet, 1 yes, -2 no
    s32 timer;
    s32 msg;
    s32 unk34;
    u64 saveBuf[2048];  // read buffer of game loads
    McFlowReplayFile repSave;
    McFlowReplayFile repLoad;
    McFlowHeader slotHdr[kMcReplaySlots];
    McCardFile req;
    u32 flow;  // the mode's step routine
    u32 doneCb[4];
    s32 doneArg[4];
    u32 modeCb[12][4];
    s32 modeArg[12][4];
    s32 unk39F84;
    s32 slot;   // replay slot to save or load
    s32 index;  // slot being scanned
};
static_assert(offsetof(McFlow, saveBuf) == 56);
static_assert(offsetof(McFlow, req) == 235968);
static_assert(offsetof(McFlow, unk39F84) == 0x39F84);

// The running flow's record (game address), 0 when none.
extern GamePtr<McFlow> gMcFlow;

void McFlow_Init();
void McFlow_Term();
void McFlow_SetDoneCb(s32 idx, McFlowCb cb, s32 arg);
void McFlow_SetModeCb(s32 mode, s32 idx, McFlowCb cb, s32 arg);
void McFlow_SetSlot(s32 slot);
void McFlow_Start(s32 mode);
void McFlow_StartAutoSave();
// One frame of the running flow: the new state (0 once it ended, or without a record).
s32 McFlow_Update();
// 0 while busy; 1 a memory card answered, 2 anything else.
s32 McFlow_PollCard();
void McFlow_SetupRequest(s32 kind, s32 slot);
void McFlow_ClearSlotInfo(s32 kind, s32 slot);
void McFlow_CopySlotInfo(s32 kind, s32 slot);
void McFlow_CallDone();
void McFlow_CallModeDone();
void McFlow_CallModeRemoved();
// The quick level of the running flow (0 to 3).
s32 McFlow_QuickLevel();

// Everything the flows reach outside the card layer; tests install fakes.
struct McFlowNeighbours {
    void (*dlgSetLayout)(int);
    void (*dlgSetMsg)(int);
    void (*dlgSetTitle)(int);
    void (*dlgSetChoices)(int);
    void (*dlgSetCursor)(int);
    void (*dlgStart)(int);
    int (*dlgInput)(int);
    void (*dlgDraw)(int);
    int (*dlgIsOpen)();
    int (*dlgIsClosed)();
    u32 (*padPressed)(int port);
    int (*playSe)(int mask, int id);
    void (*uiSaving)(s32 state);
    void (*uiNotice)(const char *text);
    int (*netActive)();
    int (*setting)(const char *name, int def);
    void (*sndOptApply)();
    void (*clearSession)();
    void (*clearTeams)();
    s32 (*baseFile)();
    s32 *(*progressFlags)();
    s32 *(*replayMenu)();
    ProgressReplaySlot *(*replaySlots)();
    GAddr (*loadFile)(int id);
    GAddr (*unpack)(GAddr pack, u32 *size);
    GAddr (*replayBuffer)(s32 *size);
    s32 (*replayLoad)(GAddr replay, s32 size);
    void (*clearWork)();
};
// Null puts the real neighbours back.
void McFlow_SetNeighboursForTest(const McFlowNeighbours *n);
// Forgets the record (without freeing it) and the quick state.
void McFlow_ResetForTest();
