// The game-state reader's selection, story, challenge and collection screens over fake records.
#include <algorithm>

#include "game_reader_fixture.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_score.h"
#include "menu/collection/dc_family.h"
#include "menu/select/char_sel.h"
#include "menu/select/team_sel.h"
#include "menu/story/story.h"
#include "port/a11y/game_text.h"
#include "port/core/extras.h"

namespace {

alignas(16) CharSel sCharSel;
alignas(16) TeamSel sTeamSel;
alignas(16) SimTop sSimTop;
alignas(16) HistSelState sHist;
alignas(16) ReplayMenuState sReplay;
alignas(16) MisSelDef sDefs[2];
alignas(16) MisSelOpp sOpps[2];
Flash sFakeFlash;

std::string PhraseHash(const std::string &text) {
    unsigned long long h = 0xCBF29CE484222325ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    char buf[17];
    snprintf(buf, sizeof buf, "%016llx", h);
    return buf;
}

class GameReaderScreens : public GameReader {
protected:
    GamePtr<CharSel> keptCharSel{};
    GamePtr<TeamSel> keptTeamSel{};
    MisSel keptMisSel{};
    void SetUp() override {
        GameReader::SetUp();
        keptCharSel = gCharSel;
        keptTeamSel = gTeamSel;
        keptMisSel = gMisSel;
        gCharSel = {};
        gTeamSel = {};
        gMisSel = MisSel{};
        memset(&sCharSel, 0, sizeof sCharSel);
        memset(&sTeamSel, 0, sizeof sTeamSel);
        memset(&sSimTop, 0, sizeof sSimTop);
        memset(&sHist, 0, sizeof sHist);
        memset(&sReplay, 0, sizeof sReplay);
    }
    void TearDown() override {
        gCharSel = keptCharSel;
        gTeamSel = keptTeamSel;
        gMisSel = keptMisSel;
        SimTop_UseForTest(nullptr);
        HistSel_UseStateForTest(nullptr);
        ReplayMenu_UseStateForTest(nullptr);
        GameReader::TearDown();
    }
    static GAddr Names() { return Table({u"Rook", u"Vale", u"Mira", u"Tarn"}, sNameTable); }
};

// ---- character select ----

TEST_F(GameReaderScreens, OtherPlayersMoveIsQueuedWithItsPlayer) {
    InMode(39);
    sCharSel.flags = kCharSelChipsUp;
    sCharSel.nameText = Names();
    sCharSel.players = 1;
    sCharSel.rows[0] = sCharSel.rows[1] = 3;
    for (int i = 0; i < 2; i++) sCharSel.side[i] = GamePtr<CharSelSide>::of(&sCharSel.sideData[i]);
    sCharSel.sideData[0].chara = 0;
    sCharSel.sideData[1].chara = 1;
    sCharSel.sideData[1].state = kCharSelItemHelp;  // quiet until it moves
    gCharSel = GamePtr<CharSel>::of(&sCharSel);
    Tick();
    sCharSel.sideData[0].col = 1;  // same row: the name alone
    sCharSel.sideData[0].chara = 2;
    Tick();
    sCharSel.sideData[1].state = kCharSelGrid;
    Tick();
    sCharSel.sideData[1].row = 1;  // another row
    sCharSel.sideData[1].chara = 3;
    Tick();
    EXPECT_EQ(Said(), (Lines{"Character select", "+ Player 1: Rook, row 1 of 3", "Mira", "+ Player 2: Vale, row 1 of 3",
                             "Tarn, row 2 of 3"}));
}

// ---- team select ----

TEST_F(GameReaderScreens, TeamTpIsAddedOnceOnEnteringTheMemberList) {
    InMode(40);
    sTeamSel.flags = kTsChipsStarted;
    sTeamSel.nameText = Names();
    sTeamSel.players = 0;
    sTeamSel.base = 0;
    sTeamSel.battleType = 2;
    sTeamSel.dpMax = 20;
    sTeamSel.side[0] = Port_Addr(&sTeamSel.sideData[0]);
    TeamSelSide &s = sTeamSel.sideData[0];
    s.state = kTsGrid;
    s.chara = 2;
    s.member[0].chara = 2;
    s.member[1].chara = -1;
    s.memberCount = 1;
    s.cost = 7;
    gTeamSel = GamePtr<TeamSel>::of(&sTeamSel);
    Tick();
    s.state = kTsTeam;
    Tick();
    s.cur = 1;
    Tick();
    s.cur = 0;
    Tick();
    // The mode's name, the screen's heading, the first member; the TP only on entering the list.
    EXPECT_EQ(Said(), (Lines{"Team select, not read yet", "Team select", "+ Team 1: Member 1: Mira",
                             "Member 1: Mira, 1 of 2. Team TP: 7 of 20", "Member 2: empty, 2 of 2",
                             "Member 1: Mira, 1 of 2"}));
}

// ---- songs ----

struct SongCase {
    const char *name;
    int id;
    std::string said;
};
const SongCase kSongs[] = {
    {"game_song", 3, "Song 4"},
    {"random", 24, "Al azar"},
    {"custom_song", 256, "My Tune"},
    {"custom_song_beyond_the_count", 257, "Cerrado"},
    {"unknown", 99, "Cerrado"},
};
class GameReaderSong : public GameReaderScreens, public ::testing::WithParamInterface<SongCase> {};

TEST_P(GameReaderSong, SongsAreNamedWithTheSongSense) {
    const SongCase &c = GetParam();
    std::string table = PhraseHash("Locked|song") + "\tCerrado\n" + PhraseHash("Locked") + "\tBloqueado\n" +
                        PhraseHash("Random|song") + "\tAl azar\n";
    ASSERT_EQ(PortA11y_AddTableForTest(table.data(), table.size(), 0), 3);
    int keptCount = gPortSongCount;
    char keptName[kPortExtrasDisplayMax];
    memcpy(keptName, gPortSongNames[0], sizeof keptName);
    gPortSongCount = 1;
    snprintf(gPortSongNames[0], sizeof gPortSongNames[0], "My Tune");
    char out[128];
    A11y_SongName(out, sizeof out, c.id);
    EXPECT_EQ(std::string(out), c.said);
    gPortSongCount = keptCount;
    memcpy(gPortSongNames[0], keptName, sizeof keptName);
}
INSTANTIATE_TEST_SUITE_P(Songs, GameReaderSong, ::testing::ValuesIn(kSongs),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- saga select ----

TEST_F(GameReaderScreens, SagaPercentageOncePerVisit) {
    InMode(6);
    sHist.focus = 0;
    sHist.list.percent = 25;
    HistSel_UseStateForTest(&sHist);
    Tick();
    sHist.g.cursor0 = 1;
    Tick();
    sHist.g.cursor0 = 0;
    Tick();
    HistSel_UseStateForTest(nullptr);  // the screen went away
    Tick();
    HistSel_UseStateForTest(&sHist);
    Tick();
    EXPECT_EQ(Said(), (Lines{"Sorvel History, choose a saga", "+ Choose a saga, 1 of 2", "+ Completed: 25 percent",
                             "Level: , 2 of 2", "Choose a saga, 1 of 2", "Choose a saga, 1 of 2",
                             "+ Completed: 25 percent"}));
}

// ---- missions ----

struct OpponentCase {
    const char *name;
    int opp[2];  // the first two opponent indexes (the rest point past the table)
    std::string said;
};
const OpponentCase kOpponents[] = {
    {"one_valid", {0, 7}, "+ 1 opponent"},
    {"two_valid", {0, 1}, "+ 2 opponents"},
    {"first_holds_none", {1, 0}, "+ 0 opponents"},
    {"negative_index", {-1, 0}, "+ 0 opponents"},
};
class GameReaderMission : public GameReaderScreens, public ::testing::WithParamInterface<OpponentCase> {};

TEST_P(GameReaderMission, DetailsCountTheLeadingValidOpponents) {
    const OpponentCase &c = GetParam();
    InMode(14);
    memset(sDefs, 0, sizeof sDefs);
    sOpps[0] = MisSelOpp{};
    sOpps[0].chara = 4;
    sOpps[1] = MisSelOpp{};
    sOpps[1].chara = c.opp[0] == 1 ? 999 : 5;
    for (int i = 0; i < kMisOpps; i++) sDefs[0].opp[i] = i < 2 ? c.opp[i] : 50;
    gMisSel.data.def = {sDefs, 2};
    gMisSel.data.opp = {sOpps, 2};
    gMisSel.flash = &sFakeFlash;
    gMisSel.flags = 4;
    gMisSel.pageCount = 1;
    gMisSel.level = 1;
    Tick();
    ASSERT_FALSE(Said().empty());
    EXPECT_EQ(Said().back(), c.said);
}
INSTANTIATE_TEST_SUITE_P(Opponents, GameReaderMission, ::testing::ValuesIn(kOpponents),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GameReaderScreens, MissionListOfOnePageNeverSaysPage) {
    InMode(14);
    gMisSel.data.def = {sDefs, 2};
    gMisSel.flash = &sFakeFlash;
    gMisSel.flags = 4;
    gMisSel.pageCount = 1;
    Tick();
    gMisSel.cursor = 1;
    Tick();
    gMisSel.pageCount = 2;
    gMisSel.page = 1;
    Tick();
    EXPECT_EQ(Said(), (Lines{"Choose a mission", "+ Mission 1", "Mission 2", "Page 2 of 2: Mission 7"}));
}

// ---- day-challenge ranking ----

TEST_F(GameReaderScreens, ScrollingTheRankingSaysOnlyTheNewRow) {
    InMode(20);
    gSaveData = GamePtr<SaveData>::of(&sSave);
    UbSave *save = UbSave_Get();
    ASSERT_NE(save, nullptr);
    for (int r = 0; r < 6; r++) save->rank[r].score = 60 - 10 * r;
    save->rank[0].cleared = 1;
    sSimTop.flags = 4;
    sSimTop.level = kSimTopRankLevel;
    SimTop_UseForTest(&sSimTop);
    Tick();
    sSimTop.top = 1;
    Tick();
    sSimTop.top = 0;
    Tick();
    EXPECT_EQ(Said(), (Lines{"Sim Sorvel",
                             "+ Rank 1: 6000 points, cleared. Rank 2: 5000 points. Rank 3: 4000 points. Rank 4: 3000 "
                             "points. Rank 5: 2000 points. ",
                             "Rank 6: 1000 points", "Rank 1: 6000 points, cleared"}));
}

// ---- replay data ----

TEST_F(GameReaderScreens, ReplaySlotListsEachTeamsNames) {
    InMode(53);
    Port_CacheFighterNames(Names(), 0);
    ProgressReplaySlot *slots = Progress_ReplaySlots();
    ASSERT_NE(slots, nullptr);
    slots[0].flags = 1;
    const s32 picks[10] = {0, 1, 2, 164, 164, 3, 2, 0, 164, 164};
    memcpy(slots[0].chara, picks, sizeof picks);
    slots[1].flags = 0;
    ReplayMenu_UseStateForTest(&sReplay);
    Tick();
    sReplay.cursor = 1;
    Tick();
    EXPECT_EQ(Said(), (Lines{"Data Center", "View replay data", "+ Replay 1 of 7: Rook, Vale, Mira versus Tarn, Mira, Rook",
                             "Replay 2 of 7: empty"}));
    slots[0].flags = 0;
}

}  // namespace
