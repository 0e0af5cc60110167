// The result screens' shared flow over recording neighbours: an aborted battle ends at the first
// input, counting page by page and all at once, paging back and forth, and the conversion of the
// total into the save's money, step by step or finished by confirm, with the money capped.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/challenge/ub_result_flow.h"
#include "menu/challenge/ub_screen.h"

namespace {

std::vector<std::string> gCalls;
std::vector<s32> gSaid;
void Note(const std::string &s) { gCalls.push_back(s); }
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void Se(int bank, int id) { Note("se " + std::to_string(bank) + " " + std::to_string(id)); }
void NoVoice(GAddr, int) {}
int Ended() { return kUbVoiceEnded; }
void Nop() {}
u32 Zero(u32) { return 0; }
const UbScreenNeighbours kFake = {ClipGoto, GotoLabel, Se, NoVoice, Ended, Nop, Nop, Zero};
void Say(s32 what) { gSaid.push_back(what); }

class ChallengeResultTest : public ::testing::Test {
protected:
    void SetUp() override {
        Ub_SetScreenNeighboursForTest(&kFake);
        gCalls.clear();
        gSaid.clear();
        f = UbResultFlow{};
        // Three lines of 40, 30 and 0 points and four bonuses of 20: two bonus pages.
        f.score.lineCount = 3;
        f.score.line[0].remain = 40;
        f.score.line[1].remain = 30;
        f.score.bonusCount = 4;
        for (int i = 0; i < 4; i++) f.score.bonus[i].remain = 20;
        money = 100;
        hooks = {Say, &money};
    }
    void TearDown() override { Ub_SetScreenNeighboursForTest(nullptr); }
    void Frame(u32 trig = 0, u32 pressed = 0, u32 repeat = 0) { UbResultFlow_Frame(&f, trig, pressed, repeat, &hooks); }
    bool Saw(const std::string &c) const { return std::find(gCalls.begin(), gCalls.end(), c) != gCalls.end(); }
    // Ready and counting started.
    void ToCounting(s32 outcome = kUbScoreWon) {
        UbResultFlow_Start(&f, outcome, 2, nullptr);
        Frame(kUbTrigShow);
        Frame(kUbTrigReady);
        Frame(kUbTrigCount);
    }
    UbResultFlow f{};
    s32 money = 0;
    UbResultHooks hooks{};
};

TEST_F(ChallengeResultTest, AnAbortedBattleEndsAtTheFirstInput) {
    UbResultFlow_Start(&f, kUbScoreAborted, 0, nullptr);
    Frame();
    EXPECT_EQ(f.step, kUbFlowReady);
    Frame(kUbTrigReady);
    EXPECT_EQ(f.decided, 1);
    EXPECT_EQ(f.timer, 15);
    EXPECT_EQ(f.step, kUbFlowDone);
    EXPECT_EQ(f.score.total, 0);
    EXPECT_FALSE(Saw("fl_hyouka_menu_in"));
}

TEST_F(ChallengeResultTest, CountsPageByPageThenShowsTheRank) {
    ToCounting(kUbScoreLost);
    EXPECT_TRUE(Saw("mc_lose_text fl_start"));
    EXPECT_TRUE(Saw("fl_hyouka_menu_in"));
    EXPECT_EQ(gSaid, (std::vector<s32>{kUbSayLose}));
    // The first counting frame already moved 15 points.
    EXPECT_EQ(f.score.total, 15);
    int frames = 1;
    std::vector<std::pair<int, s32>> pageAt;
    while (f.step == kUbFlowCount && frames < 100) {
        const s32 page = f.page;
        Frame();
        frames++;
        if (f.page != page) pageAt.push_back({frames, f.page});
    }
    EXPECT_EQ(f.step, kUbFlowReview);
    EXPECT_EQ(f.score.total, 150);
    // Page 0 (70 points, 15 a frame, no step shared between lines) ends on the fifth frame.
    ASSERT_EQ(pageAt.size(), 2u);
    EXPECT_EQ(pageAt[0], (std::pair<int, s32>{5, 1}));
    EXPECT_TRUE(Saw("fl_battlebonus_in"));
    EXPECT_TRUE(Saw("fl_battlebonus_out_in"));
    EXPECT_TRUE(Saw("fl_rank_in"));
    EXPECT_FALSE(Saw("fl_hyouka_rank_in"));
    EXPECT_EQ(gSaid.back(), kUbSayRank);
}

TEST_F(ChallengeResultTest, ConfirmCountsEverythingAndPagesMoveBothWays) {
    ToCounting();
    Frame(0, kUbConfirm);
    EXPECT_EQ(f.step, kUbFlowReview);
    EXPECT_EQ(f.score.total, 150);
    EXPECT_EQ(f.page, 2);
    gCalls.clear();
    Frame(0, 0, kUbDown);  // already on the last page: nothing
    EXPECT_TRUE(gCalls.empty());
    Frame(0, 0, kUbUp);
    Frame(0, 0, kUbUp);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_battle_cansel_in", "se 1 0", "fl_battlebonus_cancel", "se 1 0"}));
    EXPECT_EQ(f.page, 0);
    gCalls.clear();
    Frame(0, kUbConfirm);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_hyoukakarazpoint_trig", "se 1 1"}));
    EXPECT_EQ(f.step, kUbFlowConvert);
    EXPECT_EQ(f.timer, 60);
}

TEST_F(ChallengeResultTest, ConversionPaysTheWholeTotalIntoTheMoney) {
    ToCounting();
    Frame(0, kUbConfirm);
    Frame(0, kUbConfirm);
    for (int i = 0; i < 60; i++) Frame();
    EXPECT_EQ(f.sub, kUbConvStep);
    EXPECT_EQ(f.score.saved, 150);
    EXPECT_TRUE(Saw("mc_pt_convert_plate0 fl_on_start"));
    EXPECT_EQ(gSaid.back(), kUbSayConvert);
    int frames = 0;
    while (f.sub != kUbConvEnd && frames++ < 200) Frame();
    EXPECT_EQ(money, 250);
    EXPECT_EQ(f.score.total, 0);
    EXPECT_TRUE(Saw("mc_pt_convert_plate1 fl_off_start"));
    gCalls.clear();
    Frame(0, kUbConfirm);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_zpoint_out", "se 1 1"}));
    EXPECT_EQ(f.step, kUbFlowDone);
}

TEST_F(ChallengeResultTest, ConfirmFinishesTheConversionAndTheMoneyIsCapped) {
    money = 9999950;
    ToCounting();
    Frame(0, kUbConfirm);
    Frame(0, kUbConfirm);
    for (int i = 0; i < 60; i++) Frame();
    Frame();  // one step of 64
    gCalls.clear();
    Frame(0, kUbConfirm);
    EXPECT_EQ(f.sub, kUbConvEnd);
    EXPECT_EQ(money, 9999999);
    EXPECT_TRUE(Saw("mc_pt_convert_plate0 fl_off_start"));
    EXPECT_TRUE(Saw("mc_pt_convert_plate1 fl_off_start"));
    EXPECT_EQ(f.step, kUbFlowConvert);  // the next confirm leaves
}

}  // namespace
