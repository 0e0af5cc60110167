// The game-state reader's selection, story, challenge and collection screens over fake records.
#include <algorithm>

#include "game_reader_fixture.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_score.h"
#include "menu/collection/dc_family.h"
#include "menu/collection/shop.h"
#include "menu/core/chr_tbl.h"
#include "menu/select/char_sel.h"
#include "menu/select/team_sel.h"
#include "menu/story/story.h"
#include "menu/story/tour.h"
#include "menu/story/tour_screen.h"
#include "port/a11y/game_text.h"
#include "port/core/extras.h"
#include "support/tour_files.h"
#include "sys/heap.h"

namespace {

alignas(16) CharSel sCharSel;
alignas(16) TeamSel sTeamSel;
alignas(16) SimTop sSimTop;
alignas(16) HistSelState sHist;
alignas(16) ReplayMenuState sReplay;
alignas(16) MisSelDef sDefs[2];
alignas(16) MisSelOpp sOpps[2];
Flash sFakeFlash;

// 64-bit FNV-1a over the bytes, printed as 16 lower-case hex digits. The song test uses it to
// build the keys of a phrase table. The bytes are taken as unsigned so that those above 127 do not
// sign-extend into the upper half of the hash.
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
    // gMisSel is a whole object and not a pointer, so it is kept and put back by copy.
    MisSel keptMisSel{};
    void SetUp() override {
        GameReader::SetUp();
        keptCharSel = gCharSel;
        keptTeamSel = gTeamSel;
        keptMisSel = gMisSel;
        gCharSel = {};
        gTeamSel = {};
        gMisSel = MisSel{};
        // The records outlive each test, so every one is zeroed here; a test sets only the fields
        // it needs and relies on the rest being zero.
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
        // The three screens below have no global to restore here; their hooks are cleared instead,
        // so that no later test reads this test's records.
        SimTop_UseForTest(nullptr);
        HistSel_UseStateForTest(nullptr);
        ReplayMenu_UseStateForTest(nullptr);
        GameReader::TearDown();
    }
    // Uses its own buffer, so a test can hold the names and a table in sTable together. Character
    // indexes follow the order: 0 Rook, 1 Vale, 2 Mira, 3 Tarn.
    static GAddr Names() { return Table({u"Rook", u"Vale", u"Mira", u"Tarn"}, sNameTable); }
};

// ---- character select ----

TEST_F(GameReaderScreens, OtherPlayersMoveIsQueuedWithItsPlayer) {
    // The first line of a player is queued and carries the player's number; further moves by the
    // same player interrupt and drop it. The row is added only when it changed, so moving a column
    // gives "Mira" while moving a row gives "Tarn, row 2 of 3".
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
    // Entering the grid makes side 1 speak for the first time. Player 1 spoke last, so the line is
    // queued and names player 2.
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
    // One team with one member is shown first in the grid and then in the member list. The total,
    // 7 of 20 from cost and dpMax, belongs to the step into the list; moving down and up inside it
    // must not repeat it.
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
    // A negative character marks the free place, read as "empty". It has to be set because the
    // zeroed record would otherwise name character 0, Rook.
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
    EXPECT_EQ(Said(),
              (Lines{"Team select, not read yet", "Team select", "+ Team 1: Member 1: Mira",
                     "Member 1: Mira, 1 of 2. Team TP: 7 of 20", "Member 2: empty, 2 of 2", "Member 1: Mira, 1 of 2"}));
}

// ---- songs ----

struct SongCase {
    const char *name;
    int id;
    std::string said;
};
// Game songs are spoken one-based, so id 3 is "Song 4". Custom songs start at 256: with one song
// registered, 256 is the first and 257 is already past the count. An id that fits neither range
// reads as locked.
const SongCase kSongs[] = {
    {"game_song", 3, "Song 4"},      {"random", 24, "Al azar"},
    {"custom_song", 256, "My Tune"}, {"custom_song_beyond_the_count", 257, "Cerrado"},
    {"unknown", 99, "Cerrado"},
};
class GameReaderSong : public GameReaderScreens, public ::testing::WithParamInterface<SongCase> {};

TEST_P(GameReaderSong, SongsAreNamedWithTheSongSense) {
    const SongCase &c = GetParam();
    // Each line is a key hash, a tab and the translation. "Locked" is present both with and
    // without the "|song" sense, with different words, so a lookup that ignored the sense would
    // return "Bloqueado" and fail the case.
    std::string table = PhraseHash("Locked|song") + "\tCerrado\n" + PhraseHash("Locked") + "\tBloqueado\n" +
                        PhraseHash("Random|song") + "\tAl azar\n";
    ASSERT_EQ(PortA11y_AddTableForTest(table.data(), table.size(), 0), 3);
    // The song list belongs to the whole program, so its count and first name are put back at the
    // end. The check in between is an EXPECT, which lets the restore run even when it fails.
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
    // The percentage follows the first reading of a visit. Moving to the level row and back does
    // not bring it again; a blank without the screen's state ends the visit, so the same row is
    // followed by "Completed: 25 percent" once more.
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
    EXPECT_EQ(Said(),
              (Lines{"Sorvel History, choose a saga", "+ Choose a saga, 1 of 2", "+ Completed: 25 percent",
                     "Level: , 2 of 2", "Choose a saga, 1 of 2", "Choose a saga, 1 of 2", "+ Completed: 25 percent"}));
}

// ---- missions ----

struct OpponentCase {
    const char *name;
    // Indexes into a table of two. {0, 7} stops at 7 and gives 1. {1, 0} gives 0 although index 0
    // is valid, because counting ends at the first entry that does not hold a fighter.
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
    // Only the case that starts with index 1 gets a character number out of range there; in the
    // others the second opponent is a valid one.
    sOpps[1].chara = c.opp[0] == 1 ? 999 : 5;
    // The remaining places point past the two entries, so they can never add to the count.
    for (int i = 0; i < kMisOpps; i++) sDefs[0].opp[i] = i < 2 ? c.opp[i] : 50;
    gMisSel.data.def = {sDefs, 2};
    gMisSel.data.opp = {sOpps, 2};
    gMisSel.flash = &sFakeFlash;
    gMisSel.flags = 4;
    gMisSel.pageCount = 1;
    gMisSel.level = 1;
    Tick();
    ASSERT_FALSE(Said().empty());
    // The mode and mission lines come first; the opponent count is the last thing said.
    EXPECT_EQ(Said().back(), c.said);
}
INSTANTIATE_TEST_SUITE_P(Opponents, GameReaderMission, ::testing::ValuesIn(kOpponents),
                         [](const auto &info) { return std::string(info.param.name); });

// With a single page the lines carry the mission number alone. Page and cursor count from zero:
// page 1, cursor 1 is spoken as "Page 2 of 2: Mission 7", which is 1 * 5 + 1 + 1, five missions to
// a page.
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
    // Five of the six ranks are visible at a time. Moving `top` from 0 to 1 uncovers rank 6, and
    // moving it back uncovers rank 1, so only that row is read and it interrupts. Scores are
    // spoken times one hundred: 60 becomes 6000 points.
    InMode(20);
    gSaveData = GamePtr<SaveData>::of(&sSave);
    // The challenge records are reached through the save, so gSaveData has to be set before this
    // call.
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
    // Five places for each team. The first half gives Rook, Vale, Mira and the second Tarn, Mira,
    // Rook; the places holding 164 are expected to be skipped, not named.
    const s32 picks[10] = {0, 1, 2, 164, 164, 3, 2, 0, 164, 164};
    memcpy(slots[0].chara, picks, sizeof picks);
    slots[1].flags = 0;
    ReplayMenu_UseStateForTest(&sReplay);
    Tick();
    sReplay.cursor = 1;
    Tick();
    EXPECT_EQ(Said(), (Lines{"Data Center", "View replay data",
                             "+ Replay 1 of 7: Rook, Vale, Mira versus Tarn, Mira, Rook", "Replay 2 of 7: empty"}));
    // The slots are obtained through Progress_ReplaySlots and not from a record declared here, so
    // the used mark is taken back by hand.
    slots[0].flags = 0;
}

// ---- item shop ----

alignas(16) Shop sShop;
alignas(16) ItemTblEntry sItems[8];

// Money and collection are spoken on the step from the list back to the plates, not when the shop
// opens and not when moving between plates. Item numbers are one-based: id 3 is "Item 4" with its
// price, id 5 is "Item 6", owned according to the save.
TEST_F(GameReaderScreens, ShopPlatesSayTheMoneyOnlyWhenComingBackFromAList) {
    InMode(50);
    sSave.money = 1200;
    sSave.item[5] = kSaveItemOwned;
    gSaveData = GamePtr<SaveData>::of(&sSave);
    memset(&sShop, 0, sizeof sShop);
    memset(sItems, 0, sizeof sItems);
    sItems[3].flags = kItemSold;
    const s32 price = 300;
    // The price sits in a field declared as raw bytes, hence the copy in place of an assignment.
    memcpy(sItems[3].unk4, &price, sizeof price);
    sShop.items = Port_Addr(sItems);
    sShop.flags = kShopPlateSet;
    sShop.owned = 1;
    sShop.total = 8;
    sShop.percent = 12;
    sShop.list[0].count[0] = 2;
    sShop.list[0].ids[0][0] = 3;
    sShop.list[0].ids[0][1] = 5;
    gShop = GamePtr<Shop>::of(&sShop);
    Tick();
    sShop.cursor[0] = 1;  // between the plates: no money sentence
    Tick();
    sShop.cursor[0] = 0;
    Tick();
    sShop.level = kShopLevelBuy;
    Tick();
    sShop.list[0].cur[0] = 1;
    Tick();
    sShop.level = kShopLevelMenu;
    Tick();
    // The fixture does not keep gShop, so it is cleared here; otherwise the following tests would
    // still see this shop.
    gShop = {};
    EXPECT_EQ(Said(), (Lines{"Item shop", "+ Buy, 1 of 2", "Collection, 2 of 2", "Buy, 1 of 2",
                             "Tab 1 of 4, all. Item 4, 300 dulm, 1 of 2", "Item 6, owned, 2 of 2",
                             "Buy, 1 of 2. Money: 1200 dulm. Collection: 1 of 8, 12 percent"}));
}

// ---- screens on the game heap: tournament menu and bracket ----

class GameReaderHeap : public GameReaderScreens {
protected:
    // The game's memory must be mapped before the heap in it is reset, and both must be done
    // before a test opens a screen there.
    void SetUp() override {
        GameReaderScreens::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
    }
    // Both screens are closed whichever one the test opened, before the base class puts the
    // globals back.
    void TearDown() override {
        TourMenu_Term();
        Bracket_Term();
        GameReaderScreens::TearDown();
    }
};

struct TourLevelCase {
    const char *name;
    int way;
    std::string said;
};
const TourLevelCase kTourLevels[] = {
    {"free_play_with_position", 1, "Level: Advanced, 2 of 3"},
    {"open_tournament_without", 0, "Level: Advanced"},
};
class GameReaderTourLevel : public GameReaderHeap, public ::testing::WithParamInterface<TourLevelCase> {};

TEST_P(GameReaderTourLevel, LevelPositionOnlyInFreePlay) {
    const TourLevelCase &c = GetParam();
    InMode(33);
    gSaveData = GamePtr<SaveData>::of(&sSave);
    TourMenu_UseForTest();
    TourMenuScreen *m = TourMenu_Get();
    ASSERT_NE(m, nullptr);
    m->st.flags = kTourMenuFirstInput;
    // The first cursor holds the way of playing and cursor[3] the choice at level 3. Index 1 is
    // "Advanced" in both cases, and only way 1 adds the position "2 of 3".
    m->st.cursor[0] = c.way;
    m->st.level = 3;
    m->st.cursor[3] = 1;
    Tick();
    ASSERT_FALSE(Said().empty());
    EXPECT_EQ(Said().back(), "+ " + c.said);
}
INSTANTIATE_TEST_SUITE_P(Ways, GameReaderTourLevel, ::testing::ValuesIn(kTourLevels),
                         [](const auto &info) { return std::string(info.param.name); });

// A match is announced when the bracket starts waiting for input, and stays announced while it
// waits. Leaving that state and coming back repeats the line for the same match. The winner is
// likewise said once over three blanks of the animation.
TEST_F(GameReaderHeap, BracketSaysEachMatchOnceAndItsWinner) {
    InMode(35);
    gSaveData = GamePtr<SaveData>::of(&sSave);
    std::vector<u8> tables = tourfile::Tables({20, 21, 22});
    BracketTables tbl{};
    ASSERT_EQ(Bracket_ReadTables(tables.data(), static_cast<u32>(tables.size()), &tbl), 1);
    Bracket_UseForTest(&tbl);
    BracketScreen *b = Bracket_Get();
    ASSERT_NE(b, nullptr);
    b->nameText = Names();
    BracketModel &m = b->model;
    m.flags = 0;
    m.match = 2;
    m.round = 0;
    // A match holds entrant indexes and an entrant holds the character: match 2 leads to entrants
    // 4 and 9, and those to Rook and Vale. The flag on entrant 4 is what adds "(player 1)".
    m.ents[4] = BrkEntrant{};
    m.ents[4].chara = 0;
    m.ents[4].flags = 0x1;
    m.ents[9] = BrkEntrant{};
    m.ents[9].chara = 1;
    m.matches[2] = TourMatch{};
    m.matches[2].ent[0] = 4;
    m.matches[2].ent[1] = 9;
    m.matches[3] = TourMatch{};
    // The title flag makes the line open with "Final" although the round is still 0.
    m.matches[3].flags = kMatchTitle;
    m.matches[3].ent[0] = 9;
    m.matches[3].ent[1] = 17;  // outside the entrants: nobody
    Tick();
    m.flags = kBrkInput;
    Tick(3);
    m.flags = 0;
    Tick();
    m.flags = kBrkInput;  // waiting again for the same match
    Tick();
    m.flags = kBrkWinAnim;
    // Side 1 of match 2 is entrant 9, so the winner is Vale.
    m.winSide = 1;
    Tick(3);
    m.match = 3;
    m.flags = kBrkInput;
    Tick();
    EXPECT_EQ(Said(), (Lines{"Tournament bracket", "+ Round 1: Rook (player 1) versus Vale. X to go on",
                             "+ Round 1: Rook (player 1) versus Vale. X to go on", "Vale wins",
                             "+ Final: Vale versus nobody. X to go on"}));
}

}  // namespace
