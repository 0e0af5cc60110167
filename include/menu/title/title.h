// The title screen (progress mode 1): the legal-notice picture, the title clip's intro, the
// press-start stage and a menu of one or two entries (new game, continue). Left alone it sets up
// attract battles and, every third time, the opening movie; cancel asks whether to quit. The
// new-game save runs on top of the menu through the memory-card flow.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "port/core/types.h"

struct Title {
    GAddr pack;  // the section's sprite pack in archive 1
    GAddr res;   // the unpacked resources
    s32 unk8;
    Flash flash[1];  // the title clip
    GAddr bg;        // background picture
    GAddr tex[26];   // texture entries wired into the clip
    GAddr logo;      // the legal-notice picture
    s32 flags;       // kTitle* bits
    s32 cursor;      // highlighted entry, 0 or 1
    s32 timer;       // frames to wait after a decision
    s32 itemCount;   // 1 or 2 available entries
    s32 state;       // kTitleIntro, kTitlePressStart, kTitleMenu
    s32 mcState;     // last result of the card flow's step; non-zero while a flow runs
    s32 voice;       // this visit's voice pick, 0..5
    s32 idle;        // frames without input in states 1 and 2
    f32 cloud[2];    // scroll offsets of the two cloud layers
};
static_assert(offsetof(Title, flash) == 12 && offsetof(Title, tex) == 60);
static_assert(offsetof(Title, flags) == 168 && sizeof(Title) == 208);

// The record while the screen runs, else 0.
extern GamePtr<Title> gTitle;

enum : s32 {
    kTitleDecided = 0x1,     // a result is decided
    kTitleTimerRuns = 0x2,   // the decision's timer runs
    kTitlePlateShown = 0x4,  // the press-start plate has been shown
    kTitleNoticeDone = 0x8,  // the notice picture's fade in has finished
};
enum : s32 { kTitleIntro = 0, kTitlePressStart = 1, kTitleMenu = 2 };
// Results of Title_Run.
enum : s32 { kTitleToMainMenu = 0, kTitleAttract = 1, kTitleMovie = 2 };
// Frames without input before the attract decision (30 seconds).
constexpr s32 kTitleIdleFrames = 1800;

// Unpacked resource block of the title's section (a word table of sub-resources): 1 the clip's
// texture file, 2 the clip, 3 the background picture, 4 the notice picture, 5 the message box's
// clip file, 6 its message table.
enum : int {
    kTitleResTex = 1,
    kTitleResClip = 2,
    kTitleResBg = 3,
    kTitleResLogo = 4,
    kTitleResDialog = 5,
    kTitleResDialogMsg = 6
};

// Runs the screen; 0 main menu, 1 an attract battle is set up, 2 play the opening movie.
int Title_Run(int section);
void Title_Init(int section);
void Title_Term();
void Title_Update();
void Title_Draw();
// One input step; writes the result when one is decided.
void Title_Input(s32 *result);
// The idle rule of states 1 and 2.
void Title_Idle(s32 *result);
// kind 2: the plate of entry `cursor`; kind 1: the press-start plate; to `label`.
void Title_ClipGoto(int idx, int kind, const char *label);
// Whether the notice picture is shown: unless "skip_copyright" is non-zero, and always in a
// fixed-start (lobby) session.
int Title_ShowsNotice(int skipCopyright, int fixedStart);
// Completion callbacks of the new-game card flow.
void Title_OnCardDone(s32 result);
void Title_OnCardCancel(s32 unused);

// Everything the screen reaches outside its record; tests install fakes.
struct TitleNeighbours {
    void (*clipGoto)(Flash *flash, const char *clip, const char *label);
    void (*gotoLabel)(Flash *flash, const char *label);
    void (*playSe)(int mask, int id);
    void (*voice)(int line);  // voice line of 34553, no lip sync
    u32 (*rand)(u32 n);
    void (*newGame)(s32 *result);  // the new-game card flow with the title's callbacks
    int (*quitAsk)();
    int (*overlayOpen)();
    void (*attract)();         // sets up an attract battle
    void (*cardOpen)(int on);  // the card flow's work record made (1) or freed (0)
    s32 (*cardStep)();         // one step of the card flow: its state, 0 when none runs
};
const TitleNeighbours &Title_Neighbours();
// Null restores the real neighbours.
void Title_SetNeighboursForTest(const TitleNeighbours *n);
void Title_ResetForTest();
