// The saga select's guide script over recording neighbours: the narrator's introduction and 100 %
// speech, a saga's introduction by its guide, the guest visits, the farewell and the choice of a
// saga already introduced.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/story/story.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

// The fakes below write what the script asks for into this one record, and the tests compare it
// with the expected text. Spoken lines go to said and other requests to calls, so order is kept
// within each list but not between the two. SetUp replaces the record and then points g at the
// state under test; a test that resets w itself must set g again, because Say reads through it.
struct World {
    std::vector<std::string> said;   // "guide:line/talker"
    std::vector<std::string> calls;  // everything else in order
    int variant = 0;
    HistGuide *g = nullptr;
};
World w;

void Say(s32 guide, s32 line) {
    w.said.push_back(std::to_string(guide) + ":" + std::to_string(line) + "/" + std::to_string(w.g->talker));
}
void Clip(const char *label) { w.calls.push_back(std::string("clip ") + label); }
void Portrait(s32 guide, const char *label) {
    w.calls.push_back("portrait " + std::to_string(guide) + " " + label);
}
void Se(int mask, int id) { w.calls.push_back("se " + std::to_string(mask) + "," + std::to_string(id)); }
void Close() { w.calls.push_back("close"); }
void StepClip() { w.calls.push_back("step"); }
void FadeOut() { w.calls.push_back("fade"); }
void FadeVoice() { w.calls.push_back("fade voice"); }
// A constant keeps the recorded lines the same on every run.
u32 Rand(u32) { return 1; }
int Variant() { return w.variant; }
void Plate(int kind, s32 cursor, const char *label) {
    w.calls.push_back("plate " + std::to_string(kind) + "." + std::to_string(cursor) + " " + label);
}
// Filled by position. Close, StepClip, FadeOut and FadeVoice share one signature, so swapping them
// would still compile and only the recorded names would show it.
const HistGuideNeighbours kFake = {Say, Clip, Portrait, Se, Close, StepClip, FadeOut, FadeVoice, Rand, Variant, Plate};

SaveData sSave;

class StoryGuideTest : public ::testing::Test {
protected:
    // Also called by hand between table cases, so it must rebuild the save, the record and the
    // guide state from nothing. The -1 values have to follow the memset, which would otherwise
    // leave them 0, a valid guest number.
    void SetUp() override {
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        HistGuide_SetNeighboursForTest(&kFake);
        w = World{};
        std::memset(&g, 0, sizeof g);
        g.voiceLine = -1;
        g.guide = 8;
        g.guest = -1;
        g.cursor0 = 0;
        w.g = &g;
    }
    void TearDown() override {
        HistGuide_SetNeighboursForTest(nullptr);
        gSaveData = GamePtr<SaveData>();
    }
    // Runs the script with every line finished and every cue raised until it stops.
    void Run(s32 first) {
        // The cap of 200 updates turns a script that never ends into a failed assertion instead of
        // a hang. A failed ASSERT returns only from Run, and the calling test goes on.
        g.script = first;
        g.voiceDone = 1;
        g.trig = 0x7;
        for (int f = 0; f < 200 && g.script; f++) HistGuide_Update(&g, &result);
        ASSERT_EQ(g.script, 0);
    }
    std::string Said() const {
        std::string s;
        for (const std::string &x : w.said) s += (s.empty() ? "" : " ") + x;
        return s;
    }
    HistGuide g;
    s32 result = -1;
};

TEST_F(StoryGuideTest, NarratorIntroductionAndSpeech) {
    g.cursor0 = 1;
    Run(kGuideIntro);
    EXPECT_EQ(Said(), "8:0/0 8:1/0 8:2/0 8:3/0 8:4/0 8:6/0");
    EXPECT_TRUE(sSave.unlockFlags & kHistUnlockIntroHeard);
    EXPECT_EQ(w.calls.back(), "se 2,14");
    EXPECT_EQ(result, -1);

    // Only the spoken lines are dropped; the save keeps the introduction's mark while the speech
    // runs.
    w.said.clear();
    Run(kGuideSpeech);
    EXPECT_EQ(Said(), "8:44/0 8:45/0 8:46/0 8:47/0 8:6/0");
    EXPECT_TRUE(sSave.unlockFlags & kHistUnlockSpeechHeard);
}

// A saga's first choice: its guide introduces it with the guest portrait (6 under the variant),
// then the screen chooses it and the saga loses its new marks.
TEST_F(StoryGuideTest, SagaIntroductions) {
    struct Case {
        s32 saga;
        int variant;
        const char *said;
        s32 guest;
    };
    // Saga 1 runs with variant 1 and expects portrait 6 instead of its own number, its lines going
    // from 3 to 20 and 21. Saga 6 expects portrait 6 with variant 0, which is its own number.
    const Case cases[] = {
        {0, 0, "0:0/1 0:1/0 0:2/1 0:3/1 0:4/1 0:5/0 0:6/1 0:7/1", 0},
        {1, 1, "1:0/1 1:1/0 1:2/1 1:3/0 1:20/1 1:21/0", 6},
        {6, 0, "6:0/1 6:1/0 6:2/0 6:3/0 6:4/1 6:5/0", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saga);
        // The framework calls SetUp once per test, not per case. It must come before the variant
        // and saga are set, since it clears both.
        SetUp();
        w.variant = c.variant;
        g.saga = c.saga;
        sSave.slot[c.saga].flags = kSagaOpen | kSagaNew | kSagaNewEpisodes;
        Run(kGuideNewSaga);
        EXPECT_EQ(Said(), c.said);
        EXPECT_EQ(g.guest, c.guest);
        EXPECT_EQ(w.calls.front(), "clip fl_scenario_ok");
        EXPECT_EQ(w.calls[1], "portrait " + std::to_string(c.guest) + " fl_in");
        EXPECT_EQ(result, 1);
        EXPECT_EQ(g.flags, kHistSelChosen | kHistSelLeaving);
        EXPECT_EQ(g.timer, 15);
        // Both new marks are gone, the open mark stays and the heard mark is added.
        EXPECT_EQ(sSave.slot[c.saga].flags, kSagaOpen | kSagaIntroHeard);
    }
}

// Saga 5's guest leaves after line 8, before the guide's last line.
TEST_F(StoryGuideTest, SagaFiveGuestLeavesBeforeTheLastLine) {
    g.saga = 5;
    Run(kGuideNewSaga);
    EXPECT_EQ(Said(), "5:0/1 5:1/0 5:2/1 5:3/1 5:4/1 5:5/0 5:6/1 5:7/1 5:8/1 5:9/0");
    const auto out = std::find(w.calls.begin(), w.calls.end(), "portrait 5 fl_out");
    ASSERT_NE(out, w.calls.end());
}

TEST_F(StoryGuideTest, GuestVisitSpeaksWithTheGuestAndReturnsToTheMenu) {
    // The guest number picks the speaking guide, the portrait and the save slot to mark. The
    // closing 8:5/0 shows that guide 8 is back before the menu line is spoken.
    g.guest = 2;
    Run(kGuideGuest);
    EXPECT_EQ(Said(), "2:29/1 2:30/0 2:31/1 2:32/0 2:33/0 2:34/1 2:35/0 2:36/1 2:37/1 2:38/0 8:5/0");
    EXPECT_EQ(g.guest, -1);
    EXPECT_EQ(g.guide, 8);
    EXPECT_TRUE(sSave.slot[2].flags & kSagaGuestDone);
    const std::vector<std::string> want = {"portrait 2 fl_in", "portrait 2 fl_out", "clip fl_menu_in", "se 2,14"};
    EXPECT_EQ(w.calls, want);
}

// A portrait's entry waits for the clip's cue; a line waits for the voice or a confirm press.
TEST_F(StoryGuideTest, WaitsForCuesLinesAndConfirm) {
    g.guest = 3;
    g.script = kGuideGuest;
    HistGuide_Update(&g, &result);  // the visit's first step
    HistGuide_Update(&g, &result);  // line 30
    // Kept as a relative position, so the checks don't depend on the step's actual number.
    const s32 waiting = g.script;
    for (int f = 0; f < 5; f++) HistGuide_Update(&g, &result);
    EXPECT_EQ(g.script, waiting);
    g.confirm = 1;
    HistGuide_Update(&g, &result);
    EXPECT_EQ(g.script, waiting + 1);
    EXPECT_EQ(w.calls.back(), "se 1,1");
    // Released so that the next waits can't take it for another press.
    g.confirm = 0;
    HistGuide_Update(&g, &result);  // the guest enters
    for (int f = 0; f < 5; f++) HistGuide_Update(&g, &result);
    EXPECT_EQ(g.script, waiting + 2);
    // The entry ends on cue bit 0x4 alone, with no press and no finished voice.
    g.trig = 0x4;
    HistGuide_Update(&g, &result);
    EXPECT_EQ(g.script, waiting + 3);
}

TEST_F(StoryGuideTest, FarewellFadesOutWithoutAResult) {
    // Stepped by hand because Run reports each line as finished, which would end the wait without
    // the cancel press. The three updates speak, take the cancel and fade.
    g.script = kGuideFarewell;
    HistGuide_Update(&g, &result);
    g.cancel = 1;
    HistGuide_Update(&g, &result);
    HistGuide_Update(&g, &result);
    EXPECT_EQ(g.script, 0);
    EXPECT_EQ(Said(), "8:43/0");
    EXPECT_EQ(w.calls, (std::vector<std::string>{"se 1,2", "fade"}));
    EXPECT_EQ(result, -1);
}

TEST_F(StoryGuideTest, KnownSagaIsChosenAfterAShortLine) {
    g.saga = 3;
    Run(kGuideKnownSaga);
    EXPECT_EQ(Said(), "8:39/0");
    EXPECT_EQ(w.calls, (std::vector<std::string>{"clip fl_scenario_ok", "step", "se 2,12", "close"}));
    EXPECT_EQ(result, 1);
}

TEST_F(StoryGuideTest, UnknownStepsOnlyFadeTheVoice) {
    for (s32 step : {12, 99, 250, 268, 5000}) {
        // This also clears w.g, hence the next line.
        w = World{};
        w.g = &g;
        g.script = step;
        HistGuide_Update(&g, &result);
        EXPECT_EQ(g.script, step);
        EXPECT_EQ(w.calls, (std::vector<std::string>{"fade voice"})) << step;
    }
}

class StorySelInputTest : public StoryGuideTest {
protected:
    // The slots must be filled before HistSel_Prepare builds the list from them. The records are
    // cleared last, so a test sees only its own presses. The save isn't cleared: sagas from an
    // earlier Open in the same test stay in it.
    void Open(std::initializer_list<s32> sagas) {
        for (s32 saga : sagas) sSave.slot[saga].val[0] = 1;
        std::memset(&st, 0, sizeof st);
        st.g.voiceLine = -1;
        st.g.guide = 8;
        st.g.guest = -1;
        HistSel_Prepare(&sSave, 0, &st.list);
        w.g = &st.g;
        HistSel_Input(&st, 1, HistSelPad{}, &result);  // lights the top plate
        w.calls.clear();
        w.said.clear();
    }
    void Press(const HistSelPad &pad) { HistSel_Input(&st, 1, pad, &result); }
    HistSelState st;
};

// Fields by position: up, down, left, right, confirm, cancel.
constexpr HistSelPad kUp = {1, 0, 0, 0, 0, 0}, kDown = {0, 1, 0, 0, 0, 0}, kLeft = {0, 0, 1, 0, 0, 0},
                     kRight = {0, 0, 0, 1, 0, 0}, kConfirm = {0, 0, 0, 0, 1, 0}, kCancel = {0, 0, 0, 0, 0, 1};

TEST_F(StorySelInputTest, OnlySagaZeroRefusesMovesSilentlyAndChoosesIt) {
    Open({0});
    Press(kConfirm);  // the sagas
    EXPECT_EQ(st.focus, 1);
    EXPECT_EQ(Said(), "8:42/0") << "the newly opened saga is announced";
    EXPECT_FALSE(sSave.unlockFlags & kHistUnlockNewSaga);
    w.calls.clear();
    w.said.clear();
    Press(kLeft);
    Press(kRight);
    EXPECT_TRUE(w.calls.empty());
    EXPECT_TRUE(w.said.empty());
    EXPECT_EQ(st.list.cursor, 0);
    Press(kConfirm);
    EXPECT_EQ(st.g.script, kGuideNewSaga);
    EXPECT_EQ(st.g.saga, 0);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"se 2,11"}));
}

TEST_F(StorySelInputTest, EmptyCarouselOnlyRefuses) {
    Open({});
    Press(kConfirm);
    w.calls.clear();
    Press(kConfirm);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"se 1,7"}));
    EXPECT_EQ(st.g.script, 0);
    EXPECT_EQ(result, -1);
}

TEST_F(StorySelInputTest, CarouselMovesSayTheItemAndTheEndingIsChosen) {
    Open({0, 3});
    sSave.slot[kSaveSlotEnding].flags = kEndingWatched | kEndingNew;
    // The ending's flags were set after Open had built the list, so it is built again. Setting
    // focus directly then skips the confirm press and its announcement.
    HistSel_Prepare(&sSave, 0, &st.list);
    st.focus = 1;
    Press(kRight);
    EXPECT_EQ(st.list.items[st.list.cursor], 3);
    EXPECT_EQ(Said(), "8:29/0");
    Press(kRight);
    Press(kConfirm);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(sSave.slot[kSaveSlotEnding].flags, kEndingWatched);
    EXPECT_EQ(st.g.flags, kHistSelChosen | kHistSelLeaving);
    // A saga whose introduction was heard gets the short choice.
    Open({0});
    sSave.slot[0].flags |= kSagaIntroHeard;
    st.focus = 1;
    Press(kConfirm);
    EXPECT_EQ(st.g.script, kGuideKnownSaga);
}

TEST_F(StorySelInputTest, LevelPlatesSetTheSavedLevel) {
    Open({0});
    sSave.unkC = 2;
    Press(kDown);
    EXPECT_EQ(st.g.cursor0, 1);
    Press(kConfirm);
    EXPECT_EQ(st.focus, 2);
    EXPECT_EQ(st.cursor2, 2);
    Press(kDown);  // wraps to 0
    Press(kUp);
    Press(kUp);
    EXPECT_EQ(st.cursor2, 1);
    Press(kConfirm);
    EXPECT_EQ(sSave.unkC, 1);
    EXPECT_EQ(st.focus, 0);
    EXPECT_EQ(Said(), "8:6/0 8:9/0 8:7/0 8:9/0 8:8/0 8:6/0");
    // Cancel keeps the level.
    Press(kConfirm);
    // Moves the plate cursor off level 1, so the cancel has a change to discard.
    Press(kDown);
    Press(kCancel);
    EXPECT_EQ(sSave.unkC, 1);
    EXPECT_EQ(w.calls.back(), "se 1,2");
}

TEST_F(StorySelInputTest, CancelOnTheTopMenuSaysFarewell) {
    Open({0});
    Press(kCancel);
    EXPECT_EQ(st.g.script, kGuideFarewell);
    // The press itself gives result 0; the farewell script leaves the result alone.
    EXPECT_EQ(result, 0);
}

TEST_F(StorySelInputTest, AMinuteIdleGivesOneNarratorLine) {
    Open({0});
    for (int f = 0; f < kHistIdleFrames; f++) Press(HistSelPad{});
    EXPECT_EQ(Said(), "8:11/0");
    for (int f = 0; f < kHistIdleFrames / 2; f++) Press(HistSelPad{});
    Press(kDown);
    // One frame short of the limit. Without the restart, the half count before the press would
    // have brought a second idle line.
    for (int f = 0; f < kHistIdleFrames - 1; f++) Press(HistSelPad{});
    EXPECT_EQ(Said(), "8:11/0 8:6/0") << "any press restarts the count";
}

}  // namespace
