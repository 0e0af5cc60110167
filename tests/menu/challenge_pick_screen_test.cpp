// The challenge pick screens' input over a grid without an archive: the single pick's steps from
// grid to colour (forms, saved sets, backing out of the colour), the board-game pick's one set and
// second guide, and the team pick under a cost limit (refusals, editing a member, backing out of an
// edit, confirming a short team).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/challenge/solo_sel.h"
#include "menu/challenge/ub_screen.h"
#include "menu/challenge/ub_team_sel.h"
#include "menu_tables_fixture.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

std::vector<std::string> gCalls;
void Se(int bank, int id) { gCalls.push_back("se " + std::to_string(bank) + " " + std::to_string(id)); }
void NoClip(Flash *, const char *, const char *) {}
void NoLabel(Flash *, const char *) {}
void Voice(GAddr, int line) { gCalls.push_back("voice " + std::to_string(line)); }
int Ended() { return kUbVoiceEnded; }
void Nop() {}
void Fade() { gCalls.push_back("fade"); }
u32 Zero(u32) { return 0; }
const UbScreenNeighbours kFake = {NoClip, NoLabel, Se, Voice, Ended, Nop, Fade, Zero};

enum : u32 { L = kUbLeft, R = kUbRight, U = kUbUp, D = kUbDown, OK = kUbConfirm, BACK = kUbBack };

class ChallengePickScreenTest : public MenuTablesTest {
protected:
    void SetUp() override {
        MenuTablesTest::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        std::memset(gPad, 0, sizeof gPad);
        Ub_SetScreenNeighboursForTest(&kFake);
        gCalls.clear();
        // Costs: fighter id = its cost for 1..9; 20 and 21 are forms of one fighter; two costumes each.
        for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21}) {
            b.Chara(id).cost = static_cast<u16>(id < 10 ? id : 2);
            b.Chara(id).costumes = 2;
        }
        b.Chara(20).link[0] = 21;
        Install(b);
        // Row 0: 7, 3, 4, the cell of forms 20 and 21, 9, 2, 1; row 1: 5, 6, then empty cells.
        const s32 ids[14] = {7, 3, 4, 20, 9, 2, 1, 5, 6, kChrCellEmpty, kChrCellEmpty, kChrCellEmpty,
                             kChrCellEmpty, kChrCellEmpty};
        for (int i = 0; i < 14; i++) grid[i].id = ids[i];
        grid[3].formCount = 2;
        grid[3].form[0] = 20;
        grid[3].form[1] = 21;
        for (int i = 2; i < kChrGridForms; i++) grid[3].form[i] = kChrCellFiller;
        // The first saved set of grid cell 0 (custom set 1).
        save.custom[0].item[0][0] = 12;
        save.custom[0].item[0][7] = 40;
    }
    void TearDown() override {
        SoloSel_ResetForTest();
        UbTeamSel_ResetForTest();
        Ub_SetScreenNeighboursForTest(nullptr);
        MenuTablesTest::TearDown();
    }
    UbProgress &Prog() { return *Ub_Progress(); }
    UbMember *Team() { return Ub_Team(); }
    void Solo(std::initializer_list<u32> presses) {
        for (u32 p : presses) {
            gPad[0].gamePressed = gPad[0].gameRepeat = p;
            SoloSel_Input(nullptr);
        }
        gPad[0].gamePressed = gPad[0].gameRepeat = 0;
    }
    void TeamPress(std::initializer_list<u32> presses) {
        for (u32 p : presses) {
            gPad[0].gamePressed = gPad[0].gameRepeat = p;
            UbTeamSel_Input(nullptr);
        }
        gPad[0].gamePressed = gPad[0].gameRepeat = 0;
    }
    ChrTblFileBuilder b;
    ChrGridCell grid[14] = {};
};

TEST_F(ChallengePickScreenTest, SinglePickWalksFromTheGridToTheColourAndBacksOutOfTheColour) {
    // A stored pick on an empty cell is cleared: the cursor starts at 0, 0.
    Team()[0].col = 3;
    Team()[0].row = 1;
    Team()[0].chara = 6;
    SoloSel_UseForTest(grid, 14, 15);
    SoloSel *s = gSoloSel.get();
    EXPECT_EQ(Team()[0].chara, 0);
    EXPECT_EQ(s->state.image, 7);
    EXPECT_EQ(s->state.customCount, 4);

    Solo({OK});  // a plain cell opens the custom sets
    EXPECT_EQ(s->state.step, kUbStepCustom);
    EXPECT_EQ(s->state.colorCount, 2);
    Solo({D, OK, BACK});  // set 1, the colour, back: the custom step keeps set 1
    EXPECT_EQ(s->state.step, kUbStepCustom);
    EXPECT_EQ(s->state.entry.plate, 1);
    Solo({OK, R, R, R, OK});  // colour 1 after three steps over two costumes
    EXPECT_EQ(s->endStep, 1);
    EXPECT_EQ(s->state.entry.chara, 7);
    EXPECT_EQ(s->state.entry.color, 1);
    EXPECT_EQ(s->state.entry.items[0], 12);
    EXPECT_EQ(s->state.entry.items[7], 40);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 1", "se 1 0", "se 1 1", "se 1 2", "se 1 1", "se 1 0",
                                                "se 1 0", "se 1 0", "se 1 1"}));
    // Closing: line 55 from the first guide, then decided 15 frames on.
    gCalls.clear();
    for (int i = 0; i < 3; i++) SoloSel_UpdateEnd();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"voice 55"}));
    EXPECT_EQ(s->talker, 0);
    EXPECT_TRUE(s->flags & kUbFlagLeaving);
    EXPECT_EQ(s->timer, kUbDecideFrames);
}

TEST_F(ChallengePickScreenTest, AFormBeyondTheCellsCountStartsOnTheFirstForm) {
    Team()[0].col = 3;
    Team()[0].form = 6;
    SoloSel_UseForTest(grid, 14, 15);
    SoloSel *s = gSoloSel.get();
    EXPECT_EQ(s->state.image, 20);
    Solo({OK});
    EXPECT_EQ(s->state.step, kUbStepForm);
    EXPECT_EQ(s->state.entry.form, 0);
    EXPECT_EQ(s->state.rowChara[1], 21);
    EXPECT_EQ(s->state.rowChara[2], kUbEmptyChip);
    Solo({R});
    EXPECT_EQ(s->state.image, 21);
    Solo({BACK});  // back to the fighters' row, the form cell's own fighter shows
    EXPECT_EQ(s->state.step, kUbStepGrid);
    EXPECT_EQ(s->state.image, 20);
    Solo({OK});  // the form step keeps the form within the count
    EXPECT_EQ(s->state.image, 21);
    Solo({OK, OK, OK});
    EXPECT_EQ(s->state.entry.chara, 21);
    EXPECT_EQ(s->state.entry.plate, 0);
    EXPECT_EQ(s->state.entry.items[0], 0);
    // Backing out of the grid leaves without a pick.
    SoloSel_ResetForTest();
    SoloSel_UseForTest(grid, 14, 15);
    gCalls.clear();
    Solo({BACK});
    EXPECT_EQ(gSoloSel.get()->result, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fade", "se 1 2"}));
}

TEST_F(ChallengePickScreenTest, TheBoardGamePickOffersTheEmptySetAndTheSecondGuideCloses) {
    SoloSel_UseForTest(grid, 14, kUbBoardPickMode);
    SoloSel *s = gSoloSel.get();
    Solo({OK, D, U, D});
    EXPECT_EQ(s->state.customCount, 1);
    EXPECT_EQ(s->state.entry.plate, 0);
    Solo({OK, OK});
    gCalls.clear();
    SoloSel_UpdateEnd();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"voice 23"}));
    EXPECT_EQ(s->talker, 1);
}

TEST_F(ChallengePickScreenTest, TeamPickUnderLimitTenRefusesEditsAndConfirmsAShortTeam) {
    Prog().dpRule = 1;
    Prog().teamSize = 3;
    UbTeamSel_UseForTest(grid, 14);
    UbTeamSel *t = gUbTeamSel.get();
    EXPECT_EQ(t->rule.max, 10);
    EXPECT_EQ(t->state.memberCount, 0);

    TeamPress({OK, OK, OK});  // fighter 7 (cost 7)
    EXPECT_EQ(t->pick.step, kUbStepSlots);
    EXPECT_EQ(t->state.memberCount, 1);
    EXPECT_EQ(t->state.cur, 1);
    EXPECT_EQ(t->state.cost, 7);
    gCalls.clear();
    TeamPress({OK, OK});  // slot 1 opens on 7 again: 14 breaks the limit
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 1", "se 1 7"}));
    TeamPress({R, OK, OK, OK});  // fighter 3: 10 fits
    EXPECT_EQ(t->state.memberCount, 2);
    EXPECT_EQ(t->state.cost, 10);
    EXPECT_EQ(t->state.team.member[1].chara, 3);

    // Editing member 0 leaves its own cost out: 3 is taken, 4 fits (3 + 4); backing out of the
    // custom step and the grid keeps fighter 7.
    TeamPress({L, L});
    EXPECT_EQ(t->state.cur, 0);
    gCalls.clear();
    TeamPress({OK, R, OK, R, OK});
    EXPECT_EQ(gCalls, (std::vector<std::string>{"se 1 1", "se 2 0", "se 1 7", "se 2 0", "se 1 1"}));
    EXPECT_EQ(t->state.cost, 3);
    TeamPress({BACK, BACK});
    EXPECT_EQ(t->pick.step, kUbStepSlots);
    EXPECT_EQ(t->state.team.member[0].chara, 7);
    EXPECT_EQ(t->state.cost, 10);

    // Right from slot 0: slot 1, the empty slot 2, the done plate; the team of two is confirmed.
    TeamPress({R, R, R});
    EXPECT_EQ(t->state.cur, kUbTeamDone);
    TeamPress({OK});
    EXPECT_EQ(t->endStep, 1);
    for (int i = 0; i < 3; i++) UbTeamSel_UpdateEnd();
    EXPECT_TRUE(t->flags & kUbFlagLeaving);
    EXPECT_EQ(t->state.memberCount, 2);
}

TEST_F(ChallengePickScreenTest, TeamSlotBackRemovesMembersAndTheLastOneReopensTheGrid) {
    Prog().teamSize = 3;
    UbTeamSel_UseForTest(grid, 14);
    UbTeamSel *t = gUbTeamSel.get();
    EXPECT_EQ(t->rule.on, 0);
    TeamPress({OK, OK, OK, OK, R, OK, OK, OK, OK, R, R, OK, OK, OK});  // 7, 3, 4
    ASSERT_EQ(t->state.memberCount, 3);
    EXPECT_EQ(t->state.cur, kUbTeamDone);  // the team is full
    TeamPress({L, L, BACK});  // slot 1 (fighter 3) goes; 4 moves up
    EXPECT_EQ(t->state.memberCount, 2);
    EXPECT_EQ(t->state.team.member[1].chara, 4);
    EXPECT_EQ(t->state.team.member[2].chara, kUbTeamNoChara);
    TeamPress({BACK});
    EXPECT_EQ(t->state.memberCount, 1);
    TeamPress({BACK});  // the last member: back on the grid, editing slot 0
    EXPECT_EQ(t->state.memberCount, 0);
    EXPECT_EQ(t->pick.step, kUbStepGrid);
    EXPECT_EQ(t->state.cur, 0);
    gCalls.clear();
    TeamPress({BACK});  // no member left: the screen backs out
    EXPECT_EQ(t->result, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"fade", "se 1 2"}));
}

}  // namespace
