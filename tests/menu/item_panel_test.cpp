// The item panel over recording neighbours: loading a set (custom records, the fit's count kept on
// the plates), the cursor's moves and wraps, confirming and leaving, showing and closing, and the
// plates' pictures.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/select/item_panel.h"
#include "menu_tables_fixture.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

std::vector<std::string> gCalls;
// Joins the parent clip and the child with a slash, as in "mc_list_plate_1/mc_icon_item_cost"; a
// null parent leaves the bare name.
std::string Name(const char *parent, const char *name) {
    return parent ? std::string(parent) + "/" + name : std::string(name);
}
void Goto(Flash *, const char *parent, const char *name, const char *label) {
    gCalls.push_back(Name(parent, name) + " " + label);
}
void Uv(Flash *, const char *parent, const char *name, const s32 *r) {
    gCalls.push_back("uv " + Name(parent, name) + " " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
                     std::to_string(r[2]) + "," + std::to_string(r[3]));
}
void Tex(Flash *, const char *parent, const char *name, s32 slot) {
    gCalls.push_back("tex " + Name(parent, name) + " " + std::to_string(slot));
}
void Show(Flash *, const char *parent, const char *name, int on) {
    gCalls.push_back("show " + Name(parent, name) + " " + std::to_string(on));
}
void Text(Flash *, const char *parent, const char *name, int line, TextBox *) {
    gCalls.push_back("text " + Name(parent, name) + " " + std::to_string(line));
}
void Se(int bank, int id) { gCalls.push_back("se " + std::to_string(bank) + " " + std::to_string(id)); }
u32 gTrig;  // what the clip raises on its next frame
// Stands in for the clip's frame: whatever a test put in gTrig appears as the clip's trigger word,
// which is how the end of the closing is simulated. It leaves no entry in the log.
void Advance(Flash *f) { f->trig = gTrig; }
const ItemPanelNeighbours kFake = {Goto, Uv, Tex, Show, Text, Se, Advance};

bool Has(const std::string &c) {
    for (const std::string &s : gCalls)
        if (s == c) return true;
    return false;
}

class ItemPanelTest : public MenuTablesTest {
protected:
    // The neighbours are installed before ItemPanel_Init and the tables after b is filled, so both
    // panels start on the fakes and on these item rows. The pad records are zeroed because Press
    // writes only some of their fields.
    void SetUp() override {
        MenuTablesTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        ItemPanel_ResetForTest();
        ItemPanel_SetNeighboursForTest(&kFake);
        memset(gPad, 0, sizeof gPad);
        gCalls.clear();
        gTrig = 0;
        // Items 1..9 cost 1 slot each, item 10 costs 3; fighter 5 has base level 4.
        for (int id = 1; id <= 9; id++) b.Item(id).slots = 1;
        b.Item(10).slots = 3;
        b.Item(10).type = 2;
        b.Chara(5).baseLevel = 4;
        Install(b);
        for (int side = 0; side < 2; side++) ItemPanel_Init(0, side);
    }
    void TearDown() override {
        ItemPanel_ResetForTest();
        MenuTablesTest::TearDown();
    }
    // Only pad 1 selects the second record; any other number fills the first, yet ItemPanel_Input
    // still receives the number as given. Passing 5 therefore checks that an unknown pad is
    // ignored even while a button is down in record 0. The log is cleared first, so it holds this
    // press alone.
    s32 Press(int side, u32 pressed, u32 repeat = 0, int pad = 0) {
        Pad &rec = gPad[pad == 1 ? 1 : 0];
        rec.gamePressed = pressed;
        rec.gameRepeat = repeat;
        gCalls.clear();
        return ItemPanel_Input(side, pad);
    }
    ChrTblFileBuilder b;
};

// The cursor may rest on plates 0 to count - 1 and on plate 7, which is reachable at any count.
// With count 3, down from 2 skips to 7 and up from 7 returns to 2; with count 0 both directions
// toggle between 0 and 7. Count 12 acts as 7, count -4 as 0 and cursor 40 as 7.
TEST_F(ItemPanelTest, CursorMovesAndWrapsOverTheFittingPlatesAndPlateSeven) {
    struct Case {
        s32 count, from;
        u32 button;
        s32 to;
    } const cases[] = {
        {0, 7, kGameUp, 0},   {0, 0, kGameDown, 7}, {0, 0, kGameUp, 7},   {0, 7, kGameDown, 0}, {3, 7, kGameUp, 2},
        {3, 2, kGameDown, 7}, {3, 0, kGameDown, 1}, {3, 1, kGameUp, 0},   {7, 6, kGameDown, 7}, {7, 7, kGameUp, 6},
        // Out-of-range words (a count from the fit past the plates, a stray cursor) stay on the plates.
        {12, 6, kGameDown, 7}, {12, 7, kGameUp, 6}, {3, 40, kGameUp, 2}, {-4, 0, kGameDown, 7},
    };
    ItemPanel *p = ItemPanel_Get(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.from));
        p->count = c.count;
        p->cursor = c.from;
        EXPECT_EQ(Press(0, 0, c.button), 0);
        EXPECT_EQ(p->cursor, c.to);
        // The plate switched off is that of the clamped cursor: a stray 40 turns off plate 8,
        // since clip names count from 1.
        const s32 from = c.from > 7 ? 7 : c.from;
        // Exactly three calls are allowed, old plate off, new plate on, then the sound, so a move
        // that touched further plates would fail here.
        ASSERT_EQ(gCalls.size(), 3u);
        EXPECT_EQ(gCalls[0], "mc_list_plate_" + std::to_string(from + 1) + " fl_off_start");
        EXPECT_EQ(gCalls[1], "mc_list_plate_" + std::to_string(c.to + 1) + " fl_on_start");
        EXPECT_EQ(gCalls[2], "se 1 0");
    }
}

TEST_F(ItemPanelTest, ConfirmReturnsTheItemOrRefusesAndCancelOrOutwardLeaves) {
    save.custom[2].item[1][0] = 4;
    save.custom[2].item[1][7] = 250;  // past the item table: shown and taken as empty
    ItemPanel_SetChara(1, 5, 2, 1, 0);
    ItemPanel *p = ItemPanel_Get(1);
    p->cursor = 0;
    // Confirming returns the item's id, not the plate's index. Zero means nothing was taken, and
    // the refusal has its own sound, 1 7 instead of 1 1; plate 7 gives it for id 250 and plate 1
    // for being empty.
    EXPECT_EQ(Press(1, kGameCross), 4);
    EXPECT_TRUE(Has("mc_list_plate_1 fl_ok"));
    EXPECT_TRUE(Has("se 1 1"));
    p->cursor = 7;
    EXPECT_EQ(Press(1, kGameCross), 0);
    EXPECT_TRUE(Has("se 1 7"));
    p->cursor = 1;
    EXPECT_EQ(Press(1, kGameCross), 0);
    EXPECT_TRUE(Has("se 1 7"));

    // Side 1 leaves to the right, side 0 to the left; the other direction does nothing.
    EXPECT_EQ(Press(1, kGameLeft), 0);
    EXPECT_TRUE(gCalls.empty());
    // -1 is the answer for leaving, distinct from 0 for no choice. Both the plate under the cursor
    // and the select plate are switched off on the way out.
    EXPECT_EQ(Press(1, kGameRight), -1);
    EXPECT_TRUE(Has("mc_list_plate_2 fl_off_start"));
    EXPECT_TRUE(Has("mc_select_plate fl_off_start"));
    EXPECT_EQ(Press(0, kGameRight), 0);
    EXPECT_EQ(Press(0, kGameLeft), -1);
    EXPECT_EQ(Press(0, kGameTriangle), -1);
    // The pad is the caller's.
    EXPECT_EQ(Press(0, kGameTriangle, 0, 1), -1);
    EXPECT_EQ(Press(0, kGameTriangle, 0, 5), 0);
}

TEST_F(ItemPanelTest, LoadingKeepsTheSaveAndPutsTheFitOnThePlates) {
    // Base level 4 + saved level 1 = capacity 5: items 1..4 (1 slot each) fit, item 10 (3) does not.
    save.custom[2].level = 1;
    // The fit stops at the first item that does not fit: item 10 costs 3 with 1 left, and item 5
    // behind it is dropped too although its 1 slot would fit. Plate 7 stands outside the fit, so
    // item 6 stays and its cost is not part of used, which remains 4.
    const u16 set[8] = {1, 2, 3, 4, 10, 5, 0, 6};
    memcpy(save.custom[2].item[0], set, sizeof set);
    ItemPanel_SetChara(0, 5, 2, 0, 0);
    const ItemPanel *p = ItemPanel_Get(0);
    EXPECT_EQ(p->chara, 5);
    // The panel stores the set one higher than the argument: set 0 becomes 1, and the -1 passed
    // for a custom record becomes 0.
    EXPECT_EQ(p->set, 1);
    EXPECT_EQ(p->limit, 5);
    EXPECT_EQ(p->used, 4);
    EXPECT_EQ(p->count, 5);  // last fitting position 4 + capacity left 1
    EXPECT_EQ(p->cursor, 0);
    const u16 shown[8] = {1, 2, 3, 4, 0, 0, 0, 6};
    EXPECT_EQ(memcmp(p->item, shown, sizeof shown), 0);
    EXPECT_EQ(memcmp(save.custom[2].item[0], set, sizeof set), 0) << "the panel never writes the save";

    // A large capacity makes the fit's second word pass the plates: the panel keeps it at 7.
    save.custom[2].level = 30;
    ItemPanel_SetChara(0, 5, 2, 0, 0);
    EXPECT_EQ(ItemPanel_Get(0)->count, 7);

    // Slots and sets outside the save read no items.
    ItemPanel_SetChara(0, 5, kSaveCustomCount, 0, 0);
    // The earlier loads left item 1 on this plate, so reading 0 shows that a slot outside the save
    // clears the old contents and does not just skip the load.
    EXPECT_EQ(ItemPanel_Get(0)->item[0], 0);
    ItemPanel_SetChara(0, 5, 2, 3, 0);
    EXPECT_EQ(ItemPanel_Get(0)->item[0], 0);
}

// The last argument of 1 takes the items from save.rec instead of save.custom. Limit and used are
// then both 10 whatever the record holds: base level 4 and level 2 would add up to 6, and the only
// item costs 3.
TEST_F(ItemPanelTest, CustomRecordShowsTenOfTen) {
    save.rec[3].level = 2;
    const u16 set[8] = {10, 0, 0, 0, 0, 0, 0, 0};
    memcpy(save.rec[3].unk0, set, sizeof set);
    ItemPanel_SetChara(0, 5, 3, -1, 1);
    ItemPanel *p = ItemPanel_Get(0);
    EXPECT_EQ(p->limit, 10);
    EXPECT_EQ(p->used, 10);
    EXPECT_EQ(p->set, 0);
    EXPECT_EQ(p->item[0], 10);
    gCalls.clear();
    ItemPanel_DrawPlates(p, 0);
    // The number 10 picks cell 10 of a grid four cells wide: column 10 % 4 = 2, row 10 / 4 = 2.
    // With 64-pixel cells that is 128,128 and with 32-pixel cells 64,64.
    EXPECT_TRUE(Has("uv mc_ability_limit_big_num 128,128,192,192"));
    EXPECT_TRUE(Has("uv mc_ability_limit_s_num 64,64,96,96"));
    EXPECT_TRUE(Has("uv mc_select_plate/mc_select_text_on 0,0,256,32"));
    EXPECT_TRUE(Has("uv mc_select_plate/mc_yajirusi_left 0,0,32,32"));
    // Item 10: 3 slots, type 2, no class (2): cost cell (64, 84), kind cell x 128, name line 9.
    EXPECT_TRUE(Has("uv mc_list_plate_1/mc_icon_item_cost 64,84,96,126"));
    EXPECT_TRUE(Has("uv mc_list_plate_1/mc_icon_item_type 128,0,192,64"));
    EXPECT_TRUE(Has("text mc_list_plate_1/mc_dammy_text 9"));
}

TEST_F(ItemPanelTest, PlatesShowItemsEmptyAndUnavailable) {
    // The panel is filled by hand instead of through ItemPanel_SetChara, so items has to be
    // pointed at the table rows here before the plates are drawn.
    ItemPanel *p = ItemPanel_Get(1);
    const u16 set[8] = {1, 0, 2, 0, 0, 0, 0, 0};
    memcpy(p->item, set, sizeof set);
    p->items = Port_Addr(ItemTbl_Rows());
    p->count = 2;
    p->cursor = 7;
    ItemPanel_DrawPlates(p, 1);
    EXPECT_TRUE(Has("uv mc_select_plate/mc_yajirusi_right 32,0,64,32"));
    // Plate 0 holds an item (4) and plate 1 is empty (5). Plates 2 to 6 lie at or past count 2 and
    // take 7, even plate 2 with its item. Plate 7 is exempt from the count and shows as empty. The
    // lit picture below depends only on whether there is an item, so plate 2 gets 0 there.
    const char *off[8] = {"4", "5", "7", "7", "7", "7", "7", "5"};
    const char *on[8] = {"0", "1", "0", "1", "1", "1", "1", "1"};
    for (int i = 0; i < 8; i++) {
        const std::string plate = "mc_list_plate_" + std::to_string(i + 1);
        EXPECT_TRUE(Has("tex " + plate + "/mc_list_plate_off " + off[i])) << i;
        EXPECT_TRUE(Has("tex " + plate + "/mc_list_plate_on " + on[i])) << i;
        EXPECT_TRUE(Has("show " + plate + "/mc_icon_custom " + (i == 7 ? "1" : "0"))) << i;
    }
    EXPECT_TRUE(Has("uv mc_list_plate_8/mc_icon_custom 64,0,128,64"));
}

TEST_F(ItemPanelTest, ShowHideAndShowAgainWhileClosing) {
    ItemPanel *p = ItemPanel_Get(0);
    ItemPanel_Update(0);
    EXPECT_TRUE(gCalls.empty()) << "a hidden panel does not run";
    ItemPanel_Show(0);
    // Showing sets only the shown bit; the plates are started by the first update after it, which
    // then sets the started bit.
    EXPECT_EQ(p->flags & (kItemPanelShown | kItemPanelStarted), kItemPanelShown);
    EXPECT_TRUE(Has("se 2 4"));
    gCalls.clear();
    ItemPanel_Update(0);
    EXPECT_TRUE(Has("mc_select_plate fl_on_start"));
    EXPECT_TRUE(Has("mc_list_plate_1 fl_on_start"));
    EXPECT_TRUE(p->flags & kItemPanelStarted);

    // Hiding is a request: it raises the closing bit, while the shown bit stays until an update
    // sees the clip's trigger. gTrig is still 0 here, so the next update must leave the panel
    // open.
    ItemPanel_Hide(0);
    EXPECT_TRUE(p->flags & kItemPanelClosing);
    ItemPanel_Update(0);
    EXPECT_TRUE(p->flags & kItemPanelShown) << "open until the clip says the closing has ended";
    // Shown again while the closing runs: visible, and the plates start again.
    gCalls.clear();
    // In this state the restart happens inside ItemPanel_Show itself, as no update runs between it
    // and the checks below.
    ItemPanel_Show(0);
    EXPECT_EQ(p->flags & (kItemPanelShown | kItemPanelClosing), kItemPanelShown);
    EXPECT_TRUE(Has("mc_select_plate fl_on_start"));
    EXPECT_TRUE(Has("mc_list_plate_1 fl_on_start"));

    ItemPanel_Hide(0);
    // Bit 0x2 of the clip's trigger word marks the closing as finished; the next update then drops
    // the shown and closing bits together.
    gTrig = 0x2;
    ItemPanel_Update(0);
    EXPECT_EQ(p->flags & (kItemPanelShown | kItemPanelClosing), 0);

    ItemPanel_Term(0);
    // After the term the getter gives null, so p must not be used past this point.
    EXPECT_EQ(ItemPanel_Get(0), nullptr);
    ItemPanel_Term(0);  // twice is harmless
}

}  // namespace
