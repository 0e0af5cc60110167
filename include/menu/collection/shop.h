// The item shop (progress mode 50): the buy list of the items on sale at the save's stock level,
// the collection list with its percentage, the two guides and their lines, purchases into the
// save image in memory, and the collection-complete banner.
#pragma once
#include "gfx/flash.h"
#include "menu/core/chr_tbl.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

enum : s32 {
    kShopItems = 350,
    kShopTabs = 4,
    kShopClips = 6,
    kShopBoxes = 14,
    kShopStockMax = 5,
    kShopBuyRows = 4,
    kShopCollectionRows = 7,
    kShopGuideLines = 15,  // lines per guide
    kShopVoiceBase = 34523,
    kShopNotOwnedLine = 350,  // name line of an item not owned
};

// Item table flags the shop reads.
enum : s32 {
    kItemHidden = 0x1,
    kItemRemoved = 0x4,
    kItemSold = 0x20,
    kItemCollected = 0x40,
    kItemUncounted = 0x100,
};

// Shop flags word of the save (byte 4104).
enum : s32 { kShopNewStock = 0x1, kShopStockRaised = 0x2 };

// Shop flags.
enum : s32 {
    kShopPlateSet = 0x4,
    kShopGreeted = 0x8,
    kShopBuyShown = 0x10,
    kShopCollectionShown = 0x20,
    kShopGuideAside = 0x80,
};

// Input levels.
enum : s32 {
    kShopLevelMenu = 0,
    kShopLevelBuy = 1,
    kShopLevelCollection = 2,
    kShopLevelHelp = 3,
    kShopLevelConfirm = 4,
    kShopLevelBought = 5,
};

// Guide line numbers within one guide's fifteen.
enum : s32 {
    kShopLineGreeting = 0,
    kShopLineBuyPlate = 1,
    kShopLineNewStock = 2,
    kShopLineCollectionPlate = 3,
    kShopLineBack = 4,
    kShopLineOpenBuy = 5,
    kShopLineAsk = 6,
    kShopLineThanks = 7,
    kShopLineNoMoney = 8,
    kShopLineComplete = 9,
    kShopLineNothingNew = 10,
    kShopLineCannotBuy = 11,
    kShopLineAllCollected = 12,
    kShopLineIdle = 13,
    kShopLineFarewell = 14,
};

// Sequences (0 none).
enum : s32 {
    kShopSeqGuides = 1,
    kShopSeqLeave = 51,
    kShopSeqComplete = 101,
    kShopSeqAside = 151,
};

struct ShopList {
    s32 cur[kShopTabs];
    s32 tab;
    s32 rows;
    f32 rowsF;
    s32 extra;  // the row scrolling in
    s32 count[kShopTabs];
    s32 ids[kShopTabs][kShopItems];
    s32 top[kShopTabs];
    s32 bottom[kShopTabs];
};

struct Shop {
    GAddr pack, res, msgText, subtitles, itemText;
    Flash flash[kShopClips];
    GAddr bg;
    GAddr guideRes[2];
    GAddr tex0[15], tex3[5], tex1[21], tex2[18], tex4[6], tex5[1];
    s32 flags;
    s32 cursor[6];  // by level: 0 menu plate, 3 level to return to from help, 4 confirmation plate
    s32 timer;
    s32 level;
    s32 seq;
    s32 voiceLine;
    s32 guide;
    s32 blink, talk;
    s32 idle;
    s32 helpItem;
    s32 item;  // last item bought
    s32 total, owned, percent;
    f32 cloud;
    ShopList list[2];
    GAddr items;
    TextBox box[kShopBoxes];
    s32 result;
};

extern GamePtr<Shop> gShop;

// An item row's price and the stock level from which it is on sale.
s32 ItemTbl_Price(const ItemTblEntry *row);
u32 ItemTbl_StockLevel(const ItemTblEntry *row);
// Rows of the item table the shop may read (at most 350).
int Shop_ItemRows(const ItemTblEntry *table);

int Shop_Run(int section);
// 0 when no record could be made (the shop then leaves at once).
int Shop_Init(int section);
void Shop_Term();
void Shop_Update();
void Shop_UpdateSeq();
void Shop_Draw();
void Shop_Input(int *result);
int Shop_CanBuy(int item, const ItemTblEntry *table);
int Shop_IsSoldOut();
void Shop_CheckStockLevel();
// Fills both lists and the collection counts from the table and the save.
void Shop_BuildLists();
// owned / total as a whole percentage; 1 for a non-zero share below 1 %, 0 without a total.
int Shop_Percent(int owned, int total);
void Shop_PlayVoice();
// Plays guide line n of the current guide.
void Shop_Say(int n);
void Shop_SwapGuide();
void Shop_SetPlate(int flash, int level, int tab, const char *label);
void Shop_SetListScissor(u32 arg);
void Shop_SetWindowScissor(u32 arg);
void Shop_ResetScissor(u32 arg);

// Builds a record over no pack (tests): lists from the table and the save.
void Shop_InitForTest();
void Shop_ResetForTest();
