// The mission and survival results' own steps after the shared flow, over recording neighbours:
// the hundredth clear's animation (confirm leaves at once) and item panel, the rewards' panels and
// sounds, an aborted battle, and which voice request each moment of the flow makes.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_score_screen.h"
#include "menu/challenge/ub_screen.h"
#include "menu/challenge/ub_survival.h"
#include "support/menu_records.h"
#include "sys/save.h"

namespace {

// Drives the mission and survival result screens one input at a time, with no real screen or sound
// behind them. The screen functions are replaced by ones that append clip moves, labels, sounds
// and fades as text to gCalls, so a test can compare the exact order of what was asked for. A test
// begins a result from a hand-made outcome, walks it through the counting and conversion that both
// screens share, then checks the state, flags, timer and calls that follow. Voice requests are
// gathered apart from gCalls, by the Step of the mission or survival fixture.
std::vector<std::string> gCalls;
void Note(const std::string &s) { gCalls.push_back(s); }
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void Se(int bank, int id) { Note("se " + std::to_string(bank) + " " + std::to_string(id)); }
// Speaking leaves no trace in gCalls, and Ended reports a voice as finished from the start, so the
// flow meets no voice still playing. What would be said is checked through the request numbers
// instead.
void NoVoice(GAddr, int) {}
int Ended() { return kUbVoiceEnded; }
void Nop() {}
void Fade() { Note("fade"); }
// A constant draw of 1 makes the random choice of the rank line repeatable: missions then ask for
// 17 and survival for 12.
u32 One(u32) { return 1; }
const UbScreenNeighbours kFake = {ClipGoto, GotoLabel, Se, NoVoice, Ended, Nop, Fade, One};

ViewProgress sProgress;
SaveData sSave;

// A won battle of three lines (40, 30, 0 points) and no bonus.
UbScore Score() {
    UbScore s{};
    s.lineCount = 3;
    s.line[0].remain = s.line[0].points = 40;
    s.line[1].remain = s.line[1].points = 30;
    return s;
}

class ModeResultTest : public ::testing::Test {
protected:
    // The records and the screen table are process-wide, so they are put in place before a test
    // begins a result and undone in TearDown in the reverse order.
    void SetUp() override {
        records.Use(&sProgress, &sSave);
        Ub_SetScreenNeighboursForTest(&kFake);
        gCalls.clear();
    }
    void TearDown() override {
        Ub_SetScreenNeighboursForTest(nullptr);
        records.Restore();
    }
    bool Saw(const std::string &c) const { return std::find(gCalls.begin(), gCalls.end(), c) != gCalls.end(); }
    // Runs `step` through the shared flow: ready, counting all, the review, the conversion
    // finished by confirm, and "fl_zpoint_out"; the flow's requests are noted.
    template <class Step>
    void ThroughTheFlow(Step step, const UbResultFlow &f) {
        // The Count cue arrives together with confirm, which counts all lines at once and reaches
        // the review. The next confirm starts the conversion.
        step(kUbTrigShow, 0);
        step(kUbTrigReady, 0);
        step(kUbTrigCount, kUbConfirm);
        // A failed ASSERT leaves this helper only; the calling test still runs its own checks
        // afterwards. f refers to the live global result, so it shows the state after the latest
        // step.
        ASSERT_EQ(f.step, kUbFlowReview);
        step(0, kUbConfirm);
        // The wait is capped at 60 steps so that a conversion which never gets going cannot hang
        // the test; the check of kUbConvEnd below then judges where it stands.
        for (int i = 0; i < 60 && f.sub == kUbConvWait; i++) step(0, 0);
        step(0, kUbConfirm);
        ASSERT_EQ(f.sub, kUbConvEnd);
        // Cleared just before the last confirm, so the tests find in gCalls only what the end of
        // the flow itself asks for.
        gCalls.clear();
        step(0, kUbConfirm);
    }
    MenuRecordsSwap records;
};

class MissionResultTest : public ModeResultTest {
protected:
    void Begin(MisOutcome o) {
        MisResult_Begin(o, Score(), 7, nullptr);
        requests.clear();
    }
    // Takes the voice request after each input and zeroes it. Without the reset, one request left
    // standing would be pushed again by the steps that follow, and the lists compared in the tests
    // would grow.
    void Step(u32 trig, u32 pressed) {
        MisResult_Input(trig, pressed, 0);
        if (gMisResult.voiceReq) requests.push_back(gMisResult.voiceReq);
        gMisResult.voiceReq = 0;
    }
    void Flow() {
        ThroughTheFlow([this](u32 t, u32 p) { Step(t, p); }, gMisResult.flow);
    }
    std::vector<s32> requests;
};

// Follows the longest road: flow, clear animation, item panel, done. The flow's end plays no item
// sound here, unlike the plain rewards, which go straight to the panel.
TEST_F(MissionResultTest, TheHundredthClearPlaysItsAnimationThenTheItemPanel) {
    MisOutcome o{};
    o.reward = kMisRewardAll;
    o.complete = 1;
    o.rewardItem = 107;
    Begin(o);
    Flow();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_zpoint_out", "se 1 1"}));
    EXPECT_EQ(gMisResult.state, kMisResClear);
    // The all-clear win line, the rank (ranked 0 here: 17 or 18 by the draw), the conversion.
    EXPECT_EQ(requests, (std::vector<s32>{11, 17, 19}));
    gCalls.clear();
    Step(kUbTrigShow, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"mc_clear_anime fl_start", "mc_hanabi fl_start"}));
    Step(kUbTrigItem, 0);
    EXPECT_EQ(gMisResult.state, kMisResItem);
    EXPECT_TRUE(Saw("fl_itemget_in"));
    gCalls.clear();
    Step(0, kUbConfirm);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_itemget_out", "se 1 1"}));
    EXPECT_EQ(gMisResult.state, kMisResDone);
    EXPECT_EQ(gMisResult.flags & (kUbFlagDecided | kUbFlagLeaving), kUbFlagDecided | kUbFlagLeaving);
    EXPECT_EQ(gMisResult.timer, kUbDecideFrames);
    EXPECT_EQ(gMisResult.result, 1);
}

// Confirm leaves result 0 where the item panel's confirm leaves 1. The later Item cue with another
// confirm must do nothing, since the screen is already fading.
TEST_F(MissionResultTest, ConfirmDuringTheClearAnimationFadesOutAtOnceWithResultZero) {
    MisOutcome o{};
    o.reward = kMisRewardAll;
    o.complete = 1;
    Begin(o);
    Flow();
    gCalls.clear();
    Step(0, kUbConfirm);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fade", "se 1 1"}));
    EXPECT_EQ(gMisResult.result, 0);
    // The fade has started: the loop does not wait for the decided timer.
    EXPECT_EQ(gMisResult.flags & kUbFlagLeaving, 0);
    gCalls.clear();
    Step(kUbTrigItem, kUbConfirm);
    EXPECT_TRUE(gCalls.empty());
}

// Two sounds are told apart: one as the flow ends, which differs by reward (2 7 for the first, 2 6
// for the second), and one as the panel opens, which is 2 6 for both. With no reward the state
// goes directly to done with the leaving flag set.
TEST_F(MissionResultTest, RewardsOpenTheItemPanelWithTheirSoundAndNoRewardDecides) {
    struct Case {
        s32 reward;
        s32 state;
        const char *sound;  // played as the flow ends (null: none)
    } cases[] = {
        {kMisRewardOne, kMisResItem, "se 2 7"},
        {kMisRewardTwo, kMisResItem, "se 2 6"},
        {kMisRewardNone, kMisResDone, nullptr},
    };
    for (const Case &c : cases) {
        MisOutcome o{};
        o.reward = c.reward;
        Begin(o);
        Flow();
        EXPECT_EQ(gMisResult.state, c.state) << c.reward;
        // Request 1 is the ordinary win line; the hundredth clear asks for 11 in its place.
        EXPECT_EQ(requests.front(), 1) << c.reward;
        std::vector<std::string> ended = {"fl_zpoint_out", "se 1 1"};
        if (c.sound) ended.push_back(c.sound);
        EXPECT_EQ(gCalls, ended) << c.reward;
        EXPECT_EQ((gMisResult.flags & kUbFlagLeaving) != 0, c.state == kMisResDone) << c.reward;
        if (c.state != kMisResItem) continue;
        // The panel opens on the clip's cue, with the item sound.
        gCalls.clear();
        Step(kUbTrigShow, 0);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_itemget_in", "se 2 6"}));
        Step(0, kUbConfirm);
        EXPECT_EQ(gMisResult.state, kMisResDone);
    }
}

TEST_F(MissionResultTest, ALostBattleSpeaksItsLineAndAnAbortedOneLeavesAtTheFirstInput) {
    MisOutcome lost{};
    lost.outcome = kUbScoreLost;
    Begin(lost);
    Step(kUbTrigShow, 0);
    EXPECT_EQ(requests, (std::vector<s32>{6}));
    EXPECT_TRUE(Saw("mc_lose_text fl_start"));

    MisOutcome aborted{};
    aborted.outcome = kUbScoreAborted;
    Begin(aborted);
    gCalls.clear();
    // A step with neither cue nor button leaves an aborted result untouched. The Ready cue then
    // finishes it without opening the score menu.
    Step(0, 0);
    EXPECT_EQ(gMisResult.flags, 0);
    Step(kUbTrigReady, 0);
    EXPECT_EQ(gMisResult.state, kMisResDone);
    EXPECT_EQ(gMisResult.timer, kUbDecideFrames);
    EXPECT_EQ(gMisResult.result, 1);
    EXPECT_FALSE(Saw("fl_hyouka_menu_in"));
}

// Sets the rank by hand and skips the flow, as the choice depends on the score alone: a moment
// becomes a request number, and that number becomes a voice line, here 58 for the rank and 61 for
// the conversion.
TEST_F(MissionResultTest, ARankFourSpeaksTheBestRankLine) {
    MisOutcome o{};
    Begin(o);
    gMisResult.flow.score.rank = 4;
    EXPECT_EQ(MisResult_VoiceLine(MisResult_Request(kUbSayRank)), 58);
    EXPECT_EQ(MisResult_VoiceLine(MisResult_Request(kUbSayConvert)), 61);
}

class SurvivalResultTest : public ModeResultTest {
protected:
    void Begin(SurvOutcome o) {
        SurvResult_Begin(o, Score(), 1, nullptr);
        requests.clear();
    }
    void Step(u32 trig, u32 pressed) {
        SurvResult_Input(trig, pressed, 0);
        if (gSurvResult.voiceReq) requests.push_back(gSurvResult.voiceReq);
        gSurvResult.voiceReq = 0;
    }
    void Flow() {
        ThroughTheFlow([this](u32 t, u32 p) { Step(t, p); }, gSurvResult.flow);
    }
    std::vector<s32> requests;
};

TEST_F(SurvivalResultTest, TheItemPanelFollowsOnlyWhenTheItemWasGiven) {
    for (s32 gotItem : {1, 0}) {
        SurvOutcome o{};
        o.gotItem = gotItem;
        Begin(o);
        Flow();
        // Win line, rank (not rank 4, the draw non-zero: 12), conversion.
        EXPECT_EQ(requests, (std::vector<s32>{1, 12, 14})) << gotItem;
        if (!gotItem) {
            EXPECT_EQ(gSurvResult.state, kSurvResDone);
            EXPECT_EQ(gSurvResult.timer, kUbDecideFrames);
            EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_zpoint_out", "se 1 1"}));
            continue;
        }
        EXPECT_EQ(gSurvResult.state, kSurvResItem);
        // Survival plays the item sound as the flow ends, so the panel's Show cue below brings its
        // clip alone; a mission reward sounds again at that point.
        EXPECT_EQ(gCalls.back(), "se 2 6");
        gCalls.clear();
        Step(kUbTrigShow, 0);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_itemget_in"}));
        gCalls.clear();
        Step(0, kUbConfirm);
        EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_itemget_out", "se 1 1"}));
        EXPECT_EQ(gSurvResult.state, kSurvResDone);
        EXPECT_NE(gSurvResult.flags & kUbFlagLeaving, 0);
    }
}

// The item is marked as given, yet an aborted battle goes to done without its panel or sound.
TEST_F(SurvivalResultTest, AnAbortedBattleLeavesAtTheFirstInputEvenWithTheItem) {
    SurvOutcome o{};
    o.outcome = kUbScoreAborted;
    o.gotItem = 1;
    Begin(o);
    Step(kUbTrigReady, 0);
    EXPECT_EQ(gSurvResult.state, kSurvResDone);
    EXPECT_FALSE(Saw("fl_hyouka_menu_in"));
    EXPECT_FALSE(Saw("se 2 6"));
}

}  // namespace
