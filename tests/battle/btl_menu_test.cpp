// The in-battle menu widget: opening and closing, the cursor over disabled items, sub-menus and
// their callbacks, results through a shared confirmation box, texts of the HUD file, the sprite
// primitives' range, and tables damaged on purpose.
#include "menu_fixture.h"

namespace {

// All menus and items of a test sit in one static object, because items name their sub-menu by an
// address from Port_Addr that has to stay valid for the whole test.
struct Menus {
    BtlMenu top, sub, box;
    BtlMenuItem topItems[4], subItems[3], boxItems[3];
};
Menus gM;

class BtlMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Cursor, open index, picked marks and state live in the menus themselves, so they are
        // wiped before every test.
        gM = Menus{};
        InitMenus();
    }
};

// Opening takes six updates: after the first five the state is still OPENING, and the sixth makes
// it ACTIVE. The box must then have exactly the size measured beforehand. Three rows of 28 plus 24
// of frame give a height of 108.
TEST_F(BtlMenuTest, OpeningFromNoParentIsActiveOnTheSixthUpdateWithOneSound) {
    for (int i = 0; i < 3; i++) gM.topItems[i] = Item(i);
    MakeMenu(&gM.top, gM.topItems, 3);
    const int w = BtlMenu_GetWidth(&gM.top), h = BtlMenu_GetHeight(&gM.top);
    EXPECT_EQ(h, 3 * 28 + 24);
    for (int k = 1; k <= 6; k++) {
        EXPECT_EQ(BtlMenu_Update(0, nullptr, &gM.top, 0), 0);
        EXPECT_EQ(gM.top.state, k < 6 ? BTL_MENU_STATE_OPENING : BTL_MENU_STATE_ACTIVE) << k;
    }
    EXPECT_EQ(gM.top.w.toInt(), w);
    EXPECT_EQ(gM.top.h.toInt(), h);
    EXPECT_EQ(Sounds(4), 1);
    EXPECT_EQ(gMenuTrace.size(), 1u);
}

// With nothing to land on, the search for the next enabled item has to give up after one round and
// leave the cursor alone instead of looping.
TEST_F(BtlMenuTest, AnAllDisabledMenuKeepsItsCursor) {
    for (int i = 0; i < 3; i++) {
        gM.topItems[i] = Item(i);
        gM.topItems[i].disabled = 1;
    }
    MakeMenu(&gM.top, gM.topItems, 3);
    gM.top.cursor = 1;
    Open(&gM.top);
    EXPECT_EQ(gM.top.cursor, 1);
    for (u32 dir : {0x4u, 0x8u}) {
        Press(&gM.top, dir);
        EXPECT_EQ(gM.top.cursor, 1) << dir;
    }
    // With one enabled item the cursor walks past the disabled ones, both ways round.
    gM.topItems[0].disabled = 0;
    Press(&gM.top, 0x8);
    EXPECT_EQ(gM.top.cursor, 0);
    // The cursor is put on a disabled item by hand; BtlMenu_FixCursor has to move it to the one
    // enabled item without any key press.
    gM.top.cursor = 2;
    BtlMenu_FixCursor(&gM.top);
    EXPECT_EQ(gM.top.cursor, 0);
}

TEST_F(BtlMenuTest, BackInASubMenuClosesOnlyItAndStopsTheParentsCallback) {
    gM.topItems[0] = Item(0);
    gM.topItems[0].sub = Port_Addr(&gM.sub);
    gM.topItems[0].func = kHudCbMenuConfirm;  // stays pending while its box is open
    gM.topItems[1] = Item(1);
    MakeMenu(&gM.top, gM.topItems, 2);
    for (int i = 0; i < 3; i++) gM.subItems[i] = Item(10 + i);
    MakeMenu(&gM.sub, gM.subItems, 3);
    BtlMenu_SetTop(&gM.top);
    Open(&gM.top);
    // The top menu's own opening sound is dropped here, so the counts below belong to the sub-menu
    // alone.
    gMenuTrace.clear();
    // 0x200 confirms and 0x400 goes back. Keys and updates go to the top menu, which passes them
    // on to the sub-menu while open holds the index of the item that owns it. -1 means none is
    // open.
    Press(&gM.top, 0x200);
    EXPECT_EQ(gM.top.open, 0);
    EXPECT_EQ(gM.topItems[0].active, 1);
    EXPECT_EQ(gM.sub.state, BTL_MENU_STATE_OPENING);
    EXPECT_EQ(Sounds(4), 1) << "the sub-menu opens in the confirm's frame";
    for (int i = 0; i < 5; i++) BtlMenu_Update(0, nullptr, &gM.top, 0);
    EXPECT_EQ(gM.sub.state, BTL_MENU_STATE_ACTIVE);
    Press(&gM.top, 0x400);
    EXPECT_EQ(gM.sub.state, BTL_MENU_STATE_CLOSE);
    EXPECT_EQ(Sounds(5), 0);
    // Closing mirrors opening. For five updates the parent still treats the sub-menu as open, so
    // it cannot react to keys too early; the sixth releases it and clears the item's active mark,
    // which ends its pending callback.
    for (int i = 0; i < 5; i++) {
        BtlMenu_Update(0, nullptr, &gM.top, 0);
        EXPECT_EQ(gM.top.open, 0) << i;
    }
    EXPECT_EQ(Sounds(5), 1);
    BtlMenu_Update(0, nullptr, &gM.top, 0);  // the sixth closing step
    EXPECT_EQ(gM.top.open, -1);
    EXPECT_EQ(gM.topItems[0].active, 0);
    EXPECT_EQ(gM.top.state, BTL_MENU_STATE_ACTIVE);
    EXPECT_EQ(gM.sub.state, BTL_MENU_STATE_OPEN);
    // The top menu of a result menu ignores start and back; a pause menu's closes on either.
    Press(&gM.top, 0x1000, 1);
    EXPECT_EQ(gM.top.state, BTL_MENU_STATE_ACTIVE);
    Press(&gM.top, 0x1000, 0);
    EXPECT_EQ(gM.top.state, BTL_MENU_STATE_CLOSE);
}

// Both top items lead to the same box, so the picked box item alone cannot tell which question was
// answered. Searching from no parent therefore gives the top item under the cursor (index 1, id
// 13), while the other two calls give the picked box item itself.
TEST_F(BtlMenuTest, FindResultThroughASharedBoxGivesTheTopCursorItem) {
    for (int i = 0; i < 2; i++) {
        gM.topItems[i] = Item(12 + i);
        gM.topItems[i].sub = Port_Addr(&gM.box);
    }
    MakeMenu(&gM.top, gM.topItems, 2);
    gM.boxItems[0] = Item(40, BTL_MENU_ITEM_VALUE, -1);
    gM.boxItems[1] = Item(41, BTL_MENU_ITEM_RESULT);
    gM.boxItems[2] = Item(42, BTL_MENU_ITEM_BACK);
    MakeMenu(&gM.box, gM.boxItems, 3);
    EXPECT_EQ(BtlMenu_FindResult(nullptr, &gM.top), nullptr);
    gM.top.cursor = 1;
    gM.boxItems[1].picked = 1;
    EXPECT_EQ(BtlMenu_FindResult(nullptr, &gM.top), &gM.topItems[1]);
    EXPECT_EQ(BtlMenu_FindResult(&gM.top, &gM.top), &gM.boxItems[1]);
    EXPECT_EQ(BtlMenu_FindResult(nullptr, &gM.box), &gM.boxItems[1]);
    EXPECT_EQ(BtlMenu_FindOwner(&gM.top, 42), &gM.box);
    EXPECT_EQ(BtlMenu_GetPicked(&gM.top, 99), 0);
    BtlMenu_SetValue(&gM.top, 99, 1);  // no such id: nothing
    gM.top.open = 1;
    // The box is shared, so the open index decides and not the address: index 1 is id 13, and id
    // 12 reads as closed although it points to the same box.
    EXPECT_EQ(BtlMenu_IsSubOpen(&gM.top, 13), 1);
    EXPECT_EQ(BtlMenu_IsSubOpen(&gM.top, 12), 0);
}

TEST_F(BtlMenuTest, ValueItemsFollowTheMenusMode) {
    struct Case {
        int mode;
        int before[3];
        int after[3];
    };
    // The cursor is on item 1 in every case. Toggle flips that item only. Radio sets it and clears
    // the rest. Single does the same, but confirming the item that is already set clears it,
    // leaving none.
    const Case cases[] = {
        {BTL_MENU_MODE_TOGGLE, {1, 1, 0}, {1, 0, 0}},
        {BTL_MENU_MODE_RADIO, {1, 0, 1}, {0, 1, 0}},
        {BTL_MENU_MODE_SINGLE, {1, 0, 0}, {0, 1, 0}},
        {BTL_MENU_MODE_SINGLE, {0, 1, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 3; i++) {
            gM.topItems[i] = Item(i);
            gM.topItems[i].value = c.before[i];
        }
        MakeMenu(&gM.top, gM.topItems, 3);
        gM.top.mode = c.mode;
        // Setting the state directly skips the six opening updates, so the key press acts at once.
        gM.top.state = BTL_MENU_STATE_ACTIVE;
        gM.top.cursor = 1;
        Press(&gM.top, 0x200);
        for (int i = 0; i < 3; i++) EXPECT_EQ(gM.topItems[i].value, c.after[i]) << c.mode << " " << i;
    }
}

TEST_F(BtlMenuTest, TextsAreReadOnlyInsideTheHudFile) {
    const u16 *one = BtlMenu_GetItemText(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(one)), u"One");
    EXPECT_EQ(BtlMenu_GetItemText(100000), nullptr);
    EXPECT_EQ(BtlMenu_GetText(-1), nullptr);
    // A word that names a place past the file's end, and a text cut by the file's end.
    u8 *bytes = Port_Ptr<u8>(reinterpret_cast<const u32 *>(common.unk20)[2]);
    const u32 size = Heap_BytesFrom(reinterpret_cast<const u32 *>(common.unk20)[2]);
    u32 past = size + 64;
    std::memcpy(bytes + 4 * 9, &past, 4);
    EXPECT_EQ(BtlMenu_GetItemText(1), nullptr);
    // An offset of size - 2 leaves room for a single 16-bit character. The fill with 'x' removes
    // every zero up to the end, so no terminator is found inside the file and the text must be
    // refused.
    u32 last = size - 2;
    for (u32 i = built.textAt[2]; i < size; i++) bytes[i] = 'x';
    std::memcpy(bytes + 4 * 10, &last, 4);
    EXPECT_EQ(BtlMenu_GetItemText(2), nullptr);
}

// The GS takes 16-bit coordinates with 4 fraction bits, so whole positions end at 4095. Screen
// positions are moved by 1792 and 1824 first: x 2303 becomes 4095 and is drawn, 2304 becomes 4096
// and is not. At the low end -1791 becomes 1 and is drawn, while -1792 becomes 0 and is refused.
TEST_F(BtlMenuTest, SpriteTextStaysInsideTheGsRange) {
    struct Case {
        int x0, y0, x1, y1;
        bool drawn;
    };
    const Case cases[] = {
        {0, 0, 2303, 10, true},      {0, 0, 2304, 10, false},  {-1791, 0, 10, 10, true},
        {-1792, 0, 10, 10, false},   {0, -1823, 10, 10, true}, {0, -1824, 10, 10, false},
        {0, 0, 10, 2271, true},      {0, 0, 10, 2272, false},
    };
    for (const Case &c : cases) {
        // Remembering the write position limits the check to the registers this one call added. A
        // sprite is two corners, hence two XYZ2 writes or none.
        const GAddr from = gDmaCur;
        BtlText_PutSprite(0, c.x0, c.y0, c.x1, c.y1, 0, 0, 8, 8, 0x80808080u, 5);
        const std::vector<u64> xy = Only(RegsFrom(from), kGsXyz2);
        ASSERT_EQ(xy.size(), c.drawn ? 2u : 0u) << c.x1 << " " << c.y1;
        if (!c.drawn) continue;
        EXPECT_EQ(xy[1] & 0xFFFF, static_cast<u64>((c.x1 + 1792) * 16) & 0xFFFF);
        EXPECT_EQ(xy[1] >> 16 & 0xFFFF, static_cast<u64>((c.y1 + 1824) * 16) & 0xFFFF);
    }
    EXPECT_EQ(BtlText_IsOnScreen(1, 1, 4095, 4095), 1);
    EXPECT_EQ(BtlText_IsOnScreen(0, 1, 4095, 4095), 0);
    // An entry the texture file lacks draws nothing.
    const GAddr from = gDmaCur;
    BtlText_PutSprite(0, 0, 0, 10, 10, 0, 0, 8, 8, 0x80808080u, 48);
    EXPECT_TRUE(Only(RegsFrom(from), kGsXyz2).empty());
}

// The self-reference would make a plain walk through the sub-menus endless, so coming back from
// each call is already part of the check. With open set to 0, updating and drawing also descend
// into the menu itself.
TEST_F(BtlMenuTest, DamagedTablesAreBoundedAndNeverReadPastTheirItems) {
    // A menu that is its own sub-menu.
    gM.topItems[0] = Item(0);
    gM.topItems[0].sub = Port_Addr(&gM.top);
    gM.topItems[1] = Item(1, BTL_MENU_ITEM_RESULT);
    MakeMenu(&gM.top, gM.topItems, 2);
    BtlMenu_Reset(&gM.top);
    EXPECT_EQ(BtlMenu_FindItem(&gM.top, 77), nullptr);
    EXPECT_EQ(BtlMenu_FindResult(nullptr, &gM.top), nullptr);
    gM.top.open = 0;
    gM.top.state = BTL_MENU_STATE_ACTIVE;
    EXPECT_EQ(BtlMenu_Update(0, nullptr, &gM.top, 0), 0);
    BtlMenu_Draw(0, &gM.top);
    // Counts outside 1..30 give no items: the menu counts as closed and measures as empty.
    for (int count : {0, -1, 31, 1 << 30}) {
        MakeMenu(&gM.sub, gM.subItems, count);
        // Starting from -1 proves that the count is written on failure too. An empty menu still
        // measures its 24 of frame, without any rows.
        int n = -1;
        EXPECT_EQ(BtlMenu_Items(&gM.sub, &n), nullptr) << count;
        EXPECT_EQ(n, 0);
        EXPECT_EQ(BtlMenu_Update(0, nullptr, &gM.sub, 0), 1) << count;
        EXPECT_EQ(BtlMenu_GetHeight(&gM.sub), 24) << count;
    }
    // A pad other than 0 and 1 drives nothing and reads pad 0's texts.
    for (int i = 0; i < 3; i++) gM.subItems[i] = Item(i);
    MakeMenu(&gM.sub, gM.subItems, 3);
    // The result 0 means the menu goes on as not closed, unlike the 1 returned above for a bad
    // count.
    for (int pad : {-1, 2, 99}) EXPECT_EQ(BtlMenu_Update(0, nullptr, &gM.sub, pad), 0) << pad;
    EXPECT_GT(BtlMenu_GetWidth(&gM.sub), 0);
}

}  // namespace
