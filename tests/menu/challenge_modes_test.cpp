// The challenge modes' rules: the ranking ladder (intruders, climbs, the view, refusals), the
// set-ups of ranking, course, mission and survival battles against the battle set-up they fill,
// the results' clears and rewards, and the selects' cursors and pages.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/menu_records.h"
#include "battle/flow/battle.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_screen.h"
#include "menu/challenge/ub_survival.h"
#include "menu/core/progress.h"
#include "sys/save.h"

namespace {

// Checks the rules of the ranking, course, bonus, mission and survival modes inside the test
// process, on tables built in memory. The base fixture swaps in its own save, progress and screen
// functions, resets the modes' global state and loads a ranking table; the fixtures for the other
// modes run that set-up first and then read tables of their own. Tests feed random draws through
// gRand and read back their ranges from gRandRange, the clips and sounds from gCalls, and the
// opponents and rules from the battle set-up. A table edited by a test is read again before it is
// used.
std::vector<std::string> gCalls;
std::deque<u32> gRand;      // scripted draws; empty: 0
std::vector<u32> gRandRange;  // the range of every draw, in order
void Note(const std::string &s) { gCalls.push_back(s); }
void ClipGoto(Flash *, const char *clip, const char *label) { Note(std::string(clip) + " " + label); }
void GotoLabel(Flash *, const char *label) { Note(label); }
void Se(int bank, int id) { Note("se " + std::to_string(bank) + " " + std::to_string(id)); }
void NoVoice(GAddr, int) {}
int Ended() { return kUbVoiceEnded; }
void Nop() {}
void Fade() { Note("fade"); }
// Hands out the scripted draws in order and records the range asked for. A scripted value is
// returned as it is, not reduced to the range, so a test must script values below n.
u32 Rand(u32 n) {
    gRandRange.push_back(n);
    if (gRand.empty()) return 0;
    const u32 v = gRand.front();
    gRand.pop_front();
    return v;
}
const UbScreenNeighbours kFake = {ClipGoto, GotoLabel, Se, NoVoice, Ended, Nop, Fade, Rand};

ViewProgress sProgress;
SaveData sSave;

// Every item place is first set to none, then the given items fill the places from the front; the
// list must fit the array. An item may itself be none, which leaves a gap that the set-up tests
// rely on.
NFoe Foe(s32 chara, std::initializer_list<s32> items = {}, s32 last = kUbNoneWord) {
    NFoe f{chara, 1, 3, last, {}};
    for (s32 &i : f.item) i = kUbNoneWord;
    int k = 0;
    for (s32 i : items) f.item[k++] = i;
    return f;
}

class ChallengeModesTest : public ::testing::Test {
protected:
    void SetUp() override {
        records.Use(&sProgress, &sSave);
        Ub_SetScreenNeighboursForTest(&kFake);
        gCalls.clear();
        gRand.clear();
        gRandRange.clear();
        // The modes keep their state in globals, so each is set back to its initial value here;
        // otherwise a cursor or flag from one test would leak into the next.
        gUbRank = UbRank{};
        gUbzSel = UbzSel{};
        gDiscLink = DiscLink{};
        gMisSel = MisSel{};
        gSurvSel = SurvSel{};
        // Ladder rule r fights ladder foe r (fighter 100 + r); intruder i fights intruder foe i
        // (fighter 200 + i).
        rules.resize(kUbRankRules);
        // The last word of a row is the number of its foe row. The first word runs from 0 to 7
        // over and over.
        for (int r = 0; r < kUbRankRules; r++) rules[r] = {r % 8, 0, 99, 3, 5, 0, r};
        intruders.resize(kUbRankIntruders);
        for (int i = 0; i < kUbRankIntruders; i++) intruders[i] = {1, 1, 60, 4, 6, 1, i};
        for (int r = 0; r < kUbRankRules; r++) foes.push_back(Foe(100 + r));
        for (int i = 0; i < kUbRankIntruders; i++) introFoes.push_back(Foe(200 + i));
        // Stage entry n holds 40 + n and music entry n holds 70 + n. With fighters from 100 and
        // 200 up, a number in a check tells which table and row it came from.
        for (int s = 0; s < kUbRankStageList; s++) stages.push_back(40 + s);
        for (int m = 0; m < kUbRankMusicList; m++) music.push_back(70 + m);
        ASSERT_EQ(ReadRank(), 1);
        // The player's fighter 7 in colour 2 is what the battle set-up must later show on side 0.
        Ub_Team()[0].chara = 7;
        Ub_Team()[0].color = 2;
    }
    void TearDown() override {
        Ub_SetScreenNeighboursForTest(nullptr);
        records.Restore();
    }
    // The data and size arrays must list the six tables in the same order, with sizes in bytes.
    // The data read keeps pointing at these vectors, as the check of curRule against &rules[rule]
    // shows, so they must outlive its use and be read again after a change of size. Returns 1 when
    // accepted, 0 when a table is short.
    int ReadRank() {
        const void *data[kUbRankTables] = {rules.data(), intruders.data(), foes.data(), introFoes.data(),
                                           stages.data(), music.data()};
        const size_t size[kUbRankTables] = {rules.size() * sizeof(NRankRule), intruders.size() * sizeof(NRankRule),
                                            foes.size() * sizeof(NFoe), introFoes.size() * sizeof(NFoe),
                                            stages.size() * 4, music.size() * 4};
        return UbRankData_Read(data, size, &gUbRank.data);
    }
    bool Saw(const std::string &c) const { return std::find(gCalls.begin(), gCalls.end(), c) != gCalls.end(); }
    UbSave &Save() { return *UbSave_Get(); }
    UbProgress &Prog() { return *Ub_Progress(); }
    const BattleSetup &Bs() { return *Battle_GetSetup(); }
    // Ladder screen at the player's place, first input done.
    void Ladder(s32 place, s32 battleFlags = 0) {
        // The place must be in the save before UbRank_Begin, which lays out the view from it. The
        // calls of the opening are cleared, so a test sees only those its own presses cause.
        Save().place = place;
        UbRank_Begin(battleFlags);
        UbRank_Input(0, 0);
        gCalls.clear();
    }
    // Confirm is passed as a press and the directions as repeats: Press(0, kUbUp) is one step up.
    void Press(u32 pressed, u32 repeat = 0) { UbRank_Input(pressed, repeat); }

    std::vector<NRankRule> rules, intruders;
    std::vector<NFoe> foes, introFoes;
    std::vector<s32> stages, music;
    MenuRecordsSwap records;
};

// ---- ranking ----

TEST_F(ChallengeModesTest, IntrudersComeOnlyAboveTheTopTenAndOnlyUpward) {
    // The odds are about one in ten: of a range of 65535, a draw of 6553 brings an intruder and
    // 6554 does not. The cases also cover the place limit and the direction, which must rule an
    // intruder out even when the draw is 0.
    struct Case {
        s32 player, place;
        u32 draw;
        int intruder;
    } cases[] = {
        {50, 9, 0, 0},      // places 0..9 never
        {50, 10, 6553, 1},  // just under the odds
        {50, 10, 6554, 0},  // at the odds: none
        {20, 30, 0, 0},     // a downward challenge never
        {99, 98, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        Save().place = c.player;
        // The second draw chooses the intruder's row. 36 is the last of the 37 rows and gives
        // fighter 200 + 36 = 236.
        gRand = {c.draw, 36};
        gRandRange.clear();
        EXPECT_EQ(UbRank_PickFoe(c.place), c.intruder);
        // The odds are drawn in each case, even where no intruder may come, so a script for gRand
        // must always begin with that draw.
        EXPECT_EQ(gRandRange.front(), 65535u);
        EXPECT_EQ(gUbRank.isIntruder, c.intruder);
        EXPECT_EQ((Prog().ubFlags & kUbProgRankIntruder) != 0, c.intruder == 1);
        if (c.intruder) {
            // The intruder row is drawn from the 37.
            EXPECT_EQ(gRandRange.back(), 37u);
            EXPECT_EQ(gUbRank.curFoe->chara, 236);
        } else {
            // Every place below the player uses the rule of the place above it.
            const s32 rule = c.place > c.player ? c.place - 1 : c.place;
            EXPECT_EQ(gUbRank.curRule, &rules[rule]);
            EXPECT_EQ(gUbRank.curFoe->chara, 100 + rule);
        }
    }
}

TEST_F(ChallengeModesTest, TheViewStartsAroundThePlayersPlace) {
    // The view shows five rows and puts the player third, so its top is the place minus 2, held
    // between 0 and 95. Place 50 gives 48, place 98 would give 96 and is held at 95, and place 1
    // is held at 0.
    const std::pair<s32, s32> cases[] = {{99, 95}, {98, 95}, {97, 95}, {50, 48}, {3, 1}, {2, 0}, {1, 0}, {0, 0}};
    for (auto [place, top] : cases) EXPECT_EQ(UbRank_ViewTop(place), top) << place;
    Ladder(99);
    EXPECT_EQ(gUbRank.top, 95);
    EXPECT_EQ(gUbRank.cursor, 4);
}

// The refusal is the sound 1 7 with the ladder state kept. The count of calls staying at 1 proves
// that the blocked step up adds no sound.
TEST_F(ChallengeModesTest, ConfirmingTheOwnPlaceIsRefusedAndUpStopsAtThePlayersPlace) {
    Ladder(0);
    Press(kUbConfirm);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 7"}));
    EXPECT_EQ(gUbRank.state, kUbRankLadder);
    // From place 0 nothing lies above: up is silent.
    Press(0, kUbUp);
    EXPECT_EQ(gUbRank.cursor, 0);
    EXPECT_EQ(gCalls.size(), 1u);
    // Down to place 1 and back up to the player's row.
    Press(0, kUbDown);
    EXPECT_EQ(gUbRank.cursor, 1);
    Press(0, kUbUp);
    EXPECT_EQ(gUbRank.cursor, 0);
}

TEST_F(ChallengeModesTest, TheLadderScrollsBothWaysAtItsEdges) {
    Ladder(50);  // top 48, cursor 2
    // Set by hand: the cursor is on place 49 + 1 = 50, the player's own. The step up keeps the
    // cursor's row and moves the view to 48, which selects place 49.
    gUbRank.top = 49;
    gUbRank.cursor = 1;  // the player's row second in the view: up scrolls
    Press(0, kUbUp);
    EXPECT_EQ(gUbRank.top, 48);
    EXPECT_EQ(gUbRank.cursor, 1);
    // extra is the place that drops out of the view: 49 to 53 were shown, now 48 to 52, so 53
    // leaves. Scrolling the other way further down, 48 is the one that leaves. The clip is named
    // for the way the rows move, opposite to the button.
    EXPECT_EQ(gUbRank.extra, 53);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_ranking_down", "se 1 0"}));
    // Place 49 is the one above the player: no further up.
    gCalls.clear();
    Press(0, kUbUp);
    EXPECT_EQ(gUbRank.top, 48);
    EXPECT_EQ(gUbRank.cursor, 1);
    EXPECT_TRUE(gCalls.empty());
    // Three steps take the cursor from row 1 to row 4 without moving the view; the fourth has no
    // row left and scrolls.
    for (int i = 0; i < 3; i++) Press(0, kUbDown);
    gCalls.clear();
    Press(0, kUbDown);  // cursor 4: scrolls the other way
    EXPECT_EQ(gUbRank.top, 49);
    EXPECT_EQ(gUbRank.cursor, 4);
    EXPECT_EQ(gUbRank.extra, 48);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fl_ranking_up", "se 1 0"}));
    // At the bottom of the ladder a press moves nothing and is silent.
    Ladder(99);
    Press(0, kUbDown);
    EXPECT_EQ(gUbRank.top, 95);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(ChallengeModesTest, AnUpwardChallengeRunsVersusFightStartAndLeavesWithAPendingBattle) {
    Ladder(20);  // top 18, cursor 2
    Press(0, kUbUp);
    // A draw far above the odds keeps an intruder out, so the foe is the one of place 19.
    gRand = {60000};
    Press(kUbConfirm);
    EXPECT_EQ(Prog().course, 19);
    EXPECT_NE(Prog().ubFlags & kUbProgRankUpward, 0);
    EXPECT_EQ(gUbRank.state, kUbRankVersus);
    EXPECT_TRUE(Saw("fl_vs_action"));
    EXPECT_EQ(gUbRank.loadState, 1);
    Press(0);
    EXPECT_EQ(gUbRank.state, kUbRankVersus);  // waits for both portraits and the versus mark
    // Both conditions are supplied by hand: the flag for the portraits and the mark for the versus
    // clip. Until both have come, the state stays at versus.
    gUbRank.flags |= kUbRankPortraits;
    UbRank_Marks(0, 1, 0);
    Press(0);
    EXPECT_EQ(gUbRank.state, kUbRankFightStart);
    Press(0);
    EXPECT_EQ(gUbRank.wait, 300);
    // Confirm cuts the wait of 300 short. The pending flag it leaves in the progress is what makes
    // the next UbRank_Begin treat the ladder as a return from a battle.
    Press(kUbConfirm);
    EXPECT_NE(gUbRank.flags & kUbFlagDecided, 0);
    EXPECT_EQ(gUbRank.result, 1);
    EXPECT_NE(Prog().ubFlags & kUbProgRankPending, 0);
}

// An intruder win is worth five places, but from place 3 only three remain, so the climb passes 2
// and 1 and ends at 0. The pending flag must be gone afterwards, or the same win could be counted
// again.
TEST_F(ChallengeModesTest, AnIntruderWinAtPlaceThreeClimbsToTheTopAndStops) {
    Prog().ubFlags = kUbProgRankPending | kUbProgRankUpward | kUbProgRankIntruder;
    Prog().course = 2;
    Ladder(3, 1);
    EXPECT_EQ(gUbRank.state, kUbRankAfter);
    EXPECT_EQ(gUbRank.climb, 5);
    EXPECT_EQ(gUbRank.top, 0);  // the view of place 2
    std::vector<s32> places;
    // Supplies the mark that the current state waits for, and notes the place whenever it changes.
    // The cap of 20 steps makes a climb that never ends fail the checks below instead of hanging.
    for (int step = 0; step < 20 && gUbRank.state != kUbRankLadder; step++) {
        UbRank_Marks(gUbRank.state == kUbRankClimbing ? 2 : 0, gUbRank.state == kUbRankAfter ? 1 : 0, 0);
        Press(0);
        if (places.empty() || places.back() != Save().place) places.push_back(Save().place);
    }
    EXPECT_EQ(places, (std::vector<s32>{2, 1, 0}));
    EXPECT_EQ(Save().place, 0);
    EXPECT_EQ(gUbRank.state, kUbRankLadder);
    EXPECT_EQ(Prog().ubFlags & kUbProgRankPending, 0);
}

// Flag value 1 alone counts as a win; 2 and 3 both play the other side's clip, ask for no voice
// and keep the place. On a win, place 1 asks for voice 5, place 2 for voice 3, and place 9 for
// voice 2 with a draw of 1.
TEST_F(ChallengeModesTest, AfterABattleTheVoiceFollowsThePlaceAndALossKeepsIt) {
    struct Case {
        s32 place, flags;
        u32 draw;
        s32 voice;
        const char *clip;
    } cases[] = {{1, 1, 0, 5, "fl_win_player"}, {2, 1, 0, 3, "fl_win_player"}, {9, 1, 1, 2, "fl_win_player"},
                 {9, 2, 0, 0, "fl_win_cpu"}, {9, 3, 0, 0, "fl_win_cpu"}};
    for (const Case &c : cases) {
        // Joins place and flags in one number: 92 is place 9 with flags 2.
        SCOPED_TRACE(c.place * 10 + c.flags);
        // The reset also drops the table data, so it has to be read again before the ladder can
        // begin.
        gUbRank = UbRank{};
        ASSERT_EQ(ReadRank(), 1);
        gCalls.clear();
        gRand = {c.draw};
        Prog().ubFlags = kUbProgRankPending | kUbProgRankUpward;
        Prog().course = c.place - 1;  // the place above
        Save().place = c.place;
        UbRank_Begin(c.flags);
        UbRank_Input(0, 0);
        EXPECT_TRUE(Saw(c.clip));
        EXPECT_EQ(gUbRank.voiceReq, c.voice);
        // The save is checked after this mark and one more input, by which time a won place has
        // moved up by one.
        UbRank_Marks(0, 1, 0);
        UbRank_Input(0, 0);
        EXPECT_EQ(Save().place, c.flags == 1 ? c.place - 1 : c.place);
    }
    EXPECT_EQ(UbRank_VoiceLine(4), 80);
    EXPECT_EQ(UbRank_VoiceLine(6), 53);
}

// Draws are made in a fixed order: announcer, stage, music. The last two pick list entries, so 27
// becomes stage 40 + 27 = 67 and 10 becomes music 70 + 10 = 80.
TEST_F(ChallengeModesTest, RankingSetUpDrawsAnnouncerStageAndMusicForRandomWords) {
    rules[10] = {kUbRandomWord, 1, 90, kUbRandomWord, kUbRandomWord, 1, 10};
    foes[10] = Foe(33, {kUbNoneWord, 5, kUbNoneWord, 7}, 9);
    ASSERT_EQ(ReadRank(), 1);
    ASSERT_EQ(UbRank_SetFoe(10, 0), 1);
    gRand = {6, 27, 10};
    ASSERT_EQ(UbRank_SetupBattle(), 1);
    EXPECT_EQ(gRandRange, (std::vector<u32>{8, 28, 11}));
    const BattleSetup &s = Bs();
    EXPECT_EQ(s.rule.mode, 2);
    EXPECT_EQ(s.rule.announcer, 6);
    EXPECT_EQ(s.rule.stage, 67);
    EXPECT_EQ(s.rule.bgm, 80);
    EXPECT_EQ(s.rule.timeLimit, 90);
    EXPECT_EQ(s.sides[1].control, 2);
    EXPECT_EQ(s.sides[1].members[0].chara, 33);
    // Items are stored as their number plus one, with 0 for an empty place. The gaps close up, so
    // 5 and 7 land in the first two places as 6 and 8, and the foe's separate last item, 9, always
    // takes the eighth place as 10.
    const u16 want[8] = {6, 8, 0, 0, 0, 0, 0, 10};
    EXPECT_EQ(std::memcmp(s.sides[1].members[0].items.id, want, sizeof want), 0);
    EXPECT_EQ(s.sides[0].members[0].chara, 7);
    EXPECT_EQ(s.sides[0].members[0].costume, 2);
}

// Reading accepts a rule with an impossible foe row; the row is looked up when the foe is set, and
// refused there. A table of the wrong length is refused at the read. The second argument of
// UbRank_SetFoe selects the ladder rules with 0 and the intruders with 1.
TEST_F(ChallengeModesTest, BadRowsRefuseTheBattleAndShortTablesTheData) {
    rules[40].foe = 5000;
    ASSERT_EQ(ReadRank(), 1);
    EXPECT_EQ(UbRank_SetFoe(40, 0), 0);
    EXPECT_EQ(UbRank_SetFoe(-1, 0), 0);
    EXPECT_EQ(UbRank_SetFoe(kUbRankIntruders, 1), 0);
    // Confirming the place of the bad row plays the refusal and starts nothing.
    Ladder(45);
    gUbRank.top = 38;
    gUbRank.cursor = 2;  // place 40, above the player
    gRand = {60000};
    Press(kUbConfirm);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 7"}));
    EXPECT_EQ(gUbRank.state, kUbRankLadder);
    EXPECT_EQ(UbRank_SetupBattle(), 0);
    stages.pop_back();
    EXPECT_EQ(ReadRank(), 0);
}

// ---- courses ----

class ChallengeCourseTest : public ChallengeModesTest {
protected:
    void SetUp() override {
        ChallengeModesTest::SetUp();
        cfoes = {Foe(kUbNoneWord), Foe(11, {1, 2}), Foe(12), Foe(13)};
        courses.resize(kUbCourseCount);
        for (auto &c : courses) {
            c = {kUbRandomWord, 0, 120, kUbRandomWord, kUbRandomWord, 0, {}};
            for (s32 &f : c.foe) f = 0;
        }
        // Course 1 lists foe rows 1, 2 and 3. Its remaining places stay at row 0, whose fighter is
        // none, and that ends the list. The other courses begin with row 0 and are therefore
        // empty.
        courses[1].foe[0] = 1;
        courses[1].foe[1] = 2;
        courses[1].foe[2] = 3;
        ASSERT_EQ(Read(), 1);
    }
    int Read() {
        return UbCourseData_Read(courses.data(), courses.size() * sizeof(NCourse), cfoes.data(),
                                 cfoes.size() * sizeof(NFoe), &gUbzSel.data);
    }
    std::vector<NCourse> courses;
    std::vector<NFoe> cfoes;
};

TEST_F(ChallengeCourseTest, ACourseFillsThePoolUpToItsEndAndAnEmptyOneAddsNone) {
    // Values that the set-up must overwrite: a course battle is fought by a single fighter with
    // the dp rule at 0, whatever an earlier mode left behind.
    Prog().teamSize = 3;
    Prog().dpRule = 2;
    gUbzSel.cursor = 1;
    gRand = {4, 20};
    ASSERT_EQ(UbzSel_SetupBattle(), 1);
    // Two draws only, announcer and stage. The random music word is passed on to the battle set-up
    // and takes no draw here.
    EXPECT_EQ(gRandRange, (std::vector<u32>{8, 35}));
    EXPECT_EQ(Bs().rule.mode, 3);
    EXPECT_LT(Bs().rule.bgm, 24);  // 998 asks the set-up for its random music
    EXPECT_EQ(Bs().rule.stage, 20);
    EXPECT_EQ(Bs().sides[1].members[0].chara, 11);
    const BattleMemberPool &pool = *Battle_GetWork5A8();
    EXPECT_EQ(pool.count, 3);
    EXPECT_EQ(pool.members[2].chara, 13);
    EXPECT_EQ(pool.members[0].items.id[1], 3);
    EXPECT_EQ(Prog().teamSize, 1);
    EXPECT_EQ(Prog().dpRule, 0);

    gUbzSel.cursor = 0;  // first foe 999
    ASSERT_EQ(UbzSel_SetupBattle(), 1);
    EXPECT_EQ(Battle_GetWork5A8()->count, 0);
    EXPECT_EQ(Bs().sides[1].members[0].chara, kUbNoneWord);

    // As in the ranking, a foe row past the table passes the read and is refused when the battle
    // is set up, while a missing course makes the read itself fail.
    courses[2].foe[0] = 77;  // a foe row past the table
    ASSERT_EQ(Read(), 1);
    gUbzSel.cursor = 2;
    EXPECT_EQ(UbzSel_SetupBattle(), 0);
    courses.pop_back();
    EXPECT_EQ(Read(), 0);
}

// The first input only finishes the opening. The list has five courses, so up from 0 gives 4. The
// first confirm opens a panel that back can close; a second one decides and stores the course.
TEST_F(ChallengeCourseTest, CourseListWrapsAndConfirmsInTwoSteps) {
    UbzSel_Input(0, 0);
    UbzSel_Input(0, kUbUp);
    EXPECT_EQ(gUbzSel.cursor, 4);
    UbzSel_Input(0, kUbDown);
    EXPECT_EQ(gUbzSel.cursor, 0);
    UbzSel_Input(kUbConfirm, 0);
    EXPECT_TRUE(Saw("fl_menu1_in"));
    EXPECT_EQ(gUbzSel.step, 1);
    UbzSel_Input(kUbBack, 0);
    EXPECT_TRUE(Saw("fl_menu1_cansel"));
    EXPECT_EQ(gUbzSel.step, 0);
    UbzSel_Input(0, kUbDown);
    UbzSel_Input(kUbConfirm, 0);
    UbzSel_Input(kUbConfirm, 0);
    EXPECT_EQ(gUbzSel.result, 1);
    EXPECT_EQ(gUbzSel.timer, 15);
    EXPECT_EQ(Prog().course, 1);
}

// ---- result after ranking and course battles ----

class ChallengeBonusResultTest : public ChallengeModesTest {
protected:
    void SetUp() override {
        ChallengeModesTest::SetUp();
        table.resize(kUbPriceRows);
        ASSERT_EQ(UbPrices_Read(table.data(), table.size() * sizeof(UbScorePrice), "test", &prices), 1);
        result = BattleResult{};
        result.winner = 1;
    }
    // Scores the fixture's current result. The score itself is thrown away, as these tests look at
    // the outcome returned and at what was written to the save.
    UbResultOutcome Score(s32 kind, s32 course) {
        UbScore s;
        return UbResult_Score(&result, &prices, kind, course, &s);
    }
    std::vector<UbScorePrice> table;
    UbPrices prices{};
    BattleResult result{};
};

// Winner 2 is a loss and must leave both the clear and the total at zero. After that, courses 0 to
// 3 give nothing, the fifth gives item 128 and sets the flag for all courses, and winning it again
// gives nothing.
TEST_F(ChallengeBonusResultTest, CoursesStoreOnlyWinsAndTheFifthClearGivesItsItemOnce) {
    result.winner = 2;
    EXPECT_EQ(Score(kUbBonusCourse, 0).gotItem, 0);
    EXPECT_EQ(Save().bestC[0].cleared, 0);
    EXPECT_EQ(Save().bestC[0].total, 0);
    result.winner = 1;
    for (s32 c = 0; c < 4; c++) EXPECT_EQ(Score(kUbBonusCourse, c).gotItem, 0) << c;
    const UbResultOutcome fifth = Score(kUbBonusCourse, 4);
    EXPECT_EQ(fifth.gotItem, 1);
    EXPECT_EQ(fifth.rewardItem, 128);
    EXPECT_NE(Save().ubFlags & kUbSaveAllCourses, 0);
    EXPECT_EQ(Score(kUbBonusCourse, 4).gotItem, 0);
    EXPECT_EQ(UbResult_MarkCourseCleared(2), 0);
    // A course from the record outside the five stores nothing.
    EXPECT_EQ(Score(kUbBonusCourse, 5).newRecord, 0);
    EXPECT_EQ(UbResult_MarkCourseCleared(-1), 0);
}

// The later cases each change one condition of the first: the place, the direction or the winner.
// A win from place 1 is the one that reaches the top.
TEST_F(ChallengeBonusResultTest, OnlyAnUpwardWinFromPlaceOneGivesTheFirstPlaceItem) {
    struct Case {
        s32 place, flags, winner, item;
    } cases[] = {{1, kUbProgRankUpward, 1, 127}, {2, kUbProgRankUpward, 1, 0}, {1, 0, 1, 0},
                 {1, kUbProgRankUpward, 2, 0}};
    for (const Case &c : cases) {
        Save().place = c.place;
        Prog().ubFlags = c.flags;
        result.winner = c.winner;
        const UbResultOutcome o = Score(kUbBonusRanking, 0);
        EXPECT_EQ(o.gotItem ? o.rewardItem : 0, c.item) << c.place << " " << c.flags << " " << c.winner;
    }
    Prog().ubFlags = kUbProgRankUpward;
    EXPECT_EQ(UbResult_WindowLine(kUbBonusRanking, kUbScoreWon), 320);
    EXPECT_EQ(UbResult_WindowLine(kUbBonusCourse, kUbScoreWon), 321);
    EXPECT_EQ(UbResult_WindowLine(kUbBonusRanking, kUbScoreLost), 322);
}

// ---- bonus battle select ----

TEST_F(ChallengeModesTest, TheBonusCursorWrapsBothWaysAndTheGuideDescribesIt) {
    // There are two entries, so up and down from 0 both lead to 1. The guide's talk step follows
    // the cursor, from 2 to 4 on the first move. Confirm decides in one step, without a panel.
    DiscLink_Input(0, 0);
    EXPECT_EQ(gDiscLink.talkStep, 2);
    EXPECT_TRUE(Saw("mc_disk_plate00 fl_on_start"));
    DiscLink_Input(0, kUbUp);
    EXPECT_EQ(gDiscLink.cursor, 1);
    EXPECT_EQ(gDiscLink.talkStep, 4);
    DiscLink_Input(0, kUbDown);
    EXPECT_EQ(gDiscLink.cursor, 0);
    DiscLink_Input(0, kUbDown);
    EXPECT_EQ(gDiscLink.cursor, 1);
    DiscLink_Input(0, kUbDown);
    EXPECT_EQ(gDiscLink.cursor, 0);
    EXPECT_EQ(DiscLink_VoiceLine(3), 82);
    DiscLink_Input(kUbConfirm, 0);
    EXPECT_EQ(gDiscLink.result, 1);
    EXPECT_EQ(gDiscLink.flags & (kUbFlagDecided | kUbFlagLeaving), kUbFlagDecided | kUbFlagLeaving);
}

// ---- missions ----

class ChallengeMissionTest : public ChallengeModesTest {
protected:
    void SetUp() override {
        ChallengeModesTest::SetUp();
        opps = {Foe(kUbNoneWord), Foe(21, {4}), Foe(22), Foe(23)};
        // Twenty-five equal missions of kind 1 with opponent rows 1 and 2, which are fighters 21
        // and 22. Row 0 holds no fighter and marks an unused place.
        defs.assign(25, MisSelDef{0, 0, 60, 2, 3, 0, 1, 1, {1, 2, 0, 0, 0}});
        ASSERT_EQ(Read(), 1);
    }
    int Read() {
        return MisData_Read(defs.data(), defs.size() * sizeof(MisSelDef), opps.data(), opps.size() * sizeof(NFoe),
                            &gMisSel.data);
    }
    std::vector<MisSelDef> defs;
    std::vector<NFoe> opps;
};

// Only the low half of the word counts as the kind: 0x70009 is kind 9 and gives 0, a mission
// without a picked team. Kinds past the table, such as 0xFFFF, fall back to a team of one.
TEST_F(ChallengeMissionTest, TeamSizesFollowTheKindWithinTheTable) {
    const std::pair<s32, s32> cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}, {5, 1}, {6, 5}, {7, 5},
                                         {8, 1}, {9, 0}, {10, 5}, {11, 1}, {15, 1}, {0xFFFF, 1}, {0x70009, 0}};
    for (auto [kind, size] : cases) EXPECT_EQ(Mis_TeamSize(kind), size) << kind;
}

TEST_F(ChallengeMissionTest, SetUpFieldsTheOpponentsAndTheKindsTeam) {
    gMisSel.mission = 3;
    // The return value tells what comes next: 1 means that the player still has to pick a team, 2
    // that the battle can start without a pick, and 0 is a refusal.
    ASSERT_EQ(MisSel_SetupBattle(), 1);
    EXPECT_EQ(Bs().sides[1].memberCount, 2);
    EXPECT_EQ(Bs().sides[1].members[0].chara, 21);
    EXPECT_EQ(Bs().sides[1].members[0].items.id[0], 5);
    EXPECT_EQ(Bs().sides[1].members[1].chara, 22);
    EXPECT_EQ(Bs().script, 0);
    EXPECT_EQ(Prog().teamSize, 2);
    EXPECT_EQ(Prog().dpRule, 1);
    // Kind 9 takes its script from the high half and needs no pick.
    defs[4].kind = (12 << 16) | 9;
    defs[4].opp[0] = 0;
    ASSERT_EQ(Read(), 1);
    gMisSel.mission = 4;
    ASSERT_EQ(MisSel_SetupBattle(), 2);
    EXPECT_EQ(Bs().script, 13);
    EXPECT_EQ(Bs().sides[1].memberCount, 0);
}

// Each number fails for a reason of its own: 0 by its random announcer, which the ranking, course
// and survival set-ups would draw but a mission does not, 1 by an opponent row past the table, 2
// by a negative row, and 25, 100 and -1 by lying outside the 25 definitions.
TEST_F(ChallengeMissionTest, MissionsWhoseRowsOrModeAreBadAreRefused) {
    defs[0].announcer = kUbRandomWord;  // the mode word would be 998
    defs[1].opp[1] = 900;
    defs[2].opp[0] = -4;
    ASSERT_EQ(Read(), 1);
    for (s32 m : {0, 1, 2, 25, 100, -1}) {
        gMisSel.mission = m;
        EXPECT_EQ(MisSel_SetupBattle(), 0) << m;
    }
}

TEST_F(ChallengeMissionTest, PagesFollowTheSaveAndTheTable) {
    // The first argument is the page count asked for, the second the number of definitions. The
    // result is at least 1 and at most the pages of five that the definitions fill, rounded up:
    // 100 allow 20, and 23 allow 5.
    EXPECT_EQ(Mis_PageCount(5, 100), 5);
    EXPECT_EQ(Mis_PageCount(0, 100), 1);
    EXPECT_EQ(Mis_PageCount(40, 100), 20);
    EXPECT_EQ(Mis_PageCount(20, 23), 5);
    gMisSel.pageCount = Mis_PageCount(5, 100);
    MisSel_Input(0, 0);
    EXPECT_FALSE(MisSel_LeftArrow());
    // Six steps on five pages: the page stops at 4 and does not wrap. The cursor does wrap, so up
    // from row 0 gives row 4, and the mission is 4 * 5 + 4 = 24.
    for (int i = 0; i < 6; i++) MisSel_Input(0, kUbRight);
    EXPECT_EQ(gMisSel.page, 4);
    EXPECT_TRUE(MisSel_LeftArrow());
    EXPECT_FALSE(MisSel_RightArrow());
    MisSel_Input(0, kUbUp);
    EXPECT_EQ(gMisSel.cursor, 4);
    MisSel_Input(kUbConfirm, 0);
    EXPECT_EQ(gMisSel.mission, 24);
    EXPECT_TRUE(Saw("fl_mission_05_in"));
    MisSel_Input(kUbConfirm, 0);
    EXPECT_EQ(Prog().missionPage, 4);
    EXPECT_EQ(Prog().misRow, 4);
    // A page past the definitions: its rows are refused.
    gMisSel = MisSel{};
    ASSERT_EQ(Read(), 1);
    // The 25 definitions fill pages 0 to 4, so a sixth page would begin at mission 25. Confirming
    // there plays the refusal and does not open the details.
    gMisSel.pageCount = 6;
    gMisSel.page = 5;
    MisSel_Input(0, 0);
    gCalls.clear();
    MisSel_Input(kUbConfirm, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 7"}));
    EXPECT_EQ(gMisSel.level, 0);
}

// A number inside the table is split into page and row, so 3 becomes page 0, row 3. Anything else
// returns -1, including 25, the first number past the definitions.
TEST_F(ChallengeMissionTest, TheFixtureSetsUpAMissionInsideTheTableOnly) {
    EXPECT_EQ(MisSel_FixtureMission("3"), 1);
    EXPECT_EQ(gMisSel.page, 0);
    EXPECT_EQ(gMisSel.cursor, 3);
    for (const char *v : {"25", "100", "-1", "x", ""}) EXPECT_EQ(MisSel_FixtureMission(v), -1) << v;
}

TEST_F(ChallengeMissionTest, TheTableListingPrintsEveryDefinitionAndItsOpponents) {
    defs.resize(100, defs[0]);
    // Row 77 does not exist, so the listing prints its fighter as -1, while the unused row 0
    // prints 999. Listing must go on past a bad row that a battle set-up would refuse.
    defs[99].opp[4] = 77;
    ASSERT_EQ(Read(), 1);
    testing::internal::CaptureStdout();
    // The middle letter lies outside ASCII and is printed as a question mark. The array has no
    // closing zero, so its length has to come from the callback.
    static const u16 kName[] = {'M', 0xE9, 'x'};
    MisTextSource text{[](void *, int line, int *n) -> const u16 * {
                           *n = line == 216 ? 3 : 0;
                           return kName;
                       },
                       7, nullptr};
    MisSel_PrintTables(gMisSel.data, 5, 300, text);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("mission-table definitions=100 unlocked=25\nmission-chips sections=300 forms=250\n"
                        "mission-name index=0 value=M?x\n"
                        "mission-table index=0 kind=1 mode=0 stage=2 time=60 dp=1 opponents=1:21,2:22,0:999,0:999,0:999\n",
                        0),
              0u)
        << out.substr(0, 300);
    EXPECT_NE(out.find("opponents=1:21,2:22,0:999,0:999,77:-1\nmission-text header=7\n"), std::string::npos);
    EXPECT_NE(out.find("mission-text line=341 value=\n"), std::string::npos);
}

// Clears the missions in order, so mission m makes m + 1 clears and mission 29 is the thirtieth.
// Each is scored twice to show that the second win changes neither the count nor the rewards.
TEST_F(ChallengeMissionTest, ClearsCountOnceAndRewardsComeAtThirtyFiftyAndAHundred) {
    std::vector<UbScorePrice> table(kUbPriceRows);
    UbPrices prices;
    ASSERT_EQ(UbPrices_Read(table.data(), table.size() * sizeof(UbScorePrice), "test", &prices), 1);
    BattleResult won{};
    won.winner = 1;
    std::vector<std::pair<s32, s32>> rewards;  // (cleared, reward) where one came
    for (s32 m = 0; m < kUbMissions; m++) {
        UbScore s;
        const MisOutcome o = MisResult_Score(&won, &prices, m, &s);
        // Reward and item are packed into one number for the comparison: 2087 is reward 2 with
        // item 87, and 1000 is reward 1 with no item.
        if (o.reward) rewards.push_back({o.cleared, o.reward * 1000 + o.rewardItem});
        // Survival opens with the thirtieth clear, not before.
        EXPECT_EQ((Save().ubFlags & kUbSaveSurvivalOpen) != 0, m >= 29) << m;
        // A repeat clear counts nothing.
        const MisOutcome again = MisResult_Score(&won, &prices, m, &s);
        EXPECT_EQ(again.reward, 0);
        EXPECT_EQ(again.cleared, m + 1);
        EXPECT_EQ(o.complete, m == 99 ? 1 : 0);
    }
    EXPECT_EQ(rewards, (std::vector<std::pair<s32, s32>>{{30, 1000}, {50, 2087}, {100, 3107}}));
    EXPECT_NE(Save().ubFlags & kUbSaveAllMissions, 0);
    BattleResult lost{};
    lost.winner = 2;
    UbScore s;
    // The clear is taken back by hand so that a wrongly counted loss would show. The lost outcome
    // reports 0 clears and not the 99 still in the save.
    Save().mission[5].cleared = 0;
    EXPECT_EQ(MisResult_Score(&lost, &prices, 5, &s).cleared, 0);
    EXPECT_EQ(Save().mission[5].cleared, 0);
    EXPECT_EQ(MisResult_VoiceLine(11), 62);
}

// ---- survival ----

class ChallengeSurvivalTest : public ChallengeModesTest {
protected:
    void SetUp() override {
        ChallengeModesTest::SetUp();
        // Row 0 is a real fighter here, not an end mark, so all fifty places of a course are
        // filled. Places run through rows 0, 1, 2, and the random row 1 falls on 1, 4, 7 and so on
        // up to 49, which makes 17 of them.
        sopps = {Foe(31), Foe(kUbRandomWord), Foe(33, {kUbNoneWord, 5, kUbNoneWord, 7})};
        for (int i = 0; i < kSurvRandomCharas; i++) charas.push_back(500 + i);
        scourses.resize(kSurvCourses);
        for (auto &c : scourses) {
            c = {kUbRandomWord, 0, 0, kUbRandomWord, 9, 0, {}};
            for (int i = 0; i < kSurvOpps; i++) c.opp[i] = i % 3;
        }
        ASSERT_EQ(Read(), 1);
    }
    int Read() {
        return SurvData_Read(scourses.data(), scourses.size() * sizeof(SurvCourse), charas.data(), charas.size() * 4,
                             sopps.data(), sopps.size() * sizeof(NFoe), &gSurvSel.data);
    }
    std::vector<SurvCourse> scourses;
    std::vector<s32> charas;
    std::vector<NFoe> sopps;
};

TEST_F(ChallengeSurvivalTest, SetUpDrawsAnnouncerStageThenAFighterPerRandomOpponent) {
    gSurvSel.cur = 2;
    gRand = {3, 17};
    // One draw for each random opponent, in the order of the course. Draw 0 goes to place 1 and
    // draw 1 to place 4, which become fighters 500 and 501.
    for (u32 i = 0; i < 17; i++) gRand.push_back(i);
    ASSERT_EQ(SurvSel_SetupBattle(), 1);
    std::vector<u32> want = {8, 35};
    want.insert(want.end(), 17, 102u);
    EXPECT_EQ(gRandRange, want);
    EXPECT_EQ(Bs().rule.announcer, 3);
    EXPECT_EQ(Bs().rule.stage, 17);
    EXPECT_EQ(Bs().rule.mode, 3);
    EXPECT_EQ(Bs().rule.bgm, 9);
    const BattleMemberPool &pool = *Battle_GetWork5A8();
    EXPECT_EQ(pool.count, 50);
    EXPECT_EQ(pool.members[0].chara, 31);
    EXPECT_EQ(pool.members[1].chara, 500);
    EXPECT_EQ(pool.members[4].chara, 501);
    // Items 5 and 7 are stored one higher and moved together over the empty places, as in the
    // ranking set-up.
    EXPECT_EQ(pool.members[2].items.id[0], 6);
    EXPECT_EQ(pool.members[2].items.id[1], 8);
    EXPECT_EQ(Prog().teamSize, 1);
    // Three opponent rows exist, so row 3 is the first past the table. It sits in the very last
    // place, so a check that stopped early would miss it.
    scourses[0].opp[49] = 3;
    ASSERT_EQ(Read(), 1);
    gSurvSel.cur = 0;
    EXPECT_EQ(SurvSel_SetupBattle(), 0);
    charas.pop_back();
    EXPECT_EQ(Read(), 0);
}

TEST_F(ChallengeSurvivalTest, TenFoesGiveTheItemOnceAndFiftySpeakTheirOwnLine) {
    std::vector<UbScorePrice> table(kUbPriceRows);
    UbPrices prices;
    ASSERT_EQ(UbPrices_Read(table.data(), table.size() * sizeof(UbScorePrice), "test", &prices), 1);
    BattleResult r{};
    r.winner = 1;
    UbScore s;
    // In a survival result the frames word carries the number of foes beaten. Nine are not enough,
    // ten give the item, and fifty give none because the save already has it.
    r.frames = 9;
    EXPECT_EQ(SurvResult_Score(&r, &prices, 0, &s).gotItem, 0);
    r.frames = 10;
    EXPECT_EQ(SurvResult_Score(&r, &prices, 0, &s).gotItem, 1);
    r.frames = 50;
    EXPECT_EQ(SurvResult_Score(&r, &prices, 0, &s).gotItem, 0);
    s.rank = 4;
    EXPECT_EQ(SurvResult_VoiceLine(SurvResult_RankRequest(s)), 63);
    s.line[kSurvFoesLine].value = 20;
    EXPECT_EQ(SurvResult_RankRequest(s), 11);
    s.rank = 2;
    // Below the best rank a draw decides between two requests: non-zero gives 12, zero gives 13.
    gRand = {1, 0};
    EXPECT_EQ(SurvResult_RankRequest(s), 12);
    EXPECT_EQ(SurvResult_RankRequest(s), 13);
    // Courses wrap both ways.
    SurvSel_Input(0, 0);
    SurvSel_Input(0, kUbUp);
    EXPECT_EQ(gSurvSel.cur, 2);
    SurvSel_Input(0, kUbDown);
    EXPECT_EQ(gSurvSel.cur, 0);
}

}  // namespace
