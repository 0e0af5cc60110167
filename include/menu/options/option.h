// The options screen (progress mode 62): one clip instance with a guide character, five top rows
// and three sub-pages editing the save image's settings, a music album, vibration and button
// set-up, reset confirmations and card save and load. The speech layer reads `gOption` live:
// `state` and `cursor` values are an interface.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "port/core/types.h"

struct Option {
    GAddr pack;       // the options section of menu archive 10
    GAddr res;        // the unpacked resource block
    Flash flash[1];   // the screen's clip instance
    GAddr bg;         // background picture
    GAddr tex[51];    // texture slots of the clip instance
    s32 cursor;       // current row
    s32 state;        // state of the screen
    s32 page;         // 0 top, 1 Screen, 2 Sound, 3 Controller
    s32 bgmVolume;    // music level as last kept
    s32 seVolume;     // effects level as last kept
    s32 bgmCursor;    // album: chosen index of bgmIds
    s32 bgmTop;       // album: first visible index
    s32 bgmBottom;    // album: first index below the window (bgmTop + 6)
    s32 bgmExtra;     // album: entry leaving the window during a scroll
    s32 value;        // open picker's choice; in the volume control 0 music, 1 effects
    s32 voiceLine;    // voice line last asked for, also the subtitle shown
    s32 picker;       // kind of choice plates shown
    s32 unk134;
    s32 pad;          // controller being set (0 player 1, 1 player 2)
    s32 fromPage;     // page the top page was entered from: 0 none, 1 Screen, 3 Sound, 4 Controller
    s32 ctrlKind;     // controller sub-row: 1 button setup, 0 vibration
    s32 screenX;      // screen position when the position row was opened
    s32 screenY;
    s32 type;         // camera type shown (0..2)
    s32 typePrev;     // camera type before the last step
    s32 blink, talk;  // guide's eye and mouth timers
    s32 resetStep;    // step of the reset confirmation (0..4)
    s32 keyRow;       // button slot under the assignment cursor (0..7)
    s32 markX, markY;
    s32 arrowX, arrowY;
    s32 keyOld;       // slot's function when Cross went down; -1 when no change is under way
    s32 valueOld;     // open picker's value when it was opened
    s32 keyCursor;    // assignment cursor (0..7)
    s32 keyEdit;      // 1 while the assignment editor is open
    s32 keyHeld;      // 1 in a frame Cross is held inside the assignment editor
    s32 mcBusy;       // 1 while a memory-card flow runs
    s32 started;      // the opening voice line was started
    s32 greeted;      // a voice line other than the opening one was started
    s32 unk194;       // set by the exit save from the Exit row; not read
    s32 dirty;        // a setting changed since the last card save or load
    GAddr bgmIds;     // album: track numbers
    s32 bgmCount;     // album: entries
    GAddr msgText;    // message window's table
    GAddr dialogMsg;  // reset dialog's message table
    GAddr subtitles;  // subtitle and lip-sync pack of the guide's lines
    u8 unk1B0[60];    // message window work
    s32 key[2][8];    // default assignment shown while a controller uses it
};
static_assert(offsetof(Option, flash) == 8 && offsetof(Option, tex) == 56 && offsetof(Option, cursor) == 260);
static_assert(offsetof(Option, unk134) == 0x134 && offsetof(Option, unk194) == 0x194);
static_assert(offsetof(Option, unk1B0) == 0x1B0 && sizeof(Option) == 0x22C);

// The record while the screen runs, else 0.
extern GamePtr<Option> gOption;

// States (`state`).
enum : s32 {
    kOptLeaveSaved = -2,
    kOptFirst = -1,
    kOptTop = 0,
    kOptSaveLoad = 1,
    kOptScreenPage = 2,
    kOptSoundPage = 3,
    kOptCtrlPage = 4,
    kOptLeaving = 5,
    kOptFadeOut = 6,
    kOptCameraType = 7,
    kOptShake = 8,
    kOptPosition = 9,
    kOptResetScreen = 10,
    kOptResetPosition = 11,
    kOptStereo = 12,
    kOptVolume = 13,
    kOptAlbum = 14,
    kOptVoices = 15,
    kOptResetSound = 16,
    kOptButtonSetup = 17,
    kOptVibration = 18,
    kOptResetCtrl = 19,
    kOptVibrationPad = 20,
    kOptKeyKind = 21,
    kOptKeyEditor = 22,
};

int Option_Run(int section);  // 0
int Option_Init(int section);  // 1
// One frame of input: 1 while the screen keeps running, 0 once its fade-out has finished.
int Option_Input();
void Option_Draw();
void Option_Term();
// The card flow's done routine: the settings are on the card now.
void Option_OnSaved(s32 arg);
// Sends plate `clip` (kinds 0..10) to `label`; the first argument is not read.
void Option_PlateGoto(Option *unused, s32 clip, const char *label);
// Darkens choice plates 1 to 4.
void Option_DimPickers();
// Places the slot mark of button slot `row`; `row`, or 0 unchanged for a row above 7.
s32 Option_SetKeyMark(s32 row);
// One frame of the reset confirmation.
void Option_UpdateReset();

// Label rectangles of the drawing.
void Option_SetMenuText(Flash *flash, const FlashRef *ref, const char *parent, const s32 *uv);
void Option_SetBottomText(Flash *flash, const FlashRef *ref, const char *parent, const s32 *uv);
void Option_SetBgmScissor(u32 arg);
void Option_ResetScissor(u32 arg);

// The width of the black side bars while the screen position is adjusted: (1 - 4:3 / aspect) x
// 256 frame units for a page aspect in thousandths; not above 0 when the page is 4:3.
f32 Option_SideBarWidth(int aspectMilli);

// Everything the screen reaches outside its record and the save image; tests install fakes.
struct OptionNeighbours {
    void (*clipGoto)(Flash *flash, const char *clip, const char *label);
    void (*gotoLabel)(Flash *flash, const char *label);
    void (*playSe)(int id);
    void (*voice)(GAddr subtitles, int line);
    int (*voiceStat)();
    void (*voiceFadeStep)();
    void (*mcStart)(int kind);
    int (*mcUpdate)();
    void (*fadeOut)();
    int (*fadingOut)();
    int (*fadeOutDone)();
    void (*bgmPlay)(int id);
    void (*bgmStop)();
    void (*bgmSetVolume)(int volume);
    void (*bgmFadeStep)();
    void (*msgWin)(int open);
    void (*iconWin)(int open);
    void (*settingSave)(const char *name, int value);
    void (*settingsWrite)();
    void (*soundApply)();
    void (*dialogOpen)(GAddr msgTable);   // a fresh two-choice box on message 0, cursor on no
    int (*dialogInput)();
    void (*dialogClose)();
    int (*dialogClosed)();
    void (*screenQuad)(f32 x0, f32 x1);  // an opaque black bar over the full height
    void (*menuFill)(int on);
};
// The neighbours in use.
const OptionNeighbours &Option_Neighbours();
// The drawing's parts: every label, rectangle and flag of this frame; the black side bars of the
// position states.
void Option_DrawLabels();
void Option_DrawSideBars(const OptionNeighbours &n);
// Null restores the real neighbours.
void Option_SetNeighboursForTest(const OptionNeighbours *n);
void Option_ResetForTest();
