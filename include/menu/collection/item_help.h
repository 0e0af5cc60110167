// The shared item help window: one item of the item table in detail (name, description, the
// picture of its type, its slot cost and its detail icon), slid in and out by its owner's input.
// One instance at a time; the owner creates it, draws it every frame and destroys it.
#pragma once
#include "gfx/flash.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"

enum : s32 { kItemHelpTexSlots = 12 };

struct ItemHelp {
    GAddr nameText;  // name text table
    GAddr descText;  // description text table
    Flash flash;
    GAddr tex[kItemHelpTexSlots];  // the clip's texture table
    GAddr items;                   // the item table's rows
    TextBox name;
    TextBox desc;
};

// From an unpacked pack: section 1 and 3 texture files, 2 the clip, 5 descriptions, 6 names.
void ItemHelp_Init(GAddr pack);
void ItemHelp_Term();
// Advances and draws the window for item row `item` (item id - 1); every frame, open or not.
void ItemHelp_Draw(int item);
void ItemHelp_Open();   // "fl_details_in"
void ItemHelp_Close();  // "fl_details_out"
// The live record, or null.
ItemHelp *ItemHelp_Get();

// What the window does to its clip; tests record it.
struct ItemHelpNeighbours {
    void (*clipUv)(Flash *flash, const char *name, const s32 *rect);
    void (*clipTex)(Flash *flash, const char *name, s32 slot);
    void (*clipShow)(Flash *flash, const char *name, int on);
    void (*clipText)(Flash *flash, const char *name, int line, TextBox *box);
    void (*clipGoto)(Flash *flash, const char *label);
    void (*advance)(Flash *flash);
    void (*draw)(Flash *flash);
};
// Null puts the real neighbours back.
void ItemHelp_SetNeighboursForTest(const ItemHelpNeighbours *n);
// Forgets the record (without freeing it) and the neighbours.
void ItemHelp_ResetForTest();
