// The character reference's list, details and profile rules on a record built by the test: the
// clip is an empty instance with pad input on, so only the screen's own arithmetic acts.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "menu/viewer/char_ref.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/job.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/startup.h"

namespace {
// Checks the fighter list, the profile text scroll and the picture loader of the character
// reference on a zeroed record in game memory. Positions and Unlock supply the id table and the
// save bits that CharRef_BuildList filters, so a test calls them before it builds the list. Press
// then sends one frame of pad 0 through CharRef_RunState, which acts on the state the test has
// set, and the test reads cursor, row and scroll back from gCharRef.
class CharRefList : public ::testing::Test {
  protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Job_Init();
        gSaveData.addr = Heap_Alloc(sizeof(SaveData), 32, 0, 2);
        memset(gSaveData.get(), 0, sizeof(SaveData));
        gCharRef.addr = Heap_Alloc(sizeof(CharRef), 32, 0, 2);
        memset(gCharRef.get(), 0, sizeof(CharRef));
        gCharRef->flash.flags = kFlashInput;
        gCharRef->total = kCharRefPositions;
        // Loader state 4 is idle, so no picture load is under way when a test begins.
        gCharRef->loadState = 4;
        memset(&gPad[0], 0, sizeof gPad[0]);
    }
    void TearDown() override {
        gCharRef.addr = 0;
        gSaveData.addr = 0;
        memset(&gPad[0], 0, sizeof gPad[0]);
        Job_Destroy();
    }
    // The pack's fighter table: position i holds ids[i], the rest none.
    static void Positions(const std::vector<s32> &ids) {
        GAddr t = Heap_Alloc(4 * kCharRefPositions, 32, 0, 2);
        s32 *p = Port_Ptr<s32>(t);
        // A short list is padded with -1, which marks a position without a fighter, so the whole
        // table is defined.
        for (int i = 0; i < kCharRefPositions; i++) p[i] = i < static_cast<int>(ids.size()) ? ids[i] : -1;
        gCharRef->charaTbl = t;
    }
    static void Unlock(std::initializer_list<int> ids) {
        // Ids are spread over 64-bit words: 191 gives word 2, bit 63, which is why the shifted one
        // must be 64 bits wide.
        for (int c : ids) gSaveData->charaBits[c >> 6] |= 1ull << (c & 63);
    }
    static void Press(u32 repeat, u32 pressed = 0) {
        gPad[0].gameRepeat = repeat;
        gPad[0].gamePressed = pressed;
        gPad[0].gameHeld = repeat;
        CharRef_RunState();
    }
};

TEST_F(CharRefList, OnlyUnlockedFightersWithIdsInsideTheUnlockBitsAreListed) {
    // The list keeps table order and repeats, so 5 shows twice. The outside ids 192, 1000 and
    // -70000 are there to be dropped before they index the unlock words.
    Positions({5, -1, 7, 191, 192, 1000, -70000, 9, 5});
    Unlock({5, 7, 9, 191});
    CharRef_BuildList();
    std::vector<int> got;
    for (int i = 0; i < gCharRef->count; i++) got.push_back(CharRef_EntryAt(i)->chara);
    EXPECT_EQ(got, (std::vector<int>{5, 7, 191, 9, 5}));
    EXPECT_EQ(CharRef_EntryAt(gCharRef->count), nullptr);
    // Without the pack's table nothing is listed.
    gCharRef->charaTbl = 0;
    CharRef_BuildList();
    EXPECT_EQ(gCharRef->count, 0);
}

TEST_F(CharRefList, OneFighterKeepsTheCursorAtZeroAndFillsAllFivePlates) {
    Positions({40});
    Unlock({40});
    CharRef_BuildList();
    ASSERT_EQ(gCharRef->count, 1);
    gCharRef->state = kCharRefList;
    for (u32 move : {kGameUp, kGameDown, kGameLeft, kGameRight, kGameDown, kGameDown, kGameDown, kGameDown, kGameUp}) {
        Press(move);
        ASSERT_EQ(gCharRef->cursor, 0) << "move " << move;
        for (int i = 0; i < 5; i++) ASSERT_EQ(CharRef_RowEntry(i), 0) << "row " << i << " after move " << move;
    }
    // The row stops at 3, so the four downs end there whatever came before, and the last up leaves
    // 2.
    EXPECT_EQ(gCharRef->row, 2);
}

TEST_F(CharRefList, LeftAndRightJumpFourAndWrapToTheEnds) {
    Positions({1, 2, 3, 4, 5, 6, 7});
    Unlock({1, 2, 3, 4, 5, 6, 7});
    CharRef_BuildList();
    gCharRef->state = kCharRefList;
    // With seven entries, a jump that would leave the list lands on one of its ends and is not
    // taken modulo: left from 2 gives 6 where modulo 7 would give 5, and right from 6 gives 0
    // where it would give 3.
    struct Case {
        int from;
        u32 move;
        int to;
    } cases[] = {{2, kGameLeft, 6},  {5, kGameLeft, 1},  {0, kGameLeft, 6}, {2, kGameRight, 6},
                 {3, kGameRight, 0}, {6, kGameRight, 0}, {6, kGameDown, 0}, {0, kGameUp, 6}};
    for (const Case &c : cases) {
        gCharRef->cursor = c.from;
        gCharRef->row = 1;
        Press(c.move);
        EXPECT_EQ(gCharRef->cursor, c.to) << c.from << " move " << c.move;
    }
}

TEST_F(CharRefList, ScrollingDownPastRowThreeShowsTheEntryLeavingTheView) {
    Positions({10, 11, 12, 13, 14, 15});
    Unlock({10, 11, 12, 13, 14, 15});
    CharRef_BuildList();
    gCharRef->state = kCharRefList;
    for (int i = 0; i < 3; i++) Press(kGameDown);
    ASSERT_EQ(gCharRef->row, 3);
    for (int step = 0; step < 8; step++) {
        Press(kGameDown);
        ASSERT_EQ(gCharRef->row, 3);
        EXPECT_EQ(gCharRef->scrollDir, 4);
        const int n = gCharRef->count, cur = gCharRef->cursor;
        EXPECT_EQ(CharRef_RowEntry(3), cur);
        // Row 4 holds the entry four above the cursor while scrolling down. With six entries,
        // cursor 4 gives 0 and cursor 1 gives 3; n is added because the remainder of a negative
        // number is negative in C++.
        EXPECT_EQ(CharRef_RowEntry(4), ((cur - 4) % n + n) % n) << "cursor " << cur;
    }
}

TEST_F(CharRefList, AnEmptyListRefusesConfirmAndStillLeaves) {
    Positions({3});
    CharRef_BuildList();  // fighter 3 is locked
    ASSERT_EQ(gCharRef->count, 0);
    gCharRef->state = kCharRefList;
    Press(kGameDown);
    Press(kGameRight);
    Press(0, kGameCross);
    EXPECT_EQ(gCharRef->state, kCharRefList);
    EXPECT_EQ(gCharRef->cursor, 0);
    EXPECT_EQ(CharRef_RowEntry(0), -1);
    Press(0, kGameTriangle);
    EXPECT_EQ(gCharRef->state, kCharRefLeave);
}

TEST_F(CharRefList, ProfileScrollPassesTheEndByAtMostTwo) {
    Positions({8});
    Unlock({8});
    CharRef_BuildList();
    gCharRef->state = kCharRefProfile;
    for (int height : {110, 111, 200, 251, 60}) {
        gCharRef->textHeight = height;
        gCharRef->scroll = 0;
        int most = 0;
        for (int f = 0; f < 200; f++) {
            Press(kGameDown);
            most = std::max(most, gCharRef->scroll);
        }
        if (height < 110) {
            EXPECT_EQ(most, 0) << "a text shorter than the panel does not scroll";
        } else {
            // Height 251 leaves 141 to scroll, so the peak must be 142 or 143. A text of exactly
            // 110 still moves by 1 or 2.
            EXPECT_LE(most, height - 110 + 2) << height;
            EXPECT_GT(most, height - 110) << height;
        }
        for (int f = 0; f < 200; f++) Press(kGameUp);
        EXPECT_EQ(gCharRef->scroll, 0);
    }
}

TEST_F(CharRefList, PictureLoaderWaitsForTheRequestAndAChangeWhileReadyHidesThePicture) {
    gCharRef->loadState = 4;
    CharRef_ChangeImage();
    EXPECT_EQ(gCharRef->loadState, 5);
    CharRef_UpdateImage();
    EXPECT_EQ(gCharRef->loadState, 6);
    CharRef_UpdateImage();
    EXPECT_EQ(gCharRef->loadState, 1);
    // No change request may be left in bit 0 at this point.
    EXPECT_EQ(gCharRef->flags & 1, 0);
    CharRef_UpdateImage();  // no fighter at the cursor: back to idle, nothing requested
    EXPECT_EQ(gCharRef->loadState, 4);
    // Value 2 marks a ready picture. Here the change is noted in flags while loadState stays 4,
    // and the following update goes straight to 6 without passing 5.
    gCharRef->flags = 2;
    CharRef_ChangeImage();
    EXPECT_EQ(gCharRef->flags, 1) << "the ready picture disappears and a change is requested";
    EXPECT_EQ(gCharRef->loadState, 4);
    CharRef_UpdateImage();
    EXPECT_EQ(gCharRef->loadState, 6);
}
}  // namespace
