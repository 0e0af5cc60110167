// The main menu (progress mode 4): a vertical carousel of entry plates with four guide characters
// who describe the highlighted entry, the hub from which the player picks a game mode. It also
// hosts a hidden five-step button sequence that unlocks everything and saves, and a shortcut to
// the online hub when the online lobby asks for it. The added entries (tag-team menu, online hub)
// draw their labels through custom drawing routines of the screen-space kit.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "port/core/types.h"

struct MainMenu {
    GAddr pack;       // the section's sprite pack inside archive 1
    GAddr res;        // the unpacked resource block
    GAddr msgText;    // message table (in the English profile a rebuilt copy)
    GAddr subtitles;  // voice and subtitle pack of the guide lines
    Flash flash[1];   // the menu's clip
    GAddr bg;         // background picture
    GAddr tex[50];    // texture entries wired into the clip
    s32 flags;        // kMainMenu* bits
    s32 cursor;       // highlighted row among the four visible rows, 0..3
    s32 timer;        // frames to wait after a confirmed choice
    s32 voiceLine;    // voice line now playing, -1 none
    s32 items[12];    // entry ids of the carousel, in order
    s32 itemCount;    // 11 or 12
    s32 top;          // carousel offset
    s32 unk14C;
    s32 extra;  // index of the entry on the seventh plate
    s32 iconTimer, iconFrame;
    s32 guide;  // which guide (0..3) speaks now
    s32 blink[4];
    s32 talk[4];
    f32 cloud[2];
};
static_assert(offsetof(MainMenu, flash) == 16 && offsetof(MainMenu, tex) == 64);
static_assert(offsetof(MainMenu, flags) == 264 && offsetof(MainMenu, top) == 332 && sizeof(MainMenu) == 396);

// The record while the screen runs, else 0.
extern GamePtr<MainMenu> gMainMenu;

enum : s32 {
    kMainMenuLeaves = 0x1,     // a choice leaves the menu
    kMainMenuConfirmed = 0x2,  // input stops, the timer runs
    kMainMenuHighlight = 0x4,  // the current plate's highlight has been started
    kMainMenuGreeted = 0x8,    // the greeting line has been played
};

// Entry ids of the carousel.
enum : s32 {
    kMenuStory = 0,
    kMenuChallenge = 1,
    kMenuTournament = 2,
    kMenuDuel = 3,
    kMenuTagTeam = 4,
    kMenuCustomise = 5,
    kMenuTraining = 6,
    kMenuDataCenter = 7,
    kMenuCharRef = 8,
    kMenuOptions = 9,
    kMenuWish = 10,
    kMenuOnline = 11,
};
// The progress mode an entry sets, its description line (base + guide; -1 none) and its icon.
s32 MainMenu_EntryMode(s32 id);
s32 MainMenu_EntryLine(s32 id, s32 guide);
s32 MainMenu_EntryIcon(s32 id);

// Unpacked resource block of the menu's section: 1 the clip's texture file, 2 the clip, 3 the
// background, 4 the icon window's pack, 5 its word images, 6 the message window's pack, 7 the
// message table, 8 the guides' subtitle and lip pack, 9 the off label texture file, 10 the on
// label texture file, 11-13 and 14-16 the three variants of the two guide picture groups.
enum : int {
    kMenuResTex = 1,
    kMenuResClip = 2,
    kMenuResBg = 3,
    kMenuResIconPack = 4,
    kMenuResIcons = 5,
    kMenuResMsgPack = 6,
    kMenuResMsgText = 7,
    kMenuResSubtitles = 8,
    kMenuResLabelOff = 9,
    kMenuResLabelOn = 10,
    kMenuResGroupA = 11,
    kMenuResGroupB = 14,
};

// Runs the screen; 1 when a choice has set the next mode, 0 on cancel.
int MainMenu_Run(int section);
void MainMenu_Init(int section);
void MainMenu_Term();
void MainMenu_Update();
void MainMenu_Draw();
void MainMenu_Input(s32 *result);
// Jumps plate (`cursor` + 2) of the clip to `label`; `idx` is not read.
void MainMenu_PlateGoto(int idx, const char *label);
// Every token clip "mc_ch_a_zv_1".."mc_ch_a_zv_7" to "fl_loop".
void MainMenu_StartTokenLoops();

// The message table the menu shows: in the English profile, a table of 36 to 256 lines gets a
// copy on the game heap whose lines 32-35 are the built-in online descriptions; every line is
// copied within the source block's extent. 0 when the table is kept (or no room).
GAddr MainMenu_BuildMessages(GAddr table);
// The tag-team entry's description: U+FEFF, the UTF-8 text (at most 252 units with the
// terminator), a blank before each run of more than 30 characters turned into a line break.
// Writes at most `room` units with the terminator; returns the units written without it.
int MainMenu_TagText(const char *utf8, u16 *out, int room);
// The tag-team description the menu built at its start.
const u16 *MainMenu_TagTextNow();
// Built-in online description n (0..3), with its leading U+FEFF and terminator.
const u16 *MainMenu_OnlineDescription(int n);
int MainMenu_OnlineDescriptionUnits(int n);  // with the terminator

// Custom drawing routines of the screen-space kit (clip draw-over callbacks).
void PortMainMenu_OnlineLabel(u32 on, FlashProp *prop);
void PortMainMenu_TagSprite(u32 arg, FlashProp *prop);
void PortTagMenu_DrawLabel(u32 arg, FlashProp *prop);
// The element's colour as r | g << 8 | b << 16.
u32 PortMainMenu_LabelTint(const FlashProp *prop);

// Label art: a run paints `len` pixels of value `v` from (x, y + 96) to the right; a patch sets
// the byte at `off` to (byte AND NOT mask) OR value.
struct PortLabelRun {
    u8 y, len, x, v;
};
struct KrvLabelPatch {
    u16 off;
    u8 mask, value;
};
static_assert(sizeof(PortLabelRun) == 4 && sizeof(KrvLabelPatch) == 4);
// The two run tables (off and on label) the menu paints with.
const PortLabelRun *MainMenu_RunsOff(int *count);
const PortLabelRun *MainMenu_RunsOn(int *count);
// Paints label art into a texture entry by its size and format; a texel outside the entry's
// texel block is left alone. Returns the bytes written.
int PortMainMenu_WriteRuns(GAddr texEntry, const PortLabelRun *runs, int count);
// Byte of pixel (px, py) in a 512-wide 8-bit texture's swizzled texel block.
u32 PortMainMenu_RunByte(u32 px, u32 py);

// Everything the screen reaches outside its record; tests install fakes.
struct MainMenuNeighbours {
    void (*clipGoto)(Flash *flash, const char *clip, const char *label);
    void (*gotoLabel)(Flash *flash, const char *label);
    void (*playSe)(int mask, int id);
    void (*voice)(GAddr subtitles, int line);  // voice line of 34553
    int (*voiceStat)();
    u32 (*rand)(u32 n);
    void (*unlockSave)();  // unlock from the menu and start the auto save
    int (*saveStep)();     // one step of the running save; 0 when it ended
    int (*lobbyWantsScreen)();
    void (*setScreen)(s32 screen);
    void (*msgWin)(int open);
    void (*iconWin)(int open);
    void (*fadeOut)();
    int (*english)();
};
const MainMenuNeighbours &MainMenu_Neighbours();
void MainMenu_SetNeighboursForTest(const MainMenuNeighbours *n);
void MainMenu_ResetForTest();
// The hidden sequence's progress and the saving flag (tests).
s32 MainMenu_UnlockStep();
s32 MainMenu_UnlockSaving();
// The five masks of the hidden sequence (game-side bits of the raw held mask).
const u32 *MainMenu_UnlockMasks();
