// The fighter customisation screen (progress mode 49): a fighter's three item sets within the
// fighter's item capacity, the special slot, and money paid into the fighter's experience to raise
// the capacity. The rules below work on the save image in memory and set the unsaved mark.
#pragma once
#include "gfx/flash.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_grid.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    kFtrSetRows = 8,  // seven normal slots and the special slot
    kFtrSpecialRow = 7,
    kFtrNormalRows = 7,
    kFtrPayChunk = 33,  // moved per frame while paying
    kFtrPayTickFrames = 10,
    kFtrDigits = 5,
};

// FtrCust flags.
enum : s32 {
    kFtrGridLit = 0x4,
    kFtrHelpFromSlots = 0x8,
    kFtrPaying = 0x20,
    kFtrLimitUp = 0x40,
    kFtrListSwitch = 0x80,
    kFtrGridHidden = 0x100,
};

// Screen states.
enum : s32 {
    kFtrStateGrid = 0,
    kFtrStateMenu = 1,
    kFtrStateSlots = 3,
    kFtrStatePassword = 4,
    kFtrStateAmount = 5,
    kFtrStatePaying = 6,
    kFtrStateLimitUp = 7,
    kFtrStateHelp = 9,
    kFtrStateItems = 10,
};

enum : s32 {
    kFtrTabs = 4,
    kFtrItems = 350,
    kFtrListRows = 6,
    kFtrCells = 168,      // the grid list's 165 cells rounded up to whole rows
    kFtrGridMaxIn = 165,  // cells taken from the pack's grid list
    kFtrBoxes = 18,
    kFtrTex0 = 43,
    kFtrTex1 = 25,
    kFtrTex2 = 26,
    kFtrFaceTexSlot = 42,
};

struct FtrCustDialog {
    s32 state, answer, timer, msg;
};

// The fighter-select position the screen shares with the select screens, and the grid row's chips.
struct FtrCustSide {
    s32 col, row;
    s32 spare[10];
    s32 chip[7];
    s32 prevChip[7];
    s32 flags;  // bit 0 new face wanted, bit 1 face ready
    s32 mask;   // 1 while the grid row scrolls
};
enum : s32 { kFtrFaceWanted = 0x1, kFtrFaceReady = 0x2 };

struct FtrItemList {
    s32 cur[kFtrTabs];
    s32 tab;
    s32 rows;
    f32 rowsF;
    s32 edge;
    s32 count[kFtrTabs];
    s32 ids[kFtrTabs][kFtrItems];
    s32 top[kFtrTabs];
    s32 bottom[kFtrTabs];
};

struct FtrCust {
    Flash flash[3];
    s32 flags;
    s32 cur[11];  // 1 menu plate, 2 set (3 while paying), 3 slot row, 5 amount digit, 8 slot action
    s32 state;
    s32 zp;       // amount to pay
    s32 set;      // set being edited
    s32 curItem;  // id + 1 of the current row's item
    s32 rowsUsed;
    s32 chara;
    s32 cell;  // grid cell index: the saved record
    s32 capacity, fits, kind, exp, nextExp, expLeft;
    s32 bonus[5];
    f32 expBar;
    s32 seTimer;
    GAddr items;
    // The screen's resources and views.
    GAddr pack, res, faceFile, faceRes, chipFile, chipRes, chipPack, dialogText;
    GAddr text[3];
    GAddr chipTex;
    GAddr tex0[kFtrTex0], tex1[kFtrTex1], tex2[kFtrTex2];
    s32 faceState;
    s32 listSide;  // 0 slot list, 1 item list
    s32 helpItem;
    s32 lastTab;
    s32 result;
    FtrCustDialog dialog;
    FtrCustSide side;
    s32 gridCount;
    ChrGridCell cells[kFtrCells];
    s32 rows;
    f32 faceAlpha;
    FtrItemList list;
    TextBox box[kFtrBoxes];
};

extern GamePtr<FtrCust> gFtrCust;

int FtrCust_Run(int section);

// The saved record of the edited cell, or null when the cell lies past the save's 97 records.
struct SaveCustom *FtrCust_Record(FtrCust *c);
// The edited set's eight ids (null without a record).
u16 *FtrCust_Set(FtrCust *c);
int FtrCust_CanEquip(FtrCust *c, int item);
void FtrCust_RemoveItem(FtrCust *c);
void FtrCust_RemoveAllItems(FtrCust *c);
// Whether "remove all" has anything to take.
int FtrCust_CanRemoveAll(FtrCust *c);
void FtrCust_RefreshStatus(FtrCust *c);
int FtrCust_GetLevelExp(FtrCust *c, int chara, int cell);
int FtrCust_Pow(int base, int exp);
// One frame of paying `zp` in.
void FtrCust_PayStep(FtrCust *c);
// Cross while paying: the rest at once.
void FtrCust_PayRest(FtrCust *c);
// The amount's Up and Down.
void FtrCust_AmountUp(FtrCust *c);
void FtrCust_AmountDown(FtrCust *c);
// The slot list's Up and Down.
void FtrCust_SlotUp(FtrCust *c);
void FtrCust_SlotDown(FtrCust *c);

// The screen (ftr_cust_screen.cpp, ftr_cust_draw.cpp).
int FtrCust_Init(int section);
void FtrCust_Term();
void FtrCust_Update();
void FtrCust_Draw();
void FtrCust_Refresh(FtrCust *c);
void FtrCust_Input(FtrCust *c, int *result);
void FtrCust_UpdateDialog(FtrCust *c);
void FtrCust_UpdateFace(FtrCust *c);
void FtrCust_RequestFace(FtrCust *c);
void FtrCust_ToggleList(FtrCust *c);
void FtrCust_SetRowChips(FtrCust *c);
void FtrCust_BuildLists(FtrCust *c);
// The pack's grid list (a count, then cells from byte 16) into the grid, at most 165 cells.
void FtrCust_ReadGrid(FtrCust *c, GAddr grid);
// Sends a named child of clip `flash` to `label`; kind picks the child (0 the cursor's chip, 1 the
// menu plate, 2 the set selector, 3 the slot row, 5 the amount digit, 10 the item list's row or,
// with sub, its tab button).
void FtrCust_ClipGoto(FtrCust *c, int flash, int kind, int sub, const char *label);
void FtrCust_SetListScissor(u32 arg);
void FtrCust_ResetScissor(u32 arg);

void FtrCust_ResetForTest();
