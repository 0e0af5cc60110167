// The challenge picks' rules: the team pick's cost limit, one of each fighter family, removing
// members and the slot row; stale stored picks, the board game's one item set, saved sets past the
// save's records, the grid source reader and the portrait loader that holds the screen.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/challenge/ub_pick.h"
#include "menu/challenge/ub_screen.h"
#include "menu/challenge/ub_team_sel.h"
#include "menu_tables_fixture.h"

namespace {

// Log of the sounds the tested code asks for, in call order. Tests compare the whole vector, so an
// extra, missing or reordered sound fails them. It outlives a single test, which is why SetUp
// clears it.
std::vector<std::string> gCalls;
void Se(int bank, int id) { gCalls.push_back("se " + std::to_string(bank) + " " + std::to_string(id)); }
void NoClip(Flash *, const char *, const char *) {}
void NoLabel(Flash *, const char *) {}
void NoVoice(GAddr, int) {}
int Ended() { return kUbVoiceEnded; }
void Nop() {}
u32 Zero(u32) { return 0; }
// Filled by position, so the order has to match the fields of UbScreenNeighbours. Only Se records
// anything here; voices, clips and the fade are swallowed.
const UbScreenNeighbours kFake = {NoClip, NoLabel, Se, NoVoice, Ended, Nop, Nop, Zero};

// Holds the team state and rule that the UbTeamSel functions work on through pointers, so a test
// can set a member or the cursor directly and see the effect on the next call.
class ChallengePickTest : public MenuTablesTest {
protected:
    void SetUp() override {
        MenuTablesTest::SetUp();
        Ub_SetScreenNeighboursForTest(&kFake);
        gCalls.clear();
        // Costs: fighter id = its cost for 1..9; 20 and 21 are forms of one fighter.
        for (int id = 1; id <= 9; id++) b.Chara(id).cost = static_cast<u16>(id);
        b.Chara(20).cost = 2;
        b.Chara(21).cost = 2;
        // The link is entered only on 20, yet it is enough for 21 to count as related when 20 is
        // in the team.
        b.Chara(20).link[0] = 21;
        Install(b);
        state = UbTeamState{};
        for (auto &m : state.team.member) m.chara = kUbTeamNoChara;
    }
    void TearDown() override {
        // Detaches the team pick from state and rule, which are members of this fixture and are
        // destroyed with it.
        UbTeamSel_Use(nullptr, nullptr);
        Ub_SetScreenNeighboursForTest(nullptr);
        MenuTablesTest::TearDown();
    }
    // Puts the fighters in the first slots and sets the cursor just past them, as if the next
    // member were being picked: {3, 4} gives memberCount 2 and cur 2. Slots beyond the list keep
    // what they held, so a second call with a shorter list does not empty them.
    void Team(std::initializer_list<s32> charas, s32 dpRule, s32 teamSize) {
        s32 i = 0;
        for (s32 c : charas) state.team.member[i++].chara = c;
        state.memberCount = i;
        state.cur = i;
        rule = UbTeamSel_Rule(dpRule, teamSize);
        UbTeamSel_Use(&state, &rule);
        // Has to follow UbTeamSel_Use, which supplies the state to sum. Argument 0 counts the
        // member under the cursor too; 1 leaves it out.
        UbTeamSel_SumCost(0);
    }
    ChrTblFileBuilder b;
    UbTeamState state{};
    UbTeamRule rule{};
};

TEST_F(ChallengePickTest, CostRuleLevels) {
    // Only levels 1 to 3 switch the limit on; values on either side give no limit and a max of 0.
    const struct {
        s32 dpRule, on, max;
    } cases[] = {{0, 0, 0}, {1, 1, 10}, {2, 1, 15}, {3, 1, 20}, {4, 0, 0}, {-1, 0, 0}};
    for (const auto &c : cases) {
        const UbTeamRule r = UbTeamSel_Rule(c.dpRule, 3);
        EXPECT_EQ(r.on, c.on) << c.dpRule;
        EXPECT_EQ(r.max, c.max) << c.dpRule;
    }
    // The team size is clamped to 1..5, so 9 becomes 5 and 0 becomes 1.
    EXPECT_EQ(UbTeamSel_Rule(1, 9).teamMax, 5);
    EXPECT_EQ(UbTeamSel_Rule(1, 0).teamMax, 1);
}

TEST_F(ChallengePickTest, LimitTenWithSevenUsedTakesThreeAndRefusesFour) {
    Team({3, 4}, 1, 3);
    EXPECT_EQ(state.cost, 7);
    EXPECT_EQ(UbTeamSel_GridConfirm(3, 0), kUbPickRefused);  // fits, but 3 is in the team already
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 7"}));
    gCalls.clear();
    state.team.member[0].chara = 1;  // fighters 1 and 6: cost 7 again
    state.team.member[1].chara = 6;
    // Members were written directly, so the stored cost is stale until it is summed again.
    UbTeamSel_SumCost(0);
    EXPECT_EQ(state.cost, 7);
    // The limit is inclusive: 7 + 3 = 10 is accepted, while fighter 4 on the next line makes 11
    // and is refused.
    EXPECT_EQ(UbTeamSel_GridConfirm(3, 0), kUbPickCustom);
    EXPECT_EQ(UbTeamSel_GridConfirm(4, 0), kUbPickRefused);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 1", "se 1 7"}));
    // The random and custom cells and markers never break the limit; without the rule all fit.
    EXPECT_EQ(UbTeamSel_FitsDp(161), 1);
    EXPECT_EQ(UbTeamSel_FitsDp(163), 1);
    // With the rule off max is 0, so the on flag has to decide before any comparison with max.
    Team({9}, 0, 3);
    EXPECT_EQ(UbTeamSel_FitsDp(9), 1);
}

TEST_F(ChallengePickTest, RelatedFormsAreRefusedAndTheEditedMemberIsLeftOut) {
    Team({20, 5}, 2, 3);
    gCalls.clear();
    EXPECT_EQ(UbTeamSel_IsCharaFree(21), 0);
    EXPECT_EQ(UbTeamSel_FormConfirm(21), kUbPickRefused);
    EXPECT_EQ(UbTeamSel_GridConfirm(21, 1), kUbPickForms);  // the form step checks again
    // Three calls leave two sounds: UbTeamSel_IsCharaFree only answers, while the confirm
    // functions also play the result.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 7", "se 2 41"}));
    // Editing member 0 (fighter 20): its own relation and cost do not count.
    state.cur = 0;
    EXPECT_EQ(UbTeamSel_IsCharaFree(21), 1);
    UbTeamSel_SumCost(1);
    EXPECT_EQ(state.cost, 5);
    EXPECT_EQ(UbTeamSel_FitsDp(9), 1);   // 5 + 9 = 14 within 15
    UbTeamSel_SumCost(0);
    // With fighter 20 counted again the sum is 2 + 5 = 7, and 7 + 9 = 16 breaks the limit of 15.
    EXPECT_EQ(UbTeamSel_FitsDp(9), 0);   // 7 + 9
}

TEST_F(ChallengePickTest, RemovingAMemberMovesTheLaterOnesUp) {
    Team({1, 2, 3, 4}, 0, 5);
    UbTeamSel_RemoveMember(1);
    const s32 want[] = {1, 3, 4, kUbTeamNoChara, kUbTeamNoChara};
    for (int i = 0; i < kUbTeamMax; i++) EXPECT_EQ(state.team.member[i].chara, want[i]) << i;
    EXPECT_EQ(state.memberCount, 4);  // the caller counts
    // Indexes just outside the five slots, -1 and 5, must leave the team untouched.
    UbTeamSel_RemoveMember(-1);
    UbTeamSel_RemoveMember(5);
    EXPECT_EQ(state.team.member[0].chara, 1);
}

TEST_F(ChallengePickTest, SlotRowMoves) {
    // Each case is members, team size, starting slot, direction and expected slot. With one member
    // of three, slot 1 is the single empty slot on offer, so right from it skips slot 2 and
    // reaches done. Right from done wraps to slot 0, and left from slot 0 wraps to the last slot
    // on offer, not to done.
    struct Case {
        s32 members, teamMax, from;
        bool right;
        s32 to;
    } const cases[] = {
        {2, 2, 1, true, kUbTeamDone},  // a full team of two: right from slot 1 reaches done
        {2, 2, kUbTeamDone, true, 0},  {1, 3, 1, true, kUbTeamDone}, {1, 3, 0, true, 1},
        {2, 2, 0, false, 1},           {1, 3, 0, false, 1},          {3, 3, kUbTeamDone, false, 2},
        {5, 5, 4, true, kUbTeamDone},
    };
    for (const Case &c : cases) {
        std::vector<s32> members(c.members, 1);
        state = UbTeamState{};
        state.memberCount = c.members;
        state.cur = c.from;
        rule = UbTeamSel_Rule(0, c.teamMax);
        UbTeamSel_Use(&state, &rule);
        if (c.right) UbTeamSel_SlotRight();
        else UbTeamSel_SlotLeft();
        EXPECT_EQ(state.cur, c.to) << c.members << "/" << c.teamMax << " from " << c.from;
    }
}

TEST_F(ChallengePickTest, StalePicksAreClearedAndTheBoardGameOffersOneSet) {
    ChrGridCell grid[14] = {};
    for (int i = 0; i < 14; i++) grid[i].id = i + 1;
    // Index 9 is column 2 of row 1, as the grid has seven columns: 1 * 7 + 2.
    grid[9].id = kChrCellEmpty;
    const struct {
        s32 col, row;
        int cleared;
    } cases[] = {{3, 1, 0}, {2, 1, 1}, {0, 2, 1}, {7, 0, 1}, {-1, 0, 1}, {6, 1, 0}, {0, 1 << 29, 1}};
    for (const auto &c : cases) {
        UbMember m{};
        m.col = c.col;
        m.row = c.row;
        m.chara = 5;
        m.plate = 2;
        EXPECT_EQ(UbPick_ClearStale(&m, grid, 14), c.cleared) << c.col << "," << c.row;
        if (c.cleared) {
            EXPECT_EQ(m.col, 0);
            EXPECT_EQ(m.row, 0);
            EXPECT_EQ(m.plate, 0);
        }
    }
    EXPECT_EQ(UbPick_CustomCount(21), 1);
    for (s32 mode : {15, 18, 25, 29}) EXPECT_EQ(UbPick_CustomCount(mode), 4);
}

TEST_F(ChallengePickTest, SavedSetsExistOnlyForTheSavesRecords) {
    // 96 is the highest cell used here that has a record; 97 and up, and -1, must read as empty
    // sets.
    save.custom[96].item[2][0] = 33;
    save.custom[5].item[0][7] = 12;
    u16 items[kUbItemSlots];
    UbPick_SetItems(96, 2, items);
    EXPECT_EQ(items[0], 33);
    UbPick_SetItems(5, 0, items);
    EXPECT_EQ(items[7], 12);
    for (s32 cell : {97, 140, 164, -1}) {
        // Filled with a non-zero pattern so that the zeros checked below must have been written by
        // the call.
        std::memset(items, 0xAB, sizeof items);
        UbPick_SetItems(cell, 0, items);
        for (u16 v : items) EXPECT_EQ(v, 0) << cell;
    }
    UbPick_SetItems(5, 3, items);
    EXPECT_EQ(items[7], 0);
}

TEST_F(ChallengePickTest, GridSourceIsClampedToItsData) {
    std::vector<u8> data(kUbGridHeaderBytes + 3 * sizeof(ChrGridCell));
    // Form counts 9 and -4 are out of range on purpose; the reader brings them to kChrGridForms
    // and 0.
    ChrGridCell cells[3] = {{1, 0, {}}, {2, 9, {}}, {3, -4, {}}};
    std::memcpy(data.data() + kUbGridHeaderBytes, cells, sizeof cells);
    ChrGridCell out[kUbGridCells];
    // The stated count sits in the first four bytes. Only three cells follow the header, so 50 and
    // 100000 also give 3.
    for (s32 stated : {3, 50, 100000}) {
        std::memcpy(data.data(), &stated, 4);
        ASSERT_EQ(UbGrid_Read(data.data(), data.size(), out), 3) << stated;
        EXPECT_EQ(out[1].formCount, kChrGridForms);
        EXPECT_EQ(out[2].formCount, 0);
    }
    // A count below what the data holds is respected, so the third cell is left unread.
    s32 two = 2;
    std::memcpy(data.data(), &two, 4);
    EXPECT_EQ(UbGrid_Read(data.data(), data.size(), out), 2);
    for (s32 none : {0, -7}) {
        std::memcpy(data.data(), &none, 4);
        EXPECT_EQ(UbGrid_Read(data.data(), data.size(), out), 0);
    }
    EXPECT_EQ(UbGrid_Read(data.data(), kUbGridHeaderBytes - 1, out), 0);
    EXPECT_EQ(UbGrid_Read(nullptr, 0, out), 0);
}

std::vector<std::string> gLoad;
// Stands for the load queue: 0 keeps the loader waiting, 1 lets it go on to unpack.
int gQueueIdle;
void LCancel() { gLoad.push_back("cancel"); }
void LRequest(s32 c) { gLoad.push_back("request " + std::to_string(c)); }
int LIdle() { return gQueueIdle; }
void LUnpack() { gLoad.push_back("unpack"); }
void LDrop() { gLoad.push_back("drop"); }
const UbPortraitNeighbours kLoader = {LCancel, LRequest, LIdle, LUnpack, LDrop};

TEST_F(ChallengePickTest, PortraitLoaderHoldsTheScreenUntilIdle) {
    gLoad.clear();
    gQueueIdle = 0;
    UbPortrait p{kUbLoadIdle, kUbPortraitLoaded, 7};
    EXPECT_TRUE(UbPortrait_Idle(&p));
    p.chara = 8;
    UbPortrait_Change(&p);
    // The exact match shows that the loaded flag is gone as soon as a change is asked for.
    EXPECT_EQ(p.flags, kUbPortraitChange);
    UbPortrait_Step(&p, &kLoader);  // drop the old picture
    EXPECT_FALSE(UbPortrait_Idle(&p));
    UbPortrait_Step(&p, &kLoader);
    UbPortrait_Step(&p, &kLoader);  // request
    // The wait has no frame limit here: while the queue is busy, steps neither finish the load nor
    // log a second request.
    for (int f = 0; f < 5; f++) {
        UbPortrait_Step(&p, &kLoader);
        EXPECT_FALSE(UbPortrait_Idle(&p)) << "left during the load at frame " << f;
    }
    gQueueIdle = 1;
    UbPortrait_Step(&p, &kLoader);
    UbPortrait_Step(&p, &kLoader);
    EXPECT_TRUE(UbPortrait_Idle(&p));
    EXPECT_EQ(p.flags, kUbPortraitLoaded);
    // The old picture is dropped and earlier loads cancelled before the request, which carries the
    // new fighter 8, not 7.
    EXPECT_EQ(gLoad, (std::vector<std::string>{"drop", "cancel", "request 8", "unpack"}));
    // A change while a load runs restarts it once the current step is done.
    UbPortrait q{kUbLoadWait, 0, 9};
    UbPortrait_Change(&q);
    // The state moves within the UbPortrait_Change call itself; two steps later the loader is at
    // the request and the change flag has been used up.
    EXPECT_EQ(q.state, kUbLoadChange);
    UbPortrait_Step(&q, &kLoader);
    UbPortrait_Step(&q, &kLoader);
    EXPECT_EQ(q.state, kUbLoadRequest);
    EXPECT_EQ(q.flags & kUbPortraitChange, 0);
}

}  // namespace
