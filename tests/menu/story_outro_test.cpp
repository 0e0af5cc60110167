// The story outro's script over recording neighbours: each saga's conversation (lines, speakers,
// portrait moves), the narrated ending text with its delays, and start leaving during the
// narration.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/story/story.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

// Steps the outro's state machine by hand and checks it through a text log. SetUp installs kFake,
// whose functions write spoken lines, portrait moves and the message close into w.calls in the
// order the script makes them. A test sets the saga, step and input fields of o, calls
// HistOutro_UpdateStep once per frame, then compares the joined log or the fields left in o. Step
// 0 means the script has ended. The fakes are plain functions, so w and sSave are shared file
// state that SetUp has to reset before a script runs.
struct World {
    std::vector<std::string> calls;
    int variant = 0;
    // Say reads the speaker through this, so SetUp points it at the outro after resetting w, which
    // leaves it null.
    HistOutroRun *o = nullptr;
};
World w;
void Say(s32, s32 line) { w.calls.push_back(std::to_string(line) + "/" + std::to_string(w.o->speaker)); }
void Narrate(s32 id) { w.calls.push_back("n" + std::to_string(id)); }
void Guide(int side, int out) { w.calls.push_back(std::string(side ? "L" : "R") + (out ? "-out" : "-in")); }
void StepClip() {}
void MsgOut() { w.calls.push_back("msg-out"); }
void Se(int, int) {}
int Variant() { return w.variant; }
// Filled by position, so the order has to follow the fields of HistOutroNeighbours.
const HistOutroNeighbours kFake = {Say, Narrate, Guide, StepClip, MsgOut, Se, Variant};

SaveData sSave;

class StoryOutroTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        HistOutro_SetNeighboursForTest(&kFake);
        w = World{};
        std::memset(&o, 0, sizeof o);
        // Two lines from number 300, after waits of 3 and 1 frames. The narration adds 33974 to
        // the number, so the first is logged as n34274.
        o.ending = {2, 300, {3, 1, 0, 0, 0, 0}};
        w.o = &o;
    }
    void TearDown() override {
        HistOutro_SetNeighboursForTest(nullptr);
        gSaveData = GamePtr<SaveData>();
    }
    // Runs the script with every line finished and every cue raised; returns the frames taken.
    int Run(s32 saga) {
        o.saga = saga;
        o.step = kOutroFirstStep;
        o.voiceDone = 1;
        o.trig = 0x7;
        int f = 0;
        // The limit ends a script that never reaches step 0; o.step then stays nonzero for the
        // caller to check.
        for (; f < 300 && o.step; f++) HistOutro_UpdateStep(&o);
        return f;
    }
    std::string Calls() const {
        std::string s;
        for (const std::string &c : w.calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }
    HistOutroRun o;
};

TEST_F(StoryOutroTest, Conversations) {
    struct Case {
        s32 saga;
        int variant;
        const char *calls;
    };
    const Case cases[] = {
        {0, 0, "8/0 9/0 L-in 10/1 11/0 12/1 13/1 14/0 15/0 16/0 17/1 18/1 R-out L-out"},
        {1, 1, "4/1 5/0 6/0 R-in 7/0 8/1 9/0 R-out 10/1 11/1 L-out"},
        {5, 0, "10/0 L-in 12/0 13/1 14/1 15/1 16/1 17/1 18/1 L-out 19/0 R-out"},
        {6, 0, "6/0 7/0 8/0 R-out L-in 9/1 10/1 11/1 12/1 13/1 14/1 15/1 L-out"},
        {7, 0, "8/1 R-in 9/0 10/1 11/1 12/0 13/1 R-out L-out"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saga);
        // The log, the save flags and o would otherwise carry over from the previous saga.
        SetUp();
        w.variant = c.variant;
        Run(c.saga);
        EXPECT_EQ(o.step, 0);
        const std::string all = Calls();
        // The narration follows the message close and is cut off here; without a close, find gives
        // npos and the whole log is compared.
        const std::string talk = all.substr(0, all.find(" msg-out"));
        EXPECT_EQ(talk, c.calls);
        EXPECT_TRUE(sSave.slot[c.saga].flags & kSagaOutroHeard);
    }
}

// The conversation blocks end where the next saga's begins.
TEST_F(StoryOutroTest, BlocksFitTheirSteps) {
    const s32 last[kHistSagaCount] = {125, 0, 0, 0, 0, 0, 0, 465};
    for (s32 saga : {0, 7}) {
        SetUp();
        o.saga = saga;
        // Blocks are 50 steps apart: saga 0 starts at 101 and saga 7 at 451. Step 51 is where both
        // conversations go when they are over.
        o.step = 101 + 50 * saga;
        o.voiceDone = 1;
        o.trig = 0x7;
        s32 highest = 0;
        while (o.step != 51) {
            highest = o.step > highest ? o.step : highest;
            HistOutro_UpdateStep(&o);
        }
        EXPECT_EQ(highest, last[saga]);
    }
}

// The narration waits delay[k] frames before line k; start during a line leaves at once.
TEST_F(StoryOutroTest, NarrationDelaysAndStart) {
    o.saga = 2;
    o.step = 501;
    o.trig = 0x1;
    HistOutro_UpdateStep(&o);
    HistOutro_UpdateStep(&o);
    EXPECT_TRUE(o.flags & kOutroScrolling);
    o.trig = 0;
    int frames = 0;
    while (w.calls.empty() && frames < 20) HistOutro_UpdateStep(&o), frames++;
    EXPECT_EQ(frames, 4);  // counts 0, 1, 2, 3: the line starts on the fourth
    EXPECT_EQ(Calls(), "n34274");
    HistOutro_UpdateStep(&o);  // the line plays
    EXPECT_EQ(o.step, 504);
    o.start = 1;
    HistOutro_UpdateStep(&o);
    HistOutro_UpdateStep(&o);
    EXPECT_EQ(o.step, 0);
    EXPECT_EQ(o.flags & (kResultChosen | kResultLeaving), kResultChosen | kResultLeaving);
    EXPECT_EQ(o.timer, 15);
}

TEST_F(StoryOutroTest, NarrationReadsEveryLineThenHandsOverToInput) {
    o.ending = {3, 10, {0, 0, 0, 0, 0, 0}};
    Run(3);
    const std::string all = Calls();
    // The search starts at the message close because saga 3's conversation is logged before it.
    // Numbers 10, 11 and 12 plus 33974 give the three lines.
    EXPECT_NE(all.find("msg-out n33984 n33985 n33986"), std::string::npos) << all;
    EXPECT_EQ(o.flags & kResultLeaving, 0);
}

}  // namespace
