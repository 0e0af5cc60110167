// The in-battle menu widget (BtlMenu), the pause and result menus built of it, and training's
// settings pages and input layer. Menus are records in the memory image: `items` and `sub` are game
// addresses, `func` an id of the HUD's callback registry (HudCallback, battle/hud/hud.h).
#pragma once
#include "battle/flow/btl_script.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    BTL_MENU_ITEM_VALUE = 0,
    BTL_MENU_ITEM_RESULT = 1,
    BTL_MENU_ITEM_BACK = 2,
    BTL_MENU_ITEM_SKILLS = 3,
    BTL_MENU_ITEM_CONTROLS = 4,
};
enum : s32 {
    BTL_MENU_STATE_OPEN = 0,
    BTL_MENU_STATE_OPENING = 1,
    BTL_MENU_STATE_CLOSE = 2,
    BTL_MENU_STATE_CLOSING = 3,
    BTL_MENU_STATE_ACTIVE = 4,
};
enum : s32 { BTL_MENU_MODE_TOGGLE = 0, BTL_MENU_MODE_RADIO = 1, BTL_MENU_MODE_SINGLE = 2 };

// Menu tables are start-up data: a menu takes 1..kBtlMenuMaxItems items, and sub-menus are
// followed at most kBtlMenuMaxDepth deep (a cycle in damaged tables ends there).
constexpr int kBtlMenuMaxItems = 30;
constexpr int kBtlMenuMaxDepth = 8;

struct BtlMenuItem {
    s16 text[2];  // text id for pad 0 and pad 1; negative: banner picture
    s32 id;
    GAddr sub;    // sub-menu, 0 none
    u32 func;     // HudCallback id, 0 none
    s32 arg;
    s32 type;
    s32 value;
    s32 disabled;
    s32 active;    // the callback is pending
    s32 called;    // it ran since the item was confirmed
    s32 selected;  // confirmed, cleared after the first call
    s32 picked;
};
static_assert(sizeof(BtlMenuItem) == 48);

struct BtlMenu {
    GAddr items;
    s32 count;
    f32 scale;
    s16 padX, padY;
    s32 mode;
    s32 open;    // item whose sub-menu is open, -1 none
    s32 cursor;
    s32 state;
    f32 w, h;    // window size while opening or closing
    f32 dw, dh;  // its step per frame
    s32 frame;
};
static_assert(sizeof(BtlMenu) == 52);

// Built on the stack for each callback call.
struct BtlMenuEvent {
    BtlMenu *menu;
    s32 id, arg, first, selected;
};

// The widget's work record (game heap, from BtlMenu_Init to BtlMenu_Term). `view` is the part the
// battle text lists read (battle/flow/btl_script.h): its `side` is the pad driving the menu.
struct BtlMenuWork {
    GAddr tex;  // the menu texture file (TexFile)
    s32 skillList;
    s32 active;
    GAddr top;
    BtlTextWork view;
};

extern GAddr gBtlMenu;
// 1 from the end of the pause menu's set-up to its tear-down.
extern s32 gPortBtlMenuLive;
// Which in-battle menu the pause menu's set-up built: non-zero the fight-over menu, 0 the pause menu.
s32 PauseMenu_Which();

// ---- widget ----
void BtlMenu_Init();
void BtlMenu_Term();
void BtlMenu_Reset(BtlMenu *menu);
int BtlMenu_Update(int which, BtlMenu *parent, BtlMenu *menu, int pad);
void BtlMenu_SetTop(BtlMenu *menu);
BtlMenuWork *BtlMenu_Work();
void BtlMenu_SetActive();
void BtlMenu_ClearActive();
void BtlMenu_SetScript(GAddr text);
GAddr BtlMenu_GetScript();
GAddr BtlMenu_GetScript2();

// The items of a menu as the widget takes them: null (and *count 0) for a null menu, one without
// items or one whose count is outside 1..kBtlMenuMaxItems.
BtlMenuItem *BtlMenu_Items(const BtlMenu *menu, int *count);
BtlMenu *BtlMenu_Sub(const BtlMenuItem *item);

BtlMenuItem *BtlMenu_FindItem(BtlMenu *menu, int id);
BtlMenu *BtlMenu_FindOwner(BtlMenu *menu, int id);
int BtlMenu_GetValue(BtlMenu *menu, int id);
void BtlMenu_SetValue(BtlMenu *menu, int id, int value);
int BtlMenu_GetPicked(BtlMenu *menu, int id);
void BtlMenu_SetPicked(BtlMenu *menu, int id, int picked);
void BtlMenu_SetDisabled(BtlMenu *menu, int id, int disabled);
BtlMenuItem *BtlMenu_FindResult(BtlMenu *top, BtlMenu *menu);
int BtlMenu_IsSubOpen(BtlMenu *menu, int id);
int BtlMenu_HasOpenSub(BtlMenu *menu);
int BtlMenu_IsSkillList(const BtlMenu *menu);
int BtlMenu_IsControls(const BtlMenu *menu);
int BtlMenu_GetWidth(const BtlMenu *menu);
int BtlMenu_GetHeight(const BtlMenu *menu);
void BtlMenu_FixCursor(BtlMenu *menu);
void BtlMenu_CallItem(BtlMenu *menu, int index, int leaf);
// Calls the menu callback of registry id `func` (an id that is no menu callback answers 1: done).
s32 BtlMenu_CallFunc(u32 func, BtlMenuEvent *ev);

// ---- texts ----
const u16 *BtlMenu_GetItemText(int id);
const u16 *BtlMenu_GetText(int n);
const u16 *BtlMenu_GetControlsText(int padType, int config);
int BtlMenu_GetDefaultPadType();

// ---- drawing (each primitive writes its own direct block; `pkt` is kept for the callers) ----
void BtlMenu_BeginDraw(GAddr pkt);
void BtlMenu_EndDraw(GAddr pkt);
void BtlMenu_UploadTex();
u64 BtlMenu_GetTex0(int tex, int clut);
u64 BtlText_GetTex0(int part);
void BtlMenu_PutSprite(GAddr pkt, int x0, int y0, int x1, int y1, int uLeft, int vTop, int uRight, int vBottom,
                       u32 color, int tex, int clut);
void BtlMenu_PutMirrored(GAddr pkt, int x0, int x1, int y0, int y1, u32 color, int tex, int clut, int halves);
void BtlMenu_DrawPart(GAddr pkt, int x, int y, int w, int h, int tex, int part, int centred);
void BtlMenu_DrawFrame(GAddr pkt, int x0, int x1, int y0, int y1, int kind);
void BtlMenu_DrawPageBar(GAddr pkt, int x0, int x1, int y0, int y1, int page);
void BtlMenu_DrawPageTab(GAddr pkt, int x, int y, int page);
void BtlMenu_Draw(GAddr pkt, BtlMenu *menu);
void BtlMenu_DrawAll();

// ---- overlay entry points ----
int BtlMenu_PortLive();
void BtlMenu_PortSize(GAddr menu, int *w, int *h);

// ---- sprite text ----
int BtlText_IsOnScreen(int x0, int y0, int x1, int y1);
int BtlText_IsNewline(int c);
const u16 *BtlText_NextLine(const u16 *p);
void BtlText_DrawControls(GAddr pkt, int x0, int x1, int y0, int y1);

// Tests follow the widget's sprites and sounds here (null: none): kind 0 a sprite (tex, clut or
// part in a, x0 y0 x1 y1), kind 1 a sound (bank in a, id in x0).
using BtlMenuTraceFn = void (*)(int kind, int a, int x0, int y0, int x1, int y1);
void BtlMenu_SetTraceForTest(BtlMenuTraceFn fn);

// ---- pause and result menus ----
constexpr int kPauseMenuTables = 14;
// The static menu tables in the order of the list below; the ten descriptor menus the render test
// walks are entries 0, 2, 4 and 7..13 of it (versus, replay recording, replay play, modes 1..7).
enum PauseTable : int {
    kPauseVersus, kPauseResultVersus, kPauseReplayRec, kPauseResultReplayRec, kPauseReplayPlay,
    kPauseResultReplayPlay, kPauseResultMode1, kPauseMode1, kPauseMode2, kPauseMode3, kPauseMode4, kPauseMode5,
    kPauseMode6, kPauseMode7,
};
// Start-up data of the pause menus: the menus' headers and items (text ids, ids, types, counts and
// layout words come from the user's data; sub-menus and callbacks are bound by PauseMenu_Init) and
// the shared sub-menus (confirmation box 3 items, skill list 1, mode 5's page 1, CPU level list 7).
struct PauseMenuTables {
    BtlMenu menu[kPauseMenuTables];
    BtlMenuItem versus[5], resultVersus[7], replayRec[6], resultReplayRec[7], replayPlay[3], resultReplayPlay[3],
        resultMode1[2], mode1[4], mode2[4], mode3[4], mode4[5], mode5[5], mode6[7], mode7[1];
    BtlMenu confirm, skills, page5, cpuLevel;
    BtlMenuItem confirmItems[3], skillItems[1], page5Items[1], cpuLevelItems[7];
};
extern PauseMenuTables gPauseMenus;
// Item capacity of table t (its array's size).
int PauseMenu_TableCapacity(int t);
BtlMenu *PauseMenu_Table(int t);

void PauseMenu_Init();
void PauseMenu_Term();
void PauseMenu_Reset();
BtlMenu *PauseMenu_GetMenu(int which);
void PauseMenu_Draw();
int PauseMenu_ConfirmedQuitPad();
int PauseMenu_RankedRequeue(int pad, int which);
BtlMenu *PauseMenu_PortConfirmBox();
s32 PauseMenu_ConfirmFunc(BtlMenuEvent *ev);
s32 PauseMenu_SkillListFunc(BtlMenuEvent *ev);
s32 PauseMenu_CpuLevelFunc(BtlMenuEvent *ev);
s32 PauseMenu_HudToggle(BtlMenuEvent *ev);
// Forgets the process-lifetime lobby menus and puts the tables' run-time edits aside (tests).
void PauseMenu_ResetForTest();

struct BtlPause {
    s32 padCount;
    s32 pad;
};
BtlPause *BtlPause_GetWork();

// Tests of the battle sequence answer the pause polls and the menu step here (null: the real ones).
struct PauseMenuTestHooks {
    int (*checkOpen)();
    int (*getMenuPad)();
    int (*update)(int pad, int which);
};
void PauseMenu_SetHooksForTest(const PauseMenuTestHooks *hooks);
// Order tests see the lifecycle steps of the menus and training (PauseMenu_Init/Reset/Term,
// BtlPause_Init/Reset/Term, Training_Restart/Tick, BtlGame_Draw) here, at each step's start.
using BtlMenuStepFn = void (*)(const char *step, int argc, int arg);
void BtlMenu_SetStepHookForTest(BtlMenuStepFn fn);
void BtlMenu_NoteStep(const char *step, int argc = 0, int arg = 0);

// ---- training ----
enum : int { TRAIN_ROOT, TRAIN_RESOURCES, TRAIN_OPPONENT, TRAIN_RECORDING, TRAIN_NETWORK, TRAIN_PAGES };
enum : int { TRAIN_OFF, TRAIN_RECORD, TRAIN_PLAY };
enum : int {
    TRAIN_NATIVE, TRAIN_IDLE, TRAIN_GUARD, TRAIN_MELEE, TRAIN_SUPER1, TRAIN_SUPER2, TRAIN_SKILL1, TRAIN_SKILL2,
    TRAIN_COUNTER, TRAIN_POST_GUARD, TRAIN_ESCAPE, TRAIN_ESCAPE2, TRAIN_BEHAVIORS,
};
constexpr int kTrainingFrames = 900;

struct TrainingFrame {
    u32 buttons;
    u8 stick[2];
};
struct TrainingResources {
    s32 percent[3];  // health, ki, blast stocks: -1 "Normal", else 0..100
    s32 freeze[3];
    s32 pending[3];
};
struct Training {
    BtlMenu menus[TRAIN_PAGES];
    BtlMenuItem items[TRAIN_PAGES][8];
    TrainingResources resources[2];
    TrainingFrame recordings[4][kTrainingFrames];
    TrainingFrame delay[9];
    s32 lengths[4];
    s32 actor, behavior, slot, recording, cursor, manual, frames, delayFrames, jitter, delayCursor;
    s32 previousHealth[2], hit[2], guardTicks[2];
    s32 escapeTicks;
};
Training *Training_State();

int Training_Active();
void Training_Init();
BtlMenu *Training_Menu();
s32 Training_Choose(BtlMenuEvent *ev);
const u16 *Training_Text(int id);
const char *Training_L(const char *text);
const char *Training_BehaviorName();
void Training_SwapControl();
void Training_ClearDelay();
// Converts UTF-8 into at most `cap` - 1 16-bit units and a 0; a lead byte whose continuation bytes are
// missing (a cut sequence) is kept as one unit.
int Training_Utf8To16(const char *in, u16 *out, int cap);
