// The lesson menu over the generated training archive and recording neighbours: from the top menu
// through a class and a lesson's pages to the question and the battle hand-over; back from the
// battle to the clear screen; the tutors' lines after a class's or the course's last lesson; a
// cleared lesson read again; a damaged lesson table.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/core/menu_win.h"
#include "menu/story/training.h"
#include "support/test_support.h"
#include "support/train_files.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

struct World {
    std::vector<std::string> calls;
    u32 rand = 0;
    int voiceStat = 3;  // playing
};
World w;

void Note(const std::string &s) { w.calls.push_back(s); }
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void Se(int bank, int id) { Note("se " + std::to_string(bank) + " " + std::to_string(id)); }
void Voice(GAddr, int base, int line) {
    Note("tutor " + std::string(base == 34749 ? "0" : "1") + " line " + std::to_string(line));
}
int VoiceStat() { return w.voiceStat; }
u32 Rand(u32 n) { return w.rand % n; }
GAddr Request(int id, GAddr, int) { return Note("picture " + std::to_string(id)), 0; }
int FileIdle() { return 1; }
const TrainNeighbours kFake = {ClipGoto, GotoLabel, Se, Voice, VoiceStat, Rand, Request, FileIdle};

constexpr u32 kDown = 0x4, kUp = 0x8, kConfirm = 0x200, kCancel = 0x400;

SaveData sSave;

s32 ClearWord(int cls) {
    s32 v;
    std::memcpy(&v, reinterpret_cast<const u8 *>(&sSave) + kTrainClearedOffset + 4 * cls, 4);
    return v;
}

bool Has(const std::vector<std::string> &calls, const std::string &s) {
    for (const std::string &c : calls)
        if (c == s) return true;
    return false;
}

class TrainingMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        MenuWin_ResetForTest();
        Progress_ResetForTest();
        Progress_Init();
        Battle_ClearWork();
        Train_SetNeighboursForTest(&kFake);
        w = World{};
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        std::memset(gPad, 0, sizeof gPad);
    }
    void TearDown() override {
        if (gTrain.get()) Train_Term();
        FreeArchive();
        Train_SetNeighboursForTest(nullptr);
        Train_SetScreensForTest(nullptr);
        gSaveData = GamePtr<SaveData>();
        Progress_ResetForTest();
    }
    static void LoadArchive(const std::string &arc) {
        const GAddr a = Heap_Alloc(static_cast<int>(arc.size()), 64, 0, kHeapAny);
        ASSERT_NE(a, 0u);
        std::memcpy(Port_Ptr<u8>(a), arc.data(), arc.size());
        MenuArc_Handle(6) = a;
    }
    static void FreeArchive() {
        if (MenuArc_Handle(6)) Heap_Free(MenuArc_Handle(6));
        MenuArc_Handle(6) = 0;
    }
    // Opens the menu on the generated course: its first frame, then the clip is ready.
    Train *Open(const std::string &arc = trainfile::TrainArchive()) {
        LoadArchive(arc);
        EXPECT_EQ(Train_Init(1), 1);
        Train *t = gTrain.get();
        t->flash->flags |= kFlashInput;
        Frame();
        return t;
    }
    std::vector<std::string> Frame(u32 pressed = 0, u32 repeat = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat;
        w.calls.clear();
        Train_Update();
        Train_Input();
        Train_UpdateImage();
        return w.calls;
    }
};

// Top menu, lessons, class 0, its first lesson: the tutor's introduction, two pages, the question,
// then the battle: lesson 10 sets up its own battle on stage 12 with fighters 4 and 9.
TEST_F(TrainingMenuTest, FromTheTopMenuThroughALessonToItsBattle) {
    Train *t = Open();
    EXPECT_EQ(t->level, kTrainLevelTop);
    EXPECT_TRUE(Has(Frame(), "tutor 0 line 0"));  // the clip is ready: the welcome
    EXPECT_EQ(Train_HandFlags(), 0);
    w.voiceStat = kTrainVoiceEnded;
    EXPECT_TRUE(Has(Frame(), "tutor 0 line 1"));
    EXPECT_TRUE(Has(Frame(), "tutor 0 line 2"));  // free training described
    w.voiceStat = 3;
    EXPECT_EQ(Frame(0, kDown), (std::vector<std::string>{"mc_menu_plate_1 fl_off_start", "mc_menu_plate_2 fl_on_start",
                                                         "se 1 0", "tutor 0 line 3"}));
    EXPECT_EQ(Frame(kConfirm), (std::vector<std::string>{"fl_class_in", "tutor 1 line 0", "se 1 1"}));
    EXPECT_EQ(t->level, kTrainLevelClass);
    const auto cls = Frame(kConfirm);
    EXPECT_EQ(t->level, kTrainLevelList);
    EXPECT_TRUE(Has(cls, "mc_menu_plate_2_1 fl_on_start"));
    EXPECT_TRUE(Has(cls, "tutor 1 line 9"));
    w.rand = 2;
    const auto chosen = Frame(kConfirm);
    EXPECT_EQ(t->level, kTrainLevelIntro);
    EXPECT_TRUE(Has(chosen, "tutor 1 line 55"));
    EXPECT_EQ(t->pose[1], 1);
    // The introduction ends: the first page, its picture asked for.
    w.voiceStat = kTrainVoiceEnded;
    Frame();
    EXPECT_EQ(t->level, kTrainLevelPages);
    EXPECT_EQ(t->voiceLine, 100);
    EXPECT_EQ(t->pageNum, 2);
    EXPECT_TRUE(Has(w.calls, "picture 1126"));
    EXPECT_TRUE(Has(Frame(kConfirm), "se 2 41"));
    EXPECT_EQ(t->voiceLine, 101);
    // After the last page the first confirm only asks the question; the second leaves.
    Frame(kConfirm);
    EXPECT_EQ(t->voiceLine, kTrainLineQuestion);
    EXPECT_EQ(t->flags & kTrainMenuLeaving, 0);
    Frame(kConfirm);
    EXPECT_NE(t->flags & kTrainMenuLeaving, 0);
    EXPECT_EQ(t->result, 1);
    EXPECT_EQ(Train_HandFlags(), kTrainFlagNewLesson);
    EXPECT_EQ(Train_HandCursor()[0], 1);
    EXPECT_EQ(Train_HandCursor()[1], 0);
    EXPECT_EQ(Train_HandCursor()[2], 0);
    ASSERT_EQ(Train_Leave(&t->tbl, &t->lists, 0, 0), 1);
    EXPECT_EQ(Battle_GetMode(), 5);
    EXPECT_EQ(Battle_GetStartStage(), 12);
    EXPECT_EQ(BattleSide_Get(1)->members[0].chara, 9);
    EXPECT_EQ(Train_HandFlags(), kTrainFlagNewLesson | kTrainFlagBattle | kTrainFlagIndex);
    EXPECT_EQ(ClearWord(0), 0);  // nothing is marked before the battle
}

// Back from the battle of a lesson not cleared yet: the clear screen marks row 0 of class 0, the
// tutor says 57, and the list comes back on the next row.
TEST_F(TrainingMenuTest, BackFromAFirstLessonBattleTheClearScreenMarksTheRow) {
    Train_HandFlags() = kTrainFlagNewLesson | kTrainFlagBattle | kTrainFlagIndex;
    const s32 cursor[5] = {1, 0, 0, 0, 0};
    std::memcpy(Train_HandCursor(), cursor, sizeof cursor);
    Train *t = Open();
    EXPECT_EQ(t->level, kTrainLevelClear);
    EXPECT_TRUE(Has(Frame(), "tutor 1 line 57"));
    EXPECT_EQ(Train_HandFlags(), 0);
    EXPECT_EQ(ClearWord(0), 1);  // marked on the clear screen's first frame
    w.voiceStat = kTrainVoiceEnded;
    const auto done = Frame();
    EXPECT_EQ(t->level, kTrainLevelList);
    EXPECT_TRUE(Has(done, "fl_clear_out"));
    EXPECT_TRUE(Has(done, "tutor 1 line 21"));  // the next row's line
    EXPECT_EQ(t->cur.top + t->cur.row, 1);
    EXPECT_EQ(ClearWord(0), 1);
}

// Reading the last lesson of a class: 58 + class; of the course: then 61 and 62. A lesson read
// again goes back to the list on the next row without the clear screen.
TEST_F(TrainingMenuTest, TheTutorsCongratulateOnAClassAndOnTheCourse) {
    struct Case {
        s32 cls;
        s32 clearedBefore[3];
        std::vector<int> lines;
    };
    const Case cases[] = {
        {1, {0, 1, 0}, {57, 59}},
        {2, {3, 3, 1}, {57, 60, 61, 62}},
        {0, {0, 0, 0}, {57}},
    };
    for (const Case &c : cases) {
        std::memset(&sSave, 0, sizeof sSave);
        for (int k = 0; k < 3; k++)
            std::memcpy(reinterpret_cast<u8 *>(&sSave) + kTrainClearedOffset + 4 * k, &c.clearedBefore[k], 4);
        Train *t = Open();
        t->level = kTrainLevelPages;
        t->sel[1] = c.cls;
        t->cur = {0, 1, 0};  // the class's second, read-only lesson
        t->pageNum = 2;
        t->page = 1;
        std::vector<int> said;
        Frame(kConfirm);
        EXPECT_EQ(t->level, kTrainLevelClear) << c.cls;
        w.voiceStat = kTrainVoiceEnded;
        said.push_back(t->voiceLine);
        for (int guard = 0; guard < 8 && t->level == kTrainLevelClear; guard++) {
            Frame();
            if (t->level == kTrainLevelClear) said.push_back(t->voiceLine);
        }
        EXPECT_EQ(said, c.lines) << c.cls;
        EXPECT_EQ(ClearWord(c.cls), c.clearedBefore[c.cls] | 2) << c.cls;
        EXPECT_EQ(t->cur.row, 1);  // the list's end: the cursor stays on the last row
        // Read again: straight back to the list.
        t->level = kTrainLevelPages;
        t->page = 1;
        const auto again = Frame(kConfirm);
        EXPECT_EQ(t->level, kTrainLevelList) << c.cls;
        EXPECT_TRUE(Has(again, "fl_ss_view_out")) << c.cls;
        Train_Term();
        FreeArchive();
        w = World{};
    }
}

// Backing out: the page view to the list, the list to the classes (row remembered), the classes to
// the top menu, the top menu to the farewell and the main menu.
TEST_F(TrainingMenuTest, CancelStepsBackOneLevelAtATime) {
    Train *t = Open();
    Frame();
    Frame(kConfirm, 0);  // free training highlighted: confirm leaves for the fighter select
    EXPECT_EQ(t->result, 45);
    EXPECT_EQ(Train_HandFlags(), kTrainFlagFree);
    Train_Term();
    FreeArchive();

    t = Open();
    Frame();
    Frame(0, kDown);
    Frame(kConfirm);
    Frame(0, kDown);  // class 1
    Frame(kConfirm);
    Frame(0, kDown);  // its second lesson
    EXPECT_EQ(t->cur.row, 1);
    Frame(kConfirm);
    w.voiceStat = kTrainVoiceEnded;
    Frame();
    ASSERT_EQ(t->level, kTrainLevelPages);
    EXPECT_TRUE(Has(Frame(kCancel), "fl_ss_view_out"));
    EXPECT_EQ(t->level, kTrainLevelList);
    Frame(kCancel);
    EXPECT_EQ(t->level, kTrainLevelClass);
    EXPECT_EQ(t->saved[1], 1);
    Frame(kCancel);
    EXPECT_EQ(t->level, kTrainLevelTop);
    EXPECT_TRUE(Has(Frame(kCancel), "tutor 0 line 6"));
    EXPECT_EQ(t->result, 0);
    EXPECT_NE(t->flags & kTrainMenuLeaving, 0);
}

// A damaged lesson table: one "qor:" line, the family goes to the main menu, the save is as it was.
TEST_F(TrainingMenuTest, ADamagedLessonTableLeavesForTheMainMenu) {
    trainfile::Bytes table = trainfile::LessonTable(trainfile::Course());
    const u32 bad = 0x7FFFFFF0u;
    std::memcpy(table.data() + 4, &bad, 4);  // the skip list far outside the block
    static std::string sArc;
    sArc = trainfile::TrainArchive(table);
    static SaveData before;
    reinterpret_cast<u8 *>(&sSave)[0] = 0x5A;
    before = sSave;
    static int sLoads;
    sLoads = 0;
    auto load = []() -> GAddr {
        sLoads++;
        LoadArchive(sArc);
        return MenuArc_Handle(6);
    };
    auto nop = []() {};
    auto free = []() { FreeArchive(); };
    const TrainScreens screens = {Train_Run, [](int) { return 0; }, [](int) {}, nop, load, free, nop};
    Train_SetScreensForTest(&screens);
    gProgress->mode = 44;
    testing::internal::CaptureStderr();
    EXPECT_EQ(TrainMode_Main(), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gProgress->mode, 4);
    EXPECT_EQ(sLoads, 1);
    EXPECT_EQ(MenuArc_Handle(6), 0u);
    EXPECT_EQ(gTrain.get(), nullptr);
    size_t lines = 0;
    for (size_t at = err.find("qor:"); at != std::string::npos; at = err.find("qor:", at + 1)) lines++;
    EXPECT_EQ(lines, 1u) << err;
    EXPECT_NE(err.find("lesson menu"), std::string::npos) << err;
    EXPECT_EQ(std::memcmp(&sSave, &before, sizeof sSave), 0);
}

}  // namespace
