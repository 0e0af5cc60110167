// The password window over recording clip neighbours: the glyph cell of every character of the
// codec's text, the two lines of cells, the menu page around the drawing and the open and close
// labels; and the keyboard table's lookups.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/collection/password_window.h"
#include "port/overlay/menu_parts.h"
#include "support/menu_pack_file.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/password.h"

namespace {

// Log of the fakes' calls in order. Uv entries read "clip x0,y0,x1,y1", so tests compare whole
// strings and clear the log just before the step they measure.
std::vector<std::string> gCalls;
std::vector<int> gMarkers;

void Uv(Flash *, const char *name, const s32 *r) {
    gCalls.push_back(std::string(name) + " " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
                     std::to_string(r[2]) + "," + std::to_string(r[3]));
}
void Goto(Flash *, const char *label) { gCalls.push_back(std::string("goto ") + label); }
void Advance(Flash *) { gCalls.push_back("advance"); }
void Draw(Flash *) { gCalls.push_back("draw"); }
// Filled by position, so the order must follow the fields of PassWinNeighbours.
const PassWinNeighbours kFake = {Uv, Goto, Advance, Draw};
void Marker(int code) { gMarkers.push_back(code); }

// Builds the string Uv records for one glyph. Cells are 32 wide and 40 high, and lower case starts
// 160 down, four rows below. For 'z', column 11 row 1 gives 352,200,384,240. The format must match
// Uv exactly.
std::string Cell(const char *clip, int col, int row, bool lower) {
    const int x = 32 * col, y = 40 * row + (lower ? 160 : 0);
    return std::string(clip) + " " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 32) + "," +
           std::to_string(y + 40);
}

class PassWinTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        PassWin_ResetForTest();
        PortMenu_ResetForTest();
        PortMenu_SetMarkerSinkForTest(Marker);
        // One image serves as all four pictures: three in the first texture file, one in the
        // second.
        menupack::Image grey{8, 8, menupack::GreyTexel};
        const menupack::Bytes pack = menupack::Pack(
            {menupack::Bytes(4, 0), menupack::WindowClip({{"mc_input_pass_1_01", 0, 0, false}}, {"fl_password_in", "fl_password_out"}, 4, -1),
             menupack::TexFile({grey, grey, grey}), menupack::TexFile({grey})});
        const GAddr a = Heap_Alloc(static_cast<int>(pack.size()), 16, 0, kHeapAny);
        // A fatal failure here leaves SetUp before the memcpy, and gtest then skips the test body.
        ASSERT_NE(a, 0u);
        std::memcpy(Port_Ptr<u8>(a), pack.data(), pack.size());
        PassWin_Init(a);
        ASSERT_NE(PassWin_Get(), nullptr);
        // The fakes go in after PassWin_Init, and both logs are cleared last, so a test starts
        // with no record of the setup.
        PassWin_SetNeighboursForTest(&kFake);
        gCalls.clear();
        gMarkers.clear();
    }
    void TearDown() override {
        PassWin_SetNeighboursForTest(nullptr);
        PassWin_Term();
        PortMenu_SetMarkerSinkForTest(nullptr);
        PortMenu_ResetForTest();
    }
};

TEST_F(PassWinTest, InitTakesTheFourPictures) {
    const PassWin *w = PassWin_Get();
    for (int i = 0; i < kPassWinTexSlots; i++) EXPECT_NE(w->tex[i], 0u) << i;
}

// The letters fill rows of 14: 'A' to 'N' take row 0 and 'O' starts row 1. 'z' finds the cell of
// 'Z', since case only selects the half of the sheet when drawing.
TEST_F(PassWinTest, FindKeyTable) {
    struct Case {
        int c;
        int found, col, row;
    } cases[] = {
        {'A', 1, 0, 0}, {'N', 1, 13, 0}, {'O', 1, 0, 1}, {'Z', 1, 11, 1}, {'z', 1, 11, 1},
        {'#', 1, 0, 2}, {')', 1, 11, 2}, {'0', 1, 0, 3}, {'9', 1, 9, 3},  {' ', 0, -1, -1},
        {'^', 0, -1, -1}, {0, 0, -1, -1}, {0xC4, 0, -1, -1}, {-5, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.c);
        // Preset to the values a miss expects, so a miss must not report a real cell.
        s32 col = -1, row = -1;
        EXPECT_EQ(PassWin_FindKey(c.c, &col, &row), c.found);
        EXPECT_EQ(col, c.col);
        EXPECT_EQ(row, c.row);
    }
}

TEST_F(PassWinTest, DrawPutsEachCharacterInItsCell) {
    // A fighter whose text holds a lower-case letter (drawn from the lower half of the sheet).
    u16 items[8] = {1, 2, 3, 0, 0, 0, 0, 0};
    std::string text;
    // The text depends on the fighter number, so numbers are tried until one gives a lower-case
    // letter. Clearing the log on each pass leaves just the last open's label for the check below.
    for (int chara = 0; chara <= 160; chara++) {
        gCalls.clear();
        PassWin_OpenEx(items, chara, 2);
        text = ChrPass_GetText();
        if (std::any_of(text.begin(), text.end(), [](char c) { return islower(static_cast<unsigned char>(c)); })) break;
    }
    // The loop can also end without a match, and then the lower half of the sheet would go
    // untested.
    ASSERT_TRUE(std::any_of(text.begin(), text.end(), [](char c) { return islower(static_cast<unsigned char>(c)); }));
    EXPECT_EQ(gCalls, std::vector<std::string>{"goto fl_password_in"});
    ASSERT_EQ(text.size(), 34u);
    gCalls.clear();
    PassWin_Draw();
    // One advance, 34 cells and one draw.
    ASSERT_EQ(gCalls.size(), 36u);
    EXPECT_EQ(gCalls.front(), "advance");
    EXPECT_EQ(gCalls.back(), "draw");
    for (int i = 0; i < 34; i++) {
        char clip[32];
        // Each line has 17 clips numbered from 1: index 16 is mc_input_pass_1_17 and index 17 is
        // mc_input_pass_2_01.
        if (i <= 16)
            snprintf(clip, sizeof clip, "mc_input_pass_1_%02d", i + 1);
        else
            snprintf(clip, sizeof clip, "mc_input_pass_2_%02d", i - 16);
        const unsigned char c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
        // The cell expected for a character the table lacks: if FindKey leaves these alone, the
        // rectangle is 448,200,480,240.
        s32 col = 14, row = 5;
        PassWin_FindKey(c, &col, &row);
        // The offset of one skips the leading "advance".
        EXPECT_EQ(gCalls[static_cast<size_t>(i) + 1], Cell(clip, col, row, islower(c) != 0)) << i;
    }
    EXPECT_EQ(gCalls[17].rfind("mc_input_pass_1_17 ", 0), 0u);
    EXPECT_EQ(gCalls[18].rfind("mc_input_pass_2_01 ", 0), 0u);
    // Entered page 40 and left it again: two markers at least, the page's own first.
    EXPECT_GE(gMarkers.size(), 2u);
    PassWin_Close();
    EXPECT_EQ(gCalls.back(), "goto fl_password_out");
}

// The same record always gives the same text: the unused last word is fixed.
TEST_F(PassWinTest, OpenWithoutExtraSlotsEncodesZero) {
    u16 items[8] = {4, 0, 0, 0, 0, 0, 0, 0};
    PassWin_Open(items, 7);
    ChrPassData back;
    // Decoding the text back checks the encoded fields without fixing the text itself.
    ASSERT_EQ(ChrPass_Decode(&back, ChrPass_GetText()), 1);
    EXPECT_EQ(back.charId, 7);
    EXPECT_EQ(back.item[0], 4);
    EXPECT_EQ(back.extraSlots, 0);
}
}  // namespace
