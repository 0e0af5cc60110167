// The item panel: a side window of the fighter select screens listing one saved item set of the
// chosen fighter with the fighter's ability limit and the capacity the set uses. One panel per
// side (0 left, 1 right). Callers run, in this order: ItemPanel_Init at set-up, ItemPanel_SetChara
// then ItemPanel_Show to open, ItemPanel_Input each frame while it has the focus, ItemPanel_Hide to
// close, ItemPanel_Update and ItemPanel_Draw every frame, ItemPanel_Term at tear-down.
// The panel only reads the save data.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"

enum : s32 {
    kItemPanelStarted = 0x4,  // the plates have been started
    kItemPanelShown = 0x8,
    kItemPanelClosing = 0x10,
    kItemPanelPlates = 8,     // list plates 0..7; plate 7 is always reachable
    kItemPanelLastPlate = 7,
};

struct ItemPanel {
    GAddr text[3];   // name, form and item-name text blocks of the panel's pack
    Flash flash;     // the panel's clip
    GAddr tex[23];   // its texture table
    s32 flags;       // kItemPanel...
    s32 chara;       // fighter whose name and form head the panel
    s32 set;         // set number on the select plate: saved set + 1; 0 for a custom fighter's record
    s32 limit;       // ability limit (item capacity)
    s32 used;        // capacity used by the items that fit
    s32 count;       // list positions up to the last item that fits (0..7)
    s32 cursor;      // plate under the cursor: 0 .. count - 1, or 7
    u16 item[8];     // item ids (0 none; id k is item row k - 1)
    TextBox name, form;
    TextBox line[9];  // item names; plates 0..7 use the first eight
    GAddr items;      // the item table (ItemTblEntry rows)
};
static_assert(sizeof(GAddr) == 4);

// The side's record, or null while the side has none.
ItemPanel *ItemPanel_Get(int side);

// Allocates the side's record from the game heap and binds the pack's textures, clip and text
// boxes. pack: the panel's menu pack (texture file, clips, text blocks).
void ItemPanel_Init(GAddr pack, int side);
// Destroys the clip and frees the record.
void ItemPanel_Term(int side);
// Loads the item set: from rec[slot] when fromRec is 1, else from set `set` of custom[slot].
void ItemPanel_SetChara(int side, int chara, int slot, int set, int fromRec);
void ItemPanel_Show(int side);
void ItemPanel_Hide(int side);
void ItemPanel_Update(int side);
// One frame of input from pad `pad`: the item id (1 or more) when an item was confirmed, -1 when
// the panel is to be left (the caller then hides it), 0 otherwise.
s32 ItemPanel_Input(int side, int pad);
void ItemPanel_Draw(int side);
// Jumps the select plate (kind 0) or the cursor's list plate (kind 1) to `label`.
void ItemPanel_ClipGoto(int side, int kind, const char *label);

// Drawing steps of one frame, without the clip and text flush (tests read what it sets).
void ItemPanel_DrawPlates(ItemPanel *p, int side);

// What the panel does to its clip and the sound it plays, so tests can record it. parent null:
// a clip at the top of the panel's clip.
struct ItemPanelNeighbours {
    void (*clipGoto)(Flash *flash, const char *parent, const char *name, const char *label);
    void (*clipUv)(Flash *flash, const char *parent, const char *name, const s32 *rect);
    void (*clipTex)(Flash *flash, const char *parent, const char *name, s32 slot);
    void (*clipShow)(Flash *flash, const char *parent, const char *name, int on);
    void (*clipText)(Flash *flash, const char *parent, const char *name, int line, TextBox *box);
    void (*playSe)(int bank, int id);
    void (*advance)(Flash *flash);  // one frame of the clip (raises its trigger bits)
};
// Null restores the real neighbours.
void ItemPanel_SetNeighboursForTest(const ItemPanelNeighbours *n);
// Forgets both records without freeing them (the test resets the heap) and the test neighbours.
void ItemPanel_ResetForTest();
