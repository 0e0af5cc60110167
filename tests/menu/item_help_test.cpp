// The item help window over recording clip neighbours: the texts, the picture cells and the cost
// icon of an item row, the labels of opening and closing, the menu layout part around the drawing,
// and a window that could not be made.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/collection/item_help.h"
#include "menu/font/font_text.h"
#include "menu_tables_fixture.h"
#include "port/overlay/menu_parts.h"
#include "support/menu_pack_file.h"
#include "sys/heap.h"

namespace {

// The recording neighbours append one string per call, in call order, so a test can check both
// what was called and in which sequence. The log keeps growing across calls, so a test clears it
// before the step it wants to look at.
std::vector<std::string> gCalls;
// Taken inside Draw because ItemHelp_Draw puts the previous part back before it returns; reading
// the part afterwards could not show which one was active during the drawing.
int gPartWhileDrawn;

void Uv(Flash *, const char *name, const s32 *r) {
    gCalls.push_back("uv " + std::string(name) + " " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
                     std::to_string(r[2]) + "," + std::to_string(r[3]));
}
void Tex(Flash *, const char *name, s32 slot) { gCalls.push_back("tex " + std::string(name) + " " + std::to_string(slot)); }
void Show(Flash *, const char *name, int on) { gCalls.push_back("show " + std::string(name) + " " + std::to_string(on)); }
void Text(Flash *, const char *name, int line, TextBox *) {
    gCalls.push_back("text " + std::string(name) + " " + std::to_string(line));
}
void Goto(Flash *, const char *label) { gCalls.push_back(std::string("goto ") + label); }
void Advance(Flash *) { gCalls.push_back("advance"); }
void Draw(Flash *) {
    gCalls.push_back("draw");
    gPartWhileDrawn = Port_MenuPartNow();
}
// Filled by position, so the order here must follow the fields of ItemHelpNeighbours. Advance and
// Draw have the same signature: swapping them would still compile and show up only in the recorded
// order.
const ItemHelpNeighbours kFake = {Uv, Tex, Show, Text, Goto, Advance, Draw};
void NoMarkers(int) {}

// Compares whole strings, so a wanted entry must carry the clip name and its values exactly as the
// recorders format them.
bool Has(const std::string &c) {
    for (const std::string &s : gCalls)
        if (s == c) return true;
    return false;
}

class ItemHelpTest : public MenuTablesTest {
protected:
    // The order matters: the item rows must be in b before Install, the heap must be reset before
    // the pack is allocated on it, and the log is cleared last so that a test starts with an empty
    // one.
    void SetUp() override {
        MenuTablesTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Font_ResetForTest();  // no font batch left from an earlier test's heap
        ItemHelp_ResetForTest();
        PortMenu_ResetForTest();
        PortMenu_SetMarkerSinkForTest(NoMarkers);
        // Item ids count from 1 while ItemHelp_Draw takes rows from 0, so item 2 here is row 1 in
        // the drawing cases.
        auto item = [this](int id, u8 type, u8 picture, u8 slots, s32 flags) {
            ItemTblEntry &e = b.Item(id);
            e.type = type;
            e.picture = picture;
            e.slots = slots;
            e.flags = flags;
        };
        item(1, 0, 0, 0, 0);     // no cost
        item(2, 2, 5, 3, 0);     // class 2 (no class bit), picture 5
        item(3, 1, 4, 1, 0x18);  // class 1
        item(4, 0, 1, 2, 0x08);  // class 0
        Install(b);
        const menupack::Bytes pack = menupack::ItemHelpPack(8);
        const GAddr a = Heap_Alloc(static_cast<int>(pack.size()), 16, 0, kHeapAny);
        ASSERT_NE(a, 0u);
        std::memcpy(Port_Ptr<u8>(a), pack.data(), pack.size());
        ItemHelp_Init(a);
        ASSERT_NE(ItemHelp_Get(), nullptr);
        ItemHelp_SetNeighboursForTest(&kFake);
        gCalls.clear();
    }
    void TearDown() override {
        // Null ends the recording, so a later test does not inherit kFake.
        ItemHelp_SetNeighboursForTest(nullptr);
        ItemHelp_Term();
        PortMenu_SetMarkerSinkForTest(nullptr);
        PortMenu_ResetForTest();
        MenuTablesTest::TearDown();
    }
    ChrTblFileBuilder b;
};

TEST_F(ItemHelpTest, InitTakesTheTextsAndTextureSlots) {
    const ItemHelp *h = ItemHelp_Get();
    EXPECT_NE(h->nameText, 0u);
    EXPECT_NE(h->descText, 0u);
    EXPECT_NE(h->items, 0u);
    for (int slot : {0, 1, 2, 3, 5, 6}) EXPECT_NE(h->tex[slot], 0u) << slot;
    // These slots must stay zero: the test pins which of the twelve get a texture from this pack,
    // not just that some do.
    for (int slot : {4, 7, 8, 9, 10, 11}) EXPECT_EQ(h->tex[slot], 0u) << slot;
}

// Rectangles read left, top, right, bottom. A cost cell is 32 by 42, the slots choosing the column
// and the class the row: 3 slots and class 2 give x = (3 - 1) * 32 = 64 and y = 2 * 42 = 84.
// Picture cells are 64 by 64, two to a row: picture 5 is column 1 of row 2, so 64,128. Type 2
// starts at 2 * 64 = 128.
TEST_F(ItemHelpTest, DrawSetsTheItemsCells) {
    struct Case {
        const char *name;
        int item;  // row
        std::vector<std::string> want;
        std::vector<std::string> absent;
    } cases[] = {
        {"no_cost", 0,
         {"text mc_dammy_text_1 0", "text mc_dammy_text_2 0", "uv mc_icon_item_type 0,0,64,64",
          "show mc_icon_item_cost 0", "uv mc_item_details_icon 0,0,64,64", "tex mc_item_details 0"},
         {"show mc_icon_item_cost 1"}},
        {"three_slots_class_2", 1,
         {"uv mc_icon_item_cost 64,84,96,126", "show mc_icon_item_cost 1", "uv mc_item_details_icon 64,128,128,192",
          "tex mc_item_details 5", "uv mc_icon_item_type 128,0,192,64"},
         {}},
        {"one_slot_class_1", 2, {"uv mc_icon_item_cost 0,42,32,84", "uv mc_item_details_icon 0,128,64,192"}, {}},
        {"two_slots_class_0", 3, {"uv mc_icon_item_cost 32,0,64,42", "uv mc_item_details_icon 64,0,128,64"}, {}},
        // A row past the table (a damaged id) keeps its texts and shows no cost.
        {"past_the_table", 5000, {"text mc_dammy_text_1 5000", "show mc_icon_item_cost 0"}, {"show mc_icon_item_cost 1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gCalls.clear();
        ItemHelp_Draw(c.item);
        for (const std::string &w : c.want) EXPECT_TRUE(Has(w)) << w;
        for (const std::string &w : c.absent) EXPECT_FALSE(Has(w)) << w;
        // The cells are set between the clip's advance and its draw, so they are in place when the
        // frame is drawn.
        EXPECT_EQ(gCalls.front(), "advance");
        EXPECT_EQ(gCalls.back(), "draw");
    }
}

TEST_F(ItemHelpTest, DrawRunsInTheDetailPartAndRestoresThePrevious) {
    Port_MenuPart(7);
    // -9 is neither 4 nor 7, so a draw that never reached the neighbour cannot pass for one in the
    // right part.
    gPartWhileDrawn = -9;
    ItemHelp_Draw(1);
    EXPECT_EQ(gPartWhileDrawn, 4);
    EXPECT_EQ(Port_MenuPartNow(), 7);
}

TEST_F(ItemHelpTest, OpenAndCloseJumpTheClip) {
    ItemHelp_Open();
    ItemHelp_Close();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"goto fl_details_in", "goto fl_details_out"}));
}

// The real clip: the generated window draws, opens and closes without a recording in between.
TEST_F(ItemHelpTest, RealClipDrawsEveryFrame) {
    ItemHelp_SetNeighboursForTest(nullptr);
    // Frame 0 is drawn before any opening, frames 1 and 2 while open and frame 3 after closing,
    // each with a different row.
    for (int frame = 0; frame < 4; frame++) {
        if (frame == 1) ItemHelp_Open();
        if (frame == 3) ItemHelp_Close();
        ItemHelp_Draw(frame);
    }
    EXPECT_NE(ItemHelp_Get(), nullptr);
}

TEST_F(ItemHelpTest, NoRoomLeavesTheWindowOff) {
    ItemHelp_Term();
    Heap_ResetForTest();
    // Large blocks use up most of the heap quickly; the 64-byte loop then fills the gaps they
    // leave, so that ItemHelp_Init finds no room.
    while (Heap_Alloc(64 * 1024, 16, 0, kHeapAny)) {
    }
    while (Heap_Alloc(64, 16, 0, kHeapAny)) {
    }
    testing::internal::CaptureStderr();
    ItemHelp_Init(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ItemHelp_Get(), nullptr);
    EXPECT_NE(err.find("qor: item help window: no room in the game heap"), std::string::npos) << err;
    gCalls.clear();
    // Without a window each entry point must return before it reaches a neighbour, which is why
    // the log has to stay empty. ItemHelp_Term runs here for a window that was never made, and
    // once more in TearDown.
    ItemHelp_Open();
    ItemHelp_Draw(1);
    ItemHelp_Close();
    ItemHelp_Term();
    EXPECT_TRUE(gCalls.empty());
    // Gives the filled heap back, so the exhaustion does not reach beyond this test.
    Heap_ResetForTest();
}
}  // namespace
