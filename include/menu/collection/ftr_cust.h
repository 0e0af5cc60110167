// The fighter customisation screen (progress mode 49): a fighter's three item sets within the
// fighter's item capacity, the special slot, and money paid into the fighter's experience to raise
// the capacity. The rules below work on the save image in memory and set the unsaved mark.
#pragma once
#include "gfx/flash.h"
#include "menu/core/chr_tbl.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    kFtrSetRows = 8,      // seven normal slots and the special slot
    kFtrSpecialRow = 7,
    kFtrNormalRows = 7,
    kFtrPayChunk = 33,    // moved per frame while paying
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
    s32 cell;     // grid cell index: the saved record
    s32 capacity, fits, kind, exp, nextExp, expLeft;
    s32 bonus[5];
    f32 expBar;
    s32 seTimer;
    GAddr items;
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

void FtrCust_ResetForTest();
