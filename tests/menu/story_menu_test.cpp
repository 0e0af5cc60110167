// The episode menu's input and confirmation script over recording neighbours: plate moves and
// scrolling, the question, the narration and its skips, the way back to the list, the scroll.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/story/story.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

std::vector<std::string> gCalls;
void Note(const std::string &s) { gCalls.push_back(s); }
void Say(s32 line) { Note("say " + std::to_string(line)); }
void Narrate(s32 id) { Note("narrate " + std::to_string(id)); }
void Clip(const char *label) { Note(std::string("clip ") + label); }
void Plate(s32 n, const char *label) { Note("plate " + std::to_string(n) + " " + label); }
void MsgIn() { Note("msg in"); }
void MsgOut() { Note("msg out"); }
void Se(int mask, int id) { Note("se " + std::to_string(mask) + "," + std::to_string(id)); }
void VoiceStop() { Note("voice stop"); }
void FadeOut() { Note("fade"); }
const ModeMenuNeighbours kFake = {Say, Narrate, Clip, Plate, MsgIn, MsgOut, Se, VoiceStop, FadeOut};

SaveData sSave;
constexpr s32 kLineBase4 = 19;

class StoryMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        ModeMenu_SetNeighboursForTest(&kFake);
        gCalls.clear();
        std::memset(&m, 0, sizeof m);
        sSave.slot[4].val[0] = 0xFFFF;
        ModeMenu_BuildList(&sSave, 4, kHistModeSagaSel, 0, &m.list);
        m.lineBase = kLineBase4;
        m.voiceLine = -1;
        m.lit = 1;
        m.loader.state = kLoadIdle;
        for (int e = 0; e <= kHistMaxEpisodes; e++) m.descr[e] = {2, 3 * e, {4, 6, 0, 0, 0, 0}};
    }
    void TearDown() override { ModeMenu_SetNeighboursForTest(nullptr); }
    std::vector<std::string> Input(ModeMenuPad pad) {
        gCalls.clear();
        ModeMenu_InputRun(&m, 1, pad, &result);
        return gCalls;
    }
    std::vector<std::string> Step(ModeMenuPad pad = {}, s32 trig = 0) {
        gCalls.clear();
        ModeMenu_StepRun(&m, pad, trig, &result);
        return gCalls;
    }
    ModeMenuRun m;
    s32 result = -1;
};

constexpr ModeMenuPad kUp = {1, 0, 0, 0, 0}, kDown = {0, 1, 0, 0, 0}, kConfirm = {0, 0, 1, 0, 0},
                      kCancel = {0, 0, 0, 1, 0}, kStart = {0, 0, 0, 0, 1};

TEST_F(StoryMenuTest, MovesScrollThePlatesAndDescribeTheEpisode) {
    using V = std::vector<std::string>;
    // Saga 4 lists 0, 2, 3, ..., 15, 1: down from position 2 scrolls, up from position 1 with the
    // top at 1 scrolls back; each move asks for the new picture.
    struct Case {
        s32 cursor, top;
        ModeMenuPad pad;
        s32 toCursor, toTop;
        V calls;
    } const cases[] = {
        {0, 0, kDown, 1, 0, {"plate 1 fl_off_start", "plate 2 fl_on_start", "say 25", "se 1,0"}},
        {2, 0, kDown, 3, 1,
         {"plate 3 fl_off_start", "clip fl_battle_left", "plate 3 fl_on_start", "say 27", "se 1,0"}},
        {1, 1, kUp, 0, 0,
         {"plate 1 fl_off_start", "clip fl_battle_right", "plate 1 fl_on_start", "say 23", "se 1,0"}},
        {0, 0, kUp, 0, 0, {}},
        {15, 13, kDown, 15, 13, {}},
        // The last entry is episode 1.
        {14, 13, kDown, 15, 13, {"plate 2 fl_off_start", "plate 3 fl_on_start", "say 24", "se 1,0"}},
    };
    for (const Case &c : cases) {
        m.list.cursor = c.cursor;
        m.list.top = c.top;
        m.list.bottom = c.top + 2;
        m.loader.flags = kMenuPictureReady;
        EXPECT_EQ(Input(c.pad), c.calls) << c.cursor;
        EXPECT_EQ(m.list.cursor, c.toCursor) << c.cursor;
        EXPECT_EQ(m.list.top, c.toTop) << c.cursor;
        // A move drops the shown picture and asks for the next one.
        EXPECT_EQ(m.loader.flags, c.calls.empty() ? kMenuPictureReady : kMenuPictureChange) << c.cursor;
    }
}

TEST_F(StoryMenuTest, QuestionNarrationAndStartLeaveForTheBattle) {
    m.list.cursor = 1;  // episode 2
    EXPECT_EQ(Input(kConfirm), (std::vector<std::string>{"plate 2 fl_ok", "se 1,1"}));
    EXPECT_EQ(m.focus, 1);
    EXPECT_EQ(m.scrollMax, F32(0x43700000));  // 2 lines x 40 + 160
    EXPECT_EQ(Step(), (std::vector<std::string>{"say 20"}));
    // Confirm skips only the question.
    EXPECT_EQ(Step(kConfirm), (std::vector<std::string>{"voice stop", "se 1,1"}));
    EXPECT_EQ(Step(), (std::vector<std::string>{"clip fl_battle_ok", "msg out"}));
    Step();
    Step();
    EXPECT_EQ(m.step, 52);
    EXPECT_TRUE(Step({}, 0x2).empty());  // only cue 0x1 starts the text
    Step({}, 0x1);
    EXPECT_TRUE(m.flags & kMenuScrolling);
    // Line 0 of episode 2's text waits four frames, then narrates.
    for (int f = 0; f < 4; f++) EXPECT_TRUE(Step().empty()) << f;
    EXPECT_EQ(Step(), (std::vector<std::string>{"narrate " + std::to_string(kNarrationVoiceBase + 6)}));
    m.voiceDone = 1;
    Step();
    m.voiceDone = 0;
    EXPECT_EQ(m.step, 53);
    for (int f = 0; f < 6; f++) Step();
    EXPECT_EQ(Step(), (std::vector<std::string>{"narrate " + std::to_string(kNarrationVoiceBase + 7)}));
    // Start during the narration goes to the battle.
    EXPECT_EQ(Step(kStart), (std::vector<std::string>{"se 1,1"}));
    Step();
    EXPECT_EQ(m.step, 0);
    EXPECT_EQ(m.flags & (kHistSelChosen | kHistSelLeaving), kHistSelChosen | kHistSelLeaving);
    EXPECT_EQ(m.timer, 15);
    EXPECT_EQ(result, 1);
}

TEST_F(StoryMenuTest, CancelGoesBackToTheListAndDescribesByListPosition) {
    // The last entry (episode 1): the guide describes episode 15, the list position.
    m.list.cursor = 15;
    m.list.top = 13;
    m.list.bottom = 15;
    Input(kConfirm);
    m.step = 54;
    EXPECT_EQ(Step(kCancel),
              (std::vector<std::string>{"plate 3 fl_on_start", "clip fl_battle_cansel", "msg in",
                                        "say " + std::to_string(kLineBase4 + 15 + 4), "se 1,2"}));
    EXPECT_EQ(m.focus, 0);
    Step();
    EXPECT_EQ(m.step, 0);
    // From the list, cancel fades out with result 0; from focus 1 confirm leaves with result 1.
    EXPECT_EQ(Input(kCancel), (std::vector<std::string>{"fade", "se 1,2"}));
    EXPECT_EQ(result, 0);
    m.focus = 1;
    Input(kConfirm);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(m.flags & kHistSelLeaving, kHistSelLeaving);
}

TEST_F(StoryMenuTest, TheDescriptionScrollsToItsEndAndShowsTheNextMark) {
    m.scrollMax = F32(0x3F800000);  // 1.0
    m.flags = kMenuScrolling;
    int frames = 0;
    while ((m.flags & kMenuScrolling) && frames < 100) {
        ModeMenu_ScrollStep(&m);
        frames++;
    }
    EXPECT_EQ(frames, 5);  // 7/30 a frame
    EXPECT_EQ(m.scroll, m.scrollMax);
    EXPECT_TRUE(m.flags & kMenuTextShown);
    // The menu leaves only with the loader idle.
    for (s32 state : {kLoadRequest, kLoadWait, kLoadUnpack, kLoadRestart, kLoadClear}) {
        m.loader.state = state;
        EXPECT_FALSE(ModeMenu_CanLeave(&m.loader)) << state;
    }
    m.loader.state = kLoadIdle;
    EXPECT_TRUE(ModeMenu_CanLeave(&m.loader));
}

}  // namespace
