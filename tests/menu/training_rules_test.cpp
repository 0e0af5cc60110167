// Training's lesson table and lists, cleared marks, the clear screen's tutor lines, the scroll
// restored after a battle and the lesson battles the menu sets up.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "menu/core/progress.h"
#include "menu/story/training.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {

SaveData sSave;

// A table block: header, lesson records, skip list, no-picture list.
struct Table {
    std::vector<u8> bytes;
    TrainTable tbl;
    TrainLists lists;
};
TrainLesson Rec(u16 id, u8 pages, u8 flags, s32 first, s32 voice = 0) {
    TrainLesson r = {};
    r.id = id;
    r.pageNum = pages;
    r.flags = flags;
    r.firstPage = first;
    r.voice = voice;
    return r;
}
std::vector<u8> Block(const std::vector<TrainLesson> &recs, const std::vector<s32> &skip) {
    const u32 lessonsAt = 12;
    const u32 skipAt = lessonsAt + static_cast<u32>(recs.size() * sizeof(TrainLesson));
    const u32 noImageAt = skipAt + 16 + static_cast<u32>(skip.size() * 4);
    std::vector<u8> b(noImageAt + 16);
    const u32 head[3] = {lessonsAt, skipAt, noImageAt};
    std::memcpy(b.data(), head, sizeof head);
    std::memcpy(b.data() + lessonsAt, recs.data(), recs.size() * sizeof(TrainLesson));
    const s32 n = static_cast<s32>(skip.size());
    std::memcpy(b.data() + skipAt, &n, 4);
    if (n) std::memcpy(b.data() + skipAt + 16, skip.data(), skip.size() * 4);
    return b;
}
// Class 0: `rows0` rows from record 0; class 1 from record 13; class 2 from record 24.
std::vector<TrainLesson> Course(int rows0, int rows1, int rows2) {
    std::vector<TrainLesson> recs(38);
    const int first[3] = {0, 13, 24}, rows[3] = {rows0, rows1, rows2};
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < rows[c]; r++) {
            const bool last = r == rows[c] - 1;
            recs[first[c] + r] = Rec(static_cast<u16>(first[c] + r + 1), 2, last ? kLessonLastOfClass : 0,
                                     100 * (first[c] + r), 200 + r);
        }
    return recs;
}
void Load(Table &t, const std::vector<u8> &b) {
    t.bytes = b;
    ASSERT_EQ(Train_ReadTable(t.bytes.data(), static_cast<u32>(t.bytes.size()), &t.tbl), 1);
    Train_BuildLists(&t.tbl, &t.lists);
}

class TrainingRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Progress_ResetForTest();
        Progress_Init();
        Battle_ClearWork();
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
    }
    void TearDown() override {
        gSaveData = GamePtr<SaveData>();
        Progress_ResetForTest();
    }
};

TEST_F(TrainingRulesTest, ListsDropSkippedPagesAndEmptyLessons) {
    std::vector<TrainLesson> recs = Course(4, 2, 1);
    recs[1].firstPage = 500;  // both pages skipped: the lesson is dropped
    recs[2].pageNum = 200;    // more pages than a row holds
    Table t;
    Load(t, Block(recs, {500, 501, 201}));
    EXPECT_EQ(t.lists.count[0], 3);
    EXPECT_EQ(t.lists.count[1], 2);
    EXPECT_EQ(t.lists.count[2], 1);
    EXPECT_EQ(t.lists.nameLine[0][1], 3);
    EXPECT_EQ(t.lists.pageCount[0][1], kTrainMaxPages);
    EXPECT_EQ(t.lists.pages[0][1][0], 200);
    EXPECT_EQ(t.lists.pages[0][1][1], 202);
    EXPECT_EQ(t.lists.voiceTbl[1][1], 201);
    // The class stops after its last record.
    EXPECT_EQ(Train_FindLesson(&t.tbl, &t.lists, 0, 3), nullptr);
    EXPECT_EQ(Train_FindLesson(&t.tbl, &t.lists, 1, 1)->id, 15);
}

// A damaged record whose pages run past the top of the int range lists the pages below it only.
TEST_F(TrainingRulesTest, PagesStopAtTheTopOfTheNumberRange) {
    std::vector<TrainLesson> recs = Course(1, 1, 1);
    recs[0].firstPage = INT32_MAX - 1;
    recs[0].pageNum = 5;
    Table t;
    Load(t, Block(recs, {}));
    ASSERT_EQ(t.lists.count[0], 1);
    EXPECT_EQ(t.lists.pageCount[0][0], 2);
    EXPECT_EQ(t.lists.pages[0][0][1], INT32_MAX);
}

TEST_F(TrainingRulesTest, DamagedTablesAreRefused) {
    const std::vector<u8> good = Block(Course(2, 2, 2), {7});
    TrainTable tbl;
    ASSERT_EQ(Train_ReadTable(good.data(), static_cast<u32>(good.size()), &tbl), 1);
    auto with = [&](int word, u32 v) {
        std::vector<u8> b = good;
        std::memcpy(b.data() + 4 * word, &v, 4);
        return b;
    };
    const u32 size = static_cast<u32>(good.size());
    const std::vector<std::vector<u8>> bad = {with(0, size + 4), with(1, size - 8), with(2, 0xFFFFFFF0u), with(0, 3),
                                              with(2, 14)};  // a list off its word
    for (const std::vector<u8> &b : bad) EXPECT_EQ(Train_ReadTable(b.data(), static_cast<u32>(b.size()), &tbl), 0);
    // A count larger than its block.
    std::vector<u8> b = good;
    u32 skipAt;
    std::memcpy(&skipAt, b.data() + 4, 4);
    const s32 huge = 1 << 20;
    std::memcpy(b.data() + skipAt, &huge, 4);
    EXPECT_EQ(Train_ReadTable(b.data(), static_cast<u32>(b.size()), &tbl), 0);
    EXPECT_EQ(Train_ReadTable(good.data(), 8, &tbl), 0);
}

// Lesson 17 sets up its own battle: mode 5, announcer 7, both fighters at CPU level 15 with item
// 153 in the eighth slot; the index goes to the battle too.
TEST_F(TrainingRulesTest, SpecialLessonBattle) {
    std::vector<TrainLesson> recs = Course(3, 1, 1);
    recs[2] = Rec(17, 2, kLessonOwnBattle | kLessonHandsIndex | kLessonLastOfClass, 40, 9);
    recs[2].stage = 12;
    recs[2].bgm = 6;
    recs[2].chara[0] = 4;
    recs[2].chara[1] = 9;
    Table t;
    Load(t, Block(recs, {}));
    ASSERT_EQ(Train_Leave(&t.tbl, &t.lists, 0, 2), 1);
    EXPECT_EQ(Battle_GetMode(), 5);
    EXPECT_EQ(Battle_GetAnnouncer(), 7);
    EXPECT_EQ(Battle_GetStartStage(), 12);
    EXPECT_EQ(Battle_GetBgm(), 6);
    for (int side = 0; side < 2; side++) {
        const BattleSide *s = BattleSide_Get(side);
        EXPECT_EQ(s->control, side ? 2 : 0);
        EXPECT_EQ(s->members[0].chara, side ? 9 : 4);
        EXPECT_EQ(s->members[0].cpuLevel, 15);
        EXPECT_EQ(s->members[0].items.id[7], 153 + 1);
        EXPECT_EQ(s->members[0].items.id[0], 0);
    }
    EXPECT_EQ(Train_HandFlags(), kTrainFlagBattle | kTrainFlagIndex);
    EXPECT_EQ(Train_HandLesson(), 2);

    s32 cpu, item;
    EXPECT_EQ(Train_SpecialLesson(18, &cpu, &item), 0);
    EXPECT_EQ(cpu, -999);
    EXPECT_EQ(Train_SpecialLesson(27, &cpu, &item), 1);
    EXPECT_EQ(item, 154);
}

// A row whose record the class's searches do not reach sets up no battle.
TEST_F(TrainingRulesTest, RowWithoutARecordSetsUpNoBattle) {
    std::vector<TrainLesson> recs = Course(2, 1, 1);
    recs[1].flags = kLessonOwnBattle | kLessonLastOfClass;
    Table t;
    Load(t, Block(recs, {}));
    // The table lists the row, but the record's id changed under it (damaged data).
    t.lists.nameLine[0][1] = 999;
    EXPECT_EQ(Train_Leave(&t.tbl, &t.lists, 0, 1), 0);
    EXPECT_EQ(Train_Leave(&t.tbl, &t.lists, 0, 14), 0);
    EXPECT_EQ(Train_HandFlags(), 0);
    EXPECT_EQ(Battle_GetMode(), 0);
}

// A lesson battle naming a stage or fighter the game lacks is refused (one line) and sets up
// nothing; a page past the top of the file ids has no picture file.
TEST_F(TrainingRulesTest, LessonBattlesOutsideTheGamesRowsAreRefused) {
    struct Case {
        u8 stage, chara0, chara1;
        int taken;
    };
    const Case cases[] = {{12, 4, 9, 1}, {98, 0, 249, 1}, {99, 4, 9, 0}, {12, 250, 9, 0}, {12, 4, 162, 0}};
    for (const Case &c : cases) {
        Battle_ClearWork();
        Train_HandFlags() = 0;
        std::vector<TrainLesson> recs = Course(1, 1, 1);
        recs[0].flags = kLessonOwnBattle | kLessonHandsIndex | kLessonLastOfClass;
        recs[0].stage = c.stage;
        recs[0].chara[0] = c.chara0;
        recs[0].chara[1] = c.chara1;
        Table t;
        Load(t, Block(recs, {}));
        testing::internal::CaptureStderr();
        EXPECT_EQ(Train_Leave(&t.tbl, &t.lists, 0, 0), c.taken) << int(c.stage);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("qor: lesson 1 names") != std::string::npos, !c.taken) << err;
        EXPECT_EQ(Battle_GetMode(), c.taken ? 5 : 0);
        EXPECT_EQ(Train_HandFlags(), c.taken ? kTrainFlagBattle | kTrainFlagIndex : 0);
    }
    EXPECT_EQ(Train_PictureFile(0), 1026);
    EXPECT_EQ(Train_PictureFile(INT32_MAX - 1026), INT32_MAX);
    EXPECT_EQ(Train_PictureFile(INT32_MAX - 1025), -1);
    EXPECT_EQ(Train_PictureFile(-1), -1);
}

TEST_F(TrainingRulesTest, ClearMarksAndTheTutorsLines) {
    Table t;
    Load(t, Block(Course(2, 2, 1), {}));
    // A first clear sets bit r of the class's word.
    Train_SetCleared(&sSave, 1, 1);
    s32 word;
    std::memcpy(&word, reinterpret_cast<u8 *>(&sSave) + kTrainClearedOffset + 4, 4);
    EXPECT_EQ(word, 2);
    EXPECT_EQ(Train_ClearNextLine(&sSave, &t.lists, 1, kTrainLineCleared), -1);
    // The class's last row adds 58 + class.
    Train_SetCleared(&sSave, 1, 0);
    EXPECT_EQ(Train_ClearNextLine(&sSave, &t.lists, 1, kTrainLineCleared), 59);
    EXPECT_EQ(Train_ClearNextLine(&sSave, &t.lists, 1, 59), -1);
    // The whole course adds 61 and 62.
    for (int c : {0, 2})
        for (int r = 0; r < t.lists.count[c]; r++) Train_SetCleared(&sSave, c, r);
    EXPECT_EQ(Train_ClearNextLine(&sSave, &t.lists, 2, kTrainLineCleared), 60);
    EXPECT_EQ(Train_ClearNextLine(&sSave, &t.lists, 2, 60), kTrainLineCourseDone);
    EXPECT_EQ(Train_ClearNextLine(&sSave, &t.lists, 2, kTrainLineCourseDone), kTrainLineCourseEnd);
    EXPECT_EQ(Train_ClearNextLine(&sSave, &t.lists, 2, kTrainLineCourseEnd), -1);
    // Rows past the word are never marked.
    Train_SetCleared(&sSave, 0, 40);
    Train_SetCleared(&sSave, 3, 0);
    EXPECT_EQ(Train_IsCleared(&sSave, 0, 40), 0);
}

TEST_F(TrainingRulesTest, RestoredScrollNeverStartsAboveTheList) {
    struct Case {
        s32 count, saved, top, row;
    };
    const Case cases[] = {{10, 4, 4, 0}, {10, 8, 7, 1}, {10, 9, 7, 2}, {2, 1, 0, 1}, {1, 0, 0, 0}, {0, 0, 0, 0}};
    for (const Case &c : cases) {
        s32 top = -5, row = -5;
        Train_RestoreScroll(c.count, c.saved, &top, &row);
        EXPECT_EQ(top, c.top) << c.count << " " << c.saved;
        EXPECT_EQ(row, c.row) << c.count << " " << c.saved;
    }
}

TEST_F(TrainingRulesTest, RowMovesScrollThePlatesAtTheEdges) {
    struct Case {
        TrainCursor from;
        s32 count;
        int dir, moved, scroll;
        TrainCursor to;
    };
    const Case cases[] = {
        {{0, 0, 0}, 10, -1, 0, 0, {0, 0, 0}},   // above the first row
        {{0, 1, 0}, 10, +1, 1, 0, {0, 2, 0}},   // inside the plates
        {{0, 2, 0}, 10, +1, 1, +1, {1, 2, 0}},  // past the third plate: scroll, extra = top - 1
        {{4, 0, 0}, 10, -1, 1, -1, {3, 0, 6}},  // above the first plate: extra = top + 3
        {{7, 2, 0}, 10, +1, 0, 0, {7, 2, 0}},   // past the last row
        {{0, 1, 0}, 2, +1, 0, 0, {0, 1, 0}},    // a short list never scrolls
        {{0, 0, 0}, 0, +1, 0, 0, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        TrainCursor cur = c.from;
        int scroll = 9;
        EXPECT_EQ(Train_MoveRow(&cur, c.count, c.dir, &scroll), c.moved) << c.from.top << "," << c.from.row;
        EXPECT_EQ(scroll, c.scroll) << c.from.top << "," << c.from.row;
        EXPECT_EQ(cur.top, c.to.top) << c.from.top << "," << c.from.row;
        EXPECT_EQ(cur.row, c.to.row) << c.from.top << "," << c.from.row;
        EXPECT_EQ(cur.extra, c.to.extra) << c.from.top << "," << c.from.row;
    }
}

TEST_F(TrainingRulesTest, NextRowStopsOnTheLastRow) {
    struct Case {
        TrainCursor from;
        s32 count;
        TrainCursor to;
    };
    const Case cases[] = {
        {{0, 0, 5}, 10, {0, 1, 5}},
        {{2, 2, 0}, 10, {3, 2, 2}},
        {{7, 2, 0}, 10, {7, 2, 0}},
        {{0, 1, 0}, 2, {0, 1, 0}},
        {{0, 0, 0}, 1, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        TrainCursor cur = c.from;
        Train_NextRow(&cur, c.count);
        EXPECT_EQ(cur.top, c.to.top) << c.count << " " << c.from.top;
        EXPECT_EQ(cur.row, c.to.row) << c.count << " " << c.from.top;
        EXPECT_EQ(cur.extra, c.to.extra) << c.count << " " << c.from.top;
    }
}

}  // namespace
