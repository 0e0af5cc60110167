// The data-center family (progress modes 53 to 56): the family loop, the menu with its guide,
// password entry, the character list and the replay slots. Screens run on the game thread over
// one working record each; their rules are functions over those records so tests drive them
// with recording neighbours.
#pragma once
#include "gfx/flash.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    kDcModeMainMenu = 4,
    kDcModeMenu = 53,
    kDcModePass = 54,
    kDcModeList = 55,
    kDcModeReplay = 56,
    kDcArchive = 8,  // menu archive index of the family archive
    kDcMenuSection = 1,
    kDcListSection = 2,
    kDcPassSection = 3,
    kDcReplaySection = 4,
    kDcFadeFrames = 20,
    kDcVoiceBase = 33688,
    kDcVoiceEnded = 5,  // voice channel state of a finished line
    kDcInputLock = 0x100,
    kDcSeMove = 0,
    kDcSeOk = 1,
    kDcSeBack = 2,
    kDcSeRefused = 7,
};

// Progress words of the family (the progress record's data-center block).
s32 *Dc_ReplayFlags();
s32 *Dc_Visits();
s32 *Dc_Cursor();
s32 *Dc_ReplayCursor();
// The save image's data-center flags word (bit 0: the introduction was heard); null without a save.
s32 *Dc_SaveFlags();

// What the family's screens do to their surroundings; tests record.
struct DcNeighbours {
    void (*se)(int id);
    void (*say)(int line);  // voice line with the running screen's subtitles
    int (*voiceEnded)();
    void (*voiceStop)();
    // Jumps sub-clip `name` (null: the clip itself) of clip `clip` to `label`.
    void (*clip)(int clip, const char *name, const char *label);
    void (*msgWin)(int open);
    void (*iconWin)(int open);
    void (*dialogAsk)(int msg);  // message `msg`, opened, cursor on No, choices on
    int (*dialogInput)();        // 1 first choice, -2 second, else 0
    void (*dialogClose)();       // closed, choices off
    int (*dialogClosed)();
    void (*fadeOut)();
    u32 (*rand)(u32 n);
    void (*saveStart)();
    s32 (*saveState)();
    s32 (*saveDone)();
    s32 (*saveStarted)();
};
// Null puts the real neighbours back.
void Dc_SetNeighboursForTest(const DcNeighbours *n);
const DcNeighbours &Dc_N();

// ---- family loop ----
struct DcScreens {
    int (*menu)(int section);
    int (*pass)(int section);
    int (*list)(int section);
    int (*replay)(int section);
    void (*bgmPlay)(int id);
    void (*stopStreams)();
    GAddr (*loadArchive)();
    void (*freeArchive)();
    void (*syncPath)();
};
void Dc_SetScreensForTest(const DcScreens *s);
// 0: the progress mode says where to go; 1: a loaded replay is to be played (mode stays 56).
int Dc_Main();
// The family's music: 2072, or 68376 in the other port variant.
int Dc_Music();

// ---- menu (mode 53) ----
enum : s32 {
    kDcMenuTex = 16,
    kDcMenuPlates = 3,
    kDcMenuLeaving = 0x1,
    kDcMenuClosing = 0x2,
    kDcMenuStarted = 0x4,
    kDcMenuSpoken = 0x8,
};
struct DcMenuView {
    Flash flash;
    GAddr bg;
    GAddr tex[kDcMenuTex];
    s32 blink, talk;
};
struct DcMenu {
    GAddr pack;
    GAddr res;
    DcMenuView view;
    GAddr msgText;
    GAddr subtitles;
    u8 unk88[60];
    f32 scroll;
    s32 cursor;
    s32 result;
    s32 voiceLine;
    s32 unkD4;
    s32 visits;
    s32 flags;
};

int DcMenu_Wrap(int value, int lo, int hi);
// The description line of plate 0..2: 11, 22, 15.
int DcMenu_PlateLine(int plate);
// Plays `line` and keeps it as the current one.
void DcMenu_Say(DcMenu *m, int line);
// The first-frame rules of the update: greeting or the plate of the last visit.
void DcMenu_Start(DcMenu *m);
// Lights the plate once the clip is ready and speaks the first line.
void DcMenu_Ready(DcMenu *m, int clipReady);
void DcMenu_UpdateVoice(DcMenu *m, int cross);
void DcMenu_LightPlate(DcMenu *m, int on);
void DcMenu_Input(DcMenu *m, int clipReady, u32 repeat, u32 pressed);
// 1 when the screen may end; fadeRunning: the colour fade is still moving.
int DcMenu_CheckLeave(DcMenu *m, int fadeRunning);
int DcMenu_Run(int section);

// ---- saved fighter records ----
enum : s32 {
    kDcRecs = 14,
    kDcRecItems = 8,
    kDcListTopMax = 11,
    kDcListRows = 3,
    kDcFaceFileBase = 1820,
    kDcFaceFileBytes = 92160,
    kDcFaceResBytes = 133120,
    kDcNoChara = -1,
};
struct FtrSaveRec {
    u16 item[kDcRecItems];
    s32 unk10;
    u16 level;
    u16 unk16;
    s32 chara;
};
static_assert(sizeof(FtrSaveRec) == 28);
// Record i of the save image (null without a save or outside 0..13).
FtrSaveRec *Dc_SaveRec(int i);
// Whether a record counts as filled: a fighter with a name row (a damaged save's id beyond the
// fighter rows counts as empty).
int DcRec_IsFilled(const FtrSaveRec *r);
// Slots 0..6 whose id - 1 (as u16) is past the item rows count as empty.
int DcRec_IsSlotEmpty(const FtrSaveRec *r, int slot);
// Bonuses (extra slots, four stats) and the attribute (1 when the fighter's flags bit 0 is clear).
void DcRec_Status(const FtrSaveRec *r, s32 *bonus, s32 *attr);

// ---- character list (mode 55) ----
enum : s32 {
    kDcListFaceWanted = 0x1,
    kDcListFaceLoading = 0x2,
    kDcListEntered = 0x4,
    kDcListSpoken = 0x8,
    kDcListLeaving = 0x10,
    kDcListFading = 0x20,
    kDcListFaceLoaded = 0x40,
    kDcListSlotLast = 7,
};
struct DcChars {
    s32 top, row, extra;
    FtrSaveRec rec[kDcRecs];
};
struct DcStatus {
    s32 bonus[5];
    s32 unk14;
    s32 attr;
    FtrSaveRec rec;
};
// The rules' part of the list's working record.
struct DcListState {
    s32 result;
    s32 voiceLine;
    s32 state;
    s32 menuCursor;
    s32 itemCursor;
    DcChars chars;
    DcStatus status;
    s32 flags;
    s32 nextState;
    f32 faceAlpha;
};
void DcChars_Load(DcChars *c);
int DcChars_ClampTop(DcChars *c);  // 1 when it was already inside
int DcChars_ClampRow(DcChars *c);  // 1 when it had to be clamped
int DcChars_GetCursor(const DcChars *c);
void DcList_PickRec(DcListState *l);
void DcList_DeleteRec(DcListState *l);
int DcList_WrapMenu(int v);
int DcList_WrapItemCursor(int v);
// The first slot 0..6 that holds an item, else 7.
int DcList_FirstItem(const FtrSaveRec *r);
// The next slot up (dir -1) or down (+1) with wrap-around, skipping empty slots 0..6.
int DcList_StepItem(const FtrSaveRec *r, int slot, int dir);
int DcList_GetCursorItem(const DcListState *l);
// Plate alpha of row plate 1..4 (4 the scrolling plate): 1 filled or cursor row, else 0.5.
f32 DcList_RowAlpha(const DcListState *l, int plate);
// The face picture's file work; tests record.
struct DcFaceOps {
    void (*cancel)();             // cancels every queued file request
    int (*request)(s32 chara);    // queues face file chara + 1820; 0 when there is none
    int (*step)();                // one step of the file queue; 1 when idle
    void (*take)();               // unpacks the loaded file into the face slot
};
// After the input step: a wanted face cancels any load under way and queues its own; a loaded one
// fades in by 0.05 a frame.
void DcList_UpdateFace(DcListState *l, const DcFaceOps &ops);
// One input frame of the list's states 0..6.
void DcList_Input(DcListState *l, int clipReady, u32 repeat, u32 pressed);
int DcList_Run(int section);

// ---- password entry (mode 54) ----
enum : s32 {
    kDcKeyPages = 2,
    kDcKeyRows = 5,
    kDcKeyCols = 14,
    kDcKeyQuit = 0,
    kDcKeyPage = 1,
    kDcKeyEnter = 2,
    kDcKeyDelete = 3,
    kDcKeyZero = 4,
    kDcKeyPrev = 5,
    kDcKeyNext = 6,
    kDcKeyCodes = 7,
    kDcPassChars = 34,
    kDcPassLast = 33,
    kDcPassOldChars = 32,
    kDcPassLeaving = 0x1,
    kDcPassFading = 0x2,
    kDcPassEntered = 0x4,
    kDcPassFaceWanted = 0x8,
    kDcPassFaceLoading = 0x10,
    kDcPassFaceLoaded = 0x20,
    kDcGridCellBytes = 36,
    kDcGridCellsAt = 16,
};
extern const char gDcPassKeys[kDcKeyPages][kDcKeyRows][kDcKeyCols];
struct DcKeyPos {
    s32 page, row, col;
};
struct DcPassText {
    char text[35];
    char pass[37];
    s32 cursor;
    s32 len;
    s32 unk50, unk54, unk58;
};
struct DcPassList {
    s32 top, cursor, extra;
    s32 chara[kDcRecs];
};
struct FtrStatus {
    s32 chara;
    s32 val[5];
    s32 attr;
    FtrSaveRec rec;
};
// The rules' part of password entry's working record.
struct DcPassState {
    DcPassText text;
    s32 result;
    s32 voiceLine;
    s32 movie;
    u32 state;
    DcKeyPos keyPos;
    DcPassList list;
    FtrStatus status;
    s32 flags;
    GAddr grid;  // the grid entry (count word, cells from byte 16)
    s32 gridCount;
    u32 nextState;
};
int DcPass_GetKey(const DcKeyPos *pos);
void DcPass_WrapPos(DcKeyPos *pos);
int DcPass_Wrap3(int v);
void DcPass_GotoButton(int button, DcKeyPos *pos);
// One move in a direction: cell by cell until another key is reached, then wrapped.
void DcPass_MoveKey(DcKeyPos *pos, int drow, int dcol);
// Key clip numbers of a cell: out[0] the row number, out[1] the column number.
void DcPass_GetClipPos(const DcKeyPos *pos, s32 *out);
// Glyph cell of a character: out[0] column, out[1] row; 1 for a lower-case letter.
int DcPass_FindKey(int c, s32 *out);
void DcPassText_Clear(DcPassText *t);
void DcPassText_Put(const DcKeyPos *pos, DcPassText *t);
int DcPassText_Delete(DcPassText *t);
int DcPassText_IsFull(const DcPassText *t);
int DcPassText_Pack(DcPassText *t);
// Whether fighter `id` is one of the grid's cells (cells read inside the block only).
int DcPass_InGrid(GAddr grid, s32 count, s32 id);
// Packs, decodes and checks the typed line, and takes the fighter into the status: 1 when it is a
// valid password of a grid fighter.
int DcPass_DecodeLine(DcPassState *p);
// What the last decoding found: "valid", or why the line was refused.
const char *DcPass_LastOutcome();
void DcPass_StoreRec(DcPassState *p);
void DcPassList_Refresh(DcPassList *l);
struct DcPassPad {
    u32 repeat, pressed, held;
    s32 status;  // the first pad's status word
};
// One input frame; trig0/trig1: the clips' trigger bit 0.
void DcPass_Input(DcPassState *p, int clipReady, const DcPassPad &pad, int trig0, int trig1);
int DcPass_Run(int section);
// The key faces, buttons, typed line and text cursor on the keyboard clip.
void DcPass_DrawKeyboard(Flash *f, const DcPassState *p);
// One frame's drawing of the running screen.
void DcPass_Draw();

// ---- replay slots (mode 56) ----
enum : s32 {
    kReplaySlots = 7,
    kReplayChips = 165,
    kReplayLeaving = 0x1,
    kReplayClosing = 0x2,
    kReplayScanStarted = 0x4,
    kReplayScanned = 0x8,
    kReplayPlayable = 0x10,
    kReplayBusyNone = 0,
    kReplayBusyScan = 1,
    kReplayBusyCard = 2,
    kReplayBusyAsk = 3,
    kReplayBusyRemoved = 4,
    kReplayFlowSave = 5,
    kReplayFlowLoad = 6,
    kReplayFlowScan = 7,
    kReplayFlowAsk = 8,
    kReplayFlowRemoved = 9,
    kReplayLeaveFrames = 30,
};
struct ReplayMenuState {
    s32 unkEC;
    s32 result;
    s32 busy;
    s32 cursor;
    s32 timer;
    s32 flags;
    s32 mcState;
};
// What the replay menu does to the card flow; tests record.
struct ReplayNeighbours {
    void (*flowStart)(s32 mode);
    void (*setSlot)(s32 slot);
    s32 (*pollCard)();
    void (*layout)(int layout);
    void (*clearSlots)();
    int (*dialogClosed)();
};
void ReplayMenu_SetNeighboursForTest(const ReplayNeighbours *n);
// The record the callbacks and steps work on (tests hand in their own; null: the screen's).
void ReplayMenu_UseStateForTest(ReplayMenuState *s);
ReplayMenuState *ReplayMenu_State();
int ReplayMenu_SaveMode();
void ReplayMenu_RefreshSlot();
void ReplayMenu_Begin();  // the first frame's scan
void ReplayMenu_Input(int clipReady, u32 repeat, u32 pressed);
void ReplayMenu_WatchCard();
int ReplayMenu_CheckLeave(s32 *result, int fadeRunning);
// The flow's callbacks (argument unused).
void ReplayMenu_OnScanDone(s32);
void ReplayMenu_OnScanFailed(s32);
void ReplayMenu_OnScanRefused(s32);
void ReplayMenu_OnLoadDone(s32);
void ReplayMenu_OnLoadFailed(s32);
void ReplayMenu_OnLoadRefused(s32);
void ReplayMenu_OnSaveDone(s32);
void ReplayMenu_OnSaveFailed(s32);
void ReplayMenu_OnSaveRefused(s32);
void ReplayMenu_OnAskYes(s32);
void ReplayMenu_OnAskFailed(s32);
void ReplayMenu_OnAskNo(s32);
void ReplayMenu_OnRemovedDone(s32);
void ReplayMenu_OnRemovedFailed(s32);
void ReplayMenu_OnRemovedRefused(s32);
void ReplayMenu_OnCardRemoved(s32);
// Whether a replay slot's fighter id has a chip (0..164).
int ReplayMenu_HasChip(s32 chara);
int ReplayMenu_Run(int section);
