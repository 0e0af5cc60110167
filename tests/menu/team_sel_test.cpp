// The team versus select on a record built in the test: TP limits and refusals, the random cell,
// the team list's states, the stage list with extra stages, the two picture loaders and the random
// stage. Sounds, clip jumps and file requests go to recording fakes.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "gfx/fade.h"
#include "gfx/tex.h"
#include "maths/rand.h"
#include "menu/select/team_sel.h"
#include "menu_tables_fixture.h"
#include "support/byte_pair_file.h"
#include "support/menu_pack_file.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Runs the team select's input, lists, loaders and hand-off without the rest of the game, on a
// zeroed record that gTeamSel points at. Fakes take the place of sound, clips and files and write
// to sLog, which the tests read after Press or a loader update. TeamSelTest sets the fields a case
// needs directly, acts on them and compares the record. TeamSelSetUpTest instead runs the real
// set-up, tear-down and picture unpack on heap blocks and a generated archive. The record, log,
// pad and random generator are shared, so TeamSelTest's SetUp restarts them.
struct Log {
    std::vector<std::pair<int, int>> se;
    std::vector<std::string> labels;
    std::vector<int> requests;
    int cancels = 0;
    int updatesUntilDone = 0;  // fileUpdate answers 0 this many times per request
    int updateCalls = 0;
    int unpacks = 0;
    int lastRequest = -1;
    int lastUnpacked = -1;  // file of the last picture unpacked
    GAddr faceRes = 0;      // side 0's face buffer, and the file last unpacked into it
    int faceFrom = -1;
    bool refuse = false;  // every request refused (a file larger than its buffer)
    std::vector<int> sizes;  // the buffer size given with each request
};
Log sLog;

int FakeSe(int mask, int id) {
    sLog.se.emplace_back(mask, id);
    return 0;
}
void FakeClipGoto(Flash *, const char *clip, const char *label) { sLog.labels.push_back(std::string(clip) + ":" + label); }
void FakeGotoLabel(Flash *, const char *label) { sLog.labels.push_back(label); }
// The size is logged before the refusal is checked, so a test can see what was asked for even when
// nothing was loaded. The update count restarts because a new request replaces the one in flight.
GAddr FakeRequest(int id, GAddr buf, int size) {
    sLog.sizes.push_back(size);
    if (sLog.refuse) return 0;
    sLog.requests.push_back(id);
    sLog.lastRequest = id;
    sLog.updateCalls = 0;
    return buf ? buf : GAddr(64);  // a taken request never answers 0 (records here have no buffers)
}
// The count goes up before the comparison: with updatesUntilDone at 2 the first and second calls
// answer 0 and the third answers 1.
int FakeUpdate() { return ++sLog.updateCalls > sLog.updatesUntilDone; }
void FakeCancel() { sLog.cancels++; }
GAddr FakeLoadSync(int, GAddr buf, int) { return buf; }
// The addresses carry no file id, so the picture is taken to be the last one requested. faceFrom
// changes only when the target is side 0's buffer and that buffer is set; without the null check,
// records with no buffers would match on 0 == 0.
GAddr FakeUnpack(GAddr, GAddr res) {
    sLog.unpacks++;
    sLog.lastUnpacked = sLog.lastRequest;
    if (res && res == sLog.faceRes) sLog.faceFrom = sLog.lastRequest;
    return res;
}
GAddr NoArt(int, int) { return 0; }
void NoBgm(int) {}

const TeamSelNeighbours kFakes = {FakeSe,       FakeClipGoto, FakeGotoLabel, FakeRequest, FakeUpdate,
                                  FakeCancel,   FakeLoadSync, FakeUnpack,    NoArt,       NoBgm};

class TeamSelTest : public MenuTablesTest {
protected:
    // Some tests call this again inside a loop to start afresh, so it has to undo an earlier pass:
    // log, record, pad and random sequence are restarted here.
    void SetUp() override {
        MenuTablesTest::SetUp();
        TeamSel_ResetForTest();
        TeamSel_ResetInputForTest();
        TeamSel_SetNeighboursForTest(&kFakes);
        Fade_ResetForTest();
        Rand_ResetForTest();
        sLog = Log();
        std::memset(&rec, 0, sizeof rec);
        gTeamSel.set(&rec);
        // These come after the memset, which would wipe them. Empty member slots need -1 below,
        // because the 0 it leaves would be read as a fighter id.
        rec.faceState = rec.stageState = kTsIdle;
        rec.flags = kTsChipsStarted;
        for (TeamSelSide &s : rec.sideData)
            for (TsMember &m : s.member) m.chara = -1;
        std::memset(gPad, 0, sizeof gPad);
    }
    void TearDown() override {
        TeamSel_ResetForTest();
        std::memset(gPad, 0, sizeof gPad);
        MenuTablesTest::TearDown();
    }

    // Row 0 of both sides' grids; the tables give costs, costumes and links.
    void Grid(std::initializer_list<s32> ids) {
        // Both sides get the same row of up to seven ids, and the rest is filler. The cell count
        // stays 7, so filler cells are counted too.
        for (int side = 0; side < 2; side++) {
            int i = 0;
            for (s32 id : ids) rec.grid[side][i++] = TsCell{id, 0, {}};
            for (; i < 7; i++) rec.grid[side][i] = TsCell{kChrCellFiller, 0, {}};
            rec.cellCount[side] = 7;
            rec.rows[side] = 1;
        }
    }
    void Tables(std::initializer_list<std::pair<int, int>> costs, int linkA = -1, int linkB = -1) {
        ChrTblFileBuilder b;
        for (auto [id, cost] : costs) {
            b.Chara(id).cost = static_cast<u16>(cost);
            b.Chara(id).costumes = 3;
        }
        if (linkA >= 0) b.Chara(linkA).link[0] = static_cast<u8>(linkB);
        Install(b);
    }
    void Tp(int level) {
        rec.battleType = 2;
        rec.dpLevel = level;
        rec.dpMax = level * 5 + 10;
    }
    // Leaves the cursor on the slot behind the new member and sums the cost again for the limit
    // checks. A test that needs another cursor must set cur after this call.
    void AddMember(int side, s32 chara) {
        TeamSelSide &s = rec.sideData[side];
        s.member[s.memberCount].chara = chara;
        s.memberCount++;
        s.cur = s.memberCount;
        TeamSel_SumCost(side, 0);
    }
    // Sends a single frame: the pad is cleared before and after, so no button stays down for the
    // next call. Directions also go into the repeat word. The result starts at 1, so a 0 in
    // lastResult comes from the input call and means that the screen is left.
    void Press(int pad, u32 bits) {
        std::memset(gPad, 0, sizeof gPad);
        gPad[pad].gamePressed = bits;
        gPad[pad].gameRepeat = bits & (kGameLeft | kGameRight | kGameDown | kGameUp);
        s32 result = 1;
        TeamSel_Input(&result);
        lastResult = result;
        std::memset(gPad, 0, sizeof gPad);
    }
    // Looks at the last sound only, so an earlier refusal followed by another sound does not
    // count. The empty check is needed because back() on an empty vector is undefined.
    bool Refused() const { return !sLog.se.empty() && sLog.se.back() == std::make_pair(1, 7); }

    static inline TeamSel rec;
    s32 lastResult = 1;
};

// ---- TP rules ----

TEST_F(TeamSelTest, TpLevelsGiveTheLimitAndOtherBattlesHaveNone) {
    struct Case {
        s32 battleType, level, limit;
    };
    // Level 3 would continue the row with 25, but it lies outside the three levels and gets 0, the
    // value for no limit.
    for (const Case &c : {Case{2, 0, 10}, Case{2, 1, 15}, Case{2, 2, 20}, Case{1, 1, 0}, Case{2, 3, 0}}) {
        std::memset(&rec, 0, sizeof rec);
        TsProgress *p = TeamSel_Progress();
        p->battleType = c.battleType;
        p->dpLevel = c.level;
        TeamSel_ReadProgress();
        EXPECT_EQ(rec.dpMax, c.limit) << "type " << c.battleType << " level " << c.level;
    }
}

TEST_F(TeamSelTest, OverTheLimitOrRelatedIsRefusedWhileRandomAndCustomCellsAreNot) {
    // Member 1 costs 6 of 10; 2 costs 5 (over), 3 costs 4 but is a form of 1, 4 costs 3.
    Tables({{1, 6}, {2, 5}, {3, 4}, {4, 3}}, 3, 1);
    Tp(0);
    struct Case {
        const char *what;
        s32 col;
        bool refused;
        s32 state;
    };
    // The column picks the cell. Column 1 is fighter 2, at 6 + 5 = 11 over the limit of 10. Column
    // 2 is fighter 3, whose 6 + 4 = 10 fits exactly, so only the link can refuse it. Column 3 is
    // fighter 4, at 6 + 3 = 9.
    for (const Case &c : {Case{"over the limit", 1, true, kTsGrid}, Case{"related", 2, true, kTsGrid},
                          Case{"fits", 3, false, kTsPlate}, Case{"random cell", 4, false, kTsPlate}}) {
        SetUp();
        Tables({{1, 6}, {2, 5}, {3, 4}, {4, 3}}, 3, 1);
        Tp(0);
        Grid({1, 2, 3, 4, kChrCellRandom, kChrCellCustom});
        AddMember(0, 1);
        rec.players = 1;
        rec.sideData[0].cur = 1;
        rec.sideData[0].member[1].col = c.col;
        Press(0, kGameCross);
        EXPECT_EQ(Refused(), c.refused) << c.what;
        EXPECT_EQ(rec.sideData[0].state, c.state) << c.what;
    }
    // With the limit used up the random and custom cells still pass the limit.
    AddMember(0, 4);
    EXPECT_EQ(rec.sideData[0].cost, 9);
    EXPECT_TRUE(TeamSel_FitsDp(0, kChrCellRandom));
    EXPECT_TRUE(TeamSel_FitsDp(0, kChrCellCustom));
    EXPECT_FALSE(TeamSel_FitsDp(0, 2));
}

TEST_F(TeamSelTest, CustomCellIsNeverRefusedByTheLimit) {
    Tables({{1, 10}, {5, 1}});
    Tp(0);
    Grid({1, kChrCellCustom});
    AddMember(0, 1);  // the whole limit spent
    rec.customCount[0] = 1;
    // The only fighter behind the custom cell costs 1, and 10 + 1 = 11 is over the limit; the
    // confirm must still open the custom grid.
    rec.custom[0][0] = TsCell{5, 0, {}};
    for (int i = 1; i < kChrGridCustomCells; i++) rec.custom[0][i] = TsCell{kChrCellFiller, 0, {}};
    rec.players = 1;
    rec.sideData[0].member[1].col = 1;
    Press(0, kGameCross);
    EXPECT_FALSE(Refused());
    EXPECT_EQ(rec.sideData[0].state, kTsCustomGrid);
}

TEST_F(TeamSelTest, RandomCellInTpBattleOffersOnePlateTwoCostumesAndDrawsAtTheCostumeConfirm) {
    for (u32 seed = 0; seed < 24; seed++) {
        SetUp();
        // Member 1 costs 6 of 10: 2 does not fit, 3 is related, 4 and 5 are free and fit.
        Tables({{1, 6}, {2, 5}, {3, 1}, {4, 3}, {5, 4}}, 3, 1);
        Tp(0);
        Grid({1, 2, 3, 4, 5, kChrCellRandom});
        AddMember(0, 1);
        rec.players = 1;
        rec.sideData[0].member[1].col = 5;
        // Leftovers from an earlier pick: the random cell has one plate and two costumes, so both
        // cursors must go back to 0 or they would point past the end.
        rec.sideData[0].member[1].color = 2;
        rec.sideData[0].member[1].plate = 3;
        // SetUp restarts the random sequence, so this throws away as many draws as the seed says
        // to begin at a different point of it.
        for (u32 k = 0; k < seed; k++) Rand_Range(7);
        Press(0, kGameCross);
        ASSERT_EQ(rec.sideData[0].state, kTsPlate);
        EXPECT_EQ(rec.plateCount[0], 1);
        EXPECT_EQ(rec.colorCount[0], 2);
        EXPECT_EQ(rec.sideData[0].member[1].plate, 0);
        EXPECT_EQ(rec.sideData[0].member[1].color, 0);
        // The three presses lead from cell to plate, from plate to costume and from costume to the
        // team list; the fighter may appear only at the last.
        Press(0, kGameCross);
        ASSERT_EQ(rec.sideData[0].state, kTsCostume);
        EXPECT_EQ(rec.sideData[0].member[1].chara, -1) << "nothing drawn before the costume confirm";
        Press(0, kGameCross);
        ASSERT_EQ(rec.sideData[0].state, kTsTeam);
        const s32 drawn = rec.sideData[0].member[1].chara;
        // Totals with member 1 in the team: fighter 2 makes 11, 4 makes 9 and 5 makes exactly 10,
        // which is still allowed. Fighter 3 would fit at 7 and is kept out by its link.
        EXPECT_TRUE(drawn == 4 || drawn == 5) << "seed " << seed << " drew " << drawn;
        EXPECT_EQ(rec.sideData[0].memberCount, 2);
        EXPECT_LE(rec.sideData[0].cost, rec.dpMax);
    }
}

TEST_F(TeamSelTest, RandomCellWithNothingEligibleIsRefusedAtTheCostumeConfirm) {
    Tables({{1, 10}, {2, 5}});
    Tp(0);
    Grid({1, 2, kChrCellRandom});
    AddMember(0, 1);
    rec.players = 1;
    // Placed directly at the costume step, so the only press tested is the one that draws. The
    // limit of 10 is spent: fighter 2 would make 15, and 1 is already in the team.
    rec.sideData[0].state = kTsCostume;
    rec.sideData[0].member[1].col = 2;
    Press(0, kGameCross);
    EXPECT_TRUE(Refused());
    EXPECT_EQ(rec.sideData[0].state, kTsCostume);
    EXPECT_EQ(rec.sideData[0].memberCount, 1);
}

// ---- team list states ----

struct StateCase {
    const char *what;
    // With players at 0 one pad works both sides in turn, and base tells which side it is on:
    // closing the left team takes it from 0 to 1, and backing out of an empty right team takes it
    // from 1 to 0.
    s32 players, base, side, state, members, cur;
    u32 press;
    // expected
    s32 members2, cur2, state2, base2, leftState2, result;
};

class TeamSelStates : public TeamSelTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(TeamSelStates, Step) {
    const StateCase &c = GetParam();
    Tables({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}});
    Grid({1, 2, 3, 4, 5, 6});
    rec.players = c.players;
    rec.base = c.base;
    // Presets the left team as closed for cases on the right side; where side 0 is under test,
    // s.state below replaces it.
    rec.sideData[0].state = kTsReady;
    for (int i = 0; i < c.members; i++) AddMember(c.side, i + 1);
    if (c.base == 1) AddMember(0, 6);
    TeamSelSide &s = rec.sideData[c.side];
    s.state = c.state;
    s.cur = c.cur;
    // The grid starts at fighter 1, so with four members column 4 is fighter 5, who is not yet in
    // the team.
    if (c.state == kTsCostume) s.member[c.cur].col = c.members;  // fighter members + 1
    Press(0, c.press);
    EXPECT_EQ(s.memberCount, c.members2) << c.what;
    EXPECT_EQ(s.cur, c.cur2) << c.what;
    EXPECT_EQ(s.state, c.state2) << c.what;
    EXPECT_EQ(rec.base, c.base2) << c.what;
    EXPECT_EQ(rec.sideData[0].state, c.leftState2) << c.what;
    EXPECT_EQ(lastResult, c.result) << c.what;
    for (int i = s.memberCount; i < kTsMembers; i++) EXPECT_EQ(s.member[i].chara, -1) << c.what << " slot " << i;
}

// A row gives the start values up to the button, then the expected member count, cursor, state,
// base, left state and result. In the first row four members and Cross on the costume step must
// give five members, with the cursor on the closing plate.
INSTANTIATE_TEST_SUITE_P(
    Table, TeamSelStates,
    ::testing::Values(
        // The fifth member's costume confirm puts the cursor on the closing plate.
        StateCase{"fifth member", 1, 0, 0, kTsCostume, 4, 4, kGameCross, 5, kTsClosePlate, kTsTeam, 0, kTsTeam, 1},
        // Back on the closing plate of a full team removes the fifth member.
        StateCase{"back on OK", 1, 0, 0, kTsTeam, 5, kTsClosePlate, kGameTriangle, 4, kTsClosePlate, kTsTeam, 0,
                  kTsTeam, 1},
        // Back on the first empty slot removes the last member and steps onto the new empty slot.
        StateCase{"back on empty slot", 1, 0, 0, kTsTeam, 3, 3, kGameTriangle, 2, 2, kTsTeam, 0, kTsTeam, 1},
        // One pad: back on the empty right team returns to the left team's list.
        StateCase{"one pad right empty", 0, 1, 1, kTsGrid, 0, 0, kGameTriangle, 0, 0, kTsGrid, 0, kTsTeam, 1},
        // Back on the empty left team leaves the screen with 0.
        StateCase{"left empty leaves", 0, 0, 0, kTsGrid, 0, 0, kGameTriangle, 0, 0, kTsGrid, 0, kTsGrid, 0},
        // Confirm on the closing plate with one pad hands the pad to the right side.
        StateCase{"left closed", 0, 0, 0, kTsTeam, 2, kTsClosePlate, kGameCross, 2, kTsClosePlate, kTsReady, 1,
                  kTsReady, 1},
        // An empty team cannot be closed.
        StateCase{"empty OK refused", 1, 0, 0, kTsTeam, 0, kTsClosePlate, kGameCross, 0, kTsClosePlate, kTsTeam, 0,
                  kTsTeam, 1}));

TEST_F(TeamSelTest, BackOnAMembersSlotMovesTheFollowingMembersDown) {
    Tables({{1, 1}, {2, 1}, {3, 1}, {4, 1}});
    rec.players = 1;
    for (int id : {1, 2, 3, 4}) AddMember(0, id);
    rec.sideData[0].state = kTsTeam;
    // Slot 1 holds fighter 2; taking it out turns 1, 2, 3, 4 into 1, 3, 4 and leaves slot 3 empty.
    rec.sideData[0].cur = 1;
    Press(0, kGameTriangle);
    const TeamSelSide &s = rec.sideData[0];
    EXPECT_EQ(s.memberCount, 3);
    EXPECT_EQ(s.member[0].chara, 1);
    EXPECT_EQ(s.member[1].chara, 3);
    EXPECT_EQ(s.member[2].chara, 4);
    EXPECT_EQ(s.member[3].chara, -1);
    EXPECT_EQ(s.chara, 3) << "the member now under the cursor is shown";
}

TEST_F(TeamSelTest, ASideWaitsWhileTheOtherSidesItemPanelIsOpen) {
    Tables({{1, 1}, {2, 1}});
    Grid({1, 2});
    rec.players = 1;
    // The panel belongs to side 1, yet it is pad 0's press for side 0 that must be dropped, with
    // neither a cursor move nor a sound.
    rec.sideData[1].flags |= kTsPanelOpen;
    rec.sideData[1].state = kTsItemPanel;
    Press(0, kGameRight);
    EXPECT_EQ(rec.sideData[0].member[0].col, 0);
    EXPECT_TRUE(sLog.se.empty());
}

TEST_F(TeamSelTest, MusicEntry25IsRefusedAndTheRandomEntryPlaysNothing) {
    static s32 bgm[3] = {3, 25, 24};
    rec.bgmIds = Port_Addr(bgm);
    rec.bgmCount = 3;
    rec.flags |= kTsMapOpen;
    rec.stageData.state = kTsMusicList;
    rec.stageData.bgmCursor = 1;
    Press(0, kGameCross);
    EXPECT_TRUE(Refused());
    EXPECT_EQ(rec.stageData.state, kTsMusicList);
    rec.stageData.bgmCursor = 2;
    Press(0, kGameCross);
    EXPECT_EQ(rec.stageData.state, kTsStageGrid);
    // The list position 2 is stored, not the id 24, so the random choice stays open until the
    // hand-off.
    EXPECT_EQ(rec.stageData.bgm, 2);
}

// ---- stage list ----

TEST_F(TeamSelTest, StageRowsFollowTheListOnlyWhenStagesWereAdded) {
    struct Case {
        int base, extras, replacements;
        int count, rows;
    };
    s32 ids[99], extra[40], oldIds[1] = {5}, newIds[1] = {120};
    for (int i = 0; i < 99; i++) ids[i] = i < 35 ? i : 39 + i;
    for (int i = 0; i < 40; i++) extra[i] = 99 + i;
    // Six stages go in a row, rounded up: 31 give 6 rows, 66 give 11 and 125 give 21. Without
    // added stages the row count stays 11 whatever the length, and a replacement does not count as
    // an addition. In the last case 99 + 40 = 139 is cut to 125.
    for (const Case &c : {Case{30, 0, 1, 30, 11}, Case{30, 1, 0, 31, 6}, Case{60, 6, 0, 66, 11},
                          Case{36, 0, 0, 36, 11}, Case{66, 0, 0, 66, 11}, Case{99, 40, 0, 125, 21}}) {
        s32 out[kTsStageListMax];
        s32 rows = 0;
        const int n = TeamSel_BuildStageList(out, ids, c.base, extra, c.extras, oldIds, newIds, c.replacements, &rows);
        EXPECT_EQ(n, c.count) << c.base << "+" << c.extras;
        EXPECT_EQ(rows, c.rows) << c.base << "+" << c.extras;
        // A replacement swaps the id in place: stage 5 sits at index 5 and becomes 120.
        if (c.replacements) { EXPECT_EQ(out[5], 120); }
        if (c.extras) { EXPECT_EQ(out[c.base], 99); }
    }
}

TEST_F(TeamSelTest, CustomSongsGoBeforeTheRandomEntryAtMostForty) {
    s32 ids[kTsBgmListMax] = {1, 2, 3, 24};
    s32 songs[45];
    for (int i = 0; i < 45; i++) songs[i] = 256 + i;
    // Three songs stay in front, 40 of the 45 are put in and 24 moves from index 3 to the end: 3 +
    // 40 + 1 = 44. The last song taken is 256 + 39 = 295.
    const int n = TeamSel_BuildBgmList(ids, 4, songs, 45);
    EXPECT_EQ(n, 44);
    EXPECT_EQ(ids[3], 256);
    EXPECT_EQ(ids[42], 295);
    EXPECT_EQ(ids[43], 24);
}

// ---- random stage ----

TEST_F(TeamSelTest, RandomStageResolvesOnlyToPlayableStagesWithBoundedDraws) {
    // None of these ids is playable, so a loop that drew until it found one would never return.
    static s32 junk[8] = {35, 36, 37, 38, 99, 120, 36, 35};
    rec.stageIds = Port_Addr(junk);
    rec.stageCount = 8;
    sPortStagesAdded = 1;
    EXPECT_EQ(TeamSel_ResolveRandomStage(), 0) << "no playable entry: stage 0, and the draws end";
    static s32 mixed[8] = {35, 36, 37, 38, 12, 120, 40, 99};
    rec.stageIds = Port_Addr(mixed);
    for (int k = 0; k < 200; k++) {
        const s32 id = TeamSel_ResolveRandomStage();
        EXPECT_TRUE(id == 12 || id == 40) << id;
    }
    // The ids sit on both sides of the limits: 0 to 34 and 39 to 98 are playable.
    for (s32 id : {-1, 35, 36, 37, 38, 99}) EXPECT_FALSE(TeamSel_StagePlayable(id)) << id;
    for (s32 id : {0, 34, 39, 98}) EXPECT_TRUE(TeamSel_StagePlayable(id)) << id;
}

// ---- hand-off ----

TEST_F(TeamSelTest, HandOffFillsBothTeamsWithTheirControlAndResolvesRandomStageAndMusic) {
    struct Case {
        s32 players;
        s32 control[2];
    };
    static s32 stages[4] = {35, 36, 12, 37};
    static s32 music[3] = {7, 9, 24};
    Tables({{1, 1}, {2, 1}, {3, 1}, {4, 1}});
    // The three player settings give the sides controls 0 and 2, both 0, and both 2. The record is
    // not cleared between passes, so the random stage and music are chosen again before the
    // hand-off resolves them.
    for (const Case &c : {Case{0, {0, 2}}, Case{1, {0, 0}}, Case{2, {2, 2}}}) {
        rec.players = c.players;
        rec.stageIds = Port_Addr(stages);
        rec.stageCount = 4;
        rec.bgmIds = Port_Addr(music);
        rec.bgmCount = 3;
        rec.stageData.stage = kStgRandom;
        // Position 2 is the random entry 24, so the result must be one of the others, 7 or 9.
        rec.stageData.bgm = 2;
        for (int side = 0; side < 2; side++) {
            TeamSelSide &s = rec.sideData[side];
            s.memberCount = 2;
            for (int i = 0; i < 2; i++) {
                s.member[i].chara = 1 + side * 2 + i;
                s.member[i].color = i;
                s.member[i].items[0] = static_cast<u16>(10 + i);
            }
        }
        save.rule[0] = 2;
        TeamSel_HandOff();
        const BattleSetup *b = Battle_GetSetup();
        EXPECT_EQ(b->rule.stage, 12) << "the only playable stage of the list";
        EXPECT_TRUE(b->rule.bgm == 7 || b->rule.bgm == 9) << b->rule.bgm;
        EXPECT_EQ(b->rule.timeLimit, 3);
        for (int side = 0; side < 2; side++) {
            EXPECT_EQ(b->sides[side].control, c.control[side]) << "players " << c.players << " side " << side;
            EXPECT_EQ(b->sides[side].memberCount, 2);
            for (int i = 0; i < 2; i++) {
                EXPECT_EQ(b->sides[side].members[i].chara, 1 + side * 2 + i);
                EXPECT_EQ(b->sides[side].members[i].costume, i);
            }
        }
    }
}

// ---- loaders ----

TEST_F(TeamSelTest, FighterBelowZeroHasNoFaceAndReadsNoFile) {
    rec.sideData[0].chara = -1;
    TeamSel_RequestFace(0);
    for (int f = 0; f < 8; f++) TeamSel_UpdateFaceLoad();
    EXPECT_TRUE(sLog.requests.empty());
    EXPECT_TRUE(rec.sideData[0].flags & kTsNoFace);
    EXPECT_TRUE(rec.sideData[0].flags & kTsFaceLoaded);
    EXPECT_EQ(rec.faceState, kTsIdle);
}

// A picture file larger than its buffer is refused at the request: the loader shows no picture
// (never what its buffer held before) and goes idle.
TEST_F(TeamSelTest, RefusedPictureFilesShowNoPictureAndTheLoadersGoIdle) {
    sLog.refuse = true;
    rec.sideData[0].chara = 30;
    rec.tex[23] = 0x1234;  // side 0's face slot, from an earlier picture
    TeamSel_RequestFace(0);
    for (int f = 0; f < 8; f++) TeamSel_UpdateFaceLoad();
    EXPECT_EQ(rec.tex[23], 0u);
    EXPECT_TRUE(rec.sideData[0].flags & kTsFaceLoaded);
    EXPECT_EQ(rec.faceState, kTsIdle);
    rec.bg[0] = 0x5678;
    rec.stageData.stage = 3;
    TeamSel_RequestStage();
    for (int f = 0; f < 8; f++) TeamSel_UpdateStageLoad();
    EXPECT_EQ(rec.bg[0], 0u);
    EXPECT_EQ(rec.stageState, kTsIdle);
    EXPECT_EQ(sLog.unpacks, 0);
    // One entry per loader shows that a refused request is not tried again during the eight
    // updates.
    EXPECT_EQ(sLog.sizes, (std::vector<int>{kTsFaceFileBytes, kTsStageFileBytes}));
}

TEST_F(TeamSelTest, MovingEveryFrameNeverShowsAHalfLoadedFace) {
    sLog.updatesUntilDone = 2;
    for (int frame = 0; frame < 40; frame++) {
        TeamSel_UpdateFaceLoad();
        TeamSel_UpdateStageLoad();
        // A new fighter under the cursor every frame, as when the stick is held.
        rec.sideData[0].chara = 10 + frame % 5;
        TeamSel_RequestFace(0);
        // The loaded flag may be set only while the last unpacked picture belongs to the current
        // fighter; a flag left from the previous one would show the wrong face.
        if (rec.sideData[0].flags & kTsFaceLoaded) {
            EXPECT_EQ(sLog.lastUnpacked, rec.sideData[0].chara + kTsFaceFile) << "frame " << frame;
        }
    }
    EXPECT_EQ(sLog.unpacks, 0) << "every load was interrupted";
    for (int frame = 0; frame < 20 && !(rec.sideData[0].flags & kTsFaceLoaded); frame++) TeamSel_UpdateFaceLoad();
    ASSERT_TRUE(rec.sideData[0].flags & kTsFaceLoaded);
    EXPECT_EQ(sLog.lastUnpacked, rec.sideData[0].chara + kTsFaceFile);
}

TEST_F(TeamSelTest, TheTwoLoadersNeverRunAtOnce) {
    static u8 buffers[4][64];
    rec.faceRes[0] = sLog.faceRes = Port_Addr(buffers[0]);
    rec.faceRes[1] = Port_Addr(buffers[1]);
    rec.stageRes[0] = Port_Addr(buffers[2]);
    rec.stageRes[1] = Port_Addr(buffers[3]);
    sLog.updatesUntilDone = 3;
    // A stage asked for while a face loads (the stage loader idle, its last picture shown) waits.
    rec.sideData[0].chara = 30;
    TeamSel_RequestFace(0);
    for (int step = 0; step < 3; step++) TeamSel_UpdateFaceLoad();
    // State 2 means that the face request is out, so the stage request below arrives while a file
    // is being read.
    ASSERT_EQ(rec.faceState, 2);
    rec.stageData.stage = 3;
    TeamSel_RequestStage();
    for (int frame = 0; frame < 120; frame++) {
        TeamSel_UpdateFaceLoad();
        TeamSel_UpdateStageLoad();
        // The fake update and cancel calls take no request id, so two loads at once could not be
        // told apart.
        EXPECT_FALSE(rec.faceState != kTsIdle && rec.stageState != kTsIdle) << "frame " << frame;
        if (rec.sideData[0].flags & kTsFaceLoaded) {
            EXPECT_EQ(sLog.faceFrom, rec.sideData[0].chara + kTsFaceFile) << "frame " << frame;
        }
        // Faces and stages asked for at different rates, as both cursors move.
        if (frame % 7 == 0) {
            rec.sideData[0].chara = 20 + frame % 3;
            TeamSel_RequestFace(0);
        }
        if (frame % 5 == 0) {
            rec.stageData.stage = frame % 30;
            TeamSel_RequestStage();
        }
    }
    // With no new requests for 60 frames both loaders can finish. The last face asked for is 20 +
    // 119 % 3 = 22, from frame 119.
    for (int frame = 0; frame < 60; frame++) {
        TeamSel_UpdateFaceLoad();
        TeamSel_UpdateStageLoad();
    }
    EXPECT_TRUE(rec.sideData[0].flags & kTsFaceLoaded);
    EXPECT_EQ(sLog.faceFrom, rec.sideData[0].chara + kTsFaceFile);
    EXPECT_EQ(rec.faceState, kTsIdle);
    EXPECT_EQ(rec.stageState, kTsIdle);
}

TEST_F(TeamSelTest, IdlingTheLoadersCancelsTheOutstandingRequest) {
    sLog.updatesUntilDone = 100;
    rec.sideData[0].chara = 7;
    rec.sideData[1].chara = 8;
    TeamSel_RequestFace(0);
    TeamSel_RequestFace(1);
    for (int frame = 0; frame < 3; frame++) TeamSel_UpdateFaceLoad();
    ASSERT_EQ(rec.faceState, 2) << "a request is outstanding";
    TeamSel_RequestStage();
    const int cancels = sLog.cancels;
    TeamSel_IdleLoaders();
    EXPECT_GT(sLog.cancels, cancels);
    EXPECT_EQ(rec.faceState, kTsIdle);
    EXPECT_EQ(rec.stageState, kTsIdle);
    const size_t requests = sLog.requests.size();
    // Only one request was out, while the other face and the stage were still waiting; ten more
    // updates show that idling dropped those too.
    for (int frame = 0; frame < 10; frame++) {
        TeamSel_UpdateFaceLoad();
        TeamSel_UpdateStageLoad();
    }
    EXPECT_EQ(sLog.requests.size(), requests) << "nothing left to load into freed buffers";
}

}  // namespace

// ---- set-up and tear-down over a generated archive ----

namespace {

// The pack of the section: a table of 58 word offsets; the stage list (39), fighter cells (42)
// and music list (56) filled, every other entry an empty 64-byte record.
std::string SectionBlock(const std::vector<s32> &stages, const std::vector<TsCell> &cells,
                         const std::vector<s32> &music) {
    constexpr int kEntries = 58;
    std::vector<u32> words(kEntries, 0);
    std::string body;
    auto put = [&body](s32 v) { body.append(reinterpret_cast<const char *>(&v), 4); };
    // Points word k at the current end of the body, so it must be called before the entry's data
    // is added. Offsets count from the start of the block: entry 39 lies at 4 * 58 + 64 = 296.
    auto entry = [&](int k) { words[static_cast<size_t>(k)] = static_cast<u32>(4 * kEntries + body.size()); };
    entry(1);
    for (int i = 0; i < 16; i++) put(0);
    // The other entries share the empty record at first. The three lists are pointed elsewhere
    // afterwards, so this loop must come before them.
    for (int k = 2; k < kEntries; k++) words[static_cast<size_t>(k)] = words[1];
    entry(39);
    // A list starts with 16 bytes whose first word is the count; the ids follow.
    put(static_cast<s32>(stages.size())), put(0), put(0), put(0);
    for (s32 id : stages) put(id);
    entry(42);
    put(static_cast<s32>(cells.size())), put(0), put(0), put(0);
    body.append(reinterpret_cast<const char *>(cells.data()), cells.size() * sizeof(TsCell));
    entry(56);
    put(static_cast<s32>(music.size())), put(0), put(0), put(0);
    for (s32 id : music) put(id);
    return std::string(reinterpret_cast<const char *>(words.data()), 4 * words.size()) + body;
}

int sCancelsWithRecord = 0;
void CountingCancel() {
    // Counts only while the record exists, which lets a test prove that the cancel came before the
    // record was given up.
    if (gTeamSel) sCancelsWithRecord++;
}

}  // namespace

class TeamSelSetUpTest : public MenuTablesTest {
protected:
    void SetUp() override {
        MenuTablesTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        TeamSel_ResetForTest();
        TeamSelNeighbours n = kFakes;
        n.fileCancel = CountingCancel;
        TeamSel_SetNeighboursForTest(&n);
        sLog = Log();
        sCancelsWithRecord = 0;
        savedArc = gMenuArc5;
    }
    void TearDown() override {
        gMenuArc5 = savedArc;
        TeamSel_ResetForTest();
        MenuTablesTest::TearDown();
    }
    // Archive 5 with the team select's packed section as word 2.
    void Archive(const std::string &block) {
        const std::string packed = Test_StoredBytePairs(block);
        // Word 2, at byte 8, holds the offset of the packed section: 16, right behind the four
        // header words.
        std::string arc(16, '\0');
        const u32 at = 16;
        std::memcpy(&arc[8], &at, 4);
        arc += packed;
        gMenuArc5 = Heap_Alloc(static_cast<int>(arc.size()), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr<u8>(gMenuArc5), arc.data(), arc.size());
    }
    GAddr savedArc = 0;
};

// The real picture unpack: a packed picture file becomes a texture file whose entry table and
// pixels are bound inside the picture buffer; a file whose sizes leave the buffers gives none.
TEST_F(TeamSelSetUpTest, TheRealUnpackBindsAPictureAndRefusesOneThatLeavesItsBuffers) {
    TeamSel_SetNeighboursForTest(nullptr);
    const menupack::Image face{16, 16, [](int x, int y) { return 0x80000000u | static_cast<uint32_t>(x * 8 + y); }};
    const std::string good = Test_StoredBytePairs(menupack::TexFile({face}));
    std::string bad = good;
    // One byte more than the buffer holds, written over the file's first word, the unpacked size.
    const u32 huge = kTsFaceResBytes + 1;
    std::memcpy(&bad[0], &huge, 4);  // unpacked size past the picture buffer
    for (const bool damaged : {false, true}) {
        const std::string &bytes = damaged ? bad : good;
        const GAddr file = Heap_Alloc(kTsFaceFileBytes, 64, 0, kHeapAny);
        const GAddr res = Heap_Alloc(kTsFaceResBytes, 32, 0, kHeapAny);
        ASSERT_TRUE(file && res);
        std::memcpy(Port_Ptr<u8>(file), bytes.data(), bytes.size());
        const GAddr pic = TeamSel_Neighbours().unpackPicture(file, res);
        if (damaged) {
            EXPECT_EQ(pic, 0u);
        } else {
            ASSERT_EQ(pic, res);
            const TexFile *tex = Port_Ptr<TexFile>(res);
            EXPECT_EQ(tex->count, 1u);
            // The entry table's offset counts 32-bit words, hence the 4; the unpack has turned it
            // into an address inside the buffer.
            EXPECT_EQ(tex->ent, res + 4 * tex->entOfs);
            const TexEntry *e = TexFile_Entry(tex, 0);
            ASSERT_NE(e, nullptr);
            EXPECT_GT(e->pix, res);
            EXPECT_LT(e->pix, res + kTsFaceResBytes);
        }
        Heap_Free(res);
        Heap_Free(file);
    }
}

TEST_F(TeamSelSetUpTest, TeamsOpenEmptyKeepingCursorsAndTearDownCancelsBeforeFreeing) {
    std::vector<TsCell> cells;
    for (int i = 0; i < 14; i++) cells.push_back(TsCell{165 + i, 0, {}});
    Archive(SectionBlock({0, 1, 2, 35, 4, 5}, cells, {3, 4, 5, 6, 24, 25, 26, 27}));
    TsProgress *p = TeamSel_Progress();
    p->battleType = 2;
    p->dpLevel = 1;
    p->players = 1;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < kTsMembers; i++) {
            TsMember &m = p->team[side][i];
            // An earlier selection: row 1, column 3 is cell 7 + 3 = 10, which holds fighter 175.
            // That cursor is kept, but the stored fighter 170 must not come back as a member.
            m.col = 3, m.row = 1, m.plate = 1, m.color = 2, m.chara = 170;
        }
    p->team[1][4].row = 9;  // past the grid: reset to column 1 and written back
    // Measured with the archive already allocated, so that block stays out of the comparison; it
    // is freed only afterwards.
    const u32 freeBefore = Heap_GetFreeSize();

    TeamSel_Init(2);
    ASSERT_TRUE(gTeamSel);
    TeamSel *t = gTeamSel.get();
    EXPECT_EQ(t->dpMax, 15);
    EXPECT_EQ(t->stageCount, 6);
    EXPECT_EQ(sPortStageRows, 11);
    EXPECT_EQ(t->cellCount[0], 14);
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(t->sideData[side].memberCount, 0);
        EXPECT_EQ(t->sideData[side].state, kTsGrid);
        for (int i = 0; i < kTsMembers; i++) EXPECT_EQ(t->sideData[side].member[i].chara, -1);
        EXPECT_EQ(t->sideData[side].member[0].col, 3) << "the earlier cursor is kept";
        EXPECT_EQ(t->sideData[side].member[0].row, 1);
        EXPECT_EQ(t->sideData[side].member[0].plate, 1);
        EXPECT_EQ(t->sideData[side].chara, 165 + 7 + 3) << "the fighter under the kept cursor is shown";
    }
    EXPECT_EQ(p->team[1][4].col, 1);
    EXPECT_EQ(p->team[1][4].row, 0);
    EXPECT_EQ(t->faceState, kTsIdle);
    EXPECT_EQ(t->stageState, kTsIdle);

    // A face request in flight when the screen closes is cancelled before its buffer is freed.
    t->sideData[0].chara = 166;
    TeamSel_RequestFace(0);
    for (int step = 0; step < 3; step++) TeamSel_UpdateFaceLoad();
    sLog.updatesUntilDone = 100;
    ASSERT_EQ(t->faceState, 2);
    const int cancels = sCancelsWithRecord;
    TeamSel_Term();
    EXPECT_FALSE(gTeamSel);
    EXPECT_GT(sCancelsWithRecord, cancels);
    EXPECT_EQ(Heap_GetFreeSize() + 0u, freeBefore + 0u) << "every block of the screen is freed";
    Heap_Free(gMenuArc5);
    gMenuArc5 = 0;
}

TEST_F(TeamSelSetUpTest, PicturesWhoseSizesLeaveTheirBuffersAreRefused) {
    TeamSel_SetNeighboursForTest(nullptr);
    const GAddr file = Heap_Alloc(256, 64, 0, kHeapAny);
    const GAddr res = Heap_Alloc(128, 32, 0, kHeapAny);
    std::memset(Port_Ptr<u8>(res), 0x5A, 128);
    struct Case {
        u32 raw, packed;
    };
    // The file block has 256 bytes and the picture block 128. An unpacked size of 4096 overruns
    // the picture; 64 fits, but 4000 packed bytes are more than the file block holds. The largest
    // values also cover a sum that wraps round.
    for (const Case &c : {Case{4096, 16}, Case{64, 4000}, Case{0xFFFFFFFFu, 0xFFFFFFFFu}}) {
        std::memset(Port_Ptr<u8>(file), 0, 256);
        // The case is copied over the header as it is, so its fields must stay in the header's
        // order: unpacked size, then packed size.
        std::memcpy(Port_Ptr<u8>(file), &c, sizeof c);
        EXPECT_EQ(TeamSel_Neighbours().unpackPicture(file, res), 0u) << c.raw << " " << c.packed;
        EXPECT_EQ(Port_Ptr<u8>(res)[0], 0x5A) << "nothing unpacked";
    }
    Heap_Free(res);
    Heap_Free(file);
}
