// The progress record and the progress-mode dispatcher, with recording neighbours: where the
// menus continue after a battle, what the menu phase loads and frees, and the menu music rule.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "port/core/extras.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
// Answers the fakes give and logs of what they were asked, in one value so SetUp can restore every
// default with a single assignment. A test changes the answers before it calls the dispatcher.
struct World {
    int result = 0, reason = 0, spar = 0, lobby = -1, screen = 0;
    int setting = 2070;
    int titleAnswer = 1;
    std::vector<std::string> calls;
    std::vector<s32> modes;        // mode of each screen or family run
    std::vector<int> music;
    std::vector<GAddr> freed;
    std::vector<int> loaded;
    int refRuns = 0, refAgain = 0;
};
World w;

std::string N(const char *name, int a) { return std::string(name) + " " + std::to_string(a); }

// Packs both arguments into one number: 40 and 3 are logged as "repeat 4003".
void PadRepeat(int d, int i) { w.calls.push_back(N("repeat", d * 100 + i)); }
int FirstRun() {
    w.calls.push_back("firstrun");
    return 0;
}
int Flags() { return w.result; }
int Reason() { return w.reason; }
// Gives each id its own nonzero address without loading anything, so a test can work out which
// archive was freed. Id 450 gives 0x100000 + 7200. The address must not be read through.
GAddr Load(int id) {
    w.loaded.push_back(id);
    return 0x100000u + static_cast<GAddr>(id) * 16;
}
void Free(GAddr a) { w.freed.push_back(a); }
// Mask and id share one number: mask 2 with id 332 becomes "bank 2332".
void Bank(int mask, int id) { w.calls.push_back(N("bank", mask * 1000 + id)); }
void Unbank(int mask) { w.calls.push_back(N("unbank", mask)); }
void Bgm(int id) { w.music.push_back(id); }
void StopAll() {}
int Setting(const char *, int) { return w.setting; }
int Title(int) {
    w.modes.push_back(1);
    // The size already counts this run. With titleAnswer 2 the first screen of a phase answers 2
    // and later ones answer 1, which lets the phase end instead of asking for the movie again.
    return w.titleAnswer == 2 && w.modes.size() > 1 ? 1 : w.titleAnswer;
}
// The main menu chooses the versus family, whose battle ends the phase.
int MainMenu(int) {
    w.modes.push_back(4);
    gProgress->mode = 38;
    return 1;
}
int Watch(int on) {
    w.calls.push_back(N("watch", on));
    return 0;
}
void Movie() { w.calls.push_back("movie"); }
int Family(s32 mode) {
    // Mode 99 stands for a mode no family handles. It returns before the push, so the failed
    // lookup leaves no entry in w.modes.
    if (mode == 99) return -1;
    w.modes.push_back(mode);
    return 1;
}
int Lobby() { return w.lobby; }
s32 Spar() { return w.spar; }
void ClearSpar() { w.spar = 0; }
void Screen(s32 s) { w.screen = s; }
int Sync(int, unsigned short) { return 0; }
// Counts first, then compares: with refAgain 2, runs 1 and 2 ask for another and run 3 returns 0.
// With the default 0 there is a single run.
int Ref(int) {
    w.refRuns++;
    return w.refRuns <= w.refAgain;
}

// Filled by position, so the order must follow the fields of ProgressNeighbours. Ref fills the
// last two, which lets the character reference and option tests share one counter.
const ProgressNeighbours kFake = {PadRepeat, FirstRun, Flags, Reason, Load,     Free,  Bank,  Unbank,
                                  Bgm,       StopAll,  Setting, Title, MainMenu, Watch, Movie, Family,
                                  Lobby,     Spar,     ClearSpar, Screen, Sync,   Ref,   Ref};

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Progress_ResetForTest();
        Progress_SetNeighboursForTest(&kFake);
        // The fresh World and the song count come before Progress_Init, so nothing left by an
        // earlier test reaches it. gPortSongCount is a global outside World and needs its own
        // reset here and in TearDown.
        w = World{};
        gPortSongCount = 0;
        Progress_Init();
    }
    void TearDown() override {
        Progress_SetNeighboursForTest(nullptr);
        Progress_ResetForTest();
        gPortSongCount = 0;
    }
};

TEST_F(ProgressTest, InitFillsTheRecordForAFreshStart) {
    const ViewProgress &p = *gProgress;
    EXPECT_EQ(p.unk4, 449);
    EXPECT_EQ(p.mode, 1);
    EXPECT_EQ(p.flags, kProgressFirstRun);
    EXPECT_EQ(p.unk24, -1);
    // The record and two of its buffers must start on 32 byte boundaries, and loadPack on a 64
    // byte one.
    EXPECT_EQ(gProgress.addr % 32, 0u);
    EXPECT_NE(p.loadPack, 0u);
    EXPECT_EQ(p.loadPack % 64, 0u);
    EXPECT_EQ(p.loadRes % 32, 0u);
    EXPECT_EQ(p.loadSprites % 32, 0u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(p.unk440[i].unk0, 0);
        // The unk530 entries start at 1, not 0, so clearing them is more than a zero fill.
        EXPECT_EQ(p.unk530[i].unk0, 1);
    }
    EXPECT_EQ(Progress_BaseFile(), 449);
    EXPECT_EQ(Progress_GetLoadBuffer(2), p.loadSprites);
}

// Every field is given a value unlike its cleared one, apart from unk530[2].unk0, so both a missed
// clear and a clear that reaches too far show up. The mode, flags, unk24, unk28 and the pack
// buffer must survive.
TEST_F(ProgressTest, ClearSessionKeepsModeFlagsBuffersAndDemoIndex) {
    ViewProgress &p = *gProgress;
    p.mode = 41;
    p.flags |= 0x30;
    p.unk24 = 5;
    p.unk28[1] = 7;
    p.unk30[3] = 2;
    p.unk7C[10] = 9;
    p.unk440[2].unk0 = 4;
    p.unk530[2].unk4[3] = 4;
    p.unk624 = 2;
    p.unk628[2] = 1;
    p.unk634[0] = 1;
    p.unk68C[0] = 1;
    p.unk7D0 = -1;
    p.unk7D4[9] = 3;
    const GAddr pack = p.loadPack;
    Progress_ClearSession();
    EXPECT_EQ(p.mode, 41);
    EXPECT_EQ(p.flags, kProgressFirstRun | 0x30);
    EXPECT_EQ(p.unk24, 5);
    EXPECT_EQ(p.unk28[1], 7);
    EXPECT_EQ(p.loadPack, pack);
    EXPECT_EQ(p.unk30[3], 0);
    EXPECT_EQ(p.unk7C[10], 0);
    EXPECT_EQ(p.unk440[2].unk0, 0);
    EXPECT_EQ(p.unk530[2].unk0, 1);
    EXPECT_EQ(p.unk530[2].unk4[3], 0);
    EXPECT_EQ(p.unk624, 0);
    EXPECT_EQ(p.unk628[2], 0);
    EXPECT_EQ(p.unk634[0], 0);
    EXPECT_EQ(p.unk68C[0], 0);
    EXPECT_EQ(p.unk7D0, 0);
    EXPECT_EQ(p.unk7D4[9], 0);
}

TEST_F(ProgressTest, ClearTeamsEmptiesEveryReplayEntry) {
    gProgress->unk68C[4] = 1;
    gProgress->unk68C[80] = 3;
    Progress_ClearTeams();
    for (int e = 0; e < 7; e++) {
        EXPECT_EQ(Progress_ReplaySlots()[e].flags, 0);
        // An empty place holds 164, not 0.
        for (s32 c : Progress_ReplaySlots()[e].chara) EXPECT_EQ(c, 164);
    }
    // Ties the replay entries to the raw words of unk68C: the tenth character of entry 6 is word
    // 80, the one set to 3 above. A change to the entry layout breaks this.
    EXPECT_EQ(&Progress_ReplaySlots()[6].chara[9], &gProgress->unk68C[80]);
}

// One battle outcome and where the menus must go next. The cases are filled by position, so a new
// field has to be added to every row.
struct ResultCase {
    const char *name;
    s32 mode, battleType, flags;
    int result, reason, spar, lobby;
    s32 wantMode, wantFlags;
    int wantReplayBit, wantScreen;
};

class ResultRules : public ProgressTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultRules, TheMenusContinueWhereTheRuleSays) {
    const ResultCase &c = GetParam();
    gProgress->flags = c.flags;  // the first run is over
    gProgress->mode = c.mode;
    gProgress->unk624 = c.battleType;
    w.result = c.result;
    w.reason = c.reason;
    w.spar = c.spar;
    w.lobby = c.lobby;
    EXPECT_EQ(Progress_Main(0), 0);
    ASSERT_FALSE(w.modes.empty());
    // Just the first screen counts. A case that lands on 4 runs the fake main menu, which moves
    // the mode to 38 and can add a second entry.
    EXPECT_EQ(w.modes[0], c.wantMode);
    EXPECT_EQ(gProgress->flags, c.wantFlags);
    EXPECT_EQ(gProgress->unk68C[0] & 1, c.wantReplayBit);
    EXPECT_EQ(w.screen, c.wantScreen);
    // The fake mark falls to 0 only through ClearSpar, so this proves the dispatcher cleared it.
    EXPECT_EQ(w.spar, 0) << "the sparring mark is read once";
    // Every archive but the wish scene's is given back before the battle.
    for (int n = 0; n < kMenuArcCount - 1; n++) EXPECT_EQ(MenuArc_Handle(n), 0u) << n;
}

// Rows with result 8 follow the reason bits; result 1 keeps mode and flags even with reason 0x8.
// For 0x10, mode 41 goes to 39, or to 40 with battle type 2, and 44 goes to 45. Reason 0x18 holds
// both 0x8 and 0x10 and leads to 4, so 0x8 wins. A sparring mark turns either answer into 80 with
// screen 1. Leaving for the menu drops flag bits 0x30: 0x38 becomes 0x8. With lobby 1 and flag
// 0x20, reason 0x80 gives 4 instead of 38.
INSTANTIATE_TEST_SUITE_P(
    Progress, ResultRules,
    ::testing::Values(
        ResultCase{"again_single", 41, 0, 0, 8, 0x10, 0, -1, 39, 0, 0, 0},
        ResultCase{"again_tp_team", 41, 2, 0, 8, 0x10, 0, -1, 40, 0, 0, 0},
        ResultCase{"again_training", 44, 0, 0, 8, 0x10, 0, -1, 45, 0, 0, 0},
        ResultCase{"lesson_left_stays_on_the_lessons", 44, 0, 0, 8, 0x100, 0, -1, 44, 0, 0, 0},
        ResultCase{"again_elsewhere_stays", 33, 0, 0x10, 8, 0x10, 0, -1, 33, 0x10, 0, 0},
        ResultCase{"again_sparring_hub", 41, 0, 0, 8, 0x10, 1, -1, 80, 0, 0, 1},
        ResultCase{"quit_clears_tournament", 34, 0, 0x38, 8, 0x8, 0, -1, 4, 0x8, 0, 0},
        ResultCase{"quit_sparring_hub", 41, 0, 0x30, 8, 0x18, 1, -1, 80, 0, 0, 1},
        ResultCase{"quit_no_spar_mark", 41, 0, 0, 8, 0x18, 0, -1, 4, 0, 0, 0},
        ResultCase{"versus_menu", 41, 0, 0, 8, 0x80, 0, -1, 38, 0, 0, 0},
        ResultCase{"versus_menu_online_lobby", 41, 0, 0x20, 8, 0x80, 0, 1, 4, 0, 0, 0},
        ResultCase{"story", 44, 0, 0, 8, 0x800, 0, -1, 6, 0, 0, 0},
        ResultCase{"leave_replay", 53, 0, 0, 8, 0x1000, 0, -1, 56, 0, 1, 0},
        ResultCase{"played_to_end_keeps_mode", 41, 0, 0x10, 1, 0x8, 0, -1, 41, 0x10, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ProgressTest, TheFirstRunComesOnceAndTheMenuBankLivesForThePhase) {
    // Two phases over the same record: the first uses up the first-run flag, so the second logs
    // the same calls without "firstrun". Loads and music go to other logs and do not appear in
    // this list.
    Progress_Main(0);
    Progress_Main(0);
    const std::vector<std::string> want = {"repeat 4003", "firstrun", "bank 2332", "repeat 2001", "unbank 2",
                                           "repeat 4003", "bank 2332", "repeat 2001", "unbank 2"};
    EXPECT_EQ(w.calls, want);
    EXPECT_EQ(gProgress->flags & kProgressFirstRun, 0);
    // The title's archive (base + 1) is loaded before the title runs.
    ASSERT_FALSE(w.loaded.empty());
    EXPECT_EQ(w.loaded[0], 450);
}

struct MusicCase {
    int setting, songs, want;
};
class MainMenuMusic : public ProgressTest, public ::testing::WithParamInterface<MusicCase> {};

// A rejected setting still plays something: the default track 2070.
TEST_P(MainMenuMusic, OnlyMenuTracksAndLoadedSongsPlay) {
    gProgress->flags = 0;
    gProgress->mode = 4;
    w.setting = GetParam().setting;
    gPortSongCount = GetParam().songs;
    Progress_Main(0);
    ASSERT_EQ(w.music.size(), 1u);
    EXPECT_EQ(w.music[0], GetParam().want);
}

// The rows sit on the edges of two ranges. Menu tracks end at 2303, and 2069 is already too low.
// Songs start at 204072 and run for the loaded count, so 3 songs allow up to 204074. The count is
// capped at 40: with 50 loaded, 204111 plays but 204112 does not.
INSTANTIATE_TEST_SUITE_P(Progress, MainMenuMusic,
                         ::testing::Values(MusicCase{2303, 0, 2303}, MusicCase{2304, 0, 2070},
                                           MusicCase{2069, 0, 2070}, MusicCase{2100, 0, 2100},
                                           MusicCase{204072, 0, 2070}, MusicCase{204072, 3, 204072},
                                           MusicCase{204074, 3, 204074}, MusicCase{204075, 3, 2070},
                                           MusicCase{204111, 50, 204111}, MusicCase{204112, 50, 2070},
                                           MusicCase{-1, 0, 2070}));

TEST_F(ProgressTest, TheOpeningMovieFreesTheTitleArchiveAndReturnsToTheTitle) {
    gProgress->flags = 0;
    w.titleAnswer = 2;  // the movie first, then an attract battle
    Progress_Main(0);
    EXPECT_EQ(w.modes, (std::vector<s32>{1, 1}));
    EXPECT_EQ(w.freed.size(), 1u);
    // The address the fake Load gave for file 450, the title's archive.
    EXPECT_EQ(w.freed[0], 0x100000u + 450 * 16);
    const std::vector<std::string> movie = {"watch 0", "movie", "watch 1"};
    // The search needs the three calls side by side, so the watch is off for the movie and for
    // nothing else in between.
    EXPECT_NE(std::search(w.calls.begin(), w.calls.end(), movie.begin(), movie.end()), w.calls.end());
}

TEST_F(ProgressTest, AModeNamingNoFamilyFallsBackToTheMainMenu) {
    gProgress->flags = 0;
    gProgress->mode = 99;
    Progress_Main(0);
    // Mode 99 is refused by Family, the main menu runs as 4 and sets 38, and Family then runs 38
    // and ends the phase.
    EXPECT_EQ(w.modes, (std::vector<s32>{4, 38}));
}

TEST_F(ProgressTest, TheWishSceneArchiveOutlivesTheMenuPhase) {
    gProgress->flags = 0;
    gProgress->mode = 4;
    // These handles are plain numbers put straight into the slots. That works because the fake
    // Free only records what it is given.
    MenuArc_Handle(12) = 0x7000;
    MenuArc_Handle(5) = 0x5000;
    Progress_Main(0);
    EXPECT_EQ(MenuArc_Handle(12), 0x7000u);
    EXPECT_EQ(MenuArc_Handle(5), 0u);
    EXPECT_NE(std::find(w.freed.begin(), w.freed.end(), 0x5000u), w.freed.end());
}

TEST_F(ProgressTest, OneScreenFamiliesRunAgainWithoutRestartingTheirMusic) {
    gProgress->mode = 60;
    w.refAgain = 2;
    EXPECT_EQ(CharRefMode_Main(), 0);
    EXPECT_EQ(w.refRuns, 3);
    // One music entry and one load for three runs: both belong to entering the family, not to each
    // run of its screen.
    EXPECT_EQ(w.music, std::vector<int>{2108});
    EXPECT_EQ(w.loaded, std::vector<int>{449 + 15});
    EXPECT_EQ(gProgress->mode, 4);
    EXPECT_EQ(MenuArc_Handle(9), 0u);

    // Resets the counters and logs but not gProgress, whose mode is set again for the second
    // family. refAgain is back to 0, so that screen runs once.
    w = World{};
    gProgress->mode = 62;
    EXPECT_EQ(OptMode_Main(), 0);
    EXPECT_EQ(w.refRuns, 1);
    EXPECT_EQ(w.music, std::vector<int>{2110});
    EXPECT_EQ(w.loaded, std::vector<int>{449 + 5});
    EXPECT_EQ(MenuArc_Handle(10), 0u);
}
}  // namespace

namespace {
// A plain TEST, because the ProgressTest fixture would already have made the record. The statement
// runs in a child process, so the full heap and the exit do not touch the other tests.
TEST(ProgressInitDeathTest, AHeapWithoutRoomForTheRecordEndsTheRunWithOneLine) {
    EXPECT_EXIT(
        {
            TestMem_MapGameRegions();
            Heap_ResetForTest();
            Progress_ResetForTest();
            for (int size : {1 << 20, 4096, 64})
                while (Heap_Alloc(size, 32, 0, 0)) {
                }
            Progress_Init();
        },
        ::testing::ExitedWithCode(2), "^qor: the game heap has no room for the progress record's own block\n$");
}
}  // namespace
