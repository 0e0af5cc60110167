// The fighter grid (building by mode, cursor moves, forms, random picks), the stage grid and the
// music lists, over small hand-made grids.
#include <vector>

#include <gtest/gtest.h>

#include "maths/rand.h"
#include "menu/core/menu_grid.h"
#include "menu_tables_fixture.h"
#include "port/core/extras.h"
#include "port/core/roster_roll.h"

namespace {

// The tests run the fighter grid, stage grid and music list functions over small hand-made inputs
// and compare the ids, cursor positions and return values. Plain, Forms, Row and Cells make the
// input cells, and Ids reduces the built cells to a list that can be compared in one step. Fighter
// rows are seven cells wide and stage rows six, so the flat arrays must keep those widths.
// ChrGridTest routes random picks to RecordRoll, which logs each request in the shared sRolls and
// answers with a preset index. Both fixtures replace global hooks or tables in SetUp and put them
// back in TearDown.
ChrGridCell Plain(s32 id) {
    ChrGridCell c{};
    c.id = id;
    for (s32 &f : c.form) f = kChrCellFiller;
    return c;
}

// The first id serves as both the cell's id and form[0], so the list must not be empty. Slots past
// formCount keep the filler that Plain wrote.
ChrGridCell Forms(std::initializer_list<s32> forms) {
    ChrGridCell c = Plain(*forms.begin());
    for (s32 f : forms) c.form[c.formCount++] = f;
    return c;
}

std::vector<ChrGridCell> Row(std::initializer_list<s32> ids) {
    std::vector<ChrGridCell> v;
    for (s32 id : ids) v.push_back(Plain(id));
    return v;
}

std::vector<s32> Ids(const ChrGridCell *cells, int n) {
    std::vector<s32> v;
    for (int i = 0; i < n; i++) v.push_back(cells[i].id);
    return v;
}

// What the scripted roll was asked for and what it answers; tests clear it before a run so that
// counts holds that run's requests only.
struct Rolls {
    std::vector<int> counts;
    int answer = 0;
};
Rolls sRolls;
// The hook is a plain function pointer, so its state has to live in sRolls. The answer is returned
// without a check against count, so each case must choose one below the number of candidates it
// expects.
int RecordRoll(int count) {
    sRolls.counts.push_back(count);
    return sRolls.answer;
}

class ChrGridTest : public MenuTablesTest {
protected:
    void SetUp() override {
        MenuTablesTest::SetUp();
        sRolls = {};
        Port_RosterRollSetForTest(RecordRoll);
        // Mode 4 is the baseline: it hides neither 161 nor 163, as the first row of the mode table
        // below shows. Tests that need another mode set it after this.
        progress.mode = 4;
    }
    void TearDown() override {
        Port_RosterRollSetForTest(nullptr);
        MenuTablesTest::TearDown();
    }
    ChrGridCell out[70];
    // Starts at -1 so that a build which never writes the count can't pass for an empty grid.
    s32 count = -1;
};

// Ten cells are padded with 164 to 14, the next multiple of seven. Fighters 5 and 7 have no unlock
// bit and become 162 in place, so the cells after them keep their columns; 170 and 161 pass
// without a bit.
TEST_F(ChrGridTest, BuildPadsToWholeRowsAndDropsLockedFighters) {
    for (int id : {1, 2, 3, 4, 6, 8}) Unlock(id);
    std::vector<ChrGridCell> in = Row({1, 2, 3, 4, 5, 6, 7, 8, 170, 161});
    ChrGrid_Build(&count, out, static_cast<int>(in.size()), in.data(), nullptr, nullptr);
    ASSERT_EQ(count, 14);
    EXPECT_EQ(Ids(out, 14), (std::vector<s32>{1, 2, 3, 4, 162, 6, 162, 8, 170, 161, 164, 164, 164, 164}));
    EXPECT_EQ(out[13].formCount, 0);
    // No input gives no cells at all, not one row of padding.
    ChrGrid_Build(&count, out, 0, in.data(), nullptr, nullptr);
    EXPECT_EQ(count, 0);
}

// Locked forms are squeezed out and the first form left becomes the cell's id. {10, 11, 12} with
// only 11 unlocked ends as a plain cell 11 with formCount 0, {13, 14, 15} has nothing left and
// turns into 162, and {20, 21, 22} keeps 20 and 22 as forms 0 and 1.
TEST_F(ChrGridTest, BuildKeepsOnlyUnlockedForms) {
    Unlock(11);
    Unlock(20);
    Unlock(22);
    const std::vector<ChrGridCell> in = {Forms({10, 11, 12}), Forms({13, 14, 15}), Forms({20, 21, 22})};
    ChrGrid_Build(&count, out, 3, in.data(), nullptr, nullptr);
    EXPECT_EQ(out[0].id, 11);
    EXPECT_EQ(out[0].formCount, 0);
    EXPECT_EQ(out[1].id, 162);
    EXPECT_EQ(out[1].formCount, 0);
    EXPECT_EQ(out[2].id, 20);
    ASSERT_EQ(out[2].formCount, 2);
    EXPECT_EQ(out[2].form[1], 22);
    EXPECT_EQ(out[2].form[2], 164);  // slots past the count are filler for the form steps
    progress.mode = 49;  // customisation: one plain cell per fighter
    ChrGrid_Build(&count, out, 3, in.data(), nullptr, nullptr);
    EXPECT_EQ(out[2].id, 20);
    EXPECT_EQ(out[2].formCount, 0);
}

TEST_F(ChrGridTest, ModeClassesHideTheSpecialCells) {
    Unlock(5);
    struct Case {
        s32 mode, battleType;
        std::vector<s32> want;
    };
    // Only the first two columns depend on the mode: a hidden 161 or 163 becomes 164, while the
    // locked fighter 6 is 162 throughout. Mode 40 also looks at the battle type: type 2 hides 161
    // and type 1 keeps it. Mode 33 hides 163 alone.
    const Case kCases[] = {
        {4, 0, {161, 163, 5, 162, 200}},  {40, 2, {164, 163, 5, 162, 200}}, {40, 1, {161, 163, 5, 162, 200}},
        {33, 0, {161, 164, 5, 162, 200}}, {13, 0, {164, 164, 5, 162, 200}}, {30, 0, {164, 164, 5, 162, 200}},
        {21, 0, {164, 164, 5, 162, 200}}, {48, 0, {164, 164, 5, 162, 200}}, {31, 0, {161, 163, 5, 162, 200}},
    };
    const std::vector<ChrGridCell> in = Row({161, 163, 5, 6, 200});
    for (const Case &k : kCases) {
        progress.mode = k.mode;
        progress.unk624 = k.battleType;
        ChrGrid_Build(&count, out, 5, in.data(), nullptr, nullptr);
        ASSERT_EQ(count, 7);
        EXPECT_EQ(Ids(out, 5), k.want) << "mode " << k.mode << " type " << k.battleType;
    }
}

TEST_F(ChrGridTest, UnlockBitsEndAtTheirLastFighter) {
    // With every bit set, a 162 in the result can only come from the id's range. Id 191 is bit 63
    // of word 2, the last bit of the three words.
    for (u64 &w : save.charaBits) w = ~0ull;
    // 165..249 need no bit; ids past 249 would read bits past the three words.
    const std::vector<ChrGridCell> in = Row({0, 191, 249, 250, 255, 100000, -4});
    ChrGrid_Build(&count, out, 7, in.data(), nullptr, nullptr);
    EXPECT_EQ(Ids(out, 7), (std::vector<s32>{0, 191, 249, 162, 162, 162, 162}));
}

// Custom slot i follows save.rec[i] and receives the cell as built, forms included. The filled
// count covers matched slots only: fighters 5 and 10 give 2, while 77 has no cell in the grid and
// leaves slot 6 at 162. Fighter 5 standing twice in the grid does not raise the count.
TEST_F(ChrGridTest, CustomCellsCopyTheirFightersBuiltCell) {
    Unlock(5);
    Unlock(10);
    Unlock(11);
    // Clears every record first, so that only the three slots set below name a fighter.
    for (SaveRec &r : save.rec) r.chara = -1;
    save.rec[0].chara = 5;
    save.rec[3].chara = 10;
    save.rec[6].chara = 77;  // no roster cell of its own
    const std::vector<ChrGridCell> in = {Plain(5), Forms({10, 11}), Plain(5)};
    ChrGridCell custom[kChrGridCustomCells];
    s32 filled = -1;
    ChrGrid_Build(&count, out, 3, in.data(), &filled, custom);
    EXPECT_EQ(filled, 2);
    EXPECT_EQ(custom[0].id, 5);
    EXPECT_EQ(custom[0].form[0], 5);
    EXPECT_EQ(custom[3].id, 10);
    EXPECT_EQ(custom[3].formCount, 2);
    EXPECT_EQ(custom[3].form[1], 11);
    for (int slot : {1, 2, 4, 6, 13}) EXPECT_EQ(custom[slot].id, 162) << slot;

    progress.mode = 34;  // tournament: no custom fighters, the list stays as it was
    custom[0].id = 1234;
    // The values 1234 and -1 are markers: both must survive, which shows that this mode writes
    // neither the list nor the count.
    filled = -1;
    ChrGrid_Build(&count, out, 3, in.data(), &filled, custom);
    EXPECT_EQ(custom[0].id, 1234);
    EXPECT_EQ(filled, -1);
}

int NotSeven(int, int id) { return id != 7; }

// The candidates in order are 5 (cell 1), 8 (cell 3) and 7 (cell 4). The second 5 and the last 8
// are repeats, so each fighter has the same chance however many cells show it, and the reported
// cell is the first one. Fighter 9 is not listed because its cell's own id is 162. With NotSeven
// two candidates remain, and answer 1 still means 8.
TEST_F(ChrGridTest, RandomListsEachFighterOnceWithItsFirstCell) {
    const std::vector<ChrGridCell> grid = {Plain(161), Plain(5),          Plain(163),         Forms({5, 8, 164}),
                                           Plain(7),   Forms({162, 9}),   Plain(-1),          Plain(8)};
    struct Case {
        int answer, (*eligible)(int, int);
        int wantCount, wantId, wantCell;
    };
    const Case kCases[] = {{0, nullptr, 3, 5, 1}, {1, nullptr, 3, 8, 3}, {2, nullptr, 3, 7, 4}, {1, NotSeven, 2, 8, 3}};
    for (const Case &k : kCases) {
        sRolls = {};
        sRolls.answer = k.answer;
        s32 cell = -1;
        EXPECT_EQ(ChrGrid_Random(grid.data(), static_cast<int>(grid.size()), 0, k.eligible, &cell), k.wantId);
        EXPECT_EQ(cell, k.wantCell);
        EXPECT_EQ(sRolls.counts, std::vector<int>{k.wantCount});
    }
    const std::vector<ChrGridCell> none = {Plain(161), Plain(164), Forms({163, 300})};
    // With no candidate the result is -1 and the caller's cell must stay untouched, hence the
    // marker 42.
    s32 cell = 42;
    EXPECT_EQ(ChrGrid_Random(none.data(), 3, 1, nullptr, &cell), -1);
    EXPECT_EQ(cell, 42);
}

TEST_F(ChrGridTest, SeedSwitchEvenEmptyPicksWithTheGameGenerator) {
    const std::vector<ChrGridCell> grid = Row({3, 4, 5, 6, 7});
    Test_SetSwitches({"QOR_SEED="});
    for (u32 seed : {1u, 99u, 4242u}) {
        // Seeding twice with the same value makes the pick repeat the draw taken here. The ids run
        // from 3 to 7, so draw r means cell r and fighter 3 + r.
        Rand_Seed(seed);
        const u32 r = Rand_Range(5);
        Rand_Seed(seed);
        s32 cell = -1;
        EXPECT_EQ(ChrGrid_Random(grid.data(), 5, 0, nullptr, &cell), static_cast<s32>(3 + r));
        EXPECT_EQ(cell, static_cast<s32>(r));
    }
    // An empty log shows that the scripted roll was bypassed while the switch was set.
    EXPECT_TRUE(sRolls.counts.empty());
}

std::vector<ChrGridCell> Cells(const std::vector<s32> &ids) {
    std::vector<ChrGridCell> v;
    for (s32 id : ids) v.push_back(Plain(id));
    return v;
}

TEST_F(ChrGridTest, SidewaysMovesStopAtRestableCellsOrReturnZero) {
    struct Case {
        std::vector<s32> row;
        s32 col;
        int right, wantRight, left, wantLeft;
    };
    // In the second row a move right from column 0 passes 162 and 164 and rests on 163 in column
    // 3, while a move left wraps to 161 in column 6. Id 250 is passed over like the fillers. When
    // only the cursor's own cell qualifies, the move returns 0 and the column stays.
    const Case kCases[] = {
        {{162, 164, 5, 162, 250, 164, 162}, 2, 0, 2, 0, 2},     // only the cursor's own cell
        {{1, 162, 164, 163, 250, 170, 161}, 0, 1, 3, 1, 6},     // 163 and 161 are resting places
        {{1, 162, 164, 162, 250, 249, 162}, 5, 1, 0, 1, 0},     // wrapping both ways
    };
    for (const Case &k : kCases) {
        const auto cells = Cells(k.row);
        s32 col = k.col;
        EXPECT_EQ(ChrGrid_MoveRight(cells.data(), &col, 0), k.right);
        EXPECT_EQ(col, k.wantRight);
        col = k.col;
        EXPECT_EQ(ChrGrid_MoveLeft(cells.data(), &col, 0), k.left);
        EXPECT_EQ(col, k.wantLeft);
    }
}

// A vertical move enters the next row at the same column and slides right from there until a cell
// can be rested on; a row with none is passed over. The starting cell itself need not be restable,
// as the first two moves show.
TEST_F(ChrGridTest, VerticalMovesWrapAndSlideRight) {
    const auto cells = Cells({
        1,   2,   162, 164, 162, 6,   7,    // row 0
        8,   162, 162, 162, 162, 162, 162,  // row 1
        162, 162, 162, 164, 164, 164, 164,  // row 2: nothing to rest on
    });
    s32 col = 3, row = 1;
    EXPECT_EQ(ChrGrid_MoveDown(cells.data(), &col, &row, 3), 1);  // row 2 fails, wraps to row 0
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 5);  // slid right past 162
    col = 2, row = 2;
    EXPECT_EQ(ChrGrid_MoveDown(cells.data(), &col, &row, 3), 1);  // last row wraps down, past 162s
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 5);
    col = 0, row = 0;
    EXPECT_EQ(ChrGrid_MoveUp(cells.data(), &col, &row, 3), 1);  // up wraps to the last row, then row 1
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 0);
    col = 1, row = 1;
    EXPECT_EQ(ChrGrid_MoveUp(cells.data(), &col, &row, 3), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 1);
}

// The search has to end when nothing qualifies, and a failed move must leave column and row as
// they were. 21 cells make three fighter rows and 18 ids three stage rows, so the cursor (4, 1) is
// valid in both grids.
TEST_F(ChrGridTest, MovesWithoutRestableCellsEndAfterOneCycle) {
    const auto cells = Cells(std::vector<s32>(21, 162));
    s32 col = 4, row = 1;
    EXPECT_EQ(ChrGrid_MoveDown(cells.data(), &col, &row, 3), 0);
    EXPECT_EQ(ChrGrid_MoveUp(cells.data(), &col, &row, 3), 0);
    EXPECT_EQ(ChrGrid_FixCursor(cells.data(), &col, &row, 3), 0);
    EXPECT_EQ(col, 4);
    EXPECT_EQ(row, 1);
    const std::vector<s32> stages(18, kStgLocked);
    EXPECT_EQ(StgGrid_MoveDown(stages.data(), &col, &row, 3), 0);
    EXPECT_EQ(StgGrid_MoveUp(stages.data(), &col, &row, 3), 0);
    EXPECT_EQ(row, 1);
}

TEST_F(ChrGridTest, FixCursorLeavesFightersAndMovesOffSpecialCells) {
    const auto cells = Cells({
        164, 162, 164, 3,   162, 161, 162,  // row 0
        164, 164, 164, 164, 164, 164, 164,  // row 1
        162, 162, 9,   162, 162, 162, 162,  // row 2
    });
    struct Case {
        s32 col, row;
        int ret;
        s32 wantCol, wantRow;
    };
    // The sideways moves may rest on 161, but FixCursor does not accept it: from column 5 it
    // passes 162, wraps over 164, 162 and 164, and stops at fighter 3 in column 3.
    static constexpr Case kCases[] = {
        {3, 0, 1, 3, 0},  // a fighter stays
        {0, 0, 1, 3, 0},  // along the row
        {5, 0, 1, 3, 0},  // 161 is moved off too, wrapping along the row
        {2, 1, 1, 2, 2},  // row 1 fails: down to row 2's cell
    };
    for (const Case &k : kCases) {
        s32 col = k.col, row = k.row;
        EXPECT_EQ(ChrGrid_FixCursor(cells.data(), &col, &row, 3), k.ret);
        EXPECT_EQ(col, k.wantCol) << k.col << "," << k.row;
        EXPECT_EQ(row, k.wantRow) << k.col << "," << k.row;
    }
}

// The valid indexes are 0, 2 and 5. Stepping back from 0 skips 161 at index 6 and lands on 5, so
// 161 is no form even though a cursor can rest on it. A list with a single form returns 0 and
// keeps its index.
TEST_F(ChrGridTest, FormStepsSkipSpecialIdsAndWrap) {
    const s32 forms[7] = {10, 162, 11, 164, 164, 12, 161};
    struct Case {
        s32 from;
        int next;
        s32 wantNext;
        int prev;
        s32 wantPrev;
    };
    static constexpr Case kCases[] = {{0, 1, 2, 1, 5}, {2, 1, 5, 1, 0}, {5, 1, 0, 1, 2}};
    for (const Case &k : kCases) {
        s32 i = k.from;
        EXPECT_EQ(ChrGrid_NextForm(forms, &i), k.next);
        EXPECT_EQ(i, k.wantNext);
        i = k.from;
        EXPECT_EQ(ChrGrid_PrevForm(forms, &i), k.prev);
        EXPECT_EQ(i, k.wantPrev);
    }
    const s32 single[7] = {10, 164, 164, 164, 164, 164, 164};
    s32 i = 0;
    EXPECT_EQ(ChrGrid_NextForm(single, &i), 0);
    EXPECT_EQ(ChrGrid_PrevForm(single, &i), 0);
    EXPECT_EQ(i, 0);
}

// Registers 99 as the only added stage. The count and the first entry are globals that outlive a
// test, so both are saved and restored.
class StgGridTest : public MenuTablesTest {
protected:
    void SetUp() override {
        MenuTablesTest::SetUp();
        savedCount = gPortExtraStageCount;
        savedFirst = gPortExtraStages[0];
        gPortExtraStageCount = 1;
        gPortExtraStages[0] = 99;
    }
    void TearDown() override {
        gPortExtraStageCount = savedCount;
        gPortExtraStages[0] = savedFirst;
        MenuTablesTest::TearDown();
    }
    int savedCount = 0, savedFirst = 0;
};

// The function takes an index into the list, not an id. 36 to 38 are refused in the middle of the
// range, and 99 passes only because the fixture added it; 100 does not.
TEST_F(StgGridTest, SelectableStages) {
    const s32 ids[] = {-1, 0, 35, 36, 37, 38, 39, 98, 99, 100};
    const int want[] = {0, 1, 1, 0, 0, 0, 1, 1, 1, 0};
    for (int i = 0; i < 10; i++) EXPECT_EQ(StgGrid_IsSelectable(ids, i), want[i]) << ids[i];
}

// Column 6 is an extra position past the six stages and has no entry in ids, where index 6 is
// already row 1's first stage. Moving right from 5 reaches it and moving on returns to 0. In a row
// without stages, every move ends there.
TEST_F(StgGridTest, SidewaysMovesAndTheExtraPosition) {
    const s32 ids[12] = {
        1, 36, 3,  4,  36, 6,   // row 0
        36, 36, 36, 36, 36, 36, // row 1
    };
    struct Case {
        int row;
        s32 col;
        bool right;
        s32 want;
    };
    static constexpr Case kCases[] = {
        {0, 5, true, 6},  {0, 6, true, 0},  {0, 0, true, 2}, {0, 3, true, 5},  {0, 4, true, 5},
        {0, 0, false, 6}, {0, 2, false, 0}, {0, 6, false, 5}, {0, 5, false, 3},
        {1, 6, true, 6},  {1, 2, true, 6},  {1, 3, false, 6},
    };
    for (const Case &k : kCases) {
        s32 col = k.col;
        if (k.right) StgGrid_MoveRight(ids, &col, k.row);
        else StgGrid_MoveLeft(ids, &col, k.row);
        EXPECT_EQ(col, k.want) << "row " << k.row << " col " << k.col << (k.right ? " right" : " left");
    }
    // The wrapping variant leaves out the extra position: from column 5 it goes straight to 0.
    // Without a stage in the row it returns 0 and keeps the column.
    s32 col = 5;
    EXPECT_EQ(StgGrid_MoveRightWrap(ids, &col, 0), 1);
    EXPECT_EQ(col, 0);
    col = 2;
    EXPECT_EQ(StgGrid_MoveRightWrap(ids, &col, 1), 0);
    EXPECT_EQ(col, 2);
}

TEST_F(StgGridTest, VerticalMovesSkipRowsWithoutStages) {
    const s32 ids[18] = {
        36, 36, 5,  36, 36, 36,  // row 0
        36, 36, 36, 36, 36, 36,  // row 1
        36, 36, 36, 36, 36, 9,   // row 2
    };
    s32 col = 3, row = 0;
    EXPECT_EQ(StgGrid_MoveDown(ids, &col, &row, 3), 1);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 5);
    EXPECT_EQ(StgGrid_MoveDown(ids, &col, &row, 3), 1);  // wraps; slides right past 5 to column 2
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 2);
    // Up from row 0 wraps to row 2, then slides right from column 2 to the 9 in column 5.
    EXPECT_EQ(StgGrid_MoveUp(ids, &col, &row, 3), 1);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 5);
}

TEST_F(StgGridTest, UnlocksLockStagesAndVersusHidesTheTwoSpecials) {
    // The save holds one 64-bit word, so added stage 99 uses bit 99 & 63 = 35. Stages 39 and 98
    // pass although their bits are clear.
    save.stageBits = (1ull << 4) | (1ull << 7) | (1ull << (99 & 63));
    const s32 in[] = {35, 39, 98, 4, 27, 7, 8, 36, 38, 99, 100};
    const s32 outside[] = {35, 39, 98, 4, 36, 7, 36, 36, 36, 99, 36};
    // Only one entry differs from the list above: the unlocked 4 turns into 37. Stage 27 is locked
    // in this save and so is 36 in both.
    const s32 versus[] = {35, 39, 98, 37, 36, 7, 36, 36, 36, 99, 36};
    s32 ids[11];
    std::copy(std::begin(in), std::end(in), ids);
    StgGrid_ApplyUnlocks(11, ids);
    EXPECT_EQ(std::vector<s32>(ids, ids + 11), std::vector<s32>(outside, outside + 11));
    progress.mode = 40;
    // The unlocks are applied in place, so the second run needs a fresh copy.
    std::copy(std::begin(in), std::end(in), ids);
    StgGrid_ApplyUnlocks(11, ids);
    EXPECT_EQ(std::vector<s32>(ids, ids + 11), std::vector<s32>(versus, versus + 11));
}

TEST_F(StgGridTest, MusicListsAreCleanedAndDrawn) {
    // Repeats and ids above 226 are dropped. With a last argument of 1, 24 is kept but moved to
    // the end; with 0, as in the next list, it is removed, and the other entries keep their order.
    s32 list[8] = {3, 24, 3, 227, 5};
    ASSERT_EQ(Krv_BgmNormalize(5, list, 1), 3);
    EXPECT_EQ(std::vector<s32>(list, list + 3), (std::vector<s32>{3, 5, 24}));
    s32 dirty[8] = {-1, 25, 226, 0, 226, 24, 300};
    ASSERT_EQ(Krv_BgmNormalize(7, dirty, 0), 2);
    EXPECT_EQ(dirty[0], 226);
    EXPECT_EQ(dirty[1], 0);

    // 24 is never returned as a track itself. A list with nothing else, or an empty one, gives 0.
    const s32 withRandom[] = {7, 9, 24};
    Rand_Seed(5);
    for (int i = 0; i < 64; i++) {
        const int t = Krv_BgmRandom(3, withRandom);
        EXPECT_TRUE(t == 7 || t == 9) << t;
    }
    const s32 onlyRandom[] = {24};
    EXPECT_EQ(Krv_BgmRandom(1, onlyRandom), 0);
    EXPECT_EQ(Krv_BgmRandom(0, onlyRandom), 0);
    const s32 plain[] = {11, 12};
    Rand_Seed(77);
    const u32 r = Rand_Range(2);
    Rand_Seed(77);
    EXPECT_EQ(Krv_BgmRandom(2, plain), plain[r]);

    s32 options[] = {24, 3, 24};
    EXPECT_EQ(BgmList_ApplyUnlocks(3, options), 3);
    EXPECT_EQ(options[0], 24);
    // Mode 62 swaps each 24 for 25 in place; the count stays 3 either way.
    progress.mode = 62;
    EXPECT_EQ(BgmList_ApplyUnlocks(3, options), 3);
    EXPECT_EQ(std::vector<s32>(options, options + 3), (std::vector<s32>{25, 3, 25}));
}

}  // namespace
