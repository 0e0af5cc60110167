// Saving on leaving a menu family, over the real memory-card flow and the emulated card (the
// message box and the player's answers are recording fakes): nothing unsaved never starts the
// flow; a save steps the flow frame by frame until its callback ends the wait, the card then
// holds the save image and Term clears the unsaved mark; a card that refuses the save also ends
// the wait but keeps the mark.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/collection/save_on_leave.h"
#include "menu/core/progress.h"
#include "port/console/memory_card.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/mccard.h"
#include "sys/mcflow.h"
#include "sys/save.h"

namespace {

struct World {
    int answer = 1;       // every question: 1 yes (after a failure: give up), -2 no
    u32 pressed = 0x200;  // confirm held
    int closing = 0;
    ProgressReplaySlot slots[7];
    s32 replayMenu = 0;
};
World w;
ViewProgress sProgress;

void NoInt(int) {}
void Start(int cmd) {
    if (cmd == 1) w.closing = 1;
}
int Input(int) { return w.answer; }
int IsOpen() { return 1; }
int IsClosed() { return w.closing; }
u32 Pressed(int) { return w.pressed; }
int PlaySe(int, int) { return 0; }
void UiSaving(s32) {}
void UiNotice(const char *) {}
int NetActive() { return 0; }
int Setting(const char *, int def) { return def; }
void Nothing() {}
s32 BaseFile() { return 449; }
s32 *Flags() { return &sProgress.flags; }
s32 *ReplayMenu() { return &w.replayMenu; }
ProgressReplaySlot *Slots() { return w.slots; }
GAddr LoadFile(int) { return Heap_Alloc(64, 32, 0, kHeapAny); }
// The flow's resource: entries 1 and 2 are the game-save and replay icons.
GAddr Unpack(GAddr, u32 *size) {
    const u32 gameAt = 16, replayAt = gameAt + kMcGameIconSize, total = replayAt + kMcReplayIconSize;
    const GAddr a = Heap_Alloc(static_cast<int>(total), 32, 0, kHeapAny);
    u8 *p = Port_Ptr<u8>(a);
    memset(p, 0, total);
    const u32 table[3] = {0, gameAt, replayAt};
    memcpy(p, table, sizeof table);
    *size = total;
    return a;
}
GAddr ReplayBuffer(s32 *size) {
    if (size) *size = 0;
    return 0;
}
s32 ReplayLoad(GAddr, s32) { return 0; }

const McFlowNeighbours kFake = {
    NoInt,   NoInt,   NoInt,      NoInt,  NoInt,   Start,    Input,        NoInt,
    IsOpen,  IsClosed, Pressed,   PlaySe, UiSaving, UiNotice, NetActive,   Setting,
    Nothing, Nothing, Nothing,    BaseFile, Flags,  ReplayMenu, Slots,     LoadFile,
    Unpack,  ReplayBuffer, ReplayLoad, Nothing,
};

class DcSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        card = Test_TempDir("dc-save") + "/saves";
        setenv("QOR_SAVES", card.c_str(), 1);
        card += "/card1";
        Port_EnvResetForTest();
        Port_McResetForTest();
        McCard_ResetForTest();
        McFlow_ResetForTest();
        DcSave_ResetForTest();
        w = World{};
        savedProgress = gProgress;
        memset(&sProgress, 0, sizeof sProgress);
        gProgress.set(&sProgress);
        McFlow_SetNeighboursForTest(&kFake);
        Save_Init();
        McCard_Init();
        DcSave_Init(0);
        ASSERT_NE(DcSave_Get(), nullptr);
        ASSERT_TRUE(gMcFlow);
    }
    void TearDown() override {
        DcSave_Term();
        Save_DropSessionUnlocks();
        McFlow_SetNeighboursForTest(nullptr);
        McFlow_ResetForTest();
        Port_McResetForTest();
        Port_McFailForTest(0);
        gProgress = savedProgress;
        Test_ClearSwitches();
    }
    // Steps the save as a menu does, one update a frame, until it reports done; the states seen.
    std::vector<s32> RunToDone() {
        std::vector<s32> states;
        for (int frame = 0; frame < 5000 && !DcSave_IsDone(); frame++) {
            DcSave_Update();
            states.push_back(DcSave_GetState());
        }
        return states;
    }
    std::string GameFile() const { return card + "/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3"; }
    std::string card;
    GamePtr<ViewProgress> savedProgress;
};

TEST_F(DcSaveTest, NothingUnsavedNeverStartsTheFlow) {
    EXPECT_EQ(DcSave_IsDone(), 1);
    EXPECT_EQ(DcSave_IsStarted(), 0);
    EXPECT_EQ(DcSave_GetState(), 0);
    DcSave_Update();  // menus step it every frame all the same
    EXPECT_EQ(DcSave_GetState(), 0);
    EXPECT_EQ(gMcFlow->state, 0);
    DcSave_Term();
    EXPECT_FALSE(Test_FileExists(GameFile()));
}

TEST_F(DcSaveTest, SaveStepsTheFlowUntilItsCallbackAndClearsTheMark) {
    sProgress.flags |= kProgressUnsaved;
    gSaveData->money = 4321;
    EXPECT_EQ(DcSave_IsDone(), 1);  // before Start
    DcSave_Start();
    EXPECT_NE(DcSave_IsStarted(), 0);
    EXPECT_EQ(DcSave_IsDone(), 0);
    const std::vector<s32> states = RunToDone();
    ASSERT_FALSE(states.empty());
    EXPECT_NE(DcSave_IsDone(), 0);
    // Each update followed the flow: busy states until the last, which is the flow's end.
    for (size_t i = 0; i + 1 < states.size(); i++) EXPECT_NE(states[i], 0) << i;
    EXPECT_EQ(DcSave_GetState(), gMcFlow->state);
    const std::string onCard = Test_ReadFile(GameFile());
    ASSERT_EQ(onCard.size(), 16384u);
    EXPECT_EQ(McCard_GameSaveValid(reinterpret_cast<const u8 *>(onCard.data()), 16384), 1);
    EXPECT_EQ(memcmp(onCard.data(), gSaveData.get(), 16384), 0);
    EXPECT_NE(sProgress.flags & kProgressUnsaved, 0);  // still set until the menu ends
    DcSave_Term();
    EXPECT_EQ(sProgress.flags & kProgressUnsaved, 0);
    EXPECT_EQ(DcSave_Get(), nullptr);
}

TEST_F(DcSaveTest, ARefusedSaveEndsTheWaitAndKeepsTheMark) {
    sProgress.flags |= kProgressUnsaved;
    Port_McFailForTest(1);  // the card refuses the save's folder
    w.answer = 1;           // and the player gives up saving
    DcSave_Start();
    RunToDone();
    EXPECT_NE(DcSave_IsDone(), 0);
    EXPECT_EQ(DcSave_Get()->flags & kDcSaveOk, 0);
    EXPECT_FALSE(Test_FileExists(GameFile()));
    DcSave_Term();
    EXPECT_NE(sProgress.flags & kProgressUnsaved, 0);
}

TEST_F(DcSaveTest, StartTwiceStartsOnce) {
    sProgress.flags |= kProgressUnsaved;
    DcSave_Start();
    DcSave_Update();
    const s32 state = gMcFlow->state;
    DcSave_Start();  // a second Start would restart the flow from its first step
    EXPECT_EQ(gMcFlow->state, state);
}
}  // namespace
