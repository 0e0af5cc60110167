// The story and training family loops with stub screens: where each screen's result leads, the
// ending movie's marks in the save, the archive kept while the loop runs and the scenario fixture
// that starts an episode battle directly.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "menu/story/training.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {

// Each stub answers from its own queue (the last answer repeats) and notes the mode it ran in.
struct World {
    std::vector<int> sel, menu, result, outro, save, lessons, charSel;
    std::vector<std::string> calls;
    int loads = 0, frees = 0;
};
World w;

int Next(std::vector<int> &q) {
    const int r = q.front();
    if (q.size() > 1) q.erase(q.begin());
    return r;
}
int Note(const char *name, std::vector<int> &q) {
    w.calls.push_back(name);
    return Next(q);
}
int Sel(int) { return Note("sel", w.sel); }
int Menu(int) { return Note("menu", w.menu); }
int Result(int) { return Note("result", w.result); }
int Outro(int) { return Note("outro", w.outro); }
int Save(int) { return Note("save", w.save); }
void Ending() { w.calls.push_back("ending"); }
int Watch(int on) {
    w.calls.push_back(on ? "watch on" : "watch off");
    return 0;
}
void Stop() {}
void Bgm(int) {}
GAddr Load() {
    w.loads++;
    return 0x1000;
}
void Free() { w.frees++; }
void Sync() {}
const HistScreens kStubs = {Sel, Menu, Result, Outro, Save, Ending, Watch, Stop, Bgm, Load, Free, Sync};

int Lessons(int) { return Note("lessons", w.lessons); }
int CharSel(int) { return Note("charsel", w.charSel); }
const TrainScreens kTrainStubs = {Lessons, CharSel, Bgm, Stop, Load, Free, Sync};

SaveData sSave;

class StoryLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Progress_ResetForTest();
        Progress_Init();
        Test_ClearSwitches();
        Hist_ResetForTest();
        Hist_SetScreensForTest(&kStubs);
        Train_SetScreensForTest(&kTrainStubs);
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        w = World{};
        w.sel = w.menu = w.result = w.outro = w.save = w.lessons = w.charSel = {0};
    }
    void TearDown() override {
        Hist_SetScreensForTest(nullptr);
        Train_SetScreensForTest(nullptr);
        Test_ClearSwitches();
        gSaveData = GamePtr<SaveData>();
        Progress_ResetForTest();
    }
    static std::string Calls() {
        std::string s;
        for (const std::string &c : w.calls) s += (s.empty() ? "" : ",") + c;
        return s;
    }
};

// From the result screen: a loss goes back to the episodes, a win to the save screen and a saga's
// first completion to the outro. The next screen's stub ends the run by leaving for the menu.
TEST_F(StoryLoopTest, ResultLeadsToEpisodesSaveOrOutro) {
    struct Case {
        int result;
        const char *calls;
    };
    const Case cases[] = {{0, "result,menu,sel"}, {1, "result,save,sel"}, {2, "result,outro,save,sel"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.result);
        w = World{};
        w.sel = w.menu = w.outro = w.save = {0};
        w.result = {c.result};
        Hist_Mode() = kHistModeResult;
        EXPECT_EQ(Hist_Main(), 0);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Hist_Mode(), kHistModeMainMenu);
        EXPECT_EQ(w.loads, 1);
        EXPECT_GE(w.frees, 1);
    }
}

// The first mode change of each result, seen through the second screen's mode.
TEST_F(StoryLoopTest, ResultModesAndPreviousMode) {
    const s32 want[3] = {kHistModeEpisodes, kHistModeSave, kHistModeOutro};
    for (int r = 0; r < 3; r++) {
        s32 seen = -1, prev = -1;
        static s32 *seenAt, *prevAt;
        seenAt = &seen, prevAt = &prev;
        HistScreens s = kStubs;
        // The first screen after the result notes the modes; the saga select then ends the run.
        auto grab = [](int) {
            if (*seenAt < 0) {
                *seenAt = Hist_Mode();
                *prevAt = Hist_PrevMode();
            }
            return 0;
        };
        s.episodes = s.outro = s.save = grab;
        Hist_SetScreensForTest(&s);
        w.result = {r};
        Hist_Mode() = kHistModeResult;
        Hist_Main();
        EXPECT_EQ(seen, want[r]) << r;
        EXPECT_EQ(prev, kHistModeResult) << r;
    }
}

TEST_F(StoryLoopTest, EpisodeBattleLeavesModeEightAndFreesTheArchive) {
    w.sel = {1};
    w.menu = {1};
    Hist_Mode() = kHistModeSagaSel;
    Hist_PrevMode() = 4;
    EXPECT_EQ(Hist_Main(), 1);
    EXPECT_EQ(Calls(), "sel,menu");
    EXPECT_EQ(Hist_Mode(), kHistModeResult);
    // The episode menu keeps the previous mode the saga select left.
    EXPECT_EQ(Hist_PrevMode(), kHistModeSagaSel);
    EXPECT_EQ(w.frees, 1);
}

// The ending after the last outro marks it watched and new, turns the ending music on and goes to
// the save screen; picked from the saga select it comes back there without the new mark.
TEST_F(StoryLoopTest, EndingMarksTheSaveAndReturns) {
    w.result = {2};
    w.outro = {1};
    Hist_Mode() = kHistModeResult;
    Hist_Main();
    EXPECT_EQ(Calls(), "result,outro,watch off,ending,watch on,save,sel");
    EXPECT_EQ(sSave.slot[kSaveSlotEnding].flags, kEndingWatched | kEndingNew);
    EXPECT_EQ(sSave.bgmBits & kEndingBgmBit, static_cast<u32>(kEndingBgmBit));

    std::memset(&sSave, 0, sizeof sSave);
    w = World{};
    w.sel = {2, 0};
    w.menu = w.result = w.outro = w.save = {0};
    Hist_Mode() = kHistModeSagaSel;
    Hist_Main();
    EXPECT_EQ(Calls(), "sel,watch off,ending,watch on,sel");
    EXPECT_EQ(sSave.slot[kSaveSlotEnding].flags, kEndingWatched);
    EXPECT_EQ(Hist_PrevMode(), kHistModeSagaSel);
}

// The ending after an outro: the save screen runs with the previous mode 3 and answers 0 (to the
// saga select).
TEST_F(StoryLoopTest, SaveAfterTheEndingSeesModeThree) {
    static s32 prevAtSave;
    HistScreens s = kStubs;
    s.save = [](int) {
        prevAtSave = Hist_PrevMode();
        return 0;
    };
    Hist_SetScreensForTest(&s);
    w.outro = {1};
    Hist_Mode() = kHistModeOutro;
    Hist_Main();
    EXPECT_EQ(prevAtSave, kHistModeEnding);
}

TEST_F(StoryLoopTest, ModeOutsideTheFamilyGoesToTheMainMenu) {
    Hist_Mode() = 12;
    EXPECT_EQ(Hist_Main(), 0);
    EXPECT_EQ(Hist_Mode(), kHistModeMainMenu);
    EXPECT_TRUE(w.calls.empty());
}

// The scenario fixture: once per process, straight to the result of the script's episode.
TEST_F(StoryLoopTest, ScenarioStartsTheScriptsEpisodeOnce) {
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_STORY_SCENARIO_TEST=20"});
    Hist_Mode() = kHistModeSagaSel;
    testing::internal::CaptureStdout();
    EXPECT_EQ(Hist_Main(), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("story-scenario script=20 saga=4 episode=4"), std::string::npos) << out;
    EXPECT_EQ(Hist_Mode(), kHistModeResult);
    EXPECT_EQ(Hist_PrevMode(), kHistModeEpisodes);
    EXPECT_EQ(Hist_SubMenu(), 4);
    EXPECT_EQ(Hist_SubMenuItem(), 4);
    EXPECT_EQ(Battle_GetScript(), 20);
    EXPECT_TRUE(w.calls.empty());
    // The next pass runs the screens.
    EXPECT_EQ(Hist_Main(), 0);
    EXPECT_EQ(Calls(), "result,menu,sel");
}

TEST_F(StoryLoopTest, TrainingLoop) {
    struct Case {
        std::vector<int> lessons, charSel;
        int ret;
        s32 mode;
        const char *calls;
    };
    const Case cases[] = {
        {{0}, {0}, 0, 4, "lessons"},
        {{1}, {0}, 1, 44, "lessons"},
        {{45}, {1}, 1, 45, "lessons,charsel"},
        // Backing out of the fighter select returns to the lessons.
        {{45, 0}, {0}, 0, 4, "lessons,charsel,lessons"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.calls);
        w = World{};
        w.lessons = c.lessons;
        w.charSel = c.charSel;
        gProgress->mode = 44;
        EXPECT_EQ(TrainMode_Main(), c.ret);
        EXPECT_EQ(gProgress->mode, c.mode);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(w.loads, 1);
        EXPECT_EQ(w.frees, 1);
    }
}

// A screen that found its data damaged (one "qor:" line) sends the player to the main menu: the
// archive is freed, no save screen follows, whatever the screen returned. An archive that does not
// load runs no screen at all.
TEST_F(StoryLoopTest, DamagedDataGoesToTheMainMenuWithoutASave) {
    struct Case {
        s32 mode;
        int damaged;  // index of the stub that reports damage: 0 sel, 1 menu, 2 result, 3 outro
        const char *calls;
    } const cases[] = {
        {kHistModeSagaSel, 0, "sel"},
        {kHistModeEpisodes, 1, "menu"},
        {kHistModeResult, 2, "result"},
        {kHistModeOutro, 3, "outro"},
    };
    static int damaged;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.calls);
        w = World{};
        // Each would lead on (a saga, a battle, a win, the save) if its data had been good.
        w.sel = w.menu = w.result = {1};
        w.outro = w.save = {0};
        damaged = c.damaged;
        HistScreens s = kStubs;
        s.sagaSel = [](int x) { return damaged == 0 ? (Hist_DataFault("test", 1), Sel(x)) : Sel(x); };
        s.episodes = [](int x) { return damaged == 1 ? (Hist_DataFault("test", 2), Menu(x)) : Menu(x); };
        s.result = [](int x) { return damaged == 2 ? (Hist_DataFault("test", 3), Result(x)) : Result(x); };
        s.outro = [](int x) { return damaged == 3 ? (Hist_DataFault("test", 2), Outro(x)) : Outro(x); };
        Hist_SetScreensForTest(&s);
        Hist_Mode() = c.mode;
        testing::internal::CaptureStderr();
        EXPECT_EQ(Hist_Main(), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Hist_Mode(), kHistModeMainMenu);
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(w.frees, 1);
        EXPECT_NE(err.find("qor: the story test's data"), std::string::npos) << err;
        EXPECT_EQ(Hist_TakeDataFault(), 0);  // the loop took it
    }
    // No archive: straight back, nothing run.
    w = World{};
    HistScreens s = kStubs;
    s.loadArchive = [] { return GAddr{0}; };
    Hist_SetScreensForTest(&s);
    Hist_Mode() = kHistModeSagaSel;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Hist_Main(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qor: the story family's data"), std::string::npos);
    EXPECT_EQ(Hist_Mode(), kHistModeMainMenu);
    EXPECT_EQ(Calls(), "");
}

}  // namespace
