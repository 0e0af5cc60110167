// The item help window: the clip, the two text lines and the item's pictures, drawn in the menu
// layout's detail part so that the overlay places it with the panel it explains.
#include "menu/collection/item_help.h"

#include <cstring>

#include "menu/core/chr_tbl.h"
#include "menu/core/menu_pack.h"
#include "menu/font/font_text.h"
#include "port/core/log.h"
#include "port/overlay/menu_parts.h"
#include "sys/heap.h"

namespace {

constexpr u32 kClipShow = 2;
constexpr int kDetailPart = 4;  // the menu layout part of the window
constexpr int kNameBoxPreset = 6, kDescBoxPreset = 0;

// Pack sections.
enum : int { kSecTex = 1, kSecClip = 2, kSecTex2 = 3, kSecDesc = 5, kSecName = 6 };

// Texture slot <- (section, picture).
struct SlotPick {
    int slot, section, picture;
};
constexpr SlotPick kSlots[] = {{0, kSecTex, 9}, {1, kSecTex, 0}, {2, kSecTex, 4}, {3, kSecTex, 8},
                               {5, kSecTex2, 1}, {6, kSecTex2, 0}};

// Cells of the window's sheets.
constexpr s32 kPictureCell = 64;             // type pictures, one row
constexpr s32 kCostW = 32, kCostH = 42;      // cost icons: columns by slots, rows by class
constexpr s32 kDetailCell = 64, kDetailCols = 2;

// The item picture clip; the other names are the window's own labels.
constexpr const char *kPictureClip = "mc_icon_item_type";

GamePtr<ItemHelp> gItemHelp;  // from Init to Term

FlashRef Find(Flash *flash, const char *name) {
    FlashRef r{-1, 0};
    Flash_FindLabel(flash, nullptr, name, &r);
    return r;
}
void RealUv(Flash *flash, const char *name, const s32 *rect) {
    const FlashRef r = Find(flash, name);
    Flash_ClipSetUv(flash, &r, rect);
}
void RealTex(Flash *flash, const char *name, s32 slot) {
    const FlashRef r = Find(flash, name);
    Flash_ClipSetTex(flash, &r, slot);
}
void RealShow(Flash *flash, const char *name, int on) {
    const FlashRef r = Find(flash, name);
    Flash_ClipSetFlags(flash, &r, kClipShow, on);
}
void RealText(Flash *flash, const char *name, int line, TextBox *box) {
    const FlashRef r = Find(flash, name);
    TextBox_AttachLine(flash, &r, 0, 0, line, box);
}
void RealGoto(Flash *flash, const char *label) { Flash_GotoLabel(flash, label, 1); }

constexpr ItemHelpNeighbours kReal = {RealUv, RealTex, RealShow, RealText, RealGoto, Flash_Advance, Flash_Draw};
ItemHelpNeighbours sN = kReal;

void Rect(Flash *flash, const char *name, s32 x0, s32 y0, s32 x1, s32 y1) {
    const s32 rect[5] = {x0, y0, x1, y1, 0};
    sN.clipUv(flash, name, rect);
}

}  // namespace

ItemHelp *ItemHelp_Get() { return gItemHelp.get(); }

void ItemHelp_SetNeighboursForTest(const ItemHelpNeighbours *n) { sN = n ? *n : kReal; }

void ItemHelp_ResetForTest() {
    gItemHelp = {};
    sN = kReal;
}

void ItemHelp_Init(GAddr pack) {
    const GAddr a = Heap_Alloc(sizeof(ItemHelp), 16, 0, kHeapAny);
    if (!a) {
        // The window stays off: every later call leaves at once.
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err, "qor: item help window: no room in the game heap\n");
        return;
    }
    memset(Port_Ptr<ItemHelp>(a), 0, sizeof(ItemHelp));
    gItemHelp.addr = a;
    ItemHelp *h = gItemHelp.get();
    for (const SlotPick &s : kSlots) h->tex[s.slot] = MenuPack_TexEntry(MenuPack_TexFile(pack, s.section), s.picture);
    Flash_Create(&h->flash, MenuPack_Entry(pack, kSecClip), Port_Addr(h->tex));
    Flash_Play(&h->flash, 1);
    h->descText = MenuPack_Entry(pack, kSecDesc);
    h->nameText = MenuPack_Entry(pack, kSecName);
    const ItemTblEntry *rows = ItemTbl_Rows();
    h->items = rows ? Port_Addr(rows) : 0;
    TextBox_Init(&h->name, h->nameText, kNameBoxPreset);
    TextBox_SetUnk80(&h->name, 1);
    TextBox_Init(&h->desc, h->descText, kDescBoxPreset);
    TextBox_SetUnk50(&h->desc, 0);
    TextBox_SetUnk80(&h->desc, 1);
}

void ItemHelp_Term() {
    ItemHelp *h = gItemHelp.get();
    if (!h) return;
    Flash_Destroy(&h->flash);
    Heap_Free(gItemHelp.addr);
    gItemHelp = {};
}

void ItemHelp_Open() {
    if (ItemHelp *h = gItemHelp.get()) sN.clipGoto(&h->flash, "fl_details_in");
}

void ItemHelp_Close() {
    if (ItemHelp *h = gItemHelp.get()) sN.clipGoto(&h->flash, "fl_details_out");
}

void ItemHelp_Draw(int item) {
    ItemHelp *h = gItemHelp.get();
    if (!h) return;
    const int previous = Port_MenuPart(kDetailPart);
    Flash *f = &h->flash;
    sN.advance(f);
    sN.clipText(f, "mc_dammy_text_1", item, &h->name);
    sN.clipText(f, "mc_dammy_text_2", item, &h->desc);
    // An item past the table (a damaged save's id) shows as an empty row: no cost icon.
    const ItemTblEntry *table = h->items ? Port_Ptr<ItemTblEntry>(h->items) : nullptr;
    const ItemTblEntry *row = table ? ItemTbl_Row(table, item) : nullptr;
    const s32 type = row ? row->type : 0;
    const s32 picture = row ? row->picture : 0;
    const s32 slots = row ? row->slots : 0;
    Rect(f, kPictureClip, kPictureCell * type, 0, kPictureCell * type + kPictureCell, kPictureCell);
    if (slots) {
        const s32 c = ItemTbl_GetClass(item, table);
        Rect(f, "mc_icon_item_cost", kCostW * (slots - 1), kCostH * c, kCostW * slots, kCostH * c + kCostH);
        sN.clipShow(f, "mc_icon_item_cost", 1);
    } else {
        sN.clipShow(f, "mc_icon_item_cost", 0);
    }
    const s32 dx = kDetailCell * (picture % kDetailCols), dy = kDetailCell * (picture / kDetailCols);
    Rect(f, "mc_item_details_icon", dx, dy, dx + kDetailCell, dy + kDetailCell);
    sN.clipTex(f, "mc_item_details", picture);
    sN.draw(f);
    Font_FlushAll();
    Port_MenuPart(previous);
}
