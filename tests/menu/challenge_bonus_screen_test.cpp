// What the bonus battles' screens add to their rules: the ladder rows' fighters, the versus clip's
// place and the hidden row figures, the two portraits of a challenge, the course's foe chips, the
// bonus select's description after its greeting, and the result's reward panel after the flow.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_screen.h"
#include "menu/core/progress.h"
#include "support/menu_records.h"
#include "sys/save.h"

namespace {

std::vector<std::string> gCalls;
void Note(const std::string &s) { gCalls.push_back(s); }
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void Se(int bank, int id) { Note("se " + std::to_string(bank) + " " + std::to_string(id)); }
void NoVoice(GAddr, int) {}
int Ended() { return kUbVoiceEnded; }
void Nop() {}
// The highest draw: never an intruder.
u32 Top(u32 n) { return n - 1; }
const UbScreenNeighbours kFake = {ClipGoto, GotoLabel, Se, NoVoice, Ended, Nop, Nop, Top};

ViewProgress sProgress;
SaveData sSave;

NFoe Foe(s32 chara) {
    NFoe f{chara, 0, 3, kUbNoneWord, {}};
    for (s32 &i : f.item) i = kUbNoneWord;
    return f;
}

class ChallengeBonusScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        records.Use(&sProgress, &sSave);
        Ub_SetScreenNeighboursForTest(&kFake);
        gCalls.clear();
        gUbRank = UbRank{};
        gUbzSel = UbzSel{};
        gDiscLink = DiscLink{};
        gUbResult = UbResult{};
        // Ladder rule r fights foe r (fighter 100 + r); intruder i fights intruder foe i (200 + i).
        for (int r = 0; r < kUbRankRules; r++) rules.push_back({0, 0, 99, 3, 5, 0, r});
        for (int i = 0; i < kUbRankIntruders; i++) intruders.push_back({0, 0, 99, 3, 5, 0, i});
        for (int r = 0; r < kUbRankRules; r++) foes.push_back(Foe(100 + r));
        for (int i = 0; i < kUbRankIntruders; i++) introFoes.push_back(Foe(200 + i));
        stages.assign(kUbRankStageList, 1);
        music.assign(kUbRankMusicList, 1);
        const void *data[kUbRankTables] = {rules.data(),     intruders.data(), foes.data(),
                                           introFoes.data(), stages.data(),    music.data()};
        const size_t size[kUbRankTables] = {rules.size() * sizeof(NRankRule),
                                            intruders.size() * sizeof(NRankRule),
                                            foes.size() * sizeof(NFoe),
                                            introFoes.size() * sizeof(NFoe),
                                            stages.size() * 4,
                                            music.size() * 4};
        ASSERT_EQ(UbRankData_Read(data, size, &gUbRank.data), 1);
        Ub_Team()[0].chara = 7;
    }
    void TearDown() override {
        Ub_SetScreenNeighboursForTest(nullptr);
        records.Restore();
    }
    bool Saw(const std::string &c) const { return std::find(gCalls.begin(), gCalls.end(), c) != gCalls.end(); }
    UbSave &Save() { return *UbSave_Get(); }
    UbProgress &Prog() { return *Ub_Progress(); }
    // The ladder at `place` after its first input.
    void Ladder(s32 place) {
        Save().place = place;
        gUbRank.flags = 0;
        UbRank_Begin(0);
        UbRank_Input(0, 0);
        gCalls.clear();
    }

    std::vector<NRankRule> rules, intruders;
    std::vector<NFoe> foes, introFoes;
    std::vector<s32> stages, music;
    MenuRecordsSwap records;
};

TEST_F(ChallengeBonusScreenTest, LadderRowsShowThePlayerAndTheFoeOfEachPlacesRule) {
    Save().place = 50;
    struct Case {
        s32 place, chara;
    } cases[] = {
        {50, 7},               // the player's own fighter
        {49, 149},             // above the player: the place's own rule
        {0, 100},  {51, 150},  // below: the rule of the place above
        {99, 198},
    };
    for (const Case &c : cases) EXPECT_EQ(UbRank_RowChara(c.place), c.chara) << c.place;
    // A rule whose foe row is outside the table shows no fighter.
    rules[10].foe = 5000;
    EXPECT_EQ(UbRank_RowChara(10), -1);
}

TEST_F(ChallengeBonusScreenTest, TheVersusClipStandsBesideTheChallengedRowOfAnUpwardChallenge) {
    Ladder(50);
    ASSERT_EQ(gUbRank.top, 48);
    EXPECT_EQ(UbRank_VersusY(), -1);
    // Up to place 49 (row 1), confirmed: the versus is fought out beside that row.
    UbRank_Input(0, kUbUp);
    UbRank_Input(kUbConfirm, 0);
    ASSERT_EQ(gUbRank.state, kUbRankVersus);
    EXPECT_EQ(UbRank_VersusY(), (49 - 48) * 52 + 184);
    EXPECT_TRUE(UbRank_RowFaceHidden(49));
    EXPECT_TRUE(UbRank_RowFaceHidden(50));
    EXPECT_FALSE(UbRank_RowFaceHidden(51));
    // A downward challenge shows no versus clip and hides nothing.
    Ladder(50);
    UbRank_Input(0, kUbDown);
    UbRank_Input(0, kUbDown);
    UbRank_Input(kUbConfirm, 0);
    ASSERT_EQ(gUbRank.state, kUbRankVersus);
    EXPECT_EQ(UbRank_VersusY(), -1);
    EXPECT_FALSE(UbRank_RowFaceHidden(50));
    // An intruder entering: the clip stands over the displaced row.
    gUbRank.state = kUbRankIntruder;
    gUbRank.flags |= kUbRankIntruding;
    Prog().course = 49;
    EXPECT_EQ(UbRank_VersusY(), (49 - 48) * 52 + 132);
}

std::vector<std::string> gLoads;
int gFinished = 0;
void LCancel() { gLoads.push_back("cancel"); }
int LRequest(int slot, s32 chara) {
    gLoads.push_back("request " + std::to_string(slot) + " " + std::to_string(chara));
    // Fighters past 164 have no portrait file.
    return chara >= 0 && chara < 165 ? 1 : 0;
}
int LIdle() { return gFinished; }
void LUnpack(int slot) { gLoads.push_back("unpack " + std::to_string(slot)); }
void LDrop() { gLoads.push_back("drop"); }
const UbRankFaceNeighbours kLoads = {LCancel, LRequest, LIdle, LUnpack, LDrop};

TEST_F(ChallengeBonusScreenTest, BothPortraitsLoadAndAFoeWithoutOneStillStartsTheFight) {
    for (s32 foeChara : {120, 300}) {
        SCOPED_TRACE(foeChara);
        gLoads.clear();
        gFinished = 0;
        foes[30].chara = foeChara;
        Ladder(50);
        UbRank_SetFoe(30, 0);
        gUbRank.loadState = 1;
        gUbRank.state = kUbRankVersus;
        gUbRank.flags |= kUbRankVsMark;
        UbRank_UpdateFaceLoad(&kLoads);
        EXPECT_EQ(gLoads,
                  (std::vector<std::string>{"drop", "cancel", "request 0 7", "request 1 " + std::to_string(foeChara)}));
        UbRank_UpdateFaceLoad(&kLoads);  // the queue is still busy
        EXPECT_EQ(gUbRank.loadState, 2);
        UbRank_Input(0, 0);
        EXPECT_EQ(gUbRank.state, kUbRankVersus);  // no fight before both portraits
        gFinished = 1;
        UbRank_UpdateFaceLoad(&kLoads);
        UbRank_UpdateFaceLoad(&kLoads);
        EXPECT_EQ(gUbRank.loadState, 0);
        EXPECT_NE(gUbRank.flags & kUbRankPortraits, 0);
        EXPECT_EQ(gLoads.back(), "unpack 1");
        UbRank_Input(0, 0);
        EXPECT_EQ(gUbRank.state, kUbRankFightStart);
    }
}

TEST_F(ChallengeBonusScreenTest, CourseFoeChipsFallBackToTheEmptyChip) {
    std::vector<NCourse> courses(kUbCourseCount);
    for (NCourse &c : courses) c = {0, 0, 99, 3, 5, 0, {0, 1, 2, 3, 40, 0, 0, 0}};
    const std::vector<NFoe> table = {Foe(12), Foe(-3), Foe(kUbNoneWord), Foe(249)};
    ASSERT_EQ(UbCourseData_Read(courses.data(), courses.size() * sizeof(NCourse), table.data(),
                                table.size() * sizeof(NFoe), &gUbzSel.data),
              1);
    gUbzSel.cursor = 2;
    struct Case {
        s32 foe, chips, entry;
    } cases[] = {
        {0, 250, 12},
        {1, 250, kUbEmptyChipEntry},  // an id below 0
        {2, 250, kUbEmptyChipEntry},  // the end of the chain
        {3, 250, 249},
        {3, 200, kUbEmptyChipEntry},  // past the chip table
        {4, 250, kUbEmptyChipEntry},  // a foe row outside the table
        {8, 250, kUbEmptyChipEntry},  // past the eight foes
    };
    for (const Case &c : cases) EXPECT_EQ(UbzSel_FoeChip(c.foe, c.chips), c.entry) << c.foe << " " << c.chips;
}

TEST_F(ChallengeBonusScreenTest, AfterTheGreetingTheGuideDescribesTheHighlightedBattle) {
    struct Case {
        bool ready;
        s32 cursor, line;
        bool ended;
        s32 request;
    } cases[] = {
        {true, 0, 65, true, 3},  {true, 1, 65, true, 4}, {true, 1, 65, false, 0},  // the greeting still speaks
        {false, 0, 65, true, 0},                                                   // the screen is not ready yet
        {true, 0, 82, true, 0},                                                    // a description ended: nothing more
    };
    for (const Case &c : cases) {
        gDiscLink = DiscLink{};
        gDiscLink.flags = c.ready ? kUbFlagReady : 0;
        gDiscLink.cursor = c.cursor;
        DiscLink_AfterGreeting(c.line, c.ended);
        EXPECT_EQ(gDiscLink.talkStep, c.request) << c.cursor << " " << c.line << " " << c.ended;
    }
}

TEST_F(ChallengeBonusScreenTest, TheResultsItemPanelFollowsTheConversionAndItsConfirmDecides) {
    std::vector<UbScorePrice> table(kUbPriceRows);
    UbPrices prices{};
    ASSERT_EQ(UbPrices_Read(table.data(), table.size() * sizeof(UbScorePrice), "test", &prices), 1);
    s32 money = 0;
    const UbResultHooks hooks = {nullptr, &money};
    struct Case {
        s32 place, winner, item;
    } cases[] = {{1, 1, 127}, {2, 1, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        gUbResult = UbResult{};
        gCalls.clear();
        Save().place = c.place;
        Prog().misRow = kUbBonusRanking;
        Prog().ubFlags = kUbProgRankUpward;
        BattleResult result{};
        result.winner = c.winner;
        UbResultFlow flow{};
        UbResult_Begin(&result, &prices, &flow);
        EXPECT_EQ(gUbResult.kind, kUbBonusRanking);
        EXPECT_EQ(gUbResult.o.gotItem ? gUbResult.o.rewardItem : -1, c.item);
        // The flow stands at the end of the conversion; its confirm closes the money plates.
        flow.step = kUbFlowConvert;
        flow.sub = kUbConvEnd;
        UbResult_Frame(&flow, 0, kUbConfirm, 0, &hooks);
        EXPECT_TRUE(Saw("fl_zpoint_out"));
        if (c.item < 0) {
            EXPECT_NE(gUbResult.flags & kUbFlagLeaving, 0);
            EXPECT_EQ(gUbResult.timer, 15);
            continue;
        }
        EXPECT_EQ(gUbResult.step, kUbResItem);
        EXPECT_EQ(gUbResult.flags, 0);
        UbResult_Frame(&flow, kUbTrigShow, 0, 0, &hooks);
        EXPECT_TRUE(Saw("fl_itemget_in"));
        EXPECT_TRUE(Saw("se 2 6"));
        UbResult_Frame(&flow, 0, kUbConfirm, 0, &hooks);
        EXPECT_TRUE(Saw("fl_itemget_out"));
        EXPECT_NE(gUbResult.flags & kUbFlagLeaving, 0);
        EXPECT_EQ(gUbResult.step, kUbResEnd);
    }
}

TEST_F(ChallengeBonusScreenTest, TheResultKnowsACourseBattleAndSpeaksItsThreeLines) {
    std::vector<UbScorePrice> table(kUbPriceRows);
    UbPrices prices{};
    ASSERT_EQ(UbPrices_Read(table.data(), table.size() * sizeof(UbScorePrice), "test", &prices), 1);
    Prog().misRow = kUbBonusCourse;
    Prog().course = 3;
    BattleResult result{};
    result.winner = 1;
    UbResultFlow flow{};
    UbResult_Begin(&result, &prices, &flow);
    EXPECT_EQ(gUbResult.kind, kUbBonusCourse);
    EXPECT_EQ(gUbResult.course, 3);
    EXPECT_EQ(Save().bestC[3].cleared, 1);
    EXPECT_EQ(flow.outcome, kUbScoreWon);
    struct Case {
        s32 say, request, line;
    } cases[] = {{kUbSayWin, 1, 56}, {kUbSayLose, 6, 57}, {kUbSayConvert, 14, 61}, {kUbSayRank, 0, -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(UbResult_Request(c.say), c.request) << c.say;
        EXPECT_EQ(UbResult_VoiceLine(c.request), c.line) << c.say;
    }
}

}  // namespace
