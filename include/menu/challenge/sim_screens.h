// The board game's three screens: the top screen (run reset, start plate, ranking list, how to
// play), the day screen (the board, its commands, events, mini-games, pause window and the week's
// battle intro) and the result after each weekly battle.
#pragma once
#include "gfx/flash.h"
#include "menu/challenge/sim_rules.h"
#include "menu/challenge/ub_result_flow.h"
#include "menu/challenge/ub_score_screen.h"
#include "menu/challenge/ub_screen.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"

// ---- top screen ----

enum : s32 {
    kSimTopPlates = 3,  // 0 start, 1 ranking, 2 how to play
    kSimTopPages = 11,
    kSimTopRankTopMax = 5,  // ten entries, five rows plus the scrolling sixth
    kSimTopIdleFrames = 3600,
    kSimTopTexSlots = 40,
    kSimTopFaceSlot = 20,  // ranking rows 1..5 take slots 20, 22..25; the sixth 26
    kSimFighter102 = 102,  // the fighter with lines of his own
};
enum : s32 { kSimTopPlatesLevel = 0, kSimTopRankLevel = 1, kSimTopHowLevel = 2 };

struct SimTop {
    GAddr pack, res, faces, text, subtitles;
    Flash flash[1];
    GAddr bg;
    GAddr tex[kSimTopTexSlots];
    s32 flags;   // kUbFlag* bits
    s32 cur[6];  // cur[0]: plate 0..2
    s32 timer;
    s32 level;  // kSimTop*Level
    s32 voiceReq, voiceLast, voiceSkip, voiceLine;
    UbGuides guides;
    s32 idle;
    s32 starTimer, starFrame;
    s32 top;     // first ranking entry shown, 0..5
    s32 cursor;  // the entry of the scrolling row
    s32 page;    // how-to-play page 0..10
    s32 iconFrame;
    s32 result;  // 1 start a run, 0 leave
};
extern const s32 gSimTopPlateVoice[kSimTopPlates];
extern const s32 gSimTopIdleVoice[2];
extern const s32 gSimTopFaceTex[5];

// The record (null outside the screen or a test's Use).
SimTop *SimTop_Get();
void SimTop_UseForTest(SimTop *top);
int SimTop_Run(int section);
// The run record's reset and the screen record; 0 (one "qor:" line) with a damaged section.
int SimTop_Init(int section);
void SimTop_Term();
// One input frame (only once the clip is ready).
void SimTop_Input(u32 pressed, u32 repeat);
void SimTop_UpdateVoice();
void SimTop_Draw();
void SimTop_ClipGoto(Flash *movie, s32 level, const char *label);
void SimTop_ShowStar(const char *parent, s32 on);

// ---- day screen ----

enum : s32 {
    kSimDayClipBoard = 0,
    kSimDayClipChange = 1,
    kSimDayClipCard = 2,
    kSimDayClipSwap = 3,
    kSimDayClipRock = 4,
    kSimDayClipPause = 5,
    kSimDayClipIntro = 6,
    kSimDayClips = 7,
    kSimDayPackFile = 26,  // the day screen's pack: progress base file + 26
    kSimPortraitFileBase = 1820,
    kSimPortraitFileBytes = 92160,
    kSimPortraitResBytes = 133120,
    kSimIntroFrames = 300,
    kSimFaceDefault = 12,  // faceA 12: the board's default picture
    kSimLineBattleIntro = 88,
    kSimLineCommand = 80,
    kSimLineTraining = 84,
    kSimQuitMessage = 14,
};
// Screen states past the rules' own (kSimState*).
enum : s32 {
    kSimStateIntroWait = 5,
    kSimStatePause = 6,
    kSimStatePauseItems = 7,
    kSimStateQuitAsk = 8,
    kSimStateQuitClosing = 9,
    kSimStateIntro = 10,
    kSimStateIntroRun = 11,
    kSimStateQuit = 12,
};
// Screen flag bits past the rules' own.
enum : s32 {
    kSimDayFacesLoaded = 0x10,
    kSimDayPauseOpen = 0x2000,
};
// Portrait loading of the battle intro.
enum : s32 { kSimLoadIdle = 0, kSimLoadStart = 1, kSimLoadRead = 2, kSimLoadUnpack = 3 };

struct SimDayScreen {
    GAddr pack, res;
    GAddr faceFile[2], faceRes[2];
    GAddr msgText, text;
    TextBox box[kSimHeld];  // the pause window's item names
    Flash flash[kSimDayClips];
    GAddr bg;
    GAddr tex0[63], tex5[6], tex1[11], tex2[16], tex3[15], tex4[18], tex6[16];
    GAddr numRes, faceResA, faceResB, faceDefault;
    s32 loadState;
    s32 timer;
    s32 prevState;
    s32 talk[2];
    s32 menuText;
    s32 bgm;
    s32 wait;
    s32 result;
    s32 requested[2];  // a portrait file was queued
    SimTables tables;
    SimDay rules;  // flags, cursors, state, the event and its changes
};

SimDayScreen *SimDay_Screen();
void SimDay_UseScreenForTest(SimDayScreen *s);
int SimDay_Run(int section);
// Frees the family's archive (its handle cleared), loads the pack, builds the clips and takes the
// tables; 0 (one "qor:" line) when the pack is damaged.
int SimDay_Init();
void SimDay_Term();
void SimDay_Input(u32 pressed, u32 repeat);
void SimDay_Update();
// The clips' trigger bits of one frame: board, change display, pause window (and its end).
void SimDay_React(u32 board, u32 change, u32 pause, bool pauseEnded);
void SimDay_UpdateTalk(u32 pressed);
void SimDay_UpdateFaceLoad();
void SimDay_Draw();
// What the drawing sets on the clips before drawing them: day, health, attack and defence (a loss
// in the minus digits), points, the change display's number, the pause window's plates and item
// names, the week number of the intro.
void SimDay_SetBoardParts();
void SimDay_RefreshBoard();
// The rules' pictures while the screen runs (nothing without it).
void SimDay_ShowClip(const char *name, const char *label);
void SimDay_ShowCmd(s32 cmd);
void SimDay_ClipGoto(Flash *movie, s32 kind, const char *label);
void SimDay_SetFaceA(s32 cell);
void SimDay_SetFaceB(s32 cell);
void SimDay_SetMenuAlpha(s32 text);
void SimDay_PlayBgm();
// The portrait files' steps (tests replace them).
struct SimFaceNeighbours {
    void (*cancel)();
    int (*request)(int slot, s32 chara);  // 1 when queued
    int (*idle)();
    void (*unpack)(int slot);
};
void SimDay_SetFaceNeighboursForTest(const SimFaceNeighbours *n);
// The quit question's box (tests replace it).
struct SimDialogNeighbours {
    void (*ask)();    // message 14, choices on, cursor on choice 1, opens
    int (*input)();   // Dialog_Input without cancel
    void (*close)();  // choices off and the box closes
    int (*closed)();
};
void SimDay_SetDialogNeighboursForTest(const SimDialogNeighbours *n);

// ---- result screen ----

enum : s32 {
    kSimResBanner = 0,
    kSimResCounting = 1,
    kSimResPages = 2,
    kSimResGameOver = 3,
    kSimResGoOnAsk = 4,
    kSimResRunEnds = 5,
    kSimResClear = 6,
    kSimResConvert = 7,
    kSimResItem = 8,
    kSimResNoContest = 9,
    kSimResTalkFadeOut = 14,  // the "go on" line plays, then the screen fades out
    kSimResTexSlots = 49,
    kSimResDayCaption = 330,  // the window line of week w's battle is text line 330 + w
};
struct SimResult {
    GAddr pack, res, text, subtitles, itemText, bonusTbl;
    Flash flash[1];
    GAddr bg;
    GAddr tex[kSimResTexSlots];
    TextBox box[kUbScoreScreenBoxes];  // 0 the day caption, 1..3 the page's bonus names
    TextBox itemBox;
    s32 flags;
    s32 pick[20];  // pick[4]: 0 yes, 1 no
    s32 timer;
    s32 state;
    s32 talk, talkLast, skip, voiceLine;
    UbGuides guides;
    s32 outcome;  // kUbScore*
    s32 cleared;
    s32 gotItem;
    s32 pageMax;
    s32 ranked;         // the run entered the ranking
    s32 result;         // 0 go on, 1 the run is over
    UbResultFlow flow;  // score, counting, pages and conversion
};
SimResult *SimResult_Get();
void SimResult_UseForTest(SimResult *r);
int SimResult_Run(int section);
int SimResult_Init(int section);
void SimResult_Term();
// The screen's start over a filled score (tests call it without a pack): outcome, clear, points.
void SimResult_Start(const BattleResult *battle, const UbPrices *prices);
// One input frame: the clip's trigger bits and the pad.
void SimResult_Input(u32 trig, u32 pressed, u32 repeat);
void SimResult_UpdateTalk(u32 pressed);
void SimResult_Draw();
void SimResult_YesNoGoto(const char *label);
