// The item shop: stock rule, the two lists, purchases, the guides' lines and sequences, and the
// input of every level. The drawing and the pack binding are in shop_draw.cpp.
#include "menu/collection/shop.h"

#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "menu/collection/evo.h"
#include "menu/collection/item_help.h"
#include "menu/collection/save_on_leave.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Runs the item shop as a frame loop over one heap record, gShop, which the drawing code shares.
// Shop_Run creates the record, then each frame advances the clips, steps the sequence in seq,
// draws, and hands the pad to the handler of the current level. Handlers move cursors, start clip
// labels and change level; while seq is not 0 no input is read, so a sequence locks the player out
// until it puts seq back to 0. The lists are built once, after the stock check, from the item
// table and the save, and Buy writes purchases into the save.
GamePtr<Shop> gShop;

namespace {

constexpr int kPercentFull = 100;
// 100.0 as a single-precision bit pattern.
constexpr f32 kPercentScale = F32(0x42C80000);
// The two fractional row counts serve only the scroll bar in DrawList; paging and scrolling use
// the whole-row counts handed to InitList.
constexpr f32 kBuyRowsF = F32(0x40800000);         // 4.0
constexpr f32 kCollectionRowsF = F32(0x40E8F5C3);  // 7.28
constexpr int kGuideChangeSe = 35;
constexpr u32 kPageStatus = 1;  // pad status of a pad without shoulder pages

// A collection item for the nearly-sold-out rule: listed, collected, counted.
constexpr s32 kStockRuleMask = kItemHidden | kItemRemoved | kItemCollected | kItemUncounted;
// On sale: sold, neither hidden nor removed.
constexpr s32 kCanBuyMask = kItemHidden | kItemRemoved | kItemSold;

SaveData *Save() { return gSaveData.get(); }
ViewProgress *Progress() { return gProgress.get(); }

// With no save, or an item number outside the save's item bytes, the answer is "not owned", so
// callers may pass -1 for an empty tab.
bool Owned(int item) {
    const SaveData *s = Save();
    return s && item >= 0 && item < kSaveItemCount && (s->item[item] & kSaveItemOwned);
}
void ClearNew(int item) {
    if (SaveData *s = Save(); s && item >= 0 && item < kSaveItemCount) s->item[item] &= ~kSaveItemNew;
}
const ItemTblEntry *Table() { return gShop ? Port_Ptr<const ItemTblEntry>(gShop->items) : nullptr; }
const ItemTblEntry *Row(int item) {
    const ItemTblEntry *t = Table();
    return t ? ItemTbl_Row(t, item) : nullptr;
}

// Dereferences gShop without a test, so it may be used only between Shop_Init and Shop_Term. List
// 0 is the buy list, list 1 the collection.
ShopList &List(int n) { return gShop->list[n]; }
// The highlighted item of a list's current tab, -1 for an empty tab.
int Highlighted(int n) {
    const ShopList &l = List(n);
    const int t = l.tab;
    return l.count[t] > 0 ? l.ids[t][l.cur[t]] : -1;
}

void Se(int id) { gEvo.se(1, id); }

// The clip numbers follow the table in Shop_Init: 0 menu, 1 buy list, 2 collection list, 3 guide,
// 4 confirmation window, 5 collection-complete banner. List n therefore uses clip n + 1.
void Goto(int flash, const char *label) { gEvo.clipGoto(&gShop->flash[flash], nullptr, nullptr, label); }

// Takes the guide's block offset back out of voiceLine, giving the line number that was passed to
// Shop_Say. This holds only while guide is the one who spoke: after Shop_SwapGuide it is wrong
// until the next Shop_Say, and the running sequence keeps Shop_Update from asking in between.
int LineN() { return gShop->voiceLine - kShopGuideLines * gShop->guide; }
bool LineEnded() { return gEvo.voiceStat(0) == kEvoVoiceEnded; }

// Puts each tab at its first row. The window top..bottom keeps its full height even when a tab has
// fewer items, so bottom can lie past the last item; code that reads rows must check against
// count.
void InitList(ShopList &l, int rows, f32 rowsF) {
    l.rows = rows;
    l.rowsF = rowsF;
    for (int t = 0; t < kShopTabs; t++) {
        l.cur[t] = l.top[t] = 0;
        l.bottom[t] = rows - 1;
    }
}

// The bound keeps a tab inside its id array; further items are dropped without notice.
void AddToList(ShopList &l, int tab, int item) {
    if (l.count[tab] < kShopItems) l.ids[tab][l.count[tab]++] = item;
}

// Moves a list cursor by one row with scrolling; returns 1 when it moved.
int StepRow(int n, int dir) {
    ShopList &l = List(n);
    const int t = l.tab;
    const int to = l.cur[t] + dir;
    // At either end nothing moves and no sound plays; the list does not wrap.
    if (to < 0 || to >= l.count[t]) return 0;
    // The plate name is worked out from the cursor, so the old plate must be switched off before
    // cur changes and the new one switched on after the window has followed. Otherwise the
    // highlight would land on the wrong row.
    Shop_SetPlate(n + 1, n + 1, 0, "fl_off_start");
    l.cur[t] = to;
    if (to < l.top[t]) {
        Goto(n + 1, "fl_list_down");
        // extra keeps the row that has just left the window. DrawList puts it on the spare plate
        // behind the visible ones, so it can still be seen while the list slides.
        l.extra = l.bottom[t];
        l.top[t]--, l.bottom[t]--;
    } else if (to > l.bottom[t]) {
        Goto(n + 1, "fl_list_up");
        l.extra = l.top[t];
        l.top[t]++, l.bottom[t]++;
    }
    Shop_SetPlate(n + 1, n + 1, 0, "fl_on_start");
    Se(0);
    return 1;
}

void PageUp(int n) {
    ShopList &l = List(n);
    const int t = l.tab, page = l.rows;
    if (l.cur[t] <= 0) return;
    Shop_SetPlate(n + 1, n + 1, 0, "fl_off_start");
    // The cursor goes back a whole page. If it leaves the window and lands within the first page,
    // cursor and window both snap to the top. With a page of 4, window 4..7 and cursor 6, the
    // cursor becomes 2 and then 0, window 0..3. From window 7..10 and cursor 9 it becomes 5,
    // window 3..6.
    l.cur[t] -= page;
    if (l.cur[t] < l.top[t]) {
        l.extra = l.top[t];
        if (l.cur[t] > page - 1) {
            l.top[t] -= page;
            l.bottom[t] -= page;
        } else {
            l.cur[t] = l.top[t] = 0;
            l.bottom[t] = page - 1;
        }
    }
    // Reached with a negative cursor only when the window already stood at the top, since the
    // branch above has set it to 0 otherwise.
    if (l.cur[t] < 0) l.cur[t] = 0;
    Shop_SetPlate(n + 1, n + 1, 0, "fl_on_start");
    Se(0);
}

void PageDown(int n) {
    ShopList &l = List(n);
    const int t = l.tab, page = l.rows, count = l.count[t];
    if (l.cur[t] >= count - 1) return;
    Shop_SetPlate(n + 1, n + 1, 0, "fl_off_start");
    l.cur[t] += page;
    // Held to the last item first, so that a short final page is still reachable.
    if (l.cur[t] > count - 1) l.cur[t] = count - 1;
    if (l.cur[t] > l.bottom[t]) {
        l.extra = l.bottom[t];
        // Landing in the last page snaps the cursor to the last item and the window to the end.
        // With a page of 4, cursor 2 and window 0..3, a list of 10 gives cursor 6, which is at
        // least 10 - 4, so cursor 9 and window 6..9. A list of 12 gives cursor 6 and window 4..7.
        if (l.cur[t] >= count - page) {
            l.cur[t] = count - 1;
            l.top[t] = count - page < 0 ? 0 : count - page;
            l.bottom[t] = count - 1;
        } else {
            l.top[t] += page;
            l.bottom[t] += page;
        }
    }
    Shop_SetPlate(n + 1, n + 1, 0, "fl_on_start");
    Se(0);
}

void SwitchTab(int n, int dir) {
    ShopList &l = List(n);
    Shop_SetPlate(n + 1, n + 1, 0, "fl_off_start");
    Shop_SetPlate(n + 1, n + 1, 1, "fl_off_start");
    // Adding kShopTabs before the remainder keeps a step left from tab 0 from going negative; it
    // arrives at the last tab. Each tab has its own cursor and window, so coming back finds the
    // old place. Both plates are switched off before this line and on after it because their names
    // depend on tab.
    l.tab = (l.tab + dir + kShopTabs) % kShopTabs;
    Shop_SetPlate(n + 1, n + 1, 1, "fl_on_start");
    Shop_SetPlate(n + 1, n + 1, 0, "fl_on_start");
    Se(0);
}

// Up, Down, pages and tabs of a list; 1 when a move was handled.
int MoveList(int n, u32 press, u32 rep) {
    const u32 held = gPad[0].gameHeld;
    // Such a pad turns pages with Square held plus Up or Down. Pages are tested before single
    // rows, since the same Up or Down would otherwise count as one step.
    const bool squarePages = gPad[0].status == static_cast<s32>(kPageStatus);
    const bool pageUp = squarePages ? (held & kGameSquare) && (rep & kGameUp) : (rep & kGameL1);
    const bool pageDown = squarePages ? (held & kGameSquare) && (rep & kGameDown) : (rep & kGameR1);
    (void)press;
    if (pageUp) return PageUp(n), 1;
    if (pageDown) return PageDown(n), 1;
    // A direction counts as handled even when the cursor is at the end and cannot move, so the
    // caller ignores Cross and Triangle in that frame.
    if (rep & kGameUp) return StepRow(n, -1), 1;
    if (rep & kGameDown) return StepRow(n, 1), 1;
    if (rep & kGameLeft) return SwitchTab(n, -1), 1;
    if (rep & kGameRight) return SwitchTab(n, 1), 1;
    return 0;
}

// Plate 0 opens the buy list, plate 1 the collection. Frames without a handled button add to idle,
// and at kEvoIdleFrames the guides change places; each handled button starts the count again.
void InputMenu(int *result, u32 press, u32 rep) {
    Shop *s = gShop.get();
    if (rep & (kGameUp | kGameDown)) {
        s->idle = 0;
        Shop_SetPlate(0, kShopLevelMenu, 0, "fl_off_start");
        s->cursor[0] ^= 1;  // two plates: both directions wrap to the other
        Shop_SetPlate(0, kShopLevelMenu, 0, "fl_on_start");
        Shop_PlayVoice();
        Se(0);
    } else if (press & kGameCross) {
        s->idle = 0;
        Shop_SetPlate(0, kShopLevelMenu, 0, "fl_ok");
        if (s->cursor[0] == 1) {
            Goto(0, "fl_list_in");
            Goto(2, "fl_list_in");
            MsgWin_Close();
            Goto(3, "fl_out");
            // The shown flag is set on entry and cleared only when the other list is opened, so a
            // list is still drawn while it slides out after Triangle.
            s->flags = (s->flags | kShopCollectionShown) & ~kShopBuyShown;
            s->level = kShopLevelCollection;
            Shop_SetPlate(2, kShopLevelCollection, 0, "fl_on_start");
            // Buying is refused in two cases, tested in this order: the collection is complete, or
            // each item in stock is already owned. Both leave the level at the menu and only speak
            // a line.
            Se(1);
        } else if (s->percent >= kPercentFull) {
            Shop_Say(kShopLineAllCollected);
            Se(7);
        } else if (!Shop_IsSoldOut()) {
            Goto(0, "fl_list_in");
            Goto(1, "fl_list_in");
            Goto(3, "fl_list_in");
            // The sequence waits for the guide's clip and then flips kShopGuideAside. Leaving the
            // list starts it again, which flips the flag back.
            s->seq = kShopSeqAside;
            s->flags = (s->flags | kShopBuyShown) & ~kShopCollectionShown;
            s->level = kShopLevelBuy;
            Shop_SetPlate(1, kShopLevelBuy, 0, "fl_on_start");
            Shop_Say(kShopLineOpenBuy);
            Se(1);
        } else {
            Shop_Say(kShopLineNothingNew);
            Se(7);
        }
    } else if (press & kGameTriangle) {
        s->idle = 0;
        s->seq = kShopSeqLeave;
        *result = 0;
        Se(2);
    } else if (++s->idle >= kEvoIdleFrames) {
        s->seq = kShopSeqGuides;
        s->idle = 0;
    }
}

void InputBuy(u32 press, u32 rep) {
    Shop *s = gShop.get();
    if (MoveList(0, press, rep)) return;
    if (press & kGameCross) {
        Shop_SetPlate(1, kShopLevelBuy, 0, "fl_ok");
        const int item = Highlighted(0);
        // Covers an empty tab, an item already owned and one not on sale. Money is not looked at
        // here but in Buy, after the confirmation.
        if (item < 0 || !Shop_CanBuy(item, Table())) {
            Shop_Say(kShopLineCannotBuy);
            Se(7);
            return;
        }
        // The window opens on plate 1, which goes back, so pressing Cross twice in a row buys
        // nothing.
        s->cursor[4] = 1;
        Shop_SetPlate(4, kShopLevelConfirm, 0, "fl_on_start");
        Goto(4, "fl_window_in");
        Shop_Say(kShopLineAsk);
        s->level = kShopLevelConfirm;
        Se(1);
    } else if (press & kGameTriangle) {
        Goto(1, "fl_list_out");
        Goto(3, "fl_list_out");
        Goto(0, "fl_list_out");
        s->seq = kShopSeqAside;
        Shop_SetPlate(1, kShopLevelBuy, 0, "fl_off_start");
        Shop_SetPlate(1, kShopLevelBuy, 1, "fl_off_start");
        Shop_Say(kShopLineBack);
        s->level = kShopLevelMenu;
        Se(2);
    }
}

void InputCollection(u32 press, u32 rep) {
    Shop *s = gShop.get();
    if (MoveList(1, press, rep)) return;
    if (press & kGameCross) {
        Shop_SetPlate(2, kShopLevelCollection, 0, "fl_ok");
        const int item = Highlighted(1);
        // Items the player does not own are listed but their help stays shut.
        if (item < 0 || !Owned(item)) {
            Se(7);
            return;
        }
        // Help is reached from two levels, so the one to return to is left in cursor[3], where
        // InputHelp reads it.
        s->cursor[3] = kShopLevelCollection;
        s->helpItem = item;
        ClearNew(item);
        ItemHelp_Open();
        s->level = kShopLevelHelp;
        Se(1);
    } else if (press & kGameTriangle) {
        Goto(2, "fl_list_out");
        MsgWin_Open();
        Goto(3, "fl_in");
        Goto(0, "fl_list_out");
        Shop_SetPlate(2, kShopLevelCollection, 0, "fl_off_start");
        Shop_SetPlate(2, kShopLevelCollection, 1, "fl_off_start");
        Shop_Say(kShopLineBack);
        s->level = kShopLevelMenu;
        Se(2);
    }
}

void InputHelp(u32 press) {
    Shop *s = gShop.get();
    if (!(press & (kGameCross | kGameTriangle))) return;
    ItemHelp_Close();
    s->level = s->cursor[3];
    if (s->level == kShopLevelConfirm) Shop_SetPlate(4, kShopLevelConfirm, 0, "fl_on_start");
    else Shop_SetPlate(2, kShopLevelCollection, 0, "fl_on_start");
    Se(2);
}

// Takes the money and adds the item. A missing save, a missing row or too little money gives the
// no-money line and leaves the confirmation window open. Ownership was tested when that window
// opened, and the list cursor cannot move while it is up.
void Buy(int item) {
    Shop *s = gShop.get();
    SaveData *save = Save();
    const ItemTblEntry *row = Row(item);
    const s32 price = row ? ItemTbl_Price(row) : 0;
    if (!save || !row || save->money < price) {
        Shop_Say(kShopLineNoMoney);
        Se(7);
        return;
    }
    Shop_SetPlate(4, kShopLevelConfirm, 0, "fl_ok");
    Goto(1, "fl_get_in");
    Goto(4, "fl_window_out");
    // DrawList shows this item on the buy list's sixth plate.
    s->item = item;
    Save_AddItem(item);
    save->money -= price;
    // Keeps the same count as Shop_BuildLists without building again. The bought item therefore
    // stays in its row, now dimmed, and the cursor stays valid.
    if (!(row->flags & kItemUncounted)) s->owned++;
    s->percent = Shop_Percent(s->owned, s->total);
    // This mark tells the rest of the menu that the save differs from the card; DcSave_Term clears
    // it after a successful save.
    if (ViewProgress *p = Progress()) p->flags |= kProgressUnsaved;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(ShopSold, item, price);
    s->level = kShopLevelBought;
    Se(1);
}

void InputConfirm(u32 press, u32 rep) {
    Shop *s = gShop.get();
    if (rep & (kGameUp | kGameDown)) {
        Shop_SetPlate(4, kShopLevelConfirm, 0, "fl_off_start");
        // Three plates in a ring. Up adds 2, which modulo 3 is one step back: from 0 it gives 2,
        // from 2 it gives 1.
        s->cursor[4] = (s->cursor[4] + ((rep & kGameUp) ? 2 : 1)) % 3;
        Shop_SetPlate(4, kShopLevelConfirm, 0, "fl_on_start");
        Se(0);
        return;
    }
    if (press & kGameCross) {
        const int item = Highlighted(0);
        // Plate 2 opens the item's help, plate 1 goes back to the list, plate 0 buys.
        if (s->cursor[4] == 2) {
            Shop_SetPlate(4, kShopLevelConfirm, 0, "fl_ok");
            s->cursor[3] = kShopLevelConfirm;
            s->helpItem = item;
            ItemHelp_Open();
            s->level = kShopLevelHelp;
            Se(1);
        } else if (s->cursor[4] == 1) {
            Goto(4, "fl_window_out");
            Shop_SetPlate(4, kShopLevelConfirm, 0, "fl_ok");
            s->level = kShopLevelBuy;
            Se(2);
        } else {
            Buy(item);
        }
    } else if (press & kGameTriangle) {
        Goto(4, "fl_window_out");
        Shop_SetPlate(4, kShopLevelConfirm, 0, "fl_off_start");
        s->level = kShopLevelBuy;
        Se(2);
    }
}

void InputBought(u32 press) {
    Shop *s = gShop.get();
    if (!(press & kGameCross)) return;
    // When this purchase completes the collection, the sequence takes over. The level set below
    // then has no effect on input, because the sequence ends by setting the menu level.
    if (s->percent >= kPercentFull) s->seq = kShopSeqComplete;
    else Shop_Say(kShopLineThanks);
    Goto(1, "fl_get_out");
    s->level = kShopLevelBuy;
    Se(1);
}

}  // namespace

// ---- rules ------------------------------------------------------------------------------------

s32 ItemTbl_Price(const ItemTblEntry *row) {
    // Copied byte by byte into an s32, which avoids reading the raw field through a pointer of
    // another type.
    s32 v;
    memcpy(&v, row->unk4, sizeof v);
    return v;
}

// The stock level is stored directly behind the price. Shop_BuildLists puts an item on sale once
// the save's level has reached it.
u32 ItemTbl_StockLevel(const ItemTblEntry *row) {
    u32 v;
    memcpy(&v, row->unk4 + sizeof(s32), sizeof v);
    return v;
}

// Counts from 0 up to the first row the table does not have, so the rows are taken to be without
// gaps.
int Shop_ItemRows(const ItemTblEntry *table) {
    if (!table) return 0;
    int n = 0;
    // Rows past the table file, or past the save's 350 item bytes, are never listed.
    while (n < kShopItems && ItemTbl_Row(table, n)) n++;
    return n;
}

int Shop_CanBuy(int item, const ItemTblEntry *table) {
    const ItemTblEntry *row = table ? ItemTbl_Row(table, item) : nullptr;
    if (!row || item >= kShopItems || Owned(item)) return 0;
    // All three bits are compared at once: sold must be set while hidden and removed are clear.
    return (row->flags & kCanBuyMask) == kItemSold;
}

// Tab 0 holds the whole stock, so the other tabs need no look. An empty stock counts as sold out.
int Shop_IsSoldOut() {
    const ShopList &l = List(0);
    for (int k = 0; k < l.count[0]; k++)
        if (!Owned(l.ids[0][k])) return 0;
    return 1;
}

// Raises the save's stock level by one when exactly one counted item is missing: 39 owned of 40
// raises it, 38 or 40 does not. Nothing happens while kShopStockRaised is set, so reopening the
// shop with the same item missing does not raise it again. At kShopStockMax the level stays but
// both bits are still set.
void Shop_CheckStockLevel() {
    SaveData *s = Save();
    const ItemTblEntry *table = Table();
    if (!s || !table || (s->unk1008 & kShopStockRaised)) return;
    int counted = 0, owned = 0;
    const int rows = Shop_ItemRows(table);
    for (int i = 0; i < rows; i++) {
        if ((ItemTbl_Row(table, i)->flags & kStockRuleMask) != kItemCollected) continue;
        counted++;
        if (Owned(i)) owned++;
    }
    if (counted - owned != 1) return;
    if (s->unk100C < kShopStockMax) s->unk100C++;
    s->unk1008 |= kShopNewStock | kShopStockRaised;
}

int Shop_Percent(int owned, int total) {
    // An empty collection (no counted item) shows 0 % rather than dividing by zero.
    if (total <= 0) return 0;
    // A small share must not read as nothing: 1 of 300 comes to 0.33, becomes 0, and is shown as
    // 1.
    const int p = (f32::fromInt(owned) / f32::fromInt(total) * kPercentScale).toInt();
    return p == 0 && owned ? 1 : p;
}

// Fills both lists in one pass over the table. Tab 0 takes each listed item and tabs 1 to 3 take
// types 0 to 2, which is why a higher type is skipped. Items already owned stay in the buy list,
// and items not yet owned appear in the collection.
void Shop_BuildLists() {
    Shop *s = gShop.get();
    const SaveData *save = Save();
    const ItemTblEntry *table = Table();
    for (ShopList &l : s->list) memset(l.count, 0, sizeof l.count);
    s->total = s->owned = 0;
    const int rows = Shop_ItemRows(table);
    // Without a save only items of stock level 0 are on sale.
    const u32 stock = save ? static_cast<u32>(save->unk100C) : 0;
    for (int i = 0; i < rows; i++) {
        const ItemTblEntry *row = ItemTbl_Row(table, i);
        if ((row->flags & (kItemHidden | kItemRemoved)) || !(row->flags & kItemCollected) || row->type > 2) continue;
        if ((row->flags & kItemSold) && ItemTbl_StockLevel(row) <= stock) {
            AddToList(s->list[0], 0, i);
            AddToList(s->list[0], row->type + 1, i);
        }
        AddToList(s->list[1], 0, i);
        AddToList(s->list[1], row->type + 1, i);
        // Uncounted items are listed but leave the percentage alone.
        if (!(row->flags & kItemUncounted)) {
            s->total++;
            if (Owned(i)) s->owned++;
        }
    }
    s->percent = Shop_Percent(s->owned, s->total);
    InitList(s->list[0], kShopBuyRows, kBuyRowsF);
    InitList(s->list[1], kShopCollectionRows, kCollectionRowsF);
}

// ---- lines and plates -------------------------------------------------------------------------

void Shop_Say(int n) {
    Shop *s = gShop.get();
    // Each guide has a block of kShopGuideLines lines, in the same order for both, so n means the
    // same line whoever speaks.
    s->voiceLine = kShopGuideLines * s->guide + n;
    gEvo.voice(s->subtitles, kShopVoiceBase, s->voiceLine);
}

void Shop_PlayVoice() { Shop_Say(gShop->cursor[0] == 0 ? kShopLineBuyPlate : kShopLineCollectionPlate); }

// Sends a label to the plate under the cursor of the given level. The name comes from the present
// cursor, tab and scroll position: with top 7 and cursor 9 it is row plate 3. Row plates count
// from 1, tab plates from 0. Levels without plates, such as the help, are ignored.
void Shop_SetPlate(int flash, int level, int tab, const char *label) {
    Shop *s = gShop.get();
    char name[32];
    if (level == kShopLevelMenu) {
        snprintf(name, sizeof name, "menu_plate_%d", s->cursor[0] + 1);
    } else if (level == kShopLevelBuy || level == kShopLevelCollection) {
        const ShopList &l = s->list[level - 1];
        if (tab) snprintf(name, sizeof name, "mc_tab_btn_%d", l.tab);
        else snprintf(name, sizeof name, "mc_list_plate_%d", l.cur[l.tab] - l.top[l.tab] + 1);
    } else if (level == kShopLevelConfirm) {
        snprintf(name, sizeof name, "mc_reconfir_plate_%d", s->cursor[4] + 1);
    } else {
        return;
    }
    gEvo.clipGoto(&s->flash[flash], nullptr, name, label);
}

// ---- frame steps ------------------------------------------------------------------------------

void Shop_Update() {
    Shop *s = gShop.get();
    if (!s->seq && (s->flags & kShopGreeted)) {
        const int n = LineN();
        // Once the greeting has ended, the line for the highlighted plate follows. That changes
        // voiceLine, so this happens once per greeting.
        if ((n == kShopLineGreeting || n == kShopLineNewStock) && LineEnded()) Shop_PlayVoice();
    }
    for (Flash &f : s->flash) Flash_Advance(&f);
}

// One step of the running sequence per frame; most steps wait for a clip's trig bit or for the
// voice. Steps 1 to 7 change the guide, 51 to 53 leave the shop, 101 to 106 celebrate a full
// collection, and 151 to 153 move the guide aside or back.
void Shop_UpdateSeq() {
    Shop *s = gShop.get();
    const u32 press = gPad[0].gamePressed;
    switch (s->seq) {
    case 1:
        Goto(3, "fl_out");
        s->seq++;
        break;
    case 2:
        if (s->flash[3].trig & 1) s->seq++;
        break;
    case 3:
        Shop_Say(kShopLineIdle);
        s->seq++;
        break;
    case 4:
        // The swap waits for the line to end and for the guide to be out of view, as step 2 saw
        // to.
        if (LineEnded()) {
            gEvo.se(2, kGuideChangeSe);
            Shop_SwapGuide();
            s->seq++;
        }
        break;
    case 5:
        Goto(3, "fl_in");
        s->seq++;
        break;
    case 6:
        if (s->flash[3].trig & 1) {
            Shop_Say(kShopLineGreeting);
            s->seq++;
        }
        break;
    case 7: s->seq = 0; break;
    case 51:
        Shop_Say(kShopLineFarewell);
        s->seq++;
        break;
    case 52:
        // The farewell can be cut short with Cross or Triangle; they differ only in sound.
        if (LineEnded()) s->seq++;
        else if (press & kGameCross) Se(1), s->seq++;
        else if (press & kGameTriangle) Se(2), s->seq++;
        break;
    case 53:
        ColorFade_StartOut(0, 0, 0, kEvoFadeFrames);
        Goto(0, "fl_out");
        s->timer = 1;  // the fade-out runs: the shop ends with it
        // With seq at 0 input would be open again, but Shop_Run tests timer first and never
        // reaches Shop_Input.
        s->seq = 0;
        break;
    case 101: s->seq++; break;
    case 102:
        if (s->flash[1].trig & 1) {
            Goto(5, "fl_font_complete_in");
            s->seq++;
        }
        break;
    case 103:
        if (s->flash[5].trig & 2) {
            Shop_Say(kShopLineComplete);
            s->seq++;
        }
        break;
    case 104:
        if (press & kGameCross) {
            Goto(5, "fl_font_complete_out");
            Se(1);
            s->seq++;
        }
        break;
    case 105:
        if (s->flash[5].trig & 2) s->seq++;
        break;
    case 106:
        Goto(1, "fl_list_out");
        Goto(3, "fl_list_out");
        Goto(0, "fl_list_out");
        Shop_SetPlate(1, kShopLevelBuy, 0, "fl_off_start");
        Shop_SetPlate(1, kShopLevelBuy, 1, "fl_off_start");
        // Back to the menu rather than the list, as nothing counted is left to buy.
        s->level = kShopLevelMenu;
        s->seq = 0;
        break;
    case 151: s->seq++; break;
    case 152:
        if (s->flash[3].trig & 2) s->seq++;
        break;
    case 153:
        s->seq = 0;
        s->flags ^= kShopGuideAside;
        break;
    default: break;
    }
}

void Shop_Input(int *result) {
    Shop *s = gShop.get();
    if (!(s->flash[0].flags & kFlashInput)) return;
    // The first plate can be lit only once the menu clip accepts input, so it is done here once
    // and not in Shop_Init.
    if (!(s->flags & kShopPlateSet)) {
        Shop_SetPlate(0, kShopLevelMenu, 0, "fl_on_start");
        s->flags |= kShopPlateSet;
    }
    u32 press = gPad[0].gamePressed;
    const u32 rep = gPad[0].gameRepeat;
    // Self-test runs open the buy list by themselves.
    if (s->level == kShopLevelMenu && Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::ShopListTest)) {
        s->cursor[0] = 0;
        press |= kGameCross;
    }
    switch (s->level) {
    case kShopLevelMenu: InputMenu(result, press, rep); break;
    case kShopLevelBuy: InputBuy(press, rep); break;
    case kShopLevelCollection: InputCollection(press, rep); break;
    case kShopLevelHelp: InputHelp(press); break;
    case kShopLevelConfirm: InputConfirm(press, rep); break;
    case kShopLevelBought: InputBought(press); break;
    default: break;
    }
}

int Shop_Run(int section) {
    int result = 1;
    if (!Shop_Init(section)) return kEvoScreenFailed;
    Shop *s = gShop.get();
    ColorFade_StartIn(0, 0, 0, kEvoFadeFrames);
    // While the progress record's hold bit is set, clips, sequences and input stand still, but the
    // picture is drawn each frame.
    const auto held = [] { return gProgress && (gProgress->flags & kEvoHoldBit); };
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        if (!held()) {
            Shop_Update();
            Shop_UpdateSeq();
        }
        Shop_Draw();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        if (held()) continue;
        // The greeting waits for the fade-in and for the menu clip. New stock gets its own line,
        // and clearing its bit makes sure it is announced once.
        if (!(s->flags & kShopGreeted) && ColorFade_IsInDone() && (s->flash[0].flags & kFlashInput)) {
            s->flags |= kShopGreeted;
            SaveData *save = Save();
            if (save && (save->unk1008 & kShopNewStock)) {
                save->unk1008 &= ~kShopNewStock;
                Shop_Say(kShopLineNewStock);
            } else {
                Shop_Say(kShopLineGreeting);
            }
        }
        // On the way out the voice is faded along with the picture, and input is skipped until the
        // fade is complete.
        if (s->timer) {
            if (ColorFade_IsOutDone()) break;
            Voice_FadeOutStep(0);
            continue;
        }
        if (!s->seq) Shop_Input(&result);
    }
    Shop_Term();
    Dma_ResetBuffers();
    return result;
}

// Sets up the record, stock and lists as Shop_Init does, but without the pack, clips, windows or
// text boxes, so the rules can be run alone.
void Shop_InitForTest() {
    const GAddr a = Heap_Alloc(sizeof(Shop), 16, 0, kHeapAny);
    memset(Port_Ptr<Shop>(a), 0, sizeof(Shop));
    gShop.addr = a;
    const ItemTblEntry *rows = ItemTbl_Rows();
    gShop->items = rows ? Port_Addr(rows) : 0;
    gShop->voiceLine = -1;
    Shop_CheckStockLevel();
    Shop_BuildLists();
}

// Drops the pointer only; the heap block is not freed.
void Shop_ResetForTest() { gShop = {}; }
