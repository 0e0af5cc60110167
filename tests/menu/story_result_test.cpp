// The story result screen's states over recording neighbours: the jingle holding everything, the
// count-up and pay-out (and their confirm skips), the reward windows one by one and the closing
// clip; a loss goes straight from the confirm to the closing clip.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/story/story.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

// Plays the result screen a frame at a time without real sound, windows or stream. Frames calls
// HistResult_Input and then HistResult_UpdateState with the same confirm value; the jingle and the
// final leave are stepped separately, through HistResult_UpdateSe and HistResult_Update. The fakes
// log into w.calls, while Animating and StreamDone answer from w, so a test decides when the
// stream is over. Progress shows in r, the chosen outcome in result, and paid points in
// sSave.money, which the screen reaches through gSaveData.
struct World {
    std::vector<std::string> calls;
    int animating = 1, streamDone = 0;
};
World w;
void Note(const std::string &s) { w.calls.push_back(s); }
void Setup(s32 kind, s32 id) { Note("setup " + std::to_string(kind) + "," + std::to_string(id)); }
void Open() { Note("open"); }
void Next() { Note("next"); }
void Close() { Note("close"); }
int Animating() { return w.animating; }
void Se(int mask, int id) { Note("se " + std::to_string(mask) + "," + std::to_string(id)); }
void Clip(const char *label) { Note(std::string("clip ") + label); }
int StreamDone() { return w.streamDone; }
void Resume() { Note("resume"); }
void Bgm(int id) { Note("bgm " + std::to_string(id)); }
const HistResultNeighbours kFake = {Setup, Open, Next, Close, Animating, Se, Clip, StreamDone, Resume, Bgm};

SaveData sSave;

class StoryResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        HistResult_SetNeighboursForTest(&kFake);
        w = World{};
        std::memset(&r, 0, sizeof r);
    }
    void TearDown() override {
        HistResult_SetNeighboursForTest(nullptr);
        gSaveData = GamePtr<SaveData>();
    }
    // Frames of the screen: input, then the state machine.
    void Frames(int n, int confirm = 0) {
        for (int f = 0; f < n; f++) {
            HistResult_Input(&r, 1, confirm, 1, &result);
            HistResult_UpdateState(&r, confirm);
        }
    }
    HistResultRun r;
    // Starts at -1 because 0 (a loss) and 1 (a win) are both real outcomes.
    s32 result = -1;
};

TEST_F(StoryResultTest, JingleHoldsTheScreenUntilItEnds) {
    r.pointsTotal = 50;
    HistResult_UpdateSe(&r, 1);
    Frames(3);
    EXPECT_EQ(r.state, 0);
    // Three frames went by, but while the jingle state is set not even the first input is taken.
    EXPECT_FALSE(r.flags & kResultFirstInput);
    HistResult_UpdateSe(&r, 0);
    HistResult_UpdateSe(&r, 0);
    EXPECT_EQ(r.seState, 2);
    w.streamDone = 1;
    HistResult_UpdateSe(&r, 0);
    HistResult_UpdateSe(&r, 0);
    EXPECT_EQ(r.seState, 0);
    // Comparing the whole list also shows that the held frames reached none of the logging fakes.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"resume", "bgm 2156"}));
}

TEST_F(StoryResultTest, WinCountsPaysShowsRewardsAndCloses) {
    sSave.money = 5;
    r.pointsTotal = 100;
    r.rewardCount = 2;
    r.reward[0] = {kRewardItem, 12};
    r.reward[1] = {kRewardSaga, 5};
    Frames(1);  // first input: the count-up starts
    EXPECT_EQ(r.state, kResultCountUp);
    EXPECT_EQ(r.points, 0);
    Frames(4);  // 33, 66, 99, 100
    EXPECT_EQ(r.points, 100);
    EXPECT_EQ(r.state, kResultWaitPay);
    Frames(1, 1);
    EXPECT_EQ(r.state, kResultPay);
    Frames(4);
    // The pay-out uses the same steps as the count-up: 5 + 33 + 33 + 33 + 1 = 105.
    EXPECT_EQ(sSave.money, 105);
    EXPECT_EQ(r.state, 5);
    Frames(1);
    EXPECT_EQ(r.state, 0);
    // Drops what the points phase logged, so that the list below begins at the confirm.
    w.calls.clear();
    Frames(1, 1);  // the confirm chooses the result and starts the windows
    EXPECT_EQ(result, 1);
    Frames(3);
    EXPECT_EQ(r.state, 54);
    Frames(3, 1);
    Frames(5, 1);
    EXPECT_EQ(r.state, 0);
    EXPECT_TRUE(r.flags & kResultClosing);
    // The window is opened once for the first reward, moved on with next for the second and closed
    // once after the last. One confirm sound belongs to choosing the result and one to each
    // reward.
    const std::vector<std::string> want = {"se 1,1", "setup 2,12", "open", "se 1,1", "setup 7,5",
                                           "next",   "se 1,1",     "close", "clip fl_out"};
    EXPECT_EQ(w.calls, want);
    s32 timer = 0;
    HistResult_Update(&r, 0x1, &timer);
    EXPECT_EQ(r.flags & (kResultChosen | kResultLeaving), kResultChosen | kResultLeaving);
    EXPECT_EQ(timer, 1);
}

TEST_F(StoryResultTest, ConfirmSkipsTheCountAndThePayOut) {
    r.pointsTotal = 500;
    // The first frame starts the count-up and the second adds 33, so the confirm lands in the
    // middle of the count.
    Frames(2);
    Frames(1, 1);
    EXPECT_EQ(r.points, 500);
    EXPECT_EQ(r.state, kResultWaitPay);
    Frames(1, 1);
    Frames(1);
    EXPECT_EQ(sSave.money, 33);
    // With 33 already paid, this confirm pays the remaining 467 in one frame.
    Frames(1, 1);
    EXPECT_EQ(sSave.money, 500);
    EXPECT_EQ(r.points, 0);
}

TEST_F(StoryResultTest, LossConfirmsStraightToTheClosingClip) {
    r.flags = kResultLost;
    Frames(1);
    EXPECT_EQ(r.state, 0);
    Frames(1, 1);
    EXPECT_EQ(result, 0);
    Frames(2);
    EXPECT_TRUE(r.flags & kResultClosing);
    // No setup or open appears between the confirm sound and the clip: a loss shows no reward
    // window.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"se 1,1", "clip fl_out"}));
    EXPECT_EQ(sSave.money, 0);
}

}  // namespace
