// Tournament screens: the menu with its clock, the entry select, the bracket and the tournament
// background they share. Records live on the game heap while their screen runs.
#pragma once
#include "gfx/flash.h"
#include "menu/core/menu_grid.h"
#include "menu/font/text_box.h"
#include "menu/story/tour.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// ---- damaged data ----

// One "qor:" line; the family loop then leaves for the main menu without touching the save.
void Tour_DataFault(const char *screen, int section);
// Whether a fault was reported since the last call (and forget it).
int Tour_TakeDataFault();

enum : s32 { kTourMenusHeld = 0x100, kTourFadeFrames = 20, kTourVoiceBase = 34259, kTourVoiceEnded = 5 };

// The screens' own neighbours for the menu and bracket scripts (tests replace them).
const TourMenuHooks &TourMenu_RealHooks();
const BracketSeqHooks &Bracket_RealSeqHooks();
// The neighbours in use (a test's or the screen's).
const BracketSeqHooks &Bracket_SeqHooks();

// ---- tournament background ----

enum : int { kTourBgTex = 11, kTourBgExtra = 3 };
struct TourBg {
    GAddr res;
    Flash flash[1];
    GAddr bg;
    GAddr tex[kTourBgTex];
    s32 kind;
    f32 scroll;
};
// The background file (a pack: 1 clip, 2 picture, 3 textures); `extra` cells (texture entries)
// go into the kind's slots. 0 when the file is damaged.
int TourBg_Init(GAddr file, int kind, const GAddr *extra);
void TourBg_Term();
void TourBg_Draw();
TourBg *TourBg_Get();
// The cloud layer's step a frame for a kind (0 for a still sky).
f32 TourBg_CloudStep(int kind);

// ---- tournament menu ----

enum : int { kTourMenuTex = 31, kTourMenuTexB = 6 };
struct TourMenuScreen {
    GAddr pack, res, imageFile, imageRes, msgText, subtitles, bg, info;
    Flash flash[2];  // 0 the menu, 1 the invitation
    GAddr tex[kTourMenuTex];
    GAddr texB[kTourMenuTexB];
    TourMenuState st;
    s32 iconTimer, iconFrame, blink, talk;
    s32 fading;  // 1 once the fade-out started
};
int TourMenu_Init(int section);
void TourMenu_Term();
void TourMenu_Update();
void TourMenu_Draw();
// The part of a frame after drawing (steps of the screen loop): 1 when the screen leaves.
int TourMenu_Step(u32 repeat, u32 pressed);
TourMenuScreen *TourMenu_Get();
// A record without an archive, for tests (clips without data).
void TourMenu_UseForTest();

// ---- entry select ----

enum : int {
    kESelTexA = 19,
    kESelTexB = 25,
    kESelTexC = 11,
    kESelTexD = 9,
    kESelGridRoom = 168,
    kESelPortraitFile = 1820,
    kESelPortraitFileBytes = 92160,
    kESelPortraitBytes = 133120,
};
enum : s32 { kESelChangeImage = 0x1, kESelImageShown = 0x2, kESelFormStep = 0x40 };
// Record flags: decided (0x1 and 0x2), first input done, the guide's opening line said.
enum : s32 { kESelDecided = 0x3, kESelLeaving = 0x2, kESelFirstInput = 0x4, kESelReady = 0x8 };
enum : s32 { kESelGrid = 0, kESelForm = 1, kESelCustom = 2, kESelItems = 3, kESelHelp = 4, kESelColor = 5 };
struct ESelState {
    ESelEntry entry[kTourMaxHumans];
    s32 rowChara[kChrGridCols];
    s32 prevRowChara[kChrGridCols];
    s32 flags;
    s32 image;
    s32 cur;
    s32 step;
    s32 rowAnim;
};
struct ESelScreen {
    GAddr pack, res, imageFile, imageRes, chips, nameText, formText, msgText, subtitles, bgFile;
    Flash flash[4];  // 0 entry panel, 1 grid, 2 custom and colour plates, 3 guide
    GAddr texA[kESelTexA], texC[kESelTexC], texB[kESelTexB], texD[kESelTexD];
    s32 flags, timer, voiceLine, loadState, helpItem, endStep;
    ESelState state;
    s32 gridCount;
    ChrGridCell grid[kESelGridRoom];
    s32 rows, customCount, colorCount;
    f32 imageAlpha;
    s32 talker, blink[2], talk[2];
    TextBox box[2];
    s32 kind, entryNum, result, fading;
    s32 windows;  // 1 once the windows are open (closed again on leaving)
};
int EntrySel_Init(int section);
void EntrySel_Term();
void EntrySel_Update();
void EntrySel_UpdateEnd();
void EntrySel_Input(s32 *result, u32 repeat, u32 pressed);
void EntrySel_Draw();
void EntrySel_UpdateImage();
void EntrySel_SwapRowTex();
void EntrySel_SetRowTex();
void EntrySel_ChangeImage();
int EntrySel_Step(u32 repeat, u32 pressed);
ESelScreen *EntrySel_Get();
// A record over `grid` without an archive, for tests; kind and entrants from the session.
void EntrySel_UseForTest(const ChrGridCell *grid, int count);
// What the entry select calls of its neighbours; tests hand in their own (null: the real ones).
struct ESelNeighbours {
    void (*playLine)(s32 line);
    int (*lineEnded)();
    void (*se)(int bank, int n);
    void (*clip)(Flash *flash, const char *part, const char *label);  // null part: the clip itself
    int (*requestPortrait)(s32 chara);  // queues the portrait file; 0 when there is none
    int (*queueIdle)();
    void (*unpackPortrait)();
    int (*itemPanelInput)();
};
void EntrySel_SetNeighboursForTest(const ESelNeighbours *n);

// ---- bracket screen ----

enum : int {
    kBrkTexTree = 26,
    kBrkTexTitle = 38,
    kBrkTexGuide = 9,
    kBrkTexMove = 6,
    kBrkTexVs = 16,
    kBrkClips = 6,
    kBrkPortraitFile = 1820,
    kBrkPortraitFileBytes = 92160,
    kBrkPortraitBytes = 133120,
};
struct BracketScreen {
    GAddr file, res, imageFile[2], imageRes[2], chips, subtitles, msgText, nameText, formText, bgFile;
    Flash flash[kBrkClips];
    GAddr texTree[kBrkTexTree], texTitle[kBrkTexTitle], texGuide[kBrkTexGuide], texMoveA[kBrkTexMove],
        texMoveB[kBrkTexMove], texVs[kBrkTexVs];
    GAddr portrait[2];  // texture entries of the two portraits (0 while not loaded)
    BracketModel model;
    s32 pose, talker, started, loadState, mcState, resumed, fading;
    s32 windows;  // 1 once the windows and the card flow are open
    s32 blink[2], talk[2];
    ChrGridCell gridBuf[kTourGridMax + 3];
    s32 gridCount;
    TextBox nameBox[2], formBox[2];
};
int Bracket_Init();
void Bracket_Term();
void Bracket_Update();
// The update's part after the clips advanced: music, slide, and the gates on the clips' ends.
void Bracket_UpdateGates();
void Bracket_Input(u32 held, u32 pressed);
void Bracket_StartVs();
void Bracket_StartWin();
void Bracket_UpdateImages();
void Bracket_LoadImages();
void Bracket_SetChipTex();
void Bracket_Draw();
void Bracket_SetupDraw();
int Bracket_Step(u32 held, u32 pressed);
BracketScreen *Bracket_Get();
// A record over the session without an archive, for tests.
void Bracket_UseForTest(const BracketTables *tbl);
// The bracket screen's file steps; tests hand in their own (null: the real ones).
struct BracketFiles {
    int (*request)(int slot, s32 chara);  // queues a portrait; 0 when there is none
    int (*queueIdle)();
    void (*unpack)(int slot);
};
void Bracket_SetFilesForTest(const BracketFiles *f);
