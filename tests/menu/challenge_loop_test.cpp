// The challenge family loop over recording screens: each mode's next mode and whether a battle
// follows, the archive freed on leaving, the set-ups, the automatic save's conditions, the test
// fixture's team and damaged data sending the player back to the main menu.
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/menu_records.h"
#include "menu/challenge/ub_main.h"
#include "menu/core/progress.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {

// Indexed by screen id, so the order must match the ids that the loop uses for its screens. Screen
// records these texts and the tests compare them literally, so a moved or renamed entry shows up
// as a call that never happened.
const char *const kScreenNames[kUbScrCount] = {"menu",     "missions", "mission result", "survival", "survival result",
                                               "board",    "day",      "board result",   "bonus",    "solo",
                                               "team",     "ranking",  "course",         "result"};

// What the fakes read and write. They are plain function pointers with no object of their own, so
// their state has to be global; assigning a fresh World{} between cases resets the script, the
// switches and the record together.
struct World {
    std::vector<std::string> calls;
    std::deque<int> results;  // answers of the screens, in order (empty: 0)
    bool archiveMissing = false;
    bool faultAt = false;  // the next screen reports damaged data
    int net = 0;
    int flowFrames = 0;
};
World w;

// The neighbour table holds functions that receive only a section, so the screen's id is baked in
// as a template argument. The call is recorded before anything else happens, which keeps a screen
// visible in the record even when it then reports a fault.
template <int Id>
int Screen(int section) {
    w.calls.push_back(std::string(kScreenNames[Id]) + " " + std::to_string(section));
    // One shot: the flag is dropped before the report, so a later screen would run normally. The
    // faulting screen still goes on to take its scripted answer.
    if (w.faultAt) {
        w.faultAt = false;
        Ub_DataFault(kScreenNames[Id], section);
    }
    // Calling front() on an empty deque is undefined, so a loop that visits more screens than the
    // test scripted gets 0 instead.
    if (w.results.empty()) return 0;
    const int r = w.results.front();
    w.results.pop_front();
    return r;
}
// Zero is the failed load. The other value only has to be non-zero, because no fake reads through
// it.
GAddr LoadArchive() { return w.archiveMissing ? 0 : 0x1000; }
void FreeArchive() { w.calls.push_back("free archive"); }
void Bgm(int id) { w.calls.push_back("bgm " + std::to_string(id)); }
void Nop() {}
// Records the team size as it stands at the moment of the set-up, so "setup team 3" also proves
// that the size was still 3 when the battle was prepared.
void SetupTeam() { w.calls.push_back("setup team " + std::to_string(Ub_TeamSize())); }
void SetupSolo() { w.calls.push_back("setup solo"); }
void AutoSave() { w.calls.push_back("autosave"); }

template <size_t... I>
constexpr UbNeighbours MakeFake(std::index_sequence<I...>) {
    return UbNeighbours{{Screen<I>...}, LoadArchive, FreeArchive, Bgm, Nop, Nop, SetupTeam, SetupSolo, AutoSave};
}
const UbNeighbours kFake = MakeFake(std::make_index_sequence<kUbScrCount>{});

int Net() { return w.net; }
void FlowInit() { w.calls.push_back("card init"); }
void FlowStart() { w.calls.push_back("card save"); }
// Busy on the first two calls and finished on the third, so a caller that polls until 0 leaves
// flowFrames at 3.
s32 FlowUpdate() { return ++w.flowFrames < 3 ? 1 : 0; }
void FlowTerm() { w.calls.push_back("card term"); }
const UbSaveNeighbours kFakeSave = {Net, FlowInit, FlowStart, FlowUpdate, FlowTerm, Nop};

ViewProgress sProgress;
SaveData sSave;

class ChallengeLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Ub_ResetForTest();
        Ub_SetNeighboursForTest(&kFake);
        Ub_SetSaveNeighboursForTest(&kFakeSave);
        w = World{};
        records.Use(&sProgress, &sSave);
    }
    void TearDown() override {
        Ub_ResetForTest();
        Test_ClearSwitches();
        records.Restore();
    }
    // Plays one pass of the loop from the given mode. Only the answers and the record are
    // replaced; archiveMissing, faultAt and net are left alone, so a test sets them beforehand.
    // The mode reached is read back from sProgress.
    int Run(s32 mode, std::vector<int> results) {
        sProgress.mode = mode;
        w.results.assign(results.begin(), results.end());
        w.calls.clear();
        return Ub_Main();
    }
    // Compares the whole text, section number included: a check that "solo 4" is absent says
    // nothing about the same screen opened with another section.
    static bool Has(const std::string &c) {
        for (const auto &s : w.calls)
            if (s == c) return true;
        return false;
    }
    MenuRecordsSwap records;
};

// Each road: start mode and screen answers in, final mode, return, and the calls that must (and
// must not) have happened.
TEST_F(ChallengeLoopTest, ModesLeadToTheirNextModeAndBattlesReturnOne) {
    // Example: from mode 13 with answers 2, 1, 1 the menu's 2 opens the missions, their 1 opens
    // the solo pick, and its 1 sets up the team of one. The loop then returns 1 with mode 16
    // stored for after the battle.
    struct Case {
        const char *what;
        s32 mode;
        std::vector<int> results;
        s32 teamSize;
        s32 endMode;
        int ret;
        std::vector<std::string> has, hasNot;
    } const cases[] = {
        {"back from the top menu", 13, {0}, 1, 4, 0, {"menu 1", "free archive", "bgm 2112"}, {}},
        {"an unknown menu answer stays on the menu", 13, {7, 0}, 1, 4, 0, {"menu 1"}, {"missions 2"}},
        {"missions, then a single pick and battle", 13, {2, 1, 1}, 1, 16, 1,
         {"missions 2", "solo 4", "setup team 1", "free archive"}, {"team 4"}},
        {"a team of three uses the team pick", 14, {1, 1}, 3, 16, 1, {"team 4", "setup team 3"}, {"solo 4"}},
        {"backing out of a mission's pick returns to the missions", 15, {0, 0, 0}, 1, 4, 0,
         {"solo 4", "missions 2", "menu 1"}, {"setup team 1"}},
        {"a scripted mission goes to battle without a pick", 14, {2}, 1, 16, 1, {"missions 2"},
         {"solo 4", "team 4", "setup team 1"}},
        {"a mission result saves and returns to the missions", 16, {1, 0, 0}, 1, 4, 0,
         {"mission result 3", "autosave", "missions 2"}, {}},
        {"survival pick sets up one fighter", 17, {1, 1}, 1, 19, 1, {"survival 2", "solo 4", "setup solo"}, {}},
        {"the board game's day sets up its own battle", 20, {1, 1, 1}, 1, 23, 1, {"board 5", "solo 4", "day 0"},
         {"setup solo"}},
        {"a ranking result returns to the ladder", 27, {1, 1}, 1, 27, 1, {"result 3", "autosave", "ranking 0"}, {}},
        {"a course pick sets up one fighter", 28, {1, 1}, 1, 30, 1, {"course 0", "solo 4", "setup solo"}, {}},
        {"a course result saves and returns to the course list, not its pick", 30, {1, 0, 0, 0}, 1, 4, 0,
         {"result 3", "autosave", "course 0", "bonus 6", "menu 1"}, {"solo 4"}},
        {"backing out of the course pick returns to the courses", 29, {0, 0, 0, 0}, 1, 4, 0,
         {"solo 4", "course 0", "bonus 6", "menu 1"}, {"setup solo"}},
    };
    for (const Case &c : cases) {
        // The cases share one record, so the previous road's final mode and progress are wiped
        // first. The team size is set before the run because it decides between the solo pick (1)
        // and the team pick (3).
        sProgress = ViewProgress{};
        Ub_Progress()->teamSize = c.teamSize;
        Ub_Progress()->misRow = 1;  // the bonus select chose the course battle
        const int r = Run(c.mode, c.results);
        EXPECT_EQ(r, c.ret) << c.what;
        EXPECT_EQ(sProgress.mode, c.endMode) << c.what;
        for (const auto &s : c.has) EXPECT_TRUE(Has(s)) << c.what << ": no " << s;
        for (const auto &s : c.hasNot) EXPECT_FALSE(Has(s)) << c.what << ": " << s;
        // Checking the last call, not just its presence, catches a screen, set-up or save that
        // would run after the archive is gone. It holds for roads that end in a battle as well as
        // for those that end in the main menu.
        EXPECT_EQ(w.calls.back(), "free archive") << c.what;
    }
}

TEST_F(ChallengeLoopTest, BoardGameResultCountsTurnsOnlyWhenTheRunGoesOn) {
    Ub_Progress()->turnCount = 4;
    // The board result's 0 means the run goes on and raises the count from 4 to 5; the day
    // screen's 1 then starts the battle. In the second run the result answers 1, so the count
    // stays at 5.
    EXPECT_EQ(Run(23, {0, 1}), 1);  // the run goes on: day 22 again, its battle follows
    EXPECT_EQ(Ub_Progress()->turnCount, 5);
    EXPECT_TRUE(Has("autosave"));
    EXPECT_EQ(Run(23, {1, 0, 0}), 0);  // the run ended: board top, then back out to the menu
    EXPECT_EQ(Ub_Progress()->turnCount, 5);
}

TEST_F(ChallengeLoopTest, TheRankingBattleResetsTheTeamRule) {
    UbProgress *u = Ub_Progress();
    u->teamSize = 3;
    u->dpRule = 2;
    u->misRow = 0;
    // The three answers serve the bonus select, the solo pick and the ladder. Team size 3 and rule
    // 2 were planted so that the reset to 1 and 0 can be seen.
    EXPECT_EQ(Run(24, {1, 1, 1}), 1);
    EXPECT_EQ(u->teamSize, 1);
    EXPECT_EQ(u->dpRule, 0);
    EXPECT_EQ(sProgress.mode, 27);
    EXPECT_TRUE(Has("solo 4"));
    EXPECT_TRUE(Has("ranking 0"));
    // The course battle keeps the rule its own screen sets.
    u->teamSize = 3;
    u->misRow = 1;
    Run(24, {1, 0, 0, 0});
    EXPECT_EQ(u->teamSize, 3);
}

TEST_F(ChallengeLoopTest, TheMissionFixtureFieldsFightersZeroToFourWithoutAPick) {
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_MISSION_TEST=3"});
    // Leftover item and colour values are planted so that the zero checks below prove the fixture
    // overwrites the team rather than finding it empty.
    Ub_Team()[2].items[0] = 9;
    Ub_Team()[4].color = 3;
    Ub_Progress()->teamSize = 3;
    // No answers are scripted: a pick screen opened by mistake would answer 0 and back out, and
    // the run would not return 1.
    EXPECT_EQ(Run(15, {}), 1);
    EXPECT_FALSE(Has("solo 4"));
    EXPECT_FALSE(Has("team 4"));
    EXPECT_TRUE(Has("setup team 3"));
    for (int i = 0; i < kUbTeamMax; i++) {
        EXPECT_EQ(Ub_Team()[i].chara, i);
        EXPECT_EQ(Ub_Team()[i].color, 0);
        EXPECT_EQ(Ub_Team()[i].items[0], 0);
    }
}

TEST_F(ChallengeLoopTest, DamagedDataGoesBackToTheMainMenuWithoutSaving) {
    w.archiveMissing = true;
    EXPECT_EQ(Run(13, {1}), 0);
    EXPECT_EQ(sProgress.mode, 4);
    // With no archive the loop must stop before the first screen, and there is nothing to free
    // either.
    EXPECT_TRUE(w.calls.empty());

    w.archiveMissing = false;
    w.faultAt = true;
    // The result screen still answers 1, which on the normal road leads to the automatic save, so
    // the fault has to win over the answer. This time the archive did load and must be freed.
    EXPECT_EQ(Run(16, {1}), 0);  // a result screen whose data is damaged
    EXPECT_EQ(sProgress.mode, 4);
    EXPECT_FALSE(Has("autosave"));
    EXPECT_TRUE(Has("free archive"));
}

TEST_F(ChallengeLoopTest, AutoSaveSkipsOnlineSessionsAndFixtureChangedSaves) {
    Ub_AutoSave();
    EXPECT_EQ(w.calls, (std::vector<std::string>{"card init", "card save", "card term"}));
    EXPECT_EQ(w.flowFrames, 3);

    w = World{};
    w.net = 1;
    Ub_AutoSave();
    EXPECT_TRUE(w.calls.empty());

    w = World{};
    // Net is back to 0 here, so only the mark can hold the save back. It comes last because
    // nothing later in this test takes the mark away again.
    Ub_MarkSaveTouchedByFixture();
    Ub_AutoSave();
    EXPECT_TRUE(w.calls.empty());
}

TEST_F(ChallengeLoopTest, ModesOutsideTheFamilyHandBack) {
    // The mode is left as it was for whoever handles it; the archive is still loaded and freed
    // around the empty pass.
    EXPECT_EQ(Run(38, {}), 0);
    EXPECT_EQ(sProgress.mode, 38);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"free archive"}));
}

TEST_F(ChallengeLoopTest, TeamSizeFromTheRecordIsClamped) {
    // The range is 1 to 5: -3 and 0 rise to 1, 6 and 1000 drop to 5, and both ends pass unchanged.
    const s32 stored[] = {-3, 0, 1, 5, 6, 1000};
    const int want[] = {1, 1, 1, 5, 5, 5};
    for (size_t i = 0; i < sizeof stored / sizeof stored[0]; i++) {
        Ub_Progress()->teamSize = stored[i];
        EXPECT_EQ(Ub_TeamSize(), want[i]) << stored[i];
    }
}

}  // namespace
