// The item panel of the fighter select screens: loading a saved item set, the plate cursor, and
// drawing the plates, icons and numbers over the panel's clip.
#include "menu/select/item_panel.h"

#include <cstdio>
#include <cstring>

#include "menu/core/chr_tbl.h"
#include "menu/core/menu_pack.h"
#include "menu/font/font_text.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"

namespace {

// The one flag RealShow switches; it hands this bit to Flash_ClipSetFlags together with the on or
// off value.
constexpr u32 kClipShow = 2;
// While the panel is closing, ItemPanel_Update waits for this bit in the flash's trig word before
// it stops showing the panel.
constexpr u32 kTrigClosed = 0x2;
// For a custom fighter's record this value replaces both the limit and the used total, so both
// numbers are drawn as 10 whatever the items cost.
constexpr s32 kCustomRecordLimit = 10;

// Texture slot <- (pack entry, picture); side-1 pictures differ for three slots.
struct SlotPick {
    // Side 0 takes picture and side 1 takes side1Picture. Slot 14, for example, uses pack entry 6
    // with picture 0 on side 0 and picture 3 on side 1.
    s32 slot, entry, picture, side1Picture;
};
// Slots 2 and 9 are not listed, so they keep the zero that ItemPanel_Init's memset gives them.
constexpr SlotPick kSlots[] = {
    {0, 11, 0, 0},  {1, 11, 0, 0},  {3, 9, 0, 0},   {4, 12, 1, 1},  {5, 12, 0, 0},  {6, 10, 3, 3},
    {7, 3, 0, 0},   {8, 2, 1, 1},   {10, 10, 4, 4}, {11, 3, 1, 1},  {12, 16, 0, 0}, {13, 6, 1, 1},
    {14, 6, 0, 3},  {15, 7, 0, 0},  {16, 8, 1, 1},  {17, 8, 2, 2},  {18, 8, 3, 3},  {19, 1, 0, 1},
    {20, 1, 2, 3},
};

// Session state: one record per side, from Init to Term.
GamePtr<ItemPanel> gItemPanel[2];

// Real neighbours ---------------------------------------------------------------------------------

FlashRef Find(Flash *flash, const char *parent, const char *name) {
    // The lookup's result is not checked: if it leaves the reference untouched, the clip call that
    // follows receives {-1, 0}.
    FlashRef r{-1, 0};
    Flash_FindLabel(flash, parent, name, &r);
    return r;
}
void RealGoto(Flash *flash, const char *parent, const char *name, const char *label) {
    const FlashRef r = Find(flash, parent, name);
    Flash_ClipGotoLabel(flash, &r, label);
}
void RealUv(Flash *flash, const char *parent, const char *name, const s32 *rect) {
    const FlashRef r = Find(flash, parent, name);
    Flash_ClipSetUv(flash, &r, rect);
}
void RealTex(Flash *flash, const char *parent, const char *name, s32 slot) {
    const FlashRef r = Find(flash, parent, name);
    Flash_ClipSetTex(flash, &r, slot);
}
void RealShow(Flash *flash, const char *parent, const char *name, int on) {
    const FlashRef r = Find(flash, parent, name);
    Flash_ClipSetFlags(flash, &r, kClipShow, on);
}
void RealText(Flash *flash, const char *parent, const char *name, int line, TextBox *box) {
    const FlashRef r = Find(flash, parent, name);
    TextBox_AttachLine(flash, &r, 0, 0, line, box);
}
void RealSe(int bank, int id) { Snd_PlaySe(bank, id); }

constexpr ItemPanelNeighbours kReal = {RealGoto, RealUv, RealTex, RealShow, RealText, RealSe, Flash_Advance};
// Clip changes, sounds and the frame advance go through this table so that a test can replace
// them. Flash_GotoLabel, Flash_Draw and the text box setup are called directly.
ItemPanelNeighbours sN = kReal;

// Helpers -----------------------------------------------------------------------------------------

ItemPanel *P(int side) { return ItemPanel_Get(side); }

// Plates count from 0 in the code and from 1 in the clip names, so plate 0 is mc_list_plate_1 and
// plate 7 is mc_list_plate_8.
void ListPlateName(char *out, size_t size, s32 plate) { snprintf(out, size, "mc_list_plate_%d", plate + 1); }

void PlateGoto(ItemPanel *p, s32 plate, const char *label) {
    char name[32];
    ListPlateName(name, sizeof name, plate);
    sN.clipGoto(&p->flash, nullptr, name, label);
}

// Turns a position and size into the two corners clipUv takes: 128, 64 with size 64 by 64 becomes
// {128, 64, 192, 128, 0}.
void Rect(Flash *flash, const char *parent, const char *name, s32 x, s32 y, s32 w, s32 h) {
    const s32 rect[5] = {x, y, x + w, y + h, 0};
    sN.clipUv(flash, parent, name, rect);
}

// The item row of plate i, or null when the plate is empty or its id names no row (an id read
// from the card that lies past the item table is shown and taken as empty).
const ItemTblEntry *PlateRow(const ItemPanel *p, s32 plate) {
    // Item ids start at 1 because 0 marks an empty plate, so id 1 is row 0. The plate number is
    // not checked here; callers must pass 0 to 7.
    const u16 id = p->item[plate];
    if (!id || !p->items) return nullptr;
    return ItemTbl_Row(Port_Ptr<ItemTblEntry>(p->items), id - 1);
}

// Applied before a stored cursor picks a plate: -3 gives 0 and 12 gives 7.
s32 ClampPlate(s32 v) { return v < 0 ? 0 : v > kItemPanelLastPlate ? kItemPanelLastPlate : v; }

}  // namespace

// The other entry points that take a side go through this lookup and do nothing when it returns
// null, so they can be called for a side with no panel.
ItemPanel *ItemPanel_Get(int side) {
    if (side < 0 || side > 1) return nullptr;
    return gItemPanel[side].get();
}

// Null puts the real table back.
void ItemPanel_SetNeighboursForTest(const ItemPanelNeighbours *n) { sN = n ? *n : kReal; }

void ItemPanel_ResetForTest() {
    // Drops the references without destroying the flash or freeing the block, which is
    // ItemPanel_Term's work.
    gItemPanel[0] = {};
    gItemPanel[1] = {};
    sN = kReal;
}

// Builds one side's panel in a heap block; if the allocation fails the side keeps its former
// reference. ItemPanel_Term frees the block, so call it before another Init on the same side.
void ItemPanel_Init(GAddr pack, int side) {
    if (side < 0 || side > 1) return;
    const GAddr a = Heap_Alloc(sizeof(ItemPanel), 16, 0, kHeapAny);
    if (!a) return;
    // The zeroed flags mean not shown and not yet started, which Show and Update rely on.
    memset(Port_Ptr<ItemPanel>(a), 0, sizeof(ItemPanel));
    gItemPanel[side] = GamePtr<ItemPanel>{a};
    ItemPanel *p = P(side);
    for (const SlotPick &s : kSlots) {
        const GAddr file = MenuPack_TexFile(pack, s.entry);
        p->tex[s.slot] = MenuPack_TexEntry(file, side ? s.side1Picture : s.picture);
    }
    // The clip is pack entry 4 for side 0 and 5 for side 1. The flash gets the address of the
    // texture table inside the panel, so the panel must stay in place as long as the flash is
    // used.
    const GAddr clip = MenuPack_Entry(pack, side ? 5 : 4);
    Flash_Create(&p->flash, clip, Port_Addr(p->tex));
    Flash_Play(&p->flash, 1);
    // Entries 13, 14 and 15 serve the name, the form and the item lines; the last one is shared by
    // all the line boxes.
    for (int i = 0; i < 3; i++) p->text[i] = MenuPack_Entry(pack, 13 + i);
    const ItemTblEntry *rows = ItemTbl_Rows();
    p->items = rows ? Port_Addr(rows) : 0;
    TextBox_Init(&p->name, p->text[0], side ? 2 : 1);
    TextBox_SetUnk80(&p->name, 1);
    TextBox_Init(&p->form, p->text[1], side ? 4 : 3);
    TextBox_SetUnk80(&p->form, 1);
    for (TextBox &box : p->line) {
        TextBox_Init(&box, p->text[2], 6);
        TextBox_SetUnk80(&box, 1);
    }
}

// The flash lives inside the block, so it is destroyed before the block is freed, and the
// reference is cleared last.
void ItemPanel_Term(int side) {
    ItemPanel *p = P(side);
    if (!p) return;
    Flash_Destroy(&p->flash);
    Heap_Free(Port_Addr(p));
    gItemPanel[side] = {};
}

// Copies the eight item ids from the save, from rec[slot] when fromRec is 1 and otherwise from
// custom[slot].item[set]. Without a save, or with an index out of range, the plates stay empty.
void ItemPanel_SetChara(int side, int chara, int slot, int set, int fromRec) {
    ItemPanel *p = P(side);
    if (!p) return;
    memset(p->item, 0, sizeof p->item);
    const SaveData *s = gSaveData.get();
    if (s && fromRec == 1) {
        if (slot >= 0 && slot < kSaveRecCount) {
            // A custom fighter's record keeps its eight item ids at its start.
            static_assert(sizeof p->item <= sizeof s->rec[0].unk0);
            memcpy(p->item, s->rec[slot].unk0, sizeof p->item);
        }
    } else if (s && slot >= 0 && slot < kSaveCustomCount && set >= 0 && set < 3) {
        memcpy(p->item, s->custom[slot].item[set], sizeof p->item);
    }
    p->chara = chara;
    // Kept one higher than the argument; DrawPlates multiplies it by 32 to find the heading, so
    // set 0 uses the strip at y 32.
    p->set = set + 1;
    p->limit = ChrTbl_GetLevel(chara, slot, fromRec);
    // The limit must be set first, as it is the capacity the items are fitted to.
    p->used = ItemSet_Fit(p->item, Port_Ptr<ItemTblEntry>(p->items), p->limit, &p->count);
    // The fit's second result is the last fitting position plus the capacity left over, not the
    // number of positions the list shows: the plates run 0..7, so the panel keeps it in range.
    if (p->count < 0) p->count = 0;
    if (p->count > kItemPanelLastPlate) p->count = kItemPanelLastPlate;
    // Comes after the fit on purpose: count still follows from the limit ChrTbl_GetLevel gave, and
    // just the two drawn numbers change.
    if (fromRec == 1) p->limit = p->used = kCustomRecordLimit;
    p->cursor = 0;
}

// Kind 0 moves the heading plate; any other kind moves the list plate under the cursor.
void ItemPanel_ClipGoto(int side, int kind, const char *label) {
    ItemPanel *p = P(side);
    if (!p) return;
    if (kind == 0)
        sN.clipGoto(&p->flash, nullptr, "mc_select_plate", label);
    else
        PlateGoto(p, ClampPlate(p->cursor), label);
}

void ItemPanel_Show(int side) {
    ItemPanel *p = P(side);
    if (!p) return;
    Flash_GotoLabel(&p->flash, "fl_evo_in", 1);
    // Clearing the closing bit lets Show interrupt a Hide; otherwise Update would still drop the
    // panel at the closing trigger.
    p->flags = (p->flags & ~kItemPanelClosing) | kItemPanelShown;
    // On the first show this bit is clear and Update plays the start labels after its first
    // advance. Later shows have to replay them here.
    if (p->flags & kItemPanelStarted) {
        ItemPanel_ClipGoto(side, 0, "fl_on_start");
        ItemPanel_ClipGoto(side, 1, "fl_on_start");
    }
    sN.playSe(2, 4);
}

// Starts the closing animation only. The shown bit stays set, so Update and Draw carry on until
// the closing trigger arrives.
void ItemPanel_Hide(int side) {
    ItemPanel *p = P(side);
    if (!p) return;
    Flash_GotoLabel(&p->flash, "fl_evo_cansel", 1);
    p->flags |= kItemPanelClosing;
    sN.playSe(2, 4);
}

void ItemPanel_Update(int side) {
    ItemPanel *p = P(side);
    if (!p || !(p->flags & kItemPanelShown)) return;
    sN.advance(&p->flash);
    if (!(p->flags & kItemPanelStarted)) {
        ItemPanel_ClipGoto(side, 0, "fl_on_start");
        ItemPanel_ClipGoto(side, 1, "fl_on_start");
        p->flags |= kItemPanelStarted;
    }
    // The trigger is tested after this frame's advance, and it counts only while closing.
    if ((p->flags & kItemPanelClosing) && (p->flash.trig & kTrigClosed))
        p->flags &= ~(kItemPanelShown | kItemPanelClosing);
}

// Returns the item id when a filled plate is confirmed, -1 for back and 0 otherwise. Up and down
// are handled first, so a confirm or back pressed in the same frame is dropped.
s32 ItemPanel_Input(int side, int pad) {
    ItemPanel *p = P(side);
    if (!p || pad < 0 || pad > 1) return 0;
    const u32 repeat = gPad[pad].gameRepeat, pressed = gPad[pad].gamePressed;
    // Back also answers to the direction towards the panel's own edge: left for side 0, right for
    // side 1.
    const u32 outward = side ? kGameRight : kGameLeft;
    const s32 count = p->count < 0 ? 0 : p->count > kItemPanelLastPlate ? kItemPanelLastPlate : p->count;
    s32 cursor = ClampPlate(p->cursor);
    if (repeat & (kGameUp | kGameDown)) {
        PlateGoto(p, cursor, "fl_off_start");
        if (repeat & kGameUp) {
            // The cursor visits plates 0 to count - 1 and the last plate, skipping those between.
            // With count 3, up goes from 0 to 7 and from 7 to 2; down goes from 2 to 7 and from 7
            // to 0. With count 0, just plates 0 and 7 are reached.
            if (cursor == kItemPanelLastPlate) cursor = count ? count - 1 : 0;
            else if (cursor == 0) cursor = kItemPanelLastPlate;
            else cursor--;
        } else {
            if (cursor == kItemPanelLastPlate) cursor = 0;
            else if (cursor < count - 1) cursor++;
            else cursor = kItemPanelLastPlate;
        }
        p->cursor = cursor;
        PlateGoto(p, cursor, "fl_on_start");
        sN.playSe(1, 0);
        return 0;
    }
    if (pressed & kGameCross) {
        p->cursor = cursor;
        PlateGoto(p, cursor, "fl_ok");
        // An empty plate plays another sound and returns 0, which the caller cannot tell from no
        // input.
        if (PlateRow(p, cursor)) {
            sN.playSe(1, 1);
            return p->item[cursor];
        }
        sN.playSe(1, 7);
        return 0;
    }
    if (pressed & (kGameTriangle | outward)) {
        p->cursor = cursor;
        PlateGoto(p, cursor, "fl_off_start");
        // Both highlights are switched off, but the panel stays shown until ItemPanel_Hide is
        // called.
        sN.clipGoto(&p->flash, nullptr, "mc_select_plate", "fl_off_start");
        return -1;
    }
    return 0;
}

void ItemPanel_DrawPlates(ItemPanel *p, int side) {
    Flash *f = &p->flash;
    Rect(f, "mc_select_plate", side ? "mc_yajirusi_right" : "mc_yajirusi_left", side * 32, 0, 32, 32);
    Rect(f, "mc_select_plate", "mc_select_text_off", 0, p->set * 32, 256, 32);
    Rect(f, "mc_select_plate", "mc_select_text_on", 0, p->set * 32, 256, 32);
    sN.clipText(f, nullptr, "mc_name_text", p->chara, &p->name);
    sN.clipText(f, nullptr, "mc_form_text", p->chara, &p->form);
    const s32 used = p->used < 0 ? 0 : p->used, limit = p->limit < 0 ? 0 : p->limit;
    // The digits sit four to a row. A used total of 10 is column 2, row 2, so x 128, y 128 on the
    // 64-pixel sheet; the same limit is at 64, 64 on the 32-pixel one.
    Rect(f, nullptr, "mc_ability_limit_big_num", used % 4 * 64, used / 4 * 64, 64, 64);
    Rect(f, nullptr, "mc_ability_limit_s_num", limit % 4 * 32, limit / 4 * 32, 32, 32);
    const s32 count = p->count < 0 ? 0 : p->count > kItemPanelLastPlate ? kItemPanelLastPlate : p->count;
    const ItemTblEntry *table = Port_Ptr<ItemTblEntry>(p->items);
    for (s32 i = 0; i < kItemPanelPlates; i++) {
        char plate[32];
        ListPlateName(plate, sizeof plate, i);
        const ItemTblEntry *row = PlateRow(p, i);
        // Matches the plates Input can reach: with count 3, plates 0 to 2 and 7 take texture 4 or
        // 5, and plates 3 to 6 take 7.
        const bool available = i < count || i == kItemPanelLastPlate;
        sN.clipTex(f, plate, "mc_list_plate_off", available ? (row ? 4 : 5) : 7);
        sN.clipTex(f, plate, "mc_list_plate_on", row ? 0 : 1);
        const bool onCursor = i == ClampPlate(p->cursor);
        sN.clipShow(f, plate, "mc_icon_custom", onCursor);
        if (onCursor) Rect(f, plate, "mc_icon_custom", 64, 0, 64, 64);
        const bool cost = row && row->slots > 0;
        sN.clipShow(f, plate, "mc_icon_item_cost", cost);
        if (cost) {
            const s32 itemClass = ItemTbl_GetClass(p->item[i] - 1, table);
            // Cost picks the column, starting from 1, and class picks the row: 3 slots in class 1
            // gives x 64, y 42.
            Rect(f, plate, "mc_icon_item_cost", (row->slots - 1) * 32, itemClass * 42, 32, 42);
        }
        sN.clipShow(f, plate, "mc_icon_item_type", row != nullptr);
        if (row) {
            Rect(f, plate, "mc_icon_item_type", row->type * 64, 0, 64, 64);
            // The line number is the item's row number, and each plate has its own box because all
            // of them can show text in the same frame.
            sN.clipText(f, plate, "mc_dammy_text", p->item[i] - 1, &p->line[i]);
        }
        sN.clipShow(f, plate, "mc_dammy_text", row != nullptr);
    }
}

// The plates are set before the flash is drawn so that it shows this frame's state, and the font
// is flushed after it.
void ItemPanel_Draw(int side) {
    ItemPanel *p = P(side);
    if (!p || !(p->flags & kItemPanelShown)) return;
    ItemPanel_DrawPlates(p, side);
    Flash_Draw(&p->flash);
    Font_FlushAll();
}
