// Tournament family: the loop over stub screens, the menu's clock, invitations, guide script and
// steps, and the bracket's rules (tree, fill, shuffle, results, battle set-up, prizes, tables).
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "maths/rand.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/story/tour.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {

// One save image shared by the whole suite. SetUp zeroes it and points gSaveData at it, so code
// that is handed &sSave and code that goes through gSaveData see the same data.
SaveData sSave;

// ---- guide and menu hooks ----
struct MenuWorld {
    // Each hook call is logged here in order, and clips are stored as "clip:plate:label" strings
    // so that a whole sequence can be compared at once. lineEnded starts at 1, so a voice line
    // counts as finished at once and the script moves on; a test sets it to 0 to hold the script
    // inside a line.
    std::vector<s32> lines;
    std::vector<std::pair<int, int>> se;
    std::vector<std::string> clips;
    int lineEnded = 1;
};
// The hooks are plain function pointers and cannot carry state, so they write to this global.
// SetUp assigns a fresh MenuWorld, otherwise lines logged by one test would show up in the next.
MenuWorld mw;
void PlayLine(s32 l) { mw.lines.push_back(l); }
int LineEnded() { return mw.lineEnded; }
void StopVoice() {}
void Se(int b, int n) { mw.se.push_back({b, n}); }
void Clip(int clip, int plate, const char *label) {
    mw.clips.push_back(std::to_string(clip) + ":" + std::to_string(plate) + ":" + label);
}
int Trigger(int) { return 1; }
// The initialiser is positional, so the order here has to follow the member order of
// TourMenuHooks.
const TourMenuHooks kHooks = {PlayLine, LineEnded, StopVoice, Se, Clip, Trigger};

// Fixture for the menu, loop and bracket rule tests. It puts the heap, progress, save, hooks and
// random seed into a known state before each test and takes the hooks and the save pointer away
// afterwards, so the order in which tests run does not matter.
class TourTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Progress_ResetForTest();
        Progress_Init();
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        TourMenu_SetHooksForTest(&kHooks);
        mw = MenuWorld{};
        // A fixed seed makes tests that draw without seeding repeat exactly. Tests whose rule must
        // hold for more than one draw loop over their own seeds instead.
        Rand_Seed(1234);
    }
    void TearDown() override {
        // The installed hook tables and sSave are globals that would stay in force after the test.
        // Passing null and clearing gSaveData keeps them from reaching a later test that does not
        // set them.
        TourMenu_SetHooksForTest(nullptr);
        Tour_SetScreensForTest(nullptr);
        Bracket_SetCostForTest(nullptr);
        gSaveData = GamePtr<SaveData>();
    }
};

// Runs the guide script until it is idle (bounded).
void RunScript(TourMenuState *m) {
    // The bound turns a script that never reaches seq 0 into a failed expectation instead of a
    // hang. No pad input is passed, so the script advances by itself, which needs mw.lineEnded to
    // be 1.
    for (int i = 0; i < 200 && m->seq != 0; i++) TourMenu_UpdateSeq(m, &sSave, 0, 0);
}

TEST_F(TourTest, NewSaveEntersAtSevenWithIntroductionThenInvitation) {
    // Hour 15 lies in band 1, so reading back 7 proves that opening a new save overwrites the hour
    // and does not just keep a value that happened to fit.
    sSave.unkA0C = 15;
    TourMenuState m;
    TourMenu_Open(&m, &sSave);
    EXPECT_EQ(sSave.unkA0C, 7);
    // unkA08 holds the band bits together with the "heard" flags, so the band is compared under
    // its mask. Hour 7 is in band 0, which gives 1 << 0 = 0x1.
    EXPECT_EQ(sSave.unkA08 & kTourBandBits, 0x1);
    EXPECT_TRUE(m.flags & kTourMenuInvite);
    EXPECT_EQ(m.invite, 0);
    EXPECT_GE(sSave.unkA10, 0);
    EXPECT_LE(sSave.unkA10, 2);
    // The test sets the ready flag and the first script step by hand, so the script can be stepped
    // without the rest of the screen.
    m.flags |= kTourMenuReady;
    m.seq = 1;
    RunScript(&m);
    // Introduction, invitation with its explanation, then the greeting.
    EXPECT_EQ(mw.lines, (std::vector<s32>{0, 1, 2, 4, 5, 9, 3}));
    EXPECT_TRUE(sSave.unkA08 & kTourIntroHeard);
    EXPECT_TRUE(sSave.unkA08 & kTourInviteHeard);
    // The greeting's follow-up is the line of the highlighted way.
    TourMenu_UpdateGreeting(&m);
    EXPECT_EQ(mw.lines.back(), 14);

    // A second visit in the same band: no invitation, the hour is kept.
    sSave.unkA0C = 12;
    const s32 drawn = sSave.unkA10;
    TourMenuState again;
    TourMenu_Open(&again, &sSave);
    EXPECT_EQ(sSave.unkA0C, 12);
    EXPECT_FALSE(again.flags & kTourMenuInvite);
    EXPECT_EQ(sSave.unkA10, drawn);
}

TEST_F(TourTest, OneInvitationPerBandAndOnlyThatBandOpen) {
    struct Row {
        s32 hour;
        int band;
    };
    // Both edges of each band are listed: 7 to 12 is band 0, 13 to 18 band 1, 19 to 23 band 2, 0
    // to 4 band 3, and 5 to 6 band 4. Hours 24 and -1 lie outside the day and give -1.
    const Row rows[] = {{7, 0}, {12, 0}, {13, 1}, {18, 1}, {19, 2}, {23, 2}, {0, 3}, {4, 3}, {5, 4}, {6, 4}, {24, -1}, {-1, -1}};
    for (const Row &r : rows) EXPECT_EQ(Tour_BandOfHour(r.hour), r.band) << r.hour;
    // With the introduction marked as heard, opening the menu keeps the hour the loop sets. The
    // blank save of the previous test was moved to 7 instead, which would stop the walk through
    // the bands.
    sSave.unkA08 = kTourIntroHeard;
    int invitations = 0;
    for (s32 hour = 0; hour < 24; hour++) {
        sSave.unkA0C = hour;
        TourMenuState m;
        TourMenu_Open(&m, &sSave);
        if (m.flags & kTourMenuInvite) invitations++;
        // Equality, not a bit test: the bit of the band just left must be gone as well. Hour 19 is
        // in band 2, so exactly 0x4 is expected, without the 0x2 of hour 18.
        EXPECT_EQ(sSave.unkA08 & kTourBandBits, 1 << Tour_BandOfHour(hour)) << hour;
    }
    // Hours 0..23 visit bands 3, 4, 0, 1, 2: five band changes.
    EXPECT_EQ(invitations, 5);
    // A damaged hour opens nothing and changes nothing.
    sSave.unkA0C = 77;
    const s32 bits = sSave.unkA08;
    TourMenuState m;
    TourMenu_Open(&m, &sSave);
    EXPECT_EQ(sSave.unkA08, bits);
    EXPECT_EQ(Tour_NextHour(23), 0);
    // A damaged hour restarts at 0, as the wrap from 23 does, so the clock gets back into range
    // with the next advance.
    EXPECT_EQ(Tour_NextHour(77), 0);
    EXPECT_EQ(Tour_NextHour(5), 6);
}

// Menu steps to the end, by pad presses; the tables give the way, kind, difficulty moves and
// entrant moves.
TEST_F(TourTest, MenuStepsWriteTheChoice) {
    struct Row {
        s32 way;
        int levelMoves, countMoves;
        s32 wantLevel, wantCount;
    };
    // Bit 0x1 opens band 0. The scheduled way accepts only the kind whose band is open, so without
    // this bit the scheduled row would be refused at kind 0.
    sSave.unkA08 = kTourIntroHeard | kTourInviteHeard | 0x1;
    sSave.unkA10 = 2;
    // The scheduled row makes the same moves as the first free row but ends with level 2 and one
    // entrant: the level follows unkA10, set to 2 above, and the moves have no effect. In the free
    // way one move gives level 1, and seven moves take the count from 1 to 8.
    const Row rows[] = {{kTourFree, 1, 7, 1, 8}, {kTourScheduled, 1, 7, 2, 1}, {kTourFree, 0, 0, 0, 1}};
    for (const Row &r : rows) {
        TourMenuState m{};
        m.voiceLine = -1;
        m.result = 1;
        // The cursor starts on the scheduled way, so only the free way needs a press down.
        if (r.way == kTourFree) TourMenu_Input(&m, &sSave, kTourPadDown, 0);
        TourMenu_Input(&m, &sSave, 0, kTourPadConfirm);  // way
        TourMenu_Input(&m, &sSave, 0, kTourPadConfirm);  // kind 0 (open)
        EXPECT_EQ(m.seq, 151);
        // The script started by the last confirm has to run out before the next press, which then
        // belongs to the explanation step.
        RunScript(&m);
        TourMenu_Input(&m, &sSave, 0, kTourPadConfirm);  // explanation
        for (int i = 0; i < r.levelMoves; i++) TourMenu_Input(&m, &sSave, kTourPadRight, 0);
        TourMenu_Input(&m, &sSave, 0, kTourPadConfirm);  // difficulty
        for (int i = 0; i < r.countMoves; i++) TourMenu_Input(&m, &sSave, kTourPadRight, 0);
        TourMenu_Input(&m, &sSave, 0, kTourPadConfirm);  // entrants
        EXPECT_EQ(m.seq, 451);
        RunScript(&m);
        // Comparing with the whole mask demands that each bit of kTourMenuDecided is set; a plain
        // truth test would pass with just one of them.
        EXPECT_EQ(m.flags & kTourMenuDecided, kTourMenuDecided);
        EXPECT_EQ(mw.lines.back(), 33);
        TourSession s{};
        TourMenu_WriteChoice(&m, &s);
        EXPECT_EQ(s.entry, r.way);
        EXPECT_EQ(s.tour, 0);
        EXPECT_EQ(s.level, r.wantLevel);
        EXPECT_EQ(s.entryNum, r.wantCount);
    }
}

TEST_F(TourTest, ScheduledClosedKindIsRefusedWithLine28) {
    // Band number and kind number are the same index: 0x4 is bit 2, so kind 2 is open and kinds 0
    // and 1 are closed.
    sSave.unkA08 = kTourIntroHeard | 0x4;  // band 2 open
    TourMenuState m{};
    m.voiceLine = -1;
    TourMenu_Input(&m, &sSave, 0, kTourPadConfirm);
    EXPECT_EQ(mw.lines.back(), 17);
    TourMenu_Input(&m, &sSave, 0, kTourPadConfirm);  // kind 0: closed
    EXPECT_EQ(mw.lines.back(), 28);
    EXPECT_EQ(mw.se.back(), (std::pair<int, int>{1, 7}));
    // In TourMenuState level is the depth of the menu step, not the difficulty as in TourSession.
    // The refusal leaves it at 1, the kind step, and starts no script; an accepted kind moves it
    // to 2.
    EXPECT_EQ(m.level, 1);
    EXPECT_EQ(m.seq, 0);
    TourMenu_Input(&m, &sSave, kTourPadDown, 0);
    TourMenu_Input(&m, &sSave, kTourPadDown, 0);
    TourMenu_Input(&m, &sSave, 0, kTourPadConfirm);  // kind 2: open
    EXPECT_EQ(m.level, 2);
    EXPECT_EQ(m.seq, 251);
    // Cancelling during the explanation goes back to the kinds.
    TourMenu_UpdateSeq(&m, &sSave, 0, 0);
    // The update before this one gets the script going. Keeping the line unfinished from here
    // makes sure that the cancel in the last argument, and not the end of the line, is what stops
    // the explanation.
    mw.lineEnded = 0;
    TourMenu_UpdateSeq(&m, &sSave, 0, 1);
    TourMenu_UpdateSeq(&m, &sSave, 0, 0);
    EXPECT_EQ(m.seq, 0);
    EXPECT_EQ(m.level, 1);
    // Backing out of step 0 returns 0.
    TourMenu_Input(&m, &sSave, 0, kTourPadCancel);
    TourMenu_Input(&m, &sSave, 0, kTourPadCancel);
    EXPECT_EQ(m.result, 0);
}

// ---- family loop ----

struct LoopWorld {
    // Each vector is the list of results that one stub screen returns in turn, while calls records
    // the order in which the loop opened the screens.
    std::vector<int> menu, entry, bracket;
    std::vector<std::string> calls;
    int frees = 0;
};
LoopWorld lw;
int Next(std::vector<int> &q) {
    const int r = q.front();
    // The last answer stays in the queue and repeats, so a loop that runs longer than planned gets
    // a valid result. The queue must hold at least one value before the first call, because
    // front() on an empty vector is undefined.
    if (q.size() > 1) q.erase(q.begin());
    return r;
}
int Menu(int) {
    lw.calls.push_back("menu");
    return Next(lw.menu);
}
int Entry(int) {
    lw.calls.push_back("entry");
    return Next(lw.entry);
}
int Brk() {
    lw.calls.push_back("bracket");
    return Next(lw.bracket);
}
void Stop() {}
void Bgm(int) {}
GAddr Load() { return 0x1000; }
void Free() { lw.frees++; }
void Sync() {}
const TourScreens kStubs = {Menu, Entry, Brk, Stop, Bgm, Load, Free, Sync};

TEST_F(TourTest, LoopRunsTheScreensAndAdvancesTheHour) {
    Tour_SetScreensForTest(&kStubs);
    lw = LoopWorld{};
    lw.menu = {1, 0};
    // The first 0 backs out of entry select to the menu, and the 1 on the second visit goes on to
    // the bracket. The bracket's 0 then means that the tournament ended, which advances the hour
    // and returns to the menu.
    lw.entry = {0, 1};
    lw.bracket = {0};
    // Starting at 23 checks the wrap to 0 together with the advance made when the bracket ends.
    sSave.unkA0C = 23;
    Tour_Mode() = kTourModeMenu;
    // Menu, entry backed out, menu, entry, bracket ended (hour 23 -> 0), menu backed out.
    lw.menu = {1, 1, 0};
    EXPECT_EQ(Tour_Main(), 0);
    EXPECT_EQ(lw.calls, (std::vector<std::string>{"menu", "entry", "menu", "entry", "bracket", "menu"}));
    EXPECT_EQ(sSave.unkA0C, 0);
    EXPECT_EQ(Tour_Mode(), kTourModeMainMenu);

    // A battle handed over keeps mode 35.
    lw = LoopWorld{};
    lw.menu = {1};
    lw.entry = {1};
    lw.bracket = {1};
    Tour_Mode() = kTourModeMenu;
    EXPECT_EQ(Tour_Main(), 1);
    EXPECT_EQ(Tour_Mode(), kTourModeBracket);
    EXPECT_GE(lw.frees, 1);

    // The queues still answer 1, so running the screens from the menu would end with result 1 as
    // above. Result 0 and the main menu mode show that this mode value leaves the loop without a
    // tournament.
    Tour_Mode() = 12;
    EXPECT_EQ(Tour_Main(), 0);
    EXPECT_EQ(Tour_Mode(), kTourModeMainMenu);
}

// ---- bracket ----

int CostById(int chara) { return chara % 10; }
std::vector<int> sCostCalls;
// Puts each fighter outside the cost band and logs the question, so the number of rejected draws
// can be counted.
int CostAllOut(int chara) {
    sCostCalls.push_back(chara);
    return 9;
}

// Builds one cell for each id from `from` to `to` inclusive, plus the random cell at the end, so
// Grid(0, 19) has 21 cells. With `from` above `to` the loop adds nothing and only the random cell
// is left.
std::vector<ChrGridCell> Grid(int from, int to) {
    std::vector<ChrGridCell> g;
    for (int id = from; id <= to; id++) {
        ChrGridCell c{};
        c.id = id;
        g.push_back(c);
    }
    ChrGridCell special{};
    special.id = 161;  // the random cell: never an entrant
    g.push_back(special);
    return g;
}

BrkEntrant Human(s32 chara, s32 player) {
    BrkEntrant e{};
    e.flags = kEntHuman;
    e.chara = chara;
    e.player = player;
    return e;
}

TEST_F(TourTest, MatchTreeAndNodes) {
    BracketModel b{};
    // Sixteen matches make five rounds of 8, 4, 2, 1 and 1. Match 7 takes entrants 14 and 15,
    // sends its winner to match 8 + 7 / 2 = 11 and shows it at node 16 + 7 = 23. Match 15 is the
    // title match, with the champion, entrant 16, on side 0 and no match after it.
    Bracket_InitMatches(&b);
    const TourMatch &m7 = b.matches[7];
    EXPECT_EQ(m7.flags, 0xA);
    EXPECT_EQ(m7.ent[0], 14);
    EXPECT_EQ(m7.ent[1], 15);
    EXPECT_EQ(m7.next, 11);
    EXPECT_EQ(m7.pos, 23);
    const TourMatch &m15 = b.matches[15];
    EXPECT_EQ(m15.flags, 0x12);
    EXPECT_EQ(m15.ent[0], 16);
    EXPECT_EQ(m15.next, 0);
    EXPECT_EQ(m15.pos, 32);
    EXPECT_EQ(m15.vsAnim, 4);
    EXPECT_EQ(m15.view, 11);
    int roundEnds = 0;
    for (const TourMatch &m : b.matches) roundEnds += (m.flags & kMatchRoundEnd) ? 1 : 0;
    EXPECT_EQ(roundEnds, 5);
    struct Node {
        int node;
        s32 x, y;
    };
    // Nodes 0 to 15 are the starting slots and the later ones are the places winners move to,
    // ending with 32 for the title. Nodes 33 and -1 lie just outside the table and must give 0
    // instead of reading past it.
    const Node nodes[] = {{0, 51, 269}, {15, 921, 269}, {23, 890, 220}, {27, 832, 201}, {29, 716, 167},
                          {30, 84, 137}, {31, 485, 137}, {32, 286, 103}, {33, 0, 0}, {-1, 0, 0}};
    for (const Node &n : nodes) {
        EXPECT_EQ(Bracket_GetPosX(n.node), n.x) << n.node;
        EXPECT_EQ(Bracket_GetPosY(n.node), n.y) << n.node;
    }
    EXPECT_EQ(Bracket_GetViewX(5), 512);
    EXPECT_EQ(Bracket_GetViewX(0), 0);
    EXPECT_EQ(Bracket_GetViewX(12), 0);
}

TEST_F(TourTest, PanningStopsAtTheEnds) {
    f32 s = kZero;
    for (int i = 0; i < 400; i++) s = Bracket_Pan(s, 0, 1);
    // Positions are compared by their bits, so the pan has to land exactly on the limit and not
    // merely close to it.
    EXPECT_EQ(s.bits, F32(0xC4000000).bits);  // -512
    for (int i = 0; i < 400; i++) s = Bracket_Pan(s, 1, 0);
    EXPECT_EQ(s.bits, kZero.bits);
    s = Bracket_Pan(F32(0xC3FF0000), 0, 1);  // -510 -> -512, not past
    EXPECT_EQ(s.bits, F32(0xC4000000).bits);
}

TEST_F(TourTest, FillRepeatsNoComputerFighterAndOmitsTheChampion) {
    Bracket_SetCostForTest(CostById);
    // Kind 0's champion is 56 or 66: both are on the grid.
    std::vector<ChrGridCell> g = Grid(40, 80);
    for (u32 seed : {1u, 2u, 3u, 99u}) {
        Rand_Seed(seed);
        BracketModel b{};
        b.tbl.grid = g.data();
        b.tbl.gridCount = static_cast<s32>(g.size());
        TourSession s{};
        s.tour = 0;
        s.level = 1;
        s.entryNum = 2;
        s.entrant[0] = Human(50, 0);
        // Both humans take fighter 50: humans may share a fighter, while the computer entrants
        // have to avoid it as well as each other.
        s.entrant[1] = Human(50, 1);
        Bracket_FillEntrants(&b, &s);
        const s32 champion = b.ents[kTourChampion].chara;
        EXPECT_TRUE(champion == 56 || champion == 66);
        EXPECT_EQ(b.ents[kTourChampion].pos, 30);
        EXPECT_TRUE(b.ents[kTourChampion].flags & kEntChampion);
        std::set<s32> cpu;
        for (int i = 2; i < kTourChampion; i++) {
            EXPECT_NE(b.ents[i].chara, champion);
            EXPECT_NE(b.ents[i].chara, 50);
            EXPECT_LE(b.ents[i].chara, 160);
            EXPECT_LE(CostById(b.ents[i].chara), 7);
            EXPECT_EQ(b.ents[i].flags, 0);
            cpu.insert(b.ents[i].chara);
        }
        // A set drops duplicates, so 14 members for indices 2 to 15 mean that no computer fighter
        // was drawn twice.
        EXPECT_EQ(cpu.size(), 14u);
    }
}

TEST_F(TourTest, CostBandDroppedOnlyAfterFifteenMisses) {
    Bracket_SetCostForTest(CostAllOut);
    std::vector<ChrGridCell> g = Grid(0, 40);
    BracketModel b{};
    b.tbl.grid = g.data();
    b.tbl.gridCount = static_cast<s32>(g.size());
    TourSession s{};
    s.tour = 1;
    s.level = 0;
    s.entryNum = 1;
    s.entrant[0] = Human(3, 0);
    // SetUp does not clear this list, so calls logged elsewhere would spoil the exact count below.
    sCostCalls.clear();
    Bracket_FillEntrants(&b, &s);
    // Fifteen computer entrants, each asked fifteen times before the band no longer applies.
    EXPECT_EQ(sCostCalls.size(), 15u * 15u);
}

TEST_F(TourTest, FillOnASmallGridEnds) {
    Bracket_SetCostForTest(CostById);
    // Five fighters cannot fill the places without repeats, and the second grid has no fighter to
    // draw at all. The fill must still return, and must not put the random cell's id 161 on an
    // entrant.
    const std::vector<ChrGridCell> small = Grid(0, 4);
    const std::vector<ChrGridCell> none = Grid(1, 0);  // the random cell only
    for (const std::vector<ChrGridCell> *g : {&small, &none}) {
        BracketModel b{};
        b.tbl.grid = g->data();
        b.tbl.gridCount = static_cast<s32>(g->size());
        TourSession s{};
        s.level = 2;
        s.entryNum = 1;
        s.entrant[0] = Human(0, 0);
        Bracket_FillEntrants(&b, &s);
        for (int i = 0; i < kTourChampion; i++) EXPECT_LE(b.ents[i].chara, 160);
    }
}

TEST_F(TourTest, ShuffleGivesTheHumanTheFirstSlot) {
    // One shuffle could satisfy the rule by luck, so it is repeated for 39 seeds.
    for (u32 seed = 1; seed < 40; seed++) {
        Rand_Seed(seed);
        BracketModel b{};
        for (int i = 0; i < kTourBracketSize; i++) b.ents[i].chara = 100 + i;
        b.ents[0] = Human(5, 0);
        b.ents[1] = Human(6, 1);
        b.ents[2] = Human(7, 2);
        Bracket_ShuffleEntrants(&b);
        for (int k = 0; k < 8; k++) {
            // Slots 2k and 2k + 1 meet in match k. Only a computer in the first slot with a human
            // in the second is forbidden; two humans or two computers may meet.
            EXPECT_FALSE(!(b.ents[2 * k].flags & kEntHuman) && (b.ents[2 * k + 1].flags & kEntHuman)) << seed;
        }
        // The shuffle also has to rewrite pos, because it says at which node an entrant is drawn
        // and would otherwise still name the slot from before the move.
        for (int i = 0; i < kTourBracketSize; i++) EXPECT_EQ(b.ents[i].pos, i);
    }
}

// A bracket with one human in slot 0 of match 1 (entrant 2).
BracketModel OneHuman() {
    BracketModel b{};
    for (int i = 0; i < kTourEntrants; i++) b.ents[i].chara = 100 + i;
    b.ents[2] = Human(5, 0);
    b.ents[kTourChampion].flags = kEntChampion;
    Bracket_InitMatches(&b);
    return b;
}

TEST_F(TourTest, FirstMatchCpuMatchesAndRounds) {
    BracketModel b = OneHuman();
    Bracket_FirstHumanMatch(&b);
    EXPECT_EQ(b.match, 1);
    Bracket_PlayCpuMatches(&b);
    // Round 0's computer matches are decided, round 1's are not.
    for (int i = 0; i < 8; i++) EXPECT_EQ((b.matches[i].flags & kMatchPlayed) != 0, i != 1) << i;
    for (int i = 8; i < 16; i++) EXPECT_FALSE(b.matches[i].flags & kMatchPlayed) << i;
    // The winner of match 0 is entrant 0 or 1, depending on the draw. Dividing by 2 gives 0 for
    // both, so the check does not depend on the seed.
    EXPECT_EQ(b.matches[8].ent[0] / 2, 0);  // winner of match 0
    // The human wins on side 0: into slot 1 of match 8, next match 8 in round 1 with its talk.
    const f32 health[2] = {F32(0x42AA0000), kZero};  // 85
    Bracket_ApplyResult(&b, 1, health);
    EXPECT_EQ(b.winSide, 0);
    EXPECT_FALSE(b.flags & kBrkAllOut);
    // Both bits are set going in, to show that settling clears 0x20 and leaves 0x10 alone.
    s32 pflags = 0x20 | 0x10;
    Bracket_SettleMatch(&b, kTourScheduled, &pflags);
    EXPECT_TRUE(b.ents[3].flags & kEntOut);
    // Node 17 is 16 + match 1. The odd match number also puts the winner into slot 1 of match 8,
    // which is why ent[1] is checked next.
    EXPECT_EQ(b.ents[2].pos, 17);
    EXPECT_EQ(b.matches[8].ent[1], 2);
    EXPECT_EQ(b.match, 8);
    EXPECT_EQ(b.round, 1);
    EXPECT_EQ(b.seq, kBrkSeqRoundTalk);
    EXPECT_EQ(pflags, 0x10);
    // The winner keeps the health left from the battle, since Bracket_StartHealth builds the next
    // starting health of kind 2 from it.
    EXPECT_EQ(b.ents[2].health.bits, F32(0x42AA0000).bits);
}

TEST_F(TourTest, ResultsBySideAndAbandonedBattle) {
    struct Row {
        bool firstHuman;
        s32 winner;
        s32 wantWinSide;
        bool wantAllOut;
    };
    // The winner value counts battle sides, and against a computer the human is on battle side 0
    // whatever the slot. So 1 means that the human won: that is match side 0 when the human is
    // entrant 0, and match side 1 when the human is entrant 1. All-out is set whenever the human
    // lost.
    const Row rows[] = {
        {true, 1, 0, false}, {true, 2, 1, true}, {false, 1, 1, false}, {false, 2, 0, true},
        {true, 0, 1, true},  {false, 8, 0, true},  // abandoned: the human side loses
    };
    for (const Row &r : rows) {
        BracketModel b{};
        Bracket_InitMatches(&b);
        b.ents[r.firstHuman ? 0 : 1] = Human(5, 0);
        const f32 health[2] = {F32(0x42480000), F32(0x41200000)};
        Bracket_ApplyResult(&b, r.winner, health);
        EXPECT_EQ(b.winSide, r.wantWinSide) << r.winner;
        EXPECT_EQ((b.flags & kBrkAllOut) != 0, r.wantAllOut) << r.winner;
        EXPECT_TRUE(b.matches[0].flags & kMatchPlayed);
        // The loser is marked only when the match is settled.
        EXPECT_FALSE(b.ents[0].flags & kEntOut);
        EXPECT_FALSE(b.ents[1].flags & kEntOut);
    }
}

TEST_F(TourTest, EndingsOfTheTitleMatch) {
    struct Row {
        s32 way, winner, wantSeq, runnerUp;
    };
    const Row rows[] = {{kTourScheduled, 2, kBrkSeqRunnerUp, 1},
                        {kTourFree, 2, kBrkSeqDefeat, 0},
                        {kTourScheduled, 1, kBrkSeqVictoryScheduled, 0},
                        {kTourFree, 1, kBrkSeqVictoryFree, 0}};
    for (const Row &r : rows) {
        BracketModel b{};
        Bracket_InitMatches(&b);
        b.ents[3] = Human(5, 0);
        // The human is placed straight into the title match on side 1, against the champion on
        // side 0. In the rows above, winner 1 is therefore the human's win and 2 the champion's.
        b.matches[15].ent[1] = 3;
        b.match = 15;
        b.round = 4;
        // Input starts enabled so that the last check can show that the ending takes it away.
        b.flags = kBrkInput;
        const f32 health[2] = {kOne, kOne};
        Bracket_ApplyResult(&b, r.winner, health);
        s32 pflags = 0;
        Bracket_SettleMatch(&b, r.way, &pflags);
        EXPECT_EQ(b.seq, r.wantSeq);
        EXPECT_EQ((b.flags & kBrkRunnerUp) != 0, r.runnerUp != 0);
        EXPECT_TRUE(b.flags & kBrkEnded);
        EXPECT_FALSE(b.flags & kBrkInput);
    }
}

TEST_F(TourTest, BattleSetupPadsHealthAndStages) {
    LTourCpu cpu[kTourCpuRows]{};
    // Each row carries its own index in the level and in the first item, so the values found in
    // the battle setup tell which row was used.
    for (int i = 0; i < kTourCpuRows; i++) {
        cpu[i].cpuLevel = 10 + i;
        cpu[i].item[0] = static_cast<u16>(i);
    }
    // Two humans: pads 0 and 1, screen mode 1.
    BracketModel b{};
    b.tbl.cpu = cpu;
    Bracket_InitMatches(&b);
    b.ents[0] = Human(11, 0);
    b.ents[1] = Human(12, 1);
    b.ents[1].item[0] = 7;
    // All stage bits are set, so no stage is ruled out as locked.
    Bracket_SetupBattle(&b, 0, 1, ~u64{0});
    const BattleSetup *st = Battle_GetSetup();
    EXPECT_EQ(st->rule.screenMode, 1);
    EXPECT_EQ(st->sides[0].pad, 0);
    EXPECT_EQ(st->sides[1].pad, 1);
    EXPECT_EQ(st->sides[0].control, 0);
    EXPECT_EQ(st->sides[1].control, 0);
    EXPECT_EQ(st->sides[1].members[0].chara, 12);
    // A human's item id is passed on unchanged, unlike the computer's row items below, which are
    // raised by one.
    EXPECT_EQ(st->sides[1].members[0].items.id[0], 7);
    EXPECT_EQ(st->rule.stage, 4);
    EXPECT_EQ(st->rule.bgm, 18);
    EXPECT_EQ(st->rule.announcer, 4);

    // Computer first, human second: the human on side 0 with the computer's row items + 1.
    b.ents[0] = BrkEntrant{};
    // Entrant 1 is still the human from before, so the match now has its human on side 1 and the
    // setup has to swap the two.
    b.ents[0].chara = 40;
    b.round = 2;
    Bracket_SetupBattle(&b, 3, 1, ~u64{0});
    st = Battle_GetSetup();
    EXPECT_EQ(st->rule.screenMode, 0);
    EXPECT_EQ(st->sides[1].control, 2);
    EXPECT_EQ(st->sides[0].members[0].chara, 12);
    EXPECT_EQ(st->sides[1].members[0].chara, 40);
    EXPECT_EQ(st->sides[1].members[0].items.id[0], 1 * 5 + 2 + 1);
    // Level 1 in round 2 uses row 1 * 5 + 2 = 7, so the CPU level is 17 and the item 7 + 1 = 8.
    // The level is written on the human's side as well.
    EXPECT_EQ(st->sides[0].members[0].cpuLevel, 10 + 1 * 5 + 2);

    // Kind 2 from round 1: the last health + 20, at most 100.
    struct H {
        u32 last, round, want;
    };
    // 85 + 20 would be 105 and is cut to 100, and 50 + 20 gives 70. In round 0 the stored health
    // is ignored and the fighter starts at 100, as kind 1 does in each of these rounds.
    const H hs[] = {{0x42AA0000, 1, 0x42C80000}, {0x42480000, 2, 0x428C0000}, {0x42480000, 0, 0x42C80000}};
    for (const H &h : hs) {
        BrkEntrant e = Human(1, 0);
        e.health = F32(h.last);
        EXPECT_EQ(Bracket_StartHealth(&e, 2, static_cast<int>(h.round)).bits, h.want);
        EXPECT_EQ(Bracket_StartHealth(&e, 1, static_cast<int>(h.round)).bits, 0x42C80000u);
    }
    // Stage lists: only unlocked stages, the list's first when none is.
    for (int i = 0; i < 50; i++) EXPECT_EQ(Bracket_PickStage(1, u64{1} << 13), 13);
    EXPECT_EQ(Bracket_PickStage(0, 0), 0);
    EXPECT_EQ(Bracket_PickStage(1, 0), 2);
}

LTourPrize PrizeRow() {
    LTourPrize p{};
    for (auto &row : p.prize)
        for (s32 &v : row) v = -1;
    for (int l = 0; l < 3; l++) {
        p.prize[0][l] = 1000 * (l + 1);
        p.prize[1][l] = 100 * (l + 1);
        p.prize[2][l] = 40;
        p.prize[3][l] = 70;
        p.prize[4][l] = 71;
        p.prize[5][l] = 12;
    }
    return p;
}

TEST_F(TourTest, PrizesByPlaceAndOwnership) {
    LTourPrize prize[kTourKinds];
    for (LTourPrize &p : prize) p = PrizeRow();
    BracketModel b{};
    b.tbl.prize = prize;
    // All seven Zorvane owned: no number is drawn for them.
    sSave.unlockFlags = kZorvaneAll;
    // Fighter bits are spread over 64-bit words, so fighter 71 is bit 7 of word 1. Owning 71 but
    // not 70 makes the first call hand out only one of the two fighters.
    sSave.charaBits[1] = u64{1} << (71 - 64);  // fighter 71 owned
    Rand_Seed(5);
    const u32 before = Rand_Next();
    Rand_Seed(5);
    Bracket_GivePrizes(&b, 0, 0, 1, &sSave);
    // Same seed, same next number: had Bracket_GivePrizes drawn even once, the sequence would have
    // moved on and the two values would differ.
    EXPECT_EQ(Rand_Next(), before);
    ASSERT_EQ(b.rewardCount, 4);
    EXPECT_EQ(b.reward[0].kind, kTourRewardMoney);
    EXPECT_EQ(b.reward[0].value, 2000);
    EXPECT_EQ(b.reward[1].kind, kTourRewardItem);
    EXPECT_EQ(b.reward[2].kind, kTourRewardChara);
    EXPECT_EQ(b.reward[2].value, 70);
    EXPECT_EQ(b.reward[3].kind, kTourRewardStage);
    EXPECT_EQ(sSave.money, 2000);
    EXPECT_TRUE(sSave.item[40] & kSaveItemOwned);
    EXPECT_TRUE(sSave.stageBits >> 12 & 1);
    // Given again: only the money (everything else is owned).
    Bracket_GivePrizes(&b, 0, 0, 1, &sSave);
    EXPECT_EQ(b.rewardCount, 1);

    // The runner-up: row 1's money and a Zorvane chance.
    sSave.unlockFlags = 0;
    int zorvane = 0;
    for (u32 seed = 1; seed < 60; seed++) {
        Rand_Seed(seed);
        Bracket_GivePrizes(&b, 1, 4, 2, &sSave);
        EXPECT_EQ(b.reward[0].kind, kTourRewardMoney);
        EXPECT_EQ(b.reward[0].value, 300);
        EXPECT_LE(b.rewardCount, 2);
        if (b.rewardCount == 2) {
            EXPECT_EQ(b.reward[1].kind, kTourRewardZorvane);
            zorvane++;
        }
    }
    // The Zorvane is a matter of chance, so a single seed cannot be required to give one. Over 59
    // seeds at least one has to appear.
    EXPECT_GT(zorvane, 0);
    // Damaged prize ids are skipped.
    prize[0].prize[2][0] = 5000;
    prize[0].prize[3][0] = 400;
    prize[0].prize[5][0] = 64;
    sSave.unlockFlags = kZorvaneAll;
    Bracket_GivePrizes(&b, 0, 0, 0, &sSave);
    EXPECT_EQ(b.rewardCount, 1);
}

TEST_F(TourTest, ZorvaneDrawsOnlyUnownedOnes) {
    EXPECT_EQ(Bracket_DrawZorvane(0, 2, 0, kZorvaneAll), -1);
    for (u32 seed = 1; seed < 200; seed++) {
        Rand_Seed(seed);
        // 0x7B is 1111011 in binary, so of the seven only bit 2 is free. The result may still be
        // -1, because a draw does not have to give one.
        const int z = Bracket_DrawZorvane(4, 2, 0, 0x7B);  // only 2 missing
        EXPECT_TRUE(z == -1 || z == 2) << z;
    }
}

TEST_F(TourTest, SaveDoneEndsTheTournament) {
    BracketModel b{};
    b.result = 1;
    Bracket_OnSaveDone(&b);
    EXPECT_EQ(b.flags & kBrkDecided, kBrkDecided);
    EXPECT_EQ(b.timer, 15);
    EXPECT_EQ(b.result, 0);
}

TEST_F(TourTest, TablesAndSessionBounds) {
    // Three offset words, two tables of 75 and 125 words, a cell count, then two cells of 9 words.
    // In bytes the tables start at 12 and 312 and the count at 812, the values written to the
    // first three words.
    std::vector<u32> block(3 + 75 + 125 + 1 + 9 * 2, 0);
    block[0] = 12;
    block[1] = 12 + 300;
    block[2] = 12 + 300 + 500;
    block[3 + 75 + 125] = 2;
    BracketTables t{};
    const u8 *data = reinterpret_cast<const u8 *>(block.data());
    const u32 size = static_cast<u32>(block.size() * 4);
    ASSERT_EQ(Bracket_ReadTables(data, size, &t), 1);
    EXPECT_EQ(t.gridCount, 2);
    EXPECT_EQ(Bracket_ReadTables(data, size - 4, &t), 0);  // a cell past the block
    // From here each damaged value is put right before the next is tried, so each refusal has a
    // single cause. A count of 166 cells of 36 bytes would run far past the block.
    block[3 + 75 + 125] = 166;
    EXPECT_EQ(Bracket_ReadTables(data, size, &t), 0);
    block[3 + 75 + 125] = 1;
    block[3 + 75 + 125 + 2] = 8;  // form count past seven
    EXPECT_EQ(Bracket_ReadTables(data, size, &t), 0);
    block[3 + 75 + 125 + 2] = 0;
    // An offset of 13 is not a multiple of 4. The next one, equal to the block size, is aligned
    // but leaves no byte for its table.
    block[1] = 13;
    EXPECT_EQ(Bracket_ReadTables(data, size, &t), 0);
    block[1] = size;
    EXPECT_EQ(Bracket_ReadTables(data, size, &t), 0);

    TourSession s{};
    s.tour = 9;
    s.level = -3;
    s.entryNum = 40;
    s.round = 7;
    s.match = 99;
    s.entry = 5;
    s.entrant[3].player = 12;
    s.entrant[4].pos = 90;
    s.matches[2].ent[1] = 400;
    s.matches[2].next = 77;
    // Plain numbers go to the nearest limit, such as tour 9 to 4 and level -3 to 0. The entrant
    // and next-match indices in a match become 0 instead, so 400 and 77 do not turn into the last
    // valid entry.
    Tour_BoundSession(&s);
    EXPECT_EQ(s.tour, 4);
    EXPECT_EQ(s.level, 0);
    EXPECT_EQ(s.entryNum, 8);
    EXPECT_EQ(s.round, 4);
    EXPECT_EQ(s.match, 15);
    EXPECT_EQ(s.entry, 1);
    EXPECT_EQ(s.entrant[3].player, 7);
    EXPECT_EQ(s.entrant[4].pos, 32);
    EXPECT_EQ(s.matches[2].ent[1], 0);
    EXPECT_EQ(s.matches[2].next, 0);
}

// ---- bracket script ----

struct SeqWorld {
    // Log and controls for the bracket script, apart from the menu's MenuWorld. rand is the number
    // that SRand returns on every call, so a test chooses the line that the script picks; saves
    // counts requests without writing a save.
    std::vector<s32> lines;
    std::vector<std::string> clips, get;
    int lineEnded = 1, animating = 1, saves = 0;
    u32 rand = 0;
};
SeqWorld sw;
void SPlay(s32 l) { sw.lines.push_back(l); }
int SEnded() { return sw.lineEnded; }
void SStop() {}
void SSe(int, int) {}
// label may be null, and adding a null pointer to a std::string is undefined, so the word "play"
// is logged in its place.
void SClip(int clip, const char *label) { sw.clips.push_back(std::to_string(clip) + ":" + (label ? label : "play")); }
int SReady(int) { return 1; }
void SWin(int) {}
void SGet(int op, s32 kind, s32 value) {
    sw.get.push_back(std::to_string(op) + ":" + std::to_string(kind) + ":" + std::to_string(value));
}
int SAnim() { return sw.animating; }
void SSave() { sw.saves++; }
u32 SRand() { return sw.rand; }
const BracketSeqHooks kSeqHooks = {SPlay, SEnded, SStop, SSe, SClip, SReady, SReady, SWin, SGet, SAnim, SSave, SRand};

// Steps the script until idle or decided (bounded); `confirm` pressed every frame when set.
void RunSeq(BracketModel *b, s32 *pflags, int confirm) {
    // As in RunScript, the bound stops a script that waits for something the test does not supply,
    // such as the answer to a save request.
    for (int i = 0; i < 300 && b->seq != 0; i++) Bracket_UpdateSeq(b, pflags, confirm, &sSave);
}

// Adds the script hooks to the base fixture. The base SetUp runs first and the base TearDown last,
// so the script hooks exist only while the rest of the state is in place.
class BracketSeqTest : public TourTest {
protected:
    void SetUp() override {
        TourTest::SetUp();
        sw = SeqWorld{};
        Bracket_SetSeqHooksForTest(&kSeqHooks);
    }
    void TearDown() override {
        Bracket_SetSeqHooksForTest(nullptr);
        TourTest::TearDown();
    }
};

TEST_F(BracketSeqTest, RoundTalkByRound) {
    struct Row {
        int kind, round;
        u32 rand;
        std::vector<s32> want;
    };
    const Row rows[] = {{0, 0, 0, {37}}, {0, 2, 0, {41, 42}}, {0, 2, 1, {41, 43}}, {1, 1, 1, {146, 148}}};
    for (const Row &r : rows) {
        sw.lines.clear();
        sw.rand = r.rand;
        BracketModel b{};
        b.kind = r.kind;
        b.round = r.round;
        b.seq = kBrkSeqRoundTalk;
        s32 pflags = 0;
        RunSeq(&b, &pflags, 0);
        EXPECT_EQ(sw.lines, r.want) << r.kind << " " << r.round;
        EXPECT_EQ(b.voiceLine, -1);
        EXPECT_FALSE(b.flags & kBrkRoundTalk);
    }
}

TEST_F(BracketSeqTest, TalkBeforeTheBattle) {
    // The round's first match: its two lines, then a comment; the second match: the comment only.
    BracketModel b{};
    b.kind = 0;
    b.round = 1;
    b.seq = 1;
    s32 pflags = 0;
    RunSeq(&b, &pflags, 0);
    ASSERT_EQ(sw.lines.size(), 3u);
    EXPECT_EQ(sw.lines[0], 52);
    EXPECT_EQ(sw.lines[1], 53);
    EXPECT_GE(sw.lines[2], 62);
    EXPECT_LT(sw.lines[2], 76);
    EXPECT_EQ(b.flags & kBrkDecided, kBrkDecided);
    EXPECT_EQ(b.result, 1);
    EXPECT_EQ(b.timer, 12);
    EXPECT_TRUE(pflags & kProgressTourDone);
    sw.lines.clear();
    // Only the model is rebuilt. pflags still has kProgressTourDone from the first run, and the
    // two opening lines of the round are not spoken again.
    b = BracketModel{};
    b.round = 1;
    b.seq = 1;
    RunSeq(&b, &pflags, 0);
    ASSERT_EQ(sw.lines.size(), 1u);
    EXPECT_GE(sw.lines[0], 62);

    // The title match adds its own line.
    sw.lines.clear();
    pflags = 0;
    b = BracketModel{};
    b.kind = 4;
    b.round = 4;
    b.seq = 1;
    RunSeq(&b, &pflags, 0);
    ASSERT_EQ(sw.lines.size(), 5u);
    EXPECT_EQ(sw.lines[0], 227);
    EXPECT_EQ(sw.lines[3], 230);

    // Confirm hands over only once both portraits are loaded.
    sw.lineEnded = 0;
    pflags = 0;
    b = BracketModel{};
    b.seq = 1;
    for (int i = 0; i < 20; i++) Bracket_UpdateSeq(&b, &pflags, 1, &sSave);
    EXPECT_FALSE(b.flags & kBrkDecided);
    EXPECT_EQ(b.seq, 2);
    b.flags |= kBrkPortraits;
    Bracket_UpdateSeq(&b, &pflags, 1, &sSave);
    Bracket_UpdateSeq(&b, &pflags, 1, &sSave);
    EXPECT_TRUE(b.flags & kBrkDecided);
}

TEST_F(BracketSeqTest, EndingsPrizesAndSave) {
    LTourPrize prize[kTourKinds];
    for (LTourPrize &p : prize) p = PrizeRow();
    struct Row {
        s32 seq, way;
        int saves;
        bool money;
    };
    // Scheduled victory: prizes and save; runner-up: row 1 money and save; free victory and
    // defeat: no prize, no save, the screen leaves with result 0.
    const Row rows[] = {{kBrkSeqVictoryScheduled, kTourScheduled, 1, true},
                        {kBrkSeqRunnerUp, kTourScheduled, 1, true},
                        {kBrkSeqVictoryFree, kTourFree, 0, false},
                        {kBrkSeqDefeat, kTourFree, 0, false}};
    for (const Row &r : rows) {
        // Money from the previous row would make the check on the two free endings fail, so each
        // row starts from a blank save.
        std::memset(&sSave, 0, sizeof sSave);
        sSave.unlockFlags = kZorvaneAll;
        sw = SeqWorld{};
        BracketModel b{};
        b.tbl.prize = prize;
        b.level = 0;
        b.way = r.way;
        b.seq = r.seq;
        s32 pflags = 0;
        RunSeq(&b, &pflags, 1);
        EXPECT_EQ(sw.saves, r.saves) << r.seq;
        EXPECT_EQ(sSave.money != 0, r.money) << r.seq;
        if (r.saves) {
            // Every prize was shown, then the window closed.
            EXPECT_EQ(static_cast<int>(sw.get.size()), b.rewardCount + 1);
            EXPECT_EQ(sw.get.back(), "2:0:0");
            // SSave only counts, so nothing reports that the save has finished. The test reports
            // it here, and only then is the screen decided, with result 0.
            Bracket_OnSaveDone(&b);
        }
        EXPECT_EQ(b.flags & kBrkDecided, kBrkDecided);
        EXPECT_EQ(b.result, 0);
    }
    EXPECT_EQ(sSave.money, 0);
}

// ---- entry select ----

int TwoCostumes(int) { return 2; }

TEST_F(TourTest, EntryKindsRandomCellAndCustomSets) {
    EXPECT_FALSE(EntrySel_DirectionsAllowed(1));
    for (int k : {0, 2, 3, 4}) EXPECT_TRUE(EntrySel_DirectionsAllowed(k));

    // Fighters 0..19, the random cell at 20, a form cell at 21, then empty cells.
    std::vector<ChrGridCell> g = Grid(0, 19);
    ChrGridCell forms{};
    forms.id = 30;
    forms.formCount = 2;
    forms.form[0] = 31;
    forms.form[1] = 32;
    g.push_back(forms);
    for (int i = 0; i < 6; i++) {
        ChrGridCell empty{};
        empty.id = 164;
        g.push_back(empty);
    }
    const int count = static_cast<int>(g.size());
    // Kind 4: every entrant starts on a random fighter cell, custom set and costume in range.
    std::set<int> cells;
    for (u32 seed = 1; seed < 30; seed++) {
        Rand_Seed(seed);
        ESelEntry e;
        EntrySel_RandomStart(&e, g.data(), count, TwoCostumes);
        // The grid is 7 cells wide. The 28 cells built above make four full rows: fighters at 0 to
        // 19, the random cell at 20, the form cell at 21 and empty cells at 22 to 27.
        const int cell = e.col + 7 * e.row;
        ASSERT_LT(cell, count);
        EXPECT_LE(g[cell].id, 160);
        EXPECT_LT(e.custom, 4);
        EXPECT_LT(e.costume, 2);
        if (g[cell].formCount) {
            EXPECT_LT(e.form, 2);
        }
        cells.insert(cell);
    }
    EXPECT_GT(cells.size(), 5u);

    // A last cursor on an empty cell or outside the grid goes back to the first cell.
    for (ESelEntry e : {ESelEntry{5, 3, 0, 0, 0, 2, 1, 0, {}}, ESelEntry{9, 0, 0, 0, 0, 2, 1, 0, {}},
                        ESelEntry{0, 200, 0, 0, 0, 2, 1, 0, {}}}) {
        EntrySel_CheckLastEntry(&e, g.data(), count);
        EXPECT_EQ(e.col, 0);
        EXPECT_EQ(e.row, 0);
        EXPECT_EQ(e.custom, 0);
    }
    ESelEntry ok{3, 1, 0, 0, 0, 2, 1, 0, {}};
    EntrySel_CheckLastEntry(&ok, g.data(), count);
    EXPECT_EQ(ok.col, 3);

    // Deciding on the random cell draws a fighter; items come from the drawn fighter's slot.
    for (int slot = 0; slot < 20; slot++) sSave.custom[slot].item[1][0] = static_cast<u16>(100 + slot);
    const s32 row[7] = {14, 15, 16, 17, 18, 19, 161};
    for (u32 seed = 1; seed < 20; seed++) {
        Rand_Seed(seed);
        ESelEntry e{6, 2, 0, 0, 0, 2, 0, 0, {}};  // cell 20: the random cell
        EntrySel_DecideFighter(&e, g.data(), count, row, 0, &sSave);
        EXPECT_LE(e.chara, 32);
        // The draw may also land on the form cell, whose ids 30 to 32 have no items set up here,
        // so the items are compared only for fighters 0 to 19.
        if (e.chara < 20) {
            EXPECT_EQ(e.items[0], 100 + e.chara);
        }
    }
    // A grid without fighters: the random cell gives fighter 0 and no endless draw.
    const std::vector<ChrGridCell> none = Grid(1, 0);
    // chara starts at 7 so that the 0 read back is a value written by the call and not one left
    // over.
    ESelEntry r{0, 0, 0, 0, 0, 0, 0, 7, {}};
    EntrySel_DecideFighter(&r, none.data(), 1, row, 0, &sSave);
    EXPECT_EQ(r.chara, 0);
    EXPECT_EQ(EntrySel_DrawCell(none.data(), 1), -1);

    // Custom sets: none for a plain fighter or a slot from 97 on.
    u16 items[8];
    sSave.custom[96].item[0][0] = 9;
    EntrySel_CustomItems(&sSave, 96, 1, items);
    EXPECT_EQ(items[0], 9);
    EntrySel_CustomItems(&sSave, 97, 1, items);
    // The buffer still holds the 9 from the call before, so a 0 here shows that the refused slot
    // clears the items.
    EXPECT_EQ(items[0], 0);
    EntrySel_CustomItems(&sSave, 96, 0, items);
    EXPECT_EQ(items[0], 0);

    // The decided entrants: human flag, player order, custom flag only with a set.
    TourSession s{};
    ESelEntry es[2] = {{0, 0, 0, 0, 0, 0, 1, 12, {}}, {0, 0, 0, 0, 0, 2, 0, 40, {5, 6}}};
    EntrySel_WriteEntrants(&s, es, 2);
    EXPECT_EQ(s.entrant[0].flags, kEntHuman);
    EXPECT_EQ(s.entrant[0].costume, 1);
    EXPECT_EQ(s.entrant[1].flags, kEntHuman | kEntCustom);
    EXPECT_EQ(s.entrant[1].player, 1);
    EXPECT_EQ(s.entrant[1].item[1], 6);
    EXPECT_EQ(s.entrant[2].flags, 0);
}

// A whole tournament over the rules: one human who wins every battle (or loses the first).
TEST_F(TourTest, WholeTournamentRoundTrips) {
    Bracket_SetCostForTest(CostById);
    std::vector<ChrGridCell> g = Grid(0, 60);
    for (bool winAll : {true, false}) {
        Rand_Seed(winAll ? 7 : 8);
        TourSession s{};
        s.entry = kTourFree;
        s.tour = 0;
        s.level = 1;
        s.entryNum = 1;
        s.entrant[0] = Human(3, 0);
        s32 pflags = 0;
        const f32 health[2] = {F32(0x42480000), kZero};
        int battles = 0;
        bool ended = false;
        for (int visit = 0; visit < 10 && !ended; visit++) {
            // The model is rebuilt on each visit, as when the screen is left for a battle. Only
            // the session and pflags carry the tournament over, so anything Bracket_End fails to
            // store would be lost in the next round.
            BracketModel b{};
            b.tbl.grid = g.data();
            b.tbl.gridCount = static_cast<s32>(g.size());
            // The winner and health are passed on the first visit too, when no battle has been
            // fought. The branch below checks that they decide nothing then.
            Bracket_Begin(&b, &s, &pflags, winAll ? 1 : 2, health);
            if (visit == 0) {
                // The first match shown is the human's round-0 match; nothing is decided yet.
                EXPECT_TRUE(b.flags & kBrkJingle);
                EXPECT_LT(b.match, 8);
                for (const TourMatch &m : b.matches) EXPECT_FALSE(m.flags & kMatchPlayed);
            } else {
                // The win animation's end settles the match just fought.
                Bracket_SettleMatch(&b, s.entry, &pflags);
                if (b.match < 8 && !(b.flags & kBrkEnded)) {
                    for (int i = 0; i < 8; i++) EXPECT_TRUE(b.matches[i].flags & kMatchPlayed);
                }
            }
            if (b.flags & kBrkEnded) {
                EXPECT_EQ(b.seq, winAll ? kBrkSeqVictoryFree : kBrkSeqDefeat);
                EXPECT_EQ(b.match, winAll ? 15 : b.match);
                b.result = 0;
                Bracket_End(&b, &s, &pflags);
                EXPECT_EQ(pflags & 0x30, 0);
                EXPECT_EQ(s.entrant[0].chara, 0);
                ended = true;
                break;
            }
            EXPECT_TRUE(Bracket_HasHuman(&b, b.match));
            b.result = 1;
            // The test sets this bit itself, because it skips the script that raises it when the
            // talk before a battle ends.
            pflags |= kProgressTourDone;
            Bracket_End(&b, &s, &pflags);
            EXPECT_TRUE(pflags & 0x10);
            battles++;
        }
        EXPECT_TRUE(ended);
        // A winner fights once in each of the five rounds, the last against the champion, while a
        // loss ends the tournament after one battle.
        EXPECT_EQ(battles, winAll ? 5 : 1);
    }
}

TEST_F(BracketSeqTest, TalkersLoaderAndSlideOut) {
    struct Row {
        s32 line, pose, talker;
    };
    // Starting from pose 5, talker 5 (untouched words stay 5).
    const Row rows[] = {{77, 0, 5}, {85, 1, 5}, {94, 1, 5}, {121, 0, 5}, {156, 1, 5}, {205, 0, 1},
                        {208, 1, 1}, {209, 5, 0}, {215, 5, 0}, {245, 1, 1}, {36, 5, 5}, {231, 5, 5}};
    for (const Row &r : rows) {
        s32 pose = 5, talker = 5;
        Bracket_SetTalker(r.line, &pose, &talker);
        EXPECT_EQ(pose, r.pose) << r.line;
        EXPECT_EQ(talker, r.talker) << r.line;
    }

    BracketModel b{};
    s32 state = 1;
    Bracket_LoaderStep(&b, &state, 0, nullptr);
    Bracket_LoaderStep(&b, &state, 0, nullptr);
    EXPECT_EQ(state, 2);
    EXPECT_FALSE(b.flags & kBrkPortraits);
    // The loader waits at state 2 while its third argument is 0. Once that is 1, two more steps
    // raise the portrait flag and bring it back to idle.
    Bracket_LoaderStep(&b, &state, 1, nullptr);
    Bracket_LoaderStep(&b, &state, 1, nullptr);
    EXPECT_EQ(state, 0);
    EXPECT_TRUE(b.flags & kBrkPortraits);

    // The victory's slide-out from the view of match 9 (-196) reaches exactly 512.
    b = BracketModel{};
    b.scroll = f32::fromInt(-196);
    b.seq = kBrkSeqVictoryFree;
    s32 pflags = 0;
    Bracket_UpdateSeq(&b, &pflags, 0, &sSave);
    // The distance is 708 and the integer division cuts 23.6 down to 23. Thirty steps cover 690
    // and reach 494; the 31st would reach 517 and is stopped at 512, which is why 31 frames are
    // expected below and not 30.
    EXPECT_EQ(b.scrollSpeed, (512 + 196) / 30);
    int frames = 0;
    while ((b.flags & kBrkSlideOut) && frames < 100) {
        Bracket_SlideStep(&b);
        frames++;
    }
    EXPECT_EQ(b.scroll.toInt(), 512);
    EXPECT_EQ(frames, 31);
}

}  // namespace
